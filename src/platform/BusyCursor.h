#pragma once

// Shows the hourglass while a long action holds the user-interface thread;
// the previous cursor comes back when the guard goes out of scope, also when
// the action throws.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_active = false;
};

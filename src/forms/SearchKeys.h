#pragma once

#include <QWidget>

#include <functional>

// Enter in a search window, the same in every one: in the search text it runs
// the search, in the list it takes the current row. False when the focus is
// elsewhere, for the window to handle.
inline bool SearchEnter(const QWidget *focus, const QWidget *searchText, const QWidget *list,
                        const std::function<void()> &search, const std::function<void()> &take)
{
    if (focus == searchText) {
        search();
        return true;
    }
    if (focus == list) {
        take();
        return true;
    }
    return false;
}

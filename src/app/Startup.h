#pragma once

#include "app/Openers.h"

#include "data/ConnectionSettings.h"

#include <functional>

// The program's entry routine: the data module first (reading the settings,
// asking for them through `install` when the file is missing, connecting),
// then the main window and the long-lived dialogs, the login gate, and the
// message loop with the main window full-screen. Answers the exit code:
// non-zero when the connection failed (why, then the client's text, was shown
// before any other window, with the offer to correct the connection data in
// the installation dialog and try again) or the users could not be read;
// zero when the first installation or the login was abandoned.
//
// `runLoop` runs the message loop once the main window is shown; tests pass
// their own so nothing blocks.
int RunVelmora(Openers &openers, const InstallCallback &install, const std::function<int()> &runLoop = {});

#pragma once
// The one way the program runs a modal window: the caller owns it. Either it
// is made here and destroyed when the call returns,
//
//   runModal<TFPesqCid>(parent);
//
// or the caller already holds it (on the stack, in a std::unique_ptr, or a
// dialog made once at start-up) and runModal(window) shows it. Windows never
// delete themselves when closed.

#include <QDialog>

#include <utility>

// Shows a window the caller owns, modally; its result (QDialog::Accepted ...).
inline int runModal(QDialog &window)
{
    return window.exec();
}

// Makes a W from `args`, shows it modally and destroys it; its result.
template<class W, class... Args>
int runModal(Args &&...args)
{
    W window(std::forward<Args>(args)...);
    return runModal(window);
}

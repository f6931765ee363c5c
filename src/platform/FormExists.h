#pragma once

#include <QPointer>
#include <QWidget>

// True when the referenced window still exists among the application's
// widgets; false for an empty reference or a window already freed (the
// QPointer clears itself when its window is deleted).
bool FormExists(const QWidget *form);

template<typename T>
bool FormExists(const QPointer<T> &form)
{
    return FormExists(static_cast<const QWidget *>(form.data()));
}

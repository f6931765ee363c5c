#include "platform/FormExists.h"

#include <QApplication>

bool FormExists(const QWidget *form)
{
    if (!form) return false;
    // A raw pointer may dangle: compare addresses only, never dereference first.
    const QWidgetList all = QApplication::allWidgets();
    for (const QWidget *w : all)
        if (w == form) return true;
    return false;
}

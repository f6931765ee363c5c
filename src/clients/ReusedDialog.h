#pragma once

#include <QPointer>

#include "data/UDm.h"

// A dialog made once and reused whose editors are bound to the data module's
// datasets. It goes with the data module it was made for: a copy that outlived
// it would write into datasets that no longer exist.
template<class T>
T *reusedDataDialog(QPointer<T> &instance)
{
    if (!instance) {
        instance = new T;
        if (Dm) QObject::connect(Dm, &TDm::destroying, instance.data(), [p = instance.data()] { delete p; });
    }
    return instance.data();
}

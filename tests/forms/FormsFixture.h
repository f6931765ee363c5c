#pragma once

// A fresh embedded database with the data module connected to it, the
// scripted dialogs installed, and helpers to drive a modal window from the
// event loop without ever blocking on it.

#include "FreshDatabase.h"

#include "widgets/ScriptedDialogs.h"
#include "data/UDm.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::test {

class FormsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm.Connect(fdb.path(), {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    }

    // Committed rows of another workstation.
    void seed(const QStringList &statements)
    {
        for (const QString &s : statements)
            fdb.exec(s);
        fdb.commit();
    }
    // What another workstation sees now (committed data only).
    QVariant committed(const QString &sql)
    {
        fdb.commit();
        return fdb.scalar(sql);
    }
    int committedCount(const QString &table, const QString &where)
    {
        return committed(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    FreshDatabase fdb;
    TDm dm;
    ScriptedDialogs dlg;
};

// Runs `step` on the next modal window of type T once it is shown (polling
// the event loop). If the window is still open a while after the step, it is
// hidden, which ends its modal loop, and the failure is recorded.
template<typename T>
void onModal(std::function<void(T *)> step)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, step] {
        // Wait until the window is also the active one, as for a user: its
        // focused control has received focus before anything is typed.
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (w && !w->isActiveWindow()) w = nullptr;
        if (!w) {
            if (clock->elapsed() > 5000) {
                ADD_FAILURE() << "the expected modal window never showed";
                timer->deleteLater();
                delete clock;
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        delete clock;
        QPointer<T> guard(w);
        step(w);
        QTimer::singleShot(3000, [guard] {
            if (guard && guard->isVisible()) {
                ADD_FAILURE() << "the modal window stayed open";
                guard->hide();
            }
        });
    });
    timer->start();
}

// Types any text (accents included) into a widget, key by key, as a user would.
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// A key as the user presses it on a window: to the window's focused control.
inline void pressOn(QWidget *window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == window ? focus : window, key, mods);
}

// Runs the deletions windows asked for when they closed themselves.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace velmora::test

#pragma once

// Drives the program's modal windows from the event loop, so that no test
// ever blocks on one, and types into them as a user would.
//
//   onModal<TFCadCli>([&](TFCadCli *f) { ...; f->BtnGravarClick(); });
//   search.BtnAlterarClick();                     // opens the record modally
//
//   const bool shown = driveModal<TFLogin>([&] { ok = LoginGate(dm); },
//                                          [&](TFLogin *f) { ... });
//
// A window counts once it is the active modal window, as for a user: its
// focused control has received focus before anything is typed. A window still
// open a while after its step is hidden, which ends its modal loop, and the
// test fails.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace velmora::test {

// How long a modal window may take to show, and to close once its step has
// run. Generous, so that a loaded machine or a sanitizer build never fails a
// test for time alone.
inline constexpr int kModalShowMs = 10000;
inline constexpr int kModalCloseMs = 5000;

namespace detail {

inline std::string currentTestName()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + '.' + info->name() : std::string();
}

// The active modal window when it is a T and has become the active window.
// A modal window not yet active is made so, as the user's click would, and
// counts from the next look.
template<typename T>
T *activeModal()
{
    auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
    if (!w) return nullptr;
    if (w->isActiveWindow()) return w;
    QApplication::setActiveWindow(w);
    return nullptr;
}

// Hides every visible top-level T: ends a modal loop nobody drives any more.
template<typename T>
void hideAll()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<T *>(w) && w->isVisible()) w->hide();
}

// After a step: fails the test and hides the window if it is still open
// kModalCloseMs later.
inline void expectClosed(QWidget *window)
{
    if (!window->isVisible()) return;
    QPointer<QWidget> guard(window);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto *poll = new QTimer(QCoreApplication::instance()); // a watch still running at exit goes with the application
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, clock, guard] {
        if (!guard || !guard->isVisible()) {
            poll->deleteLater();
        } else if (clock->elapsed() > kModalCloseMs) {
            ADD_FAILURE() << "the modal window " << guard->metaObject()->className() << " stayed open";
            guard->hide();
            poll->deleteLater();
        }
    });
    poll->start();
}

} // namespace detail

// Runs `step` on the next modal window of type T once it shows, for a window
// that what the test does next opens. Fails the test if none shows within
// `showMs`. The watch ends with the test that set it.
template<typename T = QWidget>
void onModal(std::type_identity_t<std::function<void(T *)>> step, int showMs = kModalShowMs)
{
    auto *poll = new QTimer(QCoreApplication::instance());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, clock, step, showMs, test = detail::currentTestName()] {
        if (detail::currentTestName() != test) { // its test is over
            poll->deleteLater();
            return;
        }
        T *w = detail::activeModal<T>();
        if (!w) {
            if (clock->elapsed() > showMs) {
                ADD_FAILURE() << "the expected modal window " << T::staticMetaObject.className() << " never showed";
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        QPointer<T> guard(w);
        step(w);
        if (guard) detail::expectClosed(guard);
    });
    poll->start();
}

// Runs `blocking`, which opens a modal window and returns once it is closed,
// and `step` on that window of type T. Answers whether the window showed
// without failing the test when it did not, so that a test can also check
// that no window shows (a short `showMs`); a T still open then is hidden.
template<typename T = QWidget>
bool driveModal(const std::function<void()> &blocking, const std::type_identity_t<std::function<void(T *)>> &step,
                int showMs = kModalShowMs)
{
    bool seen = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (T *w = detail::activeModal<T>()) {
            seen = true;
            poll.stop();
            QPointer<T> guard(w);
            step(w);
            if (guard) detail::expectClosed(guard);
        } else if (clock.elapsed() > showMs) {
            poll.stop();
            detail::hideAll<T>();
        }
    });
    poll.start();
    blocking();
    poll.stop();
    return seen;
}

// A key as the user presses it on a window: to the window's focused control.
inline void pressOn(QWidget *window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == window ? focus : window, key, mods);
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

// Focuses a box of a shown window and types into it as the keyboard would:
// ASCII keys by name, the others as the text they type.
inline void typeInto(QLineEdit *box, const QString &text)
{
    QWidget *w = box->window();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    box->setFocus(Qt::OtherFocusReason);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Runs the deletions windows asked for when they closed themselves.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The class name of the modal window that `action` opens (closed with Esc);
// empty when it opens none.
inline QString modalOpenedBy(const std::function<void()> &action)
{
    QString name;
    driveModal<QWidget>(action, [&](QWidget *w) {
        name = QString::fromLatin1(w->metaObject()->className());
        pressOn(w, Qt::Key_Escape);
    });
    flushDeletes();
    return name;
}

} // namespace velmora::test

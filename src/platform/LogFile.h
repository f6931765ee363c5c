#pragma once

#include <QString>

// The support log: the warnings and errors of every run (the program's
// logging categories velmora.* and Qt's own) appended to velmora.log in the
// user's state folder, for whoever helps a user after the fact. Debug and info
// messages stay out. The file is capped: past `maxBytes` it becomes
// velmora.log.1 (the older ones move up to `keep`, the oldest is dropped).
// Passwords never reach it: every line goes through scrub() first.
//
// Messages keep going where they went before (stderr) as well.
class LogFile
{
public:
    struct Options
    {
        QString dir; // empty: Paths::logDir()
        qint64 maxBytes = 1024 * 1024;
        int keep = 3; // rotated files besides velmora.log
    };

    // Installs the message handler; installing again replaces the options.
    static void install(const Options &options);
    static void install() { install(Options {}); }
    // Back to the handler that was there before install().
    static void uninstall();

    // The file being written ("" when not installed).
    static QString path();

    // The text with the value of every password-like item masked:
    // "password=x", "senha: x", "PASSWORD 'x'", gbak's "-pas x".
    static QString scrub(const QString &text);
};

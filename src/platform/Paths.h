#pragma once

#include <QString>

// Where each file of the program lives on this system.
class Paths
{
public:
    // The settings file: VELMORA.Ini in the user's config folder
    // ($XDG_CONFIG_HOME, default ~/.config). Tests point it elsewhere.
    static QString settingsFile();
    static void setSettingsFile(const QString &path); // empty: back to the default

    // The user's config folder (also where the report designer keeps its preferences).
    static QString configDir();
    // The user's cache folder ($XDG_CACHE_HOME, default ~/.cache).
    static QString cacheDir();

    // Folder of the running executable; tests may point it elsewhere.
    static QString programDir();
    static void setProgramDir(const QString &path); // empty: back to the default

    // Report templates and produced contracts beside the program; both end with '/'.
    static QString reportsDir();
    static QString contractsDir();
    // The contract template beside the program.
    static QString contractTemplate();
    // One-line text file rewritten for the client report's date pipeline.
    static QString exportFile();
};

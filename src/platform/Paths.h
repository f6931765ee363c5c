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
    // Where the support log lives: $XDG_STATE_HOME/velmora (default ~/.local/state/velmora).
    static QString logDir();

    // Folder of the running executable; tests may point it elsewhere.
    static QString programDir();
    static void setProgramDir(const QString &path); // empty: back to the default

    // The files an installed program ships (<prefix>/share/velmora beside
    // <prefix>/bin); empty when the program runs from its build folder,
    // which holds Relatorios/ and the contract template itself.
    static QString sharedDataDir();
    // The user's writable copy of them: $XDG_DATA_HOME/velmora (default ~/.local/share/velmora).
    static QString userDataDir();
    // Where templates, the contract template and produced contracts live:
    // the program folder, or userDataDir() for an installed program.
    static QString dataDir();

    // Report templates and produced contracts; both end with '/'.
    static QString reportsDir();
    static QString contractsDir();
    // The contract template.
    static QString contractTemplate();
    // One-line text file rewritten for the client report's date pipeline.
    static QString exportFile();
};

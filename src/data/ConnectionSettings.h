#pragma once

// Where the database is: the DADOS section of the settings file, the database
// name composed from it and the two connection parameters. No window here:
// the installation dialog is reached through a callback, so the data module
// and its tests run without a screen.

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <stdexcept>

// The six values of section DADOS, each empty when its key is missing.
struct ConnectionSettings
{
    QString modo; // "SERVIDOR" or "CLIENTE"; read but not used for the name
    QString ip; // "10.0.0.5:" or empty
    QString unidade; // "C:\"
    QString senha; // scrambled with kIniPasswordShift
    QString tipoServidor; // "W" or "L"
    QString dir; // "\velmora" or "/"
};

// Shown when the settings file is missing. Writes the file and answers true,
// or answers false when the user cancelled (nothing written).
using InstallCallback = std::function<bool()>;

// The user cancelled the installation: the program ends quietly, nothing was
// written and no connection was attempted.
class InstallationCancelled : public std::runtime_error
{
public:
    InstallationCancelled() : std::runtime_error("Instalação cancelada") { }
};

// Name kept when the server type is neither "W" nor "L".
inline const QString kDefaultDatabaseName = QStringLiteral("H:\\Velmora\\Dados\\BD.GDB");

// Section name as the start-up reader spells it; the dialog writes "DADOS".
inline const QString kSettingsSectionRead = QStringLiteral("Dados");
inline const QString kSettingsSectionWritten = QStringLiteral("DADOS");

// Runs `install` first when the settings file (Paths::settingsFile()) does not
// exist; throws InstallationCancelled when it answers false. Then reads MODO,
// IP, UNIDADE, SENHA, TIPOSERVIDOR and DIR from section "Dados".
ConnectionSettings ReadConnectionSettings(const InstallCallback &install);

// "W": ip + unidade + dir + "\Dados\bd.gdb"; "L": ip + dir +
// "/velmora/dados/bd.gdb"; anything else: kDefaultDatabaseName. Pieces are
// joined as they are, without separators added.
QString DatabaseNameFor(const ConnectionSettings &settings);

// "user_name=SYSDBA" and "password=" + the unscrambled SENHA.
QStringList ConnectionParamsFor(const ConnectionSettings &settings);

// What the user reads when the database named `databaseName` could not be
// opened at start-up: a Portuguese sentence with the reason in plain words
// (by the server's error codes), then the database client's own text.
QString ConnectionFailureText(const QString &databaseName, const std::exception &failure);

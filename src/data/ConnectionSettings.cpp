#include "data/ConnectionSettings.h"

#include "platform/Ufuncoes.h"

#include <QFileInfo>

ConnectionSettings ReadConnectionSettings(const InstallCallback &install)
{
    if (!QFileInfo::exists(Paths::settingsFile()) && install && !install()) throw InstallationCancelled();

    ConnectionSettings s;
    s.modo = ReadIniString(kSettingsSectionRead, QStringLiteral("MODO"));
    s.ip = ReadIniString(kSettingsSectionRead, QStringLiteral("IP"));
    s.unidade = ReadIniString(kSettingsSectionRead, QStringLiteral("UNIDADE"));
    s.senha = ReadIniString(kSettingsSectionRead, QStringLiteral("SENHA"));
    s.tipoServidor = ReadIniString(kSettingsSectionRead, QStringLiteral("TIPOSERVIDOR"));
    s.dir = ReadIniString(kSettingsSectionRead, QStringLiteral("DIR"));
    return s;
}

QString DatabaseNameFor(const ConnectionSettings &settings)
{
    if (settings.tipoServidor == QLatin1String("W"))
        return settings.ip + settings.unidade + settings.dir + QStringLiteral("\\Dados\\bd.gdb");
    if (settings.tipoServidor == QLatin1String("L"))
        return settings.ip + settings.dir + QStringLiteral("/velmora/dados/bd.gdb");
    return kDefaultDatabaseName;
}

QStringList ConnectionParamsFor(const ConnectionSettings &settings)
{
    return {QStringLiteral("user_name=SYSDBA"),
            QStringLiteral("password=") + UnshiftText(settings.senha, kIniPasswordShift)};
}

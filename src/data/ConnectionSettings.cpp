#include "data/ConnectionSettings.h"

#include "platform/Ufuncoes.h"
#include "sql/Error.h"
#include "widgets/ErrorDisplay.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Error codes of the database client that say why an attachment failed.
constexpr long kIscBadDbFormat = 335544323; // not a database file
constexpr long kIscIoError = 335544344; // the file could not be opened
constexpr long kIscUnavailable = 335544375; // no server or engine to talk to
constexpr long kIscLogin = 335544472; // user name or password refused
constexpr long kIscShutdown = 335544528; // database shut down
constexpr long kIscNetworkError = 335544721; // host unreachable
constexpr long kIscNetConnect = 335544722; // connection not established
constexpr long kIscBadDbName = 335544734; // "Error while trying to open file"

QString plainReason(const std::exception &failure)
{
    const auto *err = dynamic_cast<const sql::Error *>(&failure);
    if (!err) return {};
    if (err->hasCode(kIscNetworkError) || err->hasCode(kIscNetConnect))
        return QStringLiteral("o servidor não respondeu pela rede. Confira o endereço do servidor e se ele "
                              "está ligado e acessível desta estação");
    if (err->hasCode(kIscLogin)) return QStringLiteral("o servidor recusou o usuário ou a senha do banco de dados");
    if (err->hasCode(kIscIoError) || err->hasCode(kIscBadDbName))
        return QStringLiteral("o arquivo do banco de dados não existe nesse caminho ou não pôde ser aberto. "
                              "Confira a unidade e o diretório");
    if (err->hasCode(kIscBadDbFormat)) return QStringLiteral("o arquivo nesse caminho não é um banco de dados");
    if (err->hasCode(kIscShutdown)) return QStringLiteral("o banco de dados está fechado para manutenção");
    if (err->hasCode(kIscUnavailable))
        return QStringLiteral("não há servidor de banco de dados disponível para esse caminho");
    return {};
}

} // namespace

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

QString ConnectionFailureText(const QString &databaseName, const std::exception &failure)
{
    const QString reason = plainReason(failure);
    QString text = QStringLiteral("Não foi possível abrir o banco de dados \"%1\"").arg(databaseName);
    text += reason.isEmpty() ? QStringLiteral(". O motivo, nas palavras do banco de dados, está abaixo.")
                             : QStringLiteral(": %1.").arg(reason);
    text += QStringLiteral("\nOs dados da conexão estão em %1.").arg(QDir::toNativeSeparators(Paths::settingsFile()));
    return text + QStringLiteral("\n\n") + ExceptionText(failure);
}

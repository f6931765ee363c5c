// velmora-admin: creates and inspects Velmora databases from the command line.

#include "DbAdmin.h"

#include "platform/UserFiles.h"
#include "platform/LogFile.h"

#include "platform/Ufuncoes.h"
#include "safety/AutoCopy.h"
#include "safety/LostRows.h"
#include "safety/Salvage.h"
#include "sql/BackupJob.h"
#ifdef VELMORA_ADMIN_REPORTS
#include "data/UDm.h"
#include "reports/HeadlessPrint.h"
#include "widgets/EditMask.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QGuiApplication>
#endif

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTextStream>

#include <memory>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// The report types print-report knows, as the usage lists them.
QString reportTypes()
{
#ifdef VELMORA_ADMIN_REPORTS
    return reports::ReportTypes().join(QStringLiteral(", "));
#else
    return QStringLiteral("(este velmora-admin foi feito sem os relatórios)");
#endif
}

int usage()
{
    err() << "Uso:\n"
             "  velmora-admin create CAMINHO [--sample N]   cria um banco novo (N clientes de exemplo)\n"
             "  velmora-admin info CAMINHO                  mostra onde está o banco e quantos clientes tem\n"
             "  velmora-admin add-user CAMINHO LOGIN SENHA [--admin]\n"
             "  velmora-admin write-settings ARQUIVO.INI CAMINHO\n"
             "  velmora-admin install-reports CAMINHO         cadastra os relatórios prontos que faltam\n"
             "  velmora-admin upgrade CAMINHO                 atualiza o esquema do banco para a versão deste\n"
             "                                              programa e cadastra os relatórios prontos que faltam\n"
             "  velmora-admin statistics CAMINHO              recalcula as estatísticas dos índices (depois de\n"
             "                                              uma carga grande feita fora do programa)\n"
             "  velmora-admin print-report CAMINHO TIPO NOME SAIDA.pdf [--from DD/MM/AAAA --to DD/MM/AAAA]\n"
             "                [--month N [--day N]] [--client CODPESSOA]\n"
             "                [--instalment CODPARCELACONTRATO | --cash-entry CODMOVCX]\n"
             "  velmora-admin print-report CAMINHO CARNE NOME SAIDA.pdf --client CODPESSOA\n"
             "                [--from DD/MM/AAAA --to DD/MM/AAAA]\n"
             "  velmora-admin print-report CAMINHO BOLETO NOME SAIDA.pdf --instalment CODPARCELACONTRATO\n"
             "      TIPO: "
          << reportTypes()
          << ".\n"
             "      FRelCTREC e CONTAS_RECEBIDAS pedem o período; FRelCx e HISTORICO_CAIXA usam hoje sem ele;\n"
             "      FRelAniver usa o mês atual sem --month; CONTAS_RECEBER filtra o vencimento pelo período\n"
             "      quando dado; RECIBO imprime o recibo de uma parcela recebida ou de um lançamento de caixa pago;\n"
             "      CARNE imprime os boletos das parcelas em aberto do cliente (as do período, quando dado);\n"
             "      BOLETO, o boleto de uma parcela. Parcelas sem boleto (pagas, sem valor) são listadas.\n"
             "  velmora-admin amostras-banco CAMINHO SAIDA.pdf\n"
             "                                              boletos de amostra para o banco configurado na cobrança\n"
             "                                              (dígitos gerais 1 a 9 e do campo livre 0 a 9), de "
             "parcelas\n"
             "                                              em aberto ou com valores inventados, e quais dígitos "
             "cobrem\n"
             "  velmora-admin backup BANCO ARQUIVO.gbk [--substituir]\n"
             "                                              backup pelo servidor do banco (host:/caminho) ou local\n"
             "  velmora-admin restore ARQUIVO.gbk BANCO_NOVO  restaura num banco novo e o verifica\n"
             "  velmora-admin backup-auto BANCO --folder PASTA [--keep 7,4,12] [--second-folder PASTA]\n"
             "                                              cópia de segurança verificada e rodízio das antigas\n"
             "                                              (diárias, semanais, mensais); saída 0: cópia feita e\n"
             "                                              verificada; 1: falhou; 3: feita, com avisos\n"
             "  velmora-admin salvage BANCO BANCO_NOVO [--copia ARQUIVO.gbk]\n"
             "                                              salva o que puder ser lido de um banco danificado num\n"
             "                                              banco novo (o danificado fica como está) e mostra as\n"
             "                                              linhas por tabela antes e depois; com --copia, repõe\n"
             "                                              no banco novo os registros que a cópia tem e ele\n"
             "                                              perdeu, e lista o que repôs\n"
             "A senha do SYSDBA vem de ISC_PASSWORD ou, sem ela, da configuração (VELMORA.Ini).\n";
    err().flush();
    return 2;
}

#ifdef VELMORA_ADMIN_REPORTS
int printReport(const QStringList &args)
{
    if (args.size() < 5) return usage();
    reports::PrintRequest request;
    request.type = args[2];
    request.name = args[3];
    const QString pdf = args[4];
    auto number = [](const QString &text, std::optional<int> *slot) {
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok) throw dbadmin::AdminError(QStringLiteral("Número inválido: %1").arg(text));
        *slot = n;
    };
    auto date = [](const QString &text, std::optional<QDate> *slot) {
        const MaskedDate d = ParseMaskedDate(text, QDate::currentDate(), YearDigits::Four);
        if (d.state != MaskedDate::State::Valid)
            throw dbadmin::AdminError(QStringLiteral("Data inválida: %1 (use DD/MM/AAAA)").arg(text));
        *slot = d.date;
    };
    for (int i = 5; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        const QString &option = args[i];
        const QString &value = args[i + 1];
        if (option == QLatin1String("--from"))
            date(value, &request.from);
        else if (option == QLatin1String("--to"))
            date(value, &request.to);
        else if (option == QLatin1String("--month"))
            number(value, &request.month);
        else if (option == QLatin1String("--day"))
            number(value, &request.day);
        else if (option == QLatin1String("--client"))
            number(value, &request.client);
        else if (option == QLatin1String("--instalment"))
            number(value, &request.instalment);
        else if (option == QLatin1String("--cash-entry"))
            number(value, &request.cashEntry);
        else
            return usage();
    }
    const QString db = QFileInfo(args[1]).absoluteFilePath();
    if (!QFileInfo(db).isFile()) throw dbadmin::AdminError(QStringLiteral("Banco de dados não encontrado: %1").arg(db));
    TDm dm;
    dm.Connect(db, {QStringLiteral("user_name=SYSDBA")});
    QStringList notes;
    const int pages = reports::PrintReportToPdf(dm, request, pdf, &notes);
    for (const QString &note : notes)
        out() << note << "\n";
    if (pages == 0)
        out() << "O relatório não tem páginas (nada a imprimir); nenhum arquivo gravado.\n";
    else
        out() << "Relatório gravado em " << pdf << " (" << pages << (pages == 1 ? " página" : " páginas") << ")\n";
    return 0;
}
#endif

#ifdef VELMORA_ADMIN_REPORTS
int bankSamples(const QStringList &args)
{
    if (args.size() != 3) return usage();
    const QString db = QFileInfo(args[1]).absoluteFilePath();
    if (!QFileInfo(db).isFile()) throw dbadmin::AdminError(QStringLiteral("Banco de dados não encontrado: %1").arg(db));
    TDm dm;
    dm.Connect(db, {QStringLiteral("user_name=SYSDBA")});
    int pages = 0;
    const reports::BankSamples samples = reports::PrintBankSamplesToPdf(dm, args[2], &pages);
    for (const QString &line : samples.lines)
        out() << line << "\n";
    for (const QString &line : samples.summary())
        out() << line << "\n";
    if (pages == 0)
        out() << "Nenhum boleto de amostra; nenhum arquivo gravado.\n";
    else
        out() << "Amostras gravadas em " << args[2] << " (" << pages << (pages == 1 ? " página" : " páginas") << ")\n";
    return 0;
}
#endif

sql::ServiceLogin serviceLogin()
{
    sql::ServiceLogin login;
    login.password = qEnvironmentVariable("ISC_PASSWORD");
    if (login.password.isEmpty())
        login.password =
                UnshiftText(ReadIniString(QStringLiteral("Dados"), QStringLiteral("SENHA")), kIniPasswordShift);
    return login;
}

int backupAuto(const QStringList &args)
{
    if (args.size() < 2) return usage();
    safety::CopySettings settings;
    for (int i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        const QString &option = args[i];
        const QString &value = args[i + 1];
        if (option == QLatin1String("--folder")) {
            settings.folder = value;
        } else if (option == QLatin1String("--second-folder")) {
            settings.secondFolder = value;
        } else if (option == QLatin1String("--keep")) {
            const auto keep = safety::parseKeep(value);
            if (!keep)
                throw dbadmin::AdminError(QStringLiteral("--keep inválido: %1 (use DIÁRIAS,SEMANAIS,MENSAIS, "
                                                         "por exemplo 7,4,12)")
                                                  .arg(value));
            settings.keep = *keep;
        } else {
            return usage();
        }
    }
    if (settings.folder.trimmed().isEmpty()) return usage();
    QElapsedTimer timer;
    timer.start();
    const safety::CopyOutcome outcome = safety::CopyMaker(args[1], settings, serviceLogin()).run();
    for (const QString &l : outcome.leftovers)
        out() << "Resto de uma cópia interrompida removido: " << l << "\n";
    if (!outcome.file.isEmpty()) out() << "Cópia gravada em " << outcome.file << "\n";
    if (outcome.verified) out() << "Cópia verificada: restaurada num banco temporário, linhas conferidas.\n";
    for (const QString &r : outcome.removed)
        out() << "Cópia antiga removida pelo rodízio: " << r << "\n";
    out() << "Tempo: " << QString::number(timer.elapsed() / 1000.0, 'f', 2) << " s\n";
    out().flush();
    for (const QString &w : outcome.warnings)
        err() << "Aviso: " << w << "\n";
    if (!outcome.ok()) {
        err() << (outcome.failure.isEmpty() ? QStringLiteral("A cópia não foi concluída.") : outcome.failure) << "\n";
        err().flush();
        return 1;
    }
    err().flush();
    return outcome.warnings.isEmpty() ? 0 : 3;
}

// The rows a copy holds and the salvaged database lost, put back and listed.
// Answers whether that went well.
bool putBackFromCopy(const QString &copyFile, const QString &salvaged)
{
    const std::optional<safety::CopyInfo> info = safety::readInfo(copyFile);
    const QDateTime taken = info ? info->taken : QFileInfo(copyFile).lastModified();
    out() << "\nLendo a cópia " << QDir::toNativeSeparators(copyFile) << "...\n";
    out().flush();
    try {
        const safety::RestoredCopy copy(copyFile, salvaged, serviceLogin());
        safety::LostRows lost(salvaged, copy.database(), taken, serviceLogin());
        lost.find();
        const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
        const int n = lost.putBack(user, QSysInfo::machineHostName());
        out() << (n > 0 ? QStringLiteral("Repostos da cópia: %1 registro(s) (%2).\n").arg(n).arg(lost.countsText())
                        : QString());
        out() << lost.listing();
        out().flush();
        return true;
    } catch (const sql::Error &e) {
        err() << e.message() << "\n";
        err().flush();
        return false;
    }
}

int salvageCommand(const QStringList &args)
{
    QString copyFile;
    QStringList plain;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--copia") && i + 1 < args.size())
            copyFile = args[++i];
        else
            plain << args[i];
    }
    if (plain.size() != 2) return usage();
    if (!copyFile.isEmpty() && !QFileInfo(copyFile).isFile()) {
        err() << "A cópia \"" << QDir::toNativeSeparators(copyFile) << "\" não existe.\n";
        err().flush();
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const safety::SalvageOutcome outcome = safety::salvage(plain[0], plain[1], serviceLogin(), [](const QString &line) {
        out() << line << "\n";
        out().flush();
    });
    // What the newest proven copy held, for comparison.
    QMap<QString, qint64> reference;
    const safety::CopySettings settings = safety::CopySettings::read();
    for (const safety::CopyInfo &c : safety::listCopies(settings.effectiveFolder(), plain[0]))
        if (c.state == safety::CopyState::Verified) {
            reference = c.rows;
            out() << "\nCópia verificada mais recente: " << c.file << "\n";
            if (copyFile.isEmpty())
                out() << "Para repor o que o banco salvo perdeu e ela tem, salve de novo com --copia " << c.file
                      << "\n";
            break;
        }
    out() << "\n" << safety::salvageSummary(outcome, reference);
    const bool sound = outcome.validationErrors == 0 && outcome.indexes.failed.isEmpty();
    const bool putBack = copyFile.isEmpty() || !sound || putBackFromCopy(copyFile, outcome.database);
    out() << "Tempo: " << QString::number(timer.elapsed() / 1000.0, 'f', 2) << " s\n";
    out().flush();
    return sound && putBack ? 0 : 1;
}

int run(const QStringList &args)
{
    if (args.isEmpty()) return usage();
    const QString cmd = args[0];
    if (cmd == QLatin1String("create")) {
        if (args.size() != 2 && args.size() != 4) return usage();
        dbadmin::CreateOptions options;
        if (args.size() == 4) {
            bool ok = false;
            options.sampleClients = args[3].toInt(&ok);
            if (args[2] != QLatin1String("--sample") || !ok || options.sampleClients < 0) return usage();
        }
        QElapsedTimer timer;
        timer.start();
        dbadmin::createDatabase(args[1], options);
        const auto info = dbadmin::databaseInfo(args[1]);
        out() << "Banco criado: " << info.path << "\n"
              << "Clientes: " << info.clients << ", contratos: " << info.contracts << ", parcelas: " << info.instalments
              << "\n"
              << "Tempo: " << QString::number(timer.elapsed() / 1000.0, 'f', 2) << " s\n";
        return 0;
    }
    if (cmd == QLatin1String("info")) {
        if (args.size() != 2) return usage();
        const auto info = dbadmin::databaseInfo(args[1]);
        out() << "Banco de dados: " << info.path << "\n"
              << "Clientes: " << info.clients << " (" << info.activeClients << " ativos)\n"
              << "Contratos: " << info.contracts << ", parcelas: " << info.instalments << " (" << info.openInstalments
              << " em aberto)\n"
              << "Usuários ativos: " << info.users << "\n";
        return 0;
    }
    if (cmd == QLatin1String("add-user")) {
        if (args.size() != 4 && args.size() != 5) return usage();
        if (args.size() == 5 && args[4] != QLatin1String("--admin")) return usage();
        const int code = dbadmin::addUser(args[1], args[2], args[3], args.size() == 5);
        out() << "Usuário " << args[2].trimmed().toUpper() << " gravado com o código " << code << "\n";
        return 0;
    }
    if (cmd == QLatin1String("install-reports")) {
        if (args.size() != 2) return usage();
        const QStringList added = dbadmin::installReports(args[1]);
        if (added.isEmpty())
            out() << "Nenhum relatório pronto faltava.\n";
        else
            out() << "Relatórios cadastrados:\n  " << added.join(QStringLiteral("\n  ")) << "\n";
        return 0;
    }
    if (cmd == QLatin1String("upgrade")) {
        if (args.size() != 2) return usage();
        const dbadmin::UpgradeResult r = dbadmin::upgradeDatabase(args[1]);
        if (r.from == r.to)
            out() << "O banco já está na versão " << r.to << " do esquema; nada a atualizar.\n";
        else
            out() << "Banco atualizado da versão " << r.from << " para a versão " << r.to << " do esquema.\n";
        if (!r.reportsAdded.isEmpty())
            out() << "Relatórios cadastrados:\n  " << r.reportsAdded.join(QStringLiteral("\n  ")) << "\n";
        return 0;
    }
    if (cmd == QLatin1String("statistics")) {
        if (args.size() != 2) return usage();
        QElapsedTimer timer;
        timer.start();
        const int n = dbadmin::recomputeStatistics(args[1]);
        out() << "Estatísticas recalculadas: " << n << (n == 1 ? " índice" : " índices") << "\n"
              << "Tempo: " << QString::number(timer.elapsed() / 1000.0, 'f', 2) << " s\n";
        return 0;
    }
#ifdef VELMORA_ADMIN_REPORTS
    if (cmd == QLatin1String("print-report")) return printReport(args);
    if (cmd == QLatin1String("amostras-banco")) return bankSamples(args);
#endif
    if (cmd == QLatin1String("write-settings")) {
        if (args.size() != 3) return usage();
        dbadmin::writeSettings(args[1], args[2]);
        out() << "Configuração gravada em " << args[1] << "\n";
        return 0;
    }
    if (cmd == QLatin1String("backup") || cmd == QLatin1String("restore")) {
        const bool backup = cmd == QLatin1String("backup");
        const bool replace = backup && args.size() == 4 && args[3] == QLatin1String("--substituir");
        if (args.size() != 3 && !replace) return usage();
        const sql::ServiceLogin login = serviceLogin();
        const auto print = [](const QString &line) {
            out() << line << "\n";
            out().flush();
        };
        QElapsedTimer timer;
        timer.start();
        if (backup) {
            sql::BackupJob job(args[1], args[2], login);
            job.setReplaceExisting(replace);
            job.run(print);
            out() << "Backup gravado em " << args[2] << "\n";
        } else {
            sql::RestoreJob(args[1], args[2], login).run(print);
        }
        out() << "Tempo: " << QString::number(timer.elapsed() / 1000.0, 'f', 2) << " s\n";
        return 0;
    }
    if (cmd == QLatin1String("backup-auto")) return backupAuto(args);
    if (cmd == QLatin1String("salvage")) return salvageCommand(args);
    return usage();
}

} // namespace

int main(int argc, char **argv)
{
    // The same support log as the program's (warnings and errors only).
    LogFile::install();
    std::unique_ptr<QCoreApplication> app;
#ifdef VELMORA_ADMIN_REPORTS
    // Printing lays text out with fonts: a GUI application, without a screen.
    if (argc > 1 && (qstrcmp(argv[1], "print-report") == 0 || qstrcmp(argv[1], "amostras-banco") == 0)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
#endif
    if (!app) app = std::make_unique<QCoreApplication>(argc, argv);
    // Installed, the templates the program and print-report read are the
    // user's copies of the shipped ones, as the program makes them at start.
    CopyMissingUserFiles();
    try {
        return run(app->arguments().mid(1));
    } catch (const dbadmin::AdminError &e) {
        err() << e.message() << "\n";
    } catch (const sql::Error &e) {
        out().flush();
        err() << e.message() << "\n";
    } catch (const std::exception &e) {
        err() << QString::fromLocal8Bit(e.what()) << "\n";
    }
    err().flush();
    return 1;
}

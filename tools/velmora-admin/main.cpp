// velmora-admin: creates and inspects Velmora databases from the command line.

#include "DbAdmin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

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

int usage()
{
    err() << "Uso:\n"
             "  velmora-admin create CAMINHO [--sample N]   cria um banco novo (N clientes de exemplo)\n"
             "  velmora-admin info CAMINHO                  mostra onde está o banco e quantos clientes tem\n"
             "  velmora-admin add-user CAMINHO LOGIN SENHA [--admin]\n"
             "  velmora-admin write-settings ARQUIVO.INI CAMINHO\n";
    err().flush();
    return 2;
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
    if (cmd == QLatin1String("write-settings")) {
        if (args.size() != 3) return usage();
        dbadmin::writeSettings(args[1], args[2]);
        out() << "Configuração gravada em " << args[1] << "\n";
        return 0;
    }
    return usage();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
    } catch (const dbadmin::AdminError &e) {
        err() << e.message() << "\n";
    } catch (const std::exception &e) {
        err() << QString::fromLocal8Bit(e.what()) << "\n";
    }
    err().flush();
    return 1;
}

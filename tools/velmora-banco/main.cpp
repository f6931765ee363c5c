// velmora-banco REMESSA RETORNO [--pago DD/MM/AAAA] [--credito DD/MM/AAAA]
//   [--sequencia N] [--tarifa CENTAVOS] [--desconhecido NOSSONUMERO] [PLAY...]
// Plays the bank: every title of the remittance paid, except as the plays
// say (recusar:N, confirmar:N, encargos:N:CENTAVOS, duas-vezes:N, ignorar:N).
#include "BankPlayer.h"

#include "collection/Cnab240.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "velmora-banco: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Faz o papel do banco: lê uma remessa CNAB 240 e escreve o retorno."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("remessa"), QStringLiteral("O arquivo de remessa."));
    parser.addPositionalArgument(QStringLiteral("retorno"), QStringLiteral("O arquivo de retorno a escrever."));
    parser.addPositionalArgument(QStringLiteral("jogadas"),
                                 QStringLiteral("recusar:N[:MOTIVO] confirmar:N encargos:N:CENTAVOS duas-vezes:N "
                                                "ignorar:N (os demais títulos são pagos)"),
                                 QStringLiteral("[jogadas...]"));
    const QCommandLineOption paid(QStringLiteral("pago"), QStringLiteral("Data do pagamento."), QStringLiteral("data"));
    const QCommandLineOption credit(QStringLiteral("credito"), QStringLiteral("Data do crédito."),
                                    QStringLiteral("data"));
    const QCommandLineOption sequence(QStringLiteral("sequencia"), QStringLiteral("Número do retorno."),
                                      QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption tariff(QStringLiteral("tarifa"), QStringLiteral("Tarifa por título, em centavos."),
                                    QStringLiteral("centavos"), QStringLiteral("250"));
    const QCommandLineOption unknown(QStringLiteral("desconhecido"),
                                     QStringLiteral("Acrescenta o pagamento de um nosso número que ninguém emitiu."),
                                     QStringLiteral("nosso-numero"));
    parser.addOptions({paid, credit, sequence, tariff, unknown});
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() < 2) return fail(QStringLiteral("informe a remessa e o retorno (--help)."));

    QFile in(args.at(0));
    if (!in.open(QIODevice::ReadOnly)) return fail(QStringLiteral("não abre %1: %2").arg(args.at(0), in.errorString()));
    const QByteArray remittance = in.read(collection::kLargestReturnBytes);
    const QString bank = banktool::bankKeyOf(remittance);
    if (bank.isEmpty()) return fail(QStringLiteral("%1 não é uma remessa de um banco conhecido.").arg(args.at(0)));
    int titles = 0; // entries; a request to drop a slip is answered with its write-off
    for (const banktool::RemittedTitle &t : banktool::remittedTitles(remittance, bank))
        titles += t.writeOff ? 0 : 1;
    QString error;
    const auto plays = banktool::playsFromWords(args.mid(2), titles, &error);
    if (!plays) return fail(error);

    banktool::BankDay day;
    const QDate today = QDate::currentDate();
    day.paidOn = parser.isSet(paid) ? QDate::fromString(parser.value(paid), QStringLiteral("dd/MM/yyyy")) : today;
    day.creditOn =
            parser.isSet(credit) ? QDate::fromString(parser.value(credit), QStringLiteral("dd/MM/yyyy")) : day.paidOn;
    if (!day.paidOn.isValid() || !day.creditOn.isValid()) return fail(QStringLiteral("datas são DD/MM/AAAA."));
    day.fileSequence = parser.value(sequence).toInt();
    day.tariffCents = parser.value(tariff).toLongLong();
    std::optional<qint64> stranger;
    if (parser.isSet(unknown)) stranger = parser.value(unknown).toLongLong();

    const QByteArray ret = banktool::playBank(remittance, bank, *plays, day, stranger);
    const auto check = collection::readReturn(ret, bank);
    if (!check) return fail(QStringLiteral("o retorno feito não passa na leitura: %1").arg(check.refusal().message));
    QSaveFile out(args.at(1));
    if (!out.open(QIODevice::WriteOnly) || out.write(ret) != ret.size() || !out.commit())
        return fail(QStringLiteral("não grava %1: %2").arg(args.at(1), out.errorString()));
    std::printf("%s: %d título(s) da remessa, %d ocorrência(s) no retorno\n", qPrintable(args.at(1)), titles,
                int(check->items.size()));
    return 0;
}

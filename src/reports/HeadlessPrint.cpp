#include "reports/HeadlessPrint.h"

#include "reports/ReportData.h"
#include "reports/SearchPrint.h"
#include "reports/SlipData.h"
#include "reports/UBuilder.h"

#include "data/UDm.h"
#include "platform/Paths.h"
#include "receivables/CashHistory.h"
#include "reportengine/Render.h"

#include <stdexcept>

namespace reports {

namespace {
[[noreturn]] void refuse(const QString &text)
{
    throw std::invalid_argument(text.toStdString());
}

// The catalogued names of a type, and whether `name` is one of them.
void requireCatalogued(TDm &dm, const QString &type, const QString &name)
{
    dm.ListReports(type);
    QStringList names;
    for (dm.QRelatorios.first(); !dm.QRelatorios.eof(); dm.QRelatorios.next())
        names << dm.QRelatorios.fieldByName(QStringLiteral("NOME")).asString();
    dm.QRelatorios.close();
    if (names.contains(name)) return;
    refuse(names.isEmpty() ? QStringLiteral("O relatório \"%1\" não está cadastrado para %2, que não tem relatórios "
                                            "cadastrados.")
                                     .arg(name, type)
                           : QStringLiteral("O relatório \"%1\" não está cadastrado para %2. Cadastrados: %3.")
                                     .arg(name, type, names.join(QStringLiteral(", "))));
}

// The client of the client report: one that exists and is not discarded
// (LIXEIRA neither "N" nor empty), which the report never lists.
void requireClient(TDm &dm, int code)
{
    sql::Query q(dm.Db, dm.Ts);
    q.setSql(QStringLiteral("SELECT LIXEIRA FROM PESSOAS WHERE CODPESSOA = :CODPESSOA"));
    q.paramByName(QStringLiteral("CODPESSOA")).setValue(code);
    q.open();
    const bool exists = !q.isEmpty();
    const QString bin = exists ? q.field(0).asString().trimmed() : QString();
    const bool discarded = !bin.isEmpty() && bin != QLatin1String("N");
    q.close();
    if (!exists) refuse(QStringLiteral("O cliente %1 não existe.").arg(code));
    if (discarded) refuse(QStringLiteral("O cliente %1 está descartado e não sai no relatório de clientes.").arg(code));
}

// The client of a carnê: one that exists.
void requireExistingClient(TDm &dm, int code)
{
    sql::Query q(dm.Db, dm.Ts);
    q.setSql(QStringLiteral("SELECT 1 FROM PESSOAS WHERE CODPESSOA = :CODPESSOA"));
    q.paramByName(QStringLiteral("CODPESSOA")).setValue(code);
    q.open();
    const bool exists = !q.isEmpty();
    q.close();
    if (!exists) refuse(QStringLiteral("O cliente %1 não existe.").arg(code));
}

void requirePeriod(const PrintRequest &r)
{
    if (!r.from || !r.to) refuse(QStringLiteral("Informe o período: --from DD/MM/AAAA --to DD/MM/AAAA."));
}

void refuseUnless(bool allowed, const QString &option, const QString &type)
{
    if (!allowed) refuse(QStringLiteral("A opção %1 não serve para %2.").arg(option, type));
}

int finish(report::Reporter &engine, const QString &templateName, const QString &documentName, const QString &pdfFile,
           QStringList *notes = nullptr)
{
    engine.setTemplateFileName(Paths::reportsDir() + templateName + QStringLiteral(".rtm"));
    engine.loadTemplate();
    engine.setDocumentName(documentName);
    const auto pages = engine.prepare();
    // An element that printed nothing (a barcode that does not fit) is said.
    if (notes && !pages->problems.isEmpty()) *notes << report::problemsText(*pages);
    if (pages->pages.empty()) return 0;
    report::writePdf(*pages, pdfFile);
    return int(pages->pages.size());
}
} // namespace

QStringList ReportTypes()
{
    return {kTypeClientes,        kTypeContasRecebidasRel,
            kTypeAniversariantes, kTypeCaixa,
            kTypeContasReceber,   kTypeContasRecebidas,
            kTypeConveniados,     kTypeRecibo,
            kTypeHistoricoCaixa,  kTypeCarne,
            kTypeBoleto};
}

int PrintReportToPdf(TDm &dm, const PrintRequest &r, const QString &pdfFile, QStringList *notes)
{
    if (!ReportTypes().contains(r.type))
        refuse(QStringLiteral("Tipo de relatório desconhecido: %1. Tipos: %2.")
                       .arg(r.type, ReportTypes().join(QStringLiteral(", "))));
    const bool period = r.from || r.to;
    if (r.from && r.to && *r.from > *r.to) refuse(QStringLiteral("A data inicial é posterior à data final."));
    refuseUnless(!r.client || r.type == kTypeClientes || r.type == kTypeCarne, QStringLiteral("--client"), r.type);
    refuseUnless((!r.month && !r.day) || r.type == kTypeAniversariantes, QStringLiteral("--month/--day"), r.type);
    refuseUnless(!period || r.type == kTypeContasRecebidasRel || r.type == kTypeCaixa || r.type == kTypeContasReceber ||
                         r.type == kTypeContasRecebidas || r.type == kTypeHistoricoCaixa || r.type == kTypeCarne,
                 QStringLiteral("--from/--to"), r.type);
    refuseUnless(!r.instalment || r.type == kTypeRecibo || r.type == kTypeBoleto, QStringLiteral("--instalment"),
                 r.type);
    refuseUnless(!r.cashEntry || r.type == kTypeRecibo, QStringLiteral("--cash-entry"), r.type);
    if (r.type == kTypeCarne && !r.client) refuse(QStringLiteral("Informe o cliente do carnê: --client CODPESSOA."));
    if (r.type == kTypeBoleto && !r.instalment)
        refuse(QStringLiteral("Informe a parcela do boleto: --instalment CODPARCELACONTRATO."));
    if (r.type == kTypeRecibo && bool(r.instalment) == bool(r.cashEntry))
        refuse(QStringLiteral("Informe o recibo: --instalment CODPARCELACONTRATO ou --cash-entry CODMOVCX."));
    if (r.day && !r.month) refuse(QStringLiteral("--day só vale junto com --month."));
    if (r.month && (*r.month < 1 || *r.month > 12)) refuse(QStringLiteral("O mês vai de 1 a 12."));
    if (r.day && (*r.day < 1 || *r.day > 31)) refuse(QStringLiteral("O dia vai de 1 a 31."));
    if (period && (!r.from || !r.to) && r.type != kTypeCarne) requirePeriod(r);
    requireCatalogued(dm, r.type, r.name);

    const QString prefix = QStringLiteral("Velmora - ");
    if (r.type == kTypeCarne || r.type == kTypeBoleto) {
        QList<int> instalments;
        if (r.type == kTypeCarne) {
            requireExistingClient(dm, *r.client);
            instalments = OpenInstalmentsOfClient(dm.Db, dm.Ts, *r.client, r.from, r.to);
            if (instalments.isEmpty() && notes)
                *notes << (period ? QStringLiteral("O cliente %1 não tem parcelas em aberto no período.")
                                  : QStringLiteral("O cliente %1 não tem parcelas em aberto."))
                                  .arg(*r.client);
        } else {
            sql::Query q(dm.Db, dm.Ts);
            q.setSql(QStringLiteral("SELECT 1 FROM PARCELASCONTRATO WHERE CODPARCELACONTRATO = :CODIGO"));
            q.paramByName(QStringLiteral("CODIGO")).setValue(*r.instalment);
            q.open();
            const bool exists = !q.isEmpty();
            q.close();
            if (!exists) refuse(QStringLiteral("A parcela %1 não existe.").arg(*r.instalment));
            instalments = {*r.instalment};
        }
        TFBuilder host(dm);
        const QList<SkippedSlip> skipped = PrepareSlipData(host, r.type, instalments);
        if (notes && !skipped.isEmpty()) *notes << SkippedNote(skipped);
        return finish(host.Report, r.name,
                      prefix + (r.type == kTypeCarne ? QStringLiteral("Carnê") : QStringLiteral("Boleto")), pdfFile,
                      notes);
    }
    if (r.type == kTypeClientes || r.type == kTypeContasRecebidasRel || r.type == kTypeAniversariantes ||
        r.type == kTypeCaixa || r.type == kTypeRecibo) {
        TFBuilder host(dm);
        QString caption = QStringLiteral("Imprimir");
        if (r.type == kTypeClientes) {
            if (r.client) requireClient(dm, *r.client);
            PrepareClientsData(host, r.client, QDate::currentDate());
        } else if (r.type == kTypeContasRecebidasRel) {
            requirePeriod(r);
            PrepareReceivedData(host, *r.from, *r.to);
        } else if (r.type == kTypeRecibo) {
            caption = QStringLiteral("Recibo");
            PrepareReceiptData(host, r.cashEntry ? ReceiptKey {true, *r.cashEntry} : ReceiptKey {false, *r.instalment});
        } else if (r.type == kTypeAniversariantes) {
            caption = QStringLiteral("Aniversariantes");
            PrepareBirthdayData(host, r.month.value_or(QDate::currentDate().month()), r.day);
        } else {
            caption = QStringLiteral("Caixa");
            const QDate today = QDate::currentDate();
            PrepareCashData(host, r.from.value_or(today), r.to.value_or(today));
        }
        return finish(host.Report, r.name, prefix + caption, pdfFile);
    }

    // The search-print types: the rows the calling window would show.
    std::optional<receivables::CashHistory> history; // outlives the report that reads it
    ReportParameters choices {r.from, r.to, {}, {}, {}};
    SearchPrintReport print(dm);
    sql::Query received(dm.Db, dm.Ts);
    sql::DataSource receivedSource(&received);
    if (r.type == kTypeContasReceber) {
        // The console's list in its initial order, on the due date when a period is given.
        dm.PrepareOpenReceivables(period ? QStringLiteral("AND CR.VENCIMENTO>=:DATAI AND CR.VENCIMENTO<=:DATAF")
                                         : QString(),
                                  QStringLiteral("ORDER BY NOME,VENCIMENTO,NRCONTRATO,CIDADE,BAIRRO"));
        if (period) {
            dm.QContasReceber.paramByName(QStringLiteral("DATAI")).setValue(*r.from);
            dm.QContasReceber.paramByName(QStringLiteral("DATAF")).setValue(*r.to);
        }
        dm.QContasReceber.open();
        print.SetReportSource(&dm.DsContasReceber, r.type);
        print.LinkPersonPipeline(&dm.DsContasReceber, QStringLiteral("DADOS_PESSOA"));
    } else if (r.type == kTypeContasRecebidas) {
        requirePeriod(r);
        received.setSql(QStringList {QStringLiteral("SELECT * FROM SPCONTASRECEBIDAS(:DATAI, :DATAF)"),
                                     QStringLiteral("ORDER BY DATA")});
        received.paramByName(QStringLiteral("DATAI")).setValue(*r.from);
        received.paramByName(QStringLiteral("DATAF")).setValue(*r.to);
        received.open();
        print.SetReportSource(&receivedSource, r.type);
        print.LinkPersonPipeline(&receivedSource, QStringLiteral("DADOS_PESSOA"));
    } else if (r.type == kTypeHistoricoCaixa) {
        // The window's list: every user and kind, of today when no period is given.
        const QDate today = QDate::currentDate();
        const QString format = QStringLiteral("dd/MM/yyyy");
        if (!dm.HistoryAvailable())
            refuse(QStringLiteral("Este banco de dados ainda não tem o histórico financeiro: atualize-o com "
                                  "velmora-admin upgrade."));
        history.emplace(dm);
        choices.from = r.from.value_or(today);
        choices.to = r.to.value_or(today);
        if (const auto problem = history->show(choices.from->toString(format), choices.to->toString(format)))
            refuse(*problem);
        print.SetReportSource(&history->DsHistorico, r.type);
    } else {
        // The provider search's list: every provider by name.
        dm.QConveniados.close();
        dm.QConveniados.setSql(
                QStringList {QStringLiteral("select * from CONVENIADOS"), QStringLiteral("ORDER BY NOME")});
        dm.QConveniados.open();
        print.SetReportSource(&dm.DsConveniados, r.type);
    }
    dm.QRelatorios.close();
    SetParameters(*print.PipeParametros, choices);
    return finish(print.Report, r.name, prefix + r.name, pdfFile);
}

BankSamples PrintBankSamplesToPdf(TDm &dm, const QString &pdfFile, int *pages)
{
    dm.ListReports(kTypeBoleto);
    QStringList names;
    for (dm.QRelatorios.first(); !dm.QRelatorios.eof(); dm.QRelatorios.next())
        names << dm.QRelatorios.fieldByName(QStringLiteral("NOME")).asString();
    dm.QRelatorios.close();
    if (names.isEmpty())
        refuse(QStringLiteral("Nenhum modelo de BOLETO está cadastrado: use velmora-admin install-reports."));
    const QString name = names.contains(QStringLiteral("Boleto")) ? QStringLiteral("Boleto") : names.first();
    TFBuilder host(dm);
    BankSamples samples = IssueBankSamples(dm.Db);
    report::MemoryPipeline &pipe = host.PipeBoletos();
    pipe.setName(kTypeBoleto);
    pipe.setRows(samples.rows.rows);
    SetParameters(host.PipeParametros(), {});
    QStringList notes;
    const int printed = finish(host.Report, name, QStringLiteral("Velmora - Boletos de amostra"), pdfFile, &notes);
    if (pages) *pages = printed;
    samples.lines << notes;
    return samples;
}

} // namespace reports

#include "reports/ReportData.h"

#include "reports/UBuilder.h"

#include "platform/Ufuncoes.h"
#include "widgets/EditMask.h"

#include <stdexcept>

namespace reports {

namespace {
// Close, new SQL, parameters, pipeline name, open: the order every slot is filled in.
void fill(sql::Query &q, report::QueryPipeline &pipe, const QStringList &lines, const QString &pipelineName,
          const std::function<void(sql::Query &)> &params = {})
{
    q.close();
    q.setSql(lines);
    if (params) params(q);
    pipe.setName(pipelineName);
    q.open();
}

void setPeriod(sql::Query &q, const QDate &from, const QDate &to)
{
    q.paramByName(QStringLiteral("DATAI")).setValue(from);
    q.paramByName(QStringLiteral("DATAF")).setValue(to);
}

void fillReceived(TFBuilder &host, const QDate &from, const QDate &to)
{
    fill(host.QMaster(), host.PipeMaster(),
         {QStringLiteral("SELECT * FROM SPCONTASRECEBIDAS(:DATAI, :DATAF)"), QStringLiteral("ORDER BY DATA")},
         QStringLiteral("CONTASRECEBIDAS"), [&](sql::Query &q) { setPeriod(q, from, to); });
}
} // namespace

QDate PeriodDate(const QString &typed, const QString &fieldCaption)
{
    const MaskedDate d = ParseMaskedDate(typed);
    switch (d.state) {
    case MaskedDate::State::Valid:
        return d.date;
    case MaskedDate::State::Empty:
        throw std::invalid_argument(
                QStringLiteral("Informe a %1 do período (dd/mm/aaaa).").arg(fieldCaption).toStdString());
    case MaskedDate::State::Invalid:
        break;
    }
    throw std::invalid_argument(QStringLiteral("A %1 do período não é uma data válida: %2")
                                        .arg(fieldCaption, d.message.isEmpty() ? typed.trimmed() : d.message)
                                        .toStdString());
}

void PrepareClientsData(TFBuilder &host, std::optional<int> onlyClient, const QDate &today)
{
    QStringList master {
            QStringLiteral("SELECT P.*, RA.DESCRICAO AS RAMOPROFISSAO, C.DESCRICAO AS CIDADE, UF.SIGLA AS UF FROM "
                           "PESSOAS P"),
            QStringLiteral("LEFT JOIN RAMOATIVIDADE RA ON (RA.CODRAMO=P.CODRAMO)"),
            QStringLiteral("LEFT JOIN CIDADES C  ON (C.CODCIDADE = P.CODCIDADE)"),
            QStringLiteral("LEFT JOIN UF      UF ON (UF.CODUF    = C.CODUF)"),
            QStringLiteral("WHERE (P.LIXEIRA = 'N' OR P.LIXEIRA IS NULL)")};
    if (onlyClient) master << QStringLiteral("AND P.CODPESSOA = :CODPESSOA");
    fill(host.QMaster(), host.PipeMaster(), master, QStringLiteral("CLIENTES"), [&](sql::Query &q) {
        if (onlyClient) q.paramByName(QStringLiteral("CODPESSOA")).setValue(*onlyClient);
    });

    // Q1 to Q4 take :CODPESSOA from the client the master is on.
    fill(host.Q(1), host.Pipe(1),
         {QStringLiteral("SELECT PF.*, C.DESCRICAO AS CIDADE, UF.SIGLA AS UF FROM PESSOAFISICA PF"),
          QStringLiteral("LEFT JOIN CIDADES C ON (C.CODCIDADE=PF.CODCIDADE)"),
          QStringLiteral("LEFT JOIN UF      UF ON (UF.CODUF  = C.CODUF)"),
          QStringLiteral("WHERE PF.CODPESSOA=:CODPESSOA")},
         QStringLiteral("Docs"));
    fill(host.Q(2), host.Pipe(2),
         {QStringLiteral("SELECT * FROM BENEFICIARIOS"), QStringLiteral("WHERE CODPESSOA=:CODPESSOA")},
         QStringLiteral("Beneficiarios"));
    fill(host.Q(3), host.Pipe(3), {QStringLiteral("SELECT * FROM SPCARTEIRINHA(:CODPESSOA)")},
         QStringLiteral("Carteirinha"));
    fill(host.Q(4), host.Pipe(4),
         {QStringLiteral("SELECT C.*, PC.* FROM CONTRATOS C"),
          QStringLiteral("JOIN PARCELASCONTRATO PC ON (PC.CODCONTRATO = C.CODCONTRATO)"),
          QStringLiteral("WHERE C.CODPESSOA=:CODPESSOA")},
         QStringLiteral("Parcelas"));

    host.LoadTextPipeline(LongDateText(today), QStringLiteral("Data"));
}

void PrepareReceivedData(TFBuilder &host, const QDate &from, const QDate &to)
{
    fillReceived(host, from, to);
}

void PrepareBirthdayData(TFBuilder &host, int month, std::optional<int> day)
{
    QStringList lines {QStringLiteral("SELECT * FROM SPANIVERSARIANTES"),
                       QStringLiteral("  WHERE EXTRACT (MONTH FROM DATANASC)=:MES")};
    if (day) lines << QStringLiteral("  AND EXTRACT (DAY FROM DATANASC)=:DIA");
    lines << QStringLiteral("ORDER BY DATANASC, NRCONTRATO");
    fill(host.QMaster(), host.PipeMaster(), lines, QStringLiteral("ANIVERSARIANTES"), [&](sql::Query &q) {
        q.paramByName(QStringLiteral("MES")).setValue(month);
        if (day) q.paramByName(QStringLiteral("DIA")).setValue(*day);
    });
}

void PrepareCashData(TFBuilder &host, const QDate &from, const QDate &to)
{
    fillReceived(host, from, to);
    // Both parameters are set here, so the whole period is listed whatever
    // row the master is on.
    fill(host.Q(1), host.Pipe(1),
         {QStringLiteral("SELECT * FROM MOVCAIXADIA WHERE PAGO='S' AND DATAPGTO>=:DATAI AND DATAPGTO<=:DATAF"),
          QStringLiteral("ORDER BY DATAPGTO")},
         QStringLiteral("MOVCX"), [&](sql::Query &q) { setPeriod(q, from, to); });
}

} // namespace reports

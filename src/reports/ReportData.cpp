#include "reports/ReportData.h"

#include "reports/UBuilder.h"

#include "data/SchemaVersion.h"
#include "money/InWords.h"
#include "sql/Error.h"
#include "sql/Transaction.h"
#include "reportengine/Pipeline.h"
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

// Whether `table` has the row `key` = code, read through `like`'s connection and transaction.
bool rowExists(sql::Query &like, const QString &table, const QString &key, int code)
{
    sql::Query q(like.database(), like.transaction());
    q.setSql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :CODIGO").arg(table, key));
    q.paramByName(QStringLiteral("CODIGO")).setValue(code);
    q.open();
    const bool found = !q.isEmpty();
    q.close();
    return found;
}

void fillReceived(TFBuilder &host, const QDate &from, const QDate &to)
{
    fill(host.QMaster(), host.PipeMaster(),
         {QStringLiteral("SELECT * FROM SPCONTASRECEBIDAS(:DATAI, :DATAF)"), QStringLiteral("ORDER BY DATA")},
         QStringLiteral("CONTASRECEBIDAS"), [&](sql::Query &q) { setPeriod(q, from, to); });
}
} // namespace

std::unique_ptr<report::MemoryPipeline> MakeParametersPipeline()
{
    auto pipe = std::make_unique<report::MemoryPipeline>(
            kParametersPipeline,
            QList<report::FieldDef> {{QStringLiteral("DATAI"), report::FieldType::Date, 0},
                                     {QStringLiteral("DATAF"), report::FieldType::Date, 0},
                                     {QStringLiteral("MES"), report::FieldType::Integer, 0},
                                     {QStringLiteral("DIA"), report::FieldType::Integer, 0},
                                     {QStringLiteral("CODPESSOA"), report::FieldType::Integer, 0}});
    SetParameters(*pipe, {});
    return pipe;
}

void SetParameters(report::MemoryPipeline &pipe, const ReportParameters &choices)
{
    auto value = [](const auto &v) { return v ? QVariant(*v) : QVariant(); };
    pipe.setRows({QVariantList {value(choices.from), value(choices.to), value(choices.month), value(choices.day),
                                value(choices.client)}});
}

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
    SetParameters(host.PipeParametros(), {{}, {}, {}, {}, onlyClient});
}

void PrepareReceivedData(TFBuilder &host, const QDate &from, const QDate &to)
{
    fillReceived(host, from, to);
    SetParameters(host.PipeParametros(), {from, to, {}, {}, {}});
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
    SetParameters(host.PipeParametros(), {{}, {}, month, day, {}});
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
    SetParameters(host.PipeParametros(), {from, to, {}, {}, {}});
}

namespace {
// The copy the next print of a receipt is: the receipt's number with the via
// after the last one recorded, or, never printed, a number drawn from the one
// numbering and via 1.
IssuedReceipt nextCopy(sql::Database &db, sql::Transaction &tr, const PendingReceipt &r)
{
    sql::Query last(db, tr);
    QString where = QStringLiteral("WHERE ORIGEM = :ORIGEM AND %1 = :CODIGO")
                            .arg(r.cashEntry ? QStringLiteral("CODMOVCX") : QStringLiteral("CODRECEBIMENTO"));
    if (r.cashEntry) where += QStringLiteral(" AND DATA IS NOT DISTINCT FROM :DATA AND VALOR = :VALOR");
    last.setSql(QStringList {QStringLiteral("SELECT FIRST 1 NUMERO, (SELECT MAX(VIA) FROM RECIBOS_EMITIDOS V "
                                            "WHERE V.NUMERO = R.NUMERO) FROM RECIBOS_EMITIDOS R"),
                             where, QStringLiteral("ORDER BY CODRECIBOEMITIDO DESC")});
    last.paramByName(QStringLiteral("ORIGEM")).setValue(r.cashEntry ? QStringLiteral("C") : QStringLiteral("P"));
    last.paramByName(QStringLiteral("CODIGO")).setValue(r.key);
    if (r.cashEntry) {
        last.paramByName(QStringLiteral("DATA")).setValue(r.date.isValid() ? QVariant(r.date) : QVariant());
        last.paramByName(QStringLiteral("VALOR")).setValue(r.amount);
    }
    last.open();
    IssuedReceipt issued;
    if (!last.isEmpty()) {
        issued.number = last.field(0).asInteger();
        issued.via = last.field(1).asInteger() + 1;
    }
    last.close();
    if (issued.number == 0) {
        sql::Query next(db, tr);
        next.setSql(QStringLiteral("SELECT GEN_ID(GEN_NUMERO_RECIBO, 1) FROM RDB$DATABASE"));
        next.open();
        issued.number = next.field(0).asInteger();
        next.close();
    }
    return issued;
}

void insertCopy(sql::Database &db, sql::Transaction &tr, const PendingReceipt &r, const IssuedReceipt &copy)
{
    sql::Query insert(db, tr);
    insert.setSql(QStringLiteral("INSERT INTO RECIBOS_EMITIDOS (NUMERO, VIA, ORIGEM, %1, DATA, VALOR, DESCRICAO) "
                                 "VALUES (:NUMERO, :VIA, :ORIGEM, :CODIGO, :DATA, :VALOR, :DESCRICAO)")
                          .arg(r.cashEntry ? QStringLiteral("CODMOVCX") : QStringLiteral("CODRECEBIMENTO")));
    insert.paramByName(QStringLiteral("NUMERO")).setValue(copy.number);
    insert.paramByName(QStringLiteral("VIA")).setValue(copy.via);
    insert.paramByName(QStringLiteral("ORIGEM")).setValue(r.cashEntry ? QStringLiteral("C") : QStringLiteral("P"));
    insert.paramByName(QStringLiteral("CODIGO")).setValue(r.key);
    insert.paramByName(QStringLiteral("DATA")).setValue(r.date.isValid() ? QVariant(r.date) : QVariant());
    insert.paramByName(QStringLiteral("VALOR")).setValue(r.amount);
    insert.paramByName(QStringLiteral("DESCRICAO")).setValue(r.description.left(150)); // read from WIN1252 columns
    insert.execSql();
}

// Runs `work` in a transaction of its own and commits; two workstations
// printing the same receipt at once: the second finds its via taken
// (UQ_RECIBOS_EMITIDOS_VIA) and tries again with the next.
template<typename Work>
IssuedReceipt inOwnTransaction(sql::Database &db, Work work)
{
    for (int attempt = 1;; ++attempt) {
        sql::Transaction tr(db);
        try {
            tr.start();
            const IssuedReceipt result = work(tr);
            tr.commit();
            return result;
        } catch (const sql::Error &) {
            if (tr.inTransaction()) tr.rollback();
            if (attempt == 3) throw;
        }
    }
}
} // namespace

IssuedReceipt NextReceiptCopy(sql::Database &db, const PendingReceipt &receipt)
{
    return inOwnTransaction(db, [&](sql::Transaction &tr) { return nextCopy(db, tr, receipt); });
}

IssuedReceipt RecordReceipt(sql::Database &db, const PendingReceipt &receipt)
{
    return inOwnTransaction(db, [&](sql::Transaction &tr) {
        IssuedReceipt copy = receipt.copy;
        // Another print came first (another workstation, or this preview
        // printed again): this one is the next via of the same number.
        const IssuedReceipt next = nextCopy(db, tr, receipt);
        if (next.number == copy.number && next.via > copy.via) copy.via = next.via;
        insertCopy(db, tr, receipt, copy);
        return copy;
    });
}

IssuedReceipt IssueReceipt(sql::Database &db, const PendingReceipt &receipt)
{
    return inOwnTransaction(db, [&](sql::Transaction &tr) {
        const IssuedReceipt copy = nextCopy(db, tr, receipt);
        insertCopy(db, tr, receipt, copy);
        return copy;
    });
}

std::optional<PendingReceipt> PrepareReceiptData(TFBuilder &host, const ReceiptKey &key, ReceiptUse use)
{
    // The same columns for both kinds, so one template prints either.
    const QString words = QStringLiteral("CAST(:EXTENSO AS VARCHAR(500)) AS VALOREXTENSO, ");
    const QString copy = QStringLiteral("CAST(:NUMERO AS INTEGER) AS NUMERO, CAST(:VIA AS INTEGER) AS VIA,");
    const QString city = QStringLiteral("(SELECT FIRST 1 CI.DESCRICAO FROM EMPRESA E JOIN CIDADES CI ON "
                                        "(CI.CODCIDADE = E.CODCIDADE) ORDER BY E.CODEMPRESA) AS CIDADEEMPRESA");
    QStringList lines;
    if (key.cashEntry) {
        lines << QStringLiteral("SELECT FIRST 1 CAST('C' AS CHAR(1)) AS ORIGEM, M.CODMOVCX AS CODORIGEM, ") + copy
              << QStringLiteral("  CAST(NULL AS INTEGER) AS CODPESSOA, CAST(NULL AS VARCHAR(70)) AS NOME,")
              << QStringLiteral("  CAST(NULL AS VARCHAR(15)) AS NRCONTRATO, CAST(NULL AS VARCHAR(15)) AS MES,")
              << QStringLiteral(
                         "  M.DATA AS VENCIMENTO, M.VALOR, M.DESCRICAO, M.DATAPGTO AS DATA, M.VALOR AS VALORPAGO,")
              << QStringLiteral("  ") + words + city << QStringLiteral("FROM MOVCAIXADIA M")
              << QStringLiteral("WHERE M.CODMOVCX = :CODIGO AND M.PAGO = 'S'");
    } else {
        // The instalment's current receipt: the last one not reversed.
        lines << QStringLiteral("SELECT FIRST 1 CAST('P' AS CHAR(1)) AS ORIGEM, R.CODRECEBIMENTO AS CODORIGEM, ") + copy
              << QStringLiteral("  P.CODPESSOA, P.NOME, CAST(C.NRCONTRATO AS VARCHAR(15)) AS NRCONTRATO, PC.MES,")
              << QStringLiteral(
                         "  PC.VENCIMENTO, PC.VALOR, CAST(NULL AS VARCHAR(50)) AS DESCRICAO, R.DATA, R.VALORPAGO,")
              << QStringLiteral("  ") + words + city << QStringLiteral("FROM RECEBIMENTOS R")
              << QStringLiteral("JOIN PARCELASCONTRATO PC ON (PC.CODPARCELACONTRATO = R.CODPARCELACONTRATO)")
              << QStringLiteral("JOIN CONTRATOS C ON (C.CODCONTRATO = PC.CODCONTRATO)")
              << QStringLiteral("LEFT JOIN PESSOAS P ON (P.CODPESSOA = C.CODPESSOA)")
              << QStringLiteral("WHERE R.CODPARCELACONTRATO = :CODIGO AND R.DATAEXTORNO IS NULL")
              << QStringLiteral("ORDER BY R.CODRECEBIMENTO DESC");
    }
    SetParameters(host.PipeParametros(), {});
    sql::Query &q = host.QMaster();
    fill(q, host.PipeMaster(), lines, kTypeRecibo, [&](sql::Query &query) {
        query.paramByName(QStringLiteral("CODIGO")).setValue(key.code);
        query.paramByName(QStringLiteral("EXTENSO")).setValue(QString());
        query.paramByName(QStringLiteral("NUMERO")).setValue(QVariant());
        query.paramByName(QStringLiteral("VIA")).setValue(QVariant());
    });
    if (q.isEmpty()) {
        q.close();
        if (!rowExists(q, key.cashEntry ? QStringLiteral("MOVCAIXADIA") : QStringLiteral("PARCELASCONTRATO"),
                       key.cashEntry ? QStringLiteral("CODMOVCX") : QStringLiteral("CODPARCELACONTRATO"), key.code))
            throw std::runtime_error((key.cashEntry ? QStringLiteral("O lançamento de caixa %1 não existe.")
                                                    : QStringLiteral("A parcela %1 não existe."))
                                             .arg(key.code)
                                             .toStdString());
        throw std::runtime_error(
                (key.cashEntry ? QStringLiteral("O lançamento de caixa %1 não está recebido: não há recibo a imprimir.")
                               : QStringLiteral("A parcela %1 não tem recebimento em vigor: não há recibo a imprimir."))
                        .arg(key.code)
                        .toStdString());
    }
    // The words of the amount as the figures show it.
    const money::Held paid = money::heldOrZero(q.fieldByName(QStringLiteral("VALORPAGO")).value());
    const int origin = q.fieldByName(QStringLiteral("CODORIGEM")).asInteger();
    // Before the one numbering, a receipt is numbered by its own key, as it always was.
    IssuedReceipt issued {origin, 1};
    std::optional<PendingReceipt> pending;
    if (schema::readSchemaVersion(q.database(), q.transaction()) >= schema::kReceiptRecordVersion) {
        PendingReceipt r;
        r.cashEntry = key.cashEntry;
        r.key = origin;
        r.date = q.fieldByName(QStringLiteral("DATA")).value().toDate();
        r.amount = q.fieldByName(QStringLiteral("VALORPAGO")).value().toDouble();
        r.description = key.cashEntry ? q.fieldByName(QStringLiteral("DESCRICAO")).asString()
                                      : QStringLiteral("Parcela de %1 do contrato %2 - %3")
                                                .arg(q.fieldByName(QStringLiteral("MES")).asString().trimmed(),
                                                     q.fieldByName(QStringLiteral("NRCONTRATO")).asString().trimmed(),
                                                     q.fieldByName(QStringLiteral("NOME")).asString().trimmed());
        q.close();
        switch (use) {
        case ReceiptUse::Print:
            issued = IssueReceipt(q.database(), r);
            break;
        case ReceiptUse::Pending:
            r.copy = issued = NextReceiptCopy(q.database(), r);
            pending = r;
            break;
        case ReceiptUse::Design:
            issued = {0, 1}; // the designer draws no number
            break;
        }
    }
    q.close();
    q.paramByName(QStringLiteral("EXTENSO")).setValue(money::inWords(paid));
    q.paramByName(QStringLiteral("NUMERO")).setValue(issued.number ? QVariant(issued.number) : QVariant());
    q.paramByName(QStringLiteral("VIA")).setValue(issued.via);
    q.open();
    return pending;
}

} // namespace reports

#include "safety/LostRows.h"

#include "platform/Logging.h"
#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Service.h"
#include "sql/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace safety {

namespace {

// The tables of the office's data, parents before their children. Each
// describe answers, for the key :K in the copy: client, date, amount, what.
struct TableSpec
{
    const char *table, *key, *kind, *plural, *describe;
};

const TableSpec kTables[] = {
        {"UF", "CODUF", "Estado", "estados",
         "SELECT NULL, NULL, NULL, TRIM(SIGLA) || ' - ' || DESCRICAO FROM UF WHERE CODUF = :K"},
        {"CIDADES", "CODCIDADE", "Cidade", "cidades",
         "SELECT NULL, NULL, NULL, DESCRICAO FROM CIDADES WHERE CODCIDADE = :K"},
        {"RAMOATIVIDADE", "CODRAMO", "Ramo de atividade", "ramos de atividade",
         "SELECT NULL, NULL, NULL, DESCRICAO FROM RAMOATIVIDADE WHERE CODRAMO = :K"},
        {"PESSOAS", "CODPESSOA", "Cliente", "clientes",
         "SELECT NOME, DATACAD, NULL, 'código ' || CODPESSOA FROM PESSOAS WHERE CODPESSOA = :K"},
        {"PESSOAFISICA", "CODPESSOA", "Documentos do cliente", "documentos de clientes",
         "SELECT P.NOME, F.DATANASC, NULL, 'CPF ' || COALESCE(F.CPF, '-') FROM PESSOAFISICA F "
         "LEFT JOIN PESSOAS P ON P.CODPESSOA = F.CODPESSOA WHERE F.CODPESSOA = :K"},
        {"BENEFICIARIOS", "CODBENEFICIARIO", "Beneficiário", "beneficiários",
         "SELECT P.NOME, B.DATANASC, NULL, B.NOME FROM BENEFICIARIOS B "
         "LEFT JOIN PESSOAS P ON P.CODPESSOA = B.CODPESSOA WHERE B.CODBENEFICIARIO = :K"},
        {"OUTROSENDERECOS", "CODENDERECO", "Outro endereço", "outros endereços",
         "SELECT P.NOME, NULL, NULL, E.LOGRADOURO || COALESCE(', ' || E.NR, '') FROM OUTROSENDERECOS E "
         "LEFT JOIN PESSOAS P ON P.CODPESSOA = E.CODPESSOA WHERE E.CODENDERECO = :K"},
        {"CONTRATOS", "CODCONTRATO", "Contrato", "contratos",
         "SELECT P.NOME, C.DATA, C.VALORBASE, 'contrato ' || COALESCE(C.NRCONTRATO, '(sem número)') FROM CONTRATOS C "
         "LEFT JOIN PESSOAS P ON P.CODPESSOA = C.CODPESSOA WHERE C.CODCONTRATO = :K"},
        {"PARCELASCONTRATO", "CODPARCELACONTRATO", "Parcela", "parcelas",
         "SELECT P.NOME, PC.VENCIMENTO, PC.VALOR, 'contrato ' || COALESCE(C.NRCONTRATO, '(sem número)') || "
         "COALESCE(', ' || TRIM(PC.MES), '') || IIF(PC.PAGO = 'S', ', paga', '') FROM PARCELASCONTRATO PC "
         "LEFT JOIN CONTRATOS C ON C.CODCONTRATO = PC.CODCONTRATO LEFT JOIN PESSOAS P ON P.CODPESSOA = C.CODPESSOA "
         "WHERE PC.CODPARCELACONTRATO = :K"},
        {"RECEBIMENTOS", "CODRECEBIMENTO", "Recebimento", "recebimentos",
         "SELECT P.NOME, R.DATA, R.VALORPAGO, 'parcela' || COALESCE(' ' || TRIM(PC.MES), '') || ' do contrato ' || "
         "COALESCE(C.NRCONTRATO, '(sem número)') || IIF(R.DATAEXTORNO IS NULL, '', ', extornado') "
         "FROM RECEBIMENTOS R LEFT JOIN PARCELASCONTRATO PC ON PC.CODPARCELACONTRATO = R.CODPARCELACONTRATO "
         "LEFT JOIN CONTRATOS C ON C.CODCONTRATO = PC.CODCONTRATO LEFT JOIN PESSOAS P ON P.CODPESSOA = C.CODPESSOA "
         "WHERE R.CODRECEBIMENTO = :K"},
        {"MOVCAIXADIA", "CODMOVCX", "Lançamento de caixa", "lançamentos de caixa",
         "SELECT NULL, DATA, VALOR, COALESCE(DESCRICAO, '') || IIF(PAGO = 'S', ', pago', ', a receber') "
         "FROM MOVCAIXADIA WHERE CODMOVCX = :K"},
        {"RECIBOS_EMITIDOS", "CODRECIBOEMITIDO", "Recibo emitido", "recibos emitidos",
         "SELECT NULL, DATA, VALOR, 'recibo ' || NUMERO || ', via ' || VIA || COALESCE(' - ' || DESCRICAO, '') "
         "FROM RECIBOS_EMITIDOS WHERE CODRECIBOEMITIDO = :K"},
        {"BOLETOS", "CODBOLETO", "Boleto", "boletos",
         "SELECT P.NOME, B.VENCIMENTO, B.VALOR, 'boleto ' || B.NOSSONUMEROTEXTO FROM BOLETOS B "
         "LEFT JOIN PARCELASCONTRATO PC ON PC.CODPARCELACONTRATO = B.CODPARCELACONTRATO "
         "LEFT JOIN CONTRATOS C ON C.CODCONTRATO = PC.CODCONTRATO LEFT JOIN PESSOAS P ON P.CODPESSOA = C.CODPESSOA "
         "WHERE B.CODBOLETO = :K"},
        {"HISTORICO_FINANCEIRO", "CODHISTORICO", "Histórico financeiro", "registros do histórico financeiro",
         "SELECT USUARIO, DATAHORA, VALOR, TRIM(TIPO) || COALESCE(' - ' || DESCRICAO, '') FROM HISTORICO_FINANCEIRO "
         "WHERE CODHISTORICO = :K"},
};

const char kHistoryKind[] = "REPOSICAO DA COPIA";

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

void attach(sql::Database &db, const QString &path, const sql::ServiceLogin &login)
{
    db.setDatabaseName(path);
    QStringList p {QStringLiteral("user_name=") + login.user};
    if (!login.password.isEmpty()) p << QStringLiteral("password=") + login.password;
    db.params() = p;
    db.connect();
}

QStringList columnsOf(sql::Database &db, sql::Transaction &tr, const QString &table)
{
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                            "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = :T AND "
                            "F.RDB$COMPUTED_BLR IS NULL ORDER BY RF.RDB$FIELD_POSITION"));
    q.paramByName(QStringLiteral("T")).setValue(table);
    q.open();
    QStringList cols;
    for (; !q.eof(); q.next())
        cols << q.field(0).asString();
    q.close();
    return cols;
}

QSet<int> keysOf(sql::Database &db, sql::Transaction &tr, const QString &table, const QString &key)
{
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT %1 FROM %2").arg(quoted(key), quoted(table)));
    q.open();
    QSet<int> keys;
    for (; !q.eof(); q.next())
        if (!q.field(0).isNull()) keys.insert(q.field(0).asInteger());
    q.close();
    return keys;
}

// The keys the money history shows deleted: a row of the copy missing for
// that reason was deleted on purpose after the copy.
QSet<int> deletedKeys(sql::Database &db, sql::Transaction &tr, const QString &table)
{
    QString select;
    if (table == QLatin1String("PARCELASCONTRATO"))
        select = QStringLiteral("SELECT CODPARCELACONTRATO FROM HISTORICO_FINANCEIRO WHERE TIPO = 'EXCLUSAO PARCELA'");
    else if (table == QLatin1String("MOVCAIXADIA"))
        select = QStringLiteral("SELECT CODMOVCX FROM HISTORICO_FINANCEIRO WHERE TIPO = 'EXCLUSAO CAIXA'");
    else
        return {};
    if (columnsOf(db, tr, QStringLiteral("HISTORICO_FINANCEIRO")).isEmpty()) return {};
    sql::Query q(db, tr);
    q.setSql(select);
    q.open();
    QSet<int> keys;
    for (; !q.eof(); q.next())
        if (!q.field(0).isNull()) keys.insert(q.field(0).asInteger());
    q.close();
    return keys;
}

QString money(const QVariant &v)
{
    if (v.isNull() || !v.isValid()) return {};
    return QStringLiteral("R$ ") + QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v.toDouble(), 'f', 2);
}

QString refusalText(const sql::Error &e)
{
    switch (e.refusal()) {
    case sql::Refusal::MissingParent:
        return QStringLiteral("depende de um registro que não está no banco salvo nem pode voltar");
    case sql::Refusal::Duplicate:
        return QStringLiteral("o banco salvo já tem outro registro com um valor que só pode aparecer uma vez");
    case sql::Refusal::CheckFailed:
    case sql::Refusal::InvalidValue:
        return QStringLiteral("o banco salvo não aceita os valores dele");
    default:
        return e.message().simplified();
    }
}

// The triggers of the tables rows go back to rest meanwhile: the rows come
// back as the copy has them (keys, times and users of the history included),
// and putting a receipt back is not a new receipt. They are on again when this
// ends, whatever happened.
class TriggersAtRest
{
public:
    TriggersAtRest(sql::Database &db, const QStringList &tables) : m_db(db)
    {
        {
            sql::Transaction tr(db);
            sql::Query q(db, tr);
            q.setSql(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME) FROM RDB$TRIGGERS WHERE "
                                    "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0 "
                                    "AND RDB$RELATION_NAME IS NOT NULL ORDER BY 1"));
            q.open();
            for (; !q.eof(); q.next())
                if (tables.contains(q.field(1).asString())) m_names << q.field(0).asString();
            q.close();
            tr.commit();
        }
        set(false);
    }
    ~TriggersAtRest()
    {
        try {
            set(true);
        } catch (const sql::Error &e) {
            qCCritical(lcSafety).noquote()
                    << "Gatilhos que não puderam ser religados:" << m_names.join(QStringLiteral(", ")) << e.message();
        }
    }
    TriggersAtRest(const TriggersAtRest &) = delete;
    TriggersAtRest &operator=(const TriggersAtRest &) = delete;

private:
    void set(bool active)
    {
        if (m_names.isEmpty()) return;
        sql::Transaction tr(m_db);
        for (const QString &t : m_names)
            m_db.executeImmediate(
                    QStringLiteral("ALTER TRIGGER %1 %2")
                            .arg(quoted(t), active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE")),
                    tr);
        tr.commit();
    }
    sql::Database &m_db;
    QStringList m_names;
};

void insertRow(sql::Database &db, sql::Transaction &tr, const LostRow &r)
{
    QStringList names, marks;
    for (int i = 0; i < r.columns.size(); ++i) {
        names << quoted(r.columns[i]);
        marks << QStringLiteral(":P%1").arg(i);
    }
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(quoted(r.table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (int i = 0; i < r.values.size(); ++i)
        q.paramByName(QStringLiteral("P%1").arg(i)).setValue(r.values[i]);
    q.execSql();
}

QStringList tableNames()
{
    QStringList t;
    for (const TableSpec &s : kTables)
        t << QString::fromLatin1(s.table);
    return t;
}

void raiseGenerator(sql::Database &db, sql::Transaction &tr, const QString &generator, int atLeast)
{
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :G"));
    q.paramByName(QStringLiteral("G")).setValue(generator);
    q.open();
    const bool exists = q.field(0).asInteger() > 0;
    q.close();
    if (!exists) return;
    q.setSql(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(quoted(generator)));
    q.open();
    const qint64 now = q.field(0).asLargeInt();
    q.close();
    if (now >= atLeast) return;
    q.setSql(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(quoted(generator)).arg(atLeast - now));
    q.open();
    q.close();
}

// The value of a column of a row read from the copy.
int columnValue(const LostRow &r, const char *column)
{
    return r.values.value(r.columns.indexOf(QLatin1String(column))).toInt();
}

} // namespace

// The history names each instalment and cash entry deleted; a contract whose
// instalments were all deleted after the copy went with them (a cascade), and
// so did a client whose contracts all went, with the client's other records.
void LostRows::setDeletedApart(QList<LostRow> &lost)
{
    QMap<QString, QSet<int>> gone;
    QMap<int, QList<bool>> contractInstalments; // contract -> deleted or not, per instalment lost
    for (const LostRow &r : lost) {
        if (!r.reason.isEmpty()) gone[r.table].insert(r.key);
        if (r.table == QLatin1String("PARCELASCONTRATO"))
            contractInstalments[columnValue(r, "CODCONTRATO")] << !r.reason.isEmpty();
    }
    const auto allGone = [](const QList<bool> &parts) {
        return !parts.isEmpty() && std::all_of(parts.begin(), parts.end(), [](bool b) { return b; });
    };
    QMap<int, QList<bool>> clientContracts;
    for (const LostRow &r : lost)
        if (r.table == QLatin1String("CONTRATOS")) {
            const bool contractGone = allGone(contractInstalments.value(r.key));
            if (contractGone) gone[r.table].insert(r.key);
            clientContracts[columnValue(r, "CODPESSOA")] << contractGone;
        }
    for (const LostRow &r : lost)
        if (r.table == QLatin1String("PESSOAS") && allGone(clientContracts.value(r.key))) gone[r.table].insert(r.key);
    const QSet<int> clients = gone.value(QStringLiteral("PESSOAS"));
    QList<LostRow> kept;
    for (LostRow &r : lost) {
        const bool ofClient =
                (r.table == QLatin1String("PESSOAFISICA") && clients.contains(r.key)) ||
                ((r.table == QLatin1String("BENEFICIARIOS") || r.table == QLatin1String("OUTROSENDERECOS")) &&
                 clients.contains(columnValue(r, "CODPESSOA")));
        const bool deleted = ofClient || gone.value(r.table).contains(r.key);
        r.reason.clear();
        (deleted ? m_deleted : kept) << r;
    }
    lost = kept;
}

QString LostRow::line() const
{
    QStringList parts {QStringLiteral("%1 %2").arg(kind).arg(key)};
    if (!client.isEmpty()) parts << client;
    if (date.isValid()) parts << date.toString(QStringLiteral("dd/MM/yyyy"));
    if (!amount.isEmpty()) parts << amount;
    if (!what.isEmpty()) parts << what;
    QString text = parts.join(QStringLiteral(" - "));
    if (!reason.isEmpty()) text += QStringLiteral(" (não pode voltar: %1)").arg(reason);
    return text;
}

RestoredCopy::RestoredCopy(const QString &copyFile, const QString &besideFile, const sql::ServiceLogin &login)
{
    const QFileInfo beside(besideFile);
    m_dir = std::make_unique<QTemporaryDir>(beside.absoluteFilePath() + QLatin1String(sql::BackupJob::kPartInfix) +
                                            QStringLiteral("XXXXXX"));
    if (!m_dir->isValid())
        throw sql::Error(QStringLiteral("Não foi possível gravar na pasta \"%1\".")
                                 .arg(QDir::toNativeSeparators(beside.absolutePath())));
    m_database = m_dir->filePath(QStringLiteral("copia.fdb"));
    sql::Service service;
    service.setUser(login.user);
    service.setPassword(login.password);
    try {
        service.restore(copyFile, m_database, {});
    } catch (const sql::Error &e) {
        throw sql::Error(QStringLiteral("Não foi possível ler a cópia de segurança \"%1\".\n\n")
                                 .arg(QDir::toNativeSeparators(copyFile)) +
                         e.message());
    }
}

RestoredCopy::~RestoredCopy() = default;

LostRows::LostRows(const QString &salvaged, const QString &copyDatabase, const QDateTime &copyTaken,
                   const sql::ServiceLogin &login)
    : m_salvaged(salvaged), m_copy(copyDatabase), m_taken(copyTaken), m_login(login)
{ }

void LostRows::find()
{
    m_rows.clear();
    m_blocked.clear();
    m_deleted.clear();
    sql::Database copy, salvaged;
    attach(copy, m_copy, m_login);
    attach(salvaged, m_salvaged, m_login);
    QList<LostRow> lost;
    {
        sql::Transaction tc(copy);
        sql::Transaction ts(salvaged);
        for (const TableSpec &spec : kTables) {
            const QString table = QString::fromLatin1(spec.table);
            const QString key = QString::fromLatin1(spec.key);
            const QStringList copyColumns = columnsOf(copy, tc, table);
            const QStringList ourColumns = columnsOf(salvaged, ts, table);
            if (copyColumns.isEmpty() || ourColumns.isEmpty()) continue; // an older schema
            QStringList columns;
            for (const QString &c : copyColumns)
                if (ourColumns.contains(c)) columns << c;
            const QSet<int> ours = keysOf(salvaged, ts, table, key);
            const QSet<int> deleted = deletedKeys(salvaged, ts, table);
            QList<int> missing;
            for (const int k : keysOf(copy, tc, table, key))
                if (!ours.contains(k)) missing << k;
            std::sort(missing.begin(), missing.end());
            if (missing.isEmpty()) continue;

            QStringList names;
            for (const QString &c : columns)
                names << quoted(c);
            sql::Query read(copy, tc);
            read.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :K")
                                .arg(names.join(QStringLiteral(", ")), quoted(table), quoted(key)));
            sql::Query describe(copy, tc);
            describe.setSql(QString::fromUtf8(spec.describe));
            for (const int k : missing) {
                LostRow r;
                r.table = table;
                r.key = k;
                r.kind = QString::fromUtf8(spec.kind);
                r.columns = columns;
                read.paramByName(QStringLiteral("K")).setValue(k);
                read.open();
                for (int i = 0; i < read.fieldCount(); ++i)
                    r.values << (read.field(i).isNull() ? QVariant() : read.field(i).value());
                read.close();
                describe.paramByName(QStringLiteral("K")).setValue(k);
                describe.open();
                if (!describe.eof()) {
                    r.client = describe.field(0).isNull() ? QString() : describe.field(0).asString().trimmed();
                    const QVariant when = describe.field(1).value();
                    r.date = when.typeId() == QMetaType::QDateTime ? when.toDateTime().date() : when.toDate();
                    r.amount = describe.field(2).isNull() ? QString() : money(describe.field(2).value());
                    r.what = describe.field(3).isNull() ? QString() : describe.field(3).asString().simplified();
                }
                describe.close();
                r.reason = deleted.contains(k) ? QStringLiteral("excluído") : QString();
                lost << r;
            }
        }
        tc.commit();
        ts.commit();
    }
    setDeletedApart(lost);
    copy.disconnect();
    if (lost.isEmpty()) {
        salvaged.disconnect();
        return;
    }

    // Each row tried in turn, in a transaction then undone: what the salvaged
    // database refuses (a key another row holds now, a parent that cannot
    // come back) is told apart before the user is asked.
    {
        TriggersAtRest rest(salvaged, tableNames());
        sql::Transaction tr(salvaged);
        for (LostRow &r : lost) {
            salvaged.executeImmediate(QStringLiteral("SAVEPOINT TENTATIVA"), tr);
            try {
                insertRow(salvaged, tr, r);
                m_rows << r;
            } catch (const sql::Error &e) {
                salvaged.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT TENTATIVA"), tr);
                r.reason = refusalText(e);
                m_blocked << r;
            }
            salvaged.executeImmediate(QStringLiteral("RELEASE SAVEPOINT TENTATIVA"), tr);
        }
        tr.rollback();
    }
    salvaged.disconnect();
}

QString LostRows::countsText() const
{
    QStringList parts;
    for (const TableSpec &spec : kTables) {
        int n = 0;
        for (const LostRow &r : m_rows)
            if (r.table == QLatin1String(spec.table)) ++n;
        if (n > 0)
            parts << QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QString::fromUtf8(spec.kind).toLower()
                                                               : QString::fromUtf8(spec.plural));
    }
    return parts.join(QStringLiteral(", "));
}

QString LostRows::listing() const
{
    const QString when = m_taken.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm"));
    QString text;
    if (m_rows.isEmpty()) {
        text = QStringLiteral("A cópia verificada de %1 não tem registros que o banco salvo tenha perdido.\n")
                       .arg(when);
    } else {
        text = QStringLiteral(
                       "A cópia verificada de %1 tem %2 registro(s) que o banco salvo perdeu (%3). Eles podem "
                       "voltar como estavam na cópia; nenhum registro que o banco salvo tem é alterado. Um cliente ou "
                       "contrato excluído de propósito depois da cópia também volta: exclua-o de novo.\n\n")
                       .arg(when)
                       .arg(m_rows.size())
                       .arg(countsText());
        const bool instalments = std::any_of(m_rows.begin(), m_rows.end(), [](const LostRow &r) {
            return r.table == QLatin1String("PARCELASCONTRATO");
        });
        if (instalments)
            text += QStringLiteral("As parcelas voltam com o valor e a situação que tinham na cópia: se um mês foi "
                                   "gerado depois dela, gere-o de novo.\n\n");
        for (const LostRow &r : m_rows)
            text += QStringLiteral("  ") + r.line() + QLatin1Char('\n');
    }
    if (!m_blocked.isEmpty()) {
        text += QStringLiteral("\n%1 registro(s) perdidos não podem voltar:\n").arg(m_blocked.size());
        for (const LostRow &r : m_blocked)
            text += QStringLiteral("  ") + r.line() + QLatin1Char('\n');
    }
    if (!m_deleted.isEmpty()) {
        text += QStringLiteral("\n%1 registro(s) da cópia foram excluídos depois dela, segundo o histórico, e não "
                               "voltam:\n")
                        .arg(m_deleted.size());
        for (const LostRow &r : m_deleted)
            text += QStringLiteral("  ") + r.line() + QLatin1Char('\n');
    }
    return text;
}

int LostRows::putBack(const QString &user, const QString &workstation)
{
    if (m_rows.isEmpty()) return 0;
    sql::Database db;
    attach(db, m_salvaged, m_login);
    const QString when = m_taken.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    try {
        TriggersAtRest rest(db, tableNames());
        sql::Transaction tr(db);
        try {
            for (const LostRow &r : m_rows)
                insertRow(db, tr, r);
            // A generator a damaged database lost track of would give a key
            // that came back to the next new row.
            for (const QString &table : tableNames()) {
                int highest = 0;
                for (const LostRow &r : m_rows)
                    if (r.table == table) highest = qMax(highest, r.key);
                // The cash book draws its keys from the generator it shares with other tables.
                const QString generator = table == QLatin1String("MOVCAIXADIA") ? QStringLiteral("CODIGOS")
                                                                                : QStringLiteral("GEN_") + table;
                if (highest > 0) raiseGenerator(db, tr, generator, highest);
            }
            // The history's own record, written as its trigger (at rest now) would.
            sql::Query who(db, tr);
            who.setSql(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'VELMORA_USUARIO', :U), "
                                      "RDB$SET_CONTEXT('USER_SESSION', 'VELMORA_ESTACAO', :E) FROM RDB$DATABASE"));
            who.paramByName(QStringLiteral("U")).setValue(user.isEmpty() ? QVariant() : QVariant(user));
            who.paramByName(QStringLiteral("E")).setValue(workstation.isEmpty() ? QVariant() : QVariant(workstation));
            who.open();
            who.close();
            sql::Query h(db, tr);
            h.setSql(QStringLiteral(
                    "INSERT INTO HISTORICO_FINANCEIRO (CODHISTORICO, DATAHORA, USUARIO, ESTACAO, TIPO, "
                    "CODPARCELACONTRATO, CODMOVCX, VALOR, DESCRICAO) VALUES (GEN_ID(GEN_HISTORICO_FINANCEIRO, 1), "
                    "CURRENT_TIMESTAMP, SUBSTRING(COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_USUARIO') AS "
                    "VARCHAR(255) CHARACTER SET UTF8), CURRENT_USER) FROM 1 FOR 63), SUBSTRING(COALESCE(CAST("
                    "RDB$GET_CONTEXT('USER_SESSION', 'VELMORA_ESTACAO') AS VARCHAR(255) CHARACTER SET UTF8), "
                    "RDB$GET_CONTEXT('SYSTEM', 'CLIENT_HOST'), RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS')) FROM 1 "
                    "FOR 63), :TIPO, :PARCELA, :MOVCX, :VALOR, :DESCRICAO)"));
            const auto record = [&](const QVariant &instalment, const QVariant &cash, const QVariant &amount,
                                    const QString &text) {
                h.paramByName(QStringLiteral("TIPO")).setValue(QString::fromLatin1(kHistoryKind));
                h.paramByName(QStringLiteral("PARCELA")).setValue(instalment);
                h.paramByName(QStringLiteral("MOVCX")).setValue(cash);
                h.paramByName(QStringLiteral("VALOR")).setValue(amount);
                h.paramByName(QStringLiteral("DESCRICAO")).setValue(text.left(120));
                h.execSql();
            };
            // Each sum of money that came back, on the row it concerns; then the whole.
            for (const LostRow &r : m_rows) {
                const auto value = [&](const char *column) {
                    return r.values.value(r.columns.indexOf(QLatin1String(column)));
                };
                if (r.table == QLatin1String("RECEBIMENTOS"))
                    record(value("CODPARCELACONTRATO"), QVariant(), value("VALORPAGO"),
                           QStringLiteral("Recebimento %1 reposto da cópia de %2").arg(r.key).arg(when));
                else if (r.table == QLatin1String("MOVCAIXADIA"))
                    record(QVariant(), r.key, value("VALOR"),
                           QStringLiteral("Lançamento de caixa reposto da cópia de %1: %2")
                                   .arg(when, value("DESCRICAO").toString()));
            }
            record(QVariant(), QVariant(), QVariant(),
                   QStringLiteral("Repostos da cópia de %1 após salvamento: %2").arg(when, countsText()));
            sql::Query clear(db, tr);
            clear.setSql(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'VELMORA_USUARIO', NULL), "
                                        "RDB$SET_CONTEXT('USER_SESSION', 'VELMORA_ESTACAO', NULL) FROM RDB$DATABASE"));
            clear.open();
            clear.close();
            tr.commit();
        } catch (...) {
            try {
                tr.rollback();
            } catch (const sql::Error &) { }
            throw;
        }
    } catch (const sql::Error &e) {
        db.disconnect();
        throw sql::Error(
                QStringLiteral("Nada foi reposto da cópia: o banco salvo recusou um dos registros e ficou como "
                               "estava.\n\n") +
                        e.message(),
                e.sqlState(), e.codes());
    }
    db.disconnect();
    return int(m_rows.size());
}

} // namespace safety

#include "safety/Salvage.h"

#include "safety/AutoCopy.h"

#include "platform/Logging.h"
#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <set>

namespace safety {

namespace {

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

struct IndexDef
{
    QString name, table;
    bool unique = false;
    bool primary = false;
    QString references; // the parent's index, for a foreign key
    QStringList columns;
    QString parentTable;
    QStringList parentColumns;
};

QStringList segments(sql::Database &db, sql::Transaction &tr, const QString &index)
{
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = :N "
                            "ORDER BY RDB$FIELD_POSITION"));
    q.paramByName(QStringLiteral("N")).setValue(index);
    q.open();
    QStringList cols;
    for (; !q.eof(); q.next())
        cols << q.field(0).asString();
    return cols;
}

QList<IndexDef> inactiveIndexes(sql::Database &db)
{
    sql::Transaction tr(db);
    QList<IndexDef> list;
    {
        sql::Query q(db, tr);
        q.setSql(QStringLiteral(
                "SELECT TRIM(I.RDB$INDEX_NAME), TRIM(I.RDB$RELATION_NAME), COALESCE(I.RDB$UNIQUE_FLAG, 0), "
                "TRIM(I.RDB$FOREIGN_KEY), (SELECT TRIM(RC.RDB$CONSTRAINT_TYPE) FROM RDB$RELATION_CONSTRAINTS RC "
                "WHERE RC.RDB$INDEX_NAME = I.RDB$INDEX_NAME) FROM RDB$INDICES I WHERE I.RDB$INDEX_INACTIVE = 1 "
                "AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
        q.open();
        for (; !q.eof(); q.next()) {
            IndexDef d;
            d.name = q.field(0).asString();
            d.table = q.field(1).asString();
            d.unique = q.field(2).asInteger() == 1;
            d.references = q.field(3).isNull() ? QString() : q.field(3).asString();
            d.primary = q.field(4).asString() == QLatin1String("PRIMARY KEY");
            list << d;
        }
    }
    for (IndexDef &d : list) {
        d.columns = segments(db, tr, d.name);
        if (d.references.isEmpty()) continue;
        sql::Query q(db, tr);
        q.setSql(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :N"));
        q.paramByName(QStringLiteral("N")).setValue(d.references);
        q.open();
        d.parentTable = q.eof() ? QString() : q.field(0).asString();
        q.close();
        d.parentColumns = segments(db, tr, d.references);
    }
    tr.commit();
    return list;
}

// What keeps the index from activating, as a condition on the table's row "T".
QString blockingRows(const IndexDef &d)
{
    QStringList parts;
    if (!d.references.isEmpty()) {
        // A foreign key: every column filled, and no parent row with those values.
        if (d.parentTable.isEmpty() || d.parentColumns.size() != d.columns.size()) return {};
        QStringList filled, match;
        for (int i = 0; i < d.columns.size(); ++i) {
            filled << QStringLiteral("T.%1 IS NOT NULL").arg(quoted(d.columns[i]));
            match << QStringLiteral("P.%1 = T.%2").arg(quoted(d.parentColumns[i]), quoted(d.columns[i]));
        }
        return QStringLiteral("%1 AND NOT EXISTS (SELECT 1 FROM %2 P WHERE %3)")
                .arg(filled.join(QStringLiteral(" AND ")), quoted(d.parentTable), match.join(QStringLiteral(" AND ")));
    }
    if (!d.unique || d.columns.isEmpty()) return {};
    // A unique key: every row after the first with the same values (the first stays).
    QStringList same;
    for (const QString &c : d.columns)
        same << QStringLiteral("D.%1 = T.%1").arg(quoted(c));
    parts << QStringLiteral("EXISTS (SELECT 1 FROM %1 D WHERE %2 AND D.RDB$DB_KEY < T.RDB$DB_KEY)")
                     .arg(quoted(d.table), same.join(QStringLiteral(" AND ")));
    if (d.primary)
        for (const QString &c : d.columns)
            parts << QStringLiteral("T.%1 IS NULL").arg(quoted(c));
    return parts.join(QStringLiteral(" OR "));
}

QString reasonOf(const IndexDef &d)
{
    if (!d.references.isEmpty())
        return QStringLiteral("apontam para um registro de %1 que não existe mais").arg(d.parentTable);
    if (d.primary) return QStringLiteral("repetem a chave de outro registro ou estão sem chave");
    return QStringLiteral("repetem um valor que só pode aparecer uma vez");
}

// Children after their parents, so that rows set aside from a parent are
// found again as orphans of the children before those keys are active.
int depthOf(const QString &table, const QMultiMap<QString, QString> &parents, std::set<QString> &seen)
{
    if (seen.count(table)) return 0; // a cycle
    seen.insert(table);
    int depth = 0;
    for (auto it = parents.find(table); it != parents.end() && it.key() == table; ++it)
        if (*it != table) depth = qMax(depth, 1 + depthOf(*it, parents, seen));
    seen.erase(table);
    return depth;
}

// The rows the condition finds, as text, then deleted; in one transaction.
QStringList setAside(sql::Database &db, const IndexDef &d, const QString &condition)
{
    sql::Transaction tr(db);
    QStringList rows;
    {
        sql::Query q(db, tr);
        q.setSql(QStringLiteral("SELECT T.* FROM %1 T WHERE %2").arg(quoted(d.table), condition));
        q.open();
        for (; !q.eof(); q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i) {
                const sql::Field &f = q.field(i);
                QString v = f.isNull() ? QStringLiteral("(vazio)") : f.asString();
                if (v.size() > 200) v = v.left(200) + QStringLiteral("...");
                values << QStringLiteral("%1=%2").arg(f.fieldName(), v.simplified());
            }
            rows << values.join(QStringLiteral("; "));
        }
    }
    if (!rows.isEmpty())
        db.executeImmediate(QStringLiteral("DELETE FROM %1 T WHERE %2").arg(quoted(d.table), condition), tr);
    tr.commit();
    return rows;
}

QStringList loginParams(const sql::ServiceLogin &login)
{
    QStringList p {QStringLiteral("user_name=") + login.user};
    if (!login.password.isEmpty()) p << QStringLiteral("password=") + login.password;
    return p;
}

} // namespace

int IndexRepair::rowsSetAside() const
{
    int n = 0;
    for (const SetAsideRows &s : setAside)
        n += int(s.rows.size());
    return n;
}

namespace {

// A foreign key as it must be made again.
struct ForeignKey
{
    IndexDef index;
    QString constraint;
    QString updateRule, deleteRule;
};

QList<ForeignKey> foreignKeys(sql::Database &db, const QList<IndexDef> &indexes)
{
    QList<ForeignKey> keys;
    sql::Transaction tr(db);
    for (const IndexDef &d : indexes) {
        if (d.references.isEmpty()) continue;
        sql::Query q(db, tr);
        q.setSql(
                QStringLiteral("SELECT TRIM(RC.RDB$CONSTRAINT_NAME), TRIM(REF.RDB$UPDATE_RULE), "
                               "TRIM(REF.RDB$DELETE_RULE) FROM RDB$RELATION_CONSTRAINTS RC JOIN RDB$REF_CONSTRAINTS "
                               "REF ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME WHERE RC.RDB$INDEX_NAME = :N"));
        q.paramByName(QStringLiteral("N")).setValue(d.name);
        q.open();
        if (q.eof()) continue; // an index that only looks like one
        keys.append({d, q.field(0).asString(), q.field(1).asString(), q.field(2).asString()});
    }
    tr.commit();
    return keys;
}

QString ruleClause(const QString &on, const QString &rule)
{
    if (rule.isEmpty() || rule == QLatin1String("RESTRICT") || rule == QLatin1String("NO ACTION")) return {};
    return QStringLiteral(" ON %1 %2").arg(on, rule);
}

QString columnList(const QStringList &columns)
{
    QStringList q;
    for (const QString &c : columns)
        q << quoted(c);
    return q.join(QStringLiteral(", "));
}

bool runDdl(sql::Database &db, const QString &statement, QString *error)
{
    sql::Transaction tr(db);
    try {
        db.executeImmediate(statement, tr);
        tr.commit();
        return true;
    } catch (const sql::Error &e) {
        if (error) *error = e.message().simplified();
        try {
            tr.rollback();
        } catch (const sql::Error &) { }
        return false;
    }
}

QStringList activeUserTriggers(sql::Database &db)
{
    sql::Transaction tr(db);
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                            "AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0 AND RDB$RELATION_NAME IS NOT NULL ORDER BY 1"));
    q.open();
    QStringList names;
    for (; !q.eof(); q.next())
        names << q.field(0).asString();
    q.close();
    tr.commit();
    return names;
}

} // namespace

IndexRepair activateIndexes(const QString &databaseName, const sql::ServiceLogin &login,
                            const sql::Service::LineSink &log)
{
    IndexRepair out;
    sql::Database db;
    db.setDatabaseName(databaseName);
    db.params() = loginParams(login);
    db.connect();
    const QList<IndexDef> indexes = inactiveIndexes(db);
    const QList<ForeignKey> keys = foreignKeys(db, indexes);

    // Rows are set aside as they are, not as the program's rules would have
    // them: the tables' own triggers (which refuse deleting a receipt's
    // history, or give a new key to every row inserted) rest meanwhile. And
    // a foreign key's cascade would take the good rows sharing a duplicate's
    // key with it: the foreign keys are made again once their rows are sound.
    const QStringList triggers = activeUserTriggers(db);
    for (const QString &t : triggers) {
        QString error;
        if (!runDdl(db, QStringLiteral("ALTER TRIGGER %1 INACTIVE").arg(quoted(t)), &error))
            throw sql::Error(QStringLiteral("O gatilho %1 não pôde ser desligado: %2").arg(t, error));
    }
    QSet<QString> dropped;
    for (const ForeignKey &k : keys) {
        QString error;
        if (runDdl(db,
                   QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(quoted(k.index.table), quoted(k.constraint)),
                   &error))
            dropped.insert(k.index.name);
        else
            out.failed << QStringLiteral("%1: %2").arg(k.index.name, error);
    }

    const auto setAsideFor = [&](const IndexDef &d, QString *error) {
        const QString condition = blockingRows(d);
        if (condition.isEmpty()) return;
        try {
            const QStringList rows = setAside(db, d, condition);
            if (rows.isEmpty()) return;
            out.setAside.append({d.table, d.name, reasonOf(d), rows});
            if (log)
                log(QStringLiteral("%1: %2 registro(s) separados para ativar %3")
                            .arg(d.table)
                            .arg(rows.size())
                            .arg(d.name));
        } catch (const sql::Error &e) {
            *error = e.message().simplified();
        }
    };
    const auto report = [&](const QString &index, bool ok, const QString &error) {
        if (ok) {
            out.activated << index;
            if (log) log(QStringLiteral("Índice ativado: %1").arg(index));
        } else {
            out.failed << QStringLiteral("%1: %2").arg(index, error);
            if (log) log(QStringLiteral("Índice %1 não pôde ser ativado: %2").arg(index, error));
        }
    };

    // Unique keys first (the foreign keys stand on them), then the others.
    QList<IndexDef> plain;
    for (const IndexDef &d : indexes)
        if (d.references.isEmpty()) plain << d;
    std::stable_sort(plain.begin(), plain.end(),
                     [](const IndexDef &a, const IndexDef &b) { return a.unique > b.unique; });
    for (const IndexDef &d : plain) {
        QString error;
        setAsideFor(d, &error);
        report(d.name, runDdl(db, QStringLiteral("ALTER INDEX %1 ACTIVE").arg(quoted(d.name)), &error), error);
    }

    // Foreign keys from the parents down: the rows set aside from a table
    // leave its children's rows without a parent, found when their turn comes.
    QMultiMap<QString, QString> parents;
    for (const ForeignKey &k : keys)
        parents.insert(k.index.table, k.index.parentTable);
    QList<ForeignKey> ordered = keys;
    QMap<QString, int> depth;
    for (const ForeignKey &k : keys) {
        std::set<QString> seen;
        depth[k.index.table] = depthOf(k.index.table, parents, seen);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [&](const ForeignKey &a, const ForeignKey &b) {
        return depth.value(a.index.table) < depth.value(b.index.table);
    });
    for (const ForeignKey &k : ordered) {
        if (!dropped.contains(k.index.name)) continue;
        QString error;
        setAsideFor(k.index, &error);
        QString make = QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (%3) REFERENCES %4 (%5)")
                               .arg(quoted(k.index.table), quoted(k.constraint), columnList(k.index.columns),
                                    quoted(k.index.parentTable), columnList(k.index.parentColumns));
        make += ruleClause(QStringLiteral("UPDATE"), k.updateRule) + ruleClause(QStringLiteral("DELETE"), k.deleteRule);
        if (k.index.name != k.constraint) make += QStringLiteral(" USING INDEX %1").arg(quoted(k.index.name));
        report(k.index.name, runDdl(db, make, &error), error);
    }

    for (const QString &t : triggers) {
        QString error;
        if (!runDdl(db, QStringLiteral("ALTER TRIGGER %1 ACTIVE").arg(quoted(t)), &error))
            out.failed << QStringLiteral("gatilho %1: %2").arg(t, error);
    }
    db.disconnect();
    return out;
}

SalvageOutcome salvage(const QString &damaged, const QString &newDatabase, const sql::ServiceLogin &login,
                       const sql::Service::LineSink &log)
{
    SalvageOutcome out;
    const auto say = [&](const QString &line) {
        out.log << line;
        if (log) log(line);
    };
    const QFileInfo source(damaged);
    const QFileInfo target(newDatabase);
    if (sql::LocateDatabase(damaged).isRemote() || !source.isFile())
        throw sql::Error(QStringLiteral("O banco de dados \"%1\" não é um arquivo deste computador.")
                                 .arg(QDir::toNativeSeparators(damaged)));
    if (target.exists())
        throw sql::Error(QStringLiteral("O banco de dados \"%1\" já existe. Escolha um nome novo; o salvamento nunca "
                                        "substitui um banco.")
                                 .arg(QDir::toNativeSeparators(newDatabase)));
    if (!QFileInfo(target.absolutePath()).isDir())
        throw sql::Error(
                QStringLiteral("A pasta \"%1\" não existe.").arg(QDir::toNativeSeparators(target.absolutePath())));
    QTemporaryDir work(target.absoluteFilePath() + QLatin1String(sql::BackupJob::kPartInfix) +
                       QStringLiteral("XXXXXX"));
    if (!work.isValid())
        throw sql::Error(QStringLiteral("Não foi possível gravar na pasta \"%1\".")
                                 .arg(QDir::toNativeSeparators(target.absolutePath())));
    const QString copy = work.filePath(QStringLiteral("danificado.fdb"));
    const QString backup = work.filePath(QStringLiteral("salvo.gbk"));
    const QString restored = work.filePath(QStringLiteral("novo.fdb"));
    if (!QFile::copy(source.absoluteFilePath(), copy))
        throw sql::Error(QStringLiteral("Não foi possível copiar o banco de dados danificado para \"%1\".")
                                 .arg(QDir::toNativeSeparators(target.absolutePath())));
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    sql::Service service;
    service.setUser(login.user);
    service.setPassword(login.password);
    say(QStringLiteral("Reparando uma cópia do banco danificado..."));
    try {
        service.repair(copy, say);
    } catch (const sql::Error &e) {
        // The backup below reads past what the repair left.
        say(QStringLiteral("O reparo avisou: ") + e.message().simplified());
    }
    say(QStringLiteral("Lendo o que pode ser lido..."));
    QStringList backupLines;
    try {
        service.backupIgnoringDamage(copy, backup, [&](const QString &line) {
            backupLines << line;
            say(line);
        });
    } catch (const sql::Error &e) {
        throw sql::Error(QStringLiteral("Não foi possível ler o banco danificado, nem ignorando os danos.\n\n") +
                         e.message());
    }
    out.rowsRead = sql::BackedUpRowCounts(backupLines);
    say(QStringLiteral("Gravando o banco novo..."));
    try {
        service.restoreWithoutIndexes(backup, restored, say);
    } catch (const sql::Error &e) {
        if (!QFileInfo::exists(restored))
            throw sql::Error(QStringLiteral("Não foi possível gravar o banco novo.\n\n") + e.message());
        say(QStringLiteral("A restauração avisou: ") + e.message().simplified());
    }
    say(QStringLiteral("Ativando os índices..."));
    out.indexes = activateIndexes(restored, login, say);
    say(QStringLiteral("Verificando o banco novo..."));
    out.validationErrors = service.validate(restored, say);
    out.rowsAfter = countRows(restored, login);
    if (!QFile::rename(restored, target.absoluteFilePath()))
        throw sql::Error(QStringLiteral("Não foi possível dar ao banco salvo o nome \"%1\".")
                                 .arg(QDir::toNativeSeparators(newDatabase)));
    out.database = target.absoluteFilePath();

    if (!out.indexes.setAside.isEmpty()) {
        out.setAsideFile = target.absolutePath() + QLatin1Char('/') + target.completeBaseName() +
                           QStringLiteral("-registros-separados.txt");
        QSaveFile f(out.setAsideFile);
        QString text = QStringLiteral("Registros separados ao salvar \"%1\" em \"%2\"\n")
                               .arg(QDir::toNativeSeparators(damaged), QDir::toNativeSeparators(out.database));
        for (const SetAsideRows &s : out.indexes.setAside) {
            text += QStringLiteral("\n%1 (índice %2): %3 registro(s) que %4\n")
                            .arg(s.table, s.index)
                            .arg(s.rows.size())
                            .arg(s.reason);
            for (const QString &r : s.rows)
                text += QStringLiteral("  ") + r + QLatin1Char('\n');
        }
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
            qCWarning(lcSafety).noquote()
                    << "A lista de registros separados não pôde ser gravada em" << out.setAsideFile;
            out.setAsideFile.clear();
        }
    }
    say(QStringLiteral("Banco salvo: %1").arg(QDir::toNativeSeparators(out.database)));
    return out;
}

QString salvageSummary(const SalvageOutcome &outcome, const QMap<QString, qint64> &reference)
{
    QStringList tables = outcome.rowsAfter.keys();
    for (const QString &t : outcome.rowsRead.keys())
        if (!tables.contains(t)) tables << t;
    for (const QString &t : reference.keys())
        if (!tables.contains(t)) tables << t;
    tables.sort();
    const bool withReference = !reference.isEmpty();
    QString text = withReference ? QStringLiteral("%1 %2 %3 %4\n")
                                           .arg(QStringLiteral("Tabela"), -24)
                                           .arg(QStringLiteral("na cópia"), 10)
                                           .arg(QStringLiteral("lidos"), 10)
                                           .arg(QStringLiteral("no banco novo"), 14)
                                 : QStringLiteral("%1 %2 %3\n")
                                           .arg(QStringLiteral("Tabela"), -24)
                                           .arg(QStringLiteral("lidos"), 10)
                                           .arg(QStringLiteral("no banco novo"), 14);
    const auto n = [](const QMap<QString, qint64> &m, const QString &t) {
        return m.contains(t) ? QString::number(m.value(t)) : QStringLiteral("-");
    };
    for (const QString &t : tables) {
        if (withReference)
            text += QStringLiteral("%1 %2 %3 %4\n")
                            .arg(t, -24)
                            .arg(n(reference, t), 10)
                            .arg(n(outcome.rowsRead, t), 10)
                            .arg(n(outcome.rowsAfter, t), 14);
        else
            text += QStringLiteral("%1 %2 %3\n")
                            .arg(t, -24)
                            .arg(n(outcome.rowsRead, t), 10)
                            .arg(n(outcome.rowsAfter, t), 14);
    }
    text += QStringLiteral("Índices ativados: %1; não ativados: %2; registros separados: %3; erros na verificação do "
                           "banco novo: %4\n")
                    .arg(outcome.indexes.activated.size())
                    .arg(outcome.indexes.failed.size())
                    .arg(outcome.indexes.rowsSetAside())
                    .arg(outcome.validationErrors);
    for (const QString &f : outcome.indexes.failed)
        text += QStringLiteral("  não ativado: ") + f + QLatin1Char('\n');
    if (!outcome.setAsideFile.isEmpty())
        text += QStringLiteral("Registros separados gravados em %1\n")
                        .arg(QDir::toNativeSeparators(outcome.setAsideFile));
    return text;
}

QList<LaterEntry> entriesNotInCopy(const QString &damaged, const QString &restored, const QStringList &damagedTables,
                                   const sql::ServiceLogin &login, QStringList *skipped)
{
    struct Source
    {
        const char *table, *kind, *select;
    } sources[] = {
            {"RECEBIMENTOS", "Recebimento",
             "SELECT CODRECEBIMENTO, DATA, VALORPAGO, 'Parcela ' || CODPARCELACONTRATO FROM RECEBIMENTOS ORDER BY 1"},
            {"MOVCAIXADIA", "Caixa", "SELECT CODMOVCX, DATA, VALOR, DESCRICAO FROM MOVCAIXADIA ORDER BY 1"},
    };
    const auto open = [&](sql::Database &db, const QString &path) {
        db.setDatabaseName(path);
        db.params() = loginParams(login);
        db.connect();
    };
    sql::Database copy, old;
    open(copy, restored);
    open(old, damaged);
    QList<LaterEntry> entries;
    for (const Source &src : sources) {
        const QString table = QString::fromLatin1(src.table);
        if (damagedTables.contains(table)) {
            if (skipped) *skipped << table;
            continue;
        }
        QSet<int> known;
        {
            sql::Transaction tr(copy);
            sql::Query q(copy, tr);
            q.setSql(QStringLiteral("SELECT %1 FROM %2")
                             .arg(table == QLatin1String("RECEBIMENTOS") ? QStringLiteral("CODRECEBIMENTO")
                                                                         : QStringLiteral("CODMOVCX"),
                                  table));
            q.open();
            for (; !q.eof(); q.next())
                known.insert(q.field(0).asInteger());
            q.close();
            tr.commit();
        }
        sql::Transaction tr(old);
        sql::Query q(old, tr);
        q.setSql(QString::fromLatin1(src.select));
        q.open();
        for (; !q.eof(); q.next()) {
            const int code = q.field(0).asInteger();
            if (known.contains(code)) continue;
            LaterEntry e;
            e.kind = QString::fromLatin1(src.kind);
            e.code = code;
            e.date = q.field(1).value().toDate();
            e.amount = q.field(2).isNull() ? QString() : q.field(2).asString();
            e.what = q.field(3).asString();
            entries << e;
        }
        q.close();
        tr.commit();
    }
    old.disconnect();
    copy.disconnect();
    return entries;
}

} // namespace safety

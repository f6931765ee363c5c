#include "sql/Query.h"
#include "sql/Logging.h"

#include "sql/Database.h"
#include "sql/QueryPrivate.h"
#include "sql/Transaction.h"
#include "sql/UpdateSql.h"
#include "sql/SqlCharset.h"

#include <ibase.h>

#include <QRegularExpression>
#include <QTime>
#include <cstring>

namespace sql {
using namespace detail;

namespace detail {

namespace {
inline void putLen(char *&p, size_t n)
{
    if (n < 255) {
        *p++ = static_cast<char>(n);
    } else {
        *p++ = static_cast<char>(0xFF);
        const quint32 x = static_cast<quint32>(n);
        memcpy(p, &x, 4);
        p += 4;
    }
}
inline size_t getLen(const char *&p)
{
    const auto b = static_cast<unsigned char>(*p++);
    if (b < 255) return b;
    quint32 x;
    memcpy(&x, p, 4);
    p += 4;
    return x;
}
inline size_t slotSize(Slot s)
{
    switch (s) {
    case Slot::I32:
    case Slot::Date:
    case Slot::Time:
        return 4;
    case Slot::I64:
    case Slot::F64:
    case Slot::Stamp:
        return 8;
    case Slot::Bool:
        return 1;
    case Slot::Bytes:
        return 0;
    }
    return 0;
}
// Byte length of the first n UTF-8 characters (CHAR columns come padded to 4n bytes).
inline size_t utf8Prefix(const char *s, size_t len, int n)
{
    int count = 0;
    for (size_t i = 0; i < len; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n) return i;
            ++count;
        }
    }
    return len;
}
QString decodeText(const Column &c, const char *p, size_t n)
{
    if (c.type == FieldType::Text && c.subType == 0) return win1252::decode(p, static_cast<qsizetype>(n));
    if (c.charset == kCharsetNone) return win1252::decode(p, static_cast<qsizetype>(n));
    return QString::fromUtf8(p, static_cast<qsizetype>(n));
}
} // namespace

void QueryPrivate::checkActive() const
{
    if (!active) throw Error(QStringLiteral("Operação não permitida: a consulta está fechada."));
}

void QueryPrivate::syncSql()
{
    // Called on every field and parameter lookup: lines not touched since
    // they were parsed share their data with the copy, an O(1) comparison.
    if (parsedOnce && sqlLines == parsedLines) return;
    const QString text = sqlText();
    parsedLines = sqlLines;
    if (parsedOnce && text == parsedText) return;
    if (active) q->close();
    parsedText = text;
    parsedOnce = true;
    const ParsedSql p = parseNamedParams(text);
    std::vector<std::unique_ptr<Param>> next;
    for (const QString &name : p.positions) {
        bool have = false;
        for (const auto &x : next)
            have = have || x->name() == name;
        if (have) continue;
        std::unique_ptr<Param> found;
        for (auto &x : params)
            if (x && x->name() == name) found = std::move(x);
        for (auto &x : oldParams)
            if (!found && x && x->name() == name) found = std::move(x);
        next.push_back(found ? std::move(found) : std::make_unique<Param>(name));
    }
    for (auto &x : params)
        if (x) oldParams.push_back(std::move(x));
    std::erase_if(oldParams, [](const auto &x) { return !x; });
    params = std::move(next);
}

void QueryPrivate::adoptColumns(const std::vector<Column> &c)
{
    cols = c;
    describedText = sqlText();
    std::vector<std::unique_ptr<Field>> next;
    auto take = [&](const QString &name) -> std::unique_ptr<Field> {
        for (auto *list : {&fields, &retired})
            for (auto &f : *list)
                if (f && f->fieldName().compare(name, Qt::CaseInsensitive) == 0 && !f->isLookup()) return std::move(f);
        return nullptr;
    };
    // Field objects are kept by name, so attributes set on them survive a change of SQL.
    std::vector<std::unique_ptr<Field>> lookupFields;
    for (auto &f : fields)
        if (f && f->m_index >= 0 && f->isLookup()) lookupFields.push_back(std::move(f));
    for (size_t i = 0; i < cols.size(); ++i) {
        auto f = take(cols[i].name);
        if (!f) {
            f = std::make_unique<Field>(*q, static_cast<int>(i));
            f->m_name = cols[i].name;
            f->m_required = !cols[i].nullable;
        }
        f->m_index = static_cast<int>(i);
        next.push_back(std::move(f));
    }
    for (auto &f : lookupFields) {
        f->m_index = static_cast<int>(next.size());
        next.push_back(std::move(f));
    }
    for (auto &f : fields)
        if (f) {
            f->m_index = -1;
            retired.push_back(std::move(f));
        }
    std::erase_if(retired, [](const auto &x) { return !x; });
    fields = std::move(next);
    indexOfName.clear();
}

void QueryPrivate::ensureFields()
{
    syncSql();
    if (active || (describedText == sqlText() && !cols.empty())) return;
    if (!db || !db->isConnected() || sqlLines.isEmpty()) return;
    Statement *s = db->d_func()->acquire(sqlText(), tr->handle());
    adoptColumns(s->outCols);
}

void QueryPrivate::closeCursor()
{
    if (rs) {
        try {
            call([&](Firebird::ThrowStatusWrapper &st) {
                rs->close(&st);
                return 0;
            });
        } catch (const Error &e) {
            qCWarning(lcSql).noquote() << "O servidor recusou fechar um cursor; ele foi liberado assim mesmo:"
                                       << e.message();
            rs->release();
        }
        rs = nullptr;
    }
    if (stmt && db) db->d_func()->release(stmt);
    stmt = nullptr;
}

void QueryPrivate::appendFetchedRow(Firebird::IAttachment *att, Firebird::ITransaction *tra)
{
    const unsigned char *buf = outBuf.data();
    const size_t n = cols.size();
    const size_t bitmap = (n + 7) / 8;
    // Worst case without blobs: bitmap + fixed slots + length prefix and bytes of text.
    size_t need = bitmap;
    // Blobs are read now: the cursor's transaction may be gone when the row is shown.
    std::vector<QByteArray> blobs;
    if (!hasBlobs)
        need = rowNeed;
    else
        for (size_t i = 0; i < n; ++i) {
            const Column &c = cols[i];
            if (c.sqlType == SQL_BLOB) {
                if (blobs.empty()) blobs.resize(n);
                if (!*reinterpret_cast<const short *>(buf + c.nullOffset)) {
                    ISC_QUAD id;
                    memcpy(&id, buf + c.offset, sizeof id);
                    blobs[i] = readBlob(att, tra, id);
                }
                need += static_cast<size_t>(blobs[i].size()) + 5;
            } else {
                need += c.slot == Slot::Bytes ? c.length + 5 : 8;
            }
        }
    char *base = arena.reserve(need);
    memset(base, 0, bitmap);
    char *p = base + bitmap;
    for (size_t i = 0; i < n; ++i) {
        const Column &c = cols[i];
        if (*reinterpret_cast<const short *>(buf + c.nullOffset)) {
            base[i / 8] = static_cast<char>(base[i / 8] | (1 << (i % 8)));
            continue;
        }
        const unsigned char *v = buf + c.offset;
        switch (c.sqlType) {
        case SQL_SHORT: {
            const qint64 x = *reinterpret_cast<const short *>(v);
            if (c.slot == Slot::I64) {
                memcpy(p, &x, 8);
                p += 8;
            } else {
                const int y = static_cast<int>(x);
                memcpy(p, &y, 4);
                p += 4;
            }
            break;
        }
        case SQL_LONG: {
            const int y = *reinterpret_cast<const int *>(v);
            if (c.slot == Slot::I64) {
                const qint64 x = y;
                memcpy(p, &x, 8);
                p += 8;
            } else {
                memcpy(p, &y, 4);
                p += 4;
            }
            break;
        }
        case SQL_FLOAT: {
            const double d = *reinterpret_cast<const float *>(v);
            memcpy(p, &d, 8);
            p += 8;
            break;
        }
        case SQL_TEXT: {
            size_t len = c.length;
            if (c.charset == kCharsetUtf8) len = utf8Prefix(reinterpret_cast<const char *>(v), len, c.charLength);
            putLen(p, len);
            memcpy(p, v, len);
            p += len;
            break;
        }
        case SQL_VARYING: {
            const size_t len = *reinterpret_cast<const unsigned short *>(v);
            putLen(p, len);
            memcpy(p, v + 2, len);
            p += len;
            break;
        }
        case SQL_BLOB: {
            const QByteArray &b = blobs[i];
            putLen(p, static_cast<size_t>(b.size()));
            memcpy(p, b.constData(), static_cast<size_t>(b.size()));
            p += b.size();
            break;
        }
        default: {
            const size_t sz = slotSize(c.slot);
            if (sz == 0) { // unsupported type: kept as null
                base[i / 8] = static_cast<char>(base[i / 8] | (1 << (i % 8)));
            } else {
                memcpy(p, v, sz);
                p += sz;
            }
            break;
        }
        }
    }
    arena.commit(p);
    rowStart.push_back(base);
}

void QueryPrivate::fetchRows(int n, bool notify)
{
    if (!rs) return;
    const int before = rowCount();
    Firebird::IAttachment *att = db->d_func()->attachment();
    Firebird::ITransaction *tra = tr->handle();
    bool done = false;
    call([&](Firebird::ThrowStatusWrapper &st) {
        for (int i = 0; n < 0 || i < n; ++i) {
            if (rs->fetchNext(&st, outBuf.data()) != Firebird::IStatus::RESULT_OK) {
                done = true;
                break;
            }
            appendFetchedRow(att, tra);
        }
        return 0;
    });
    if (done) closeCursor();
    if (notify && rowCount() > before) emit q->rowsFetched(before, rowCount() - 1);
}

void QueryPrivate::fetchTo(int row, bool notify)
{
    if (row >= rowCount() && rs) fetchRows(row - rowCount() + 1, notify);
}

const char *QueryPrivate::encode(const std::vector<QVariant> &vals)
{
    const size_t n = cols.size();
    const size_t bitmap = (n + 7) / 8;
    std::vector<QByteArray> bytes(n);
    size_t need = bitmap;
    for (size_t i = 0; i < n; ++i) {
        if (vals[i].isNull()) continue;
        const Column &c = cols[i];
        if (c.slot == Slot::Bytes) {
            if (c.type == FieldType::Bytes)
                bytes[i] = vals[i].toByteArray();
            else if (c.type == FieldType::Text && c.subType == 0)
                win1252::encode(vals[i].toString(), &bytes[i]);
            else
                bytes[i] = vals[i].toString().toUtf8();
            need += static_cast<size_t>(bytes[i].size()) + 5;
        } else {
            need += 8;
        }
    }
    char *base = arena.reserve(need);
    memset(base, 0, bitmap);
    char *p = base + bitmap;
    for (size_t i = 0; i < n; ++i) {
        const Column &c = cols[i];
        const QVariant &v = vals[i];
        if (v.isNull() || c.type == FieldType::Unknown) {
            base[i / 8] = static_cast<char>(base[i / 8] | (1 << (i % 8)));
            continue;
        }
        switch (c.slot) {
        case Slot::I32: {
            const int x = v.toInt();
            memcpy(p, &x, 4);
            p += 4;
            break;
        }
        case Slot::I64: {
            const qint64 x = v.toLongLong();
            memcpy(p, &x, 8);
            p += 8;
            break;
        }
        case Slot::F64: {
            const double x = v.toDouble();
            memcpy(p, &x, 8);
            p += 8;
            break;
        }
        case Slot::Date: {
            const int x = dateToJulian(v.toDate());
            memcpy(p, &x, 4);
            p += 4;
            break;
        }
        case Slot::Time: {
            const unsigned x = toIscTime(v.toTime());
            memcpy(p, &x, 4);
            p += 4;
            break;
        }
        case Slot::Stamp: {
            const QDateTime dt = v.toDateTime();
            const int d = dateToJulian(dt.date());
            const unsigned t = toIscTime(dt.time());
            memcpy(p, &d, 4);
            memcpy(p + 4, &t, 4);
            p += 8;
            break;
        }
        case Slot::Bool:
            *p++ = v.toBool() ? 1 : 0;
            break;
        case Slot::Bytes:
            putLen(p, static_cast<size_t>(bytes[i].size()));
            memcpy(p, bytes[i].constData(), static_cast<size_t>(bytes[i].size()));
            p += bytes[i].size();
            break;
        }
    }
    arena.commit(p);
    return base;
}

QVariant QueryPrivate::decode(int row, int col) const
{
    const char *base = rowStart[static_cast<size_t>(row)];
    if (base == kNoRow) return {};
    const auto isNull = [&](size_t i) { return (static_cast<unsigned char>(base[i / 8]) >> (i % 8)) & 1; };
    if (isNull(static_cast<size_t>(col))) return {};
    const char *p = base + (cols.size() + 7) / 8;
    for (int i = 0; i < col; ++i) {
        if (isNull(static_cast<size_t>(i))) continue;
        const Slot s = cols[static_cast<size_t>(i)].slot;
        if (s == Slot::Bytes) {
            const size_t n = getLen(p);
            p += n;
        } else {
            p += slotSize(s);
        }
    }
    const Column &c = cols[static_cast<size_t>(col)];
    switch (c.slot) {
    case Slot::I32: {
        int x;
        memcpy(&x, p, 4);
        return x;
    }
    case Slot::I64: {
        qint64 x;
        memcpy(&x, p, 8);
        return x;
    }
    case Slot::F64: {
        double x;
        memcpy(&x, p, 8);
        return x;
    }
    case Slot::Date: {
        int x;
        memcpy(&x, p, 4);
        return julianToDate(x);
    }
    case Slot::Time: {
        unsigned x;
        memcpy(&x, p, 4);
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(x / 10));
    }
    case Slot::Stamp: {
        int d;
        unsigned t;
        memcpy(&d, p, 4);
        memcpy(&t, p + 4, 4);
        return QDateTime(julianToDate(d), QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10)));
    }
    case Slot::Bool:
        return static_cast<int>(*p != 0);
    case Slot::Bytes: {
        const size_t n = getLen(p);
        if (c.type == FieldType::Bytes || c.type == FieldType::Unknown) return QByteArray(p, static_cast<qsizetype>(n));
        return decodeText(c, p, n);
    }
    }
    return {};
}

std::vector<QVariant> QueryPrivate::rowValues(int row) const
{
    std::vector<QVariant> v(cols.size());
    if (row < 0 || row >= rowCount()) return v;
    for (size_t i = 0; i < cols.size(); ++i)
        v[i] = decode(row, static_cast<int>(i));
    return v;
}

QVariant QueryPrivate::internalAt(int row, int fi)
{
    if (fi < 0 || fi >= static_cast<int>(fields.size())) return {};
    if (fi >= static_cast<int>(cols.size())) {
        const Lookup &lk = lookups[static_cast<size_t>(fi) - cols.size()];
        const int keyCol = columnIndex(lk.keyField);
        if (keyCol < 0 || !lk.lookup || !lk.lookup->isActive()) return {};
        const QVariant key = internalAt(row, keyCol);
        if (key.isNull()) return {};
        QueryPrivate *l = lk.lookup->d_func();
        const int lkKey = l->columnIndex(lk.lookupKey), lkRes = l->columnIndex(lk.lookupResult);
        if (lkKey < 0 || lkRes < 0) return {};
        l->fetchAll(false);
        for (int r = 0; r < l->rowCount(); ++r)
            if (l->internalAt(r, lkKey) == key) return l->internalAt(r, lkRes);
        return {};
    }
    if (state != DatasetState::Browse && row == editRow) return editVals[static_cast<size_t>(fi)];
    fetchTo(row, false);
    if (row < 0 || row >= rowCount()) return {};
    return decode(row, fi);
}

QVariant QueryPrivate::current(int fi)
{
    if (!active || cur < 0) return {};
    return internalAt(cur, fi);
}

int QueryPrivate::columnIndex(const QString &name) const
{
    // Reports look their fields up by name for every value they print.
    if (const auto hit = indexOfName.constFind(name); hit != indexOfName.cend()) return *hit;
    int found = -1;
    for (size_t i = 0; i < fields.size() && found < 0; ++i)
        if (fields[i]->fieldName().compare(name, Qt::CaseInsensitive) == 0) found = static_cast<int>(i);
    indexOfName.insert(name, found);
    return found;
}

QVariant QueryPrivate::toExternal(const Column &c, const QVariant &v)
{
    if (c.type == FieldType::Numeric && !v.isNull()) return static_cast<double>(v.toLongLong()) / pow10(-c.scale);
    return v;
}

QVariant QueryPrivate::toInternal(int col, const QVariant &v) const
{
    const Column &c = cols[static_cast<size_t>(col)];
    const QString what = QStringLiteral("o campo %1").arg(c.name);
    if (v.isNull() || !v.isValid()) return {};
    const bool textual = c.type == FieldType::String || c.type == FieldType::FixedChar || c.type == FieldType::Text ||
                         c.type == FieldType::Bytes;
    if (!textual && v.typeId() == QMetaType::QString) {
        // An empty masked date ("__/__/____") is no date at all.
        QString bare = v.toString();
        bare.remove(QRegularExpression(QStringLiteral("[\\s_/:.\\-]")));
        if (bare.isEmpty()) return {};
    }
    switch (c.type) {
    case FieldType::Integer: {
        const qint64 x = toScaled(v, 0, what);
        if (x < INT_MIN || x > INT_MAX) badValue(what, v);
        return static_cast<int>(x);
    }
    case FieldType::BigInt:
        return toScaled(v, 0, what);
    case FieldType::Numeric:
        return toScaled(v, -c.scale, what);
    case FieldType::Double: {
        bool ok = false;
        const double d = v.typeId() == QMetaType::QString
                                 ? QString(v.toString().trimmed()).replace(u',', u'.').toDouble(&ok)
                                 : v.toDouble(&ok);
        if (!ok) badValue(what, v);
        return d;
    }
    case FieldType::Date:
        return toDate(v, what);
    case FieldType::Time: {
        const QTime t = v.typeId() == QMetaType::QTime ? v.toTime() : QTime::fromString(v.toString().trimmed());
        if (!t.isValid()) badValue(what, v);
        return t;
    }
    case FieldType::Timestamp: {
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
        if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
        QDateTime dt = QDateTime::fromString(v.toString().trimmed(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        if (!dt.isValid()) dt = QDateTime(toDate(v, what), QTime(0, 0));
        return dt;
    }
    case FieldType::Bytes:
        return textBytes(v, kCharsetOctets, what);
    case FieldType::FixedChar: {
        QString s = v.typeId() == QMetaType::QByteArray ? win1252::decode(v.toByteArray()) : v.toString();
        if (s.size() < c.charLength) s = s.leftJustified(c.charLength, u' ');
        return s;
    }
    case FieldType::String:
    case FieldType::Text:
        return v.typeId() == QMetaType::QByteArray ? win1252::decode(v.toByteArray()) : v.toString();
    case FieldType::Unknown:
        return v;
    }
    return v;
}

QVariant QueryPrivate::bindValue(int col, const QVariant &v) const
{
    const Column &c = cols[static_cast<size_t>(col)];
    if (c.type == FieldType::Numeric && !v.isNull()) return scaledToString(v.toLongLong(), -c.scale);
    return v;
}

QVariant QueryPrivate::masterValue(const QString &name, bool *found) const
{
    *found = false;
    Query *m = master ? master->dataSet() : nullptr;
    if (!m || m == q) return {};
    QueryPrivate *md = m->d_func();
    const int i = md->columnIndex(name);
    if (i < 0 || i >= static_cast<int>(md->cols.size())) return {};
    *found = true;
    return md->bindValue(i, md->current(i));
}

void QueryPrivate::fillFromMaster()
{
    for (auto &p : params) {
        bool found = false;
        const QVariant v = masterValue(p->name(), &found);
        if (found) p->setValue(v);
    }
}

void QueryPrivate::masterMoved()
{
    if (!active) return;
    bool changed = false;
    for (auto &p : params) {
        bool found = false;
        const QVariant v = masterValue(p->name(), &found);
        if (found && (v != p->value() || v.isNull() != p->isNull())) changed = true;
    }
    if (!changed) return;
    if (state != DatasetState::Browse) q->cancel();
    q->close();
    q->open();
}

void QueryPrivate::connectMaster()
{
    for (const auto &c : masterConns)
        QObject::disconnect(c);
    masterConns.clear();
    if (!master) return;
    masterConns << QObject::connect(master, &DataSource::dataSetChanged, q, [this] {
        connectMaster();
        masterMoved();
    });
    Query *m = master->dataSet();
    if (!m) return;
    masterConns << QObject::connect(m, &Query::rowChanged, q, [this] { masterMoved(); });
    masterConns << QObject::connect(m, &Query::opened, q, [this] { masterMoved(); });
    masterConns << QObject::connect(m, &Query::rowValuesChanged, q, [this](int row) {
        Query *mm = master ? master->dataSet() : nullptr;
        if (mm && row == mm->recNo() && mm->state() == DatasetState::Browse) masterMoved();
    });
}

void QueryPrivate::applyOne(Kind kind, const std::vector<QVariant> &vals, const std::vector<QVariant> &old)
{
    const QStringList &lines = kind == Kind::Insert   ? upd->insertSql
                               : kind == Kind::Modify ? upd->modifySql
                                                      : upd->deleteSql;
    if (lines.join(QString()).trimmed().isEmpty())
        throw Error(QStringLiteral("Não há comando de atualização para esta operação."));
    DatabasePrivate *dbp = db->d_func();
    Firebird::ITransaction *tra = tr->handle();
    tr->d_func()->wrote = true;
    Statement *s = dbp->acquire(lines.join(u'\n'), tra);
    auto valueOf = [&](int, const QString &name) -> QVariant {
        const std::vector<QVariant> *src = &vals;
        QString field = name;
        if (name.startsWith(QLatin1String("OLD_")) && columnIndex(name) < 0) {
            src = &old;
            field = name.mid(4);
        } else if (name.startsWith(QLatin1String("NEW_")) && columnIndex(name) < 0) {
            field = name.mid(4);
        }
        const int i = columnIndex(field);
        if (i >= 0 && i < static_cast<int>(cols.size())) return bindValue(i, (*src)[static_cast<size_t>(i)]);
        for (const auto &p : params)
            if (p->name() == name) return p->value();
        throw Error(
                QStringLiteral("O parâmetro %1 do comando de atualização não corresponde a nenhum campo.").arg(name));
    };
    InputMessage in;
    buildInput(*s, dbp->attachment(), tra, valueOf, in);
    const unsigned affected = call([&](Firebird::ThrowStatusWrapper &st) {
        std::vector<unsigned char> out(s->outMeta ? s->outMeta->getMessageLength(&st) : 0);
        s->stmt->execute(&st, tra, in.meta, in.buffer.empty() ? nullptr : in.buffer.data(),
                         s->outCols.empty() ? nullptr : s->outMeta, out.empty() ? nullptr : out.data());
        return static_cast<unsigned>(s->stmt->getAffectedRecords(&st));
    });
    // A modify finds no row when it no longer holds what was read (or is gone); a
    // delete, when it is gone. Either would otherwise be reported as saved.
    if (kind != Kind::Insert && affected == 0) throw Error::changedElsewhere();
}

// The row as the server holds it now, found through the refresh statement by the
// key values in `old`; fields the refresh does not read keep their cached values.
QueryPrivate::Reread QueryPrivate::reread(const std::vector<QVariant> &old, std::vector<QVariant> *fresh)
{
    if (!upd || upd->refreshSql.join(QString()).trimmed().isEmpty()) return Reread::Unknown;
    Query r(*db, *tr);
    r.setSql(upd->refreshSql);
    for (const QString &name : r.paramNames()) {
        const QString field = name.startsWith(QLatin1String("OLD_")) && columnIndex(name) < 0 ? name.mid(4) : name;
        const int i = columnIndex(field);
        if (i < 0 || i >= static_cast<int>(cols.size())) return Reread::Unknown;
        r.paramByName(name).setValue(bindValue(i, old[static_cast<size_t>(i)]));
    }
    r.open();
    if (r.isEmpty()) return Reread::Gone;
    QueryPrivate *rd = r.d_func();
    for (size_t j = 0; j < rd->cols.size(); ++j) {
        const int i = columnIndex(rd->cols[j].name);
        if (i < 0 || i >= static_cast<int>(cols.size())) continue;
        const Column &mine = cols[static_cast<size_t>(i)], &theirs = rd->cols[j];
        const QVariant v = rd->decode(0, static_cast<int>(j));
        (*fresh)[static_cast<size_t>(i)] =
                mine.type == theirs.type && mine.scale == theirs.scale ? v : toInternal(i, toExternal(theirs, v));
    }
    return Reread::Found;
}

// After a modify found the row changed elsewhere: the cache takes the server's
// version, so cancelling the edit shows it, while the edit keeps what was typed and
// the old values (saving again is refused again until the user has seen it).
void QueryPrivate::rereadEditRow()
{
    if (editRow < 0 || editRow >= rowCount()) return;
    std::vector<QVariant> fresh = rowValues(editRow);
    Reread got = Reread::Unknown;
    try {
        got = reread(oldVals, &fresh);
    } catch (const Error &e) {
        // The row stays as it was read; nothing is lost, a new save is refused again.
        qCWarning(lcSql).noquote() << "Não foi possível reler o registro alterado em outra estação:" << e.message();
    }
    if (got == Reread::Found)
        rowStart[static_cast<size_t>(editRow)] = encode(fresh);
    else if (got == Reread::Gone)
        editRowGone = true;
}

void QueryPrivate::setState(DatasetState s)
{
    if (state == s) return;
    state = s;
    emit q->stateChanged(s);
}

void QueryPrivate::checkBrowseMode()
{
    if (state == DatasetState::Edit || state == DatasetState::Insert) {
        if (modified)
            q->post();
        else
            q->cancel();
    }
}

void QueryPrivate::moveTo(int row)
{
    fetchTo(row);
    const int n = rowCount();
    row = n == 0 ? -1 : qBound(0, row, n - 1);
    const bool moved = row != cur;
    cur = row;
    if (moved) {
        emit q->rowChanged(cur);
        if (q->afterScroll) q->afterScroll(*q);
    }
}

void QueryPrivate::insertRow(int pos)
{
    checkActive();
    checkBrowseMode();
    if (pos < 0) pos = 0;
    if (pos > rowCount()) pos = rowCount();
    std::vector<QVariant> vals(cols.size());
    if (!genName.isEmpty()) {
        const int k = columnIndex(genField);
        if (k < 0 || k >= static_cast<int>(cols.size()))
            throw Error(QStringLiteral("Campo da chave não encontrado: %1").arg(genField));
        vals[static_cast<size_t>(k)] = toInternal(k, db->genId(genName, genInc, *tr));
    }
    rowStart.insert(rowStart.begin() + pos, kNoRow);
    editRow = pos;
    editVals = vals;
    oldVals.assign(cols.size(), QVariant());
    modified = false;
    state = DatasetState::Insert;
    cur = pos;
    eof = bof = false;
    emit q->rowsInserted(pos, pos);
    emit q->stateChanged(state);
    emit q->rowChanged(cur);
    if (q->afterScroll) q->afterScroll(*q);
    if (q->afterInsert) q->afterInsert(*q);
}

void QueryPrivate::trGone()
{
    rs = nullptr; // died with the transaction
    if (stmt && db) db->d_func()->release(stmt);
    stmt = nullptr;
    if (active) q->close();
    tr = nullptr;
}

} // namespace detail

// ---------------------------------------------------------------------------------------------

Query::Query(Database &db, Transaction &tr, QObject *parent) : QObject(parent), d(std::make_unique<QueryPrivate>())
{
    d->q = this;
    d->db = &db;
    d->tr = &tr;
    db.d_func()->queries.append(this);
    tr.d_func()->queries.append(this);
}

Query::~Query()
{
    try {
        close();
    } catch (const Error &e) {
        qCWarning(lcSql).noquote() << "Ao destruir uma consulta, não foi possível fechá-la:" << e.message();
    }
    for (const auto &c : d->masterConns)
        QObject::disconnect(c);
    if (d->tr) d->tr->d_func()->queries.removeOne(this);
    if (d->db) d->db->d_func()->queries.removeOne(this);
}

QStringList &Query::sql()
{
    return d->sqlLines;
}
void Query::setSql(const QStringList &lines)
{
    d->sqlLines = lines;
    d->syncSql();
}
void Query::setSql(const QString &text)
{
    setSql(text.split(u'\n'));
}

Param &Query::paramByName(const QString &name)
{
    d->syncSql();
    const QString n = name.toUpper();
    for (auto &p : d->params)
        if (p->name() == n) return *p;
    throw Error(QStringLiteral("Parâmetro desconhecido: %1").arg(name));
}

QStringList Query::paramNames() const
{
    d->syncSql();
    QStringList out;
    for (const auto &p : d->params)
        out << p->name();
    return out;
}

void Query::open()
{
    d->syncSql();
    if (d->active) return;
    if (!d->db || !d->tr) throw Error(QStringLiteral("A consulta não tem conexão ou transação."));
    DatabasePrivate *dbp = d->db->d_func();
    Firebird::IAttachment *att = dbp->attachment();
    d->fillFromMaster();
    Firebird::ITransaction *tra = d->tr->handle();
    Statement *s = dbp->acquire(d->sqlText(), tra);
    if (s->outCols.empty()) throw Error(QStringLiteral("O comando não devolve linhas; use execSql."));
    s->busy = true;
    try {
        InputMessage in;
        buildInput(
                *s, att, tra, [&](int, const QString &name) { return paramByName(name).value(); }, in);
        d->rs = call([&](Firebird::ThrowStatusWrapper &st) {
            return s->stmt->openCursor(&st, tra, in.meta, in.buffer.empty() ? nullptr : in.buffer.data(), s->outMeta,
                                       0);
        });
        d->stmt = s;
        d->outBuf.assign(call([&](Firebird::ThrowStatusWrapper &st) { return s->outMeta->getMessageLength(&st); }), 0);
    } catch (...) {
        dbp->release(s);
        throw;
    }
    if (d->describedText != d->sqlText() || d->cols.size() != s->outCols.size())
        d->adoptColumns(s->outCols);
    else
        d->cols = s->outCols;
    // Worst-case bytes of one encoded row, blobs aside.
    d->hasBlobs = false;
    d->rowNeed = (d->cols.size() + 7) / 8;
    for (const Column &c : d->cols) {
        d->hasBlobs = d->hasBlobs || c.sqlType == SQL_BLOB;
        d->rowNeed += c.slot == Slot::Bytes ? c.length + 5 : 8;
    }
    d->arena.clear();
    d->rowStart.clear();
    d->active = true;
    d->state = DatasetState::Browse;
    d->modified = false;
    d->editRow = -1;
    d->pending.clear();
    try {
        d->fetchRows(1, false);
    } catch (...) {
        close();
        throw;
    }
    d->cur = d->rowCount() > 0 ? 0 : -1;
    d->bof = true;
    d->eof = d->rowCount() == 0;
    emit layoutReset();
    emit stateChanged(d->state);
    emit opened();
    emit rowChanged(d->cur);
    if (afterOpen) afterOpen(*this);
    if (afterScroll) afterScroll(*this);
}

void Query::close()
{
    if (!d->active) return;
    d->closeCursor();
    d->arena.clear();
    d->rowStart.clear();
    d->rowStart.shrink_to_fit();
    d->active = false;
    d->cur = -1;
    d->eof = d->bof = true;
    d->editRow = -1;
    d->modified = false;
    d->pending.clear();
    d->state = DatasetState::Inactive;
    emit stateChanged(d->state);
    emit layoutReset();
    emit closed();
}

bool Query::isActive() const
{
    return d->active;
}

QString Query::plan(bool detailed)
{
    d->syncSql();
    if (!d->db || !d->tr) throw Error(QStringLiteral("A consulta não tem conexão ou transação."));
    DatabasePrivate *dbp = d->db->d_func();
    Statement *s = dbp->acquire(d->sqlText(), d->tr->handle());
    return call([&](Firebird::ThrowStatusWrapper &st) {
        const char *text = s->stmt->getPlan(&st, detailed);
        return QString::fromUtf8(text ? text : "").trimmed();
    });
}

void Query::execSql()
{
    d->syncSql();
    if (!d->db || !d->tr) throw Error(QStringLiteral("A consulta não tem conexão ou transação."));
    if (d->active) close();
    DatabasePrivate *dbp = d->db->d_func();
    Firebird::IAttachment *att = dbp->attachment();
    d->fillFromMaster();
    Firebird::ITransaction *tra = d->tr->handle();
    d->tr->d_func()->wrote = true; // statements without a result may change data
    Statement *s = dbp->acquire(d->sqlText(), tra);
    InputMessage in;
    buildInput(
            *s, att, tra, [&](int, const QString &name) { return paramByName(name).value(); }, in);
    d->rowsAffected = call([&](Firebird::ThrowStatusWrapper &st) {
        std::vector<unsigned char> out(s->outMeta ? s->outMeta->getMessageLength(&st) : 0);
        s->stmt->execute(&st, tra, in.meta, in.buffer.empty() ? nullptr : in.buffer.data(),
                         s->outCols.empty() ? nullptr : s->outMeta, out.empty() ? nullptr : out.data());
        return static_cast<int>(s->stmt->getAffectedRecords(&st));
    });
}

int Query::rowsAffected() const
{
    return d->rowsAffected;
}

void Query::first()
{
    d->checkActive();
    d->checkBrowseMode();
    d->moveTo(0);
    d->bof = true;
    d->eof = d->rowCount() == 0;
}

void Query::next()
{
    d->checkActive();
    d->checkBrowseMode();
    d->fetchTo(d->cur + 1);
    if (d->cur + 1 < d->rowCount()) {
        d->moveTo(d->cur + 1);
        d->bof = false;
        d->eof = false;
    } else {
        d->eof = true;
    }
}

void Query::prior()
{
    d->checkActive();
    d->checkBrowseMode();
    if (d->cur > 0) {
        d->moveTo(d->cur - 1);
        d->eof = false;
        d->bof = false;
    } else {
        d->bof = true;
    }
}

void Query::last()
{
    d->checkActive();
    d->checkBrowseMode();
    d->fetchAll();
    d->moveTo(d->rowCount() - 1);
    d->eof = true;
    d->bof = d->rowCount() == 0;
}

bool Query::eof() const
{
    return !d->active || d->eof;
}
bool Query::bof() const
{
    return !d->active || d->bof;
}
bool Query::isEmpty() const
{
    return d->rowCount() == 0;
}
int Query::recNo() const
{
    return d->active ? d->cur : -1;
}

void Query::setRecNo(int row)
{
    d->checkActive();
    if (row == d->cur) return;
    d->checkBrowseMode();
    d->moveTo(row);
    d->eof = d->bof = false;
}

int Query::recordCount()
{
    d->fetchAll();
    return d->rowCount();
}
int Query::fetchedCount() const
{
    return d->rowCount();
}
bool Query::canFetchMore() const
{
    return d->rs != nullptr;
}
void Query::fetchMore(int rows)
{
    d->fetchRows(rows);
}

bool Query::locate(const QString &fieldName, const QVariant &value)
{
    d->checkActive();
    d->checkBrowseMode();
    const int fi = fieldByName(fieldName).index();
    QVariant want;
    if (fi < static_cast<int>(d->cols.size())) {
        try {
            want = d->toInternal(fi, value);
        } catch (const Error &) {
            return false;
        }
    } else {
        want = value;
    }
    const bool fixed =
            fi < static_cast<int>(d->cols.size()) && d->cols[static_cast<size_t>(fi)].type == FieldType::FixedChar;
    for (int r = 0;; ++r) {
        d->fetchTo(r);
        if (r >= d->rowCount()) return false;
        QVariant got = d->internalAt(r, fi);
        bool same = got == want && got.isNull() == want.isNull();
        if (fixed && !same && !got.isNull() && !want.isNull())
            same = QString(got.toString()).remove(QRegularExpression(QStringLiteral(" +$"))) ==
                   QString(want.toString()).remove(QRegularExpression(QStringLiteral(" +$")));
        if (same) {
            d->moveTo(r);
            d->eof = d->bof = false;
            return true;
        }
    }
}

int Query::fieldCount() const
{
    d->ensureFields();
    return static_cast<int>(d->fields.size());
}

Field &Query::field(int i)
{
    d->ensureFields();
    if (i < 0 || i >= static_cast<int>(d->fields.size()))
        throw Error(QStringLiteral("Índice de campo inválido: %1").arg(i));
    return *d->fields[static_cast<size_t>(i)];
}

Field *Query::findField(const QString &name)
{
    d->ensureFields();
    const int i = d->columnIndex(name);
    return i < 0 ? nullptr : d->fields[static_cast<size_t>(i)].get();
}

Field &Query::fieldByName(const QString &name)
{
    if (Field *f = findField(name)) return *f;
    throw Error(QStringLiteral("Campo não encontrado: %1").arg(name));
}

QVariant Query::valueAt(int row, int fieldIndex)
{
    if (!d->active) return {};
    const QVariant v = d->internalAt(row, fieldIndex);
    if (fieldIndex >= 0 && fieldIndex < static_cast<int>(d->cols.size()))
        return QueryPrivate::toExternal(d->cols[static_cast<size_t>(fieldIndex)], v);
    if (fieldIndex >= static_cast<int>(d->cols.size()) && fieldIndex < static_cast<int>(d->fields.size())) {
        const auto &lk = d->lookups[static_cast<size_t>(fieldIndex) - d->cols.size()];
        if (lk.lookup) {
            const int ri = lk.lookup->d_func()->columnIndex(lk.lookupResult);
            if (ri >= 0 && ri < static_cast<int>(lk.lookup->d_func()->cols.size()))
                return QueryPrivate::toExternal(lk.lookup->d_func()->cols[static_cast<size_t>(ri)], v);
        }
    }
    return v;
}

QString Query::displayTextAt(int row, int fieldIndex)
{
    if (!d->active || fieldIndex < 0 || fieldIndex >= static_cast<int>(d->fields.size())) return {};
    const QVariant v = d->internalAt(row, fieldIndex);
    const Column *c = nullptr;
    if (fieldIndex < static_cast<int>(d->cols.size())) {
        c = &d->cols[static_cast<size_t>(fieldIndex)];
    } else {
        const auto &lk = d->lookups[static_cast<size_t>(fieldIndex) - d->cols.size()];
        if (lk.lookup) {
            const int ri = lk.lookup->d_func()->columnIndex(lk.lookupResult);
            if (ri >= 0 && ri < static_cast<int>(lk.lookup->d_func()->cols.size()))
                c = &lk.lookup->d_func()->cols[static_cast<size_t>(ri)];
        }
    }
    return displayFor(*d->fields[static_cast<size_t>(fieldIndex)], c, v);
}

DatasetState Query::state() const
{
    return d->state;
}
bool Query::modified() const
{
    return d->modified;
}

void Query::append()
{
    d->checkActive();
    d->checkBrowseMode();
    d->fetchAll();
    d->insertRow(d->rowCount());
}

void Query::insert()
{
    d->checkActive();
    d->checkBrowseMode();
    d->insertRow(d->cur < 0 ? 0 : d->cur);
}

void Query::edit()
{
    d->checkActive();
    if (d->state == DatasetState::Edit || d->state == DatasetState::Insert) return;
    if (d->rowCount() == 0) {
        insert();
        return;
    }
    d->editRow = d->cur;
    d->editVals = d->rowValues(d->cur);
    d->oldVals = d->editVals;
    d->editRowGone = false;
    d->modified = false;
    d->setState(DatasetState::Edit);
}

void Query::post()
{
    if (d->state != DatasetState::Edit && d->state != DatasetState::Insert) return;
    if (beforePost) beforePost(*this);
    const auto kind = d->state == DatasetState::Insert ? QueryPrivate::Kind::Insert : QueryPrivate::Kind::Modify;
    if (d->upd && d->applyOnPost) {
        try {
            d->applyOne(kind, d->editVals, d->oldVals); // throws: still editing
        } catch (const Error &e) {
            if (e.isChangedElsewhere() && kind == QueryPrivate::Kind::Modify) d->rereadEditRow();
            throw;
        }
    } else if (d->upd)
        d->pending.push_back({kind, d->editVals, d->oldVals});
    const int row = d->editRow;
    d->rowStart[static_cast<size_t>(row)] = d->encode(d->editVals);
    d->editRow = -1;
    d->modified = false;
    d->editVals.clear();
    d->oldVals.clear();
    d->setState(DatasetState::Browse);
    emit rowValuesChanged(row);
    if (afterPost) afterPost(*this);
}

void Query::cancel()
{
    // A row deleted at another workstation meanwhile leaves the cache like a new one.
    const bool drop = d->state == DatasetState::Insert || (d->state == DatasetState::Edit && d->editRowGone);
    d->editRowGone = false;
    if (d->state == DatasetState::Edit && !drop) {
        const int row = d->editRow;
        d->editRow = -1;
        d->modified = false;
        d->setState(DatasetState::Browse);
        emit rowValuesChanged(row);
    } else if (drop) {
        const int row = d->editRow;
        d->rowStart.erase(d->rowStart.begin() + row);
        d->editRow = -1;
        d->modified = false;
        d->setState(DatasetState::Browse);
        emit rowRemoved(row);
        d->fetchTo(row);
        d->cur = -2; // force the row signal
        d->moveTo(row);
        d->eof = d->rowCount() == 0;
    }
}

void Query::deleteRecord()
{
    d->checkActive();
    if (d->state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (d->state == DatasetState::Edit) cancel();
    if (d->rowCount() == 0 || d->cur < 0) throw Error(QStringLiteral("Não há registro para excluir."));
    const std::vector<QVariant> vals = d->rowValues(d->cur);
    if (d->upd && d->applyOnPost)
        d->applyOne(QueryPrivate::Kind::Delete, vals, vals); // throws: row stays
    else if (d->upd)
        d->pending.push_back({QueryPrivate::Kind::Delete, vals, vals});
    const int row = d->cur;
    d->rowStart.erase(d->rowStart.begin() + row);
    emit rowRemoved(row);
    d->fetchTo(row);
    d->cur = -2;
    d->moveTo(row);
    d->eof = d->rowCount() == 0;
    if (afterDelete) afterDelete(*this);
}

void Query::setUpdateObject(UpdateSql *u)
{
    d->upd = u;
    d->applyOnPost = u != nullptr;
}
UpdateSql *Query::updateObject() const
{
    return d->upd;
}
void Query::setApplyOnPost(bool on)
{
    d->applyOnPost = on;
}
bool Query::applyOnPost() const
{
    return d->applyOnPost;
}

void Query::applyUpdates()
{
    d->checkBrowseMode();
    if (!d->upd) return;
    while (!d->pending.empty()) {
        const auto &p = d->pending.front();
        d->applyOne(p.kind, p.vals, p.old); // a refusal keeps this and the later ones pending
        d->pending.erase(d->pending.begin());
    }
}

void Query::cancelUpdates()
{
    if (d->state != DatasetState::Browse && d->state != DatasetState::Inactive) cancel();
    if (d->pending.empty()) return;
    d->pending.clear();
    // The cache holds the unapplied rows: read them again from the server.
    const int row = d->cur;
    close();
    open();
    if (row > 0) setRecNo(row);
}

bool Query::updatesPending() const
{
    return !d->pending.empty();
}

void Query::setGenerator(const QString &generator, const QString &keyField, int increment)
{
    d->genName = generator;
    d->genField = keyField;
    d->genInc = increment;
}

void Query::setMasterSource(DataSource *ds)
{
    d->master = ds;
    d->connectMaster();
}
DataSource *Query::masterSource() const
{
    return d->master;
}

Field &Query::addLookupField(const QString &name, const QString &keyField, Query &lookup, const QString &lookupKey,
                             const QString &lookupResult)
{
    d->ensureFields();
    d->lookups.push_back({name, keyField, lookupKey, lookupResult, &lookup});
    auto f = std::make_unique<Field>(*this, static_cast<int>(d->fields.size()));
    f->m_lookupName = name;
    f->m_name = name;
    f->m_readOnly = true;
    d->fields.push_back(std::move(f));
    d->indexOfName.clear();
    return *d->fields.back();
}

Transaction &Query::transaction() const
{
    if (!d->tr) throw Error(QStringLiteral("A transação desta consulta não existe mais."));
    return *d->tr;
}
Database &Query::database() const
{
    if (!d->db) throw Error(QStringLiteral("A conexão desta consulta não existe mais."));
    return *d->db;
}

qint64 Query::cacheBytes() const
{
    return static_cast<qint64>(d->arena.capacity + d->rowStart.capacity() * sizeof(const char *));
}

} // namespace sql

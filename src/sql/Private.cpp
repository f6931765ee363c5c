#include "sql/Private.h"
#include "sql/Logging.h"

#include "sql/SqlCharset.h"

#include "money/Money.h"

#include <ibase.h>

#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace sql::detail {
namespace {

// The embedded engine keeps its lock files in /tmp/firebird, which the server package
// creates for user firebird with mode 0770. An ordinary desktop user cannot use it, so
// such a user gets a lock folder of its own before the engine is first loaded.
void ensureLockFolder()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) return;
    const QByteArray stock = "/tmp/firebird";
    QFileInfo info(QString::fromLatin1(stock));
    if (::geteuid() == 0) return;
    // A missing stock folder would be created by this user and shut out the others.
    if (info.exists() && ::access(stock.constData(), R_OK | W_OK | X_OK) == 0) return;
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || ::access(QFile::encodeName(base).constData(), W_OK | X_OK) != 0) base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/velmora-firebird-%1").arg(::getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
}

} // namespace

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = [] {
        ensureLockFolder();
        return Firebird::fb_get_master_interface();
    }();
    return m;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

Firebird::IProvider *provider()
{
    static Firebird::IProvider *p = master()->getDispatcher();
    return p;
}

qint64 pow10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

bool parseDecimal(const QString &input, int scale, qint64 *out)
{
    QString t = input.trimmed();
    t.remove(u' ');
    if (t.isEmpty()) return false;
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t[0] == u'-';
        t.remove(0, 1);
    }
    // The last '.' or ',' is the decimal point when both appear or when it is the only one;
    // earlier ones are thousands separators.
    const qsizetype lastDot = t.lastIndexOf(u'.'), lastComma = t.lastIndexOf(u',');
    const qsizetype point = qMax(lastDot, lastComma);
    QString intPart = point < 0 ? t : t.left(point);
    QString frac = point < 0 ? QString() : t.mid(point + 1);
    if (lastDot >= 0 && lastComma >= 0) {
        const QChar group = lastDot > lastComma ? u',' : u'.';
        intPart.remove(group);
    }
    if (intPart.contains(u'.') || intPart.contains(u',')) return false;
    if (intPart.isEmpty() && frac.isEmpty()) return false;
    for (QChar c : intPart + frac)
        if (!c.isDigit()) return false;
    if (intPart.size() > 18) return false;
    qint64 v = intPart.isEmpty() ? 0 : intPart.toLongLong();
    qint64 f = 0;
    bool roundUp = false;
    for (int i = 0; i < scale; ++i)
        f = f * 10 + (i < frac.size() ? frac[i].digitValue() : 0);
    if (frac.size() > scale) roundUp = frac[scale].digitValue() >= 5;
    const qint64 p = pow10(scale);
    if (v > (std::numeric_limits<qint64>::max() - f - 1) / p) return false;
    v = v * p + f + (roundUp ? 1 : 0);
    *out = neg ? -v : v;
    return true;
}

QString scaledToString(qint64 v, int scale, QChar decimalPoint)
{
    if (scale <= 0) return QString::number(v);
    const bool neg = v < 0;
    const quint64 a = neg ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
    const quint64 p = static_cast<quint64>(pow10(scale));
    QString s = QString::number(a / p) + decimalPoint + QStringLiteral("%1").arg(a % p, scale, 10, QChar(u'0'));
    return neg ? QStringLiteral("-") + s : s;
}

QDate julianToDate(int d)
{
    return QDate::fromJulianDay(qint64(d) + 2400001);
}
int dateToJulian(const QDate &d)
{
    return static_cast<int>(d.toJulianDay() - 2400001);
}

bool parseDate(const QString &input, QDate *out)
{
    const QString t = input.trimmed();
    for (const char *f : {"dd/MM/yyyy", "d/M/yyyy", "dd/MM/yy", "yyyy-MM-dd", "dd.MM.yyyy"}) {
        QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) {
            if (QLatin1String(f) == QLatin1String("dd/MM/yy") && d.year() < 1950) d = d.addYears(100);
            *out = d;
            return true;
        }
    }
    return false;
}

std::vector<Column> describe(Firebird::IMessageMetadata *meta)
{
    std::vector<Column> cols;
    if (!meta) return cols;
    call([&](Firebird::ThrowStatusWrapper &st) {
        const unsigned n = meta->getCount(&st);
        cols.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            Column &c = cols[i];
            const char *alias = meta->getAlias(&st, i);
            c.name = QString::fromUtf8(alias && *alias ? alias : meta->getField(&st, i));
            c.sqlType = meta->getType(&st, i) & ~1u;
            c.subType = meta->getSubType(&st, i);
            c.length = meta->getLength(&st, i);
            c.scale = meta->getScale(&st, i);
            c.charset = meta->getCharSet(&st, i) & 0xFF;
            c.nullable = meta->isNullable(&st, i);
            c.offset = meta->getOffset(&st, i);
            c.nullOffset = meta->getNullOffset(&st, i);
            const int bpc = c.charset == kCharsetUtf8 ? 4 : 1;
            switch (c.sqlType) {
            case SQL_SHORT:
            case SQL_LONG:
                if (c.scale < 0) {
                    c.type = FieldType::Numeric;
                    c.slot = Slot::I64;
                } else {
                    c.type = FieldType::Integer;
                    c.slot = Slot::I32;
                }
                break;
            case SQL_INT64:
                c.type = c.scale < 0 ? FieldType::Numeric : FieldType::BigInt;
                c.slot = Slot::I64;
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                c.type = FieldType::Double;
                c.slot = Slot::F64;
                break;
            case SQL_TYPE_DATE:
                c.type = FieldType::Date;
                c.slot = Slot::Date;
                break;
            case SQL_TYPE_TIME:
                c.type = FieldType::Time;
                c.slot = Slot::Time;
                break;
            case SQL_TIMESTAMP:
                c.type = FieldType::Timestamp;
                c.slot = Slot::Stamp;
                break;
            case SQL_TEXT:
                c.type = c.charset == kCharsetOctets ? FieldType::Bytes : FieldType::FixedChar;
                c.slot = Slot::Bytes;
                c.charLength = static_cast<int>(c.length) / bpc;
                break;
            case SQL_VARYING:
                c.type = c.charset == kCharsetOctets ? FieldType::Bytes : FieldType::String;
                c.slot = Slot::Bytes;
                c.charLength = static_cast<int>(c.length) / bpc;
                break;
            case SQL_BLOB:
                c.type = (c.subType == 0 || c.subType == 1) ? FieldType::Text : FieldType::Bytes;
                c.slot = Slot::Bytes;
                break;
            case SQL_BOOLEAN:
                c.type = FieldType::Integer;
                c.slot = Slot::Bool;
                break;
            default:
                c.type = FieldType::Unknown;
                c.slot = Slot::Bytes;
                break;
            }
        }
        return 0;
    });
    return cols;
}

void Statement::free()
{
    if (inMeta) inMeta->release();
    if (outMeta) outMeta->release();
    inMeta = outMeta = nullptr;
    if (stmt) {
        try {
            call([&](Firebird::ThrowStatusWrapper &st) {
                stmt->free(&st);
                return 0;
            });
        } catch (const Error &e) {
            qCWarning(lcSql).noquote()
                    << "O servidor recusou liberar um comando preparado; ele foi liberado assim mesmo:" << e.message();
            stmt->release();
        }
        stmt = nullptr;
    }
}

InputMessage::~InputMessage()
{
    if (ownMeta && meta) meta->release();
}

QByteArray readBlob(Firebird::IAttachment *att, Firebird::ITransaction *tra, const ISC_QUAD &id)
{
    return call([&](Firebird::ThrowStatusWrapper &st) {
        QByteArray out;
        ISC_QUAD bid = id;
        Firebird::IBlob *blob = att->openBlob(&st, tra, &bid, 0, nullptr);
        char chunk[32768];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
            if (rc == Firebird::IStatus::RESULT_OK || rc == Firebird::IStatus::RESULT_SEGMENT) {
                out.append(chunk, got);
                continue;
            }
            break;
        }
        blob->close(&st);
        return out;
    });
}

[[noreturn]] void badValue(const QString &name, const QVariant &v)
{
    throw Error(QStringLiteral("Valor inválido para %1: \"%2\"").arg(name, v.toString()));
}

QByteArray textBytes(const QVariant &v, unsigned charset, const QString &name)
{
    if (charset == kCharsetOctets) {
        if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
        const QString s = v.toString();
        QByteArray b(s.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t c = s[i].unicode();
            if (c <= 0xFF) {
                b[i] = static_cast<char>(c);
            } else {
                QByteArray one;
                if (!win1252::encode(QString(s[i]), &one)) badValue(name, v);
                b[i] = one[0];
            }
        }
        return b;
    }
    QString s;
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        s = win1252::decode(v.toByteArray());
        break;
    case QMetaType::QDate:
        s = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        break;
    case QMetaType::QDateTime:
        s = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        break;
    default:
        s = v.toString();
        break;
    }
    char32_t bad = 0;
    if (!win1252::canEncode(s, &bad))
        throw Error(QStringLiteral("O texto \"%1\" contém o caractere %2, que o banco de dados não aceita.")
                            .arg(s, win1252::describeCharacter(bad)));
    return s.toUtf8();
}

qint64 toScaled(const QVariant &v, int scale, const QString &name)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // The double's shortest decimal form, rounded half away from zero as the server's
        // own cast does: 2.675 is 2,675 and becomes 2,68 although its binary value lies below.
        const auto decimal = money::decimalOf(v.toDouble());
        const auto r = decimal ? money::toScaled(*decimal, scale, money::Rounding::HalfAwayFromZero) : std::nullopt;
        if (!r) badValue(name, v);
        return *r;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        qint64 r = 0;
        if (!parseDecimal(v.toString(), scale, &r)) badValue(name, v);
        return r;
    }
    case QMetaType::Bool:
        return (v.toBool() ? 1 : 0) * pow10(scale);
    default: {
        bool ok = false;
        const qint64 i = v.toLongLong(&ok);
        if (!ok) badValue(name, v);
        return i * pow10(scale);
    }
    }
}

QDate toDate(const QVariant &v, const QString &name)
{
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    QDate d;
    if (!parseDate(v.toString(), &d)) badValue(name, v);
    return d;
}

unsigned toIscTime(const QTime &t)
{
    return static_cast<unsigned>(t.msecsSinceStartOfDay()) * 10u;
}

void buildInput(Statement &s, Firebird::IAttachment *att, Firebird::ITransaction *tra,
                const std::function<QVariant(int, const QString &)> &valueOf, InputMessage &out)
{
    call([&](Firebird::ThrowStatusWrapper &st) {
        Firebird::IMessageMetadata *meta = s.inMeta;
        const unsigned n = meta ? meta->getCount(&st) : 0;
        if (n != static_cast<unsigned>(s.parsed.positions.size()))
            throw Error(QStringLiteral("O comando tem %1 parâmetros sem nome; use :NOME.").arg(n));
        std::vector<QVariant> values(n);
        std::vector<QByteArray> texts(n);
        bool resize = false;
        for (unsigned i = 0; i < n; ++i) {
            values[i] = valueOf(static_cast<int>(i), s.parsed.positions[i]);
            const unsigned t = meta->getType(&st, i) & ~1u;
            if ((t == SQL_TEXT || t == SQL_VARYING) && !values[i].isNull()) {
                texts[i] = textBytes(values[i], meta->getCharSet(&st, i) & 0xFF, s.parsed.positions[i]);
                if (static_cast<unsigned>(texts[i].size()) > meta->getLength(&st, i)) resize = true;
            }
        }
        if (resize) {
            // Longer than described: send it in full and let the server judge it (truncation error).
            Firebird::IMetadataBuilder *b = meta->getBuilder(&st);
            for (unsigned i = 0; i < n; ++i)
                if (static_cast<unsigned>(texts[i].size()) > meta->getLength(&st, i)) {
                    b->setType(&st, i, SQL_VARYING + 1);
                    b->setLength(&st, i, static_cast<unsigned>(texts[i].size()));
                }
            meta = b->getMetadata(&st);
            b->release();
            out.ownMeta = true;
        }
        out.meta = meta;
        out.buffer.assign(meta ? meta->getMessageLength(&st) : 0, 0);
        unsigned char *buf = out.buffer.data();
        for (unsigned i = 0; i < n; ++i) {
            const QString &name = s.parsed.positions[i];
            const QVariant &v = values[i];
            const unsigned t = meta->getType(&st, i) & ~1u;
            unsigned char *p = buf + meta->getOffset(&st, i);
            auto *nul = reinterpret_cast<short *>(buf + meta->getNullOffset(&st, i));
            if (v.isNull() || !v.isValid()) {
                *nul = -1;
                continue;
            }
            *nul = 0;
            const int scale = -meta->getScale(&st, i);
            switch (t) {
            case SQL_SHORT: {
                const qint64 x = toScaled(v, scale, name);
                if (x < -32768 || x > 32767) badValue(name, v);
                const short y = static_cast<short>(x);
                memcpy(p, &y, 2);
                break;
            }
            case SQL_LONG: {
                const qint64 x = toScaled(v, scale, name);
                if (x < INT_MIN || x > INT_MAX) badValue(name, v);
                const int y = static_cast<int>(x);
                memcpy(p, &y, 4);
                break;
            }
            case SQL_INT64: {
                const qint64 x = toScaled(v, scale, name);
                memcpy(p, &x, 8);
                break;
            }
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                bool ok = false;
                double d = v.typeId() == QMetaType::QString ? QString(v.toString()).replace(u',', u'.').toDouble(&ok)
                                                            : v.toDouble(&ok);
                if (!ok) badValue(name, v);
                if (t == SQL_FLOAT) {
                    const float f = static_cast<float>(d);
                    memcpy(p, &f, 4);
                } else {
                    memcpy(p, &d, 8);
                }
                break;
            }
            case SQL_TYPE_DATE: {
                const int d = dateToJulian(toDate(v, name));
                memcpy(p, &d, 4);
                break;
            }
            case SQL_TYPE_TIME: {
                QTime tm = v.typeId() == QMetaType::QTime       ? v.toTime()
                           : v.typeId() == QMetaType::QDateTime ? v.toDateTime().time()
                                                                : QTime::fromString(v.toString().trimmed());
                if (!tm.isValid()) badValue(name, v);
                const unsigned x = toIscTime(tm);
                memcpy(p, &x, 4);
                break;
            }
            case SQL_TIMESTAMP: {
                QDateTime dt;
                if (v.typeId() == QMetaType::QDateTime)
                    dt = v.toDateTime();
                else if (v.typeId() == QMetaType::QDate)
                    dt = QDateTime(v.toDate(), QTime(0, 0));
                else {
                    dt = QDateTime::fromString(v.toString().trimmed(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
                    if (!dt.isValid()) dt = QDateTime(toDate(v, name), QTime(0, 0));
                }
                const int d = dateToJulian(dt.date());
                const unsigned x = toIscTime(dt.time());
                memcpy(p, &d, 4);
                memcpy(p + 4, &x, 4);
                break;
            }
            case SQL_TEXT: {
                const QByteArray &b = texts[i];
                const unsigned len = meta->getLength(&st, i);
                memset(p, ' ', len);
                memcpy(p, b.constData(), static_cast<size_t>(b.size()));
                break;
            }
            case SQL_VARYING: {
                const QByteArray &b = texts[i];
                const unsigned short len = static_cast<unsigned short>(b.size());
                memcpy(p, &len, 2);
                memcpy(p + 2, b.constData(), len);
                break;
            }
            case SQL_BLOB: {
                QByteArray b;
                if (v.typeId() == QMetaType::QByteArray) {
                    b = v.toByteArray();
                } else if (meta->getSubType(&st, i) == 1) {
                    b = textBytes(v, kCharsetUtf8, name);
                } else {
                    char32_t bad = 0;
                    const QString text = v.toString();
                    if (!win1252::encode(text, &b, &bad))
                        throw Error(QStringLiteral("O texto contém o caractere %1, que o banco de dados não aceita.")
                                            .arg(win1252::describeCharacter(bad)));
                }
                ISC_QUAD id;
                Firebird::IBlob *blob = att->createBlob(&st, tra, &id, 0, nullptr);
                for (qsizetype off = 0; off < b.size(); off += 32768) {
                    const unsigned len = static_cast<unsigned>(qMin<qsizetype>(32768, b.size() - off));
                    blob->putSegment(&st, len, b.constData() + off);
                }
                blob->close(&st);
                memcpy(p, &id, sizeof id);
                break;
            }
            case SQL_BOOLEAN: {
                const unsigned char x = v.toBool() ? 1 : 0;
                *p = x;
                break;
            }
            case SQL_NULL:
                break;
            default:
                throw Error(QStringLiteral("Tipo de parâmetro não suportado em %1").arg(name));
            }
        }
        return 0;
    });
}

Firebird::IAttachment *DatabasePrivate::attachment() const
{
    if (!att) throw Error(QStringLiteral("O banco de dados não está conectado."));
    return att;
}

Statement *DatabasePrivate::acquire(const QString &sqlText, Firebird::ITransaction *tra)
{
    {
        QList<Statement *> &list = cache[sqlText];
        for (Statement *s : list)
            if (!s->busy) {
                s->lastUse = ++useCounter;
                return s;
            }
    }
    trim();
    QList<Statement *> &list = cache[sqlText];
    auto *s = new Statement;
    s->lastUse = ++useCounter;
    s->key = sqlText;
    s->parsed = parseNamedParams(sqlText);
    Firebird::IAttachment *a = attachment();
    try {
        call([&](Firebird::ThrowStatusWrapper &st) {
            const QByteArray text = s->parsed.text.toUtf8();
            s->stmt = a->prepare(&st, tra, static_cast<unsigned>(text.size()), text.constData(), SQL_DIALECT_V6,
                                 Firebird::IStatement::PREPARE_PREFETCH_METADATA);
            s->type = s->stmt->getType(&st);
            s->inMeta = s->stmt->getInputMetadata(&st);
            s->outMeta = s->stmt->getOutputMetadata(&st);
            return 0;
        });
        s->outCols = describe(s->outMeta);
    } catch (...) {
        s->free();
        delete s;
        if (list.isEmpty()) cache.remove(sqlText);
        throw;
    }
    list.append(s);
    return s;
}

void DatabasePrivate::trim()
{
    int total = 0;
    for (const auto &l : cache)
        total += static_cast<int>(l.size());
    while (total >= kMaxStatements) {
        Statement *oldest = nullptr;
        for (const auto &l : cache)
            for (Statement *s : l)
                if (!s->busy && (!oldest || s->lastUse < oldest->lastUse)) oldest = s;
        if (!oldest) return;
        QList<Statement *> &l = cache[oldest->key];
        l.removeOne(oldest);
        if (l.isEmpty()) cache.remove(oldest->key);
        oldest->free();
        delete oldest;
        --total;
    }
}

void DatabasePrivate::freeIdleStatements()
{
    for (auto it = cache.begin(); it != cache.end();) {
        QList<Statement *> &l = it.value();
        for (auto s = l.begin(); s != l.end();) {
            if ((*s)->busy) {
                ++s;
                continue;
            }
            (*s)->free();
            delete *s;
            s = l.erase(s);
        }
        it = l.isEmpty() ? cache.erase(it) : std::next(it);
    }
}

void DatabasePrivate::release(Statement *s)
{
    if (s) s->busy = false;
}

void DatabasePrivate::freeStatements()
{
    for (auto &list : cache)
        for (Statement *s : list) {
            s->free();
            delete s;
        }
    cache.clear();
}

} // namespace sql::detail

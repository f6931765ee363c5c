#include "sql/Field.h"

#include "sql/Query.h"
#include "sql/QueryPrivate.h"
#include "sql/SqlCharset.h"

#include "money/Money.h"

#include <QLocale>

namespace sql {
using namespace detail;

namespace {

const Column *columnOf(const Field &f)
{
    QueryPrivate *d = f.dataset().d_func();
    const int i = f.index();
    if (i >= 0 && i < static_cast<int>(d->cols.size())) return &d->cols[static_cast<size_t>(i)];
    if (f.isLookup() && i >= static_cast<int>(d->cols.size())) {
        const auto &lk = d->lookups[static_cast<size_t>(i) - d->cols.size()];
        if (lk.lookup) {
            QueryPrivate *l = lk.lookup->d_func();
            const int r = l->columnIndex(lk.lookupResult);
            if (r >= 0 && r < static_cast<int>(l->cols.size())) return &l->cols[static_cast<size_t>(r)];
        }
    }
    return nullptr;
}

// Delphi date patterns use m for month and n for minutes.
QString qtDatePattern(const QString &delphi)
{
    QString out;
    for (QChar c : delphi) {
        const QChar l = c.toLower();
        if (l == u'm')
            out += u'M';
        else if (l == u'n')
            out += u'm';
        else if (l == u'd' || l == u'y' || l == u'h' || l == u's')
            out += l;
        else
            out += c;
    }
    return out;
}

QString decimalsOnly(const QString &pattern, int *minDec, int *maxDec)
{
    const QString section = pattern.section(u';', 0, 0);
    const qsizetype dot = section.indexOf(u'.');
    *minDec = *maxDec = 0;
    if (dot >= 0)
        for (qsizetype i = dot + 1; i < section.size(); ++i) {
            if (section[i] == u'0') {
                ++*minDec;
                ++*maxDec;
            } else if (section[i] == u'#')
                ++*maxDec;
            else
                break;
        }
    return section;
}

} // namespace

QString formatScaled(qint64 scaled, int scale, const QString &pattern)
{
    int minDec = 0, maxDec = 0;
    const QString section = decimalsOnly(pattern, &minDec, &maxDec);
    auto isCore = [](QChar c) { return c == u'#' || c == u'0' || c == u',' || c == u'.'; };
    qsizetype a = 0, b = section.size();
    while (a < b && !isCore(section[a]))
        ++a;
    while (b > a && !isCore(section[b - 1]))
        --b;
    const QString prefix = section.left(a), suffix = section.mid(b), core = section.mid(a, b - a);
    const qsizetype dot = core.indexOf(u'.');
    const QString intPat = dot < 0 ? core : core.left(dot);
    const bool grouping = intPat.contains(u',');
    const int minInt = static_cast<int>(intPat.count(u'0'));

    const bool neg = scaled < 0;
    quint64 v = neg ? 0 - static_cast<quint64>(scaled) : static_cast<quint64>(scaled);
    if (scale > maxDec) {
        const quint64 div = static_cast<quint64>(pow10(scale - maxDec));
        const quint64 r = v % div;
        v /= div;
        if (r * 2 >= div) ++v;
    } else if (scale < maxDec) {
        v *= static_cast<quint64>(pow10(maxDec - scale));
    }
    const quint64 p = static_cast<quint64>(pow10(maxDec));
    QString digits = QString::number(v / p);
    QString frac = maxDec > 0 ? QStringLiteral("%1").arg(v % p, maxDec, 10, QChar(u'0')) : QString();
    while (frac.size() > minDec && frac.endsWith(u'0'))
        frac.chop(1);
    if (digits == u"0" && minInt == 0) digits.clear();
    while (digits.size() < minInt)
        digits.prepend(u'0');
    if (grouping)
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, u'.');
    QString out = digits;
    if (!frac.isEmpty()) out += u',' + frac;
    if (out.isEmpty()) out = QStringLiteral("0");
    if (neg && v != 0) out.prepend(u'-');
    return prefix + out + suffix;
}

QString formatNumber(double value, const QString &pattern)
{
    int minDec = 0, maxDec = 0;
    decimalsOnly(pattern, &minDec, &maxDec);
    // The double at its shortest decimal form, rounded half away from zero as shown money is:
    // 2.675 is 2,675 and shows 2,68 although its binary value lies below the half.
    const auto decimal = money::decimalOf(value);
    const auto scaled = decimal ? money::toScaled(*decimal, maxDec, money::Rounding::HalfAwayFromZero) : std::nullopt;
    if (!scaled) return QString::number(value);
    return formatScaled(*scaled, maxDec, pattern);
}

namespace detail {
QString displayFor(const Field &f, const Column *c, const QVariant &v)
{
    if (v.isNull() || !v.isValid()) return {};
    const QString fmt = f.displayFormat();
    if (!c) return v.toString();
    switch (c->type) {
    case FieldType::Numeric:
        return formatScaled(v.toLongLong(), -c->scale,
                            fmt.isEmpty() ? QStringLiteral("0.") + QString(-c->scale, u'0') : fmt);
    case FieldType::Integer:
    case FieldType::BigInt:
        return fmt.isEmpty() ? QString::number(v.toLongLong()) : formatScaled(v.toLongLong(), 0, fmt);
    case FieldType::Double: {
        if (!fmt.isEmpty()) return formatNumber(v.toDouble(), fmt);
        QLocale l(QLocale::Portuguese, QLocale::Brazil);
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(v.toDouble(), 'g', 15);
    }
    case FieldType::Date:
        return v.toDate().toString(fmt.isEmpty() ? QStringLiteral("dd/MM/yyyy") : qtDatePattern(fmt));
    case FieldType::Time:
        return v.toTime().toString(fmt.isEmpty() ? QStringLiteral("hh:mm:ss") : qtDatePattern(fmt));
    case FieldType::Timestamp:
        return v.toDateTime().toString(fmt.isEmpty() ? QStringLiteral("dd/MM/yyyy hh:mm:ss") : qtDatePattern(fmt));
    case FieldType::Bytes:
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}
} // namespace detail

Field::Field(Query &dataset, int index) : m_query(&dataset), m_index(index) { }

QString Field::fieldName() const
{
    return m_name;
}
bool Field::isLookup() const
{
    return !m_lookupName.isEmpty();
}
Query &Field::dataset() const
{
    return *m_query;
}

FieldType Field::type() const
{
    const Column *c = columnOf(*this);
    return c ? c->type : (isLookup() ? FieldType::String : FieldType::Unknown);
}

int Field::size() const
{
    const Column *c = columnOf(*this);
    if (!c) return 0;
    if (c->type == FieldType::String || c->type == FieldType::FixedChar) return c->charLength;
    return static_cast<int>(c->length);
}

int Field::scale() const
{
    const Column *c = columnOf(*this);
    return c ? -c->scale : 0;
}

QVariant Field::value() const
{
    const QVariant v = m_query->d_func()->current(m_index);
    const Column *c = columnOf(*this);
    return c ? QueryPrivate::toExternal(*c, v) : v;
}

void Field::setValue(const QVariant &v)
{
    QueryPrivate *d = m_query->d_func();
    if (d->state != DatasetState::Edit && d->state != DatasetState::Insert)
        throw Error(QStringLiteral("O registro não está em edição: não é possível alterar o campo %1.").arg(m_name));
    if (isLookup() || m_index < 0 || m_index >= static_cast<int>(d->cols.size()))
        throw Error(QStringLiteral("O campo %1 não pode ser alterado.").arg(m_name));
    const QVariant internal = d->toInternal(m_index, v);
    QVariant &slot = d->editVals[static_cast<size_t>(m_index)];
    if (slot.isNull() == internal.isNull() && slot == internal) return;
    slot = internal;
    d->modified = true;
    emit m_query->rowValuesChanged(d->editRow);
    if (onChange) onChange(*this);
}

bool Field::isNull() const
{
    return m_query->d_func()->current(m_index).isNull();
}
void Field::clear()
{
    setValue(QVariant());
}

QVariant Field::oldValue() const
{
    QueryPrivate *d = m_query->d_func();
    if (d->state == DatasetState::Edit && m_index < static_cast<int>(d->oldVals.size())) {
        const Column *c = columnOf(*this);
        return c ? QueryPrivate::toExternal(*c, d->oldVals[static_cast<size_t>(m_index)]) : QVariant();
    }
    if (d->state == DatasetState::Insert) return {};
    return value();
}

QString Field::asString() const
{
    const QVariant v = m_query->d_func()->current(m_index);
    if (v.isNull()) return {};
    const Column *c = columnOf(*this);
    if (!c) return v.toString();
    switch (c->type) {
    case FieldType::Numeric:
        return scaledToString(v.toLongLong(), -c->scale);
    case FieldType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Time:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case FieldType::Timestamp:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case FieldType::Bytes:
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

int Field::asInteger() const
{
    const Column *c = columnOf(*this);
    if (c && c->type == FieldType::Numeric) return qRound(value().toDouble());
    return static_cast<int>(asLargeInt());
}

qint64 Field::asLargeInt() const
{
    const QVariant v = m_query->d_func()->current(m_index);
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) return v.toString().trimmed().toLongLong();
    if (v.typeId() == QMetaType::Double) return qRound64(v.toDouble());
    return v.toLongLong();
}

double Field::asDouble() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString) return QString(v.toString().trimmed()).replace(u',', u'.').toDouble();
    return v.toDouble();
}

QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    QDate d;
    if (v.typeId() == QMetaType::QString) parseDate(v.toString(), &d);
    return d;
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    QByteArray b;
    if (!win1252::encode(v.toString(), &b)) b = v.toString().toUtf8();
    return b;
}

void Field::setAsString(const QString &text)
{
    setValue(text);
}

QString Field::displayLabel() const
{
    return m_label.isEmpty() ? m_name : m_label;
}
void Field::setDisplayLabel(const QString &label)
{
    m_label = label;
}
QString Field::editMask() const
{
    return m_mask;
}
void Field::setEditMask(const QString &mask)
{
    m_mask = mask;
}
QString Field::displayFormat() const
{
    return m_format;
}
void Field::setDisplayFormat(const QString &format)
{
    m_format = format;
}

QString Field::displayText() const
{
    return displayFor(*this, columnOf(*this), m_query->d_func()->current(m_index));
}

bool Field::required() const
{
    return m_required;
}
void Field::setRequired(bool r)
{
    m_required = r;
}
bool Field::readOnly() const
{
    return m_readOnly;
}
void Field::setReadOnly(bool r)
{
    m_readOnly = r;
}
bool Field::visible() const
{
    return m_visible;
}
void Field::setVisible(bool v)
{
    m_visible = v;
}
void Field::setDisplayWidth(int w)
{
    m_displayWidth = w;
}

int Field::displayWidth() const
{
    if (m_displayWidth >= 0) return m_displayWidth;
    switch (type()) {
    case FieldType::String:
    case FieldType::FixedChar:
        return qMin(size(), 60);
    case FieldType::Date:
        return 10;
    case FieldType::Timestamp:
        return 19;
    case FieldType::Numeric:
    case FieldType::Double:
        return 14;
    case FieldType::Text:
        return 40;
    default:
        return 10;
    }
}

} // namespace sql

#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

namespace sql {

class Query;
namespace detail {
struct QueryPrivate;
}

enum class FieldType {
    Unknown,
    Integer,
    BigInt,
    Double,
    Numeric,
    String,
    FixedChar,
    Date,
    Time,
    Timestamp,
    Text /*blob sub_type 0*/,
    Bytes /*OCTETS*/
};

// A column of a dataset (or a lookup field). Values are read from the dataset's
// current row; while editing, from the row being edited.
class Field
{
public:
    Field(Query &dataset, int index);

    QString fieldName() const;
    FieldType type() const;
    int size() const; // characters for text, bytes for OCTETS
    int scale() const; // decimal places of NUMERIC (2 for NUMERIC(18,2))
    int index() const { return m_index; }

    // Numeric comes as double here; asString()/asLargeInt()-style access stays exact.
    QVariant value() const;
    void setValue(const QVariant &v);
    bool isNull() const;
    void clear();
    QVariant oldValue() const; // value before the current edit

    QString asString() const; // NUMERIC exact ("70.07"), dates dd/MM/yyyy
    int asInteger() const;
    qint64 asLargeInt() const; // NUMERIC: the scaled integer (7007 for 70.07)
    double asDouble() const;
    QDate asDate() const;
    QByteArray asBytes() const;
    void setAsString(const QString &text); // parses per type (dates dd/MM/yyyy, decimals with ',' or '.')

    QString displayLabel() const;
    void setDisplayLabel(const QString &label);
    QString editMask() const;
    void setEditMask(const QString &mask);
    QString displayFormat() const;
    void setDisplayFormat(const QString &format);
    QString displayText() const; // formatted with displayFormat (pt-BR separators), dates dd/MM/yyyy

    bool required() const;
    void setRequired(bool r);
    bool readOnly() const;
    void setReadOnly(bool r);
    bool visible() const;
    void setVisible(bool v);
    int displayWidth() const;
    void setDisplayWidth(int w);
    bool isLookup() const;

    std::function<void(Field &)> onChange; // fired after setValue changes the value (while editing)
    Query &dataset() const;

private:
    friend class Query;
    friend struct detail::QueryPrivate;
    Query *m_query;
    int m_index;
    QString m_name;
    QString m_lookupName; // set for lookup fields
    QString m_label, m_mask, m_format;
    bool m_required = false, m_readOnly = false, m_visible = true;
    int m_displayWidth = -1;
};

// Formats a number with a Delphi-style pattern ("###,##0.00") and pt-BR separators;
// a double is taken at its shortest decimal form and rounded half away from zero.
QString formatNumber(double value, const QString &pattern);
QString formatScaled(qint64 scaled, int scale, const QString &pattern);

} // namespace sql

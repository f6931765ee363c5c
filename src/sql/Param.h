#pragma once

#include <QString>
#include <QVariant>

namespace sql {

// A named parameter (":NAME") of a query. One Param per distinct name; every
// position of the name in the SQL gets its value.
class Param
{
public:
    explicit Param(const QString &name = {}) : m_name(name) { }
    QString name() const { return m_name; }
    void setValue(const QVariant &v) { m_value = v; }
    QVariant value() const { return m_value; }
    void clear() { m_value = QVariant(); }
    bool isNull() const { return m_value.isNull() || !m_value.isValid(); }

private:
    QString m_name;
    QVariant m_value;
};

} // namespace sql

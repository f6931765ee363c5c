#include "reportengine/Pipeline.h"

#include "reportengine/Expression.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <stdexcept>

namespace report {

QString toString(FieldType t)
{
    switch (t) {
    case FieldType::String:
        return QStringLiteral("String");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::Float:
        return QStringLiteral("Float");
    case FieldType::Currency:
        return QStringLiteral("Currency");
    case FieldType::Boolean:
        return QStringLiteral("Boolean");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::Time:
        return QStringLiteral("Time");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    case FieldType::Image:
        return QStringLiteral("Image");
    }
    return {};
}

bool Pipeline::hasField(const QString &field) const
{
    for (const FieldDef &f : fields())
        if (f.name.compare(field, Qt::CaseInsensitive) == 0) return true;
    return false;
}

MemoryPipeline::MemoryPipeline(const QString &name, QList<FieldDef> fields, QList<QVariantList> rows)
    : Pipeline(name), m_fields(std::move(fields)), m_rows(std::move(rows))
{ }

QVariant MemoryPipeline::value(const QString &field) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(field, Qt::CaseInsensitive) == 0) {
            if (m_cur >= m_rows.size() || i >= m_rows[m_cur].size()) return {};
            return m_rows[m_cur][i];
        }
    throw ExpressionError(QStringLiteral("Campo \"%1\" não existe no pipeline \"%2\"").arg(field, name()));
}

TextPipeline::TextPipeline(const QString &name, QChar separator, QList<FieldDef> fields)
    : Pipeline(name), m_sep(separator), m_fields(std::move(fields))
{ }

QList<FieldDef> TextPipeline::defaultFields()
{
    return {{QStringLiteral("Dados"), FieldType::String, 255},
            {QStringLiteral("Dados1"), FieldType::String, 10},
            {QStringLiteral("Dados2"), FieldType::String, 10}};
}

QStringList TextPipeline::split(const QString &line) const
{
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        QChar c = line[i];
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                cur += c;
                ++i;
                continue;
            }
            quoted = !quoted;
            continue;
        }
        if (c == m_sep && !quoted) {
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts << cur;
    const qsizetype n = m_fields.size();
    if (n > 0 && parts.size() > n) {
        QStringList rest = parts.mid(n - 1);
        parts = parts.mid(0, n - 1);
        parts << rest.join(m_sep);
    }
    for (QString &p : parts)
        p = p.trimmed();
    return parts;
}

void TextPipeline::open()
{
    m_lines.clear();
    m_cur = 0;
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo \"%1\" do pipeline \"%2\": %3")
                                         .arg(m_fileName, name(), f.errorString())
                                         .toStdString());
    QByteArray bytes = f.readAll();
    // Written by this program in UTF-8; an older file may be Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.isEmpty()) continue;
        m_lines << split(line);
    }
}

QVariant TextPipeline::value(const QString &field) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(field, Qt::CaseInsensitive) == 0) {
            if (m_cur >= m_lines.size() || i >= m_lines[m_cur].size()) return QString();
            return m_lines[m_cur][i];
        }
    throw ExpressionError(QStringLiteral("Campo \"%1\" não existe no pipeline \"%2\"").arg(field, name()));
}

void TextPipeline::writeLine(const QString &fileName, const QString &text)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(
                QStringLiteral("Não foi possível gravar \"%1\": %2").arg(fileName, f.errorString()).toStdString());
    f.write(text.toUtf8() + "\r\n");
    if (!f.commit())
        throw std::runtime_error(
                QStringLiteral("Não foi possível gravar \"%1\": %2").arg(fileName, f.errorString()).toStdString());
}

} // namespace report

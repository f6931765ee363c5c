#pragma once
// Data reaches templates only through named pipelines.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace report {

enum class FieldType { String, Integer, Float, Currency, Boolean, Date, Time, DateTime, Memo, Image };
QString toString(FieldType);

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;
};

class Pipeline
{
public:
    explicit Pipeline(QString name = {}) : m_name(std::move(name)) { }
    virtual ~Pipeline() = default;
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    QString name() const { return m_name; }
    void setName(const QString &n) { m_name = n; }

    virtual QList<FieldDef> fields() const = 0;
    // Whether the host filled it for this report: the designer offers only those.
    virtual bool hasData() const { return !fields().isEmpty(); }
    // A run opens every pipeline it uses and closes them at its end.
    virtual void open() { }
    virtual void close() { }
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual QVariant value(const QString &field) const = 0; // throws ExpressionError for an unknown field
    // Positions let keep-together look ahead and come back; -1 when not supported.
    virtual qint64 position() const { return -1; }
    virtual void setPosition(qint64) { }

    bool hasField(const QString &field) const;

    // Set by a run while it reads the pipeline: a second run over it meanwhile
    // (a preview asked for again) would move its rows and close it under the first.
    bool inRun() const { return m_inRun; }
    void setInRun(bool on) { m_inRun = on; }

private:
    QString m_name;
    bool m_inRun = false;
};

// Rows held in memory: tests and the designer's preview.
class MemoryPipeline : public Pipeline
{
public:
    MemoryPipeline(const QString &name, QList<FieldDef> fields, QList<QVariantList> rows = {});
    void addRow(const QVariantList &row) { m_rows.append(row); }
    void setRows(QList<QVariantList> rows)
    {
        m_rows = std::move(rows);
        m_cur = 0;
    }
    int rowCount() const { return int(m_rows.size()); }

    QList<FieldDef> fields() const override { return m_fields; }
    void first() override { m_cur = 0; }
    void next() override
    {
        if (m_cur < m_rows.size()) ++m_cur;
    }
    bool eof() const override { return m_cur >= m_rows.size(); }
    QVariant value(const QString &field) const override;
    qint64 position() const override { return m_cur; }
    void setPosition(qint64 p) override { m_cur = qsizetype(p); }

private:
    QList<FieldDef> m_fields;
    QList<QVariantList> m_rows;
    qsizetype m_cur = 0;
};

// A text file read line by line, each line split on a separator into the
// fields in order ("Dados", "Dados1", "Dados2"). Parts beyond the last field
// stay in the last field, so nothing of the line is lost.
class TextPipeline : public Pipeline
{
public:
    explicit TextPipeline(const QString &name = {}, QChar separator = QLatin1Char(','),
                          QList<FieldDef> fields = defaultFields());
    static QList<FieldDef> defaultFields(); // Dados (255), Dados1 (10), Dados2 (10)

    void setFileName(const QString &f) { m_fileName = f; }
    QString fileName() const { return m_fileName; }
    void setSeparator(QChar c) { m_sep = c; }
    QChar separator() const { return m_sep; }
    // Splits one line the way the pipeline does (quotes "..." keep separators).
    QStringList split(const QString &line) const;

    QList<FieldDef> fields() const override { return m_fields; }
    bool hasData() const override { return !m_fileName.isEmpty(); } // its fields are fixed, the file is what fills it
    void open() override; // throws std::runtime_error when the file cannot be read
    void close() override { m_lines.clear(); }
    void first() override { m_cur = 0; }
    void next() override
    {
        if (m_cur < m_lines.size()) ++m_cur;
    }
    bool eof() const override { return m_cur >= m_lines.size(); }
    QVariant value(const QString &field) const override;
    qint64 position() const override { return m_cur; }
    void setPosition(qint64 p) override { m_cur = qsizetype(p); }

    // Rewrites `fileName` with the text as its only line (CR LF ended).
    static void writeLine(const QString &fileName, const QString &text);

private:
    QString m_fileName;
    QChar m_sep;
    QList<FieldDef> m_fields;
    QList<QStringList> m_lines;
    qsizetype m_cur = 0;
};

} // namespace report

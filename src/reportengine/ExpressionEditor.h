#pragma once
// The editor of a text's content in the designer: the text with its
// [expressions], a list of fields, variables and functions to insert by double
// click, and a check on OK that names the fault and where it is.
#include "reportengine/Pipeline.h"

#include <QDialog>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace report {

struct ContentProblem
{
    QString message; // Portuguese, with the position for the user (1-based)
    qsizetype position = 0; // 0-based in the text
};

// Literal text with [expressions]: the syntax, the functions, and the fields of
// the pipelines offered (not checked when none are offered).
std::optional<ContentProblem> checkContent(const QString &text, const std::vector<Pipeline *> &pipes);
// A condition ("visible when", a group's expression): one expression, brackets
// around it optional; empty passes. Totals cannot decide it.
std::optional<ContentProblem> checkCondition(const QString &text, const std::vector<Pipeline *> &pipes);

class ExpressionEditor : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Content, Condition };
    ExpressionEditor(const QString &text, const std::vector<Pipeline *> &pipes, QWidget *parent = nullptr,
                     Mode mode = Mode::Content, const QString &title = QStringLiteral("Texto"));
    QString text() const;
    // What a double click on an item of the list puts at the cursor.
    void insertItem(QTreeWidgetItem *item);

    void accept() override; // only a content that passes the check

private:
    QPlainTextEdit *m_edit = nullptr;
    QTreeWidget *m_items = nullptr;
    QLabel *m_error = nullptr;
    std::vector<Pipeline *> m_pipes;
    Mode m_mode = Mode::Content;
};

} // namespace report

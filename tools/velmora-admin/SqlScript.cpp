#include "SqlScript.h"

#include <QRegularExpression>

namespace dbadmin {
namespace {

// True when the text holds nothing but blanks and comments.
bool onlyComments(const QString &s)
{
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            return false;
        }
    }
    return true;
}

void addStatement(QList<ScriptStatement> &out, QString text, int line, QString &terminator)
{
    if (onlyComments(text)) return;
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commit(QStringLiteral("^\\s*COMMIT(\\s+WORK)?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Leading comments stay out of the statement so the line number points at it.
    int start = 0;
    while (start < text.size()) {
        if (text[start].isSpace()) {
            if (text[start] == '\n') ++line;
            ++start;
        } else if (text.mid(start, 2) == QLatin1String("--")) {
            while (start < text.size() && text[start] != '\n')
                ++start;
        } else if (text.mid(start, 2) == QLatin1String("/*")) {
            const int end = text.indexOf(QLatin1String("*/"), start + 2);
            const int stop = end < 0 ? text.size() : end + 2;
            line += text.mid(start, stop - start).count('\n');
            start = stop;
        } else {
            break;
        }
    }
    text = text.mid(start).trimmed();
    if (const auto m = setTerm.match(text); m.hasMatch()) {
        terminator = m.captured(1);
        return;
    }
    ScriptStatement st;
    st.line = line;
    if (commit.match(text).hasMatch()) {
        st.kind = ScriptStatement::Kind::Commit;
    } else {
        st.text = text;
    }
    out.append(st);
}

} // namespace

QList<ScriptStatement> splitScript(const QString &script)
{
    QList<ScriptStatement> out;
    QString terminator = QStringLiteral(";");
    QString current;
    int line = 1;
    int startLine = 1;
    const int n = script.size();
    int i = 0;
    while (i < n) {
        const QChar c = script[i];
        if (c == '\'' || c == '"') {
            // Quoted text; a doubled quote stays inside.
            int j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const int stop = j < n ? j + 1 : n;
            const QString piece = script.mid(i, stop - i);
            line += piece.count('\n');
            current += piece;
            i = stop;
        } else if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            int j = i;
            while (j < n && script[j] != '\n')
                ++j;
            current += script.mid(i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            const QString piece = script.mid(i, stop - i);
            line += piece.count('\n');
            current += piece;
            i = stop;
        } else if (script.mid(i, terminator.size()) == terminator) {
            addStatement(out, current, startLine, terminator);
            current.clear();
            i += terminator.size();
            startLine = line;
        } else {
            if (c == '\n') ++line;
            current += c;
            ++i;
        }
    }
    addStatement(out, current, startLine, terminator);
    return out;
}

} // namespace dbadmin

#include "sql/NamedParams.h"

#include <QRegularExpression>

namespace sql::detail {
namespace {
bool identChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}
bool identStart(QChar c)
{
    return (c.isLetter() && c.unicode() < 128) || c == u'_';
}

// First keywords of the statement, comments skipped.
QString leadingWords(const QString &s)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    int words = 0;
    while (i < n && words < 2) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        if (s.mid(i, 2) == u"--") {
            while (i < n && s[i] != u'\n')
                ++i;
            continue;
        }
        if (s.mid(i, 2) == u"/*") {
            const qsizetype e = s.indexOf(u"*/", i + 2);
            i = e < 0 ? n : e + 2;
            continue;
        }
        qsizetype j = i;
        while (j < n && identChar(s[j]))
            ++j;
        if (j == i) break;
        out += s.mid(i, j - i).toUpper() + u' ';
        ++words;
        i = j;
    }
    return out;
}
} // namespace

ParsedSql parseNamedParams(const QString &sql)
{
    ParsedSql r;
    const QString lead = leadingWords(sql);
    if (lead.startsWith(u"EXECUTE BLOCK") || lead.startsWith(u"CREATE ") || lead.startsWith(u"ALTER ") ||
        lead.startsWith(u"RECREATE ")) {
        r.text = sql;
        r.passThrough = true;
        return r;
    }
    const qsizetype n = sql.size();
    r.text.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // q'{...}' literal
        if ((c == u'q' || c == u'Q') && i + 2 < n && sql[i + 1] == u'\'' && (i == 0 || !identChar(sql[i - 1]))) {
            const QChar open = sql[i + 2];
            const QChar close = open == u'('   ? u')'
                                : open == u'[' ? u']'
                                : open == u'{' ? u'}'
                                : open == u'<' ? u'>'
                                               : open;
            qsizetype j = i + 3;
            while (j + 1 < n && !(sql[j] == close && sql[j + 1] == u'\''))
                ++j;
            j = qMin(n, j + 2);
            r.text += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                ++j; // a doubled quote just closes and reopens
            j = qMin(n, j + 1);
            r.text += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0) j = n;
            r.text += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(u"*/", i + 2);
            j = j < 0 ? n : j + 2;
            r.text += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u':' && i + 1 < n && identStart(sql[i + 1]) && (i == 0 || !identChar(sql[i - 1]))) {
            qsizetype j = i + 1;
            while (j < n && identChar(sql[j]))
                ++j;
            r.positions << sql.mid(i + 1, j - i - 1).toUpper();
            r.text += u'?';
            i = j;
            continue;
        }
        r.text += c;
        ++i;
    }
    return r;
}

} // namespace sql::detail

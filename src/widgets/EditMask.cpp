/*
 * Converts a Delphi mask string into a Qt input mask and a per-position map of typed and literal
 * characters, then uses that map to read the value to store back out of the shown text. Separately
 * parses and formats the day/month/year text of masked date fields, placing two-digit years within
 * a window set by a reference date.
 */
#include "widgets/EditMask.h"

#include <QRegularExpression>

EditMask EditMask::fromDelphi(const QString &delphiMask)
{
    EditMask m;
    // An empty mask gives an empty EditMask: no Qt mask and no kinds.
    if (delphiMask.isEmpty()) return m;
    const QStringList parts = delphiMask.split(QLatin1Char(';'));
    QString src = parts.value(0);
    // Only "0" drops literals; an empty second part keeps them.
    if (parts.size() > 1) m.saveLiterals = parts[1].trimmed() != QLatin1String("0");
    // The third part's first character becomes the blank; an empty third part keeps '_'.
    if (parts.size() > 2 && !parts[2].isEmpty()) m.blank = parts[2].at(0);

    QString out;
    // Each Delphi character adds one shown position (and one 'M' or 'L' to kinds) except '!', '>'
    // and '<', which add none, so kinds has one entry per shown character. Example: "!99/99/9999"
    // gives "00/00/0000" and kinds "MMLMMLMMMM".
    for (qsizetype i = 0; i < src.size(); ++i) {
        const QChar c = src[i];
        switch (c.unicode()) {
        case '!':
            break;
        case '0':
            out += QLatin1Char('9');
            m.kinds += QLatin1Char('M');
            break;
        case '9':
            out += QLatin1Char('0');
            m.kinds += QLatin1Char('M');
            break;
        case 'C':
            out += QLatin1Char('X');
            m.kinds += QLatin1Char('M');
            break;
        case 'c':
            out += QLatin1Char('x');
            m.kinds += QLatin1Char('M');
            break;
        case '#':
        case 'L':
        case 'l':
        case 'A':
        case 'a':
            out += c;
            m.kinds += QLatin1Char('M');
            break;
        case '>':
        case '<':
            out += c;
            break;
        case '\\':
            // The escaped character is a literal, re-escaped only if Qt would read it as a mask
            // character; a lone trailing backslash is dropped.
            if (i + 1 < src.size()) {
                const QChar lit = src[++i];
                if (QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\").contains(lit)) out += QLatin1Char('\\');
                out += lit;
                m.kinds += QLatin1Char('L');
            }
            break;
        default:
            // a literal; Qt mask characters used as literals need escaping
            if (QStringLiteral("AaNnXx90Dd#HhBb{}[]").contains(c)) out += QLatin1Char('\\');
            out += c;
            m.kinds += QLatin1Char('L');
        }
    }
    // A mask without positions ("!", ">") is no mask: Qt would show the text
    // without matching kinds, or take no text at all.
    if (!m.kinds.isEmpty()) m.qtMask = out + QLatin1Char(';') + m.blank;
    // For "!99/99/9999;1;_" this gives qtMask "00/00/0000;_".
    return m;
}

bool EditMask::isBlank(const QString &shown) const
{
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Positions past the mask count as editable, and a space counts as blank as well as the
        // blank character.
        const bool editable = i >= kinds.size() || kinds[i] == QLatin1Char('M');
        if (editable && shown[i] != blank && shown[i] != QLatin1Char(' ')) return false;
    }
    return true;
}

QString EditMask::value(const QString &shown) const
{
    // An all-blank field stores an empty string, not spaces.
    if (isBlank(shown)) return QString();
    QString out;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const bool editable = i >= kinds.size() || kinds[i] == QLatin1Char('M');
        // With saveLiterals false, shown "05/01/2009" under kinds "MMLMMLMMMM" stores "05012009".
        if (!editable && !saveLiterals) continue;
        out += shown[i] == blank ? QLatin1Char(' ') : shown[i];
    }
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

bool EditMask::isDateMask(const QString &delphiMask)
{
    // Accepts an optional '!', then positions of '0' or '9' in a 2/2/2 or 2/2/4 layout, then any
    // ";..." suffix; "99/99/999" does not match.
    static const QRegularExpression re(QStringLiteral("^!?[09]{2}/[09]{2}/([09]{2}|[09]{4})(;.*)?$"));
    return re.match(delphiMask).hasMatch();
}

MaskedDate ParseMaskedDate(const QString &text, const QDate &today, YearDigits digits)
{
    MaskedDate r;
    QString t = text;
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Blanks and slashes are stripped only for this test, so "__/__/____" is Empty with no
    // message.
    if (t.remove(QLatin1Char('/')).trimmed().isEmpty()) return r; // Empty

    static const QRegularExpression re(
            QStringLiteral("^\\s*(\\d{1,2})\\s*/\\s*(\\d{1,2})\\s*/\\s*(\\d{2}|\\d{4})\\s*$"));
    // Matching uses the text with '_' as spaces and slashes kept; the \s* in the pattern lets
    // "5_/01/2009" read as day 5.
    QString clean = text;
    clean.replace(QLatin1Char('_'), QLatin1Char(' '));
    const auto m = re.match(clean);
    r.state = MaskedDate::State::Invalid;
    const QString shown = text.trimmed();
    // Under YearDigits::Four, "05/01/09" is Invalid even though the two-digit form otherwise
    // parses.
    if (!m.hasMatch() || (digits == YearDigits::Four && m.captured(3).size() != 4)) {
        r.message = QStringLiteral("'%1' não é uma data válida").arg(shown);
        return r;
    }
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2) {
        // With today in 2050, base is 2000: "00" gives 2000, "99" gives 2099, so years run from 50
        // back to 49 ahead; a year below base moves up a century.
        const int base = today.year() - 50;
        year = base - base % 100 + year;
        if (year < base) year += 100;
    }
    const QDate d(year, month, day);
    // QDate rejects days past the month's end, 29 February in a non-leap year, and months 0 or 13,
    // giving the same message as a malformed text.
    if (!d.isValid()) {
        r.message = QStringLiteral("'%1' não é uma data válida").arg(shown);
        return r;
    }
    r.state = MaskedDate::State::Valid;
    r.date = d;
    return r;
}

QString FormatMaskedDate(const QDate &date, bool twoDigitYear)
{
    // An invalid date, such as a cleared field's, gives an empty string.
    if (!date.isValid()) return QString();
    return date.toString(twoDigitYear ? QStringLiteral("dd/MM/yy") : QStringLiteral("dd/MM/yyyy"));
}

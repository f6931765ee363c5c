#pragma once

#include <QDate>
#include <QString>

// Delphi-style edit masks ("!99/99/9999;1;_": mask; save literals; blank
// character) mapped onto QLineEdit input masks, and the date rules of the
// masked date fields.
struct EditMask
{
    QString qtMask; // for QLineEdit::setInputMask, blank included ("00/00/0000;_")
    bool saveLiterals = true;
    QChar blank = QLatin1Char('_');

    QString kinds; // per shown position: 'M' typed by the user, 'L' a literal

    bool isEmpty() const { return qtMask.isEmpty(); }

    // Nothing typed: every editable position of the shown text is blank.
    bool isBlank(const QString &shown) const;
    // The value to store from the shown text: literals kept or dropped as
    // the mask says, blanks as spaces, trailing blanks trimmed; "" when blank.
    QString value(const QString &shown) const;

    // Delphi '0' (required digit) is Qt '9' and Delphi '9' (optional digit)
    // is Qt '0'; L/l/A/a, '>' '<' and '\' mean the same; C/c become X/x; the
    // leading '!' (blank handling) has no Qt equivalent and is dropped.
    static EditMask fromDelphi(const QString &delphiMask);

    // True for the date masks: two-digit day and month and a two- or four-digit year.
    static bool isDateMask(const QString &delphiMask);
};

// Masked date text ("dd/mm/yyyy" or "dd/mm/yy", blanks as '_' or ' ').
struct MaskedDate
{
    enum class State { Empty, Valid, Invalid };
    State state = State::Empty;
    QDate date;
    QString message; // for Invalid: a sentence the user understands
};

// Which years a date field takes: "!99/99/99" and "!99/99/9999" fields both
// read "dd/mm/yy" and "dd/mm/yyyy"; the date windows ("!99/99/9999" only) want
// all four digits.
enum class YearDigits { TwoOrFour, Four };

// Reads the text of a masked date field; the one parser of typed dates. All
// blanks: Empty. A two-digit year falls within the 100 years around `today`
// (50 back, 49 ahead).
MaskedDate ParseMaskedDate(const QString &text, const QDate &today = QDate::currentDate(),
                           YearDigits digits = YearDigits::TwoOrFour);

// "05/01/2009" or, with twoDigitYear, "05/01/09".
QString FormatMaskedDate(const QDate &date, bool twoDigitYear = false);

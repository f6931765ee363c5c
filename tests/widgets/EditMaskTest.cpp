#include "widgets/EditMask.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(EditMask, MapsDelphiMasksOntoQtInputMasks)
{
    struct
    {
        const char *delphi;
        const char *qt;
        bool saveLiterals;
    } cases[] = {
            {"!99/99/9999;1;_", "00/00/0000;_", true},
            {"!99/99/00;1;_", "00/00/99;_", true},
            {"99999-999;0;_", "00000-000;_", false},
            {"(99)9999-9999;1; ", "(00)0000-0000; ", true},
            {">LL;1;_", ">LL;_", true},
    };
    for (const auto &c : cases) {
        const EditMask m = EditMask::fromDelphi(QString::fromLatin1(c.delphi));
        EXPECT_EQ(m.qtMask, QString::fromLatin1(c.qt)) << c.delphi;
        EXPECT_EQ(m.saveLiterals, c.saveLiterals) << c.delphi;
    }
    EXPECT_TRUE(EditMask::fromDelphi(QString()).isEmpty());
    // Masks without a single position are no mask: the edit takes free text
    // and stores it as typed.
    for (const char *none : {"!", "!;1;_", ">", "<>;0; "}) {
        const EditMask m = EditMask::fromDelphi(QString::fromLatin1(none));
        EXPECT_TRUE(m.isEmpty()) << none;
        QLineEdit edit;
        edit.setInputMask(m.qtMask);
        edit.setText(QStringLiteral("12/03/2026 José"));
        EXPECT_EQ(m.value(edit.displayText()), QStringLiteral("12/03/2026 José")) << none;
    }
    EXPECT_TRUE(EditMask::isDateMask(QStringLiteral("!99/99/9999;1;_")));
    EXPECT_TRUE(EditMask::isDateMask(QStringLiteral("!99/99/00;1;_")));
    EXPECT_FALSE(EditMask::isDateMask(QStringLiteral("99999-999;0;_")));
}

TEST(EditMask, ValueKeepsOrDropsLiteralsAndBlankIsEmpty)
{
    QLineEdit edit;
    const EditMask cep = EditMask::fromDelphi(QStringLiteral("99999-999;0;_"));
    edit.setInputMask(cep.qtMask);
    EXPECT_EQ(cep.value(edit.displayText()), QString());
    QTest::keyClicks(&edit, QStringLiteral("01310100"));
    EXPECT_EQ(cep.value(edit.displayText()), QStringLiteral("01310100"));

    const EditMask date = EditMask::fromDelphi(QStringLiteral("!99/99/9999;1;_"));
    edit.setInputMask(date.qtMask);
    edit.clear();
    EXPECT_TRUE(date.isBlank(edit.displayText()));
    QTest::keyClicks(&edit, QStringLiteral("05012009"));
    EXPECT_EQ(date.value(edit.displayText()), QStringLiteral("05/01/2009"));
}

TEST(MaskedDate, ParsesTypedDatesAndRefusesImpossibleOnes)
{
    const QDate today(2026, 6, 15);
    struct
    {
        const char *text;
        MaskedDate::State state;
        QDate date;
    } cases[] = {
            {"05/01/2009", MaskedDate::State::Valid, QDate(2009, 1, 5)},
            {"29/02/2024", MaskedDate::State::Valid, QDate(2024, 2, 29)},
            {"31/02/2010", MaskedDate::State::Invalid, QDate()},
            {"29/02/2023", MaskedDate::State::Invalid, QDate()},
            {"00/01/2010", MaskedDate::State::Invalid, QDate()},
            {"12/13/2010", MaskedDate::State::Invalid, QDate()},
            {"1_/01/2010", MaskedDate::State::Valid, QDate(2010, 1, 1)},
            {"__/__/____", MaskedDate::State::Empty, QDate()},
            {"  /  /    ", MaskedDate::State::Empty, QDate()},
            {"05/01/__", MaskedDate::State::Invalid, QDate()},
            {"05/01/09", MaskedDate::State::Valid, QDate(2009, 1, 5)}, // two-digit years: 1976..2075
            {"05/01/75", MaskedDate::State::Valid, QDate(2075, 1, 5)},
            {"05/01/76", MaskedDate::State::Valid, QDate(1976, 1, 5)},
    };
    for (const auto &c : cases) {
        const MaskedDate d = ParseMaskedDate(QString::fromLatin1(c.text), today);
        EXPECT_EQ(d.state, c.state) << c.text;
        EXPECT_EQ(d.date, c.date) << c.text;
        if (c.state == MaskedDate::State::Invalid) {
            EXPECT_TRUE(d.message.contains(QStringLiteral("não é uma data válida"))) << c.text;
        }
    }
    EXPECT_EQ(FormatMaskedDate(QDate(2009, 1, 5)), QStringLiteral("05/01/2009"));
    EXPECT_EQ(FormatMaskedDate(QDate(2009, 1, 5), true), QStringLiteral("05/01/09"));
}

// The date windows ("!99/99/9999" fields, such as the base date of the
// instalments) take real dates with all four digits of the year only.
TEST(MaskedDate, FourDigitFieldsTakeRealDatesOnly)
{
    const QDate today(2026, 6, 15);
    auto parse = [&](const char *text) { return ParseMaskedDate(QString::fromUtf8(text), today, YearDigits::Four); };
    EXPECT_EQ(parse("29/02/2028").date, QDate(2028, 2, 29));
    EXPECT_EQ(parse("29/02/2028").state, MaskedDate::State::Valid);
    EXPECT_EQ(parse(" 05/03/2026 ").date, QDate(2026, 3, 5));
    for (const char *bad : {"29/02/2027", "31/04/2026", "1a/02/2026", "10/01/26", "00/01/2026", "10/01/26__"})
        EXPECT_EQ(parse(bad).state, MaskedDate::State::Invalid) << bad;
    for (const char *blank : {"__/__/____", ""})
        EXPECT_EQ(parse(blank).state, MaskedDate::State::Empty) << blank;
}

} // namespace

// Edit masks and masked dates on arbitrary text. Input: mask, a 0 byte, text.
// The Delphi mask is applied to a real QLineEdit as the data-aware edit does;
// the stored value and the date reading must hold their rules.
#include "FuzzSupport.h"

#include "widgets/EditMask.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QString mask = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString text = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));

    const EditMask m = EditMask::fromDelphi(mask);
    fuzz::check(m.isEmpty() == m.kinds.isEmpty(), "a mask without positions", mask);
    static QLineEdit *edit = new QLineEdit;
    edit->setInputMask(m.qtMask);
    edit->setText(text);
    edit->setCursorPosition(0);
    edit->insert(text.left(64)); // as if typed over the start
    const QString shown = edit->displayText();
    if (!m.isEmpty()) {
        // one kind per shown position, or value() reads literals as typed text
        fuzz::check(m.kinds.size() == shown.size(), "kinds vs shown positions",
                    mask + " -> " + m.qtMask + " shows '" + shown + "' kinds " + m.kinds);
        const QString value = m.value(shown);
        fuzz::check(m.isBlank(shown) == value.isEmpty(), "blank vs value", mask + ": " + shown);
        fuzz::check(!value.endsWith(QLatin1Char(' ')), "trailing blank", value);
    }
    (void)EditMask::isDateMask(mask);

    const MaskedDate d = ParseMaskedDate(text, QDate(2026, 3, 15));
    switch (d.state) {
    case MaskedDate::State::Empty:
        fuzz::check(d.message.isEmpty(), "empty date with a message");
        break;
    case MaskedDate::State::Valid: {
        fuzz::check(d.date.isValid(), "valid date not valid", text);
        const MaskedDate back = ParseMaskedDate(FormatMaskedDate(d.date), QDate(2026, 3, 15));
        fuzz::check(back.state == MaskedDate::State::Valid && back.date == d.date, "date round trip", text);
        break;
    }
    case MaskedDate::State::Invalid:
        fuzz::check(!d.message.isEmpty(), "invalid date without a message", text);
        break;
    }
    return 0;
}

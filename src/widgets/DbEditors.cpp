#include "widgets/DbEditors.h"

#include "widgets/ErrorDisplay.h"

#include "money/Money.h"
#include "sql/DataSource.h"
#include "sql/Field.h"
#include "sql/Query.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

// Validation runs when the focus moves to another control of the program,
// not when another window (a message box, another program) takes it.
bool isLeavingToAnotherControl(QFocusEvent *event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

bool isDateField(const sql::Field &f)
{
    return f.type() == sql::FieldType::Date || f.type() == sql::FieldType::Timestamp;
}

// Free text: an emptied box stores null, like a cleared edit.
bool writeTextOrNull(FieldLink &link, const QString &text)
{
    return link.write([&](sql::Field &f) {
        if (text.isEmpty())
            f.clear();
        else
            f.setAsString(text);
    });
}

} // namespace

// ---------------------------------------------------------------- DbEdit

DbEdit::DbEdit(QWidget *parent) : DataAwareEditor<QLineEdit>(parent)
{
    m_link.onReload = [this] { reload(); };
    m_link.onUpdateData = [this] { return updateData(); };
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited(); });
    connect(this, &QLineEdit::returnPressed, this, [this] { updateData(); });
}

DbEdit::DbEdit(sql::DataSource *source, const QString &fieldName, QWidget *parent) : DbEdit(parent)
{
    m_link.setFieldName(fieldName);
    m_link.setDataSource(source);
}

void DbEdit::setEditMask(const QString &delphiMask)
{
    m_mask = delphiMask;
    applyMask();
    reload();
}

QString DbEdit::editMask() const
{
    return currentMask();
}

QString DbEdit::currentMask() const
{
    if (!m_mask.isEmpty()) return m_mask;
    if (sql::Field *f = m_link.field()) return f->editMask();
    return QString();
}

void DbEdit::applyMask()
{
    const QString mask = currentMask();
    if (mask == m_appliedMask) return;
    m_appliedMask = mask;
    const auto guard = loading();
    setInputMask(EditMask::fromDelphi(mask).qtMask);
}

QString DbEdit::fieldText(sql::Field &field, bool forEditing) const
{
    if (isDateField(field)) {
        const QString mask = currentMask().section(QLatin1Char(';'), 0, 0);
        return FormatMaskedDate(field.asDate(), !mask.isEmpty() && mask.section(QLatin1Char('/'), 2).size() == 2);
    }
    // formatted while only shown, plain while typed in
    if (!forEditing && !field.displayFormat().isEmpty()) return field.displayText();
    QString text = field.asString();
    if (field.type() == sql::FieldType::Double || field.type() == sql::FieldType::Numeric)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

void DbEdit::reload()
{
    if (m_inUpdate) return;
    if (m_modified && m_link.editing()) return; // what the user typed wins until it is written or the edit ends
    applyMask();
    {
        const auto guard = loading();
        sql::Field *f = m_link.field();
        if (f) {
            applyValidator(*f);
            setText(f->isNull() ? QString() : fieldText(*f, hasFocus()));
            if (f->size() > 0 && (f->type() == sql::FieldType::String || f->type() == sql::FieldType::FixedChar) &&
                inputMask().isEmpty())
                setMaxLength(f->size());
        } else if (m_link.dataSource()) {
            clear();
        }
    }
    m_modified = false;
}

void DbEdit::applyValidator(const sql::Field &field)
{
    if (m_ownValidator || !inputMask().isEmpty()) return;
    // numbers take only what makes a number; the rest stays free text
    int kind = 0;
    if (field.type() == sql::FieldType::Integer || field.type() == sql::FieldType::BigInt)
        kind = 1;
    else if (field.type() == sql::FieldType::Double || field.type() == sql::FieldType::Numeric)
        kind = 2;
    if (kind == m_validatorKind) return;
    m_validatorKind = kind;
    if (kind == 0) {
        setValidator(nullptr);
        return;
    }
    static const QRegularExpression integer(QStringLiteral("^-?\\d*$"));
    static const QRegularExpression decimal(QStringLiteral("^-?\\d*([.,]\\d*)?$"));
    setValidator(new QRegularExpressionValidator(kind == 1 ? integer : decimal, this));
}

void DbEdit::reset()
{
    m_modified = false;
    reload();
}

bool DbEdit::writeText(sql::Field &field, const QString &text, QString *message)
{
    if (isDateField(field)) {
        // a date column typed in a plain edit follows the masked date rules
        const MaskedDate d = ParseMaskedDate(text);
        if (d.state == MaskedDate::State::Invalid) {
            *message = d.message;
            return false;
        }
        if (d.state == MaskedDate::State::Empty)
            field.clear();
        else if (field.type() == sql::FieldType::Timestamp)
            field.setValue(QDateTime(d.date, QTime(0, 0)));
        else
            field.setValue(d.date);
        return true;
    }
    if (text.isEmpty())
        field.clear();
    else
        field.setAsString(text);
    return true;
}

bool DbEdit::updateData()
{
    if (!m_modified || m_inUpdate) return true;
    sql::Field *f = m_link.field();
    if (!f) return true;
    QString text = this->text();
    if (!inputMask().isEmpty()) text = EditMask::fromDelphi(m_appliedMask).value(displayText());
    QString message;
    bool ok = true;
    bool written = false;
    {
        const QScopedValueRollback guard(m_inUpdate, true);
        written = m_link.write([&](sql::Field &field) { ok = writeText(field, text, &message); });
    }
    if (!written || !ok) {
        if (!message.isEmpty()) ShowError(message);
        // keep the typed text and the focus so the user can correct it
        setFocus(Qt::OtherFocusReason);
        selectAll();
        return false;
    }
    m_modified = false;
    // show the value as the field keeps it (formatted when not focused)
    reload();
    return true;
}

void DbEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!m_modified && m_link.active()) {
        reload(); // the editing form of the value
        if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
            event->reason() == Qt::OtherFocusReason)
            QTimer::singleShot(0, this, [this] {
                if (hasFocus()) selectAll();
            });
    }
}

void DbEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (isLeavingToAnotherControl(event)) {
        if (m_modified)
            updateData();
        else if (m_link.active())
            reload(); // the display form of the value
    }
}

void DbEdit::keyPressEvent(QKeyEvent *event)
{
    // Esc drops what was typed in this control before the form sees it
    if (event->key() == Qt::Key_Escape && m_modified) {
        reset();
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------- DbDateEdit

DbDateEdit::DbDateEdit(QWidget *parent) : DbEdit(parent)
{
    setEditMask(QStringLiteral("!99/99/9999;1;_"));
}

DbDateEdit::DbDateEdit(sql::DataSource *source, const QString &fieldName, QWidget *parent) : DbDateEdit(parent)
{
    m_link.setFieldName(fieldName);
    m_link.setDataSource(source);
}

bool DbDateEdit::twoDigitYear() const
{
    const QString mask = currentMask();
    const QString body = mask.section(QLatin1Char(';'), 0, 0);
    return body.section(QLatin1Char('/'), 2).size() == 2;
}

MaskedDate DbDateEdit::typedDate() const
{
    return ParseMaskedDate(displayText());
}

void DbDateEdit::setDate(const QDate &date)
{
    const auto guard = loading();
    setText(FormatMaskedDate(date, twoDigitYear()));
}

bool DbDateEdit::writeText(sql::Field &field, const QString &text, QString *message)
{
    if (isDateField(field)) return DbEdit::writeText(field, text, message);
    // a date kept in a text column: still only real dates get in
    const MaskedDate d = typedDate();
    if (d.state == MaskedDate::State::Invalid) {
        *message = d.message;
        return false;
    }
    if (d.state == MaskedDate::State::Empty)
        field.clear();
    else
        field.setAsString(FormatMaskedDate(d.date, twoDigitYear()));
    return true;
}

QString DbDateEdit::fieldText(sql::Field &field, bool forEditing) const
{
    return DbEdit::fieldText(field, forEditing);
}

// ---------------------------------------------------------------- DbMoneyEdit

namespace {

// What may be typed on the way to an amount; the whole is checked by the money rule.
const QRegularExpression &moneyKeys()
{
    static const QRegularExpression re(QStringLiteral("^-?[0-9.,]*$"));
    return re;
}

// The held value (four decimals, half to even) of a double, for editing.
QString plainNumber(double v)
{
    const auto held = money::held(v);
    return held ? money::plainText(*held) : QString::number(v, 'g', 15);
}

} // namespace

DbMoneyEdit::DbMoneyEdit(QWidget *parent) : DbEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ownValidator = true;
    setValidator(new QRegularExpressionValidator(moneyKeys(), this));
}

DbMoneyEdit::DbMoneyEdit(sql::DataSource *source, const QString &fieldName, QWidget *parent) : DbMoneyEdit(parent)
{
    m_link.setFieldName(fieldName);
    m_link.setDataSource(source);
}

void DbMoneyEdit::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & Qt::KeypadModifier) && event->text() == QLatin1String(".")) {
        // the keypad's decimal key is the decimal point; the "." of the letters groups thousands
        QKeyEvent replaced(event->type(), Qt::Key_Comma, event->modifiers(), QString(decimalSeparator()),
                           event->isAutoRepeat(), ushort(event->count()));
        DbEdit::keyPressEvent(&replaced);
        event->setAccepted(replaced.isAccepted());
        return;
    }
    DbEdit::keyPressEvent(event);
}

std::optional<money::Held> DbMoneyEdit::parse(const QString &typed, int maxDecimals, QString *message)
{
    const QString t = typed.trimmed();
    QString said;
    std::optional<money::Held> out;
    if (t.isEmpty()) {
        // nothing typed: no amount, nothing to say
    } else if (const auto decimal = money::decimalOfTyped(t); !decimal) {
        said = QStringLiteral("\"%1\" não é um valor válido.\n\nDigite o valor com vírgula antes dos centavos, "
                              "como 1.234,56 ou 1234,56; o ponto só separa os milhares.")
                       .arg(t);
    } else if (maxDecimals >= 0 && money::typedDecimals(t) > maxDecimals) {
        said = QStringLiteral("\"%1\" tem mais de %2 casas decimais.\n\nDigite o valor em reais e centavos, "
                              "como 1.234,56.")
                       .arg(t)
                       .arg(maxDecimals);
    } else if (!(out = money::toScaled(*decimal, money::kHeldScale, money::Rounding::HalfEven))) {
        said = QStringLiteral("\"%1\" é grande demais para um valor.").arg(t);
    }
    if (message) *message = said;
    return out;
}

std::optional<money::Held> DbMoneyEdit::amount(QString *message) const
{
    return parse(text(), m_maxDecimals, message);
}

std::optional<double> DbMoneyEdit::value() const
{
    const auto held = amount();
    if (!held) return std::nullopt;
    return money::toDouble(*held);
}

bool DbMoneyEdit::writeText(sql::Field &field, const QString &text, QString *message)
{
    if (text.trimmed().isEmpty()) {
        field.clear();
        return true;
    }
    const auto held = parse(text, m_maxDecimals, message);
    if (!held) return false;
    // A double column holds the amount at four decimals; a NUMERIC column
    // rounds it to its own scale.
    if (field.type() == sql::FieldType::Double)
        field.setValue(money::toDouble(*held));
    else
        field.setAsString(money::plainText(*held));
    return true;
}

QString DbMoneyEdit::fieldText(sql::Field &field, bool forEditing) const
{
    if (!forEditing) {
        // money reads as money even where the field was given no display format
        if (field.displayFormat().isEmpty() && !field.isNull()) return money::display(field.asDouble());
        return field.displayText();
    }
    QString s;
    if (field.type() == sql::FieldType::Numeric || field.type() == sql::FieldType::Integer ||
        field.type() == sql::FieldType::BigInt)
        s = field.asString();
    else
        s = plainNumber(field.asDouble());
    s.replace(QLatin1Char('.'), decimalSeparator());
    return s;
}

// ---------------------------------------------------------------- DbMemo

DbMemo::DbMemo(QWidget *parent) : DataAwareEditor<QPlainTextEdit>(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_link.onReload = [this] { reload(); };
    m_link.onUpdateData = [this] { return updateData(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] { userEdited(); });
}

DbMemo::DbMemo(sql::DataSource *source, const QString &fieldName, QWidget *parent) : DbMemo(parent)
{
    m_link.setFieldName(fieldName);
    m_link.setDataSource(source);
}

void DbMemo::reload()
{
    if (m_modified && m_link.editing()) return; // the user's text wins until it is written or the edit ends
    {
        const auto guard = loading();
        sql::Field *f = m_link.field();
        setPlainText(f && !f->isNull() ? f->asString() : QString());
    }
    m_modified = false;
}

bool DbMemo::updateData()
{
    if (!m_modified) return true;
    const QString text = toPlainText();
    const bool ok = writeTextOrNull(m_link, text);
    if (ok) m_modified = false;
    return ok;
}

void DbMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (isLeavingToAnotherControl(event)) updateData();
}

// ---------------------------------------------------------------- DbCheckBox

DbCheckBox::DbCheckBox(const QString &text, QWidget *parent) : DataAwareEditor<QCheckBox>(text, parent)
{
    m_link.onReload = [this] { reload(); };
    connect(this, &QCheckBox::clicked, this, &DbCheckBox::userToggled);
}

DbCheckBox::DbCheckBox(const QString &text, sql::DataSource *source, const QString &fieldName,
                       const QString &valueChecked, const QString &valueUnchecked, QWidget *parent)
    : DbCheckBox(text, parent)
{
    m_checked = valueChecked;
    m_unchecked = valueUnchecked;
    m_link.setFieldName(fieldName);
    m_link.setDataSource(source);
}

void DbCheckBox::setValues(const QString &checked, const QString &unchecked)
{
    m_checked = checked;
    m_unchecked = unchecked;
    reload();
}

void DbCheckBox::reload()
{
    const auto guard = loading();
    sql::Field *f = m_link.field();
    setChecked(f && !f->isNull() && f->asString().trimmed() == m_checked);
}

void DbCheckBox::userToggled(bool on)
{
    if (m_loading || !m_link.active()) return;
    const QString v = on ? m_checked : m_unchecked;
    if (!m_link.write([&](sql::Field &f) { f.setAsString(v); })) reload();
}

// ---------------------------------------------------------------- DbRadioGroup

DbRadioGroup::DbRadioGroup(const QString &title, QWidget *parent) : DataAwareEditor<QGroupBox>(title, parent)
{
    m_group = new QButtonGroup(this);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(8, 4, 8, 4);
    m_link.onReload = [this] { reload(); };
    connect(m_group, &QButtonGroup::idClicked, this, &DbRadioGroup::userClicked);
}

DbRadioGroup::DbRadioGroup(const QString &title, sql::DataSource *source, const QString &fieldName, QWidget *parent)
    : DbRadioGroup(title, parent)
{
    m_link.setFieldName(fieldName);
    m_link.setDataSource(source);
}

void DbRadioGroup::setItems(const QStringList &items, const QStringList &values, int columns)
{
    for (QAbstractButton *b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    m_values = values;
    columns = qMax(1, columns);
    // Delphi fills column by column
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        m_grid->addWidget(b, rows ? i % rows : 0, rows ? i / rows : i);
    }
    reload();
}

int DbRadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

QString DbRadioGroup::value() const
{
    const int i = itemIndex();
    return i >= 0 ? m_values.value(i) : QString();
}

void DbRadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
        userClicked(index);
    }
}

void DbRadioGroup::reload()
{
    const auto guard = loading();
    sql::Field *f = m_link.field();
    const int idx = f && !f->isNull() ? int(m_values.indexOf(f->asString().trimmed())) : -1;
    m_group->setExclusive(false);
    for (QAbstractButton *b : m_group->buttons())
        b->setChecked(m_group->id(b) == idx);
    m_group->setExclusive(true);
}

void DbRadioGroup::userClicked(int index)
{
    if (m_loading) return;
    if (m_link.active()) {
        const QString v = m_values.value(index);
        if (!m_link.write([&](sql::Field &f) { f.setAsString(v); })) {
            reload();
            return;
        }
    }
    emit clicked(index);
}

// ---------------------------------------------------------------- DbComboBox

DbComboBox::DbComboBox(QWidget *parent) : DataAwareEditor<QComboBox>(parent)
{
    setup();
}

DbComboBox::DbComboBox(sql::DataSource *source, const QString &fieldName, QWidget *parent)
    : DataAwareEditor<QComboBox>(parent)
{
    setup();
    m_link.setFieldName(fieldName);
    m_link.setDataSource(source);
}

void DbComboBox::setup()
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    m_link.onReload = [this] { reload(); };
    m_link.onUpdateData = [this] { return updateData(); };
    auto changed = [this] { userEdited(); };
    connect(lineEdit(), &QLineEdit::textEdited, this, changed);
    connect(this, &QComboBox::activated, this, [this, changed](int) {
        changed();
        updateData();
    });
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { updateData(); });
    // filling the list selects its first item: show the column's text again
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_modified) reload();
    });
}

void DbComboBox::reload()
{
    // what the user typed wins until it is written or the edit ends (another
    // field of the row written first would otherwise wipe it)
    if (m_modified && m_link.editing()) return;
    {
        const auto guard = loading();
        sql::Field *f = m_link.field();
        setEditText(f && !f->isNull() ? f->asString() : QString());
        // the box takes what a text column holds, as DbEdit does
        if (f && f->size() > 0 && (f->type() == sql::FieldType::String || f->type() == sql::FieldType::FixedChar))
            lineEdit()->setMaxLength(f->size());
    }
    m_modified = false;
}

bool DbComboBox::updateData()
{
    if (!m_modified) return true;
    const QString text = currentText();
    const bool ok = writeTextOrNull(m_link, text);
    if (ok) m_modified = false;
    return ok;
}

void DbComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (isLeavingToAnotherControl(event)) updateData();
}

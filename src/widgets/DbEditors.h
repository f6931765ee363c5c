#pragma once

#include "widgets/EditMask.h"
#include "widgets/FieldLink.h"

#include "money/Money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

namespace sql {
class DataSource;
class Field;
} // namespace sql

class QButtonGroup;
class QGridLayout;

// Data-aware editors. Each binds to one column of a DataSource's dataset,
// shows the current row, puts the dataset into edit state on the first
// change and writes the column when the focus leaves it, on Enter, or when
// the form calls UpdateRecord before posting.

// What every data-aware editor holds: its link to the column, whether it is
// showing the field (its own change signals are then not the user's), and
// whether it holds typed text not yet written.
template<typename Widget>
class DataAwareEditor : public Widget
{
public:
    using Widget::Widget;

    void setDataSource(sql::DataSource *source) { m_link.setDataSource(source); }
    void setDataField(const QString &fieldName) { m_link.setFieldName(fieldName); }
    sql::DataSource *dataSource() const { return m_link.dataSource(); }
    QString dataField() const { return m_link.fieldName(); }
    FieldLink &link() { return m_link; }

protected:
    // Shows the field's value (the current row's), dropping nothing typed
    // while the row is being edited.
    virtual void reload() = 0;

    // Marks the editor as showing the field until the guard goes.
    [[nodiscard]] QScopedValueRollback<bool> loading() { return QScopedValueRollback<bool>(m_loading, true); }

    // The user changed what is shown: the row goes into edit state and the
    // text counts as typed. When the row cannot be edited (closed, read-only,
    // refused) the field's value is shown again.
    void userEdited()
    {
        if (m_loading || !m_link.active()) return;
        if (!m_link.edit()) {
            m_modified = false;
            reload();
            return;
        }
        m_modified = true;
    }

    FieldLink m_link;
    bool m_loading = false;
    bool m_modified = false;
};

// A one-line edit. Takes the field's edit mask (Delphi style) unless one is
// set on the editor; also works unbound, as a plain masked edit.
class DbEdit : public DataAwareEditor<QLineEdit>
{
    Q_OBJECT
public:
    explicit DbEdit(QWidget *parent = nullptr);
    DbEdit(sql::DataSource *source, const QString &fieldName, QWidget *parent = nullptr);

    // "!99/99/9999;1;_"; an empty mask falls back to the field's own.
    void setEditMask(const QString &delphiMask);
    QString editMask() const;

    // Writes the text to the field when it was changed. False (and the
    // focus stays here) when the text is refused.
    bool updateData();
    bool isModified() const { return m_modified; }
    // Shows the field's value again, dropping what was typed.
    void reset();

protected:
    // The text written into the field ("" writes null); return false with a
    // message to refuse. Subclasses convert money and dates here.
    virtual bool writeText(sql::Field &field, const QString &text, QString *message);
    // The text shown for the field while focused (edit) or not (display).
    virtual QString fieldText(sql::Field &field, bool forEditing) const;

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    void applyMask();
    void reload() override;
    QString currentMask() const;

    void applyValidator(const sql::Field &field);

    bool m_ownValidator = false; // a subclass chose its own input rule
    int m_validatorKind = -1;
    QString m_mask; // set on the editor
    QString m_appliedMask; // in force
    bool m_inUpdate = false;
};

// A masked date edit: "!99/99/9999;1;_" by default (the cash book uses
// "!99/99/00;1;_"). An impossible date such as 31/02/2010 is refused with a
// clear message; the field keeps its value and the focus stays.
class DbDateEdit : public DbEdit
{
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget *parent = nullptr);
    DbDateEdit(sql::DataSource *source, const QString &fieldName, QWidget *parent = nullptr);

    // The typed date (unbound use): Empty, Valid with the date, or Invalid with a
    // message.
    MaskedDate typedDate() const;
    QDate date() const { return typedDate().date; }
    void setDate(const QDate &date);
    bool twoDigitYear() const;

protected:
    bool writeText(sql::Field &field, const QString &text, QString *message) override;
    QString fieldText(sql::Field &field, bool forEditing) const override;
};

// A money edit. The program's one rule for typed amounts: "," is the decimal
// point and "." only groups thousands ("1.234,56", "1234,56" and "1234" are
// 1.234,56 and 1234,00); anything else is refused with a sentence saying how
// to type it, and what was typed stays. The keypad's decimal key gives ",".
// Shows the field's display format ("###,##0.00") when not focused.
class DbMoneyEdit : public DbEdit
{
    Q_OBJECT
public:
    explicit DbMoneyEdit(QWidget *parent = nullptr);
    DbMoneyEdit(sql::DataSource *source, const QString &fieldName, QWidget *parent = nullptr);

    // Places a typed amount may have: 2 where money is received (centavos);
    // by default any, held at four decimals half to even.
    void setMaxDecimals(int places) { m_maxDecimals = places; }
    int maxDecimals() const { return m_maxDecimals; }

    // Typed text as a held amount by the money rule; nullopt with the
    // sentence to show when it breaks the rule, nullopt and no sentence when
    // it is empty.
    static std::optional<money::Held> parse(const QString &text, int maxDecimals, QString *message);
    // The typed amount (unbound use); nullopt when empty or refused.
    std::optional<money::Held> amount(QString *message = nullptr) const;
    std::optional<double> value() const;

    static QChar decimalSeparator() { return QLatin1Char(','); }

protected:
    bool writeText(sql::Field &field, const QString &text, QString *message) override;
    QString fieldText(sql::Field &field, bool forEditing) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_maxDecimals = -1;
};

// A multi-line text bound to a column (blob text or long varchar).
class DbMemo : public DataAwareEditor<QPlainTextEdit>
{
    Q_OBJECT
public:
    explicit DbMemo(QWidget *parent = nullptr);
    DbMemo(sql::DataSource *source, const QString &fieldName, QWidget *parent = nullptr);
    bool updateData();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void reload() override;
};

// A check box that stores one value when checked and another when not
// ("S"/"N").
class DbCheckBox : public DataAwareEditor<QCheckBox>
{
    Q_OBJECT
public:
    explicit DbCheckBox(const QString &text, QWidget *parent = nullptr);
    DbCheckBox(const QString &text, sql::DataSource *source, const QString &fieldName,
               const QString &valueChecked = QStringLiteral("S"), const QString &valueUnchecked = QStringLiteral("N"),
               QWidget *parent = nullptr);
    void setValues(const QString &checked, const QString &unchecked);

protected:
    void reload() override;

private:
    void userToggled(bool on);
    QString m_checked = QStringLiteral("S");
    QString m_unchecked = QStringLiteral("N");
};

// A captioned group of radio buttons in columns; each item stores its value
// ("Físico" stores "F"). A value matching no item checks none.
class DbRadioGroup : public DataAwareEditor<QGroupBox>
{
    Q_OBJECT
public:
    explicit DbRadioGroup(const QString &title, QWidget *parent = nullptr);
    DbRadioGroup(const QString &title, sql::DataSource *source, const QString &fieldName, QWidget *parent = nullptr);
    void setItems(const QStringList &items, const QStringList &values, int columns = 1);

    int itemIndex() const; // -1 when none
    void setItemIndex(int index); // as a user click: writes the value
    QString value() const;

signals:
    void clicked(int index);

protected:
    void reload() override;

private:
    void userClicked(int index);
    QButtonGroup *m_group;
    QGridLayout *m_grid;
    QStringList m_values;
};

// An editable combo box: free text or a choice from its list (the list is
// filled by the form), written to a text column.
class DbComboBox : public DataAwareEditor<QComboBox>
{
    Q_OBJECT
public:
    explicit DbComboBox(QWidget *parent = nullptr);
    DbComboBox(sql::DataSource *source, const QString &fieldName, QWidget *parent = nullptr);
    bool updateData();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void reload() override;

private:
    void setup();
};

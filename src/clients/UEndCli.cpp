/*
 * Edits one address row of Dm's address dataset in a modal window: street, number, district,
 * complement, a city picked from the cities dataset, postal code and kind. Saving first writes the
 * editors into QEnderecos and checks the kind against the allowed list. It then posts through
 * ClientRecord and accepts only if that post succeeds. Cancel, Esc and closing the window all run
 * cancelAddress before rejecting. Enter moves between fields like Tab.
 */
#include "clients/UEndCli.h"
#include "widgets/Look.h"

#include "clients/ClientRecord.h"
#include "widgets/DbEditors.h"
#include "widgets/DbLookupCombo.h"
#include "widgets/Dialogs.h"
#include "forms/FormsContext.h"
#include "forms/UCaDPadrao.h"
#include "data/UDm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

// These are the only TIPO values accepted. The same list fills the combo and is checked on save,
// so the two stay in step.
QStringList TFEndCli::kinds()
{
    return {QStringLiteral("Cobranca"), QStringLiteral("Comercial"), QStringLiteral("Outros")};
}

TFEndCli::TFEndCli(QWidget *parent) : BorderlessWindow(QStringLiteral("Endereço"), parent)
{
    setObjectName(QStringLiteral("FEndCli"));
    sql::DataSource *ds = &Dm->DsEnderecos;
    EdLogradouro = new DbEdit(ds, QStringLiteral("LOGRADOURO"), body());
    EdNr = new DbEdit(ds, QStringLiteral("NR"), body());
    EdBairro = new DbEdit(ds, QStringLiteral("BAIRRO"), body());
    EdComplemento = new DbEdit(ds, QStringLiteral("COMPLEMENTO"), body());
    // Stores CODCIDADE taken from DsCidade while showing its DESCRICAO. The combo is created
    // without a parent, so it is reparented on the next line.
    EdCidade = LookupCombo(ds, QStringLiteral("CODCIDADE"), &Dm->DsCidade, QStringLiteral("CODCIDADE"),
                           QStringLiteral("DESCRICAO"));
    EdCidade->setParent(body());
    EdCep = new DbEdit(ds, QStringLiteral("CEP"), body());
    EdCep->setEditMask(QStringLiteral("99999-999;0;"));
    CbTipo = new DbComboBox(ds, QStringLiteral("TIPO"), body());
    CbTipo->addItems(kinds());

    auto *grid = new QGridLayout(body());
    // Each logical row uses two grid rows, with the label above the widget. For example, logical
    // row 2 fills grid rows 4 and 5, which is why the buttons go in grid row 6.
    auto place = [&](const QString &label, QWidget *w, int row, int col, int span = 1) {
        grid->addWidget(BoldLabel(label, body()), row * 2, col, 1, span);
        grid->addWidget(w, row * 2 + 1, col, 1, span);
    };
    place(QStringLiteral("Logradouro"), EdLogradouro, 0, 0, 2);
    place(QStringLiteral("Nr"), EdNr, 0, 2);
    place(QStringLiteral("Bairro"), EdBairro, 1, 0);
    place(QStringLiteral("Complento"), EdComplemento, 1, 1, 2);
    place(QStringLiteral("Cidade"), EdCidade, 2, 0);
    place(QStringLiteral("CEP"), EdCep, 2, 1);
    place(QStringLiteral("Tipo"), CbTipo, 2, 2);

    BitBtn1 = new QPushButton(QStringLiteral("Salvar"), body());
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), body());
    // With autoDefault off, Enter inside a field does not press a button; previewKeyPress handles
    // Enter instead.
    for (QPushButton *b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 6, 0, 1, 3);
    connect(BitBtn1, &QPushButton::clicked, this, &TFEndCli::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFEndCli::BitBtn2Click);
    setTabOrder(EdLogradouro, EdNr);
    setTabOrder(EdNr, EdBairro);
    setTabOrder(EdBairro, EdComplemento);
    setTabOrder(EdComplemento, EdCidade);
    setTabOrder(EdCidade, EdCep);
    setTabOrder(EdCep, CbTipo);
    setTabOrder(CbTipo, BitBtn1);
    resize(520, 260);
}

void TFEndCli::BitBtn1Click()
{
    sql::Query &q = Dm->QEnderecos;
    // If UpdateRecord fails, saving stops here and the window stays open.
    if (!UpdateRecord(&q)) return;
    // An inactive query or an empty kind passes. Trimming lets " Outros " through, while a typed
    // "Residencial" shows the message and refocuses the combo.
    const QString kind = q.isActive() ? q.fieldByName("TIPO").asString().trimmed() : QString();
    if (!kind.isEmpty() && !kinds().contains(kind)) {
        dialogs().message(QStringLiteral("Tipo de endereço inválido: escolha Cobranca, Comercial ou Outros."));
        CbTipo->setFocus();
        return;
    }
    // On any failure, accept() is not reached and the window stays open with the address still
    // pending. A database refusal gets its own explanation; other errors get the generic report.
    try {
        clients::ClientRecord(*Dm).postAddress();
    } catch (const sql::Error &e) {
        dialogs().error(QStringLiteral("O endereço não foi gravado: corrija-o ou cancele; o cliente pode ser gravado "
                                       "sem ele.\n\n") +
                        DatabaseRefusalText(e));
        return;
    } catch (const std::exception &e) {
        showFailure(this, e);
        return;
    }
    accept();
}

void TFEndCli::BitBtn2Click()
{
    clients::ClientRecord(*Dm).cancelAddress();
    // Calls the base reject directly, because this class's reject() calls back here.
    BorderlessWindow::reject();
}

void TFEndCli::reject()
{
    BitBtn2Click();
}

bool TFEndCli::previewKeyPress(QKeyEvent *event)
{
    // When a field has focus, Enter moves to the next widget in the tab order set in the
    // constructor. When a button has focus, the key is left to the base handler.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != BitBtn1 &&
        focusWidget() != BitBtn2) {
        focusNextChild();
        return true;
    }
    return BorderlessWindow::previewKeyPress(event);
}

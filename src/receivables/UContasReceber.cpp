/*
 * Lists open receivables in a modal window with a grid and acts on them. Its actions are searches
 * by period, name, city, city and period or contract number, reordering, receiving an instalment,
 * reversing a cash entry, printing, and printing slips. Queries run through m_list, a
 * ReceivablesList over the data module, with the order clause taken from m_order. m_shown holds
 * the condition of the rows on screen so the refresh button can reopen them in a new order. The
 * ask* members are callables set in the constructor to the program's dialogs, and the click
 * handlers call them for input. Database calls go through guarded, and a change ends with the list
 * reloaded and the total recomputed.
 */
#include "receivables/UContasReceber.h"
#include "data/AccessRights.h"
#include "platform/Logging.h"
#include "widgets/ErrorDisplay.h"

#include "receivables/AmountReceived.h"
#include "receivables/Receivables.h"
#include "receivables/ReceivablesTexts.h"
#include "receivables/UPeriodo.h"
#include "receivables/UPesqAgrupPeriodo.h"
#include "receivables/LateFeesBook.h"
#include "receivables/UReceberParcela.h"

#include "data/UDm.h"
#include "sql/Transaction.h"
#include "forms/FormsContext.h"
#include "forms/UPesqSimples.h"
#include "platform/BusyCursor.h"
#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/Dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using receivables::Condition;
using receivables::OrderKeys;
using receivables::Period;
using receivables::ReceivablesList;

namespace {
// Fixed-size tool buttons that never take the focus, so clicking one leaves the focus where it
// was.
QToolButton *smallButton(const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setFixedSize(30, 26);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

// m_list works on the shared data module. m_shown starts as the condition passed in, which the
// refresh button reopens until a search replaces it.
TFContasReceber::TFContasReceber(receivables::Receivables &session, const Condition &shown, QWidget *parent)
    : BorderlessWindow(QStringLiteral("Contas a Receber"), parent), m_session(session), m_list(*Dm), m_shown(shown)
{
    setObjectName(QStringLiteral("FContasReceber"));
    setModal(true);
    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(8, 8, 8, 0);
    outer->setSpacing(6);

    auto *middle = new QHBoxLayout;
    auto *orderBox = new QGroupBox(QStringLiteral(" Ordem"), body());
    orderBox->setObjectName(QStringLiteral("PnOrdem"));
    auto *ol = new QVBoxLayout(orderBox);
    ol->setContentsMargins(6, 6, 6, 6);
    LbOrdem = new QListWidget(orderBox);
    LbOrdem->setObjectName(QStringLiteral("LbOrdem"));
    LbOrdem->setToolTip(QStringLiteral("Ordem da Pesquisa"));
    LbOrdem->setFixedWidth(120);
    LbOrdem->setFocusPolicy(Qt::ClickFocus);
    ol->addWidget(LbOrdem, 1);
    auto *ob = new QHBoxLayout;
    // ▲ and ▼ move the selected order key one place; ↻ reopens the current rows in the resulting
    // order.
    SpeedButton2 = smallButton(QStringLiteral("▲"), QStringLiteral("Subir Ordem selecionada"), orderBox);
    SpeedButton3 = smallButton(QStringLiteral("▼"), QStringLiteral("Baixar ordem selecionada"), orderBox);
    SpeedButton4 = smallButton(QStringLiteral("↻"), QStringLiteral("Atualizar Pesquisa"), orderBox);
    ob->addWidget(SpeedButton2);
    ob->addWidget(SpeedButton3);
    ob->addWidget(SpeedButton4);
    ol->addLayout(ob);
    middle->addWidget(orderBox);

    DBGrid1 = new DbGrid(body());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(&Dm->DsContasReceber);
    DBGrid1->setColumns({GridColumn {QStringLiteral("CODPESSOA"), QStringLiteral("Cód Cliente"), 92, {}},
                         GridColumn {QStringLiteral("NOME"), QStringLiteral("Nome"), 330, {}},
                         GridColumn {QStringLiteral("VENCIMENTO"),
                                     QStringLiteral("Vencimento"),
                                     95,
                                     {},
                                     Qt::AlignRight | Qt::AlignVCenter},
                         GridColumn {QStringLiteral("VALOR"), QStringLiteral("Valor"), 100, {}},
                         GridColumn {QStringLiteral("NRCONTRATO"), QStringLiteral("Nr.Contrato"), 90, {}}});
    DBGrid1->setAlternateRowTint(true);
    // Several instalments at once for their slips (Ctrl / Shift + click).
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    middle->addWidget(DBGrid1, 1);
    outer->addLayout(middle, 1);

    PopupMenu1 = new QMenu(this);
    // Reversal applies only to cash entries; Extornar1Click refuses contract instalments.
    Extornar1 = PopupMenu1->addAction(QStringLiteral("Extornar"));
    Extornar1->setObjectName(QStringLiteral("Extornar1"));
    PopupMenu1->addAction(DBGrid1->exportAction());
    PopupMenu1->addSeparator();
    MnRecibo = PopupMenu1->addMenu(QStringLiteral("Recibo após Receber"));
    MnRecibo->setObjectName(QStringLiteral("MnRecibo"));
    auto *choices = new QActionGroup(MnRecibo);
    // Each receipt choice gets a checkable action in one exclusive group. Each action is wired to
    // MnReciboClick with its own choice captured by value.
    const std::pair<QAction **, receivables::ReceiptChoice> choiceActions[] = {
            {&MnReciboSempre, receivables::ReceiptChoice::Always},
            {&MnReciboPerguntar, receivables::ReceiptChoice::Ask},
            {&MnReciboNunca, receivables::ReceiptChoice::Never}};
    for (const auto &[action, choice] : choiceActions) {
        *action = MnRecibo->addAction(receivables::receiptChoiceText(choice));
        (*action)->setCheckable(true);
        choices->addAction(*action);
        connect(*action, &QAction::triggered, this, [this, c = choice] { MnReciboClick(c); });
    }
    MnReciboSempre->setObjectName(QStringLiteral("MnReciboSempre"));
    MnReciboPerguntar->setObjectName(QStringLiteral("MnReciboPerguntar"));
    MnReciboNunca->setObjectName(QStringLiteral("MnReciboNunca"));
    // Another window may have changed the settings file since.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TFContasReceber::showReceiptChoice);
    // Sets the checks once at construction, before the menu is first shown.
    showReceiptChoice();
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request point is mapped from the grid's viewport to the screen so the menu opens under
    // the mouse.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });

    // Bottom panel.
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    auto *totalCaption = new QLabel(QStringLiteral("Total"), body());
    LbTotal = new QLabel(QStringLiteral("0,00"), body());
    LbTotal->setObjectName(QStringLiteral("LbTotal"));
    QFont bold = LbTotal->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    LbTotal->setFont(bold);
    LbTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LbTotal->setMinimumWidth(130);
    totalCaption->setFont(bold);
    auto *f5 = new QLabel(QStringLiteral("Pes. por nr de contrato F5"), body());
    f5->setStyleSheet(QStringLiteral("color: #5D6D7E;"));
    BtnSair = new QPushButton(QStringLiteral("Sair"), body());
    Button1 = new QPushButton(QStringLiteral("Por Período"), body());
    BtnPorNome = new QPushButton(QStringLiteral("Por Nome F3"), body());
    BitBtn1 = new QPushButton(QStringLiteral("Imprimir"), body());
    BtnBoletos = new QPushButton(QStringLiteral("Boletos"), body());
    // Slips need the collection support of the database; without it the button is disabled and its
    // tooltip says so.
    BtnBoletos->setToolTip(Dm->CollectionAvailable()
                                   ? QStringLiteral("Imprime os boletos das parcelas selecionadas (Ctrl ou Shift + "
                                                    "clique seleciona várias)")
                                   : QStringLiteral("Este banco de dados ainda não tem a cobrança."));
    BtnBoletos->setEnabled(Dm->CollectionAvailable());
    BtnReceber = new QPushButton(QStringLiteral("Receber"), body());
    Button2 = new QPushButton(QStringLiteral("Por Cidade"), body());
    BtnPesqAdd = new QToolButton(body());
    BtnPesqAdd->setText(QStringLiteral("+ Pesquisas"));
    BtnPesqAdd->setAutoRaise(true);
    BtnPesqAdd->setFocusPolicy(Qt::NoFocus);
    PopupPesq = new QMenu(this);
    CidadeePerodo1 = PopupPesq->addAction(QStringLiteral("Cidade e Período"));
    CidadeePerodo1->setObjectName(QStringLiteral("CidadeePerodo1"));
    // autoDefault is turned off so Enter is not taken as a click on a button; previewKeyPress
    // decides what Return and Enter do.
    const std::pair<QPushButton *, const char *> named[] = {
            {BtnSair, "BtnSair"},       {Button1, "Button1"}, {BtnPorNome, "BtnPorNome"}, {BitBtn1, "BitBtn1"},
            {BtnReceber, "BtnReceber"}, {Button2, "Button2"}, {BtnBoletos, "BtnBoletos"}};
    for (const auto &[b, name] : named) {
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }
    BtnPesqAdd->setObjectName(QStringLiteral("BtnPesqAdd"));
    bottom->addWidget(totalCaption);
    bottom->addWidget(LbTotal);
    bottom->addSpacing(10);
    bottom->addWidget(f5);
    bottom->addStretch(1);
    for (QWidget *w : std::initializer_list<QWidget *> {BtnReceber, Button1, BtnPorNome, Button2, BtnPesqAdd, BitBtn1,
                                                        BtnBoletos, BtnSair})
        bottom->addWidget(w);
    outer->addLayout(bottom);

    StatusBar1 = new QStatusBar(body());
    StatusBar1->setSizeGripEnabled(false);
    // Panel 0 shows the hint of the control under the mouse and panel 1 shows messages such as the
    // reorder result.
    const int widths[] = {300, 200, 50};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(StatusBar1);
        m_panels[i]->setFixedWidth(widths[i]);
        StatusBar1->addWidget(m_panels[i]);
    }
    outer->addWidget(StatusBar1);
    // The hint of the control under the mouse goes to the first panel.
    for (QWidget *w : std::initializer_list<QWidget *> {LbOrdem, SpeedButton2, SpeedButton3, SpeedButton4})
        w->installEventFilter(this);

    connect(BtnSair, &QPushButton::clicked, this, &TFContasReceber::BtnSairClick);
    connect(Button1, &QPushButton::clicked, this, &TFContasReceber::Button1Click);
    connect(BtnPorNome, &QPushButton::clicked, this, &TFContasReceber::BtnPorNomeClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFContasReceber::BitBtn1Click);
    connect(BtnBoletos, &QPushButton::clicked, this, &TFContasReceber::BtnBoletosClick);
    connect(BtnReceber, &QPushButton::clicked, this, &TFContasReceber::BtnReceberClick);
    connect(Button2, &QPushButton::clicked, this, &TFContasReceber::Button2Click);
    connect(BtnPesqAdd, &QToolButton::clicked, this,
            [this] { PopupPesq->popup(BtnPesqAdd->mapToGlobal(QPoint(0, BtnPesqAdd->height()))); });
    connect(CidadeePerodo1, &QAction::triggered, this, &TFContasReceber::CidadeePerodo1Click);
    connect(Extornar1, &QAction::triggered, this, &TFContasReceber::Extornar1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFContasReceber::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFContasReceber::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFContasReceber::SpeedButton4Click);
    // Activating a row does the same as the Receber button.
    connect(DBGrid1, &DbGrid::rowActivated, this, [this](int) { BtnReceberClick(); });

    // The program's own dialogs.
    askPeriod = [this]() -> std::optional<Period> {
        TFPeriodo f(this);
        if (f.exec() != QDialog::Accepted) return std::nullopt;
        return f.period();
    };
    // Searches the CIDADES table through the simple search dialog and returns the chosen city's
    // code and description from the dialog's query.
    askCity = [this]() -> std::optional<City> {
        TFPesqSimples f(this);
        f.SearchField = QStringLiteral("DESCRICAO");
        f.SearchTable = QStringLiteral("CIDADES");
        f.FieldLabel = QStringLiteral("Descrição");
        f.Subject = QStringLiteral("Cidade");
        if (f.exec() != QDialog::Accepted) return std::nullopt;
        return City {f.QPadrao().fieldByName(QStringLiteral("CODCIDADE")).asInteger(),
                     f.QPadrao().fieldByName(QStringLiteral("DESCRICAO")).asString()};
    };
    askCityPeriod = [this](const QString &city) -> std::optional<Period> {
        TFPesqAgrupPeriodo f(this);
        f.LbDesc->setText(QStringLiteral("Cidade"));
        f.EdNome->setText(city);
        if (f.exec() != QDialog::Accepted) return std::nullopt;
        return f.period();
    };
    // Uses the session's shared receive dialog and tells it whether the current row is a cash
    // entry.
    askAmount = [this](money::Held due) -> std::optional<money::Held> {
        TFReceberParcela &f = m_session.FReceberParcela();
        f.setValue(due, m_list.current().isCashEntry());
        if (f.exec() != QDialog::Accepted) return std::nullopt;
        return f.value();
    };
    // Shows the breakdown of the charges; mayWaive lets the user drop the fees. An accepted dialog
    // that yields no amount counts as cancelled.
    askCharged = [this](const collection::Charges &charges, bool mayWaive) -> std::optional<ChargedAnswer> {
        TFReceberParcela &f = m_session.FReceberParcela();
        f.setCharges(charges, mayWaive);
        if (f.exec() != QDialog::Accepted) return std::nullopt;
        const std::optional<money::Held> amount = f.value();
        if (!amount) return std::nullopt;
        return ChargedAnswer {*amount, f.charges()};
    };

    // The order list starts with no key selected.
    showOrder(QString());
    resize(1000, 580);
}

TFContasReceber::~TFContasReceber() = default;

// The total is computed only on the first show; later shows only put the focus back in the grid.
void TFContasReceber::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    if (!m_totalShown) {
        m_totalShown = true;
        UpdateTotal();
    }
    DBGrid1->setFocus();
}

QString TFContasReceber::hintPanel() const
{
    // Reads the hint panel back, as set by eventFilter.
    return m_panels[0]->text();
}

QString TFContasReceber::messagePanel() const
{
    // Reads the message panel back, as set by showMessage.
    return m_panels[1]->text();
}

void TFContasReceber::showMessage(const QString &text)
{
    m_panels[1]->setText(text);
}

// Only the four controls that install this filter get here. Entering one puts its tooltip in panel
// 0, and leaving clears it. The window() check ignores widgets of other windows. The event always
// goes on to the base filter.
bool TFContasReceber::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        if (auto *w = qobject_cast<QWidget *>(watched); w && w->window() == this)
            m_panels[0]->setText(event->type() == QEvent::Enter ? w->toolTip() : QString());
    }
    return BorderlessWindow::eventFilter(watched, event);
}

QString TFContasReceber::BuildOrderClause() const
{
    return m_order.clause();
}

// Rebuilds the list from m_order and reselects the named key. An empty or unknown key leaves no
// row current or selected, which moveOrder reads as nothing chosen.
void TFContasReceber::showOrder(const QString &selected)
{
    LbOrdem->clear();
    LbOrdem->addItems(m_order.keys());
    const int at = selected.isEmpty() ? -1 : m_order.keys().indexOf(selected);
    LbOrdem->setCurrentRow(at);
    if (at < 0) LbOrdem->clearSelection();
}

// Grid repaints are off while the total query runs. If guarded reports a failure, the label keeps
// its previous total.
void TFContasReceber::UpdateTotal()
{
    BusyCursor busy;
    DBGrid1->setUpdatesEnabled(false);
    money::Held total = 0;
    const bool ok = guarded(this, [&] { total = m_list.total(); });
    DBGrid1->setUpdatesEnabled(true);
    if (ok) LbTotal->setText(money::display(total));
}

// The busy cursor's scope ends before UpdateTotal, which sets its own. The total is only refreshed
// after a successful reload.
void TFContasReceber::Reload()
{
    bool ok = false;
    {
        BusyCursor busy;
        ok = guarded(this, [&] { m_list.reload(); });
    }
    if (ok) UpdateTotal();
}

// The selected key is noted before promoting the search's keys, so that key stays selected at its
// new position. The condition is stored in the session's CurrentCondition and in m_shown before
// the list opens with the new order clause.
void TFContasReceber::applyFilter(const QStringList &promoted, const Condition &condition)
{
    const QString selected =
            LbOrdem->currentItem() && LbOrdem->currentItem()->isSelected() ? LbOrdem->currentItem()->text() : QString();
    m_order.promote(promoted);
    showOrder(selected);
    BusyCursor busy;
    m_session.CurrentCondition = condition;
    m_shown = condition;
    if (guarded(this, [&] { m_list.open(condition, BuildOrderClause()); })) UpdateTotal();
}

void TFContasReceber::Button1Click()
{
    const std::optional<Period> p = askPeriod();
    if (!p) return;
    if (!p->ok()) { // the dialog refuses it; kept for a period from elsewhere
        dialogs().warning(p->error);
        return;
    }
    applyFilter(OrderKeys::byPeriod(), receivables::open::ofPeriod(p->from, p->to));
}

void TFContasReceber::BtnPorNomeClick()
{
    const std::optional<QString> typed =
            dialogs().input(QStringLiteral("Pesquisa por Nome"), QStringLiteral("Digite o nome do cliente"));
    if (!typed) return;
    applyFilter(OrderKeys::byName(), receivables::open::ofName(*typed));
}

void TFContasReceber::Button2Click()
{
    const std::optional<City> city = askCity();
    if (!city) return;
    applyFilter(OrderKeys::byCity(), receivables::open::ofCity(city->cod));
}

void TFContasReceber::CidadeePerodo1Click()
{
    const std::optional<City> city = askCity();
    if (!city) return;
    const std::optional<Period> p = askCityPeriod(city->name);
    if (!p) return;
    if (!p->ok()) {
        dialogs().warning(p->error);
        return;
    }
    applyFilter(OrderKeys::byCity(), receivables::open::ofCityAndPeriod(city->cod, p->from, p->to));
}

// Unlike the other searches, this one opens with an empty order clause and neither promotes order
// keys nor sets the session's CurrentCondition; only m_shown records it. Input that is not a
// contract number is refused before any query.
void TFContasReceber::ContractNumberSearch()
{
    const std::optional<QString> typed =
            dialogs().input(QStringLiteral("Pesquisa por Nr Contrato"), QStringLiteral("Digite o Nr do Contrato"));
    if (!typed) return;
    const std::optional<int> number = receivables::contractNumber(*typed);
    if (!number) {
        dialogs().message(QStringLiteral("Nr de Contrato inválido: digite apenas números."));
        return;
    }
    BusyCursor busy;
    const Condition condition = receivables::open::ofContractNumber(*number);
    m_shown = condition;
    if (guarded(this, [&] { m_list.open(condition, QString()); })) UpdateTotal();
}

// Needs a selected key; without one it says so in the message panel. The list is redrawn only when
// m_order accepts the move, and it keeps the moved key selected. The grid is not reopened, so the
// new order shows on ↻ or the next search.
void TFContasReceber::moveOrder(bool up)
{
    QListWidgetItem *item = LbOrdem->currentItem();
    if (!item || !item->isSelected()) {
        showMessage(QStringLiteral("Nenhuma ordem selecionada"));
        return;
    }
    const QString key = item->text();
    const int row = LbOrdem->row(item);
    if (up ? m_order.moveUp(row) : m_order.moveDown(row)) showOrder(key);
}

void TFContasReceber::SpeedButton2Click()
{
    moveOrder(true);
}

void TFContasReceber::SpeedButton3Click()
{
    moveOrder(false);
}

void TFContasReceber::SpeedButton4Click()
{
    BusyCursor busy;
    // The rows on screen again, in the new order: the condition they were
    // built from, with its own parameter values.
    try {
        // Any std::exception from the open or the total ends in the catch below, and the label
        // then keeps its old total.
        m_list.open(m_shown, BuildOrderClause());
        money::Held total = m_list.total();
        LbTotal->setText(money::display(total));
        showMessage(QStringLiteral("Ordem refeita"));
    } catch (const std::exception &e) {
        // The short message is the window's; the cause goes to the log.
        qCWarning(lcReceivables).noquote() << "Erro em reordenar:" << ExceptionText(e);
        showMessage(QStringLiteral("Erro em reordenar"));
    }
}

// Shared ending of receiving and reversing. Done reloads the list. ChangedElsewhere tells the user
// and then reloads. Every other outcome only shows its message and leaves the rows as they were.
void TFContasReceber::afterRefusal(ReceivablesList::Outcome outcome, const QString &notFoundText)
{
    switch (outcome) {
    case ReceivablesList::Outcome::Done:
        Reload();
        break;
    case ReceivablesList::Outcome::NotFound:
        dialogs().message(notFoundText);
        break;
    case ReceivablesList::Outcome::ChangedElsewhere:
        dialogs().message(receivables::kChangedAtAnotherWorkstation);
        Reload();
        break;
    case ReceivablesList::Outcome::InvalidAmount:
        dialogs().message(receivables::kInvalidAmount);
        break;
    case ReceivablesList::Outcome::WaiverNotAllowed:
        dialogs().warning(receivables::kWaiverNotAllowed);
        break;
    }
}

void TFContasReceber::BtnReceberClick()
{
    // The access right is checked before any reading or dialog.
    if (!m_session.CheckAccess(accessrights::kReceberParcela)) {
        dialogs().warning(QStringLiteral("Acesso negado"));
        return;
    }
    const ReceivablesList::Row row = m_list.current();
    const QDate today = QDate::currentDate();
    // An instalment late on the receipt date (or paid with a discount) shows its parts.
    std::optional<collection::Charges> charges;
    // Cash entries and rows without a key get no charges and go straight to the plain amount
    // dialog. A failed charges read stops here without asking anything.
    if (!row.isCashEntry() && row.key && !guarded(this, [&] {
            // Read on its own: the console's transactions stay as they were.
            sql::Transaction read(Dm->Db);
            charges = receivables::chargesFor(Dm->Db, read, *row.key, today);
            if (read.inTransaction()) read.commit();
        }))
        return;
    std::optional<money::Held> amount;
    ReceivablesList::Parts parts;
    // When the charges have no fees and no discount, the plain amount dialog opens with the row's
    // value. Otherwise the breakdown dialog opens and receiptParts splits the amount. Waiving is
    // offered only when there are fees and the user has the waiver right.
    if (charges && (charges->fees() > 0 || charges->discount > 0)) {
        const bool mayWaive = charges->fees() > 0 && m_session.CheckAccess(accessrights::kDispensarMultaJuros);
        const std::optional<ChargedAnswer> answer = askCharged(*charges, mayWaive);
        if (!answer) return;
        amount = answer->amount;
        parts = receivables::receiptParts(answer->amount, answer->charges, mayWaive);
    } else {
        amount = askAmount(row.valor);
    }
    if (!amount) return;
    // The following row is noted before receiving, so the cursor can move there after afterRefusal
    // reloads the list.
    const ReceivablesList::Place next = m_list.placeAfterCurrent();
    ReceivablesList::Outcome outcome {};
    if (!guarded(this, [&] { outcome = m_list.receive(row, *amount, parts, today); })) return;
    afterRefusal(outcome, QStringLiteral("Conta não encontrada"));
    if (outcome == ReceivablesList::Outcome::Done) guarded(this, [&] { m_list.moveTo(next); });
    // The receipt offer needs the row's key. The menu checks are read again afterwards, in case
    // the offer changed the stored choice.
    if (outcome == ReceivablesList::Outcome::Done && row.key) {
        m_session.offerReceipt(this, row.isCashEntry(), *row.key);
        showReceiptChoice();
    }
}

// Checks the action that matches the stored choice. It runs at construction, before each popup of
// the grid menu, after a choice from the menu and after a receipt offer.
void TFContasReceber::showReceiptChoice()
{
    const receivables::ReceiptChoice choice = receivables::receiptChoice();
    MnReciboSempre->setChecked(choice == receivables::ReceiptChoice::Always);
    MnReciboPerguntar->setChecked(choice == receivables::ReceiptChoice::Ask);
    MnReciboNunca->setChecked(choice == receivables::ReceiptChoice::Never);
}

void TFContasReceber::MnReciboClick(receivables::ReceiptChoice choice)
{
    receivables::setReceiptChoice(choice);
    showReceiptChoice();
}

void TFContasReceber::Extornar1Click()
{
    const ReceivablesList::Row row = m_list.current();
    // Contract instalments are refused before the confirmation question is asked.
    if (!row.isCashEntry()) {
        dialogs().message(QStringLiteral("Opção não disponivel para parcelas de contratos"));
        return;
    }
    if (!dialogs().yesNo(QStringLiteral("Extornar lançamento financeiro?"))) return;
    ReceivablesList::Outcome outcome {};
    if (!guarded(this, [&] { outcome = m_list.removeCashEntry(row); })) return;
    afterRefusal(outcome, QStringLiteral("Conta não contratos"));
}

void TFContasReceber::BitBtn1Click()
{
    m_session.Print(this, &Dm->DsContasReceber, QStringLiteral("CONTAS_RECEBER"));
}

// Rows come back in grid order, whatever order they were clicked in. With no selection the current
// row stands in, unless the list is empty, in which case the result is empty.
QList<receivables::ReceivablesList::Row> TFContasReceber::selectedRows() const
{
    QList<int> rows;
    if (const QItemSelectionModel *selection = DBGrid1->selectionModel())
        for (const QModelIndex &i : selection->selectedRows())
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && !m_list.isEmpty()) rows << DBGrid1->currentRow();
    QList<ReceivablesList::Row> out;
    for (const int row : rows)
        out << m_list.rowAt(row);
    return out;
}

void TFContasReceber::BtnBoletosClick()
{
    // printSlips is a hook held by the session; while it is unset, the button only says the
    // function is unavailable.
    if (!m_session.printSlips) {
        dialogs().message(QStringLiteral("Esta função ainda não está disponível nesta versão."));
        return;
    }
    // slipChoice turns the rows into instalments plus an optional note. The note is shown first,
    // and printing happens only if some instalments remain.
    const ReceivablesList::SlipChoice choice = ReceivablesList::slipChoice(selectedRows());
    if (!choice.note().isEmpty()) dialogs().message(choice.note());
    if (choice.instalments.isEmpty()) return;
    m_session.printSlips(this, choice.instalments);
}

void TFContasReceber::BtnSairClick()
{
    reject();
}

// Esc, F3 and F5 act wherever the focus is. Return and Enter are taken only in the grid, where an
// empty list swallows the key without receiving. Elsewhere they fall through as unhandled, so the
// focused widget still gets them.
bool TFContasReceber::previewKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        BtnSairClick();
        return true;
    case Qt::Key_F3:
        BtnPorNomeClick();
        return true;
    case Qt::Key_F5:
        ContractNumberSearch();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusWidget() == DBGrid1) {
            if (!m_list.isEmpty()) BtnReceberClick();
            return true;
        }
        return false;
    default:
        return BorderlessWindow::previewKeyPress(event);
    }
}

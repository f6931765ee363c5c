/*
 * The client register window lays out editors bound to the data module's datasources for the
 * person, the physical-person data, beneficiaries, contract and instalments, and hands the
 * database steps to m_record. Entering the physical-person panel, the contract panel, the grids or
 * the addresses button first stores a client that is still being inserted. The handlers run the
 * record's steps through guarded, which reports whether a step ran without error, and most of them
 * set m_touched so that closing asks about saving. Saving, cancelling and closing end in finish,
 * and m_finished then makes later save, cancel and close calls and focus events do nothing.
 */
#include "clients/UCadCli.h"
#include "widgets/Look.h"

#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/DbLookupCombo.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/FieldLink.h"
#include "widgets/RunModal.h"
#include "forms/FormsContext.h"
#include "forms/UCaDPadrao.h"
#include "forms/UHistoricoParcela.h"
#include "clients/ClientDialogs.h"
#include "clients/UData.h"
#include "data/UDm.h"
#include "sql/TransactionWork.h"
#include "clients/UEndCli.h"
#include "clients/UMesesCarne.h"
#include "clients/UPesqCli.h"
#include "clients/UGeraParcela.h"
#include "forms/UPesqCid.h"
#include "forms/UPesqRamo.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool isEnter(const QKeyEvent *e)
{
    // Both the main Return key and the keypad Enter count.
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

bool editing(const sql::Query &q)
{
    // Only Edit and Insert count; a browsing or closed dataset is not editing.
    return q.state() == sql::DatasetState::Edit || q.state() == sql::DatasetState::Insert;
}

// A label above its field, in a grid of label/field rows.
void place(QGridLayout *grid, QWidget *parent, const QString &label, QWidget *field, int row, int col, int span = 1)
{
    // Each logical row takes two grid rows: row r puts the label in grid row 2r and the field in
    // 2r + 1, so row 3 lands in grid rows 6 and 7.
    grid->addWidget(BoldLabel(label, parent), row * 2, col, 1, span);
    grid->addWidget(field, row * 2 + 1, col, 1, span);
}

QWidget *withButton(QWidget *field, QToolButton *button, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    field->setParent(box);
    button->setParent(box);
    // The field takes all spare width (stretch 1), and the button keeps its fixed size beside it.
    lay->addWidget(field, 1);
    lay->addWidget(button);
    return box;
}

QToolButton *smallButton(const QString &text, const QString &tip)
{
    auto *b = new QToolButton;
    b->setText(text);
    b->setToolTip(tip);
    b->setFixedSize(24, 24);
    return b;
}

QFrame *panel(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

// A dialog the program made at start-up (ClientDialogs); said when it is not there.
template<class T>
T *made(const QPointer<T> &dialog)
{
    // A null dialog is reported to the user and returned as nullptr, and the callers test for it
    // before running the dialog.
    if (!dialog)
        ShowError(QStringLiteral("A janela %1 não foi criada na abertura do programa.")
                          .arg(QLatin1String(T::staticMetaObject.className())));
    return dialog.data();
}

} // namespace

QColor TFCadCli::instalmentColour(const QString &pago, const QDate &vencimento, const QDate &today)
{
    // The flag is trimmed first, so a CHAR flag padded with blanks still matches.
    const QString flag = pago.trimmed();
    if (flag == QLatin1String("S")) return QColor(0, 128, 0);
    if (flag == QLatin1String("N")) return QColor(255, 0, 0);
    // Only a blank flag looks at the date, and only at a date already past: due yesterday gives
    // red, due today gives no colour. Any other flag, or no valid date, gives an invalid QColor,
    // which leaves the grid's own colour.
    if (flag.isEmpty() && vencimento.isValid() && today > vencimento) return QColor(255, 0, 0);
    return {};
}

// m_record is built on the data module, so Dm must exist when the window is made.
TFCadCli::TFCadCli(QWidget *parent) : BorderlessWindow(QStringLiteral("Cliente"), parent), m_record(*Dm)
{
    setObjectName(QStringLiteral("FCadCli"));
    sql::DataSource *dsP = &Dm->DsPessoas;
    sql::DataSource *dsF = &Dm->DsPessoaFisico;
    sql::DataSource *dsC = &Dm->DsContrato;
    QWidget *b = body();

    // FormCreate: the lists and the client's details open before the controls bind.
    guarded(this, [this] { m_record.open(); });

    auto *main = new QVBoxLayout(b);
    main->setContentsMargins(12, 8, 12, 8);
    main->setSpacing(6);

    // Top, across the window: the person (PESSOAS): name, registration date and
    // type (physical F or legal J) on the first line; phone, address and district;
    // then the city (with its register behind "..."), post code and the branch of
    // activity or profession (with its register).
    auto *person = new QGridLayout;
    person->setHorizontalSpacing(10);
    person->setVerticalSpacing(2);
    EdNome = new DbEdit(dsP, QStringLiteral("NOME"), b);
    EdDataCad = new DbDateEdit(dsP, QStringLiteral("DATACAD"), b);
    RgTipo = new DbRadioGroup(QStringLiteral("Tipo"), dsP, QStringLiteral("PESSOA"), b);
    RgTipo->setItems({QStringLiteral("Físico"), QStringLiteral("Jurídico")}, {QStringLiteral("F"), QStringLiteral("J")},
                     2);
    EdFone = new DbEdit(dsP, QStringLiteral("FONE"), b);
    EdEndereco = new DbEdit(dsP, QStringLiteral("ENDERECO"), b);
    EdBairro = new DbEdit(dsP, QStringLiteral("BAIRRO"), b);
    EdCidade = LookupCombo(dsP, QStringLiteral("CODCIDADE"), &Dm->DsCidade, QStringLiteral("CODCIDADE"),
                           QStringLiteral("DESCRICAO;LKUF"));
    SpeedButton1 = smallButton(QStringLiteral("..."), QStringLiteral("Cidades"));
    EdCep = new DbEdit(dsP, QStringLiteral("CEP"), b);
    EdRamo = LookupCombo(dsP, QStringLiteral("CODRAMO"), &Dm->DsRamoAtiv, QStringLiteral("CODRAMO"),
                         QStringLiteral("DESCRICAO"));
    SpeedButton2 = smallButton(QStringLiteral("..."), QStringLiteral("Ramos de Atividades\\Profissões"));
    place(person, b, QStringLiteral("Nome"), EdNome, 0, 0, 2);
    place(person, b, QStringLiteral("Data Cad"), EdDataCad, 0, 2);
    person->addWidget(RgTipo, 0, 3, 2, 1);
    place(person, b, QStringLiteral("Fone"), EdFone, 1, 0);
    place(person, b, QStringLiteral("Endereço"), EdEndereco, 1, 1, 2);
    place(person, b, QStringLiteral("Bairro"), EdBairro, 1, 3);
    place(person, b, QStringLiteral("Cidade"), withButton(EdCidade, SpeedButton1, b), 2, 0, 2);
    place(person, b, QStringLiteral("CEP"), EdCep, 2, 2);
    place(person, b, QStringLiteral("Ramo Atividade\\Profissão"), withButton(EdRamo, SpeedButton2, b), 2, 3);
    // Column 1 holds the second half of the name and the first half of the address, and it
    // stretches twice as much as the others.
    for (int c = 0; c < 4; ++c)
        person->setColumnStretch(c, c == 1 ? 2 : 1);
    main->addLayout(person);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(10);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    main->addLayout(columns, 1);

    // Left column, top: what only a physical person has (PESSOAFISICA): CPF, RG,
    // birth date, birthplace (a city) and marital status.
    PnFisico = panel(b);
    PnFisico->setObjectName(QStringLiteral("PnFisico"));
    auto *fis = new QGridLayout(PnFisico);
    fis->setVerticalSpacing(2);
    EdCpf = new DbEdit(dsF, QStringLiteral("CPF"), PnFisico);
    EdCnpj = new DbEdit(dsF, QStringLiteral("CNPJ"), PnFisico);
    EdRg = new DbEdit(dsF, QStringLiteral("RG"), PnFisico);
    EdDataNasc = new DbDateEdit(dsF, QStringLiteral("DATANASC"), PnFisico);
    EdNatural = LookupCombo(dsF, QStringLiteral("CODCIDADE"), &Dm->DsCidade, QStringLiteral("CODCIDADE"),
                            QStringLiteral("DESCRICAO;LKUF"));
    // LookupCombo is given no parent, so the birthplace combo is moved into the panel here.
    EdNatural->setParent(PnFisico);
    RgEstadoCivil = new DbRadioGroup(QStringLiteral("Estado Civil"), dsF, QStringLiteral("ESTADOCIVIL"), PnFisico);
    RgEstadoCivil->setItems({QStringLiteral("Casado"), QStringLiteral("Solteiro"), QStringLiteral("Divorciado"),
                             QStringLiteral("Outros")},
                            {QStringLiteral("CA"), QStringLiteral("SO"), QStringLiteral("DI"), QStringLiteral("OU")},
                            4);
    place(fis, PnFisico, QStringLiteral("CPF"), EdCpf, 0, 0);
    place(fis, PnFisico, QStringLiteral("RG"), EdRg, 0, 1);
    place(fis, PnFisico, QStringLiteral("Dt.Nasc"), EdDataNasc, 0, 2);
    place(fis, PnFisico, QStringLiteral("Natural de:"), EdNatural, 1, 0, 3);
    fis->addWidget(RgEstadoCivil, 4, 0, 1, 3);
    place(fis, PnFisico, QStringLiteral("CNPJ"), EdCnpj, 3, 0);
    // The CNPJ edit and its label (the widget at grid row 6, column 0, put there by row 3 above)
    // are shown only when the data module has the collection.
    const bool withCnpj = Dm->CollectionAvailable();
    for (QWidget *w : {static_cast<QWidget *>(EdCnpj), fis->itemAtPosition(6, 0)->widget()})
        w->setVisible(withCnpj);
    left->addWidget(PnFisico);

    // Left column, below: the beneficiaries (BENEFICIARIOS) with relationship
    // and birth date, edited in the grid itself (Ins adds one, Ctrl+Del deletes).
    GridBeneficiarios = new DbGrid(b);
    GridBeneficiarios->setObjectName(QStringLiteral("GridBeneficiarios"));
    GridBeneficiarios->setDataSource(&Dm->DsBeneficiarios);
    GridBeneficiarios->setColumns({GridColumn {QStringLiteral("NOME"), QStringLiteral("Beneficiários"), 230, {}},
                                   GridColumn {QStringLiteral("PARENTESCO"), QStringLiteral("Parentesco"), 110, {}},
                                   GridColumn {QStringLiteral("DATANASC"), QStringLiteral("Dt.Nasc"), 85, {}}});
    GridBeneficiarios->setReadOnly(false);
    GridBeneficiarios->setToolTip(QStringLiteral("Ins: novo beneficiário   Ctrl+Del: excluir"));
    PopupBeneficiarios = new QMenu(this);
    connect(PopupBeneficiarios->addAction(QStringLiteral("Novo beneficiário")), &QAction::triggered, this,
            &TFCadCli::NovoBeneficiarioClick);
    connect(PopupBeneficiarios->addAction(QStringLiteral("Excluir beneficiário")), &QAction::triggered, this,
            &TFCadCli::ExcluirBeneficiarioClick);
    PopupBeneficiarios->addAction(GridBeneficiarios->exportAction());
    GridBeneficiarios->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the mouse position, not at the point the signal passes.
    connect(GridBeneficiarios, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &) { PopupBeneficiarios->exec(QCursor::pos()); });
    left->addWidget(GridBeneficiarios, 1);

    // Right column, top: the contract (CONTRATOS): date, number and group; the
    // percentage and base value that give each instalment's value and the number
    // of instalments; the client's due day (PESSOAS.DIAVENCIMENTO). "X" deletes
    // the open instalments, "Gerar Parcelas" makes them.
    Panel1 = panel(b);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *con = new QGridLayout(Panel1);
    con->setVerticalSpacing(2);
    EdData = new DbDateEdit(dsC, QStringLiteral("DATA"), Panel1);
    EdNrContrato = new DbEdit(dsC, QStringLiteral("NRCONTRATO"), Panel1);
    EdGrupo = new DbEdit(dsC, QStringLiteral("GRUPO"), Panel1);
    EdPercentagem = new DbMoneyEdit(dsC, QStringLiteral("PERCENTAGEM"), Panel1);
    EdValorBase = new DbMoneyEdit(dsC, QStringLiteral("VALORBASE"), Panel1);
    EdNrParcelas = new DbEdit(dsC, QStringLiteral("NRPACELAS"), Panel1);
    EdDiaVenc = new DbEdit(dsP, QStringLiteral("DIAVENCIMENTO"), Panel1);
    SpeedButton3 = smallButton(QStringLiteral("X"), QStringLiteral("Excluir todas as parcelas"));
    SpeedButton3->setParent(Panel1);
    BitBtn1 = new QPushButton(QStringLiteral("Gerar Parcelas"), Panel1);
    place(con, Panel1, QStringLiteral("Data"), EdData, 0, 0);
    place(con, Panel1, QStringLiteral("Nr Contrato"), EdNrContrato, 0, 1);
    place(con, Panel1, QStringLiteral("Grupo"), EdGrupo, 0, 2);
    place(con, Panel1, QStringLiteral("%"), EdPercentagem, 1, 0);
    place(con, Panel1, QStringLiteral("Valor Base"), EdValorBase, 1, 1);
    place(con, Panel1, QStringLiteral("Nr Parcela"), EdNrParcelas, 1, 2);
    place(con, Panel1, QStringLiteral("Dia de Venc."), EdDiaVenc, 2, 0);
    BtnCarne = new QPushButton(QStringLiteral("Carnê"), Panel1);
    BtnCarne->setObjectName(QStringLiteral("BtnCarne"));
    // Without the collection the button stays visible but disabled, and its tooltip says why.
    BtnCarne->setToolTip(Dm->CollectionAvailable()
                                 ? QStringLiteral("Imprime os boletos das parcelas em aberto do contrato")
                                 : QStringLiteral("Este banco de dados ainda não tem a cobrança."));
    BtnCarne->setEnabled(Dm->CollectionAvailable());
    auto *genRow = new QHBoxLayout;
    genRow->addWidget(SpeedButton3);
    genRow->addWidget(BitBtn1, 1);
    genRow->addWidget(BtnCarne);
    con->addLayout(genRow, 5, 1, 1, 2);
    right->addWidget(Panel1);

    // Right column, below: the contract's instalments as SPPARCELACLI reads
    // them (due date, value, month, amount paid), coloured by payment; under
    // them "+ Endereços" for the client's further addresses.
    GridParcelas = new DbGrid(b);
    GridParcelas->setObjectName(QStringLiteral("GridParcelas"));
    GridParcelas->setDataSource(&Dm->DsSpParcelas);
    GridParcelas->setColumns(
            {GridColumn {QStringLiteral("VENCIMENTO"), QStringLiteral("Vencimento"), 90, {}},
             GridColumn {QStringLiteral("VALOR"), QStringLiteral("Valor"), 85, QStringLiteral("###,##0.00")},
             GridColumn {QStringLiteral("MES"), QStringLiteral("Mês"), 90, {}},
             GridColumn {QStringLiteral("VALORPAGO"), QStringLiteral("Vl.Pago"), 85, QStringLiteral("###,##0.00")}});
    // GridParcelasDrawColumnCell: paid green, open red, overdue without flag red.
    GridParcelas->setCellStyleHook([](sql::Query &q, int row, const QString &, CellStyle &style) {
        const sql::Field *pago = q.findField(QStringLiteral("PAGO"));
        const sql::Field *venc = q.findField(QStringLiteral("VENCIMENTO"));
        // A dataset without PAGO or VENCIMENTO leaves every cell unstyled. The values are read by
        // row rather than from the current record, so each painted row gets its own colour.
        if (!pago || !venc) return;
        const QColor c = instalmentColour(q.valueAt(row, pago->index()).toString(),
                                          q.valueAt(row, venc->index()).toDate(), QDate::currentDate());
        if (c.isValid()) style.text = c;
    });
    PopupParcelas = new QMenu(this);
    Gerar1parcela1 = PopupParcelas->addAction(QStringLiteral("Gerar 1 parcela"));
    Alterar1 = PopupParcelas->addAction(QStringLiteral("Alterar"));
    connect(Gerar1parcela1, &QAction::triggered, this, &TFCadCli::Gerar1parcela1Click);
    connect(Alterar1, &QAction::triggered, this, &TFCadCli::Alterar1Click);
    Historico1 = PopupParcelas->addAction(QStringLiteral("Histórico"));
    Historico1->setObjectName(QStringLiteral("Historico1"));
    Historico1->setToolTip(InstalmentHistoryUnavailable(*Dm));
    Historico1->setEnabled(Dm->HistoryAvailable());
    PopupParcelas->setToolTipsVisible(true);
    connect(Historico1, &QAction::triggered, this, &TFCadCli::Historico1Click);
    PopupParcelas->addAction(GridParcelas->exportAction());
    GridParcelas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridParcelas, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &) { PopupParcelas->exec(QCursor::pos()); });
    right->addWidget(GridParcelas, 1);
    BitBtn2 = new QPushButton(QStringLiteral("+ Endereços"), b);
    auto *addrRow = new QHBoxLayout;
    addrRow->addWidget(BitBtn2);
    addrRow->addStretch();
    right->addLayout(addrRow);

    // Bottom right: "Gravar" and "Cancelar" with their keys (F6, Esc) below.
    BtnGravar = new QPushButton(QStringLiteral("Gravar"), b);
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), b);
    auto *bottom = new QGridLayout;
    bottom->setColumnStretch(0, 1);
    bottom->addWidget(BtnGravar, 0, 1);
    bottom->addWidget(BtnCancelar, 0, 2);
    bottom->addWidget(BoldLabel(QStringLiteral("F6"), b), 1, 1, Qt::AlignHCenter);
    bottom->addWidget(BoldLabel(QStringLiteral("Esc"), b), 1, 2, Qt::AlignHCenter);
    main->addLayout(bottom);

    // No button is default, so Enter never clicks one; previewKeyPress turns Enter into moving to
    // the next field.
    for (QPushButton *btn : {BitBtn1, BtnCarne, BitBtn2, BtnGravar, BtnCancelar}) {
        btn->setAutoDefault(false);
        btn->setDefault(false);
    }
    connect(BtnGravar, &QPushButton::clicked, this, [this] { BtnGravarClick(); });
    connect(BtnCancelar, &QPushButton::clicked, this, &TFCadCli::BtnCancelarClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFCadCli::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFCadCli::BitBtn2Click);
    connect(BtnCarne, &QPushButton::clicked, this, &TFCadCli::BtnCarneClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFCadCli::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFCadCli::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFCadCli::SpeedButton3Click);

    // This is the order that Enter follows in focusNextControl and Tab follows through
    // setTabOrder. focusNextControl skips only disabled widgets, so the hidden CNPJ edit is taken
    // out of the list.
    m_focusOrder = {EdNome,        EdDataCad,     RgTipo,       EdFone,
                    EdEndereco,    EdBairro,      EdCidade,     EdCep,
                    EdRamo,        EdCpf,         EdRg,         EdDataNasc,
                    EdNatural,     RgEstadoCivil, EdCnpj,       GridBeneficiarios,
                    GridParcelas,  EdData,        EdNrContrato, EdGrupo,
                    EdPercentagem, EdValorBase,   EdNrParcelas, BitBtn1,
                    EdDiaVenc,     BitBtn2};
    if (!Dm->CollectionAvailable()) m_focusOrder.removeOne(EdCnpj);
    QWidget *previous = nullptr;
    for (QWidget *w : m_focusOrder) {
        QList<QWidget *> stops {w};
        // A radio group is not a tab stop itself: its buttons are chained one after another, in
        // their child order.
        if (auto *group = qobject_cast<DbRadioGroup *>(w)) {
            stops.clear();
            for (QRadioButton *r : group->findChildren<QRadioButton *>())
                stops << r;
        }
        for (QWidget *s : stops) {
            if (previous) setTabOrder(previous, s);
            previous = s;
        }
    }
    // Focus changes of the whole application arrive here; focusEntered ignores the ones in other
    // windows.
    connect(qApp, &QApplication::focusChanged, this, &TFCadCli::focusEntered);

    // The modal steps below go through these members; runDialog counts only Accepted as done.
    runDialog = [](QDialog &d) { return d.exec() == QDialog::Accepted; };
    openCities = [](QWidget *owner) { runModal<TFPesqCid>(owner); };
    openBranches = [](QWidget *owner) { runModal<TFPesqRamo>(owner); };
    resize(940, 660);
}

TFCadCli::~TFCadCli()
{
    // It is disconnected first, so no focus change during teardown reaches focusEntered on a
    // window being destroyed.
    disconnect(qApp, &QApplication::focusChanged, this, &TFCadCli::focusEntered);
    if (!m_finished) {
        // Freed without Save or Cancel, as when the run ends on a signal: nothing
        // is left half-edited, and what was posted is kept for the end of the run
        // to commit, as a normal end does.
        guarded(nullptr, [this] { m_record.dropUnposted(); });
        m_finished = true;
    }
    guarded(nullptr, [this] { m_record.close(); });
}

void TFCadCli::FormShow()
{
    EdNome->setFocus();
}

void TFCadCli::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    FormShow();
}

void TFCadCli::focusEntered(QWidget *old, QWidget *now)
{
    // Nothing happens when focus leaves the application, after finish, or in another window.
    if (!now || m_finished || now->window() != this) return;
    auto inside = [](QWidget *area, QWidget *w) { return w && (w == area || area->isAncestorOf(w)); };
    // Only a move from outside into a panel counts, so moving between the fields of one panel does
    // not store the client again.
    if (inside(PnFisico, now) && !inside(PnFisico, old)) {
        PnFisicoEnter();
    } else if (inside(Panel1, now) && !inside(Panel1, old)) {
        Panel1Enter();
    } else if ((now == GridBeneficiarios || GridBeneficiarios->isAncestorOf(now) || now == GridParcelas ||
                now == BitBtn2) &&
               Dm->QPessoas.state() == sql::DatasetState::Insert) {
        // Rows that refer to the client need the client stored first.
        storeClient();
    }
    // When focus leaves the beneficiary grid with a row in edit or insert, a changed row is posted
    // and an untouched one is cancelled, so no empty beneficiary is left behind.
    if (inside(GridBeneficiarios, old) && !inside(GridBeneficiarios, now) && editing(Dm->QBeneficiarios)) {
        guarded(this, [] {
            sql::Query &q = Dm->QBeneficiarios;
            if (q.modified())
                q.post();
            else
                q.cancel();
        });
    }
}

void TFCadCli::storeClient()
{
    // Only a client being inserted is stored early; an existing client is written by Gravar.
    if (Dm->QPessoas.state() != sql::DatasetState::Insert) return;
    // When UpdateRecord fails the method stops here and the client stays in Insert, which
    // Panel1Enter and NovoBeneficiarioClick test.
    if (!UpdateRecord(&Dm->QPessoas)) return;
    // m_touched is set only when the store succeeded, so pendingWork counts it even if nothing
    // else changes.
    if (guarded(this, [this] { m_record.storeClientEarly(); })) m_touched = true;
}

void TFCadCli::PnFisicoEnter()
{
    storeClient();
}

void TFCadCli::Panel1Enter()
{
    storeClient();
    // If the client is still in Insert, storeClient did not store it, and the contract panel's
    // step is not run.
    if (Dm->QPessoas.state() == sql::DatasetState::Insert) return; // the client was refused: fix it first
    if (guarded(this, [this] { m_record.enterContractPanel(); })) m_touched = true;
}

std::optional<QString> TFCadCli::askBaseDate(const QString &proposed)
{
    TFData *f = made(FData);
    // Without the dialog, or when it is cancelled, the answer is nullopt. Otherwise the typed text
    // goes back unchecked, and generateInstalments reports a bad one as InvalidDate.
    if (!f) return std::nullopt;
    f->EdData->setText(proposed);
    if (!runDialog(*f)) return std::nullopt;
    return f->EdData->text();
}

void TFCadCli::BitBtn1Click()
{
    // The editors are flushed into their datasets first so the generation uses the values on
    // screen; a refused value stops the click here.
    if (!flushEditors()) return;
    clients::ClientRecord::Generation g;
    const bool ok = guarded(this, [&] {
        g = m_record.generateInstalments([this](const QString &proposed) { return askBaseDate(proposed); });
    });
    // m_touched is set even when the generation failed, so closing still asks.
    m_touched = true;
    if (ok && g.result == clients::ClientRecord::GenerateResult::InvalidDate)
        dialogs().message(QStringLiteral("'%1' não é uma data válida. Nenhuma parcela foi gerada.").arg(g.typedDate));
    // After a failure the instalment list is read again, so the grid shows what the datasets hold.
    if (!ok) guarded(this, [this] { m_record.refreshInstalments(); });
}

void TFCadCli::BtnCarneClick()
{
    // Each check below ends the click with a message: no slip opener, unsaved work, no contract,
    // or no open instalments. Only after all of them are the months asked.
    if (!clients::clientOpeners().contractSlips) {
        dialogs().message(clients::kNotAvailable);
        return;
    }
    // The slips are issued in a transaction of their own: what is not saved
    // yet is not there for them.
    if (!flushEditors()) return;
    if (pendingWork()) {
        dialogs().message(QStringLiteral("Grave o cliente antes de imprimir o carnê."));
        return;
    }
    const std::optional<int> contract = m_record.contractCode();
    if (!contract) {
        dialogs().message(QStringLiteral("Este cliente não tem contrato."));
        return;
    }
    std::optional<clients::ClientRecord::Months> months;
    if (!guarded(this, [&] { months = m_record.openInstalmentMonths(); })) return;
    if (!months) {
        dialogs().message(QStringLiteral("O contrato não tem parcelas em aberto."));
        return;
    }
    // The dialog starts from the first and last open months, and the slips are issued for the
    // range the user accepts.
    TFMesesCarne ask(months->from, months->to, this);
    if (!runDialog(ask)) return;
    clients::clientOpeners().contractSlips(this, *contract, ask.from(), ask.to());
}

void TFCadCli::SpeedButton3Click()
{
    if (!dialogs().yesNo(QStringLiteral("Excluir todas as parcelas?"))) return;
    clients::ClientRecord::DeleteAll r;
    if (!guarded(this, [&] { r = m_record.deleteAllInstalments(); })) return;
    m_touched = true;
    // Refusals are not an error here: the count and the first refusal's text are shown.
    if (r.refused > 0)
        dialogs().message(QStringLiteral("%1 parcela(s) não puderam ser excluídas pelo banco de dados:\n\n%2")
                                  .arg(r.refused)
                                  .arg(r.firstRefusal));
}

void TFCadCli::Gerar1parcela1Click()
{
    if (!flushEditors()) return;
    if (!guarded(this, [this] { m_record.beginNewInstalment(); })) return;
    m_touched = true;
    TFGeraParcela *f = made(FGeraParcela);
    // The new instalment row is cancelled when the dialog is missing or not accepted, but only
    // while it is still in edit or insert. The list is refreshed in every case.
    if (!(f && runDialog(*f)) && editing(Dm->QParcelasContrato)) guarded(this, [] { Dm->QParcelasContrato.cancel(); });
    guarded(this, [this] { m_record.refreshInstalments(); });
}

void TFCadCli::Historico1Click()
{
    sql::Query &parcelas = Dm->QSpParcelas;
    // Nothing opens without the history feature, on a closed or empty list, or for a row whose
    // CODPARCELACONTRATO is null.
    if (!Dm->HistoryAvailable() || !parcelas.isActive() || parcelas.isEmpty()) return;
    const sql::Field &key = parcelas.fieldByName(QStringLiteral("CODPARCELACONTRATO"));
    if (key.isNull()) return;
    ShowInstalmentHistory(this, *Dm, key.asInteger());
}

void TFCadCli::Alterar1Click()
{
    bool found = false;
    // Both a failure and the lack of an instalment to change end the click before the dialog.
    if (!guarded(this, [&] { found = m_record.beginChangeInstalment(); }) || !found) return;
    m_touched = true;
    TFGeraParcela *f = made(FGeraParcela);
    if (!(f && runDialog(*f)) && editing(Dm->QParcelasContrato)) guarded(this, [] { Dm->QParcelasContrato.cancel(); });
    guarded(this, [this] { m_record.refreshInstalments(); });
}

void TFCadCli::BitBtn2Click()
{
    if (!flushEditors()) return;
    if (!guarded(this, [this] { m_record.beginNewAddress(); })) return;
    m_touched = true;
    TFEndCli *f = made(FEndCli);
    // A missing or cancelled address dialog cancels the address begun above.
    if (!(f && runDialog(*f))) guarded(this, [this] { m_record.cancelAddress(); });
}

void TFCadCli::SpeedButton1Click()
{
    if (openCities) openCities(this);
    guarded(this, [this] {
        // After the register closes, the states and cities are reloaded and both city combos are
        // rebuilt, so a city added there can be chosen as address and as birthplace.
        if (!Dm->QUf.isActive()) Dm->QUf.open();
        m_record.reloadCities();
    });
    EdCidade->refreshList();
    EdNatural->refreshList();
}

void TFCadCli::SpeedButton2Click()
{
    if (openBranches) openBranches(this);
    guarded(this, [this] { m_record.reloadBranches(); });
    EdRamo->refreshList();
}

void TFCadCli::NovoBeneficiarioClick()
{
    storeClient();
    // Still in Insert means the client could not be stored, and a beneficiary cannot refer to it
    // yet.
    if (Dm->QPessoas.state() == sql::DatasetState::Insert) return;
    if (guarded(this, [] {
            sql::Query &q = Dm->QBeneficiarios;
            if (!q.isActive()) q.open();
            q.append(); // the data module links it to the client
        })) {
        m_touched = true;
        GridBeneficiarios->setFocus();
        // The grid moves to the new row's first column and opens its editor, so typing goes
        // straight into the name.
        const QModelIndex idx = GridBeneficiarios->model()->index(Dm->QBeneficiarios.recNo(), 0);
        GridBeneficiarios->setCurrentIndex(idx);
        GridBeneficiarios->edit(idx);
    }
}

void TFCadCli::ExcluirBeneficiarioClick()
{
    sql::Query &q = Dm->QBeneficiarios;
    if (!q.isActive() || q.isEmpty()) return;
    // The question is asked only when there is a row to delete.
    if (!dialogs().yesNo(QStringLiteral("Excluir Arquivo?"))) return;
    if (guarded(this, [&q] { q.deleteRecord(); })) m_touched = true;
}

bool TFCadCli::flushEditors()
{
    // It stops at the first dataset whose editor values are refused, and the datasets after it are
    // not flushed.
    for (sql::Query *q : {&Dm->QPessoas, &Dm->QPessoaFisico, &Dm->QContrato, &Dm->QBeneficiarios})
        if (q->isActive() && !UpdateRecord(q)) return false;
    return true;
}

bool TFCadCli::pendingWork() const
{
    // Every row applied and not yet committed counts, however it was posted
    // (the grids post on their own when the row or the focus moves).
    if (m_record.clientModified() || m_touched || sql::hasUncommittedWork(Dm->TsCadastros)) return true;
    // A row in edit or insert counts only when it is changed, so a new empty row does not make
    // closing ask.
    for (const sql::Query *q : {&Dm->QPessoaFisico, &Dm->QBeneficiarios, &Dm->QContrato, &Dm->QEnderecos})
        if (q->isActive() && editing(*q) && q->modified()) return true;
    return false;
}

bool TFCadCli::BtnGravarClick()
{
    // An already finished window counts as saved, so F6 or a close after finish does nothing.
    if (m_finished) return true;
    if (!flushEditors()) return false;
    // A refusal leaves every typed value in place and the window open.
    if (!guarded(this, [this] { m_record.save(); })) return false;
    // When the save had to change the contract number, the user is told the old and the new
    // number.
    if (const auto r = m_record.renumbered())
        dialogs().message(QStringLiteral("O número de contrato %1 foi dado ao mesmo tempo a um contrato de outra "
                                         "estação; este contrato foi gravado com o número %2.")
                                  .arg(r->from)
                                  .arg(r->to));
    finish(QDialog::Accepted);
    return true;
}

void TFCadCli::BtnCancelarClick()
{
    if (m_finished) return;
    guarded(this, [this] { m_record.cancel(); });
    finish(QDialog::Rejected);
}

void TFCadCli::finish(int result)
{
    // m_finished is set before FormClose and done, so any close or reject raised while the window
    // finishes finds it finished.
    m_finished = true;
    FormClose();
    done(result);
}

void TFCadCli::FormClose()
{
    guarded(this, [this] { m_record.close(); });
}

bool TFCadCli::FormCloseQuery()
{
    if (m_finished) return true;
    // Its result is not used here; pendingWork decides on its own whether there is something to
    // ask about.
    flushEditors();
    if (!pendingWork()) {
        BtnCancelarClick(); // nothing to keep: back to browsing, nothing left pending
        return true;
    }
    // AskToSaveChanges gets a save action, whose false keeps the window open, and a discard
    // action, which cancels and always lets the window close.
    return AskToSaveChanges([this] { return BtnGravarClick(); },
                            [this] {
                                BtnCancelarClick();
                                return true;
                            });
}

void TFCadCli::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery decides; an ignored event keeps the window open with its typed values.
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TFCadCli::reject()
{
    // Esc takes the same path as closing. finish runs only when closing was allowed and no other
    // path has finished the window already, so done is not called twice.
    if (FormCloseQuery() && !m_finished) finish(QDialog::Rejected);
}

void TFCadCli::focusNextControl()
{
    QWidget *focus = focusWidget();
    int at = -1;
    for (int i = 0; i < m_focusOrder.size(); ++i) {
        QWidget *w = m_focusOrder[i];
        // A focus inside a listed widget, such as a radio button of a group or a grid's cell
        // editor, counts as that widget.
        if (focus && (focus == w || w->isAncestorOf(focus))) {
            at = i;
            break;
        }
    }
    // With at = -1 (focus outside the list), step 1 gives the first widget, and from the last
    // widget the modulo wraps to the first. Each widget is tried at most once, and disabled ones
    // are skipped.
    for (int step = 1; step <= m_focusOrder.size(); ++step) {
        QWidget *next = m_focusOrder[(at + step) % m_focusOrder.size()];
        if (!next->isEnabled()) continue;
        if (auto *group = qobject_cast<DbRadioGroup *>(next)) {
            const auto buttons = group->findChildren<QRadioButton *>();
            // The checked radio button gets the focus, or the first button when none is checked.
            QRadioButton *target = buttons.isEmpty() ? nullptr : buttons.first();
            for (QRadioButton *r : buttons)
                if (r->isChecked()) target = r;
            if (target) target->setFocus(Qt::TabFocusReason);
        } else {
            next->setFocus(Qt::TabFocusReason);
            // As on entering by Tab: the whole text selected, so typing replaces it
            // (a masked edit would otherwise keep the cursor after its literals).
            if (auto *edit = qobject_cast<QLineEdit *>(next)) edit->selectAll();
        }
        return;
    }
}

bool TFCadCli::moveInGrid(DbGrid *grid)
{
    QAbstractItemModel *m = grid->model();
    const QModelIndex cur = grid->currentIndex();
    if (!cur.isValid() || m->rowCount() == 0) return false;
    // The cell moves right and wraps to the next row: with three columns, row 0 column 2 goes to
    // row 1 column 0.
    int row = cur.row(), col = cur.column() + 1;
    if (col >= m->columnCount()) {
        col = 0;
        ++row;
    }
    // From the last cell it answers false, and Enter then leaves the grid.
    if (row >= m->rowCount()) return false;
    grid->setCurrentIndex(m->index(row, col));
    return true;
}

bool TFCadCli::previewKeyPress(QKeyEvent *e)
{
    // F6 saves from anywhere in the window, and the key is always consumed.
    if (e->key() == Qt::Key_F6) {
        BtnGravarClick();
        return true;
    }
    QWidget *focus = focusWidget();
    const bool inBenef = focus && (focus == GridBeneficiarios || GridBeneficiarios->isAncestorOf(focus));
    if (inBenef) {
        // Down adds a row only from the last row, and only when the grid itself has the focus and
        // not a cell editor.
        const bool lastRow = GridBeneficiarios->currentIndex().row() >= GridBeneficiarios->model()->rowCount() - 1;
        if (e->key() == Qt::Key_Insert || (e->key() == Qt::Key_Down && lastRow && focus == GridBeneficiarios)) {
            NovoBeneficiarioClick();
            return true;
        }
        if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
            ExcluirBeneficiarioClick();
            return true;
        }
    }
    if (isEnter(e)) {
        // Enter moves on, also inside the grids (cell by cell, then out).
        if (inBenef) {
            if (focus != GridBeneficiarios) GridBeneficiarios->setFocus(); // closes the cell editor, keeping its text
            if (moveInGrid(GridBeneficiarios)) return true;
        } else if (focus == GridParcelas && moveInGrid(GridParcelas)) {
            return true;
        }
        focusNextControl();
        return true;
    }
    // Other keys go to the window's own handling.
    return BorderlessWindow::previewKeyPress(e);
}

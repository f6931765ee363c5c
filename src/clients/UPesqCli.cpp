#include "clients/UPesqCli.h"

#include "platform/BusyCursor.h"
#include "widgets/DbGrid.h"
#include "widgets/Dialogs.h"
#include "forms/FormsContext.h"
#include "widgets/PictureButton.h"
#include "widgets/RunModal.h"
#include "clients/UCadCli.h"
#include "data/UDm.h"
#include "clients/ULocPorBenefeciarios.h"
#include "forms/UPesqPadrao.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace clients {
ClientOpeners &clientOpeners()
{
    static ClientOpeners openers;
    return openers;
}
} // namespace clients

namespace {
bool isEnter(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}
} // namespace

TFPesqCli::TFPesqCli(QWidget *parent) : BorderlessWindow(QStringLiteral("Pesquisa"), parent), m_search(*Dm)
{
    setObjectName(QStringLiteral("FPesqCli"));
    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(12, 10, 12, 10);
    lay->setSpacing(8);

    EdPesquisa = new QLineEdit;
    EdPesquisa->setObjectName(QStringLiteral("EdPesquisa"));
    EdNrContrato = new QLineEdit;
    EdNrContrato->setObjectName(QStringLiteral("EdNrContrato"));
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(12);
    searchRow->addWidget(CaptionBox(QStringLiteral("Por Nome"), EdPesquisa, body()), 3);
    searchRow->addWidget(CaptionBox(QStringLiteral("Por Nr de Contrato"), EdNrContrato, body()), 2);
    lay->addLayout(searchRow);

    Grid = new DbGrid(body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&Dm->DsPesqClientes);
    Grid->setColumns({GridColumn {QStringLiteral("NRCONTRATO"), QStringLiteral("Nr.Contrato"), 95, {}},
                      GridColumn {QStringLiteral("NOME"), QStringLiteral("Nome"), 380, {}},
                      GridColumn {QStringLiteral("FONE"), QStringLiteral("Fone"), 120, {}}});
    // GridDrawColumnCell: the family's tint, then red text for inactive clients.
    const CellStyleHook tint = DbGrid::alternateRowTint();
    Grid->setCellStyleHook([tint](sql::Query &q, int row, const QString &field, CellStyle &style) {
        tint(q, row, field, style);
        if (sql::Field *status = q.findField(QStringLiteral("STATUS"))) {
            if (q.valueAt(row, status->index()).toString().trimmed() == QLatin1String("I")) {
                style.text = QColor(255, 0, 0);
                style.overrideSelection = true;
            }
        }
    });
    lay->addWidget(Grid, 1);

    ImLoc = new PictureButton(QStringLiteral("Pesquisar"), QStringLiteral("pesquisar"), QStringLiteral("F3"));
    ImNovo = new PictureButton(QStringLiteral("Novo"), QStringLiteral("novo"), QStringLiteral("F2"));
    ImAlterar = new PictureButton(QStringLiteral("Alterar"), QStringLiteral("alterar"), QStringLiteral("F4"));
    ImExcluir = new PictureButton(QStringLiteral("Ativar\\Inativar"), QStringLiteral("ativar"), QStringLiteral("F5"));
    ImSair = new PictureButton(QStringLiteral("Sair"), QStringLiteral("sair"), QStringLiteral("Esc"));
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(18);
    for (PictureButton *b : {ImLoc, ImNovo, ImAlterar, ImExcluir, ImSair})
        toolbar->addWidget(b);
    toolbar->addStretch();
    lay->addLayout(toolbar);

    PopupMenu = new QMenu(this);
    ExcluirArquivo1 = PopupMenu->addAction(QStringLiteral("Excluir"));
    ExcluirArquivo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Imprimir1 = PopupMenu->addAction(QStringLiteral("Imprimir"));
    Imprimir1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    Contrato1 = PopupMenu->addAction(QStringLiteral("Contrato"));
    PorBeneficirio1 = PopupMenu->addAction(QStringLiteral("Por Beneficiário"));
    PorBeneficirio1->setShortcut(QKeySequence(Qt::Key_F7));
    for (QAction *a : PopupMenu->actions())
        a->setShortcutContext(Qt::WidgetShortcut); // keys go through the preview
    PopupMenu->addAction(Grid->exportAction());

    connect(ExcluirArquivo1, &QAction::triggered, this, &TFPesqCli::ExcluirArquivo1Click);
    connect(Imprimir1, &QAction::triggered, this, &TFPesqCli::Imprimir1Click);
    connect(Contrato1, &QAction::triggered, this, &TFPesqCli::Contrato1Click);
    connect(PorBeneficirio1, &QAction::triggered, this, &TFPesqCli::PorBeneficirio1Click);
    connect(ImLoc, &PictureButton::clicked, this, &TFPesqCli::ImLocClick);
    connect(ImNovo, &PictureButton::clicked, this, &TFPesqCli::ImNovoClick);
    connect(ImAlterar, &PictureButton::clicked, this, &TFPesqCli::ImAlterarClick);
    connect(ImExcluir, &PictureButton::clicked, this, &TFPesqCli::ImExcluirClick);
    connect(ImSair, &PictureButton::clicked, this, &TFPesqCli::ImSairClick);
    connect(Grid, &DbGrid::rowActivated, this, [this](int) { ImAlterarClick(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    auto popup = [this](const QPoint &) { PopupMenu->exec(QCursor::pos()); };
    connect(this, &QWidget::customContextMenuRequested, this, popup);
    connect(Grid, &QWidget::customContextMenuRequested, this, popup);

    showRecord = [](TFPesqCli &self) { runModal<TFCadCli>(&self); };
    chooseByBeneficiary = [](TFPesqCli &self) {
        TFLocPorBenefeciarios dialog(&self);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedClient() : QVariant();
    };

    // FormCreate: the list starts empty.
    guarded(this, [this] { m_search.start(); });
    resize(640, 480);
}

TFPesqCli::~TFPesqCli()
{
    if (!m_closed) FormClose();
}

void TFPesqCli::FormShow()
{
    EdPesquisa->clear();
    EdPesquisa->setFocus();
}

void TFPesqCli::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    FormShow();
}

void TFPesqCli::EdPesquisaKeyPress()
{
    bool found = false;
    guarded(this, [&] { found = m_search.searchByName(EdPesquisa->text()); });
    if (found) Grid->setFocus();
}

void TFPesqCli::EdNrContratoKeyPress()
{
    using R = clients::ClientSearch::ContractSearch;
    R result = R::NotFound;
    if (!guarded(this, [&] { result = m_search.searchByContractNumber(EdNrContrato->text()); })) return;
    if (result == R::Found) {
        Grid->setFocus();
    } else if (result == R::NotANumber && !EdNrContrato->text().trimmed().isEmpty()) {
        dialogs().message(QStringLiteral("Nr de Contrato inválido: digite apenas números."));
        EdNrContrato->setFocus();
        EdNrContrato->selectAll();
    } else {
        EdNrContrato->setFocus();
    }
}

void TFPesqCli::PorBeneficirio1Click()
{
    const QVariant key = chooseByBeneficiary ? chooseByBeneficiary(*this) : QVariant();
    if (!key.isValid() || key.isNull()) return;
    bool found = false;
    guarded(this, [&] { found = m_search.searchByClient(key); });
    if (found) Grid->setFocus();
}

void TFPesqCli::afterRecord()
{
    if (m_closed) return; // closed while the record was ending: the list stays closed
    guarded(this, [this] { m_search.requery(); });
}

void TFPesqCli::ImNovoClick()
{
    if (!guarded(this, [this] { m_search.prepareNew(); })) return;
    if (showRecord) showRecord(*this);
    afterRecord();
}

void TFPesqCli::ImAlterarClick()
{
    // An empty list has no client to change.
    if (!m_search.hasCurrent()) return;
    bool ready = false;
    if (!guarded(this, [&] { ready = m_search.prepareChange(); })) return;
    if (!ready) {
        clientGone();
        return;
    }
    if (showRecord) showRecord(*this);
    afterRecord();
}

void TFPesqCli::ImExcluirClick()
{
    if (!m_search.hasCurrent()) return;
    BusyCursor busy;
    bool found = true;
    if (guarded(this, [&] { found = m_search.toggleStatus(); }) && !found) clientGone();
}

void TFPesqCli::ExcluirArquivo1Click()
{
    if (!m_search.hasCurrent()) return;
    if (!dialogs().yesNo(QStringLiteral("Excluir Arquivo?"))) return;
    bool found = true;
    if (guarded(this, [&] { found = m_search.deleteSelected(); }) && !found) clientGone();
}

void TFPesqCli::Imprimir1Click()
{
    if (!m_search.hasCurrent()) return;
    bool found = false;
    if (!guarded(this, [&] { found = m_search.openSelected(); })) return;
    if (!found) {
        clientGone();
        return;
    }
    if (auto &open = clients::clientOpeners().clientReport)
        open(this);
    else
        dialogs().timedMessage(clients::kNotAvailable);
}

void TFPesqCli::Contrato1Click()
{
    if (!m_search.hasCurrent()) return;
    bool found = false;
    if (!guarded(this, [&] { found = m_search.openSelected(); })) return;
    if (!found) {
        clientGone();
        return;
    }
    if (auto &open = clients::clientOpeners().contractDocument)
        guarded(this, [&] { open(this); });
    else
        dialogs().timedMessage(clients::kNotAvailable);
}

void TFPesqCli::clientGone()
{
    dialogs().warning(clients::kClientGone);
    guarded(this, [this] { m_search.requery(); });
}

void TFPesqCli::ImLocClick()
{
    EdPesquisa->setFocus();
    EdPesquisa->selectAll();
}

void TFPesqCli::ImSairClick()
{
    reject();
}

void TFPesqCli::done(int r)
{
    if (!m_closed) FormClose();
    BorderlessWindow::done(r);
}

void TFPesqCli::FormClose()
{
    m_closed = true;
    guarded(this, [this] { m_search.finish(); });
}

bool TFPesqCli::previewKeyPress(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    QWidget *focus = focusWidget();
    if (isEnter(e)) {
        if (focus == EdPesquisa)
            EdPesquisaKeyPress();
        else if (focus == EdNrContrato)
            EdNrContratoKeyPress();
        else if (focus == Grid)
            ImAlterarClick();
        else
            return false;
        return true;
    }
    switch (e->key()) {
    case Qt::Key_F2:
        ImNovoClick();
        return true;
    case Qt::Key_F3:
        ImLocClick();
        return true;
    case Qt::Key_F4:
        ImAlterarClick();
        return true;
    case Qt::Key_F7:
        PorBeneficirio1Click();
        return true;
    case Qt::Key_Escape:
        ImSairClick();
        return true;
    case Qt::Key_Delete:
        if (ctrl) {
            ExcluirArquivo1Click();
            return true;
        }
        break;
    case Qt::Key_P:
        if (ctrl) {
            Imprimir1Click();
            return true;
        }
        break;
    default:
        break;
    }
    return BorderlessWindow::previewKeyPress(e);
}

void OpenClientSearch(QWidget *parent)
{
    runModal<TFPesqCli>(parent);
}

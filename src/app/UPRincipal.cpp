#include "app/UPRincipal.h"
#include "data/AccessRights.h"
#include "platform/Logging.h"

#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "platform/IniFile.h"
#include "widgets/Pictures.h"
#include "widgets/RunModal.h"
#include "forms/UConf.h"
#include "data/UDm.h"
#include "forms/UEmpresa.h"
#include "forms/UPesqCid.h"
#include "forms/UPesqConveniado.h"
#include "forms/UPesqRamo.h"
#include "forms/UPesqUF.h"
#include "forms/FormsContext.h"
#include "forms/UHistoricoParcela.h"
#include "safety/CopyRunner.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

TFPRincipal *FPRincipal = nullptr;

namespace {
QToolButton *stripPicture(const QString &picture, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(QIcon(Pictures::get(picture)));
    b->setIconSize(QSize(32, 32));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                    "QToolButton:hover { background: rgba(255,255,255,40); border-radius: 6px; }"));
    return b;
}

QToolButton *shortcutPicture(const QString &picture, const QString &hint, const QString &caption, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    if (!picture.isEmpty()) b->setIcon(QIcon(Pictures::get(picture)));
    b->setIconSize(QSize(56, 56));
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(96, 92);
    b->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; color: #1F4E79; font-weight: bold; }"
                           "QToolButton:hover { background: rgba(31,78,121,25); border-radius: 8px; }"));
    return b;
}
} // namespace

TFPRincipal::TFPRincipal(Openers &openers, QWidget *parent) : QWidget(parent), m_openers(openers)
{
    FPRincipal = this;
    setObjectName(QStringLiteral("FPRincipal"));
    setWindowTitle(QStringLiteral("Velmora - Gerenciamento de Ponto"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    if (QScreen *screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
    buildMenu();
    build();
    // Key preview: the window sees the keys before its controls.
    qApp->installEventFilter(this);
}

TFPRincipal::~TFPRincipal()
{
    if (FPRincipal == this) FPRincipal = nullptr;
}

QString TFPRincipal::notAvailableText()
{
    return QStringLiteral("Esta função ainda não está disponível nesta versão.");
}

void TFPRincipal::buildMenu()
{
    PopupPincipal = new QMenu(this);
    PopupPincipal->setObjectName(QStringLiteral("PopupPincipal"));
    auto item = [this](QMenu *menu, const QString &text, const char *name, void (TFPRincipal::*handler)()) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    auto sub = [this](const QString &text, const char *name) {
        QMenu *m = PopupPincipal->addMenu(text);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };

    QMenu *cad = sub(QStringLiteral("Cadastros"), "Cadastros1");
    MnCadCliente = item(cad, QStringLiteral("Clientes"), "MnCadCliente", &TFPRincipal::MnCadClienteClick);
    MnCadUf = item(cad, QStringLiteral("U.F."), "MnCadUf", &TFPRincipal::MnCadUfClick);
    MnCadCidade = item(cad, QStringLiteral("Cidades"), "MnCadCidade", &TFPRincipal::MnCadCidadeClick);
    MnCadRamo = item(cad, QStringLiteral("Ramos de Atidades\\Profissões"), "MnCadRamo", &TFPRincipal::MnCadRamoClick);
    Conveniados = item(cad, QStringLiteral("Conveniados"), "Conveniados", &TFPRincipal::ConveniadosClick);

    QMenu *rec = sub(QStringLiteral("Contas a Receber"), "ContasaReceber1");
    GerarContasaReceber1 = item(rec, QStringLiteral("Gerar Contas a Receber"), "GerarContasaReceber1",
                                &TFPRincipal::GerarContasaReceber1Click);
    mnConsultarContasaReceber = item(rec, QStringLiteral("Consultar Contas a Receber"), "mnConsultarContasaReceber",
                                     &TFPRincipal::mnConsultarContasaReceberClick);

    ContasaPagar1 = sub(QStringLiteral("Contas a pagar"), "ContasaPagar1");

    QMenu *fin = sub(QStringLiteral("Financeiro"), "Financeiro1");
    EntradadeCaixa1 =
            item(fin, QStringLiteral("Entrada de Caixa"), "EntradadeCaixa1", &TFPRincipal::EntradadeCaixa1Click);
    LanarContasaReceber1 = item(fin, QStringLiteral("Lançar Contas a Receber"), "LanarContasaReceber1",
                                &TFPRincipal::LanarContasaReceber1Click);
    ContasRecebidas2 =
            item(fin, QStringLiteral("Contas Recebidas"), "ContasRecebidas2", &TFPRincipal::ContasRecebidas2Click);
    HistoricodoCaixa1 =
            item(fin, QStringLiteral("Histórico do Caixa"), "HistoricodoCaixa1", &TFPRincipal::HistoricodoCaixa1Click);
    if (Dm && !Dm->HistoryAvailable()) {
        HistoricodoCaixa1->setEnabled(false);
        HistoricodoCaixa1->setToolTip(InstalmentHistoryUnavailable(*Dm));
    }
    Cobranca1 = item(fin, QStringLiteral("Cobrança"), "Cobranca1", &TFPRincipal::Cobranca1Click);
    if (Dm && !Dm->CollectionAvailable()) {
        Cobranca1->setEnabled(false);
        Cobranca1->setToolTip(QStringLiteral("A cobrança (boletos e PIX) fica disponível depois que o banco de dados "
                                             "for atualizado com velmora-admin upgrade."));
    }
    fin->setToolTipsVisible(true);

    QMenu *rel = sub(QStringLiteral("Relatórios"), "Relatorios1");
    ContasRecebidas1 =
            item(rel, QStringLiteral("Contas Recebidas"), "ContasRecebidas1", &TFPRincipal::ContasRecebidas1Click);
    Aniversariantes1 =
            item(rel, QStringLiteral("Aniversariantes"), "Aniversariantes1", &TFPRincipal::Aniversariantes1Click);
    Caixa1 = item(rel, QStringLiteral("Caixa"), "Caixa1", &TFPRincipal::Caixa1Click);

    PopupPincipal->addSeparator();
    QMenu *util = sub(QStringLiteral("Utilitários"), "Utilitarios1");
    Backup1 = item(util, QStringLiteral("Backup"), "Backup1", &TFPRincipal::Backup1Click);
    MnCopias = item(util, QStringLiteral("Cópias de segurança"), "MnCopias", &TFPRincipal::MnCopiasClick);

    QMenu *conf = sub(QStringLiteral("Configurações"), "Configuracoes1");
    Empresa1 = item(conf, QStringLiteral("Empresa"), "Empresa1", &TFPRincipal::Empresa1Click);
    Usurios1 = item(conf, QStringLiteral("Usuários"), "Usurios1", &TFPRincipal::Usurios1Click);
    MnConf = item(conf, QStringLiteral("Configurações"), "MnConf", &TFPRincipal::MnConfClick);

    PopupPincipal->addSeparator();
    Informaoes1 = item(PopupPincipal, QStringLiteral("Informaçoes"), "Informaoes1", &TFPRincipal::Informaoes1Click);
    Minimizar1 = item(PopupPincipal, QStringLiteral("Minimizar"), "Minimizar1", &TFPRincipal::Minimizar1Click);
    PopupPincipal->addSeparator();
    MnSair = item(PopupPincipal, QStringLiteral("Sair"), "MnSair", &TFPRincipal::MnSairClick);
}

void TFPRincipal::build()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("PnTopo"));
    top->setFixedHeight(56);
    top->setAttribute(Qt::WA_StyledBackground);
    top->setStyleSheet(QStringLiteral("QWidget#PnTopo { border-image: url(%1) 0 0 0 0 stretch stretch; }")
                               .arg(Pictures::path(QStringLiteral("strip"))));
    auto *tl = new QHBoxLayout(top);
    tl->setContentsMargins(16, 0, 10, 0);
    auto *title = new QLabel(QStringLiteral("Velmora"), top);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 22px; font-weight: bold; background: transparent;"));
    tl->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Gerenciamento de Ponto"), top);
    subtitle->setStyleSheet(QStringLiteral("color: #DDE8F3; font-size: 14px; background: transparent;"));
    tl->addWidget(subtitle);
    tl->addStretch(1);
    ImMinimizar = stripPicture(QStringLiteral("minimizar"), QStringLiteral("Minimizar"), top);
    ImMinimizar->setObjectName(QStringLiteral("ImMinimizar"));
    ImSair = stripPicture(QStringLiteral("fechar"), QStringLiteral("Sair"), top);
    ImSair->setObjectName(QStringLiteral("ImSair"));
    tl->addWidget(ImMinimizar);
    tl->addWidget(ImSair);
    connect(ImMinimizar, &QToolButton::clicked, this, &TFPRincipal::Minimizar1Click);
    connect(ImSair, &QToolButton::clicked, this, &TFPRincipal::MnSairClick);
    lay->addWidget(top);

    // The middle: background (painted) with the shortcut panel near its foot.
    auto *middle = new QWidget(this);
    middle->setObjectName(QStringLiteral("ImFundo"));
    auto *ml = new QVBoxLayout(middle);
    ml->setContentsMargins(24, 24, 24, 16);
    ml->addStretch(1);
    auto *panel = new QWidget(middle);
    panel->setObjectName(QStringLiteral("PnAtalhos"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("QWidget#PnAtalhos { background: rgba(255,255,255,215); border-radius: 14px;"
                                        " border: 1px solid #C9D6E3; }"));
    auto *pl = new QHBoxLayout(panel);
    pl->setContentsMargins(16, 8, 16, 8);
    pl->setSpacing(10);
    struct Shortcut
    {
        QToolButton **slot;
        const char *name;
        QString picture, hint, caption;
        void (TFPRincipal::*handler)();
    };
    const Shortcut items[] = {
            {&ImClientes, "ImClientes", QStringLiteral("clientes"), QStringLiteral("Cadastro de Clientes"),
             QStringLiteral("Clientes"), &TFPRincipal::MnCadClienteClick},
            {&ImConveniados, "ImConveniados", QStringLiteral("conveniados"), QStringLiteral("Cadastro de Conveniados"),
             QStringLiteral("Conveniados"), &TFPRincipal::ConveniadosClick},
            {&ImCaixa, "ImCaixa", QStringLiteral("caixa"), QString(), QStringLiteral("Caixa"),
             &TFPRincipal::Caixa1Click},
            {&ImContasReceber, "ImContasReceber", QStringLiteral("contasreceber"), QStringLiteral("Contas a Receber"),
             QStringLiteral("Contas a Rec."), &TFPRincipal::mnConsultarContasaReceberClick},
            {&ImVazio1, "ImVazio1", QString(), QString(), QString(), nullptr},
            {&ImVazio2, "ImVazio2", QString(), QString(), QString(), nullptr},
            {&ImCalendario, "ImCalendario", QStringLiteral("calendario"), QStringLiteral("Calendário"), QString(),
             nullptr},
            {&ImBackup, "ImBackup", QStringLiteral("backup"),
             QStringLiteral("Fazer Cópia de Segurança do banco de dados"), QStringLiteral("Backup"),
             &TFPRincipal::Backup1Click},
    };
    for (const Shortcut &s : items) {
        QToolButton *b = shortcutPicture(s.picture, s.hint, s.caption, panel);
        b->setObjectName(QString::fromLatin1(s.name));
        *s.slot = b;
        pl->addWidget(b);
        if (s.handler) connect(b, &QToolButton::clicked, this, s.handler);
    }
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(panel);
    row->addStretch(1);
    ml->addLayout(row);
    lay->addWidget(middle, 1);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PnRodape"));
    bottom->setFixedHeight(31);
    bottom->setAttribute(Qt::WA_StyledBackground);
    bottom->setStyleSheet(QStringLiteral("QWidget#PnRodape { border-image: url(%1) 0 0 0 0 stretch stretch; }")
                                  .arg(Pictures::path(QStringLiteral("bottomstrip"))));
    auto *bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(4, 2, 8, 2);
    BtnIniciar = new QPushButton(QStringLiteral("Menu"), bottom);
    BtnIniciar->setObjectName(QStringLiteral("BtnIniciar"));
    BtnIniciar->setCursor(Qt::PointingHandCursor);
    BtnIniciar->setFocusPolicy(Qt::NoFocus);
    BtnIniciar->setFixedHeight(26);
    BtnIniciar->setMinimumWidth(90);
    BtnIniciar->setStyleSheet(QStringLiteral("QPushButton { background: #E8912D; color: white; font-weight: bold; "
                                             "border-radius: 4px; padding: 2px 16px; }"
                                             "QPushButton:hover { background: #F0A449; }"));
    connect(BtnIniciar, &QPushButton::clicked, this, &TFPRincipal::BtnIniciarClick);
    bl->addWidget(BtnIniciar);
    bl->addSpacing(16);
    LbCopia = new QLabel(bottom);
    LbCopia->setObjectName(QStringLiteral("LbCopia"));
    LbCopia->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    LbCopia->hide();
    bl->addWidget(LbCopia);
    bl->addStretch(1);
    auto *hint = new QLabel(QStringLiteral("F2 Clientes   F5 Contas a Receber   F10 Menu   F11 Configurações"), bottom);
    hint->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    bl->addWidget(hint);
    lay->addWidget(bottom);
}

QList<QToolButton *> TFPRincipal::shortcuts() const
{
    return {ImClientes, ImConveniados, ImCaixa, ImContasReceber, ImVazio1, ImVazio2, ImCalendario, ImBackup};
}

void TFPRincipal::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QPixmap bg = Pictures::get(QStringLiteral("background"));
    const QRect middle(0, 56, width(), height() - 56 - 31);
    if (!bg.isNull()) p.drawPixmap(middle, bg);
}

bool TFPRincipal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this && !QApplication::activeModalWidget()) {
            // Each key press is delivered once to its target; parents see it
            // only when the target ignores it, so look at the target only.
            if (w == QApplication::focusWidget() || w == this || !QApplication::focusWidget())
                return FormKeyDown(static_cast<QKeyEvent *>(event));
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TFPRincipal::FormKeyDown(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_F2:
        MnCadClienteClick();
        return true;
    case Qt::Key_F5:
        mnConsultarContasaReceberClick();
        return true;
    case Qt::Key_F10:
        BtnIniciarClick();
        return true;
    case Qt::Key_F11:
        MnConfClick();
        return true;
    default:
        return false;
    }
}

bool TFPRincipal::CheckAccess(const QString &functionName)
{
    return !m_openers.checkAccess || m_openers.checkAccess(functionName);
}

void TFPRincipal::open(const std::function<void(QWidget *)> &slot)
{
    if (!slot) {
        dialogs().timedMessage(notAvailableText());
        return;
    }
    guarded(this, [&] { slot(this); });
}

void TFPRincipal::openGuarded(const QString &functionName, const std::function<void(QWidget *)> &slot)
{
    if (!CheckAccess(functionName)) {
        dialogs().warning(QStringLiteral("Acesso negado"));
        return;
    }
    open(slot);
}

template<typename Form, typename... Args>
static void showSearch(QWidget *parent, Args &&...args)
{
    guarded(parent, [&] { runModal<Form>(std::forward<Args>(args)..., parent); });
}

void TFPRincipal::MnCadClienteClick()
{
    open(m_openers.clientSearch);
}
void TFPRincipal::MnCadUfClick()
{
    showSearch<TFPesqUF>(this);
}
void TFPRincipal::MnCadCidadeClick()
{
    showSearch<TFPesqCid>(this);
}
void TFPRincipal::MnCadRamoClick()
{
    showSearch<TFPesqRamo>(this);
}
void TFPRincipal::ConveniadosClick()
{
    showSearch<TFPesqConveniado>(this, m_openers.searchPrint);
}

void TFPRincipal::GerarContasaReceber1Click()
{
    openGuarded(accessrights::kGerarContasAReceber, m_openers.generateReceivables);
}

void TFPRincipal::mnConsultarContasaReceberClick()
{
    openGuarded(accessrights::kContasAReceber, m_openers.receivablesConsole);
}

void TFPRincipal::EntradadeCaixa1Click()
{
    if (Dm && !Dm->CashRightsGuarded())
        open(m_openers.cashEntry);
    else
        openGuarded(accessrights::kEntradaCaixa, m_openers.cashEntry);
}
void TFPRincipal::LanarContasaReceber1Click()
{
    if (Dm && !Dm->CashRightsGuarded())
        open(m_openers.standaloneReceivable);
    else
        openGuarded(accessrights::kLancarContasAReceber, m_openers.standaloneReceivable);
}

void TFPRincipal::ContasRecebidas2Click()
{
    openGuarded(accessrights::kContasRecebidas, m_openers.receivedAccounts);
}

void TFPRincipal::HistoricodoCaixa1Click()
{
    if (Dm && !Dm->HistoryAvailable()) return;
    openGuarded(accessrights::kContasRecebidas, m_openers.cashHistory);
}

void TFPRincipal::Cobranca1Click()
{
    if (Dm && !Dm->CollectionAvailable()) return;
    openGuarded(accessrights::kCobranca, m_openers.collectionSettings);
}

void TFPRincipal::ContasRecebidas1Click()
{
    openGuarded(accessrights::kRelContasRecebidas, m_openers.receivedReport);
}

void TFPRincipal::Aniversariantes1Click()
{
    open(m_openers.birthdayReport);
}
void TFPRincipal::Caixa1Click()
{
    open(m_openers.cashReport);
}

void TFPRincipal::Backup1Click()
{
    if (ReadIniString(QStringLiteral("DADOS"), QStringLiteral("MODO")) != QLatin1String("SERVIDOR")) {
        dialogs().warning(QStringLiteral("Opção disponível apenas para o servidor!"));
        return;
    }
    open(m_openers.backup);
}

void TFPRincipal::MnCopiasClick()
{
    open(m_openers.copies);
}

void TFPRincipal::setCopyRunner(safety::CopyRunner *runner)
{
    if (m_copies) disconnect(m_copies, nullptr, this, nullptr);
    m_copies = runner;
    if (!runner) return;
    connect(runner, &safety::CopyRunner::started, this, [this] {
        LbCopia->setText(QStringLiteral("Fazendo a cópia de segurança do banco de dados..."));
        LbCopia->setToolTip(QString());
        LbCopia->show();
    });
    connect(runner, &safety::CopyRunner::finished, this, &TFPRincipal::copyFinished);
}

void TFPRincipal::copyFinished(const safety::CopyOutcome &outcome)
{
    if (outcome.cancelled) {
        LbCopia->hide();
        return;
    }
    if (!outcome.ok()) {
        LbCopia->setText(QStringLiteral("A última cópia de segurança falhou."));
        LbCopia->setToolTip(outcome.failure);
        dialogs().warning(outcome.failure);
        return;
    }
    QString text = QStringLiteral("Cópia de segurança feita e verificada às %1.")
                           .arg(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    if (!outcome.warnings.isEmpty()) text += QStringLiteral(" Atenção: ") + outcome.warnings.first();
    LbCopia->setText(text);
    LbCopia->setToolTip(outcome.warnings.join(QLatin1Char('\n')));
}

void TFPRincipal::waitForCopy(bool givingUp)
{
    // A copy given up still waits for the engine to end its backup: the window
    // keeps painting and says so meanwhile.
    QProgressDialog note(givingUp ? QStringLiteral("Abandonando a cópia de segurança, aguarde...")
                                  : QStringLiteral("Fazendo a cópia de segurança do banco de dados, aguarde..."),
                         givingUp ? QString() : QStringLiteral("Desistir da cópia"), 0, 0, this);
    note.setWindowTitle(QStringLiteral("Velmora"));
    note.setWindowModality(Qt::ApplicationModal);
    note.setMinimumDuration(0);
    QEventLoop loop;
    connect(m_copies, &safety::CopyRunner::finished, &loop, &QEventLoop::quit);
    connect(&note, &QProgressDialog::canceled, m_copies, &safety::CopyRunner::cancel);
    if (m_copies->isRunning()) {
        note.show();
        loop.exec();
    }
}

void TFPRincipal::finishCopyBeforeClose()
{
    if (!m_copies) return;
    if (m_copies->isRunning()) {
        if (!dialogs().yesNo(QStringLiteral("Uma cópia de segurança do banco de dados está sendo feita. Deseja "
                                            "esperar que ela termine?\n\nCom \"Não\", a cópia é abandonada (o "
                                            "arquivo incompleto é apagado) e o programa fecha."))) {
            m_copies->cancel();
            waitForCopy(true);
            m_copies->wait();
            return;
        }
    } else if (!m_copies->dueAtClose() || !m_copies->start()) {
        return;
    }
    waitForCopy();
}

void TFPRincipal::Empresa1Click()
{
    showSearch<TFEmpresa>(this);
}

void TFPRincipal::Usurios1Click()
{
    openGuarded(accessrights::kUsuarios, m_openers.users);
}

void TFPRincipal::MnConfClick()
{
    guarded(this, [&] {
        TFConf::PrepareEdit();
        runModal<TFConf>(this);
    });
}

void TFPRincipal::Informaoes1Click()
{
    open(m_openers.about);
}

void TFPRincipal::Minimizar1Click()
{
    showMinimized();
}

void TFPRincipal::MnSairClick()
{
    close();
}

void TFPRincipal::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TFPRincipal::FormCloseQuery()
{
    if (!Dm) return true;
    for (;;) {
        try {
            Dm->CommitAll();
            finishCopyBeforeClose();
            return true;
        } catch (const std::exception &e) {
            if (dialogs().yesNo(QStringLiteral("Não foi possível gravar no banco de dados o que ainda estava "
                                               "pendente:\n\n%1\n\nTentar de novo? Com \"Não\" o programa "
                                               "termina e isso se perde.")
                                        .arg(ExceptionText(e))))
                continue;
        }
        try {
            Dm->RollbackAll();
        } catch (const std::exception &e) {
            // The server drops what an ending connection left uncommitted.
            qCWarning(lcApp).noquote() << "Ao fechar, o rollback do que não foi gravado falhou:" << ExceptionText(e);
        }
        return true;
    }
}

void TFPRincipal::BtnIniciarClick()
{
    m_menuPos = BtnIniciar->mapToGlobal(QPoint(2, 0));
    PopupPincipal->popup(m_menuPos);
}

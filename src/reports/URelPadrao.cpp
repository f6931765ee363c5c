#include "reports/URelPadrao.h"

#include "reports/UBuilder.h"

#include "data/UDm.h"
#include "forms/FormsContext.h"
#include "platform/BusyCursor.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "reportengine/Reporter.h"
#include "widgets/DbGrid.h"
#include "widgets/PictureButton.h"
#include "widgets/Pictures.h"
#include "widgets/TitleStrip.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {
const QString kFoco = QStringLiteral("FOCO");

QPushButton *keyButton(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(48, 22);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace

TFRelPadrao::TFRelPadrao(const QString &name, const QString &title, QWidget *parent)
    : BorderlessWindow(QString(), parent)
{
    setObjectName(name);
    setWindowTitle(title.isEmpty() ? QStringLiteral("Velmora") : title);
    build(title);
}

TFRelPadrao::~TFRelPadrao() = default;

void TFRelPadrao::build(const QString &title)
{
    // Header band: the title at the left and a picture at the right.
    TitleStrip *strip = titleStrip();
    strip->setFixedHeight(39);
    m_header = strip;
    auto *hl = new QHBoxLayout(strip);
    hl->setContentsMargins(12, 0, 6, 0);
    LbTitulo = new QLabel(title, strip);
    LbTitulo->setObjectName(QStringLiteral("LbTitulo"));
    LbTitulo->setStyleSheet(
            QStringLiteral("color: white; font-size: 17px; font-weight: bold; background: transparent;"));
    hl->addWidget(LbTitulo);
    hl->addStretch(1);
    Image4 = new QLabel(strip);
    Image4->setObjectName(QStringLiteral("Image4"));
    Image4->setPixmap(
            Pictures::get(QStringLiteral("relatorio")).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image4->setFixedSize(32, 32);
    hl->addWidget(Image4);

    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    auto *lay = new QVBoxLayout;
    lay->setContentsMargins(10, 8, 10, 0);
    lay->setSpacing(6);
    outer->addLayout(lay, 1);
    m_aboveGrid = new QVBoxLayout;
    m_aboveGrid->setSpacing(4);
    lay->addLayout(m_aboveGrid);

    DBGrid1 = new DbGrid(body());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(&Dm->DsRelatorios);
    DBGrid1->setColumns({GridColumn {QStringLiteral("NOME"), QStringLiteral("Nome"), -1, QString()}});
    DBGrid1->setReadOnly(true);
    DBGrid1->setAlternateRowTint(true);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(DBGrid1, 1);
    connect(DBGrid1, &DbGrid::rowActivated, this, [this] { DBGrid1DblClick(); });

    m_belowGrid = new QVBoxLayout;
    lay->addLayout(m_belowGrid);

    // The three outputs: picture with its caption, key button below.
    m_buttons = new QWidget(body());
    auto *bl = new QHBoxLayout(m_buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(8);
    auto output = [&](PictureButton *&picture, QPushButton *&button, const QString &caption, const QString &pic,
                      const QString &hint, const char *picName, const QString &key, const char *buttonName) {
        auto *col = new QVBoxLayout;
        col->setSpacing(0);
        picture = new PictureButton(caption, pic, QString(), m_buttons);
        picture->setObjectName(QString::fromLatin1(picName));
        picture->setPicture(pic, 48);
        picture->setToolTipText(hint);
        button = keyButton(key, buttonName, m_buttons);
        col->addWidget(picture, 0, Qt::AlignHCenter);
        col->addWidget(button, 0, Qt::AlignHCenter);
        bl->addLayout(col, 1);
        QPushButton *target = button;
        connect(picture, &PictureButton::clicked, target, &QPushButton::click);
    };
    output(ImVideo, BtnVideo, QStringLiteral("Visualizar"), QStringLiteral("lupa_lista"),
           QStringLiteral("Gerar Relatório em Vídeo"), "ImVideo", QStringLiteral("F6"), "BtnVideo");
    output(ImImpressora, BtnImpressora, QStringLiteral("Imprimir"), QStringLiteral("imprimir"),
           QStringLiteral("Gerar Relatório direto para impressora"), "ImImpressora", QStringLiteral("F7"),
           "BtnImpressora");
    output(ImConfig, BtnConfigurar, QStringLiteral("Configurar"), QStringLiteral("alterar"),
           QStringLiteral("Configurar Relatório"), "ImConfig", QStringLiteral("F8"), "BtnConfigurar");
    connect(BtnVideo, &QPushButton::clicked, this, [this] { BtnVideoClick(); });
    connect(BtnImpressora, &QPushButton::clicked, this, [this] { BtnImpressoraClick(); });
    connect(BtnConfigurar, &QPushButton::clicked, this, [this] { BtnConfigurarClick(); });
    lay->addWidget(m_buttons);

    // Footer band with "Sair-Esc".
    auto *footer = new QWidget(body());
    footer->setObjectName(QStringLiteral("PnRodape"));
    footer->setFixedHeight(29);
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("QWidget#PnRodape { background: #CFE3F7; }"));
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(6, 2, 6, 2);
    fl->addStretch(1);
    SpeedButton3 = new QPushButton(QStringLiteral("Sair-Esc"), footer);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setFocusPolicy(Qt::NoFocus);
    SpeedButton3->setCursor(Qt::PointingHandCursor);
    SpeedButton3->setFlat(true);
    fl->addWidget(SpeedButton3);
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    outer->addWidget(footer); // across the whole width

    // The catalogue's pop-up menu; its keys are handled in FormKeyDown, the
    // shortcuts here only name them in the menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto entry = [this](const QString &text, const char *name, const QKeySequence &key,
                        void (TFRelPadrao::*handler)()) {
        QAction *a = PopupMenu1->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        if (handler) connect(a, &QAction::triggered, this, handler);
        return a;
    };
    NovoRelatrio1 =
            entry(QStringLiteral("Novo"), "NovoRelatrio1", QKeySequence(Qt::Key_F2), &TFRelPadrao::NovoRelatrio1Click);
    CopiarRelatrio1 = entry(QStringLiteral("Copiar"), "CopiarRelatrio1", QKeySequence(Qt::CTRL | Qt::Key_C),
                            &TFRelPadrao::CopiarRelatrio1Click);
    Excluir1 = entry(QStringLiteral("Excluir"), "Excluir1", QKeySequence(Qt::CTRL | Qt::Key_Delete),
                     &TFRelPadrao::Excluir1Click);
    Importar1 =
            entry(QStringLiteral("Importar"), "Importar1", QKeySequence(Qt::Key_Insert), &TFRelPadrao::Importar1Click);
    Renomear1 = entry(QStringLiteral("Renomear"), "Renomear1", QKeySequence(Qt::Key_F4), &TFRelPadrao::Renomear1Click);
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    AdicionaraRelatroisFavoritos1 =
            entry(QStringLiteral("Adicionar a Relatórois Favoritos"), "AdicionaraRelatroisFavoritos1", {}, nullptr);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });

    setFixedWidth(347);
    resize(347, 314);
}

bool TFRelPadrao::hasEntries() const
{
    return Dm->QRelatorios.isActive() && !Dm->QRelatorios.isEmpty();
}

QString TFRelPadrao::documentName() const
{
    return QStringLiteral("Velmora - ") + LbTitulo->text();
}

void TFRelPadrao::PrepareReport()
{
    BusyCursor busy;
    prepareData();
    QString nome;
    if (hasEntries()) nome = Dm->QRelatorios.fieldByName(QStringLiteral("NOME")).asString();
    report::Reporter &r = engine();
    r.setTemplateFileName(Paths::reportsDir() + nome + QStringLiteral(".rtm"));
    r.loadTemplate();
    r.setDocumentName(documentName());
}

void TFRelPadrao::BtnVideoClick()
{
    guarded(this, [&] {
        PrepareReport();
        engine().setDeviceType(QStringLiteral("Screen"));
        printOutput();
        WriteIniString(kFoco, objectName(), QStringLiteral("V"));
    });
}

void TFRelPadrao::BtnImpressoraClick()
{
    guarded(this, [&] {
        PrepareReport();
        engine().setDeviceType(QStringLiteral("Printer"));
        WriteIniString(kFoco, objectName(), QStringLiteral("I"));
        printOutput();
    });
}

void TFRelPadrao::printOutput()
{
    engine().print(this);
}

void TFRelPadrao::BtnConfigurarClick()
{
    guarded(this, [&] {
        {
            QScopedValueRollback forDesign(m_designing, true);
            PrepareReport();
        }
        openForDesign();
        engine().design(this);
    });
}

void TFRelPadrao::designAfter(reports::CatalogueResult result, bool onlyWithEntries)
{
    if (result != reports::CatalogueResult::Continue) return;
    if (onlyWithEntries && !hasEntries()) return;
    {
        QScopedValueRollback forDesign(m_designing, true);
        PrepareReport();
    }
    openForDesign();
    engine().design(this);
}

void TFRelPadrao::NovoRelatrio1Click()
{
    guarded(this, [&] { designAfter(catalogue().NewTemplate(reportType()), true); });
}

void TFRelPadrao::CopiarRelatrio1Click()
{
    guarded(this, [&] { designAfter(catalogue().CopyTemplate(reportType()), false); });
}

void TFRelPadrao::Importar1Click()
{
    guarded(this, [&] { designAfter(catalogue().ImportTemplate(reportType()), false); });
}

void TFRelPadrao::Excluir1Click()
{
    guarded(this, [&] { catalogue().DeleteTemplate(); });
}

void TFRelPadrao::Renomear1Click()
{
    guarded(this, [&] { catalogue().RenameTemplate(); });
}

void TFRelPadrao::SpeedButton3Click()
{
    close();
}

void TFRelPadrao::DBGrid1DblClick()
{
    if (hasEntries()) BtnVideo->click();
}

bool TFRelPadrao::previewKeyPress(QKeyEvent *event)
{
    return FormKeyDown(event) || BorderlessWindow::previewKeyPress(event);
}

bool TFRelPadrao::FormKeyDown(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_F3:
        DBGrid1->setFocus();
        return true;
    case Qt::Key_F6:
        BtnVideo->click();
        return true;
    case Qt::Key_F7:
        BtnImpressora->click();
        return true;
    case Qt::Key_F8:
        BtnConfigurar->click();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (focusWidget() != DBGrid1) return false;
        if (hasEntries()) BtnVideo->click();
        return true;
    default:
        break;
    }
    if (!popupKeysActive()) return false;
    switch (e->key()) {
    case Qt::Key_F2:
        NovoRelatrio1Click();
        return true;
    case Qt::Key_C:
        if (!ctrl) return false;
        CopiarRelatrio1Click();
        return true;
    case Qt::Key_Delete:
        if (!ctrl) return false;
        Excluir1Click();
        return true;
    case Qt::Key_Insert:
        Importar1Click();
        return true;
    case Qt::Key_F4:
        Renomear1Click();
        return true;
    default:
        return false;
    }
}

void TFRelPadrao::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    FormShow();
}

void TFRelPadrao::FormShow()
{
    if (!m_followsFocus) return;
    const QString last = ReadIniString(kFoco, objectName());
    if (last == QLatin1String("I"))
        BtnImpressora->setFocus();
    else if (last.isEmpty() || last == QLatin1String("V"))
        BtnVideo->setFocus();
}

void TFRelPadrao::done(int r)
{
    FormClose();
    BorderlessWindow::done(r);
}

void TFRelPadrao::FormClose()
{
    if (m_closed) return;
    m_closed = true;
    guarded(this, [&] {
        closeQueries();
        Dm->QRelatorios.close();
    });
}

TFRelHospedeiro::TFRelHospedeiro(const QString &name, const QString &title, QWidget *parent)
    : TFRelHospedeiro(name, name, title, parent)
{ }

TFRelHospedeiro::TFRelHospedeiro(const QString &name, const QString &type, const QString &title, QWidget *parent)
    : TFRelPadrao(name, title, parent), m_type(type)
{
    Dm->ListReports(type);
    if (!FBuilder) FBuilder = new TFBuilder(*Dm, QCoreApplication::instance()); // owned by the application
}

TFRelHospedeiro::~TFRelHospedeiro()
{
    FormClose(); // destroyed without closing: the host still goes
}

TFBuilder &TFRelHospedeiro::host()
{
    // A host destroyed under an open form (another host form closed) is made again.
    if (!FBuilder) FBuilder = new TFBuilder(*Dm, QCoreApplication::instance());
    return *FBuilder;
}

report::Reporter &TFRelHospedeiro::engine()
{
    return host().Report;
}

reports::TemplateCatalogue &TFRelHospedeiro::catalogue()
{
    return host().catalogue();
}

void TFRelHospedeiro::openForDesign()
{
    if (!host().QEmpresa().isActive()) host().QEmpresa().open();
}

void TFRelHospedeiro::closeQueries()
{
    delete FBuilder.data();
}

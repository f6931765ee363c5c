#include "reports/URelPesquisa.h"

#include "data/UDm.h"
#include "widgets/DbGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/PictureButton.h"
#include "widgets/TitleStrip.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>

namespace reports {
QStringList PrinterSettingsCommand()
{
    // The printer tools of the usual desktops, in the order they are tried.
    const QList<QStringList> known = {
            {QStringLiteral("system-config-printer")},
            {QStringLiteral("gnome-control-center"), QStringLiteral("printers")},
            {QStringLiteral("kcmshell6"), QStringLiteral("kcm_printer_manager")},
            {QStringLiteral("kcmshell5"), QStringLiteral("kcm_printer_manager")},
    };
    for (const QStringList &command : known) {
        const QString program = QStandardPaths::findExecutable(command.first());
        if (!program.isEmpty()) return QStringList {program} + command.mid(1);
    }
    return {};
}
} // namespace reports

TFRelPesquisa::TFRelPesquisa(QWidget *parent)
    : TFRelPadrao(QStringLiteral("FRelPesquisa"), QString(), parent), m_print(*Dm)
{
    m_followsFocus = true;
    // One picture, 88 pixels high, without a title; the outputs without captions.
    titleStrip()->setFixedHeight(88);
    LbTitulo->hide();
    Image4->hide();
    Image1 = new PictureButton(QString(), QStringLiteral("imprimir"), QString(), titleStrip());
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPicture(QStringLiteral("imprimir"), 64);
    Image1->setToolTipText(QStringLiteral("Configurar impressora"));
    titleStrip()->layout()->addWidget(Image1);
    connect(Image1, &PictureButton::clicked, this, [this] { Image1Click(); });
    ImVideo->setCaption(QString());
    ImImpressora->setCaption(QString());
    ImConfig->setCaption(QString());

    // The pop-up menu belongs to the grid, without the separator and the favourites.
    PopupMenu1->removeAction(N1);
    PopupMenu1->removeAction(AdicionaraRelatroisFavoritos1);
    N1 = nullptr;
    AdicionaraRelatroisFavoritos1 = nullptr;
    setContextMenuPolicy(Qt::NoContextMenu);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); });

    startProgram = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    resize(347, 360);
}

TFRelPesquisa::~TFRelPesquisa()
{
    FormClose();
}

void TFRelPesquisa::SetReportSource(sql::DataSource *source, const QString &name)
{
    m_print.SetReportSource(source, name);
}

QString TFRelPesquisa::documentName() const
{
    QString nome;
    if (Dm->QRelatorios.isActive() && !Dm->QRelatorios.isEmpty())
        nome = Dm->QRelatorios.fieldByName(QStringLiteral("NOME")).asString();
    return QStringLiteral("Velmora - ") + nome;
}

void TFRelPesquisa::openForDesign()
{
    if (!m_print.QEmpresa.isActive()) m_print.QEmpresa.open();
}

bool TFRelPesquisa::popupKeysActive() const
{
    return focusWidget() == DBGrid1;
}

void TFRelPesquisa::Image1Click()
{
    const QStringList command = reports::PrinterSettingsCommand();
    if (command.isEmpty() || !startProgram(command.first(), command.mid(1)))
        dialogs().message(QStringLiteral("Nenhum programa de configuração de impressoras está instalado neste "
                                         "computador. Peça ao suporte que instale um (por exemplo, "
                                         "system-config-printer)."));
}

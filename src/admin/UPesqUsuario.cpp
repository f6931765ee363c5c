#include "admin/UPesqUsuario.h"

#include "admin/AdminPictures.h"
#include "admin/UCadUsuario.h"

#include "widgets/DbGrid.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/Pictures.h"
#include "data/UDm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TFPesqUsuario::TFPesqUsuario(TDm &dm, QWidget *parent)
    : BorderlessWindow(QStringLiteral("Usuários"), parent), m_dm(dm), m_record(dm)
{
    setObjectName(QStringLiteral("FPesqUsuario"));
    setFixedSize(400, 380);

    auto *lay = new QHBoxLayout(body());
    lay->setContentsMargins(14, 12, 14, 12);
    lay->setSpacing(12);

    Grid = new DbGrid(body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSource(&dm.Dsusuarios);
    Grid->setColumns({GridColumn {QStringLiteral("LOGIN"), QStringLiteral("Login"), 220, {}}});
    ImageList1 = admin::KeyPictures();
    m_pictures = new admin::PictureCellDelegate(Grid, ImageList1, [this](int row) {
        sql::Query &q = m_dm.Qusuarios;
        sql::Field *f = q.findField(QStringLiteral("ADM"));
        return f ? admin::KeyPictureIndex(q.valueAt(row, f->index()).toString().trimmed()) : -1;
    });
    Grid->setItemDelegate(m_pictures);
    lay->addWidget(Grid, 1);

    auto *col = new QVBoxLayout;
    col->setSpacing(8);
    const auto button = [this, col](const char *name, const QString &text, const QString &picture) {
        auto *b = new QPushButton(QIcon(Pictures::get(picture)), text, body());
        b->setObjectName(QString::fromLatin1(name));
        b->setIconSize(QSize(24, 24));
        b->setMinimumSize(110, 38);
        col->addWidget(b);
        return b;
    };
    BitBtn1 = button("BitBtn1", QStringLiteral("Novo"), QStringLiteral("novo"));
    BitBtn2 = button("BitBtn2", QStringLiteral("Alterar"), QStringLiteral("alterar"));
    BitBtn3 = button("BitBtn3", QStringLiteral("Excluir"), QStringLiteral("excluir"));
    col->addStretch(1);
    BitBtn4 = button("BitBtn4", QStringLiteral("Sair"), QStringLiteral("sair"));
    lay->addLayout(col);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, BitBtn4);

    connect(BitBtn1, &QPushButton::clicked, this, &TFPesqUsuario::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFPesqUsuario::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFPesqUsuario::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFPesqUsuario::BitBtn4Click);
    connect(Grid, &DbGrid::rowActivated, this, &TFPesqUsuario::BitBtn2Click);

    showRecord = [](TFCadUsuario &record) { record.exec(); };

    // FormCreate
    try {
        m_record.openList();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

TFPesqUsuario::~TFPesqUsuario()
{
    // FormClose
    m_record.closeList();
}

bool TFPesqUsuario::previewKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        BitBtn4Click();
        return true;
    }
    return BorderlessWindow::previewKeyPress(event);
}

void TFPesqUsuario::openRecord()
{
    TFCadUsuario record(m_dm, this);
    if (showRecord) showRecord(record);
    Grid->viewport()->update();
}

void TFPesqUsuario::BitBtn1Click()
{
    try {
        m_record.beginNew();
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    openRecord();
}

void TFPesqUsuario::BitBtn2Click()
{
    try {
        if (!m_record.beginChange()) return; // nobody to change
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    openRecord();
}

void TFPesqUsuario::BitBtn3Click()
{
    sql::Query &users = m_dm.Qusuarios;
    if (!users.isActive() || users.isEmpty()) return; // nobody to deactivate
    if (!dialogs().yesNo(QStringLiteral("Excluir Usuario?"))) return;
    try {
        m_record.deactivate();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TFPesqUsuario::BitBtn4Click()
{
    close();
}

void OpenUserList(TDm &dm, QWidget *parent)
{
    TFPesqUsuario list(dm, parent);
    list.exec();
}

#include "admin/USobre.h"

#include "platform/Paths.h"
#include "platform/VersionInfo.h"
#include "widgets/PictureButton.h"
#include "widgets/TitleStrip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TFSobre::TFSobre(QWidget *parent) : BorderlessWindow(QStringLiteral("Sobre"), parent)
{
    setObjectName(QStringLiteral("FSobre"));
    setWindowTitle(QStringLiteral("Sobre o Sistema"));
    setFixedSize(398, 356);
    titleStrip()->setFixedHeight(57);

    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(0, 10, 0, 0);
    lay->setSpacing(0);
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(14, 0, 14, 0);
    lines->setSpacing(5);
    const struct
    {
        QLabel **label;
        const char *name;
        const char *caption;
    } captions[] = {
            {&Label1, "Label1", "Empresa"},           {&Label4, "Label4", "Descrição"},
            {&Label5, "Label5", "Compilação"},        {&Label6, "Label6", "Nome Interno"},
            {&Label7, "Label7", "Direitos Autorais"}, {&Label8, "Label8", "Nome Original do Arquivo"},
            {&Label9, "Label9", "Produto"},           {&Label10, "Label10", "Versão do Sistema"},
            {&Label11, "Label11", "Comentários"},
    };
    for (const auto &c : captions) {
        auto *l = new QLabel(QString::fromUtf8(c.caption), body());
        l->setObjectName(QString::fromLatin1(c.name));
        l->setStyleSheet(QStringLiteral("color: #1F4E79;"));
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        lines->addWidget(l);
        *c.label = l;
        m_labels << l;
    }
    lay->addLayout(lines);
    lay->addStretch(1);

    // The light-blue footer band with the button at its right.
    auto *footer = new QWidget(body());
    footer->setObjectName(QStringLiteral("Footer"));
    footer->setAutoFillBackground(true);
    footer->setStyleSheet(QStringLiteral("#Footer { background: #D6E9F8; }"));
    auto *footerLay = new QHBoxLayout(footer);
    footerLay->setContentsMargins(8, 2, 8, 2);
    footerLay->addStretch(1);
    BtnSair = new PictureButton(QStringLiteral("Sair-Esc"), QStringLiteral("sair"), QString(), footer);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    footerLay->addWidget(BtnSair);
    lay->addWidget(footer);
    connect(BtnSair, &PictureButton::clicked, this, &QDialog::accept);

    FormCreate();
}

QString TFSobre::programFile()
{
    return Paths::programDir() + QStringLiteral("/velmora");
}

void TFSobre::FormCreate()
{
    m_lines.clear();
    if (!ReadVersionInfo(programFile(), m_lines)) return;
    // Lines 1 to 9 go to the nine labels; a shorter list fills what it can.
    for (int i = 0; i < m_labels.size() && i < m_lines.size(); ++i)
        m_labels[i]->setText(m_lines[i]);
}

bool TFSobre::previewKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        accept();
        return true;
    }
    return BorderlessWindow::previewKeyPress(event);
}

void OpenAbout(QWidget *parent)
{
    TFSobre window(parent);
    window.exec();
}

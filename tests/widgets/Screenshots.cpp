// Grabs the shared window pieces to PNG files, to look at them as a user would.
#include "BorderlessWindow.h"
#include "DbEditors.h"
#include "PictureButton.h"
#include "UMensagem.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    BorderlessWindow w(QStringLiteral("Cidade"));
    auto *grid = new QGridLayout(w.body());
    grid->setContentsMargins(16, 12, 16, 12);
    auto *l1 = new QLabel(QStringLiteral("Descrição"));
    QFont bold = l1->font();
    bold.setBold(true);
    l1->setFont(bold);
    grid->addWidget(l1, 0, 0);
    auto *e1 = new DbEdit;
    e1->setText(QStringLiteral("Rio Branco"));
    grid->addWidget(e1, 1, 0, 1, 2);
    auto *l2 = new QLabel(QStringLiteral("Data"));
    l2->setFont(bold);
    grid->addWidget(l2, 2, 0);
    auto *d = new DbDateEdit;
    d->setDate(QDate(2009, 1, 5));
    grid->addWidget(d, 3, 0);
    auto *l3 = new QLabel(QStringLiteral("Valor Consulta"));
    l3->setFont(bold);
    grid->addWidget(l3, 2, 1);
    auto *m = new DbMoneyEdit;
    m->setText(QStringLiteral("12,50"));
    grid->addWidget(m, 3, 1);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    for (auto [c, p, h] : {std::tuple{"Pesquisar", "pesquisar", "F3"}, {"Novo", "novo", "F2"}, {"Alterar", "alterar", "F4"},
                           {"Gravar", "gravar", "F6"}, {"Sair", "sair", "Esc"}})
        bar->addWidget(new PictureButton(QString::fromLatin1(c), QString::fromLatin1(p), QString::fromLatin1(h)));
    grid->addLayout(bar, 4, 0, 1, 2);
    w.resize(460, 300);
    w.show();
    app.processEvents();
    w.grab().save(out + QStringLiteral("/borderless_window.png"));

    QTimer::singleShot(100, [&] {
        FMensagem->grab().save(out + QStringLiteral("/timed_message.png"));
        FMensagem->Timer1Timer();
    });
    ShowTimedMessage(QStringLiteral("Senha Obrigatória"));
    return 0;
}

// Grabs the shared window pieces to PNG files, to look at them as a user would:
//   widgets_screenshots <output folder>
#include "widgets/BorderlessWindow.h"
#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/DbLookupCombo.h"
#include "widgets/GridExport.h"
#include "widgets/Look.h"
#include "widgets/PictureButton.h"
#include "widgets/ScriptedDialogs.h"
#include "widgets/Pictures.h"
#include "widgets/UMensagem.h"

#include "FreshDatabase.h"
#include "sql/DataSource.h"
#include "sql/Query.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QLabel *boldLabel(const QString &text)
{
    auto *l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QHBoxLayout *toolbar(std::initializer_list<std::tuple<const char *, const char *, const char *>> items)
{
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    for (auto [c, p, h] : items)
        bar->addWidget(new PictureButton(QString::fromUtf8(c), QString::fromLatin1(p), QString::fromLatin1(h)));
    bar->addStretch();
    return bar;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApplyLook(app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    velmora::test::FreshDatabase fdb;
    fdb.exec(QStringLiteral(
            "INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME, ESPECIALIDADE, VALORCONSULTA, VALORPLANO, FONE)"
            " VALUES (1, 'CLINICA SAO JOSE', 'CLINICO GERAL', 80, 1234.5, '(68) 3223-1000')"));
    fdb.exec(QStringLiteral(
            "INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME, ESPECIALIDADE, VALORCONSULTA, VALORPLANO, FONE)"
            " VALUES (2, 'LABORATORIO VIDA', 'ANALISES', 45.9, 30, '(68) 3224-2000')"));
    fdb.commit();

    // a search window: title strip, search edit, tinted grid, toolbar
    sql::Query cid(fdb.db(), fdb.tr());
    cid.setSql(QStringLiteral("SELECT C.CODCIDADE, C.DESCRICAO, U.SIGLA FROM CIDADES C JOIN UF U ON U.CODUF = C.CODUF "
                              "ORDER BY C.DESCRICAO"));
    cid.open();
    cid.fieldByName(QStringLiteral("CODCIDADE")).setDisplayLabel(QStringLiteral("Código"));
    cid.fieldByName(QStringLiteral("DESCRICAO")).setDisplayLabel(QStringLiteral("Descrição"));
    cid.fieldByName(QStringLiteral("SIGLA")).setDisplayLabel(QStringLiteral("UF"));
    sql::DataSource dsCid(&cid);
    BorderlessWindow search(QStringLiteral("Pesquisa"));
    {
        auto *lay = new QVBoxLayout(search.body());
        lay->setContentsMargins(12, 10, 12, 8);
        lay->addWidget(boldLabel(QStringLiteral("Digite a Pesquisa")));
        lay->addWidget(new QLineEdit);
        auto *grid = new DbGrid;
        grid->setColumns({{QStringLiteral("CODCIDADE"), {}, 70, {}},
                          {QStringLiteral("DESCRICAO"), {}, 300, {}},
                          {QStringLiteral("SIGLA"), {}, 50, {}}});
        grid->setDataSource(&dsCid);
        grid->setAlternateRowTint(true);
        lay->addWidget(grid, 1);
        lay->addLayout(toolbar({{"Pesquisar", "pesquisar", "F3"},
                                {"Novo", "novo", "F2"},
                                {"Alterar", "alterar", "F4"},
                                {"Ativar\\Inativar", "ativar", "F5"},
                                {"Sair", "sair", "Esc"}}));
    }
    search.resize(520, 520);
    search.show();
    cid.setRecNo(3);
    app.processEvents();
    search.grab().save(out + QStringLiteral("/search_window.png"));

    // the list's own pop-up menu, and the progress of a long export
    if (auto *grid = search.findChild<DbGrid *>()) {
        QMenu menu;
        menu.addAction(grid->exportAction());
        menu.popup(grid->mapToGlobal(QPoint(40, 60)));
        app.processEvents();
        menu.grab().save(out + QStringLiteral("/export_menu.png"));
        menu.close();
    }
    {
        QStandardItemModel many(200000, 3);
        for (int r = 0; r < many.rowCount(); ++r) {
            many.setData(many.index(r, 0), r);
            many.setData(many.index(r, 1), QStringLiteral("Cliente %1").arg(r));
            many.setData(many.index(r, 2), QDate(2020, 1, 1).addDays(r % 2000));
        }
        QTableView view;
        view.setModel(&many);
        view.show();
        QTemporaryDir dir;
        ScriptedDialogs told; // the closing message would wait for a click
        setExportFileChooser([&](QWidget *, const QString &) {
            return std::optional<QString>(dir.filePath(QStringLiteral("lista.xlsx")));
        });
        QTimer::singleShot(1500, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible())
                    p->grab().save(out + QStringLiteral("/export_progress.png"));
        });
        ExportList(&view, QStringLiteral("Clientes"));
        setExportFileChooser({});
    }

    // a record window: labels above fields, lookup, money, date, memo
    sql::Query conv(fdb.db(), fdb.tr());
    conv.setSql(QStringLiteral("SELECT * FROM CONVENIADOS ORDER BY NOME"));
    conv.open();
    sql::DataSource dsConv(&conv);
    sql::Query all(fdb.db(), fdb.tr());
    all.setSql(QStringLiteral("SELECT * FROM CIDADES ORDER BY DESCRICAO"));
    all.open();
    sql::DataSource dsAll(&all);
    BorderlessWindow record(QStringLiteral("Conveniados"));
    {
        auto *g = new QGridLayout(record.body());
        g->setContentsMargins(14, 10, 14, 10);
        g->addWidget(boldLabel(QStringLiteral("Descrição")), 0, 0, 1, 2);
        g->addWidget(new DbEdit(&dsConv, QStringLiteral("NOME")), 1, 0, 1, 2);
        g->addWidget(boldLabel(QStringLiteral("Especialidade\\Ramo de Atividade")), 2, 0, 1, 2);
        auto *esp = new DbComboBox(&dsConv, QStringLiteral("ESPECIALIDADE"));
        esp->addItems({QStringLiteral("ANALISES"), QStringLiteral("CLINICO GERAL")});
        g->addWidget(esp, 3, 0, 1, 2);
        g->addWidget(boldLabel(QStringLiteral("Valor Consulta")), 4, 0);
        g->addWidget(boldLabel(QStringLiteral("Valor p\\ Plano")), 4, 1);
        g->addWidget(new DbMoneyEdit(&dsConv, QStringLiteral("VALORCONSULTA")), 5, 0);
        g->addWidget(new DbMoneyEdit(&dsConv, QStringLiteral("VALORPLANO")), 5, 1);
        g->addWidget(boldLabel(QStringLiteral("Fone")), 6, 0);
        g->addWidget(boldLabel(QStringLiteral("Data")), 6, 1);
        g->addWidget(new DbEdit(&dsConv, QStringLiteral("FONE")), 7, 0);
        auto *d = new DbDateEdit;
        d->setDate(QDate(2009, 1, 5));
        g->addWidget(d, 7, 1);
        g->addWidget(boldLabel(QStringLiteral("Cidade")), 8, 0, 1, 2);
        auto *city = new DbLookupCombo;
        city->setListSource(&dsAll);
        city->setKeyField(QStringLiteral("CODCIDADE"));
        city->setListField(QStringLiteral("DESCRICAO"));
        city->setDataSource(&dsConv);
        city->setDataField(QStringLiteral("CODCIDADE"));
        g->addWidget(city, 9, 0, 1, 2);
        auto *tipo = new DbRadioGroup(QStringLiteral("Tipo"));
        tipo->setItems({QStringLiteral("Físico"), QStringLiteral("Jurídico")},
                       {QStringLiteral("F"), QStringLiteral("J")}, 2);
        g->addWidget(tipo, 10, 0, 1, 2);
        g->addWidget(boldLabel(QStringLiteral("Observações")), 11, 0, 1, 2);
        g->addWidget(new DbMemo(&dsConv, QStringLiteral("OBS")), 12, 0, 1, 2);
        g->addLayout(toolbar({{"Gravar", "gravar", "F6"}, {"Cancelar", "cancelar", "Esc"}}), 13, 0, 1, 2);
    }
    record.resize(460, 640);
    record.show();
    app.processEvents();
    record.grab().save(out + QStringLiteral("/record_window.png"));

    // every picture on one sheet
    {
        const QStringList names = {"pesquisar",     "novo",       "alterar",   "ativar",    "sair",        "excluir",
                                   "gravar",        "cancelar",   "imprimir",  "clientes",  "conveniados", "caixa",
                                   "contasreceber", "calendario", "backup",    "minimizar", "fechar",      "relatorio",
                                   "usuario",       "atencao",    "confirmar", "lupa_lista"};
        QImage sheet(8 * 80, 3 * 96 + 120, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        for (int i = 0; i < names.size(); ++i) {
            const QRect cell((i % 8) * 80, (i / 8) * 96, 80, 96);
            p.drawPixmap(cell.x() + 8, cell.y() + 6, Pictures::get(names[i]));
            p.drawText(cell.adjusted(0, 72, 0, 0), Qt::AlignHCenter | Qt::AlignTop, names[i]);
        }
        p.drawPixmap(QRect(0, 3 * 96, 640, 40), Pictures::get(QStringLiteral("strip")));
        p.drawPixmap(QRect(0, 3 * 96 + 44, 200, 76), Pictures::get(QStringLiteral("background")));
        p.drawPixmap(QRect(210, 3 * 96 + 44, 430, 32), Pictures::get(QStringLiteral("bottomstrip")));
        p.end();
        sheet.save(out + QStringLiteral("/pictures.png"));
    }

    QTimer::singleShot(100, [&] {
        FMensagem->grab().save(out + QStringLiteral("/timed_message.png"));
        FMensagem->Timer1Timer();
    });
    ShowTimedMessage(QStringLiteral("Senha Obrigatória"));
    return 0;
}

// Every print command of the program opens its report form: the openers main()
// installs, reached from the client search and the provider search as a user
// reaches them.

#include "ModalDriver.h"
#include "ReportsFixture.h"

#include "reports/ReportOpeners.h"
#include "reports/UBuilder.h"
#include "reports/URelAniver.h"
#include "reports/URelClientes.h"
#include "reports/URelCx.h"
#include "reports/URelPesquisa.h"
#include "reports/uRelCTREC.h"

#include "clients/UPesqCli.h"
#include "forms/UPesqConveniado.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace reports::test {

namespace {
// What the modal window showed, read while it is open; then it is closed with Esc.
struct Seen
{
    // Captured inside the modal handler, because the window is gone by the time the opener
    // returns.
    QString className, type, title, person;
    // Whether the global FBuilder host existed while the form was showing.
    bool hostAlive = false;
};

// Installs a handler for the next modal TFRelPadrao. It records what the form shows, then presses
// Esc to close it. It must be installed before the opener runs, because the opener does not return
// until the modal closes.
void closeNextModal(Seen *seen)
{
    velmora::test::onModal<TFRelPadrao>([seen](TFRelPadrao *w) {
        seen->className = QString::fromLatin1(w->metaObject()->className());
        seen->type = w->reportType();
        seen->title = w->LbTitulo->text();
        seen->hostAlive = bool(FBuilder);
        // Only search-print forms have a person pipeline; for the other forms, person stays empty.
        if (auto *p = qobject_cast<TFRelPesquisa *>(w)) seen->person = p->Pipe1().name();
        velmora::test::pressOn(w, Qt::Key_Escape);
    });
}
} // namespace

using ReportOpeners = ReportsFixture;

TEST_F(ReportOpeners, TheMenuOpenersShowTheirFormsAndTheHostGoesWithThem)
{
    QWidget parent;
    struct Case
    {
        void (*open)(QWidget *);
        const char *className;
        const char *type;
        const char *title;
    };
    // Each opener paired with the form class, report type and title label it must show.
    const Case cases[] = {
            {OpenReceivedReport, "TFRelCTREC", "FRelCTREC", "Imprimir"},
            {OpenBirthdayReport, "TFRelAniver", "FRelAniver", "Aniversariantes"},
            {OpenCashReport, "TFRelCx", "FRelCx", "Caixa"},
            {OpenClientReport, "TFRelClientes", "FRelClientes", "Imprimir"},
    };
    for (const Case &c : cases) {
        Seen seen;
        closeNextModal(&seen);
        c.open(&parent);
        EXPECT_EQ(seen.className, QString::fromLatin1(c.className));
        EXPECT_EQ(seen.type, QString::fromLatin1(c.type));
        EXPECT_EQ(seen.title, QString::fromLatin1(c.title));
        EXPECT_TRUE(seen.hostAlive) << c.className;
        // Once the form has closed, the host no longer exists and QRelatorios is closed.
        EXPECT_FALSE(FBuilder) << c.className;
        EXPECT_FALSE(dm.QRelatorios.isActive());
    }
    // No dialog of any kind appeared during the four openings.
    EXPECT_TRUE(dlg.shown().isEmpty()) << dlg.texts().join('|').toStdString();
}

TEST_F(ReportOpeners, TheSearchesPrintThroughTheirForms)
{
    fdb.exec(QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME) VALUES (8001, 'Dra. Lia')"));
    fdb.commit();
    const int ana = seedClient(QStringLiteral("ANA"));
    seedInstalment(seedContract(ana, 1), QDate(2026, 1, 5), 10);

    // The provider search's "Imprimir" (Ctrl+P).
    {
        // The provider search gets OpenSearchPrint as its print command.
        auto search = std::make_unique<TFPesqConveniado>(OpenSearchPrint);
        search->show();
        Seen seen;
        closeNextModal(&seen);
        search->Imprimir1Click();
        EXPECT_EQ(seen.className, QStringLiteral("TFRelPesquisa"));
        EXPECT_EQ(seen.type, QStringLiteral("CONVENIADOS"));
        // The provider search passes no person pipeline, so Pipe1 keeps its initial name.
        EXPECT_EQ(seen.person, QStringLiteral("Empresa1"));
        EXPECT_TRUE(dm.QConveniados.isActive()); // the search's list stays
        search.reset();
    }
    // The receivables pass their person pipeline.
    {
        dm.PrepareOpenReceivables(QString(), QString());
        dm.QContasReceber.open();
        Seen seen;
        closeNextModal(&seen);
        // Opened with no parent widget, as a caller without a form would.
        OpenSearchPrint(nullptr, &dm.DsContasReceber, QStringLiteral("CONTAS_RECEBER"), QStringLiteral("DADOS_PESSOA"));
        EXPECT_EQ(seen.type, QStringLiteral("CONTAS_RECEBER"));
        EXPECT_EQ(seen.person, QStringLiteral("DADOS_PESSOA"));
        EXPECT_TRUE(dm.QContasReceber.isActive());
    }
    // The client search's "Imprimir", on the client found.
    {
        // The client report hook is set only for this block and cleared afterwards, so no other
        // test sees it.
        clients::clientOpeners().clientReport = OpenClientReport;
        auto search = std::make_unique<TFPesqCli>();
        search->show();
        ASSERT_TRUE(search->search().searchByName(QStringLiteral("ANA")));
        Seen seen;
        closeNextModal(&seen);
        search->Imprimir1Click();
        EXPECT_EQ(seen.className, QStringLiteral("TFRelClientes"));
        // The client search is still on ANA after the report closes.
        EXPECT_EQ(dm.QPessoas.fieldByName(QStringLiteral("CODPESSOA")).asInteger(), ana);
        clients::clientOpeners().clientReport = nullptr;
        search.reset();
    }
    // Only error dialogs are ruled out here; other kinds may have appeared.
    EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).isEmpty()) << dlg.texts().join('|').toStdString();
}

} // namespace reports::test

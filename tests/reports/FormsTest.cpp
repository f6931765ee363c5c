// The report-selection forms on the offscreen platform: outputs, "FOCO",
// the host's life, the search print. The engine's preview and print dialog
// are replaced through its seams; nothing modal is left open.

#include "ModalDriver.h"
#include "ReportsFixture.h"

#include "reports/ReportOpeners.h"
#include "reports/UBuilder.h"
#include "reports/UModeloNovoRel.h"
#include "reports/URelAniver.h"
#include "reports/URelBoleto.h"
#include "reports/URelClientes.h"
#include "reports/URelCx.h"
#include "reports/URelPesquisa.h"
#include "reports/URelRecibo.h"
#include "reports/uRelCTREC.h"

#include "collection/BankSlip.h"
#include "platform/IniFile.h"
#include "receivables/SlipBook.h"
#include "reportengine/Designer.h"
#include "reportengine/Preview.h"
#include "widgets/DbEditors.h"
#include "widgets/DbGrid.h"
#include "widgets/PictureButton.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

namespace reports::test {

using Kind = ScriptedDialogs::Kind;

// Fixture for the report forms. watch reroutes a form's preview and print dialog into the three
// lists, and showActive and press act as a user would. The lists grow through a whole test, so
// indices follow the order of the outputs.
class ReportForms : public ReportsFixture
{
protected:
    // Previews are read instead of shown; printing is cancelled in the print dialog.
    void watch(TFRelPadrao &form)
    {
        // The preview is never shown. The text of all its pages is joined into one string per
        // preview, and its document name is kept beside it.
        form.engine().showPreview = [this](report::PreviewWindow &preview) {
            QStringList text;
            for (int i = 0; i < preview.pageCount(); ++i)
                text << preview.report()->pageText(i);
            previews << text.join(QLatin1Char('\n'));
            documentNames << preview.report()->documentName;
        };
        // Every print job is recorded by the printer's document name and then cancelled by
        // returning false, so nothing reaches a printer.
        form.engine().printDialog = [this](QPrinter &printer) {
            printJobs << printer.docName();
            return false;
        };
    }
    // Shown and active, as for a user: keys reach the focused control first.
    static void showActive(QWidget &form)
    {
        form.show();
        form.activateWindow();
        // Waiting for activation matters because focus, and so where press sends keys, is only
        // settled once the window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // A key as the user presses it: to the window's focused control.
    static void press(QWidget &form, Qt::Key key)
    {
        QWidget *focus = QApplication::focusWidget();
        // Falls back to the form itself when no widget has focus or the focused one is in another
        // window, such as a closed modal.
        QTest::keyClick(focus && focus->window() == &form ? focus : &form, key);
    }
    QStringList previews, documentNames, printJobs;
};

TEST_F(ReportForms, FocusFollowsTheLastOutputInTheClientFormOnly)
{
    const int ana = seedClient(QStringLiteral("ANA"));
    seedClient(QStringLiteral("BIA"));
    writeTemplate(QStringLiteral("Ficha"), QStringLiteral("CLIENTES"), QStringLiteral("Cliente [CLIENTES.NOME]"));
    catalogue(QStringLiteral("Ficha"), QStringLiteral("FRelClientes"));
    writeTemplate(QStringLiteral("Recebidas"), QStringLiteral("CONTASRECEBIDAS"),
                  QStringLiteral("[CONTASRECEBIDAS.NOME]"));
    catalogue(QStringLiteral("Recebidas"), QStringLiteral("FRelCTREC"));
    // Opening the person makes ANA the current client the client form reports on.
    dm.OpenPerson(QString::number(ana));
    {
        TFRelClientes form;
        watch(form);
        showActive(form);
        EXPECT_EQ(form.focusWidget(), form.BtnVideo); // nothing written yet
        press(form, Qt::Key_F7);
        // F7 prints; watch cancels the job, yet FOCO is still written as "I".
        EXPECT_EQ(printJobs, QStringList {QStringLiteral("Velmora - Imprimir")});
        EXPECT_EQ(ReadIniString(QStringLiteral("FOCO"), QStringLiteral("FRelClientes")), QStringLiteral("I"));
        form.close();
    }
    {
        TFRelClientes again;
        showActive(again);
        // A new client form follows the stored value and starts on the printer button.
        EXPECT_EQ(again.focusWidget(), again.BtnImpressora);
        again.close();
    }
    {
        TFRelCTREC form;
        watch(form);
        showActive(form);
        form.EdDatai->setDate(QDate(2026, 1, 1));
        form.EdDataF->setDate(QDate(2026, 1, 31));
        form.BtnImpressora->click();
        // The period form's printer button writes FOCO as well.
        EXPECT_EQ(ReadIniString(QStringLiteral("FOCO"), QStringLiteral("FRelCTREC")), QStringLiteral("I"));
        form.close();
    }
    TFRelCTREC other;
    showActive(other);
    EXPECT_EQ(other.focusWidget(), other.EdDatai); // written, but not followed
    other.close();
    // None of the steps above raised an error dialog.
    EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts().join('|').toStdString();
}

TEST_F(ReportForms, TwoPreviewsInARowReloadTheTemplateAndReopenTheQueries)
{
    seedClient(QStringLiteral("FEVEREIRO UM"), QDate(1980, 2, 10));
    writeTemplate(QStringLiteral("Aniversários"), QStringLiteral("ANIVERSARIANTES"),
                  QStringLiteral("Parabéns [ANIVERSARIANTES.NOME]"));
    catalogue(QStringLiteral("Aniversários"), QStringLiteral("FRelAniver"));
    TFRelAniver form;
    watch(form);
    showActive(form);
    // February, the birth month of the seeded client.
    form.EdMes->setValue(2);
    press(form, Qt::Key_F6);
    ASSERT_EQ(previews.size(), 1) << dlg.texts().join('|').toStdString();
    EXPECT_TRUE(previews[0].contains(QStringLiteral("Parabéns FEVEREIRO UM")));
    // F6 is preview, stored as "V".
    EXPECT_EQ(ReadIniString(QStringLiteral("FOCO"), QStringLiteral("FRelAniver")), QStringLiteral("V"));

    // Saved by the designer meanwhile, and a birth added by another workstation.
    writeTemplate(QStringLiteral("Aniversários"), QStringLiteral("ANIVERSARIANTES"),
                  QStringLiteral("Felicidades [ANIVERSARIANTES.NOME]"));
    // Between the previews the template is rewritten and a second February client is added. The
    // second preview must therefore reread the file and reopen the query to show both names with
    // the new text.
    seedClient(QStringLiteral("FEVEREIRO DOIS"), QDate(1990, 2, 20));
    form.BtnVideo->click();
    ASSERT_EQ(previews.size(), 2);
    EXPECT_TRUE(previews[1].contains(QStringLiteral("Felicidades FEVEREIRO UM")));
    EXPECT_TRUE(previews[1].contains(QStringLiteral("Felicidades FEVEREIRO DOIS")));
    EXPECT_FALSE(previews[1].contains(QStringLiteral("Parabéns")));
    EXPECT_EQ(documentNames, (QStringList {"Velmora - Aniversariantes", "Velmora - Aniversariantes"}));
    form.close();
}

TEST_F(ReportForms, APeriodThatIsNotADateStopsBeforeAnyReport)
{
    writeTemplate(QStringLiteral("Recebidas"), QStringLiteral("CONTASRECEBIDAS"), QStringLiteral("x"));
    catalogue(QStringLiteral("Recebidas"), QStringLiteral("FRelCTREC"));
    TFRelCTREC form;
    watch(form);
    showActive(form);
    // The period form starts with an empty start date, unlike the cash form below.
    EXPECT_TRUE(form.EdDatai->typedDate().state == MaskedDate::State::Empty);
    form.BtnVideo->click();
    EXPECT_TRUE(previews.isEmpty());
    ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(QStringLiteral("data inicial")));
    // No wait cursor is left set after the refusal, and FOCO stays unwritten because no output was
    // made.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(ReadIniString(QStringLiteral("FOCO"), QStringLiteral("FRelCTREC")).isEmpty());
    form.close();
}

TEST_F(ReportForms, CashStartsOnTodayAndPrintsUnderItsCaption)
{
    const int c = seedContract(seedClient(QStringLiteral("ANA")), 5);
    // A receipt of 30 paid today, inside the today-to-today period the cash form starts with.
    seedReceipt(seedInstalment(c, QDate::currentDate(), 30), QDate::currentDate(), 30);
    seedCash(QStringLiteral("TAXA"), 12.5, QStringLiteral("S"), QDate::currentDate());
    writeTemplate(QStringLiteral("Caixa do Dia"), QStringLiteral("CONTASRECEBIDAS"),
                  QStringLiteral("[CONTASRECEBIDAS.NOME] [CONTASRECEBIDAS.VALORPAGO]"));
    catalogue(QStringLiteral("Caixa do Dia"), QStringLiteral("FRelCx"));
    TFRelCx form;
    watch(form);
    showActive(form);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(form.EdDatai->text(), today);
    EXPECT_EQ(form.EdDataF->text(), today);
    EXPECT_EQ(form.LbTitulo->text(), QStringLiteral("Caixa"));
    form.BtnVideo->click();
    ASSERT_EQ(previews.size(), 1) << dlg.texts().join('|').toStdString();
    EXPECT_TRUE(previews[0].contains(QStringLiteral("ANA 30"))) << previews[0].toStdString();
    EXPECT_EQ(documentNames, QStringList {QStringLiteral("Velmora - Caixa")});
    // After the cash report has run, the builder's second pipeline is the one named MOVCX.
    EXPECT_EQ(FBuilder->Pipe(1).name(), QStringLiteral("MOVCX"));
    form.close();
}

TEST_F(ReportForms, TheHostGoesWithTheFormAndComesBackFresh)
{
    writeTemplate(QStringLiteral("Lista"), QStringLiteral("ANIVERSARIANTES"), QStringLiteral("x"));
    catalogue(QStringLiteral("Lista"), QStringLiteral("FRelAniver"));
    // FBuilder exists only while a report form lives; constructing the form creates it.
    EXPECT_FALSE(FBuilder);
    {
        TFRelAniver form;
        watch(form);
        ASSERT_TRUE(FBuilder);
        showActive(form);
        form.BtnVideo->click();
        EXPECT_EQ(FBuilder->PipeMaster().name(), QStringLiteral("ANIVERSARIANTES"));
        form.close();
        // Closing the form deletes the builder and closes the report list.
        EXPECT_FALSE(FBuilder);
        EXPECT_FALSE(dm.QRelatorios.isActive());
    }
    TFRelCx next;
    ASSERT_TRUE(FBuilder);
    // The next form gets a fresh builder whose pipelines carry the empty names, not those set by
    // the previous report.
    EXPECT_EQ(FBuilder->PipeMaster().name(), QStringLiteral("Vazio"));
    EXPECT_EQ(FBuilder->Pipe(1).name(), QStringLiteral("Vazio1"));
}

TEST_F(ReportForms, EnterAndDoubleClickOnAnEmptyListDoNothingF6FailsToLoad)
{
    TFRelAniver form;
    watch(form);
    showActive(form);
    // With no rows, Enter and double click in the grid open nothing.
    form.DBGrid1->setFocus();
    QTest::keyClick(form.DBGrid1, Qt::Key_Return);
    form.DBGrid1DblClick();
    EXPECT_TRUE(dlg.shown().isEmpty());
    press(form, Qt::Key_F6);
    // F6 with nothing selected fails to load a template, and the error names a .rtm file.
    ASSERT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(QStringLiteral(".rtm"))) << dlg.texts().first().toStdString();
    EXPECT_TRUE(previews.isEmpty());

    // With an entry, Enter in the grid previews it.
    writeTemplate(QStringLiteral("Lista"), QStringLiteral("ANIVERSARIANTES"), QStringLiteral("x"));
    catalogue(QStringLiteral("Lista"), QStringLiteral("FRelAniver"));
    // The list is refreshed so the open form sees the new entry; Enter in the grid then previews
    // it.
    dm.ListReports(QStringLiteral("FRelAniver"));
    form.DBGrid1->setFocus();
    QTest::keyClick(form.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(previews.size(), 1);
    form.close();
}

TEST_F(ReportForms, TheClientReportIsTheSelectedClientOrEveryoneOutOfTheBin)
{
    const int ana = seedClient(QStringLiteral("ANA"));
    // BIA gets an empty third argument and LIXO gets "S"; only LIXO must stay out of the everyone
    // report.
    seedClient(QStringLiteral("BIA"), QDate(), QString());
    seedClient(QStringLiteral("LIXO"), QDate(), QStringLiteral("S"));
    writeTemplate(QStringLiteral("Ficha"), QStringLiteral("CLIENTES"), QStringLiteral("Cliente [CLIENTES.NOME]"));
    catalogue(QStringLiteral("Ficha"), QStringLiteral("FRelClientes"));
    dm.OpenPerson(QString::number(ana));
    TFRelClientes form;
    watch(form);
    showActive(form);
    // The form starts on the selected client, so the first preview has ANA only; unchecking the
    // box gives every client but LIXO.
    EXPECT_TRUE(form.CbCliSelecionado->isChecked());
    form.BtnVideo->click();
    form.CbCliSelecionado->setChecked(false);
    form.BtnVideo->click();
    ASSERT_EQ(previews.size(), 2);
    EXPECT_TRUE(previews[0].contains(QStringLiteral("Cliente ANA")));
    EXPECT_FALSE(previews[0].contains(QStringLiteral("Cliente BIA")));
    EXPECT_TRUE(previews[1].contains(QStringLiteral("Cliente ANA")));
    EXPECT_TRUE(previews[1].contains(QStringLiteral("Cliente BIA")));
    EXPECT_FALSE(previews[1].contains(QStringLiteral("LIXO")));
    form.close();
}

TEST_F(ReportForms, TheSearchPrintPrintsTheCallersGridAndLeavesItOpen)
{
    fdb.exec(QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME) VALUES (8001, 'Dr. Caio')"));
    fdb.exec(QStringLiteral("INSERT INTO CONVENIADOS (CODCONVENIADOS, NOME) VALUES (8002, 'Dra. Lia')"));
    // Committed so the data module's query sees the rows.
    fdb.commit();
    writeTemplate(QStringLiteral("Conveniados por nome"), QStringLiteral("CONVENIADOS"),
                  QStringLiteral("Conveniado [CONVENIADOS.NOME]"));
    catalogue(QStringLiteral("Conveniados por nome"), QStringLiteral("CONVENIADOS"));
    dm.QConveniados.open();
    // The caller's cursor is left on the last row; the end of the test checks that it is still
    // there after the form closes.
    dm.QConveniados.last();
    {
        TFRelPesquisa form;
        watch(form);
        // The form prints the rows of the given data source under the given report type.
        form.SetReportSource(&dm.DsConveniados, QStringLiteral("CONVENIADOS"));
        showActive(form);
        EXPECT_EQ(dm.QRelatorios.recordCount(), 1);
        // The search print hides the title, shows the printer image, has five popup actions and
        // has no favourites action.
        EXPECT_FALSE(form.LbTitulo->isVisible());
        EXPECT_TRUE(form.Image1->isVisible());
        EXPECT_EQ(form.PopupMenu1->actions().size(), 5);
        EXPECT_EQ(form.AdicionaraRelatroisFavoritos1, nullptr);
        EXPECT_EQ(form.focusWidget(), form.BtnVideo);
        press(form, Qt::Key_F6);
        ASSERT_EQ(previews.size(), 1) << dlg.texts().join('|').toStdString();
        // Both rows are printed, not only the current one.
        EXPECT_TRUE(previews[0].contains(QStringLiteral("Conveniado Dr. Caio")));
        EXPECT_TRUE(previews[0].contains(QStringLiteral("Conveniado Dra. Lia")));
        EXPECT_EQ(documentNames, QStringList {QStringLiteral("Velmora - Conveniados por nome")});
        EXPECT_EQ(ReadIniString(QStringLiteral("FOCO"), QStringLiteral("FRelPesquisa")), QStringLiteral("V"));

        // The catalogue keys act on the grid only.
        int asked = 0;
        // Only counts the calls, and answers with an empty optional so nothing is made.
        form.catalogue().askNewTemplate = [&asked] {
            ++asked;
            return std::optional<NewTemplateChoice>();
        };
        // With focus on a button, F2 is ignored; only in the grid does it open the new-template
        // prompt.
        press(form, Qt::Key_F2);
        EXPECT_EQ(asked, 0);
        form.DBGrid1->setFocus();
        QTest::keyClick(form.DBGrid1, Qt::Key_F2);
        EXPECT_EQ(asked, 1);

        // No printer tool on this machine: said plainly.
        form.startProgram = [](const QString &, const QStringList &) { return false; };
        // startProgram reports failure, so clicking the image shows one message that mentions
        // printers.
        form.Image1Click();
        ASSERT_EQ(dlg.texts(Kind::Message).size(), 1);
        EXPECT_TRUE(dlg.texts(Kind::Message).first().contains(QStringLiteral("impressoras")));
        form.close();
    }
    // The search print leaves the caller's dataset open and on the same row.
    EXPECT_TRUE(dm.QConveniados.isActive());
    EXPECT_EQ(dm.QConveniados.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("Dra. Lia"));
}

using velmora::test::onModal;
using velmora::test::typeText;

TEST_F(ReportForms, NewUsesTheOneDialogOfTheRunAndOpensTheDesignerOnTheNewTemplate)
{
    QWidget owner;
    // CreateReportDialogs makes the new-template dialog once per run; a second call keeps the same
    // object.
    CreateReportDialogs(&owner);
    ASSERT_TRUE(FModeloNovoRel);
    TFModeloNovoRel *made = FModeloNovoRel;
    CreateReportDialogs(&owner); // once only
    EXPECT_EQ(FModeloNovoRel.data(), made);

    TFRelCx form;
    watch(form);
    QStringList designed;
    bool companyFields = false;
    // The designer is not shown. The hook records the template file and whether the company
    // pipeline lists any fields.
    form.engine().showDesigner = [&](report::DesignerWindow &) {
        designed << form.engine().templateFileName();
        companyFields = !FBuilder->Empresa.pipe.fields().isEmpty();
    };
    showActive(form);

    // The handler runs when the dialog opens modally. The dialog starts with an empty name, A4 and
    // portrait; the test picks Razão landscape and confirms with F6.
    onModal<TFModeloNovoRel>([](TFModeloNovoRel *d) {
        EXPECT_TRUE(d->EdNome->text().isEmpty());
        EXPECT_TRUE(d->RbA4->isChecked());
        EXPECT_TRUE(d->RbRetrato->isChecked());
        typeText(d->EdNome, QStringLiteral("Semanal"));
        d->RbRazo->setChecked(true);
        d->RbPaisagem->setChecked(true);
        press(*d, Qt::Key_F6);
    });
    // F2 from the form's focus starts New, and the designer opens on the new file.
    press(form, Qt::Key_F2);
    EXPECT_EQ(designed, QStringList {templatePath(QStringLiteral("Semanal"))});
    EXPECT_TRUE(companyFields);
    // After a report that read the company (its pipeline closes the query), the
    // designer still lists its fields.
    companyFields = false;
    // The company query is closed, as a report that read it would leave it. F8 then opens the
    // designer, and the company fields must still be listed.
    FBuilder->QEmpresa().close();
    press(form, Qt::Key_F8);
    EXPECT_TRUE(companyFields);
    // The F8 entry is dropped so later counts see only designers opened by New.
    designed.removeLast();
    // Razão landscape uses the same blank as portrait.
    EXPECT_EQ(readAll(templatePath(QStringLiteral("Semanal"))),
              readAll(reportsDir() + QStringLiteral("RELPADRAO CONTINUO RAZAO.rtm")));
    EXPECT_EQ(committedNames(QStringLiteral("FRelCx")), QStringList {QStringLiteral("Semanal")});

    // Shown again: the name is empty, size and orientation are kept; Esc cancels.
    onModal<TFModeloNovoRel>([](TFModeloNovoRel *d) {
        EXPECT_TRUE(d->EdNome->text().isEmpty());
        EXPECT_TRUE(d->RbRazo->isChecked());
        EXPECT_TRUE(d->RbPaisagem->isChecked());
        press(*d, Qt::Key_Escape);
    });
    // The menu entry for New shows the dialog again; the Esc above leaves the designer count at
    // one.
    form.NovoRelatrio1Click();
    EXPECT_EQ(designed.size(), 1);

    // Enter in the name saves too; an existing catalogued name goes to the designer on it.
    writeTemplate(QStringLiteral("Antigo"), QString(), QStringLiteral("x"));
    onModal<TFModeloNovoRel>([](TFModeloNovoRel *d) {
        typeText(d->EdNome, QStringLiteral("Antigo"));
        press(*d, Qt::Key_Return);
    });
    form.NovoRelatrio1Click();
    // "Antigo" already has a file, so a message is shown and no designer opens.
    EXPECT_EQ(dlg.texts(Kind::Message), QStringList {QStringLiteral("Já Existe um relatório com esse nome!")});
    EXPECT_EQ(designed.size(), 1);
    form.close();
}

TEST_F(ReportForms, CopyAndImportGoOnToTheDesignerOnTheirEntry)
{
    writeTemplate(QStringLiteral("Ficha"), QStringLiteral("CLIENTES"), QStringLiteral("[CLIENTES.NOME]"));
    catalogue(QStringLiteral("Ficha"), QStringLiteral("FRelClientes"));
    writeTemplate(QStringLiteral("Carteira"), QStringLiteral("CLIENTES"), QStringLiteral("[CLIENTES.NOME]"));
    dm.OpenPerson(QString::number(seedClient(QStringLiteral("ANA"))));
    TFRelClientes form;
    watch(form);
    QStringList designed;
    form.engine().showDesigner = [&](report::DesignerWindow &) { designed << form.engine().templateFileName(); };
    showActive(form);
    // The scripted name answers the copy prompt that Ctrl+C in the grid raises for the selected
    // "Ficha".
    dlg.answerInput(QStringLiteral("Ficha 2"));
    form.DBGrid1->setFocus();
    QTest::keyClick(form.DBGrid1, Qt::Key_C, Qt::ControlModifier);
    // Insert imports the file returned here. Copy and import each open the designer on their new
    // entry, in that order.
    form.catalogue().chooseTemplateFile = [this] { return templatePath(QStringLiteral("Carteira")); };
    press(form, Qt::Key_Insert);
    EXPECT_EQ(designed,
              (QStringList {templatePath(QStringLiteral("Ficha 2")), templatePath(QStringLiteral("Carteira"))}));
    EXPECT_EQ(committedNames(QStringLiteral("FRelClientes")), (QStringList {"Carteira", "Ficha", "Ficha 2"}));
    // Rename (F4) and delete (Ctrl+Del) from the keys.
    dlg.answerInput(QStringLiteral("Carteirinha"));
    // F4 renames the selected entry, the imported "Carteira". Ctrl+Del then gets Yes for the entry
    // and No for the file, so only the file remains.
    press(form, Qt::Key_F4);
    dlg.answerYes();
    dlg.answerNo();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(committedNames(QStringLiteral("FRelClientes")), (QStringList {"Ficha", "Ficha 2"}));
    EXPECT_TRUE(QFileInfo::exists(templatePath(QStringLiteral("Carteirinha"))));
    // Every scripted answer was used.
    EXPECT_EQ(dlg.unanswered(), 0);
    form.close();
}

TEST_F(ReportForms, TheReceiptFormListsItsTypePrintsTheReceiptAndKeepsItsCatalogue)
{
    // The ready-made receipt template from the source tree.
    ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/resources/Relatorios/Recibo.rtm"),
                            templatePath(QStringLiteral("Recibo"))));
    catalogue(QStringLiteral("Recibo"), QStringLiteral("RECIBO"));
    writeTemplate(QStringLiteral("Caixa"), QStringLiteral("CONTASRECEBIDAS"), QStringLiteral("x"));
    // An entry of another type, which the receipt form must neither list nor touch.
    catalogue(QStringLiteral("Caixa"), QStringLiteral("FRelCx"));
    const int parcela =
            seedInstalment(seedContract(seedClient(QStringLiteral("JOÃO PAGADOR")), 77), QDate(2026, 6, 5), 151.8);
    seedReceipt(parcela, QDate(2026, 6, 6), 151.8);

    // The form is opened for the paid instalment.
    TFRelRecibo form(ReceiptKey {false, parcela});
    watch(form);
    QStringList designed;
    QStringList designerFields;
    form.engine().showDesigner = [&](report::DesignerWindow &) {
        designed << form.engine().templateFileName();
        for (const report::FieldDef &f : FBuilder->PipeMaster().fields())
            designerFields << f.name;
    };
    showActive(form);
    EXPECT_EQ(form.reportType(), QStringLiteral("RECIBO"));
    EXPECT_EQ(form.LbTitulo->text(), QStringLiteral("Recibo"));
    EXPECT_EQ(committedNames(QStringLiteral("RECIBO")), QStringList {QStringLiteral("Recibo")});
    EXPECT_EQ(Dm->QRelatorios.recordCount(), 1); // only its own type

    press(form, Qt::Key_F6);
    ASSERT_EQ(previews.size(), 1);
    // Simplified so the preview's line breaks do not split the sentence; the amount must appear
    // both in figures and in words.
    const QString text = previews[0].simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Recebemos de JOÃO PAGADOR a importância de R$ 151,80 (cento e cinquenta "
                                             "e um reais e oitenta centavos)")))
            << text.toStdString();
    EXPECT_EQ(documentNames, QStringList {QStringLiteral("Velmora - Recibo")});
    EXPECT_EQ(ReadIniString(QStringLiteral("FOCO"), QStringLiteral("FRelRecibo")), QStringLiteral("V"));
    // Looking is not printing: nothing recorded, no copy number.
    EXPECT_EQ(committedCount(QStringLiteral("RECIBOS_EMITIDOS"), QStringLiteral("1 = 1")), 0);
    EXPECT_FALSE(text.contains(QStringLiteral("ª via"))) << text.toStdString();
    // Printed (the print dialog accepted): recorded; printed again: "2ª via" of the same number.
    const QString pdf = scratch() + QStringLiteral("/recibo.pdf");
    // Extracts the text of the PDF written by the accepting print dialog below; "-" sends it to
    // standard output.
    auto printedText = [&] {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    };
    // From here on, the print dialog accepts and sends the job to the PDF file.
    form.engine().printDialog = [&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    press(form, Qt::Key_F7);
    // The first print records one receipt with VIA 1, and its number is printed without a copy
    // mark.
    EXPECT_EQ(committedCount(QStringLiteral("RECIBOS_EMITIDOS"), QStringLiteral("VIA = 1")), 1);
    const QString firstCopy = printedText();
    EXPECT_TRUE(firstCopy.contains(QStringLiteral("JOÃO PAGADOR"))) << firstCopy.toStdString();
    EXPECT_FALSE(firstCopy.contains(QStringLiteral("ª via"))) << firstCopy.toStdString();
    const QString number = committed(QStringLiteral("SELECT NUMERO FROM RECIBOS_EMITIDOS")).toString();
    EXPECT_TRUE(firstCopy.contains(QStringLiteral("Nº ") + number)) << firstCopy.toStdString();
    // Printing again keeps the same number and records VIA 2.
    press(form, Qt::Key_F7);
    const QString secondCopy = printedText();
    EXPECT_TRUE(secondCopy.contains(QStringLiteral("2ª via"))) << secondCopy.toStdString();
    EXPECT_TRUE(secondCopy.contains(QStringLiteral("Nº ") + number)) << secondCopy.toStdString();
    EXPECT_EQ(committedCount(QStringLiteral("RECIBOS_EMITIDOS"), QStringLiteral("VIA = 2 AND NUMERO = ") + number), 1);
    // The preview shows the copy the next print will be.
    press(form, Qt::Key_F6);
    ASSERT_EQ(previews.size(), 2);
    EXPECT_TRUE(previews[1].contains(QStringLiteral("3ª via"))) << previews[1].toStdString();
    // Still two rows: the preview recorded nothing.
    EXPECT_EQ(committedCount(QStringLiteral("RECIBOS_EMITIDOS"), QStringLiteral("1 = 1")), 2);
    // Restores the cancelling print dialog so later output records nothing.
    watch(form);

    // Copy (Ctrl+C) goes on to the designer with the receipt's fields; the copy is a RECIBO.
    dlg.answerInput(QStringLiteral("Recibo Simples"));
    form.DBGrid1->setFocus();
    QTest::keyClick(form.DBGrid1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(designed, QStringList {templatePath(QStringLiteral("Recibo Simples"))});
    // The designer opened on the copy lists VALOREXTENSO among the master pipeline's fields.
    EXPECT_TRUE(designerFields.contains(QStringLiteral("VALOREXTENSO"))) << designerFields.join(u',').toStdString();
    EXPECT_EQ(committedNames(QStringLiteral("RECIBO")),
              (QStringList {QStringLiteral("Recibo"), QStringLiteral("Recibo Simples")}));
    // F8 opens the designer again and records no receipt.
    press(form, Qt::Key_F8);
    EXPECT_EQ(designed.size(), 2);
    EXPECT_EQ(committedCount(QStringLiteral("RECIBOS_EMITIDOS"), QStringLiteral("1 = 1")), 2);
    // Delete it with its file (Ctrl+Del).
    dlg.answerYes();
    dlg.answerYes();
    form.DBGrid1->setFocus();
    QTest::keyClick(form.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    // Two Yes answers remove both the entry and its file; the FRelCx entry is untouched.
    EXPECT_EQ(committedNames(QStringLiteral("RECIBO")), QStringList {QStringLiteral("Recibo")});
    EXPECT_FALSE(QFileInfo::exists(templatePath(QStringLiteral("Recibo Simples"))));
    EXPECT_EQ(committedNames(QStringLiteral("FRelCx")), QStringList {QStringLiteral("Caixa")});
    EXPECT_EQ(dlg.unanswered(), 0);
    form.close();

    // Reversed meanwhile: the preview says there is no receipt and shows nothing.
    fdb.exec(QStringLiteral("UPDATE RECEBIMENTOS SET DATAEXTORNO = CURRENT_DATE WHERE CODPARCELACONTRATO = %1")
                     .arg(parcela));
    fdb.commit();
    TFRelRecibo again(ReceiptKey {false, parcela});
    watch(again);
    showActive(again);
    // Cleared so shown() holds only the message from this preview.
    dlg.clear();
    press(again, Qt::Key_F6);
    EXPECT_EQ(previews.size(), 2); // none added
    ASSERT_EQ(dlg.shown().size(), 1);
    EXPECT_TRUE(dlg.last().text.contains(QStringLiteral("não tem recebimento em vigor")))
            << dlg.last().text.toStdString();
    again.close();
}

// The form's choices reach the templates as the one-row pipeline
// "Parametros": the ready-made header shows the period asked for, not the
// first and last date found, and shows it for an empty period too; the
// designer lists it with its fields.
TEST_F(ReportForms, TheReadyMadeHeaderShowsThePeriodAskedFor)
{
    ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/resources/Relatorios/Recebimentos do Periodo.rtm"),
                            templatePath(QStringLiteral("Recebimentos do Periodo"))));
    catalogue(QStringLiteral("Recebimentos do Periodo"), QStringLiteral("FRelCTREC"));
    const int c = seedContract(seedClient(QStringLiteral("ANA")), 5);
    seedReceipt(seedInstalment(c, QDate(2026, 11, 1), 30), QDate(2026, 11, 1), 30);
    seedReceipt(seedInstalment(c, QDate(2026, 12, 1), 30), QDate(2026, 12, 1), 30);

    TFRelCTREC form;
    watch(form);
    QStringList parameterFields;
    // The designer hook checks the field tree: exactly one top item "Parametros", whose children
    // are collected. A failing ASSERT returns from the lambda only.
    form.engine().showDesigner = [&](report::DesignerWindow &w) {
        auto *tree = w.findChild<QTreeWidget *>();
        ASSERT_NE(tree, nullptr);
        const QList<QTreeWidgetItem *> top = tree->findItems(QStringLiteral("Parametros"), Qt::MatchExactly);
        ASSERT_EQ(top.size(), 1);
        for (int i = 0; i < top[0]->childCount(); ++i)
            parameterFields << top[0]->child(i)->text(0);
    };
    showActive(form);
    form.EdDatai->setDate(QDate(2026, 11, 1));
    form.EdDataF->setDate(QDate(2026, 12, 31));
    form.BtnVideo->click();
    // January has no receipts; the header must still show the period asked for, and no ANA row may
    // appear.
    form.EdDatai->setDate(QDate(2027, 1, 1));
    form.EdDataF->setDate(QDate(2027, 1, 31));
    form.BtnVideo->click();
    ASSERT_EQ(previews.size(), 2) << dlg.texts().join('|').toStdString();
    EXPECT_TRUE(previews[0].contains(QStringLiteral("Período: 01/11/2026 a 31/12/2026"))) << previews[0].toStdString();
    EXPECT_TRUE(previews[1].contains(QStringLiteral("Período: 01/01/2027 a 31/01/2027"))) << previews[1].toStdString();
    EXPECT_FALSE(previews[1].contains(QStringLiteral("ANA")));

    // BtnConfigurar opens the designer, and the parameter fields must be listed in this order.
    form.BtnConfigurar->click();
    EXPECT_EQ(parameterFields, (QStringList {"DATAI", "DATAF", "MES", "DIA", "CODPESSOA"}));
    form.close();
}

} // namespace reports::test

namespace reports::test {

TEST_F(ReportForms, TheSlipFormPrintsTheCarneAndSaysWhichInstalmentsGotNoSlip)
{
    // A company with a CNPJ and the lowest city code, so the slips have a beneficiary.
    fdb.exec(QStringLiteral("INSERT INTO EMPRESA (CODEMPRESA, RAZASOCIAL, CNPJ, CODCIDADE) SELECT 900001, 'Velmora "
                            "Ltda', '11222333000181', MIN(CODCIDADE) FROM CIDADES"));
    fdb.commit();
    collection::CollectionSettings s = receivables::loadCollectionSettings(fdb.db(), fdb.tr());
    s.bank = QStringLiteral("341");
    s.agencia = QStringLiteral("0057");
    s.conta = QStringLiteral("12345");
    s.carteira = QStringLiteral("109");
    s.address = QStringLiteral("Rua das Flores, 10");
    // A false result means the settings were saved; otherwise its message is printed with the
    // failure.
    const auto problem = receivables::saveCollectionSettings(fdb.db(), fdb.tr(), s);
    ASSERT_FALSE(problem) << problem->message.toStdString();
    fdb.commit();
    ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/resources/Relatorios/Carne.rtm"),
                            templatePath(QStringLiteral("Carne"))));
    catalogue(QStringLiteral("Carne"), kTypeCarne);
    const int ana = seedClient(QStringLiteral("ANA CARNE"));
    // The payer is given a CPF.
    fdb.exec(QStringLiteral("UPDATE PESSOAFISICA SET CPF = '52998224725' WHERE CODPESSOA = %1").arg(ana));
    fdb.commit();
    const int contract = seedContract(ana, 61);
    const int good = seedInstalment(contract, QDate(2027, 3, 5), 75.5);
    // A zero amount gets no slip, and the form lists that instalment in skipped.
    const int none = seedInstalment(contract, QDate(2027, 4, 5), 0);

    TFRelBoleto form(kTypeCarne, {good, none});
    watch(form);
    showActive(form);
    EXPECT_EQ(form.reportType(), kTypeCarne);
    EXPECT_EQ(form.LbTitulo->text(), QStringLiteral("Carnê"));
    EXPECT_EQ(Dm->QRelatorios.recordCount(), 1);
    press(form, Qt::Key_F6);
    ASSERT_EQ(previews.size(), 1);
    // After the preview, BOLETOS holds the slip of the good instalment, and the preview must show
    // its formatted digitable line.
    const QString barcode =
            fdb.scalar(QStringLiteral("SELECT CODIGOBARRAS FROM BOLETOS WHERE CODPARCELACONTRATO = %1").arg(good))
                    .toString();
    EXPECT_TRUE(previews[0].contains(collection::formattedLinhaDigitavel(barcode))) << previews[0].toStdString();
    EXPECT_TRUE(previews[0].contains(QStringLiteral("ANA CARNE")));
    EXPECT_EQ(documentNames, QStringList {QStringLiteral("Velmora - Carnê")});
    ASSERT_EQ(form.skipped().size(), 1);
    EXPECT_EQ(form.skipped()[0].instalment, none);
    // The only message is the note built from the skipped list.
    EXPECT_EQ(dlg.texts(Kind::Message), QStringList {SkippedNote(form.skipped())});
    form.close();
}

} // namespace reports::test

// The template catalogue: RELATORIOS rows and template files kept in step,
// with every message, for the host forms and for the search print.

#include "ReportsFixture.h"

#include "reports/Catalogue.h"

#include <QFile>

using reports::CatalogueResult;
using reports::TemplateCatalogue;
using Kind = ScriptedDialogs::Kind;

namespace reports::test {

// Fixture that builds a TemplateCatalogue over the report list of one type and answers its two
// prompts from m_newAnswer and m_chosenFile. Tests set those members before calling NewTemplate or
// ImportTemplate, and script every other dialog through dlg.
class Catalogue : public ReportsFixture
{
protected:
    // The catalogue of one type, as a form opens it.
    TemplateCatalogue &open(const QString &type, TemplateCatalogue::Variant variant = TemplateCatalogue::Variant::Host)
    {
        // The list is refreshed for the type first, so a catalogue opened after a change sees the
        // rows committed since the last open.
        dm.ListReports(type);
        // Each call destroys the previous catalogue, so a reference returned by an earlier open
        // must not be used after the next one.
        m_catalogue = std::make_unique<TemplateCatalogue>(dm.QRelatorios, dm.TsRelatorios, variant);
        // The lambdas read the members when the catalogue asks, not when open runs, so assigning
        // m_newAnswer after open still takes effect. An empty optional acts as a cancelled dialog,
        // and NewTemplate then returns Stop.
        m_catalogue->askNewTemplate = [this] { return m_newAnswer; };
        // An empty path acts as no file chosen, and ImportTemplate then returns Stop, as the end
        // of the import test checks.
        m_catalogue->chooseTemplateFile = [this] { return m_chosenFile; };
        return *m_catalogue;
    }
    QString selected()
    {
        // Name of the current row of the list, or empty when the list has no rows, so a test can
        // see which entry an operation left selected.
        return dm.QRelatorios.isEmpty() ? QString() : dm.QRelatorios.fieldByName(QStringLiteral("NOME")).asString();
    }
    // Only plain messages are returned; yes/no questions and input prompts are recorded under
    // other kinds and do not appear here.
    QStringList messages() const { return dlg.texts(Kind::Message); }

    // Empty by default, so NewTemplate is cancelled unless a test sets an answer.
    std::optional<NewTemplateChoice> m_newAnswer;
    QString m_chosenFile;
    std::unique_ptr<TemplateCatalogue> m_catalogue;
};

TEST(CatalogueChoice, BlankTemplateBySizeAndOrientation)
{
    using P = PaperChoice;
    using O = OrientationChoice;
    struct Case
    {
        P paper;
        O orientation;
        const char *blank;
    };
    // Razão paper has one blank for both orientations, and with no paper the generic blank is used
    // whatever the orientation.
    const Case cases[] = {
            {P::A4, O::Retrato, "RELPADRAO A4.rtm"},
            {P::A4, O::Paisagem, "RELPADRAO A4 PAISAGEM.rtm"},
            {P::Continuo, O::Retrato, "RELPADRAO CONTINUO.rtm"},
            {P::Continuo, O::Paisagem, "RELPADRAO CONTINUO PAISAGEM.rtm"},
            {P::Razao, O::Retrato, "RELPADRAO CONTINUO RAZAO.rtm"},
            {P::Razao, O::Paisagem, "RELPADRAO CONTINUO RAZAO.rtm"},
            {P::None, O::Retrato, "RELPADRAO.rtm"},
            {P::None, O::Paisagem, "RELPADRAO.rtm"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BlankTemplateFor(c.paper, c.orientation), QString::fromLatin1(c.blank));
}

TEST(CatalogueChoice, NamesAFileNameCannotHoldAreRefused)
{
    // Each of these must give a non-empty problem: empty or blank names, path separators, a colon,
    // star, question mark, quotes, angle brackets or bar, a trailing dot, and a leading or
    // trailing space.
    for (const char *bad :
         {"", "   ", "a/b", "a\\b", "Caixa: dia", "x*", "x?", "\"x\"", "<x>", "a|b", "fim.", " lado", "lado "})
        EXPECT_FALSE(TemplateNameProblem(QString::fromUtf8(bad)).isEmpty()) << bad;
    // The length limit is fifty characters: 51 are refused here and 50 are accepted below.
    EXPECT_FALSE(TemplateNameProblem(QString(51, QLatin1Char('x'))).isEmpty());
    EXPECT_FALSE(TemplateNameProblem(QStringLiteral("a\tb")).isEmpty());
    // Accented letters, apostrophes, parentheses and a dot inside the name are all accepted.
    for (const char *good : {"Caixa do Dia", "Ficha (2)", "Razão Social", "D'Avila", "a.b"})
        EXPECT_TRUE(TemplateNameProblem(QString::fromUtf8(good)).isEmpty()) << good;
    EXPECT_TRUE(TemplateNameProblem(QString(50, QLatin1Char('x'))).isEmpty());
}

TEST_F(Catalogue, NewCopiesTheChosenBlankCataloguesItAndSelectsIt)
{
    // An existing entry makes sure the new ones are added beside it rather than into an empty
    // list.
    catalogue(QStringLiteral("Antigo"), QStringLiteral("FRelCx"));
    for (const auto orientation : {OrientationChoice::Retrato, OrientationChoice::Paisagem}) {
        // Both names use Razão paper, whose blank is the same for either orientation, so each new
        // file must be a byte copy of that one blank.
        const QString name = orientation == OrientationChoice::Retrato ? QStringLiteral("Razão em pé")
                                                                       : QStringLiteral("Razão deitado");
        // Reopened each round so the list holds the row committed by the previous round.
        TemplateCatalogue &c = open(QStringLiteral("FRelCx"));
        m_newAnswer = NewTemplateChoice {name, BlankTemplateFor(PaperChoice::Razao, orientation)};
        EXPECT_EQ(c.NewTemplate(QStringLiteral("FRelCx")), CatalogueResult::Continue);
        EXPECT_EQ(readAll(templatePath(name)), readAll(reportsDir() + QStringLiteral("RELPADRAO CONTINUO RAZAO.rtm")));
        EXPECT_EQ(selected(), name);
    }
    // committedNames reads what was committed, so the new entries are in the database and not only
    // in the open dataset.
    EXPECT_EQ(committedNames(QStringLiteral("FRelCx")), (QStringList {"Antigo", "Razão deitado", "Razão em pé"}));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();

    // Cancelled: nothing.
    TemplateCatalogue &c = open(QStringLiteral("FRelCx"));
    // No answer stands for a cancelled dialog: Stop is returned and no file appears in the folder.
    m_newAnswer.reset();
    const QStringList files = templateFiles();
    EXPECT_EQ(c.NewTemplate(QStringLiteral("FRelCx")), CatalogueResult::Stop);
    EXPECT_EQ(templateFiles(), files);
}

TEST_F(Catalogue, NewWithANameWhoseFileExistsChangesNothingWhateverTypeCataloguesIt)
{
    // A file "Ficha" is in the folder and catalogued only for FRelClientes. A new template of that
    // name must be refused under that type and under FRelCx alike.
    writeTemplate(QStringLiteral("Ficha"), QString(), QStringLiteral("x"));
    catalogue(QStringLiteral("Ficha"), QStringLiteral("FRelClientes"));
    const QByteArray before = readAll(templatePath(QStringLiteral("Ficha")));
    const QStringList files = templateFiles();
    for (const char *type : {"FRelCx", "FRelClientes"}) {
        SCOPED_TRACE(type);
        // Cleared each round so messages() holds only that round's message.
        dlg.clear();
        TemplateCatalogue &c = open(QString::fromLatin1(type));
        m_newAnswer = NewTemplateChoice {QStringLiteral("Ficha"), QStringLiteral("RELPADRAO A4.rtm")};
        EXPECT_EQ(c.NewTemplate(QString::fromLatin1(type)), CatalogueResult::Stop);
        EXPECT_EQ(messages(), QStringList {QStringLiteral("Já Existe um relatório com esse nome!")});
    }
    EXPECT_EQ(templateFiles(), files);
    EXPECT_EQ(readAll(templatePath(QStringLiteral("Ficha"))), before);
    // The refusal under FRelCx leaves no entry there, even though no row of that type names the
    // file.
    EXPECT_EQ(committedNames(QStringLiteral("FRelCx")), QStringList());
    EXPECT_EQ(committedNames(QStringLiteral("FRelClientes")), QStringList {QStringLiteral("Ficha")});
}

TEST_F(Catalogue, TheSearchPrintLooksInTheCatalogueBeforeTheFolder)
{
    // Catalogued and on disk: the host stops at the file, the search print
    // selects the entry and goes on to the designer.
    writeTemplate(QStringLiteral("Lista"), QString(), QStringLiteral("x"));
    // Two entries let the selection start on "Outro", so the test can see whether it moves to
    // "Lista".
    catalogue(QStringLiteral("Outro"), QStringLiteral("CONVENIADOS"));
    catalogue(QStringLiteral("Lista"), QStringLiteral("CONVENIADOS"));
    struct Case
    {
        TemplateCatalogue::Variant variant;
        CatalogueResult result;
        const char *message;
    };
    // Host refuses an existing name with Stop. SearchPrint says the model is already catalogued,
    // selects it and returns Continue, so the caller goes on to the designer.
    const Case cases[] = {
            {TemplateCatalogue::Variant::Host, CatalogueResult::Stop, "Já Existe um relatório com esse nome!"},
            {TemplateCatalogue::Variant::SearchPrint, CatalogueResult::Continue, "Modelo já Cadastrado"},
    };
    for (const Case &k : cases) {
        dlg.clear();
        TemplateCatalogue &c = open(QStringLiteral("CONVENIADOS"), k.variant);
        dm.QRelatorios.locate(QStringLiteral("NOME"), QStringLiteral("Outro"));
        m_newAnswer = NewTemplateChoice {QStringLiteral("Lista"), QStringLiteral("RELPADRAO.rtm")};
        EXPECT_EQ(c.NewTemplate(QStringLiteral("CONVENIADOS")), k.result);
        EXPECT_EQ(messages(), QStringList {QString::fromUtf8(k.message)});
        if (k.result == CatalogueResult::Continue) {
            EXPECT_EQ(selected(), QStringLiteral("Lista"));
        }
        // And for a copy of "Outro" named "Lista".
        dlg.clear();
        // The selection is put back on "Outro" because the SearchPrint case above moved it to
        // "Lista", and CopyTemplate copies the selected entry.
        dm.QRelatorios.locate(QStringLiteral("NOME"), QStringLiteral("Outro"));
        dlg.answerInput(QStringLiteral("Lista"));
        EXPECT_EQ(c.CopyTemplate(QStringLiteral("CONVENIADOS")), k.result);
        EXPECT_EQ(messages(), QStringList {QString::fromUtf8(k.message)});
    }
    // Neither variant added a row: the refused names and the already catalogued ones leave just
    // the two entries.
    EXPECT_EQ(committedNames(QStringLiteral("CONVENIADOS")), (QStringList {"Lista", "Outro"}));
}

TEST_F(Catalogue, NewRefusesBadNamesAndAMissingBlankBeforeCataloguing)
{
    TemplateCatalogue &c = open(QStringLiteral("FRelAniver"));
    const QStringList files = templateFiles();
    // An empty name and a name with a slash are each refused with exactly one message and no file.
    for (const char *bad : {"", "Mes/Dia"}) {
        dlg.clear();
        m_newAnswer = NewTemplateChoice {QString::fromUtf8(bad), QStringLiteral("RELPADRAO A4.rtm")};
        EXPECT_EQ(c.NewTemplate(QStringLiteral("FRelAniver")), CatalogueResult::Stop);
        EXPECT_EQ(messages().size(), 1);
    }
    // Removing the landscape A4 blank makes the New below fail for want of its source, and the
    // message must name the missing file.
    QFile::remove(reportsDir() + QStringLiteral("RELPADRAO A4 PAISAGEM.rtm"));
    dlg.clear();
    m_newAnswer = NewTemplateChoice {QStringLiteral("Deitado"), QStringLiteral("RELPADRAO A4 PAISAGEM.rtm")};
    EXPECT_EQ(c.NewTemplate(QStringLiteral("FRelAniver")), CatalogueResult::Stop);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains(QStringLiteral("RELPADRAO A4 PAISAGEM.rtm")));
    EXPECT_FALSE(QFileInfo::exists(templatePath(QStringLiteral("Deitado"))));
    EXPECT_EQ(committedNames(QStringLiteral("FRelAniver")), QStringList());
    // One file fewer than before: the blank was removed and nothing was written in its place.
    EXPECT_EQ(templateFiles().size(), files.size() - 1);
}

TEST_F(Catalogue, CopyMakesANewFileAndEntryFromTheSelectedOne)
{
    writeTemplate(QStringLiteral("Origem"), QStringLiteral("CONTASRECEBIDAS"),
                  QStringLiteral("[CONTASRECEBIDAS.NOME]"));
    catalogue(QStringLiteral("Origem"), QStringLiteral("FRelCTREC"));
    TemplateCatalogue &c = open(QStringLiteral("FRelCTREC"));
    dlg.answerInput(QStringLiteral("Cópia"));
    EXPECT_EQ(c.CopyTemplate(QStringLiteral("FRelCTREC")), CatalogueResult::Continue);
    ASSERT_EQ(dlg.shown().size(), 1);
    // The caption is the title followed directly by the full path of the source template, with no
    // separator between them.
    EXPECT_EQ(dlg.shown().first().caption,
              QStringLiteral("Cópia de Relatório") + templatePath(QStringLiteral("Origem")));
    EXPECT_EQ(dlg.shown().first().text, QStringLiteral("Digite o Nome"));
    EXPECT_EQ(readAll(templatePath(QStringLiteral("Cópia"))), readAll(templatePath(QStringLiteral("Origem"))));
    EXPECT_EQ(selected(), QStringLiteral("Cópia"));
    EXPECT_EQ(committedNames(QStringLiteral("FRelCTREC")), (QStringList {"Cópia", "Origem"}));

    // Onto an existing file: told, nothing made. Cancelled: nothing either.
    dlg.clear();
    // Copying onto a name whose file exists is refused with a message; a cancelled input then
    // returns Stop without one.
    dlg.answerInput(QStringLiteral("Origem"));
    EXPECT_EQ(c.CopyTemplate(QStringLiteral("FRelCTREC")), CatalogueResult::Stop);
    EXPECT_EQ(messages(), QStringList {QStringLiteral("Já Existe um relatório com esse nome!")});
    dlg.answerInputCancel();
    EXPECT_EQ(c.CopyTemplate(QStringLiteral("FRelCTREC")), CatalogueResult::Stop);

    // A source whose file is gone: the copy fails, nothing is catalogued, the handler goes on.
    QFile::remove(templatePath(QStringLiteral("Origem")));
    // The source entry is selected again because the successful copy above left "Cópia" selected.
    dm.QRelatorios.locate(QStringLiteral("NOME"), QStringLiteral("Origem"));
    dlg.clear();
    dlg.answerInput(QStringLiteral("Perdida"));
    EXPECT_EQ(c.CopyTemplate(QStringLiteral("FRelCTREC")), CatalogueResult::Continue);
    EXPECT_EQ(messages(), QStringList {QStringLiteral("Não foi possível Copiar Relatório!")});
    EXPECT_EQ(committedNames(QStringLiteral("FRelCTREC")), (QStringList {"Cópia", "Origem"}));
    // Although Continue is returned, the selection stays on the source entry.
    EXPECT_EQ(selected(), QStringLiteral("Origem"));
}

TEST_F(Catalogue, ImportTwiceCataloguesOnceAndSelectsTheEntry)
{
    writeTemplate(QStringLiteral("Recebidas do Mês"), QStringLiteral("CONTASRECEBIDAS"), QStringLiteral("x"));
    catalogue(QStringLiteral("Primeiro"), QStringLiteral("FRelCTREC"));
    TemplateCatalogue &c = open(QStringLiteral("FRelCTREC"));
    // The chosen file is already in the folder, so the import only catalogues it, under its base
    // name without ".rtm".
    m_chosenFile = templatePath(QStringLiteral("Recebidas do Mês"));
    const QStringList files = templateFiles();
    EXPECT_EQ(c.ImportTemplate(QStringLiteral("FRelCTREC")), CatalogueResult::Continue);
    EXPECT_EQ(selected(), QStringLiteral("Recebidas do Mês"));
    EXPECT_TRUE(messages().isEmpty());
    // The selection is moved away so the second import can show that it moves back to the existing
    // entry instead of adding another.
    dm.QRelatorios.locate(QStringLiteral("NOME"), QStringLiteral("Primeiro"));
    EXPECT_EQ(c.ImportTemplate(QStringLiteral("FRelCTREC")), CatalogueResult::Continue);
    EXPECT_EQ(messages(), QStringList {QStringLiteral("Modelo já Cadastrado")});
    EXPECT_EQ(selected(), QStringLiteral("Recebidas do Mês"));
    EXPECT_EQ(committedNames(QStringLiteral("FRelCTREC")), (QStringList {"Primeiro", "Recebidas do Mês"}));
    EXPECT_EQ(templateFiles(), files); // nothing copied or moved

    m_chosenFile.clear();
    EXPECT_EQ(c.ImportTemplate(QStringLiteral("FRelCTREC")), CatalogueResult::Stop);
}

TEST_F(Catalogue, ImportFromElsewhereCopiesIntoTheFolderWithoutOverwriting)
{
    QDir(scratch()).mkpath(QStringLiteral("pendrive"));
    // A file outside the template folder; the import must copy it in under its base name and leave
    // the original in place.
    const QString outside = scratch() + QStringLiteral("/pendrive/Caixa Novo.rtm");
    writeTemplate(QStringLiteral("modelo"), QString(), QStringLiteral("de fora"));
    ASSERT_TRUE(QFile::rename(templatePath(QStringLiteral("modelo")), outside));
    TemplateCatalogue &c = open(QStringLiteral("FRelCx"));
    m_chosenFile = outside;
    EXPECT_EQ(c.ImportTemplate(QStringLiteral("FRelCx")), CatalogueResult::Continue);
    EXPECT_EQ(readAll(templatePath(QStringLiteral("Caixa Novo"))), readAll(outside));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_EQ(committedNames(QStringLiteral("FRelCx")), QStringList {QStringLiteral("Caixa Novo")});

    // Same name from elsewhere for another type: the file there is not replaced.
    writeTemplate(QStringLiteral("outro"), QString(), QStringLiteral("outro conteúdo"));
    const QString second = scratch() + QStringLiteral("/pendrive/Caixa Novo.rtm");
    // The earlier file is removed first because QFile::rename does not replace an existing target.
    QFile::remove(second);
    ASSERT_TRUE(QFile::rename(templatePath(QStringLiteral("outro")), second));
    const QByteArray inFolder = readAll(templatePath(QStringLiteral("Caixa Novo")));
    TemplateCatalogue &other = open(QStringLiteral("FRelAniver"));
    m_chosenFile = second;
    // A file named "Caixa Novo" is already in the folder, so the import under another type is
    // refused and the folder copy keeps its content.
    EXPECT_EQ(other.ImportTemplate(QStringLiteral("FRelAniver")), CatalogueResult::Stop);
    EXPECT_EQ(messages().last(), QStringLiteral("Já Existe um relatório com esse nome!"));
    EXPECT_EQ(readAll(templatePath(QStringLiteral("Caixa Novo"))), inFolder);
    EXPECT_EQ(committedNames(QStringLiteral("FRelAniver")), QStringList());

    // Something that is not a template.
    m_chosenFile = scratch() + QStringLiteral("/pendrive/notas.txt");
    // The path names a .txt file that the test never creates; the import returns Stop and
    // catalogues nothing.
    EXPECT_EQ(other.ImportTemplate(QStringLiteral("FRelAniver")), CatalogueResult::Stop);
    EXPECT_EQ(committedNames(QStringLiteral("FRelAniver")), QStringList());
}

TEST_F(Catalogue, OneFileUnderTwoTypesDeletedWithItsFileLeavesTheOtherWithout)
{
    writeTemplate(QStringLiteral("Comum"), QString(), QStringLiteral("x"));
    m_chosenFile = templatePath(QStringLiteral("Comum"));
    // The same file is imported under FRelCTREC and then under FRelCx, giving one file with two
    // entries.
    EXPECT_EQ(open(QStringLiteral("FRelCTREC")).ImportTemplate(QStringLiteral("FRelCTREC")), CatalogueResult::Continue);
    TemplateCatalogue &cx = open(QStringLiteral("FRelCx"));
    EXPECT_EQ(cx.ImportTemplate(QStringLiteral("FRelCx")), CatalogueResult::Continue);
    // Answers are consumed in order: the first confirms deleting the entry, the second confirms
    // deleting the file as well.
    dlg.answerYes();
    dlg.answerYes();
    cx.DeleteTemplate();
    EXPECT_EQ(dlg.texts(Kind::PlainYesNo), (QStringList {"Apagar Modelo?", "Excluir tambem o arquivo do disco?"}));
    EXPECT_EQ(committedNames(QStringLiteral("FRelCx")), QStringList());
    // Only the FRelCx entry goes; the FRelCTREC entry remains, though its file is now gone.
    EXPECT_EQ(committedNames(QStringLiteral("FRelCTREC")), QStringList {QStringLiteral("Comum")});
    EXPECT_FALSE(QFileInfo::exists(templatePath(QStringLiteral("Comum"))));
}

TEST_F(Catalogue, DeleteAsksTwiceAndDoesWhatEachAnswerSays)
{
    struct Case
    {
        bool first, second;
        bool entryStays, fileStays;
    };
    // Each case gives the first answer, the second answer, and then whether the entry and the file
    // remain. No asks nothing more and changes nothing. Yes then No drops only the entry. Yes then
    // Yes drops both.
    const Case cases[] = {{false, false, true, true}, {true, false, false, true}, {true, true, false, false}};
    int n = 0;
    for (const Case &k : cases) {
        // A distinct name per case, since earlier cases may leave their file or entry behind.
        const QString name = QStringLiteral("Modelo %1").arg(++n);
        SCOPED_TRACE(name.toStdString());
        writeTemplate(name, QString(), QStringLiteral("x"));
        catalogue(name, QStringLiteral("FRelAniver"));
        TemplateCatalogue &c = open(QStringLiteral("FRelAniver"));
        ASSERT_TRUE(dm.QRelatorios.locate(QStringLiteral("NOME"), name));
        dlg.clear();
        k.first ? dlg.answerYes() : dlg.answerNo();
        // The second answer is scripted only when the second question will be asked, so no answer
        // is left over.
        if (k.first) k.second ? dlg.answerYes() : dlg.answerNo();
        c.DeleteTemplate();
        EXPECT_EQ(dlg.texts().size(), k.first ? 2 : 1);
        EXPECT_EQ(committedNames(QStringLiteral("FRelAniver")).contains(name), k.entryStays);
        EXPECT_EQ(QFileInfo::exists(templatePath(name)), k.fileStays);
    }
}

TEST_F(Catalogue, RenameMovesFileAndEntryOrChangesNothing)
{
    writeTemplate(QStringLiteral("Velho"), QString(), QStringLiteral("conteúdo"));
    writeTemplate(QStringLiteral("Ocupado"), QString(), QStringLiteral("outro"));
    catalogue(QStringLiteral("Velho"), QStringLiteral("FRelCx"));
    // Renaming onto a file that exists must fail the same way in both variants, which differ only
    // in the prompt's caption and text.
    for (const auto variant : {TemplateCatalogue::Variant::Host, TemplateCatalogue::Variant::SearchPrint}) {
        TemplateCatalogue &c = open(QStringLiteral("FRelCx"), variant);
        const QByteArray before = readAll(templatePath(QStringLiteral("Velho")));
        dlg.clear();
        dlg.answerInput(QStringLiteral("Ocupado"));
        c.RenameTemplate();
        const bool host = variant == TemplateCatalogue::Variant::Host;
        // Two dialogs are shown: the name prompt and the failure message.
        ASSERT_EQ(dlg.shown().size(), 2);
        EXPECT_EQ(dlg.shown()[0].caption, host ? QStringLiteral("Renomear Relatório") : QStringLiteral("Renomear"));
        EXPECT_EQ(dlg.shown()[0].text,
                  host ? QStringLiteral("Digite o novo mone") : QStringLiteral("Digite o Novo mone"));
        EXPECT_EQ(messages(), QStringList {QStringLiteral("Não foi possível renomear arquivo!")});
        EXPECT_EQ(readAll(templatePath(QStringLiteral("Velho"))), before);
        EXPECT_TRUE(readAll(templatePath(QStringLiteral("Ocupado"))).contains("outro"));
        EXPECT_EQ(committedNames(QStringLiteral("FRelCx")), QStringList {QStringLiteral("Velho")});
        EXPECT_EQ(selected(), QStringLiteral("Velho"));
    }
    TemplateCatalogue &c = open(QStringLiteral("FRelCx"));
    const QByteArray content = readAll(templatePath(QStringLiteral("Velho")));
    // With a free name, the file is moved and the entry is committed under the new name and
    // selected.
    dlg.answerInput(QStringLiteral("Novo Nome"));
    c.RenameTemplate();
    EXPECT_FALSE(QFileInfo::exists(templatePath(QStringLiteral("Velho"))));
    EXPECT_EQ(readAll(templatePath(QStringLiteral("Novo Nome"))), content);
    EXPECT_EQ(selected(), QStringLiteral("Novo Nome"));
    // Another workstation finds the file by the name it reads.
    EXPECT_EQ(committedNames(QStringLiteral("FRelCx")), QStringList {QStringLiteral("Novo Nome")});
}

TEST_F(Catalogue, AnEmptyListHasNothingToCopyRenameOrDelete)
{
    // Nothing is catalogued for FRelCx here, so copy returns Continue without a prompt, and rename
    // and delete show nothing.
    TemplateCatalogue &c = open(QStringLiteral("FRelCx"));
    EXPECT_EQ(c.CopyTemplate(QStringLiteral("FRelCx")), CatalogueResult::Continue);
    c.RenameTemplate();
    c.DeleteTemplate();
    EXPECT_TRUE(dlg.shown().isEmpty());
}

} // namespace reports::test

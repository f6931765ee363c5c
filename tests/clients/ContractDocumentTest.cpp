// The client's contract document over a real embedded database: the texts
// built from the client's rows, the filled document read back from the zip,
// an existing document reopened untouched, and every refusal.

#include "ClientsFixture.h"
#include "clients/ContractDocument.h"
#include "clients/UImprimeContrato.h"
#include "clients/UPesqCli.h"
#include "docfill/Document.h"
#include "docfill/Error.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <pugixml.hpp>
#include <zip.h>

namespace clients::test {
namespace {

using namespace clients::contract;

// The paragraphs of a produced document's main text (word/document.xml).
QStringList paragraphs(const QString &docxPath)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(docxPath).constData(), ZIP_RDONLY, &err);
    if (!z) return {QStringLiteral("<zip não abre>")};
    QByteArray xml;
    zip_stat_t st;
    // The buffer is sized from the entry's uncompressed size, then cut to the bytes zip_fread
    // returned, so a short read leaves no trailing zero bytes in the XML.
    if (zip_stat(z, "word/document.xml", 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(z, "word/document.xml", 0)) {
            xml.resize(qsizetype(st.size));
            xml.resize(qsizetype(zip_fread(f, xml.data(), st.size)));
            zip_fclose(f);
        }
    }
    // The archive is closed once the XML is copied out. If the entry is absent, xml stays empty,
    // load_buffer fails, and the single marker paragraph is returned instead.
    zip_close(z);
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size()))) return {QStringLiteral("<xml danificado>")};
    QStringList out;
    // Each w:p under the body becomes one entry, empty ones included, so blank paragraphs keep
    // their place and tests can read "the paragraph after" by index.
    for (const pugi::xpath_node &p : doc.select_nodes("//w:body//w:p")) {
        QString text;
        // The union returns text runs and tabs in document order, with a tab written as '\t', so a
        // paragraph reads as one string the way it is laid out.
        for (const pugi::xpath_node &r : p.node().select_nodes(".//w:t | .//w:tab")) {
            if (std::string_view(r.node().name()) == "w:tab")
                text += QLatin1Char('\t');
            else
                text += QString::fromUtf8(r.node().text().get());
        }
        out << text;
    }
    return out;
}

// SHA-256 of the whole file, or an empty array when it cannot be opened; it proves a reopened
// document was left byte for byte as it was.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Matches any leftover placeholder: uppercase letters and optional digits in angle brackets, such
// as "<NOME>" or "<LINHA2>".
const QRegularExpression kPlaceholder(QStringLiteral("<[A-Z]+[0-9]*>"));

// Default client data for seeding. Tests needing a second client copy it and change only the name.
struct Person
{
    QString nome = QStringLiteral("João da Conceição Araújo");
    QString endereco = QStringLiteral("Rua das Acácias, 120");
    QString bairro = QStringLiteral("Jardim Paulistano");
    QString fone = QStringLiteral("11987654321");
    QString cidade = QStringLiteral("São José dos Campos");
    QString uf = QStringLiteral("SP");
    QString natural = QStringLiteral("Ribeirão Preto");
    QString ramo = QStringLiteral("Comércio Varejista");
    QString rg = QStringLiteral("12.345.678");
    QString cpf = QStringLiteral("52998224725");
    // The document is expected to show this date as "09/03/1978".
    QDate nasc {1978, 3, 9};
    // The stored code; the document receives the code itself, not a label.
    QString estadoCivil = QStringLiteral("CA");
};

// SetUp points the program directory at a fresh temporary folder, copies Modelo.docx there from
// the test binary's folder and creates an empty Contratos folder, so each test starts with a
// template and no documents.
class ContractDocumentTest : public ClientsFixture
{
protected:
    void SetUp() override
    {
        ClientsFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The contract code takes its template and output folder from this directory. TearDown
        // resets it to an empty path so no later test sees this temporary folder.
        Paths::setProgramDir(dir.path());
        const QString modelo = QCoreApplication::applicationDirPath() + QStringLiteral("/Modelo.docx");
        ASSERT_TRUE(QFile::copy(modelo, templatePath())) << modelo.toStdString();
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Contratos")));
    }
    void TearDown() override { Paths::setProgramDir(QString()); }

    QString templatePath() const { return dir.filePath(QStringLiteral("Modelo.docx")); }
    // The expected document for a contract number, e.g. 57 gives Contratos/57.docx.
    QString outputPath(int nr) const { return dir.filePath(QStringLiteral("Contratos/%1.docx").arg(nr)); }
    // Only files are listed, so any document written unexpectedly shows up as an extra name.
    QStringList producedFiles() const { return QDir(dir.filePath(QStringLiteral("Contratos"))).entryList(QDir::Files); }

    // The key is drawn from the generator before the insert and substituted for %1, and it is
    // returned so dependent rows can refer to it.
    int insertKeyed(const char *generator, const QString &sqlWithKey)
    {
        const int key = nextKey(generator);
        fdb.exec(sqlWithKey.arg(key));
        return key;
    }

    // A client with contract number `nr` (none when 0), individual data and the beneficiaries given.
    int seedPerson(const Person &p, int nr, const QList<Beneficiary> &beneficiaries = {})
    {
        // Each seeded client gets its own state, two cities in it (home and birthplace) and a line
        // of business, so every text in Person comes from a separate row.
        const int uf =
                insertKeyed("GEN_UF", QStringLiteral("INSERT INTO UF (CODUF, DESCRICAO, SIGLA) VALUES (%1, 'Teste', ") +
                                              quoted(p.uf) + QLatin1Char(')'));
        const int city =
                insertKeyed("GEN_CIDADES",
                            QStringLiteral("INSERT INTO CIDADES (CODCIDADE, CODUF, DESCRICAO) VALUES (%1, ") +
                                    QString::number(uf) + QStringLiteral(", ") + quoted(p.cidade) + QLatin1Char(')'));
        const int birthCity =
                insertKeyed("GEN_CIDADES",
                            QStringLiteral("INSERT INTO CIDADES (CODCIDADE, CODUF, DESCRICAO) VALUES (%1, ") +
                                    QString::number(uf) + QStringLiteral(", ") + quoted(p.natural) + QLatin1Char(')'));
        const int ramo = insertKeyed("GEN_RAMOATIVIDADE",
                                     QStringLiteral("INSERT INTO RAMOATIVIDADE (CODRAMO, DESCRICAO) VALUES (%1, ") +
                                             quoted(p.ramo) + QLatin1Char(')'));
        // The key is drawn first because the PESSOAFISICA, CONTRATOS and BENEFICIARIOS rows below
        // all reference it.
        const int cod = nextKey("GEN_PESSOAS");
        // QString::arg fills the lowest-numbered marker first: cod goes to %1, the four quoted
        // strings to %2–%5, then ramo to %6 and city to %7.
        fdb.exec(QStringLiteral(
                         "INSERT INTO PESSOAS (CODPESSOA, NOME, PESSOA, TIPO, STATUS, ENDERECO, BAIRRO, FONE, CODRAMO, "
                         "CODCIDADE) VALUES (%1, %2, 'F', 'CLIENTE', 'A', %3, %4, %5, %6, %7)")
                         .arg(cod)
                         .arg(quoted(p.nome), quoted(p.endereco), quoted(p.bairro), quoted(p.fone))
                         .arg(ramo)
                         .arg(city));
        // The date is passed as ISO text, e.g. "1978-03-09", and quoted in the SQL itself through
        // '%5'.
        fdb.exec(QStringLiteral("INSERT INTO PESSOAFISICA (CODPESSOA, CODCIDADE, RG, CPF, DATANASC, ESTADOCIVIL) "
                                "VALUES (%1, %2, %3, %4, '%5', %6)")
                         .arg(cod)
                         .arg(birthCity)
                         .arg(quoted(p.rg), quoted(p.cpf), p.nasc.toString(Qt::ISODate), quoted(p.estadoCivil)));
        // A contract number of 0 inserts no CONTRATOS row at all. The refusal test relies on this
        // to reach the no-contract message.
        if (nr)
            fdb.exec(QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO, DATA, NRPACELAS) "
                                    "VALUES (GEN_ID(GEN_CONTRATOS, 1), %1, %2, CURRENT_DATE, 12)")
                             .arg(cod)
                             .arg(nr));
        // Beneficiaries are inserted in list order. An invalid date becomes SQL NULL, not a quoted
        // empty string.
        for (const Beneficiary &b : beneficiaries)
            fdb.exec(
                    QStringLiteral("INSERT INTO BENEFICIARIOS (CODBENEFICIARIO, CODPESSOA, NOME, PARENTESCO, DATANASC) "
                                   "VALUES (GEN_ID(GEN_BENEFICIARIOS, 1), %1, %2, %3, %4)")
                            .arg(cod)
                            .arg(quoted(b.nome), quoted(b.parentesco),
                                 b.dataNasc.isValid()
                                         ? QLatin1Char('\'') + b.dataNasc.toString(Qt::ISODate) + QLatin1Char('\'')
                                         : QStringLiteral("NULL")));
        // All seeded rows are committed together before the form reads them.
        fdb.commit();
        return cod;
    }

    // The client search's "Contrato": QPessoas on the client, the hidden form's action.
    Result runContract(int cod)
    {
        // Positions the data module's person query on the client, as the search would, before the
        // form reads from it.
        dm.OpenPerson(QString::number(cod));
        TFImprimeContrato form;
        // The opener is replaced so no word processor starts. It records each opened URL as a
        // local path and returns openerAnswer, which lets a test fake an opener that fails.
        form.opener = [this](const QUrl &url) {
            opened << url.toLocalFile();
            return openerAnswer;
        };
        form.BtnGeraContratoClick();
        // Carries the outcome, the document path and whether it opened, from the last click.
        return form.lastResult();
    }

    QTemporaryDir dir;
    // Accumulates across runContract calls within a test. Tests clear it when they check calls one
    // at a time.
    QStringList opened;
    bool openerAnswer = true;
};

TEST_F(ContractDocumentTest, FillsEveryPlaceholderWithTheClientsRows)
{
    const Person p;
    const QList<Beneficiary> family {{QStringLiteral("Maria Araújo"), QStringLiteral("Esposa"), QDate(1980, 12, 1)},
                                     {QStringLiteral("Pedro Araújo"), QStringLiteral("Filho"), QDate(2009, 7, 15)}};
    const int cod = seedPerson(p, 57, family);

    const Result r = runContract(cod);

    // On failure the message lists every dialog text, joined with '|'.
    EXPECT_TRUE(dlg.shown().isEmpty()) << dlg.texts().join('|').toStdString();
    EXPECT_EQ(r.outcome, Outcome::Produced);
    EXPECT_EQ(r.path, outputPath(57));
    EXPECT_EQ(producedFiles(), QStringList {QStringLiteral("57.docx")});
    EXPECT_EQ(opened, QStringList {outputPath(57)});

    const QStringList text = paragraphs(outputPath(57));
    const QString all = text.join(QLatin1Char('\n'));
    // No placeholder may survive anywhere in the filled text.
    EXPECT_FALSE(all.contains(kPlaceholder)) << all.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Contrato nº 57")));
    EXPECT_EQ(text.count(p.nome), 1); // the qualification; the signature line carries a label
    EXPECT_TRUE(text.contains(QStringLiteral("CONTRATANTE: ") + p.nome));
    // City and state are expected together in one paragraph, "São José dos Campos / SP". The birth
    // date is expected day first: 1978-03-09 becomes "09/03/1978".
    for (const QString &value : {p.endereco, p.bairro, p.fone, p.rg, p.cpf, p.natural, p.ramo, p.estadoCivil,
                                 p.cidade + QStringLiteral(" / ") + p.uf, QStringLiteral("09/03/1978")})
        EXPECT_TRUE(text.contains(value)) << value.toStdString();
    // One paragraph per beneficiary, in the place of the first line placeholder.
    const qsizetype first = text.indexOf(beneficiaryLine(family[0]));
    // ASSERT_GE stops the test before the following paragraph is compared when the first
    // beneficiary line is not found.
    ASSERT_GE(first, 0);
    EXPECT_EQ(text.value(first + 1), beneficiaryLine(family[1]));
}

TEST_F(ContractDocumentTest, ReplacementsComeInOrderAndChainTheBeneficiaryLines)
{
    Person p;
    const QList<Beneficiary> three {{QStringLiteral("Ana"), QStringLiteral("Filha"), QDate(2001, 1, 2)},
                                    {QStringLiteral("Bia"), QStringLiteral("Filha"), QDate()},
                                    {QStringLiteral("Caio"), QStringLiteral("Filho"), QDate(2005, 5, 6)}};
    const int cod = seedPerson(p, 8, three);
    // Three queries on the data module's database and transaction are prepared by setupQueries and
    // read through readContractData. This exercises the data layer without the form.
    sql::Query a(dm.Db, dm.Ts), b(dm.Db, dm.Ts), c(dm.Db, dm.Ts);
    setupQueries(a, b, c);
    const ContractData data = readContractData(a, b, c, cod);
    ASSERT_TRUE(data.hasContract);
    ASSERT_EQ(data.beneficiaries.size(), 3);

    QStringList order;
    QStringList values;
    for (const Replacement &r : replacements(data)) {
        order << r.placeholder;
        values << r.value;
    }
    // 17 replacements, with "<NOME>" listed twice and exactly three beneficiary line placeholders.
    // Each entry fills one occurrence; the last test shows a third "<NOME>" is left unfilled.
    EXPECT_EQ(order, (QStringList {"<NRCONTRATO>", "<NOME>", "<ENDERECO>", "<BAIRRO>", "<CIDADE>", "<UF>", "<FONE>",
                                   "<RG>", "<CPF>", "<NATURAL>", "<DATANAS>", "<ESTADOCIVIL>", "<PROFISSAO>",
                                   "<LINHA1>", "<LINHA2>", "<LINHA3>", "<NOME>"}));
    // Chaining: each line's value is the line, a carriage return (QChar 13) and the next
    // placeholder, so the next replacement finds it right after. With three beneficiaries, LINHA1
    // carries <LINHA2>, LINHA2 carries <LINHA3> and LINHA3 ends plainly.
    EXPECT_EQ(values[13], beneficiaryLine(data.beneficiaries[0]) + QChar(13) + QStringLiteral("<LINHA2>"));
    EXPECT_EQ(values[14], beneficiaryLine(data.beneficiaries[1]) + QChar(13) + QStringLiteral("<LINHA3>"));
    EXPECT_EQ(values[15], beneficiaryLine(data.beneficiaries[2]));
    // The contract number arrives as decimal text.
    EXPECT_EQ(values[0], QStringLiteral("8"));
    EXPECT_EQ(values[11], QStringLiteral("CA")); // the stored code, not its label
}

TEST_F(ContractDocumentTest, BeneficiaryColumnsStartAt1_41And67)
{
    // 45 characters, longer than the 40 that fit before the relation column.
    const QString longName = QString(45, QLatin1Char('N'));
    const QString longRelation = QString(30, QLatin1Char('P'));
    struct Case
    {
        Beneficiary b;
        // Zero-based, so 40 and 66 are the columns 41 and 67 named by the test.
        int relationAt, dateAt; // 0-based columns
    } cases[] = {
            {{QStringLiteral("Ana Lúcia Ferreira"), QStringLiteral("Filha"), QDate(2001, 1, 2)}, 40, 66},
            {{QString(40, QLatin1Char('X')), QString(26, QLatin1Char('Y')), QDate(1999, 12, 31)}, 40, 66},
            {{longName, QStringLiteral("Filho"), QDate(2003, 4, 5)}, 45, 71}, // a long name pushes the rest
            {{QStringLiteral("Rui"), longRelation, QDate(2003, 4, 5)}, 40, 70},
            {{QString(), QString(), QDate()}, 40, 66},
    };
    // Worked cases: a 40-character name leaves no gap before the relation. A 45-character name
    // pushes the relation to 45 and the date to 45 + 26 = 71. A 30-character relation after "Rui"
    // pushes the date to 40 + 30 = 70.
    for (const Case &c : cases) {
        const QString line = beneficiaryLine(c.b);
        const QString date = dateText(c.b.dataNasc);
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.startsWith(c.b.nome));
        EXPECT_EQ(line.mid(c.relationAt, c.b.parentesco.size()), c.b.parentesco);
        EXPECT_EQ(line.mid(c.dateAt, date.size()), date);
        // The date column is padded to at least 16 characters, so a line with "02/01/2001" at 66
        // is 82 long, and so is a line with no date.
        EXPECT_EQ(line.size(), c.dateAt + std::max<qsizetype>(16, date.size()));
        // Only spaces lie between the name and the relation. For a 40-character name this span is
        // empty.
        EXPECT_EQ(line.mid(c.b.nome.size(), c.relationAt - c.b.nome.size()).trimmed(), QString());
    }
    // Day and month are zero-padded; an invalid date gives empty text.
    EXPECT_EQ(dateText(QDate(2009, 1, 5)), QStringLiteral("05/01/2009"));
    EXPECT_EQ(dateText(QDate()), QString());

    // Three beneficiaries in the document, in the database's order, columns intact.
    const QList<Beneficiary> three {cases[0].b, cases[1].b, cases[2].b};
    const int cod = seedPerson(Person {}, 31, three);
    // The result is not checked here. If no document was written, paragraphs returns a marker and
    // the search below fails.
    runContract(cod);
    const QStringList text = paragraphs(outputPath(31));
    const qsizetype first = text.indexOf(beneficiaryLine(three[0]));
    ASSERT_GE(first, 0) << text.join('\n').toStdString();
    EXPECT_EQ(text.value(first + 1), beneficiaryLine(three[1]));
    EXPECT_EQ(text.value(first + 2), beneficiaryLine(three[2]));
    // The long name's push to column 45 survives into the document's paragraph.
    EXPECT_EQ(text.value(first + 2).indexOf(QStringLiteral("Filho")), 45);
}

TEST_F(ContractDocumentTest, WithoutBeneficiariesTheListIsLeftEmpty)
{
    const int cod = seedPerson(Person {}, 12);
    runContract(cod);
    const QStringList text = paragraphs(outputPath(12));
    const QString all = text.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(kPlaceholder)) << all.toStdString();
    // The header is found by its column titles separated by spaces. The empty paragraph after it
    // shows the first line placeholder was filled with nothing.
    const qsizetype header = text.indexOf(QRegularExpression(QStringLiteral("^NOME +PARENTESCO +NASCIMENTO")));
    ASSERT_GE(header, 0);
    EXPECT_EQ(text.value(header + 1), QString());
}

TEST_F(ContractDocumentTest, AnExistingDocumentIsOpenedNotWrittenAgain)
{
    const int cod = seedPerson(Person {}, 57);
    ASSERT_EQ(runContract(cod).outcome, Outcome::Produced);
    // The user edits the document; the client changes afterwards.
    ASSERT_TRUE(QFile::remove(outputPath(57)));
    ASSERT_TRUE(QFile::copy(templatePath(), outputPath(57)));
    const QByteArray edited = digest(outputPath(57));
    // The name changes after the document exists. Rewriting the document would change its digest.
    fdb.exec(QStringLiteral("UPDATE PESSOAS SET NOME='Outro Nome' WHERE CODPESSOA=%1").arg(cod));
    fdb.commit();

    const Result again = runContract(cod);
    EXPECT_EQ(again.outcome, Outcome::OpenedExisting);
    EXPECT_EQ(digest(outputPath(57)), edited);
    // One open per run, both on the same path.
    EXPECT_EQ(opened, (QStringList {outputPath(57), outputPath(57)}));
    EXPECT_EQ(producedFiles(), QStringList {QStringLiteral("57.docx")});
    EXPECT_TRUE(dlg.shown().isEmpty());

    // Without the template the existing document still opens.
    ASSERT_TRUE(QFile::remove(templatePath()));
    EXPECT_EQ(runContract(cod).outcome, Outcome::OpenedExisting);
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(ContractDocumentTest, AWordProcessorThatDoesNotOpenIsToldWithThePath)
{
    const int cod = seedPerson(Person {}, 90);
    openerAnswer = false;
    // The first pass produces 90.docx and the second finds it. Both report their outcome with a
    // failed open and one warning naming the native path, and the file stays.
    for (Outcome expected : {Outcome::Produced, Outcome::OpenedExisting}) {
        dlg.clear();
        const Result r = runContract(cod);
        EXPECT_EQ(r.outcome, expected);
        EXPECT_FALSE(r.open.opened);
        ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning).size(), 1);
        EXPECT_TRUE(
                dlg.texts(ScriptedDialogs::Kind::Warning).first().contains(QDir::toNativeSeparators(outputPath(90))))
                << dlg.texts().join('|').toStdString();
        EXPECT_TRUE(QFileInfo(outputPath(90)).isFile());
    }
}

TEST_F(ContractDocumentTest, AClientWithoutContractIsRefusedAndNothingIsWritten)
{
    // Number 0 here means no contract row at all, so kNoContract is expected.
    const int cod = seedPerson(Person {}, 0);
    const Result r = runContract(cod);
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning), QStringList {kNoContract});
    EXPECT_TRUE(r.path.isEmpty());
    EXPECT_TRUE(producedFiles().isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    // A contract row without its number is refused the same way, never "0.docx".
    fdb.exec(
            QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, DATA) VALUES (GEN_ID(GEN_CONTRATOS, 1), %1, "
                           "CURRENT_DATE)")
                    .arg(cod));
    fdb.commit();
    dlg.clear();
    runContract(cod);
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning), QStringList {kNoNumber});
    EXPECT_TRUE(producedFiles().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

// The document is found by contract number: a number 0 or one that two clients
// hold would open another client's document. Both are refused with their
// reason; the document of a number held by one client still opens.
TEST_F(ContractDocumentTest, NumberZeroOrHeldByTwoClientsIsRefused)
{
    Person other;
    other.nome = QStringLiteral("Outra Pessoa");
    // The first client's 77.docx is produced before a second client shares 77, so that document
    // exists when the refusals run.
    const int first = seedPerson(Person {}, 77);
    ASSERT_EQ(runContract(first).outcome, Outcome::Produced);
    const int second = seedPerson(other, 77);
    // This client gets an explicit contract number 0, and 0.docx is put in place, so the refusal
    // cannot come from a missing file.
    const int zero = seedPerson(other, 0);
    fdb.exec(QStringLiteral("INSERT INTO CONTRATOS (CODCONTRATO, CODPESSOA, NRCONTRATO, DATA) "
                            "VALUES (GEN_ID(GEN_CONTRATOS, 1), %1, 0, CURRENT_DATE)")
                     .arg(zero));
    fdb.commit();
    ASSERT_TRUE(QFile::copy(templatePath(), dir.filePath(QStringLiteral("Contratos/0.docx"))));
    const struct
    {
        int cod;
        QString refusal;
    } cases[] = {{second, kNumberShared.arg(77)}, {first, kNumberShared.arg(77)}, {zero, kNumberZero}};
    for (const auto &c : cases) {
        dlg.clear();
        opened.clear();
        const Result r = runContract(c.cod);
        EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::Warning), QStringList {c.refusal});
        EXPECT_TRUE(r.path.isEmpty());
        EXPECT_TRUE(opened.isEmpty());
    }
    // The refusals wrote nothing: only the pre-placed 0.docx and the first run's 77.docx exist, in
    // name order.
    EXPECT_EQ(producedFiles(), (QStringList {QStringLiteral("0.docx"), QStringLiteral("77.docx")}));

    // The second client's number corrected: each opens its own document.
    fdb.exec(QStringLiteral("UPDATE CONTRATOS SET NRCONTRATO = 78 WHERE CODPESSOA = %1").arg(second));
    fdb.commit();
    dlg.clear();
    opened.clear();
    // After renumbering, the first client reopens 77.docx and the second produces 78.docx, in call
    // order.
    EXPECT_EQ(runContract(first).outcome, Outcome::OpenedExisting);
    EXPECT_EQ(runContract(second).outcome, Outcome::Produced);
    EXPECT_EQ(opened, (QStringList {outputPath(77), outputPath(78)}));
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(ContractDocumentTest, BadFilesAreToldAndLeaveNoDocument)
{
    const int cod = seedPerson(Person {}, 44);
    // what labels the trace, spoil breaks one file before the run, and inMessage must appear in
    // the error text.
    struct Case
    {
        const char *what;
        std::function<void()> spoil;
        QString inMessage;
    } cases[] = {
            {"template missing", [&] { QFile::remove(templatePath()); }, QStringLiteral("Modelo.docx")},
            {"template damaged",
             [&] {
                 QFile f(templatePath());
                 ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                 // Begins like a zip archive's header but holds no archive.
                 f.write("PK\x03\x04 isto não é um documento");
             },
             QStringLiteral("Modelo.docx")},
            {"template is some other file",
             [&] {
                 QFile f(templatePath());
                 ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                 f.write("texto simples");
             },
             QStringLiteral("Modelo.docx")},
            {"contracts folder is a file",
             [&] {
                 // An empty file named Contratos takes the folder's place.
                 QDir(dir.path()).rmdir(QStringLiteral("Contratos"));
                 QFile f(dir.filePath(QStringLiteral("Contratos")));
                 ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             },
             QStringLiteral("Contratos")},
    };
    // The good template is read once, before any case, so each case can restore it.
    const QByteArray good = [&] {
        QFile f(templatePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        dlg.clear();
        opened.clear();
        const Result r = runContract(cod);
        // Exactly one error dialog, naming the file that is at fault.
        ASSERT_EQ(dlg.texts(ScriptedDialogs::Kind::Error).size(), 1);
        EXPECT_TRUE(dlg.texts(ScriptedDialogs::Kind::Error).first().contains(c.inMessage))
                << dlg.texts().join('|').toStdString();
        EXPECT_TRUE(r.path.isEmpty());
        EXPECT_TRUE(opened.isEmpty());
        // A failed run leaves no partial document behind.
        EXPECT_FALSE(QFileInfo::exists(outputPath(44)));
        // Put things back for the next case.
        QFile::remove(dir.filePath(QStringLiteral("Contratos")));
        QDir(dir.path()).mkdir(QStringLiteral("Contratos"));
        QFile t(templatePath());
        ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
        t.write(good);
    }
    // Everything back in place: the contract is produced.
    dlg.clear();
    // With everything restored, the same client's contract is produced with no dialog.
    EXPECT_EQ(runContract(cod).outcome, Outcome::Produced);
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(ContractDocumentTest, AValueOutsideWindows1252IsRefusedBeforeAnythingIsWritten)
{
    ContractData data;
    // The data is built by hand, so no database row is involved.
    data.hasContract = data.hasNumber = true;
    data.nrContrato = 70;
    data.nome = QStringLiteral("José Ωmega");
    data.beneficiaries = {{QStringLiteral("Zoë"), QStringLiteral("Filha"), QDate(2010, 1, 1)}};
    // Template and contracts folder are resolved under the temporary folder.
    const ContractFiles files = ContractFiles::beside(dir.path());
    try {
        makeContractDocument(data, files, [this](const QUrl &u) {
            opened << u.toLocalFile();
            return true;
        });
        // Reached only if makeContractDocument returns instead of throwing docfill::Error.
        ADD_FAILURE() << "no refusal";
    } catch (const docfill::Error &e) {
        // The message names the placeholder and the offending "Ω", which Windows-1252 lacks. "Zoë"
        // in the beneficiary is within it.
        EXPECT_TRUE(e.message().contains(QStringLiteral("<NOME>"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Ω")));
    }
    // The refusal comes before any file is written or any open is attempted.
    EXPECT_TRUE(producedFiles().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    // Accented Portuguese text is fine.
    data.nome = QStringLiteral("José Conceição");
    // ç, ã and é all exist in Windows-1252, so the same data now produces a document.
    EXPECT_EQ(makeContractDocument(data, files, [](const QUrl &) { return true; }).outcome, Outcome::Produced);
}

TEST_F(ContractDocumentTest, ATemplateWithThreeNamesOrOnePlaceholderLessFillsTheRest)
{
    // A template of the user's: "<BAIRRO>" became a third "<NOME>", "<RG>" is gone.
    {
        // Rewrites the copied template in place: the first "<BAIRRO>" becomes "<NOME>", and the
        // first "<RG>" becomes empty text.
        docfill::Document t;
        t.open(templatePath());
        ASSERT_TRUE(t.replaceFirst(QStringLiteral("<BAIRRO>"), QStringLiteral("<NOME>")));
        ASSERT_TRUE(t.replaceFirst(QStringLiteral("<RG>"), QString()));
        t.saveAs(templatePath());
    }
    Person p;
    const int cod = seedPerson(p, 5);
    runContract(cod);
    EXPECT_TRUE(dlg.shown().isEmpty()) << dlg.texts().join('|').toStdString();
    const QStringList text = paragraphs(outputPath(5));
    const QString all = text.join(QLatin1Char('\n'));
    // Only two "<NOME>" replacements exist, so two occurrences are filled. Bairro has no
    // placeholder left, and the missing RG does not stop later fields such as CPF.
    EXPECT_EQ(all.count(p.nome), 2);
    EXPECT_EQ(all.count(QStringLiteral("<NOME>")), 1); // the third one stays
    EXPECT_FALSE(all.contains(p.bairro));
    EXPECT_TRUE(all.contains(p.cpf));
    EXPECT_TRUE(all.contains(p.endereco));
}

TEST_F(ContractDocumentTest, TheTemplateIsModeloDocxOrElseModeloOdt)
{
    // Only when there is no Modelo.docx.
    const ContractFiles withDocx = ContractFiles::beside(dir.path());
    // With Modelo.docx present it is chosen. After it is renamed to .odt, the .odt is chosen, and
    // the contracts folder stays Contratos.
    EXPECT_EQ(withDocx.templatePath, templatePath());
    ASSERT_TRUE(QFile::rename(templatePath(), dir.filePath(QStringLiteral("Modelo.odt"))));
    EXPECT_EQ(ContractFiles::beside(dir.path()).templatePath, dir.filePath(QStringLiteral("Modelo.odt")));
    EXPECT_EQ(ContractFiles::beside(dir.path()).contractsDir, dir.filePath(QStringLiteral("Contratos")));
}

TEST_F(ContractDocumentTest, TheSearchsContratoProducesTheSelectedClientsContract)
{
    Person other;
    other.nome = QStringLiteral("Olga Bastos");
    // A second client with number 3 is seeded first, so the search must select the right one.
    seedPerson(other, 3);
    const int cod = seedPerson(Person {}, 4);
    // The global hook is replaced with a form that records its opens. It is reset to nullptr
    // afterwards, so no later code calls a lambda capturing this fixture.
    clients::clientOpeners().contractDocument = [this](QWidget *parent) {
        TFImprimeContrato form(parent);
        form.opener = [this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        };
        form.BtnGeraContratoClick();
    };
    auto search = std::make_unique<TFPesqCli>();
    // Typing 4 and running the key-press handler selects the client by contract number.
    // Contrato1Click then runs the hook for that client.
    search->EdNrContrato->setText(QStringLiteral("4"));
    search->EdNrContratoKeyPress();
    search->Contrato1Click();
    clients::clientOpeners().contractDocument = nullptr;
    search.reset();

    EXPECT_TRUE(dlg.shown().isEmpty()) << dlg.texts().join('|').toStdString();
    EXPECT_EQ(opened, QStringList {outputPath(4)});
    EXPECT_EQ(producedFiles(), QStringList {QStringLiteral("4.docx")});
    EXPECT_TRUE(paragraphs(outputPath(4)).contains(Person {}.nome));
    // The data module's person query is left on the client with contract 4.
    EXPECT_EQ(dm.QPessoas.fieldByName("CODPESSOA").asInteger(), cod);
}

} // namespace
} // namespace clients::test

// Templates built to hurt: elements nested far deeper than any word processor
// writes, parts that unpack to far more than they take in the zip, files too
// big to be a template. Each is refused with a message naming the file, in
// bounded memory and without crashing.

#include "Fixture.h"

#include "docfill/Error.h"

#include <QFile>

namespace docfill::test {
namespace {

class Limits : public FillFixture, public ::testing::TestWithParam<Format>
{
protected:
    // The message of the refusal, or "" when the template opened.
    QString refusalOf(const QString &file)
    {
        Document doc;
        try {
            doc.open(file);
        } catch (const Error &e) {
            EXPECT_FALSE(doc.isOpen());
            return e.message();
        }
        return QString();
    }

    // A paragraph whose placeholder sits inside open...close.
    static QString paragraphAround(Format f, const QString &open, const QString &close)
    {
        return f == Format::Docx ? "<w:p>" + open + "<w:r><w:t>&lt;NOME&gt;</w:t></w:r>" + close + "</w:p>"
                                 : "<text:p>" + open + "&lt;NOME&gt;" + close + "</text:p>";
    }
};

TEST_P(Limits, DeeplyNestedElementsAreRefused)
{
    const Format f = GetParam();
    // Inside a paragraph (runs in links) and between paragraphs (content
    // controls, sections): both are walked when looking for a placeholder.
    const char *inside = f == Format::Docx ? "w:hyperlink" : "text:span";
    const char *between = f == Format::Docx ? "w:sdt" : "text:section";
    for (const char *element : {inside, between}) {
        SCOPED_TRACE(element);
        const int depth = 200000;
        QString open, close;
        for (int i = 0; i < depth; ++i) {
            open += QStringLiteral("<%1>").arg(QLatin1String(element));
            close += QStringLiteral("</%1>").arg(QLatin1String(element));
        }
        const QString body =
                element == inside ? paragraphAround(f, open, close) : open + para(f, "&lt;NOME&gt;") + close;
        Document doc;
        try {
            doc.open(writeTemplate(f, body, QStringLiteral("aninhado")));
            doc.replaceFirst("<NOME>", "Ana");
            ADD_FAILURE() << "opened";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("aninhado"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("danificado"))) << e.what();
        }
    }

    // Nesting as deep as real documents get still fills.
    QString open, close;
    for (int i = 0; i < 60; ++i) {
        open += QStringLiteral("<%1>").arg(QLatin1String(inside));
        close += QStringLiteral("</%1>").arg(QLatin1String(inside));
    }
    const QByteArray xml = fill(f, paragraphAround(f, open, close),
                                [](Document &doc) { EXPECT_TRUE(doc.replaceFirst("<NOME>", "Ana")); });
    EXPECT_EQ(paragraphTexts(f, xml), QStringList {"Ana"});
}

TEST_P(Limits, PartsThatUnpackTooLargeAreRefused)
{
    const Format f = GetParam();
    // A zip bomb: 65 MB of blanks after the main part's root element pack
    // into a few hundred kilobytes.
    std::vector<Entry> entries = packageEntries(f, para(f, "&lt;NOME&gt;"));
    for (Entry &e : entries)
        if (e.name == mainPartName(f).toStdString()) e.data.append(QByteArray(65 * 1024 * 1024, ' '));
    const QString file = path(f == Format::Docx ? "bomba.docx" : "bomba.odt");
    writeZip(file, entries);
    const QString message = refusalOf(file);
    EXPECT_TRUE(message.contains(QStringLiteral("bomba"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("grande demais"))) << message.toStdString();
    EXPECT_LT(QFileInfo(file).size(), 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Formats, Limits, ::testing::Values(Format::Docx, Format::Odt), FormatParamName());

TEST(LimitsOfFile, AFileTooLargeForATemplateIsRefusedBeforeItIsRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("enorme.docx");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(out.resize(qint64(3) * 1024 * 1024 * 1024)); // sparse: takes no room on disk
    out.close();
    Document doc;
    try {
        doc.open(file);
        ADD_FAILURE() << "opened";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("enorme.docx"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("grande demais"))) << e.what();
    }
}

} // namespace
} // namespace docfill::test

#pragma once

#include "docfill/Document.h"
#include "Packages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace docfill::test {

// A temporary folder with helpers to write a template and fill it.
class FillFixture
{
protected:
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

    QString writeTemplate(Format format, const QString &body, const QString &baseName = QStringLiteral("modelo"))
    {
        const QString file = path(baseName + (format == Format::Docx ? ".docx" : ".odt"));
        writeZip(file, packageEntries(format, body));
        return file;
    }

    // Opens a template made from body, runs the edits, saves and returns
    // the saved main part.
    QByteArray fill(Format format, const QString &body, const std::function<void(Document &)> &edits)
    {
        Document doc;
        doc.open(writeTemplate(format, body));
        EXPECT_EQ(doc.format(), format);
        edits(doc);
        const QString out = path(format == Format::Docx ? "saida.docx" : "saida.odt");
        doc.saveAs(out);
        doc.close();
        return entryData(out, mainPartName(format).toStdString());
    }
};

struct FormatParamName
{
    std::string operator()(const ::testing::TestParamInfo<Format> &p) const { return formatName(p.param); }
};

// Paragraph markup in both formats, so that one case table covers both.
inline QString para(Format format, const QString &text)
{
    return format == Format::Docx
                   ? QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text)
                   : QStringLiteral("<text:p>%1</text:p>").arg(text);
}

inline QString tableCell(Format format, const QString &text)
{
    return format == Format::Docx
                   ? QStringLiteral("<w:tbl><w:tr><w:tc>%1</w:tc></w:tr></w:tbl>").arg(para(format, text))
                   : QStringLiteral("<table:table table:name=\"T\"><table:table-column/><table:table-row>"
                                    "<table:table-cell>%1</table:table-cell></table:table-row></table:table>")
                             .arg(para(format, text));
}

} // namespace docfill::test

#pragma once

#include <QString>

#include <memory>

namespace docfill {

enum class Format { Docx, Odt };

// A word-processor document opened from a template and filled in memory.
// The template file is read once by open(); nothing is written until saveAs().
//
//   Document doc;
//   doc.open(programDir + "/Modelo.docx");
//   doc.replaceFirst("<NOME>", name);
//   doc.saveAs(programDir + "/Contratos/57.docx");
//   doc.close();
//
// Errors (missing or damaged template, output that cannot be written) are
// thrown as docfill::Error with a message that names the file.
class Document
{
public:
    Document();
    ~Document();
    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // DOCX or ODT, recognised by the content of the file, not its name.
    void open(const QString &templatePath);
    bool isOpen() const;
    Format format() const;
    QString templatePath() const;

    // Replaces the first occurrence still present in the main text (body and
    // table cells; not text boxes, notes, comments, headers or footers).
    // Returns false and changes nothing when there is none. The placeholder
    // may be split over several runs or spans; the value takes the formatting
    // of the first one. A carriage return (13) in the value ends the paragraph
    // and continues in a new one with the same paragraph and run formatting;
    // a tab becomes a tab; other control characters are dropped.
    bool replaceFirst(const QString &placeholder, const QString &value);

    // Writes the filled document. The output appears complete or not at all;
    // an existing file of that name is replaced. The document stays open.
    void saveAs(const QString &outputPath);

    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace docfill

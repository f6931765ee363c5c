#pragma once

#include <QString>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docfill::detail {

// Stands for anything in a paragraph that shows as a character but is no
// text (a picture, a line break, a note mark): a placeholder never spans it.
inline constexpr char16_t kObjectMark = u'\uFFFC';

// One node of a paragraph and the characters it contributes to the
// paragraph's text, in document order.
struct Piece
{
    enum Kind { Text, Spaces, Tab, Mark };
    Kind kind;
    pugi::xml_node node;
    qsizetype offset;
    QString text;
};

struct ParagraphText
{
    std::vector<Piece> pieces;
    QString text;
};

// What differs between WordprocessingML and ODF text. The replacement and
// paragraph-splitting logic itself lives in Document.cpp and is shared.
class Dialect
{
public:
    virtual ~Dialect() = default;

    // Visits the paragraphs of the main text in order until visit returns true.
    bool forEachParagraph(const std::function<bool(pugi::xml_node)> &visit) const;

    virtual ParagraphText collect(pugi::xml_node paragraph) const = 0;
    // Keeps `rest` of a piece's text; the node goes when nothing is left.
    virtual void keep(const Piece &piece, const QString &rest) const = 0;
    // A plain text node right after `after`, in the same container.
    virtual pugi::xml_node insertTextAfter(pugi::xml_node after, const QString &text) const = 0;
    virtual bool isEmptyText(pugi::xml_node textNode) const = 0;
    // One line of a value (tabs allowed, no line ends), before `before`.
    virtual void insertLine(pugi::xml_node before, const QString &line) const = 0;
    // Formatting children that a copy of `from` must carry (run and paragraph properties).
    virtual void copyProperties(pugi::xml_node from, pugi::xml_node to) const = 0;
    // Called once both halves of a split paragraph exist.
    virtual void paragraphSplit(pugi::xml_node first, pugi::xml_node second) const;
    // Text that followed the placeholder now follows the value.
    virtual void tidyTail(pugi::xml_node textNode) const;
    // Removes a run or span left without content.
    virtual void removeIfEmpty(pugi::xml_node container) const = 0;

protected:
    explicit Dialect(pugi::xml_node body) : m_body(body) { }
    virtual bool isParagraph(pugi::xml_node node) const = 0;
    // Block-level elements whose paragraphs are not main text.
    virtual bool skipsBlock(pugi::xml_node node) const = 0;

private:
    bool walk(pugi::xml_node node, const std::function<bool(pugi::xml_node)> &visit) const;
    pugi::xml_node m_body;
};

// Both return nullptr when the document is not of that kind (or not text).
std::unique_ptr<Dialect> makeWordDialect(const pugi::xml_document &doc);
std::unique_ptr<Dialect> makeOdfDialect(const pugi::xml_document &doc);

// "w:" for the prefix bound to uri on the root element, "" for the default namespace.
std::optional<std::string> prefixOf(pugi::xml_node root, const char *uri);
std::string_view localName(const char *qualifiedName);

} // namespace docfill::detail

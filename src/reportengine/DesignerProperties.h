#pragma once
// What the designer's property editor shows: each property of an element or a
// band with its Portuguese label and the kind of editor that changes it. The
// template file keeps its own English names; only the designer translates.
#include "reportengine/Model.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace report {

enum class EditorKind {
    ReadOnly, // shown, not edited here
    Text, // one line of free text
    Content, // a text's content: the expression editor
    Condition, // an expression that must be true to print
    Check, // yes/no
    Choice, // one of a fixed list
    Pipeline, // one of the pipelines the program offers
    Field, // a field of the pipelines offered, or typed
    File, // a file name, typed or chosen
    Style, // one of the template's styles
    Font, // a font family
    Millimetres, // sizes and positions
    Points, // font size
    Count, // a whole number
    Colour,
    Format, // display format, with a sample
    Borders, // sides of a frame
};

struct PropertyChoice
{
    QString value; // as in the file
    QString label;
};

struct PropertyInfo
{
    PropertyInfo(QString k, QString l, EditorKind e, std::vector<PropertyChoice> c = {}, bool opt = false)
        : key(std::move(k)), label(std::move(l)), editor(e), choices(std::move(c)), optional(opt)
    { }
    QString key; // the name the model and the file use
    QString label;
    EditorKind editor = EditorKind::Text;
    std::vector<PropertyChoice> choices; // Choice only
    // An optional value may be cleared back to the style's or the default.
    bool optional = false;
};

QString bandKindLabel(BandKind kind);
QString elementKindLabel(ElementKind kind);
QString paperLabel(Paper paper);
// Properties shown for an element of `kind`, in the editor's order.
std::vector<PropertyInfo> elementProperties(ElementKind kind);
// Properties shown for a band; `nested`: the detail of a nested section.
std::vector<PropertyInfo> bandProperties(BandKind kind, bool nested = false);
// The label of a property of a band or element, or the key when unknown.
QString propertyLabel(const QString &key);
QString choiceLabel(const PropertyInfo &p, const QString &value);

// The display formats offered in the drop-down, and what a value looks like in one.
QStringList usualFormats();
QString formatSample(const QString &format);

} // namespace report

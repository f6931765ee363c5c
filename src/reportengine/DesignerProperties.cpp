#include "reportengine/DesignerProperties.h"

#include "reportengine/Expression.h"
#include "reportengine/elements/ElementKinds.h"

#include <QDateTime>

namespace report {

namespace {

// Who shows a property: element kinds and groups of band kinds.
enum Target : unsigned {
    TextEl = 1u << 0,
    LineEl = 1u << 1,
    RectEl = 1u << 2,
    ImageEl = 1u << 3,
    PageBand = 1u << 4, // page header and footer
    PlainBand = 1u << 5, // title, summary
    ColumnBand = 1u << 6, // column header and footer
    GroupBand = 1u << 7, // group header and footer
    DetailBand = 1u << 8,
    NestedBand = 1u << 9, // detail of a nested section
};
constexpr unsigned AnyEl = TextEl | LineEl | RectEl | ImageEl;
constexpr unsigned AnyBand = PageBand | PlainBand | ColumnBand | GroupBand | DetailBand | NestedBand;
constexpr unsigned Details = DetailBand | NestedBand;
constexpr unsigned Flowing = PlainBand | ColumnBand | GroupBand | Details; // bands that flow with the data

struct Row
{
    unsigned targets;
    PropertyInfo info;
};

std::vector<PropertyChoice> hAligns()
{
    return {{QStringLiteral("Left"), QStringLiteral("Esquerda")},
            {QStringLiteral("Center"), QStringLiteral("Centro")},
            {QStringLiteral("Right"), QStringLiteral("Direita")},
            {QStringLiteral("Justify"), QStringLiteral("Justificado")}};
}

std::vector<PropertyChoice> vAligns()
{
    return {{QStringLiteral("Top"), QStringLiteral("Em cima")},
            {QStringLiteral("Middle"), QStringLiteral("No meio")},
            {QStringLiteral("Bottom"), QStringLiteral("Embaixo")}};
}

// The one table: every property the designer edits, its label and its editor.
const std::vector<Row> &table()
{
    using E = EditorKind;
    static const std::vector<Row> rows = {
            {AnyEl, {QStringLiteral("name"), QStringLiteral("Nome"), E::Text}},
            {TextEl, {QStringLiteral("text"), QStringLiteral("Conteúdo"), E::Content}},
            {ImageEl, {QStringLiteral("text"), QStringLiteral("Campo da imagem"), E::Field}},
            {ImageEl, {QStringLiteral("imageFile"), QStringLiteral("Arquivo da imagem"), E::File}},
            {ImageEl,
             {QStringLiteral("scale"),
              QStringLiteral("Ajuste da imagem"),
              E::Choice,
              {{QStringLiteral("KeepAspect"), QStringLiteral("Manter proporção")},
               {QStringLiteral("Stretch"), QStringLiteral("Esticar")},
               {QStringLiteral("None"), QStringLiteral("Tamanho original")}}}},
            {AnyEl, {QStringLiteral("x"), QStringLiteral("Esquerda"), E::Millimetres}},
            {AnyEl, {QStringLiteral("y"), QStringLiteral("Topo"), E::Millimetres}},
            {AnyEl, {QStringLiteral("width"), QStringLiteral("Largura"), E::Millimetres}},
            {AnyEl, {QStringLiteral("height"), QStringLiteral("Altura"), E::Millimetres}},
            {TextEl, {QStringLiteral("format"), QStringLiteral("Formato de exibição"), E::Format}},
            {TextEl, {QStringLiteral("style"), QStringLiteral("Estilo"), E::Style}},
            {TextEl, {QStringLiteral("fontFamily"), QStringLiteral("Fonte"), E::Font, {}, true}},
            {TextEl, {QStringLiteral("fontSize"), QStringLiteral("Tamanho da fonte"), E::Points, {}, true}},
            {TextEl, {QStringLiteral("bold"), QStringLiteral("Negrito"), E::Check}},
            {TextEl, {QStringLiteral("italic"), QStringLiteral("Itálico"), E::Check}},
            {TextEl, {QStringLiteral("underline"), QStringLiteral("Sublinhado"), E::Check}},
            {TextEl, {QStringLiteral("hAlign"), QStringLiteral("Alinhamento horizontal"), E::Choice, hAligns()}},
            {TextEl, {QStringLiteral("vAlign"), QStringLiteral("Alinhamento vertical"), E::Choice, vAligns()}},
            {TextEl, {QStringLiteral("textColor"), QStringLiteral("Cor do texto"), E::Colour, {}, true}},
            {TextEl | RectEl, {QStringLiteral("fill"), QStringLiteral("Cor de fundo"), E::Colour, {}, true}},
            {TextEl, {QStringLiteral("canGrow"), QStringLiteral("Cresce com o texto"), E::Check}},
            {TextEl, {QStringLiteral("canShrink"), QStringLiteral("Encolhe quando vazio"), E::Check}},
            {TextEl, {QStringLiteral("wordWrap"), QStringLiteral("Quebrar linhas"), E::Check}},
            {TextEl, {QStringLiteral("borders"), QStringLiteral("Bordas"), E::Borders}},
            {LineEl,
             {QStringLiteral("direction"),
              QStringLiteral("Direção"),
              E::Choice,
              {{QStringLiteral("Horizontal"), QStringLiteral("Horizontal")},
               {QStringLiteral("Vertical"), QStringLiteral("Vertical")},
               {QStringLiteral("DiagonalDown"), QStringLiteral("Diagonal descendo")},
               {QStringLiteral("DiagonalUp"), QStringLiteral("Diagonal subindo")}}}},
            {TextEl | RectEl | ImageEl,
             {QStringLiteral("borderWidth"), QStringLiteral("Espessura da borda"), E::Millimetres}},
            {LineEl, {QStringLiteral("borderWidth"), QStringLiteral("Espessura da linha"), E::Millimetres}},
            {TextEl | RectEl | ImageEl, {QStringLiteral("borderColor"), QStringLiteral("Cor da borda"), E::Colour}},
            {LineEl, {QStringLiteral("borderColor"), QStringLiteral("Cor da linha"), E::Colour}},

            {AnyBand, {QStringLiteral("band"), QStringLiteral("Faixa"), E::ReadOnly}},
            {GroupBand, {QStringLiteral("groupExpression"), QStringLiteral("Agrupar por"), E::Condition}},
            {GroupBand,
             {QStringLiteral("groupKeepTogether"), QStringLiteral("Grupo inteiro na mesma página"), E::Check}},
            {GroupBand, {QStringLiteral("groupStartNewPage"), QStringLiteral("Cada grupo em nova página"), E::Check}},
            {GroupBand,
             {QStringLiteral("groupRepeatHeader"), QStringLiteral("Repetir cabeçalho em cada página"), E::Check}},
            {Details, {QStringLiteral("pipeline"), QStringLiteral("Dados"), E::Pipeline}},
            {NestedBand, {QStringLiteral("masterFields"), QStringLiteral("Campos de ligação do mestre"), E::Text}},
            {NestedBand, {QStringLiteral("detailFields"), QStringLiteral("Campos de ligação do detalhe"), E::Text}},
            {AnyBand, {QStringLiteral("height"), QStringLiteral("Altura"), E::Millimetres}},
            {AnyBand, {QStringLiteral("canGrow"), QStringLiteral("Cresce com o conteúdo"), E::Check}},
            // A group band's own page options would read like the group's: the group's are shown.
            {Flowing & ~GroupBand,
             {QStringLiteral("keepTogether"), QStringLiteral("Não dividir entre páginas"), E::Check}},
            {Flowing & ~GroupBand,
             {QStringLiteral("startNewPage"), QStringLiteral("Começar em nova página"), E::Check}},
            {ColumnBand, {QStringLiteral("repeatHeader"), QStringLiteral("Repetir em cada página"), E::Check}},
            {PageBand, {QStringLiteral("printOnFirstPage"), QStringLiteral("Imprimir na primeira página"), E::Check}},
            {PageBand, {QStringLiteral("printOnLastPage"), QStringLiteral("Imprimir na última página"), E::Check}},
            {Details, {QStringLiteral("columns"), QStringLiteral("Colunas"), E::Count}},
            {Details, {QStringLiteral("columnSpacing"), QStringLiteral("Espaço entre colunas"), E::Millimetres}},
            {AnyEl | AnyBand, {QStringLiteral("visibleWhen"), QStringLiteral("Visível quando"), E::Condition}},
    };
    return rows;
}

unsigned targetOf(ElementKind k)
{
    switch (k) {
    case ElementKind::Text:
        return TextEl;
    case ElementKind::Line:
        return LineEl;
    case ElementKind::Rect:
        return RectEl;
    case ElementKind::Image:
        return ImageEl;
    default:
        return 0; // a kind that lists its own properties
    }
}

unsigned targetOf(BandKind k, bool nested)
{
    switch (k) {
    case BandKind::PageHeader:
    case BandKind::PageFooter:
        return PageBand;
    case BandKind::Title:
    case BandKind::Summary:
        return PlainBand;
    case BandKind::ColumnHeader:
    case BandKind::ColumnFooter:
        return ColumnBand;
    case BandKind::GroupHeader:
    case BandKind::GroupFooter:
        return GroupBand;
    case BandKind::Detail:
        return nested ? NestedBand : DetailBand;
    }
    return 0;
}

std::vector<PropertyInfo> select(unsigned target)
{
    std::vector<PropertyInfo> out;
    for (const Row &r : table())
        if (r.targets & target) out.push_back(r.info);
    return out;
}

} // namespace

QString bandKindLabel(BandKind kind)
{
    switch (kind) {
    case BandKind::Title:
        return QStringLiteral("Título");
    case BandKind::PageHeader:
        return QStringLiteral("Cabeçalho de página");
    case BandKind::ColumnHeader:
        return QStringLiteral("Cabeçalho de coluna");
    case BandKind::GroupHeader:
        return QStringLiteral("Cabeçalho de grupo");
    case BandKind::Detail:
        return QStringLiteral("Detalhe");
    case BandKind::GroupFooter:
        return QStringLiteral("Rodapé de grupo");
    case BandKind::ColumnFooter:
        return QStringLiteral("Rodapé de coluna");
    case BandKind::Summary:
        return QStringLiteral("Sumário");
    case BandKind::PageFooter:
        return QStringLiteral("Rodapé de página");
    }
    return {};
}

QString elementKindLabel(ElementKind kind)
{
    return elementKindInfo(kind).label;
}

QString paperLabel(Paper paper)
{
    switch (paper) {
    case Paper::Letter:
        return QStringLiteral("Carta");
    case Paper::Legal:
        return QStringLiteral("Ofício");
    case Paper::Custom:
        return QStringLiteral("Personalizado");
    default:
        return toString(paper); // A4, A3, A5 read the same
    }
}

std::vector<PropertyInfo> elementProperties(ElementKind kind)
{
    const ElementKindInfo &info = elementKindInfo(kind);
    return info.properties.empty() ? select(targetOf(kind)) : info.properties;
}

std::vector<PropertyInfo> bandProperties(BandKind kind, bool nested)
{
    return select(targetOf(kind, nested));
}

QString propertyLabel(const QString &key)
{
    for (const Row &r : table())
        if (r.info.key == key) return r.info.label;
    return key;
}

QString choiceLabel(const PropertyInfo &p, const QString &value)
{
    for (const PropertyChoice &c : p.choices)
        if (c.value == value) return c.label;
    return value;
}

QStringList usualFormats()
{
    return {QStringLiteral("###,##0.00"), QStringLiteral("R$ ###,##0.00"), QStringLiteral("dd/mm/yyyy"),
            QStringLiteral("dddd, d 'de' mmmm 'de' yyyy")};
}

QString formatSample(const QString &format)
{
    // Fixed values, so the sample reads the same every day.
    switch (formatKind(format)) {
    case FormatKind::Number:
        return displayText(1234.5, format);
    case FormatKind::Date:
        return displayText(QDate(2026, 3, 5), format);
    case FormatKind::Other:
        break;
    }
    return displayText(QStringLiteral("Texto"), format);
}

} // namespace report

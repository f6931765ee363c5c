#include "reportengine/DesignerModel.h"

#include "reportengine/elements/ElementKinds.h"

#include "reportengine/DesignerProperties.h"
#include "reportengine/TemplateFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>

namespace report {

QString DesignerPreferences::fileName()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("VelmoraRelatorios.ini"));
}

DesignerPreferences DesignerPreferences::load()
{
    QSettings s(fileName(), QSettings::IniFormat);
    DesignerPreferences p;
    p.gridSize = qBound(0.5, s.value(QStringLiteral("Designer/GridSize"), p.gridSize).toDouble(), 50.0);
    p.snapToGrid = s.value(QStringLiteral("Designer/SnapToGrid"), p.snapToGrid).toBool();
    p.showGrid = s.value(QStringLiteral("Designer/ShowGrid"), p.showGrid).toBool();
    p.zoom = qBound(0.25, s.value(QStringLiteral("Designer/Zoom"), p.zoom).toDouble(), 4.0);
    p.windowGeometry = s.value(QStringLiteral("Designer/Window")).toByteArray();
    p.panels = s.value(QStringLiteral("Designer/Panels")).toByteArray();
    return p;
}

void DesignerPreferences::save() const
{
    QSettings s(fileName(), QSettings::IniFormat);
    s.setValue(QStringLiteral("Designer/GridSize"), gridSize);
    s.setValue(QStringLiteral("Designer/SnapToGrid"), snapToGrid);
    s.setValue(QStringLiteral("Designer/ShowGrid"), showGrid);
    s.setValue(QStringLiteral("Designer/Zoom"), zoom);
    if (!windowGeometry.isEmpty()) s.setValue(QStringLiteral("Designer/Window"), windowGeometry);
    if (!panels.isEmpty()) s.setValue(QStringLiteral("Designer/Panels"), panels);
}

// One undo step: the template before and after. Templates are small, and a
// whole copy can never get out of step with what the command did.
class SnapshotCommand : public QUndoCommand
{
public:
    SnapshotCommand(DesignerModel *m, const QString &text, ReportTemplate before, ReportTemplate after, int mergeId)
        : QUndoCommand(text), m_model(m), m_before(std::move(before)), m_after(std::move(after)), m_id(mergeId)
    { }
    void undo() override { m_model->restore(m_before); }
    void redo() override { m_model->restore(m_after); }
    int id() const override { return m_id; }
    bool mergeWith(const QUndoCommand *other) override
    {
        if (other->id() != m_id || m_id < 0) return false;
        m_after = static_cast<const SnapshotCommand *>(other)->m_after;
        return true;
    }

private:
    DesignerModel *m_model;
    ReportTemplate m_before, m_after;
    int m_id;
};

DesignerModel::DesignerModel(QObject *parent) : QObject(parent), m_prefs(DesignerPreferences::load()) { }

void DesignerModel::setTemplate(const ReportTemplate &t, const QString &fileName)
{
    m_tpl = t;
    m_tpl.assignNames();
    m_fileName = fileName;
    m_undo.clear();
    m_selection.clear();
    emit changed();
    emit selectionChanged();
}

void DesignerModel::save()
{
    saveTemplate(m_tpl, m_fileName);
    m_undo.setClean();
}

void DesignerModel::saveAs(const QString &fileName)
{
    m_fileName = fileName;
    save();
}

double DesignerModel::snap(double mm) const
{
    if (!m_prefs.snapToGrid || m_prefs.gridSize <= 0) return mm;
    return std::round(mm / m_prefs.gridSize) * m_prefs.gridSize;
}

void DesignerModel::restore(const ReportTemplate &t)
{
    m_tpl = t;
    QStringList kept;
    for (const QString &n : m_selection)
        if (element(n)) kept << n;
    if (kept != m_selection) {
        m_selection = kept;
        emit selectionChanged();
    }
    emit changed();
}

void DesignerModel::apply(const QString &text, const std::function<void(ReportTemplate &)> &change, int mergeId)
{
    ReportTemplate after = m_tpl;
    change(after);
    if (after == m_tpl) return;
    m_undo.push(new SnapshotCommand(this, text, m_tpl, std::move(after), mergeId));
}

Element *DesignerModel::find(ReportTemplate &t, const QString &name)
{
    for (Band *b : t.bands())
        for (Element &e : b->elements)
            if (e.name == name) return &e;
    return nullptr;
}

const Element *DesignerModel::element(const QString &name) const
{
    return const_cast<DesignerModel *>(this)->find(const_cast<ReportTemplate &>(m_tpl), name);
}

QString DesignerModel::bandOf(const QString &name) const
{
    for (Band *b : const_cast<ReportTemplate &>(m_tpl).bands())
        for (const Element &e : b->elements)
            if (e.name == name) return b->name;
    return {};
}

const Band *DesignerModel::band(const QString &name) const
{
    return const_cast<ReportTemplate &>(m_tpl).findBand(name);
}

QStringList DesignerModel::bandNames() const
{
    QStringList out;
    for (Band *b : const_cast<ReportTemplate &>(m_tpl).bands())
        out << b->name;
    return out;
}

namespace {
const Group *findGroup(const DataSection &s, const QString &band)
{
    for (const Group &g : s.groups)
        if ((g.header && g.header->name == band) || (g.footer && g.footer->name == band)) return &g;
    for (const DataSection &sub : s.subDetails)
        if (const Group *g = findGroup(sub, band)) return g;
    return nullptr;
}
} // namespace

const Group *DesignerModel::groupOf(const QString &bandName) const
{
    return findGroup(m_tpl.data, bandName);
}

QString DesignerModel::bandCaption(const QString &bandName) const
{
    const Band *b = band(bandName);
    if (!b) return {};
    QString caption = bandKindLabel(b->kind);
    if (b->kind == BandKind::Detail) {
        const DataSection *sec = sectionOf(bandName);
        if (sec && sec != &m_tpl.data) caption += QStringLiteral(" aninhado");
        if (sec && !sec->pipeline.isEmpty())
            caption += QStringLiteral(" — uma linha por registro de %1").arg(sec->pipeline);
        else
            caption += QStringLiteral(" — sem dados: imprime uma só vez");
    } else if (const Group *g = groupOf(bandName); g && !g->expression.isEmpty()) {
        caption += QStringLiteral(" — %1").arg(g->expression);
    }
    return caption;
}

QString DesignerModel::freshName(const QString &base) const
{
    for (int i = 1;; ++i) {
        QString n = base + QString::number(i);
        if (!element(n) && !band(n)) return n;
    }
}

void DesignerModel::select(const QStringList &names)
{
    QStringList valid;
    for (const QString &n : names)
        if (element(n) && !valid.contains(n)) valid << n;
    if (valid == m_selection) return;
    m_selection = valid;
    emit selectionChanged();
}

QStringList DesignerModel::elementsTouching(const QString &bandName, const QRectF &mm) const
{
    QStringList out;
    const Band *b = band(bandName);
    if (!b) return out;
    const QRectF area = mm.normalized();
    for (const Element &e : b->elements) {
        // Edges compared directly: QRectF::intersects misses lines, whose rect has no height or width.
        const QRectF r = e.rect.normalized();
        if (r.left() <= area.right() && r.right() >= area.left() && r.top() <= area.bottom() &&
            r.bottom() >= area.top())
            out << e.name;
    }
    return out;
}

void DesignerModel::selectTouching(const QString &bandName, const QRectF &mm, bool add)
{
    QStringList names = add ? m_selection : QStringList();
    names << elementsTouching(bandName, mm);
    select(names);
}

QPointF DesignerModel::freeSpot(const QString &bandName, const QSizeF &size) const
{
    const Band *b = band(bandName);
    if (!b || b->elements.empty()) return {0, 0};
    const double gap = m_prefs.gridSize > 0 ? m_prefs.gridSize : 2.5;
    double right = 0, bottom = 0, top = b->elements.front().rect.top();
    for (const Element &e : b->elements) {
        right = qMax(right, e.rect.right());
        bottom = qMax(bottom, e.rect.bottom());
        top = qMin(top, e.rect.top());
    }
    const double x = snap(right + gap);
    if (x + size.width() <= m_tpl.page.printableRect().width()) return {x, snap(top)};
    return {0, snap(bottom + gap)};
}

QString DesignerModel::insertElement(const QString &bandName, ElementKind kind, const QRectF &rect)
{
    if (!band(bandName)) return {};
    // Names show in the property editor: in the user's words, without accents as the file's names go.
    const QString base = elementKindInfo(kind).namePrefix;
    const QString name = freshName(base);
    QRectF r(snap(rect.x()), snap(rect.y()), qMax(1.0, snap(rect.width())), snap(rect.height()));
    if (kind != ElementKind::Line) r.setHeight(qMax(1.0, r.height()));
    apply(QStringLiteral("Inserir %1").arg(name), [&](ReportTemplate &t) {
        Element e;
        e.kind = kind;
        e.name = name;
        e.rect = r;
        if (kind == ElementKind::Text) e.text = name;
        t.findBand(bandName)->elements.push_back(e);
    });
    select({name});
    return name;
}

QString DesignerModel::insertField(const QString &bandName, const QString &pipeline, const QString &field,
                                   const QPointF &at)
{
    if (!band(bandName)) return {};
    const QString name = freshName(field.isEmpty() ? QStringLiteral("Texto") : field);
    apply(QStringLiteral("Inserir campo %1.%2").arg(pipeline, field), [&](ReportTemplate &t) {
        Element e;
        e.name = name;
        e.rect = QRectF(snap(at.x()), snap(at.y()), 40, 5);
        e.text = QStringLiteral("[%1.%2]").arg(pipeline, field);
        t.findBand(bandName)->elements.push_back(e);
    });
    select({name});
    return name;
}

void DesignerModel::moveSelection(double dx, double dy)
{
    if (m_selection.isEmpty()) return;
    // Snap the first element's new corner; the others keep their distances to it.
    const Element *lead = element(m_selection.first());
    double ndx = snap(lead->rect.x() + dx) - lead->rect.x();
    double ndy = snap(lead->rect.y() + dy) - lead->rect.y();
    apply(QStringLiteral("Mover"), [&](ReportTemplate &t) {
        for (const QString &n : m_selection)
            if (Element *e = find(t, n)) e->rect.translate(ndx, ndy);
    });
}

void DesignerModel::resizeElement(const QString &name, const QRectF &rect)
{
    apply(QStringLiteral("Redimensionar"), [&](ReportTemplate &t) {
        if (Element *e = find(t, name))
            e->rect = QRectF(snap(rect.x()), snap(rect.y()), qMax(0.0, snap(rect.width())),
                             qMax(0.0, snap(rect.height())));
    });
}

void DesignerModel::resizeSelection(double dw, double dh)
{
    if (m_selection.isEmpty()) return;
    apply(QStringLiteral("Redimensionar"), [&](ReportTemplate &t) {
        for (const QString &n : m_selection)
            if (Element *e = find(t, n)) {
                // A horizontal line has no height to give; the others keep at least one step.
                const double minimum = e->kind == ElementKind::Line ? 0 : qMin(1.0, e->rect.height());
                e->rect.setWidth(qMax(1.0, snap(e->rect.width() + dw)));
                e->rect.setHeight(qMax(minimum, snap(e->rect.height() + dh)));
            }
    });
}

void DesignerModel::setElementProperty(const QString &name, const QString &key, const QVariant &v)
{
    apply(QStringLiteral("Alterar %1").arg(propertyLabel(key).toLower()), [&](ReportTemplate &t) {
        Element *e = find(t, name);
        if (!e) return;
        auto optBool = [&](std::optional<bool> &o) {
            o = v.isNull() ? std::optional<bool>() : std::optional<bool>(v.toBool());
        };
        // Kept within what a template file may hold, so that what is saved loads again.
        if (key == QLatin1String("x"))
            e->rect.moveLeft(qBound(-kMaxSizeMm, v.toDouble(), kMaxSizeMm));
        else if (key == QLatin1String("y"))
            e->rect.moveTop(qBound(-kMaxSizeMm, v.toDouble(), kMaxSizeMm));
        else if (key == QLatin1String("width"))
            e->rect.setWidth(qBound(0.0, v.toDouble(), kMaxSizeMm));
        else if (key == QLatin1String("height"))
            e->rect.setHeight(qBound(0.0, v.toDouble(), kMaxSizeMm));
        else if (key == QLatin1String("name")) {
            if (!v.toString().isEmpty() && !find(t, v.toString())) e->name = v.toString();
        } else if (key == QLatin1String("text")) {
            // One kind of line break, so the text reads back from the file exactly as typed.
            e->text = v.toString();
            e->text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        } else if (key == QLatin1String("format"))
            e->format = v.toString();
        else if (key == QLatin1String("style"))
            e->style = v.toString();
        else if (key == QLatin1String("fontFamily"))
            e->look.fontFamily = v.toString().isEmpty() ? std::optional<QString>() : v.toString();
        else if (key == QLatin1String("fontSize"))
            e->look.fontSize = v.toDouble() > 0 ? std::optional<double>(qMin(v.toDouble(), 500.0)) : std::nullopt;
        else if (key == QLatin1String("bold"))
            optBool(e->look.bold);
        else if (key == QLatin1String("italic"))
            optBool(e->look.italic);
        else if (key == QLatin1String("underline"))
            optBool(e->look.underline);
        else if (key == QLatin1String("hAlign")) {
            HAlign a;
            if (fromString(v.toString(), a)) e->look.hAlign = a;
        } else if (key == QLatin1String("vAlign")) {
            VAlign a;
            if (fromString(v.toString(), a)) e->look.vAlign = a;
        } else if (key == QLatin1String("textColor")) {
            QColor c = QColor::fromString(v.toString());
            e->look.textColor = c.isValid() ? std::optional<QColor>(c) : std::nullopt;
        } else if (key == QLatin1String("fill")) {
            QColor c = QColor::fromString(v.toString());
            e->look.fill = c.isValid() ? std::optional<QColor>(c) : std::nullopt;
        } else if (key == QLatin1String("canGrow"))
            e->canGrow = v.toBool();
        else if (key == QLatin1String("canShrink"))
            e->canShrink = v.toBool();
        else if (key == QLatin1String("wordWrap"))
            e->wordWrap = v.toBool();
        else if (key == QLatin1String("borders")) {
            int b = 0;
            if (bordersFromString(v.toString(), b)) e->borders = b;
        } else if (key == QLatin1String("borderWidth"))
            e->borderWidth = qBound(0.0, v.toDouble(), 100.0);
        else if (key == QLatin1String("borderColor")) {
            QColor c = QColor::fromString(v.toString());
            if (c.isValid()) e->borderColor = c;
        } else if (key == QLatin1String("direction")) {
            LineDirection d;
            if (fromString(v.toString(), d)) e->direction = d;
        } else if (key == QLatin1String("scale")) {
            ImageScale s;
            if (fromString(v.toString(), s)) e->scale = s;
        } else if (key == QLatin1String("imageFile"))
            e->imageFile = v.toString();
        else if (key == QLatin1String("imageData"))
            e->imageData = v.toByteArray();
        else if (key == QLatin1String("visibleWhen"))
            e->visibleWhen = v.toString().trimmed();
    });
    if (key == QLatin1String("name") && element(v.toString())) {
        m_selection.replaceInStrings(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(name))),
                                     v.toString());
        emit selectionChanged();
    }
}

void DesignerModel::setBandProperty(const QString &bandName, const QString &key, const QVariant &v)
{
    apply(
            QStringLiteral("Alterar faixa"),
            [&](ReportTemplate &t) {
                Band *b = t.findBand(bandName);
                if (!b) return;
                if (key == QLatin1String("height"))
                    b->height = qBound(0.0, v.toDouble(), kMaxSizeMm);
                else if (key == QLatin1String("canGrow"))
                    b->canGrow = v.toBool();
                else if (key == QLatin1String("keepTogether"))
                    b->keepTogether = v.toBool();
                else if (key == QLatin1String("startNewPage"))
                    b->startNewPage = v.toBool();
                else if (key == QLatin1String("repeatHeader"))
                    b->repeatHeader = v.toBool();
                else if (key == QLatin1String("printOnFirstPage"))
                    b->printOnFirstPage = v.toBool();
                else if (key == QLatin1String("printOnLastPage"))
                    b->printOnLastPage = v.toBool();
                else if (key == QLatin1String("columns"))
                    b->columns = qBound(1, v.toInt(), 50);
                else if (key == QLatin1String("columnSpacing"))
                    b->columnSpacing = qBound(0.0, v.toDouble(), kMaxSizeMm);
                else if (key == QLatin1String("visibleWhen"))
                    b->visibleWhen = v.toString().trimmed();
            },
            key == QLatin1String("height") ? 2 : -1);
}

void DesignerModel::setPage(const PageSetup &page)
{
    apply(QStringLiteral("Configurar página"), [&](ReportTemplate &t) { t.page = page; });
}

void DesignerModel::setReportProperty(const QString &key, const QVariant &v)
{
    apply(QStringLiteral("Propriedades do relatório"), [&](ReportTemplate &t) {
        if (key == QLatin1String("name"))
            t.name = v.toString().trimmed();
        else if (key == QLatin1String("printWhenEmpty"))
            t.printWhenEmpty = v.toBool();
    });
}

void DesignerModel::deleteSelection()
{
    if (m_selection.isEmpty()) return;
    QStringList gone = m_selection;
    apply(QStringLiteral("Excluir"), [&](ReportTemplate &t) {
        for (Band *b : t.bands())
            std::erase_if(b->elements, [&](const Element &e) { return gone.contains(e.name); });
    });
    select({});
}

void DesignerModel::alignSelection(Align how)
{
    if (m_selection.size() < 2) return;
    const QRectF ref = element(m_selection.first())->rect;
    apply(QStringLiteral("Alinhar"), [&](ReportTemplate &t) {
        for (const QString &n : m_selection.mid(1)) {
            Element *e = find(t, n);
            if (!e) continue;
            QRectF &r = e->rect;
            switch (how) {
            case Align::Left:
                r.moveLeft(ref.left());
                break;
            case Align::Right:
                r.moveRight(ref.right());
                break;
            case Align::Top:
                r.moveTop(ref.top());
                break;
            case Align::Bottom:
                r.moveBottom(ref.bottom());
                break;
            case Align::HCenter:
                r.moveLeft(ref.center().x() - r.width() / 2);
                break;
            case Align::VCenter:
                r.moveTop(ref.center().y() - r.height() / 2);
                break;
            }
        }
    });
}

void DesignerModel::sameSize(SameSize how)
{
    if (m_selection.size() < 2) return;
    const QRectF ref = element(m_selection.first())->rect;
    apply(QStringLiteral("Mesmo tamanho"), [&](ReportTemplate &t) {
        for (const QString &n : m_selection.mid(1)) {
            Element *e = find(t, n);
            if (!e) continue;
            if (how != SameSize::Height) e->rect.setWidth(ref.width());
            if (how != SameSize::Width) e->rect.setHeight(ref.height());
        }
    });
}

namespace {
bool ownsBand(const DataSection &s, const QString &band)
{
    if (s.detail.name == band || (s.header && s.header->name == band) || (s.footer && s.footer->name == band))
        return true;
    for (const Group &g : s.groups)
        if ((g.header && g.header->name == band) || (g.footer && g.footer->name == band)) return true;
    return false;
}

DataSection *owner(DataSection &s, const QString &band)
{
    if (ownsBand(s, band)) return &s;
    for (DataSection &sub : s.subDetails)
        if (DataSection *f = owner(sub, band)) return f;
    return nullptr;
}

Group *groupByBand(DataSection &s, const QString &band)
{
    for (Group &g : s.groups)
        if ((g.header && g.header->name == band) || (g.footer && g.footer->name == band)) return &g;
    for (DataSection &sub : s.subDetails)
        if (Group *g = groupByBand(sub, band)) return g;
    return nullptr;
}

void removeFrom(DataSection &s, const QString &band)
{
    if (s.header && s.header->name == band) s.header.reset();
    if (s.footer && s.footer->name == band) s.footer.reset();
    for (Group &g : s.groups) {
        if (g.header && g.header->name == band) g.header.reset();
        if (g.footer && g.footer->name == band) g.footer.reset();
    }
    std::erase_if(s.groups, [](const Group &g) { return !g.header && !g.footer; });
    std::erase_if(s.subDetails, [&](const DataSection &sub) { return sub.detail.name == band; });
    for (DataSection &sub : s.subDetails)
        removeFrom(sub, band);
}
} // namespace

const DataSection *DesignerModel::sectionOfBand(const QString &bandName) const
{
    return owner(const_cast<ReportTemplate &>(m_tpl).data, bandName);
}

QString DesignerModel::addBand(BandKind kind, const QString &inSection)
{
    QString base = toString(kind);
    base[0] = base[0].toUpper();
    const QString name = freshName(base);
    apply(QStringLiteral("Inserir faixa"), [&](ReportTemplate &t) {
        Band b;
        b.kind = kind;
        b.name = name;
        DataSection *sec = inSection.isEmpty() ? &t.data : owner(t.data, inSection);
        if (!sec) sec = &t.data;
        switch (kind) {
        case BandKind::Title:
            if (!t.title) t.title = b;
            break;
        case BandKind::PageHeader:
            if (!t.pageHeader) t.pageHeader = b;
            break;
        case BandKind::Summary:
            if (!t.summary) t.summary = b;
            break;
        case BandKind::PageFooter:
            if (!t.pageFooter) t.pageFooter = b;
            break;
        case BandKind::ColumnHeader:
            if (!sec->header) sec->header = b;
            break;
        case BandKind::ColumnFooter:
            if (!sec->footer) sec->footer = b;
            break;
        default:
            break; // groups come with addGroup, the detail always exists
        }
    });
    return band(name) ? name : QString();
}

void DesignerModel::removeBand(const QString &bandName)
{
    if (bandName == m_tpl.data.detail.name) return;
    apply(QStringLiteral("Excluir faixa"), [&](ReportTemplate &t) {
        for (std::optional<Band> *o : {&t.title, &t.pageHeader, &t.summary, &t.pageFooter})
            if (*o && (*o)->name == bandName) o->reset();
        removeFrom(t.data, bandName);
    });
    select(m_selection);
}

QString DesignerModel::addGroup(const QString &expression, const QString &inSection)
{
    const QString header = freshName(QStringLiteral("GroupHeader"));
    QString footer = QStringLiteral("GroupFooter") + header.mid(11);
    if (band(footer)) footer = header + QStringLiteral("Footer");
    apply(QStringLiteral("Inserir grupo"), [&](ReportTemplate &t) {
        DataSection *sec = inSection.isEmpty() ? &t.data : owner(t.data, inSection);
        if (!sec) sec = &t.data;
        Group g;
        QStringList taken;
        for (const Group &other : sec->groups)
            taken << other.name;
        for (int i = int(sec->groups.size()) + 1;; ++i)
            if (!taken.contains(g.name = QStringLiteral("Grupo%1").arg(i))) break;
        g.expression = expression;
        g.header = Band {};
        g.header->kind = BandKind::GroupHeader;
        g.header->name = header;
        g.footer = Band {};
        g.footer->kind = BandKind::GroupFooter;
        g.footer->name = footer;
        sec->groups.push_back(g);
    });
    return header;
}

void DesignerModel::setGroupProperty(const QString &bandName, const QString &key, const QVariant &v)
{
    apply(QStringLiteral("Alterar grupo"), [&](ReportTemplate &t) {
        Group *g = groupByBand(t.data, bandName);
        if (!g) return;
        if (key == QLatin1String("expression")) {
            if (!v.toString().trimmed().isEmpty()) g->expression = v.toString().trimmed();
        } else if (key == QLatin1String("keepTogether"))
            g->keepTogether = v.toBool();
        else if (key == QLatin1String("startNewPage"))
            g->startNewPage = v.toBool();
        else if (key == QLatin1String("repeatHeader"))
            g->repeatHeader = v.toBool();
    });
}

void DesignerModel::setDetailPipeline(const QString &pipeline)
{
    apply(QStringLiteral("Dados do detalhe"), [&](ReportTemplate &t) { t.data.pipeline = pipeline; });
}

namespace {
DataSection *findSection(DataSection &s, const QString &detailBand)
{
    if (s.detail.name == detailBand) return &s;
    for (DataSection &sub : s.subDetails)
        if (DataSection *f = findSection(sub, detailBand)) return f;
    return nullptr;
}
} // namespace

const DataSection *DesignerModel::sectionOf(const QString &detailBand) const
{
    return findSection(const_cast<ReportTemplate &>(m_tpl).data, detailBand);
}

void DesignerModel::setSectionProperty(const QString &detailBand, const QString &key, const QString &value)
{
    apply(QStringLiteral("Alterar dados"), [&](ReportTemplate &t) {
        DataSection *s = findSection(t.data, detailBand);
        if (!s) return;
        if (key == QLatin1String("pipeline"))
            s->pipeline = value.trimmed();
        else if (key == QLatin1String("masterFields"))
            s->masterFields = value.trimmed();
        else if (key == QLatin1String("detailFields"))
            s->detailFields = value.trimmed();
    });
}

QString DesignerModel::addSubDetail(const QString &masterDetailBand, const QString &pipeline,
                                    const QString &masterFields, const QString &detailFields)
{
    if (!sectionOf(masterDetailBand)) return {};
    const QString name = freshName(QStringLiteral("Detail"));
    apply(QStringLiteral("Inserir detalhe"), [&](ReportTemplate &t) {
        DataSection sub;
        sub.pipeline = pipeline;
        sub.masterFields = masterFields;
        sub.detailFields = detailFields;
        sub.detail.name = name;
        findSection(t.data, masterDetailBand)->subDetails.push_back(sub);
    });
    return name;
}

QByteArray DesignerModel::copySelection() const
{
    ReportTemplate clip;
    for (const QString &n : m_selection)
        if (const Element *e = element(n)) clip.data.detail.elements.push_back(*e);
    return serializeTemplate(clip);
}

QStringList DesignerModel::paste(const QString &bandName, const QByteArray &data)
{
    if (!band(bandName)) return {};
    ReportTemplate clip = parseTemplate(data, QStringLiteral("(área de transferência)"));
    std::vector<Element> els = clip.data.detail.elements;
    QStringList names;
    QStringList taken;
    for (Element &e : els) {
        QString base = e.name;
        while (!base.isEmpty() && base.back().isDigit())
            base.chop(1);
        if (base.isEmpty()) base = QStringLiteral("Texto");
        QString n;
        for (int i = 1;; ++i) {
            n = base + QString::number(i);
            if (!element(n) && !band(n) && !taken.contains(n)) break;
        }
        taken << n;
        e.name = n;
        e.rect.translate(m_prefs.gridSize, m_prefs.gridSize); // visibly apart from the originals
        names << n;
    }
    apply(QStringLiteral("Colar"), [&](ReportTemplate &t) {
        Band *b = t.findBand(bandName);
        for (const Element &e : els)
            b->elements.push_back(e);
    });
    select(names);
    return names;
}

} // namespace report

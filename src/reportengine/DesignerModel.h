#pragma once
// Everything the designer does to a template, as undoable commands on a
// QUndoStack. The window only translates mouse and keys into these calls, so
// the designer's behaviour is testable without clicking.
#include "reportengine/Model.h"

#include <QObject>
#include <QStringList>
#include <QUndoStack>
#include <QVariant>

namespace report {

struct DesignerPreferences
{
    double gridSize = 2.5; // mm
    bool snapToGrid = true;
    bool showGrid = true;
    double zoom = 1.0;
    // The window's size and the widths of its panels on this workstation; empty until it was first closed.
    QByteArray windowGeometry, panels;
    // The preferences file in the user's config folder.
    static QString fileName();
    static DesignerPreferences load();
    void save() const;
};

class DesignerModel : public QObject
{
    Q_OBJECT
public:
    explicit DesignerModel(QObject *parent = nullptr);

    void setTemplate(const ReportTemplate &t, const QString &fileName = {});
    const ReportTemplate &reportTemplate() const { return m_tpl; }
    QString fileName() const { return m_fileName; }
    QUndoStack &undoStack() { return m_undo; }
    bool isModified() const { return !m_undo.isClean(); }
    void save(); // to fileName(); throws TemplateError
    void saveAs(const QString &fileName);

    DesignerPreferences &preferences() { return m_prefs; }
    const DesignerPreferences &preferences() const { return m_prefs; }
    double snap(double mm) const;

    // Lookup
    const Element *element(const QString &name) const;
    QString bandOf(const QString &element) const;
    const Band *band(const QString &name) const;
    QStringList bandNames() const; // the band stack, top to bottom
    // What the band stack says about a band, in the user's words: its kind, and
    // what it prints for (the pipeline of a detail, the expression of a group).
    QString bandCaption(const QString &band) const;
    // The group whose header or footer `band` is, in any section.
    const Group *groupOf(const QString &band) const;

    // Selection (not undoable)
    void select(const QStringList &names);
    const QStringList &selection() const { return m_selection; }
    // Elements of a band that a rectangle (mm, either corner first) touches, in
    // the band's order; a line touched anywhere along its length counts.
    QStringList elementsTouching(const QString &band, const QRectF &mm) const;
    // Rubber-band selection: what the rectangle touches, added to the current
    // selection when `add` is set (that selection stays first, as the reference).
    void selectTouching(const QString &band, const QRectF &mm, bool add);

    // Where an element of `size` goes when no place was pointed at: right of the
    // band's last element on its row, or below them all when the row is full.
    QPointF freeSpot(const QString &band, const QSizeF &size) const;

    // Editing; each call is one undo step. Names of new elements are returned.
    QString insertElement(const QString &band, ElementKind kind, const QRectF &rect);
    QString insertField(const QString &band, const QString &pipeline, const QString &field, const QPointF &at);
    void moveSelection(double dx, double dy); // snapped to the grid
    void resizeElement(const QString &name, const QRectF &rect);
    // Every selected element grown (or shrunk) by dw, dh mm; sizes stay on the grid.
    void resizeSelection(double dw, double dh);
    void setElementProperty(const QString &name, const QString &key, const QVariant &value);
    void setBandProperty(const QString &band, const QString &key, const QVariant &value);
    void setPage(const PageSetup &page);
    // Report-wide options: "name", "printWhenEmpty".
    void setReportProperty(const QString &key, const QVariant &value);
    void deleteSelection();
    enum class Align { Left, Right, Top, Bottom, HCenter, VCenter };
    void alignSelection(Align how); // to the first selected element
    enum class SameSize { Width, Height, Both };
    void sameSize(SameSize how); // as the first selected element
    // Page header/footer, title, summary; a column header/footer goes to the data
    // section that `inSection` belongs to (any band of it), the main one by default.
    QString addBand(BandKind kind, const QString &inSection = {});
    // Any band but the main detail; a nested detail goes with its whole section,
    // a group with its last band.
    void removeBand(const QString &band);
    // A group of the section that `inSection` belongs to (the main one by default),
    // inside its other groups. Returns the group header's name.
    QString addGroup(const QString &expression, const QString &inSection = {});
    // The data section a band belongs to (as detail, header, footer or group band).
    const DataSection *sectionOfBand(const QString &band) const;
    // A group's options, named by its header or footer band: "expression",
    // "keepTogether", "startNewPage", "repeatHeader".
    void setGroupProperty(const QString &band, const QString &key, const QVariant &value);
    void setDetailPipeline(const QString &pipeline);
    // The data section whose detail band is `detailBand` (main or nested).
    const DataSection *sectionOf(const QString &detailBand) const;
    // pipeline, masterFields, detailFields of the section of a detail band.
    void setSectionProperty(const QString &detailBand, const QString &key, const QString &value);
    // A nested detail printed after each row of the section of `masterDetailBand`.
    QString addSubDetail(const QString &masterDetailBand, const QString &pipeline, const QString &masterFields,
                         const QString &detailFields);

    // Clipboard: elements as the engine's own XML.
    QByteArray copySelection() const;
    QStringList paste(const QString &band, const QByteArray &data); // throws TemplateError on foreign data

signals:
    void changed();
    void selectionChanged();

private:
    friend class SnapshotCommand;
    void apply(const QString &text, const std::function<void(ReportTemplate &)> &change, int mergeId = -1);
    void restore(const ReportTemplate &t);
    Element *find(ReportTemplate &t, const QString &name);
    QString freshName(const QString &base) const;

    ReportTemplate m_tpl;
    QString m_fileName;
    QUndoStack m_undo;
    QStringList m_selection;
    DesignerPreferences m_prefs;
};

} // namespace report

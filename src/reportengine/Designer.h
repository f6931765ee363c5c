#pragma once
// The end-user designer, caption "Editor de Relatórios": band stack with
// millimetre rulers and a snapping grid, the tree of pipelines to drag fields
// from, a property editor, align and same-size tools, undo/redo, copy/paste,
// preview with the program's pipelines, save back to the template's file.
#include "reportengine/DesignerModel.h"
#include "reportengine/DesignerProperties.h"
#include "reportengine/Pipeline.h"

#include <QDialog>
#include <functional>

class QTableWidget;
class QTreeWidget;
class QScrollArea;
class QLabel;
class QFrame;
class QMenu;
class QComboBox;
class QSplitter;

namespace report {

class DesignerWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DesignerWindow(QWidget *parent = nullptr);
    ~DesignerWindow() override;

    void openTemplate(const ReportTemplate &t, const QString &fileName);
    // All the host's pipelines go to the preview; the lists offer only those it filled.
    void setPipelines(const std::vector<Pipeline *> &pipes);
    const std::vector<Pipeline *> &offeredPipelines() const { return m_offered; }
    DesignerModel &model() { return m_model; }
    // The template as last saved in this session; empty when nothing was saved.
    const std::optional<ReportTemplate> &savedTemplate() const { return m_saved; }

    // Insert mode of the next click on a band; Text when none was chosen.
    void setInsertKind(std::optional<ElementKind> kind) { m_insertKind = kind; }
    std::optional<ElementKind> insertKind() const { return m_insertKind; }
    QString currentBand() const { return m_currentBand; }
    // The drawing of the bands, and where a point of a band (mm) lies on it (px).
    QWidget *canvas() const;
    QPoint canvasPoint(const QString &band, const QPointF &mm) const;
    void setCurrentBand(const QString &b);
    // Zoom of the bands, 0.5 to 4 (50 % to 400 %), kept in the preferences.
    double zoom() const;
    void setZoom(double zoom);
    void stepZoom(int direction); // to the next level up (+1) or down (-1)
    // A field put on a band by drop or double click, at `at` (mm) or at the
    // band's next free spot. An unbound detail band takes the field's pipeline;
    // a detail bound to another one asks first. One undo step.
    QString putField(const QString &band, const QString &pipeline, const QString &field, std::optional<QPointF> at);

    // The designer's questions and warnings; the program may route them into its
    // own dialogs. Defaults: Qt message boxes captioned "Atenção".
    enum class SaveAnswer { Save, Discard, Cancel };
    std::function<SaveAnswer(const QString &)> askSave;
    std::function<void(const QString &)> warn;
    // A yes/no question (default: a Qt message box captioned "Atenção").
    std::function<bool(const QString &)> ask;
    // The colour picker of the property editor; nothing when cancelled. Default: QColorDialog.
    std::function<std::optional<QColor>(const QColor &)> pickColour;
    // The file chooser of a picture, given the file shown now; nothing when
    // cancelled. Default: QFileDialog.
    std::function<std::optional<QString>(const QString &)> pickImageFile;

public slots:
    bool saveTemplate();
    void preview();
    void copy();
    void paste();
    void editPage();
    // "Propriedades do relatório": name, and whether an empty main pipeline still prints a page.
    void editReport();
    // The selected text element's content in a multi-line editor ("Texto");
    // an accepted change is one undo step. Also opened from its "text" property.
    void editText();

    void reject() override; // Esc and "close": asks before dropping changes

protected:
    void closeEvent(QCloseEvent *) override;
    void showEvent(QShowEvent *) override;
    void done(int r) override;

private:
    class Canvas;
    friend class Canvas;
    void refreshProperties();
    void addPropertyRow(const PropertyInfo &p, const QVariant &value, bool element, const QString &target);
    std::optional<QColor> chooseColour(const QColor &current);
    std::optional<QString> chooseImageFile(const QString &current);
    bool confirmClose();
    bool askYesNo(const QString &question);
    void newGroup();
    // Right click on the bands: the element's and the band's commands.
    void showContextMenu(const QPoint &at, const QPoint &global);
    void newSubDetail();
    void updateBanner();
    void showWarning(const QString &text);
    void keepPlace(); // the window's size and panel widths, for the next time

    DesignerModel m_model;
    std::vector<Pipeline *> m_pipes;
    std::vector<Pipeline *> m_offered;
    Canvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
    QTreeWidget *m_tree = nullptr;
    QTableWidget *m_props = nullptr;
    QLabel *m_status = nullptr;
    QFrame *m_banner = nullptr;
    QComboBox *m_bindBox = nullptr;
    QSplitter *m_split = nullptr;
    QMenu *m_fieldMenu = nullptr;
    QMenu *m_pipeMenu = nullptr;
    QComboBox *m_zoomBox = nullptr;
    std::optional<ElementKind> m_insertKind;
    QString m_currentBand;
    bool m_filling = false;
    bool m_previewing = false;
    bool m_placed = false; // shown at least once: its size is worth keeping
    std::optional<ReportTemplate> m_saved;
};

} // namespace report

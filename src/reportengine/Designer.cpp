#include "reportengine/Designer.h"

#include "reportengine/Engine.h"
#include "reportengine/ExpressionEditor.h"
#include "reportengine/Preview.h"
#include "reportengine/TemplateFile.h"
#include "reportengine/elements/ElementKinds.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <map>
#include <QSpinBox>
#include <QToolButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRubberBand>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace report {

namespace {
const char *kFieldMime = "application/x-velmora-field";
const char *kClipMime = "application/x-velmora-report";
constexpr int kRuler = 24; // px
constexpr int kBandCaption = 16; // px

constexpr int kZoomLevels[] = {50, 75, 100, 125, 150, 200, 300, 400};

// The tool bar's pictures, drawn here so they look the same on every desktop.
QIcon designerIcon(const QString &name)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 60, 90), accent(30, 110, 200), paper(250, 250, 250);
    p.setPen(QPen(ink, 1.6));
    auto sheet = [&](QRectF r) {
        p.setBrush(paper);
        p.drawRect(r);
        p.setBrush(Qt::NoBrush);
    };
    auto bars = [&](bool vertical, bool end) {
        // Two bars lined up against one edge.
        p.setPen(QPen(accent, 2));
        if (vertical) {
            const double y = end ? 20 : 4;
            p.drawLine(QPointF(3, y), QPointF(21, y));
            p.setPen(QPen(ink, 1.4));
            p.setBrush(paper);
            p.drawRect(end ? QRectF(5, 8, 5, 11) : QRectF(5, 5, 5, 11));
            p.drawRect(end ? QRectF(13, 13, 6, 6) : QRectF(13, 5, 6, 6));
        } else {
            const double x = end ? 20 : 4;
            p.drawLine(QPointF(x, 3), QPointF(x, 21));
            p.setPen(QPen(ink, 1.4));
            p.setBrush(paper);
            p.drawRect(end ? QRectF(8, 5, 11, 5) : QRectF(5, 5, 11, 5));
            p.drawRect(end ? QRectF(13, 13, 6, 6) : QRectF(5, 13, 6, 6));
        }
    };
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    if (name == QLatin1String("salvar")) {
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.setBrush(paper);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.drawRect(QRectF(6, 13, 12, 8));
    } else if (name == QLatin1String("visualizar")) {
        sheet(QRectF(3, 2, 13, 17));
        p.setPen(QPen(accent, 2.2));
        p.drawEllipse(QRectF(10, 10, 8, 8));
        p.drawLine(QPointF(17, 17), QPointF(22, 22));
    } else if (name == QLatin1String("pagina")) {
        sheet(QRectF(5, 2, 14, 20));
        p.setPen(QPen(accent, 1, Qt::DashLine));
        p.drawRect(QRectF(8, 5, 8, 14));
    } else if (name == QLatin1String("relatorio")) {
        sheet(QRectF(5, 2, 14, 20));
        for (int y = 7; y <= 17; y += 4)
            p.drawLine(QPointF(8, y), QPointF(16, y));
    } else if (name == QLatin1String("fechar")) {
        p.setPen(QPen(QColor(180, 40, 40), 2.4));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (name == QLatin1String("desfazer") || name == QLatin1String("refazer")) {
        if (name == QLatin1String("refazer")) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        p.setPen(QPen(accent, 2.2));
        p.drawArc(QRectF(6, 6, 14, 12), 90 * 16, -200 * 16);
        p.setBrush(accent);
        p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(10, 2), QPointF(10, 10)}));
    } else if (name == QLatin1String("copiar")) {
        sheet(QRectF(3, 3, 12, 14));
        sheet(QRectF(9, 7, 12, 14));
    } else if (name == QLatin1String("colar")) {
        p.setBrush(QColor(200, 160, 90));
        p.drawRoundedRect(QRectF(4, 4, 14, 18), 2, 2);
        sheet(QRectF(10, 9, 11, 13));
        p.setBrush(ink);
        p.drawRect(QRectF(8, 2, 6, 4));
    } else if (name == QLatin1String("excluir")) {
        p.setPen(QPen(QColor(180, 40, 40), 1.8));
        p.drawRect(QRectF(6, 7, 12, 14));
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawLine(QPointF(10, 3), QPointF(14, 3));
        p.drawLine(QPointF(10, 10), QPointF(10, 18));
        p.drawLine(QPointF(14, 10), QPointF(14, 18));
    } else if (name == QLatin1String("tudo")) {
        p.setPen(QPen(accent, 1.4, Qt::DashLine));
        p.drawRect(QRectF(3, 3, 18, 18));
    } else if (name == QLatin1String("alinhar-esquerda")) {
        bars(false, false);
    } else if (name == QLatin1String("alinhar-direita")) {
        bars(false, true);
    } else if (name == QLatin1String("alinhar-cima")) {
        bars(true, false);
    } else if (name == QLatin1String("alinhar-baixo")) {
        bars(true, true);
    } else if (name == QLatin1String("mesma-largura") || name == QLatin1String("mesma-altura")) {
        if (name == QLatin1String("mesma-altura")) {
            p.translate(24, 0);
            p.rotate(90);
        }
        p.setBrush(paper);
        p.drawRect(QRectF(4, 4, 16, 5));
        p.drawRect(QRectF(4, 15, 16, 5));
        p.setPen(QPen(accent, 1.6));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
    } else if (name == QLatin1String("grade")) {
        p.setPen(QPen(ink, 1));
        for (int i = 4; i <= 20; i += 4) {
            p.drawLine(QPointF(i, 3), QPointF(i, 21));
            p.drawLine(QPointF(3, i), QPointF(21, i));
        }
    } else if (name == QLatin1String("ampliar") || name == QLatin1String("reduzir")) {
        p.setPen(QPen(ink, 2));
        p.drawEllipse(QRectF(3, 3, 13, 13));
        p.drawLine(QPointF(14, 14), QPointF(21, 21));
        p.setPen(QPen(accent, 2));
        p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
        if (name == QLatin1String("ampliar")) p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
    } else if (name == QLatin1String("grupo")) {
        p.setBrush(QColor(215, 225, 240));
        p.drawRect(QRectF(3, 3, 18, 4));
        p.drawRect(QRectF(3, 17, 18, 4));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(7, 10), QPointF(19, 10));
        p.drawLine(QPointF(7, 14), QPointF(19, 14));
    } else if (name == QLatin1String("aninhado")) {
        p.drawLine(QPointF(3, 5), QPointF(21, 5));
        p.drawLine(QPointF(8, 10), QPointF(21, 10));
        p.drawLine(QPointF(8, 15), QPointF(21, 15));
        p.drawLine(QPointF(3, 20), QPointF(21, 20));
    }
    p.end();
    return QIcon(pm);
}

// The pipeline tree hands fields over as "PIPELINE.FIELD".
class FieldTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        if (items.isEmpty() || !items[0]->parent()) return nullptr;
        auto *m = new QMimeData;
        m->setData(QString::fromLatin1(kFieldMime),
                   (items[0]->parent()->text(0) + QLatin1Char('.') + items[0]->text(0)).toUtf8());
        m->setText(QStringLiteral("[%1.%2]").arg(items[0]->parent()->text(0), items[0]->text(0)));
        return m;
    }
};

// Labels get what they need up to half the list; the rest shows in their tips.
void fitLabels(QTableWidget *t)
{
    t->resizeColumnToContents(0);
    t->setColumnWidth(0, qMin(t->columnWidth(0), t->viewport()->width() / 2));
}

// The property list, filled before the window has its size, fits its labels
// again whenever its own width changes.
class PropertyTable : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QTableWidget::resizeEvent(e);
        fitLabels(this);
    }
};

} // namespace

// The page as a stack of bands, with rulers in millimetres.
class DesignerWindow::Canvas : public QWidget
{
public:
    explicit Canvas(DesignerWindow *w) : QWidget(nullptr), m_w(w)
    {
        setAcceptDrops(true);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    double scale() const { return logicalDpiX() / 25.4 * m_w->m_model.preferences().zoom; } // px per mm

    struct BandArea
    {
        QString name;
        QRectF rect;
    }; // rect in px, band content only
    std::vector<BandArea> layout() const
    {
        std::vector<BandArea> out;
        const ReportTemplate &t = m_w->m_model.reportTemplate();
        double y = kRuler + t.page.marginTop * scale();
        const double width = t.page.printableRect().width() * scale();
        for (const QString &n : m_w->m_model.bandNames()) {
            const Band *b = m_w->m_model.band(n);
            y += kBandCaption;
            out.push_back({n, QRectF(left(), y, width, b->height * scale())});
            y += b->height * scale();
        }
        return out;
    }

    // Where the printable area begins: the page's left margin is drawn before it.
    double left() const { return kRuler + m_w->m_model.reportTemplate().page.marginLeft * scale(); }
    QRectF sheet() const
    {
        const auto l = layout();
        const PageSetup &page = m_w->m_model.reportTemplate().page;
        const double bottom = (l.empty() ? kRuler : l.back().rect.bottom()) + page.marginBottom * scale();
        return QRectF(kRuler, kRuler, page.pageSize().width() * scale(), bottom - kRuler);
    }

    void refresh()
    {
        const QRectF page = sheet();
        setFixedSize(int(page.right()) + 40, int(page.bottom()) + 40);
        update();
    }

    // Band and position (mm) under a point.
    bool hit(const QPointF &p, QString &band, QPointF &mm) const
    {
        for (const BandArea &a : layout())
            if (p.y() >= a.rect.top() - kBandCaption && p.y() <= a.rect.bottom() + 3) {
                band = a.name;
                mm = QPointF((p.x() - a.rect.left()) / scale(), (p.y() - a.rect.top()) / scale());
                return true;
            }
        return false;
    }

    QRectF elementRect(const QString &band, const QRectF &mm) const
    {
        for (const BandArea &a : layout())
            if (a.name == band)
                return QRectF(a.rect.left() + mm.x() * scale(), a.rect.top() + mm.y() * scale(), mm.width() * scale(),
                              mm.height() * scale());
        return {};
    }

    QString elementAt(const QPointF &p) const
    {
        QString found;
        for (const QString &n : m_w->m_model.bandNames())
            for (const Element &e : m_w->m_model.band(n)->elements)
                if (elementRect(n, e.rect).adjusted(-2, -2, 2, 2).contains(p)) found = e.name; // topmost wins
        return found;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        const double s = scale();
        // The sheet with its margins, shaded outside the printable area.
        const QRectF page = sheet();
        p.fillRect(page, QColor(232, 232, 232));
        p.setPen(QPen(Qt::gray, 1));
        p.drawRect(page);
        {
            const QRectF printable(left(), page.top() + m_w->m_model.reportTemplate().page.marginTop * s,
                                   m_w->m_model.reportTemplate().page.printableRect().width() * s,
                                   page.height() - (m_w->m_model.reportTemplate().page.marginTop +
                                                    m_w->m_model.reportTemplate().page.marginBottom) *
                                                           s);
            p.fillRect(printable, Qt::white);
            p.setPen(QPen(QColor(120, 150, 200), 1, Qt::DashLine));
            p.drawRect(printable);
        }
        const DesignerModel &m = m_w->m_model;
        const auto areas = layout();
        for (const BandArea &a : areas) {
            const Band *b = m.band(a.name);
            QRectF cap(a.rect.left(), a.rect.top() - kBandCaption, a.rect.width(), kBandCaption);
            p.fillRect(cap, a.name == m_w->m_currentBand ? QColor(170, 200, 240) : QColor(215, 215, 215));
            p.setPen(Qt::black);
            const QString caption = m.bandCaption(a.name);
            p.setFont(font()); // not the last element's
            p.drawText(cap.adjusted(4, 0, 0, 0), Qt::AlignVCenter, caption);
            p.fillRect(a.rect, Qt::white);
            if (m.preferences().showGrid && m.preferences().gridSize * s >= 4) {
                p.setPen(QColor(225, 225, 225));
                for (double x = 0; x * s < a.rect.width(); x += m.preferences().gridSize)
                    p.drawLine(QPointF(a.rect.left() + x * s, a.rect.top()),
                               QPointF(a.rect.left() + x * s, a.rect.bottom()));
                for (double y = 0; y * s < a.rect.height(); y += m.preferences().gridSize)
                    p.drawLine(QPointF(a.rect.left(), a.rect.top() + y * s),
                               QPointF(a.rect.right(), a.rect.top() + y * s));
            }
            p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
            p.drawLine(a.rect.bottomLeft(), a.rect.bottomRight());
            for (const Element &e : b->elements) {
                QRectF r = elementRect(a.name, e.rect);
                p.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
                if (auto paint = elementKindInfo(e.kind).paintInDesigner) paint(p, e, r, s);
                if (m.selection().contains(e.name)) {
                    p.setPen(QPen(QColor(0, 90, 200), 1));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(r.adjusted(-1, -1, 1, 1));
                    p.fillRect(QRectF(r.right() - 3, r.bottom() - 3, 6, 6), QColor(0, 90, 200));
                }
            }
        }
        // Rulers in millimetres
        p.fillRect(QRectF(0, 0, width(), kRuler), QColor(245, 245, 235));
        p.fillRect(QRectF(0, 0, kRuler, height()), QColor(245, 245, 235));
        p.setPen(Qt::black);
        QFont rf = font();
        rf.setPixelSize(9);
        p.setFont(rf);
        const double width_mm = m.reportTemplate().page.printableRect().width();
        for (int mm = 0; mm <= width_mm; ++mm) {
            double x = left() + mm * s;
            int len = mm % 10 == 0 ? 10 : (mm % 5 == 0 ? 6 : 3);
            p.drawLine(QPointF(x, kRuler - len), QPointF(x, kRuler));
            if (mm % 10 == 0) p.drawText(QPointF(x + 2, 10), QString::number(mm / 10));
        }
        // Down the side, each band counts from its own top, as element positions do.
        for (const BandArea &a : areas)
            for (int mm = 0; mm * s <= a.rect.height(); ++mm) {
                double y = a.rect.top() + mm * s;
                int len = mm % 10 == 0 ? 10 : (mm % 5 == 0 ? 6 : 3);
                p.drawLine(QPointF(kRuler - len, y), QPointF(kRuler, y));
                if (mm % 10 == 0) p.drawText(QPointF(2, y + 4), QString::number(mm / 10));
            }
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        setFocus();
        m_press = e->position();
        m_mode = None;
        QString band;
        QPointF mm;
        const QString el = elementAt(m_press);
        DesignerModel &m = m_w->m_model;
        if (!el.isEmpty() && !m_w->m_insertKind) {
            QStringList sel = m.selection();
            if (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
                if (sel.contains(el))
                    sel.removeAll(el);
                else
                    sel << el;
            } else if (!sel.contains(el)) {
                sel = {el};
            }
            m.select(sel);
            m_w->setCurrentBand(m.bandOf(el));
            QRectF r = elementRect(m.bandOf(el), m.element(el)->rect);
            m_mode = QRectF(r.right() - 5, r.bottom() - 5, 10, 10).contains(m_press) ? Resize : Move;
            m_resizing = el;
            return;
        }
        for (const BandArea &a : layout())
            if (std::abs(m_press.y() - a.rect.bottom()) <= 3) { // the band's lower edge: drag its height
                m_mode = BandHeight;
                m_resizing = a.name;
                return;
            }
        if (hit(m_press, band, mm)) {
            m_w->setCurrentBand(band);
            if (m_w->m_insertKind) {
                m.insertElement(band, *m_w->m_insertKind, QRectF(mm, elementKindInfo(*m_w->m_insertKind).newSize));
                m_w->m_insertKind.reset();
            } else {
                // Empty area: a rubber band starts here; Shift/Ctrl keep what is selected.
                m_adding = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
                if (!m_adding) m.select({});
                m_mode = RubberBand;
                m_resizing = band;
            }
        }
    }

    // The rubber band stays inside the band where it started (px).
    QRectF rubberRect(const QPointF &to) const
    {
        for (const BandArea &a : layout())
            if (a.name == m_resizing)
                return QRectF(m_press, to).normalized().intersected(a.rect.adjusted(0, -kBandCaption, 0, 0));
        return {};
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!(e->buttons() & Qt::LeftButton) || m_mode == None) return;
        m_current = e->position();
        if (m_mode == RubberBand) {
            if (!m_rubber) m_rubber = new QRubberBand(QRubberBand::Rectangle, this);
            m_rubber->setGeometry(rubberRect(m_current).toRect());
            m_rubber->show();
        }
        update();
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        DesignerModel &m = m_w->m_model;
        const QPointF d = (e->position() - m_press) / scale();
        if (m_mode == RubberBand) {
            if (m_rubber) m_rubber->hide();
            const QPointF moved = e->position() - m_press;
            if (std::abs(moved.x()) >= 3 || std::abs(moved.y()) >= 3) { // a plain click only cleared the selection
                const QRectF px = rubberRect(e->position());
                for (const BandArea &a : layout())
                    if (a.name == m_resizing) {
                        const QRectF mm((px.left() - a.rect.left()) / scale(), (px.top() - a.rect.top()) / scale(),
                                        px.width() / scale(), px.height() / scale());
                        m.selectTouching(m_resizing, mm, m_adding);
                    }
            }
        } else if (m_mode == Move && (std::abs(d.x()) > 0.2 || std::abs(d.y()) > 0.2))
            m.moveSelection(d.x(), d.y());
        else if (m_mode == Resize) {
            if (const Element *el = m.element(m_resizing)) {
                QRectF r = el->rect;
                r.setWidth(qMax(0.0, r.width() + d.x()));
                r.setHeight(qMax(0.0, r.height() + d.y()));
                m.resizeElement(m_resizing, r);
            }
        } else if (m_mode == BandHeight) {
            if (const Band *b = m.band(m_resizing))
                m.setBandProperty(m_resizing, QStringLiteral("height"), qMax(0.0, m.snap(b->height + d.y())));
        }
        m_mode = None;
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        DesignerModel &m = m_w->m_model;
        // Arrows move the selection one grid step; with Shift they resize it.
        const double step = m.preferences().gridSize > 0 ? m.preferences().gridSize : 1;
        const bool resize = e->modifiers() & Qt::ShiftModifier;
        QPointF d;
        if (e->key() == Qt::Key_Left) d = {-step, 0};
        if (e->key() == Qt::Key_Right) d = {step, 0};
        if (e->key() == Qt::Key_Up) d = {0, -step};
        if (e->key() == Qt::Key_Down) d = {0, step};
        if (e->key() == Qt::Key_Delete)
            m.deleteSelection();
        else if (e->matches(QKeySequence::Copy))
            m_w->copy();
        else if (e->matches(QKeySequence::Paste))
            m_w->paste();
        else if (e->matches(QKeySequence::Undo))
            m.undoStack().undo();
        else if (e->matches(QKeySequence::Redo))
            m.undoStack().redo();
        else if (!d.isNull() && resize)
            m.resizeSelection(d.x(), d.y());
        else if (!d.isNull())
            m.moveSelection(d.x(), d.y());
        else
            QWidget::keyPressEvent(e);
    }

    void contextMenuEvent(QContextMenuEvent *e) override { m_w->showContextMenu(e->pos(), e->globalPos()); }

    void dragEnterEvent(QDragEnterEvent *e) override
    {
        if (e->mimeData()->hasFormat(QString::fromLatin1(kFieldMime))) e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent *e) override
    {
        QString band;
        QPointF mm;
        if (!hit(e->position(), band, mm)) return;
        QString ref = QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(kFieldMime)));
        m_w->putField(band, ref.section(QLatin1Char('.'), 0, 0), ref.section(QLatin1Char('.'), 1), mm);
        e->acceptProposedAction();
    }

private:
    enum Mode { None, Move, Resize, BandHeight, RubberBand } m_mode = None;
    DesignerWindow *m_w;
    QRubberBand *m_rubber = nullptr;
    bool m_adding = false;
    QPointF m_press, m_current;
    QString m_resizing;
};

DesignerWindow::DesignerWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Editor de Relatórios"));
    // Millimetres and points read with the decimal comma whatever the machine's
    // locale; the children inherit it, the rest of the program keeps its own.
    setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // A dialog has no maximise button on most desktops, and is then not maximised either.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // One action for each command, shared by the menu bar and the tool bar.
    auto act = [this](const QString &text, const QString &icon, auto slot, const QKeySequence &key = QKeySequence()) {
        auto *a = new QAction(designerIcon(icon), text, this);
        a->setObjectName(icon);
        if (!key.isEmpty()) a->setShortcut(key);
        a->setToolTip(key.isEmpty() ? text
                                    : QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    QAction *save = act(
            QStringLiteral("Salvar"), QStringLiteral("salvar"), [this] { saveTemplate(); }, QKeySequence::Save);
    QAction *show = act(
            QStringLiteral("Visualizar"), QStringLiteral("visualizar"), [this] { preview(); },
            QKeySequence(Qt::Key_F9));
    QAction *page = act(QStringLiteral("Configurar página..."), QStringLiteral("pagina"), [this] { editPage(); });
    QAction *close = act(QStringLiteral("Fechar"), QStringLiteral("fechar"), [this] { reject(); });
    QAction *undo = m_model.undoStack().createUndoAction(this, QStringLiteral("Desfazer"));
    undo->setIcon(designerIcon(QStringLiteral("desfazer")));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_model.undoStack().createRedoAction(this, QStringLiteral("Refazer"));
    redo->setIcon(designerIcon(QStringLiteral("refazer")));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    addAction(undo);
    addAction(redo);
    QAction *copyA = act(
            QStringLiteral("Copiar"), QStringLiteral("copiar"), [this] { copy(); }, QKeySequence::Copy);
    QAction *pasteA = act(
            QStringLiteral("Colar"), QStringLiteral("colar"), [this] { paste(); }, QKeySequence::Paste);
    QAction *del = act(
            QStringLiteral("Excluir"), QStringLiteral("excluir"), [this] { m_model.deleteSelection(); },
            QKeySequence::Delete);
    QAction *all = act(
            QStringLiteral("Selecionar tudo na faixa"), QStringLiteral("tudo"),
            [this] {
                QStringList names;
                if (const Band *b = m_model.band(m_currentBand))
                    for (const Element &e : b->elements)
                        names << e.name;
                m_model.select(names);
            },
            QKeySequence::SelectAll);
    // Keys typed into an editor of the property list stay there.
    for (QAction *a : {copyA, pasteA, del, all})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Each kind of element brings its own command (elements/ElementKinds.h).
    QList<QAction *> kinds;
    for (const ElementKindInfo &k : elementKinds()) {
        QAction *a = act(k.label, k.icon, [this, kind = k.kind] { m_insertKind = kind; });
        a->setIcon(elementKindIcon(k));
        a->setToolTip(k.label + QStringLiteral(": clique depois na faixa onde ele vai"));
        kinds << a;
    }
    using A = DesignerModel::Align;
    QAction *left = act(QStringLiteral("Alinhar à esquerda"), QStringLiteral("alinhar-esquerda"),
                        [this] { m_model.alignSelection(A::Left); });
    QAction *right = act(QStringLiteral("Alinhar à direita"), QStringLiteral("alinhar-direita"),
                         [this] { m_model.alignSelection(A::Right); });
    QAction *top = act(QStringLiteral("Alinhar em cima"), QStringLiteral("alinhar-cima"),
                       [this] { m_model.alignSelection(A::Top); });
    QAction *bottom = act(QStringLiteral("Alinhar embaixo"), QStringLiteral("alinhar-baixo"),
                          [this] { m_model.alignSelection(A::Bottom); });
    QAction *sameW = act(QStringLiteral("Mesma largura"), QStringLiteral("mesma-largura"),
                         [this] { m_model.sameSize(DesignerModel::SameSize::Width); });
    QAction *sameH = act(QStringLiteral("Mesma altura"), QStringLiteral("mesma-altura"),
                         [this] { m_model.sameSize(DesignerModel::SameSize::Height); });
    for (QAction *a : {left, right, top, bottom, sameW, sameH})
        a->setToolTip(a->text() + QStringLiteral(" do primeiro selecionado"));
    QAction *snap = act(QStringLiteral("Grade"), QStringLiteral("grade"), [] {});
    snap->setCheckable(true);
    snap->setChecked(m_model.preferences().snapToGrid);
    snap->setToolTip(QStringLiteral("Mostrar a grade e encaixar nela"));
    connect(snap, &QAction::toggled, this, [this](bool on) {
        m_model.preferences().snapToGrid = on;
        m_model.preferences().showGrid = on;
        m_model.preferences().save();
        m_canvas->update();
    });
    QAction *zoomIn = act(
            QStringLiteral("Ampliar"), QStringLiteral("ampliar"), [this] { stepZoom(+1); }, QKeySequence::ZoomIn);
    QAction *zoomOut = act(
            QStringLiteral("Reduzir"), QStringLiteral("reduzir"), [this] { stepZoom(-1); }, QKeySequence::ZoomOut);
    QAction *report =
            act(QStringLiteral("Propriedades do relatório..."), QStringLiteral("relatorio"), [this] { editReport(); });
    QAction *group = act(QStringLiteral("Grupo..."), QStringLiteral("grupo"), [this] { newGroup(); });
    group->setToolTip(QStringLiteral("Novo grupo: cabeçalho e rodapé para cada valor de um campo"));
    QAction *nested =
            act(QStringLiteral("Detalhe aninhado..."), QStringLiteral("aninhado"), [this] { newSubDetail(); });

    auto *menus = new QMenuBar(this);
    QMenu *file = menus->addMenu(QStringLiteral("&Arquivo"));
    file->addActions({save, show});
    file->addSeparator();
    file->addAction(page);
    file->addSeparator();
    file->addAction(close);
    QMenu *edit = menus->addMenu(QStringLiteral("&Editar"));
    edit->addActions({undo, redo});
    edit->addSeparator();
    edit->addActions({copyA, pasteA, del});
    edit->addSeparator();
    edit->addAction(all);
    QMenu *insert = menus->addMenu(QStringLiteral("&Inserir"));
    insert->addActions(kinds);
    m_fieldMenu = insert->addMenu(QStringLiteral("Campo"));
    insert->addSeparator();
    QMenu *bands = insert->addMenu(QStringLiteral("Faixa"));
    for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::ColumnHeader, BandKind::ColumnFooter,
                       BandKind::Summary, BandKind::PageFooter}) {
        QAction *a = bands->addAction(bandKindLabel(k), this, [this, k] {
            const QString added = m_model.addBand(k, m_currentBand);
            if (!added.isEmpty()) setCurrentBand(added);
        });
        a->setObjectName(QStringLiteral("faixa-") + toString(k));
    }
    // Bands already there are not offered again.
    connect(bands, &QMenu::aboutToShow, this, [this, bands] {
        const ReportTemplate &t = m_model.reportTemplate();
        const DataSection *sec = m_model.sectionOfBand(m_currentBand);
        if (!sec) sec = &t.data;
        const std::map<BandKind, bool> present = {{BandKind::Title, t.title.has_value()},
                                                  {BandKind::PageHeader, t.pageHeader.has_value()},
                                                  {BandKind::ColumnHeader, sec->header.has_value()},
                                                  {BandKind::ColumnFooter, sec->footer.has_value()},
                                                  {BandKind::Summary, t.summary.has_value()},
                                                  {BandKind::PageFooter, t.pageFooter.has_value()}};
        for (QAction *a : bands->actions()) {
            BandKind k;
            if (fromString(a->objectName().mid(6), k)) a->setEnabled(!present.at(k));
        }
    });
    insert->addActions({group, nested});
    QMenu *rep = menus->addMenu(QStringLiteral("&Relatório"));
    rep->addAction(report);
    rep->addAction(page);
    m_pipeMenu = rep->addMenu(QStringLiteral("Dados do detalhe"));
    rep->addSeparator();
    QAction *removeBand = rep->addAction(QStringLiteral("Excluir a faixa escolhida"), this, [this] {
        const Band *b = m_model.band(m_currentBand);
        if (!b) return;
        if (b->kind == BandKind::Detail) {
            showWarning(QStringLiteral("A faixa Detalhe não pode ser excluída."));
            return;
        }
        m_model.removeBand(m_currentBand);
        setCurrentBand(m_model.reportTemplate().data.detail.name);
    });
    removeBand->setObjectName(QStringLiteral("excluir-faixa"));
    rep->addSeparator();
    QMenu *align = rep->addMenu(QStringLiteral("Alinhar"));
    align->addActions({left, right, top, bottom});
    align->addAction(QStringLiteral("Centralizar na horizontal"), this, [this] { m_model.alignSelection(A::HCenter); });
    align->addAction(QStringLiteral("Centralizar na vertical"), this, [this] { m_model.alignSelection(A::VCenter); });
    QMenu *size = rep->addMenu(QStringLiteral("Mesmo tamanho"));
    size->addActions({sameW, sameH});
    size->addAction(QStringLiteral("Mesma largura e altura"), this,
                    [this] { m_model.sameSize(DesignerModel::SameSize::Both); });
    QMenu *view = menus->addMenu(QStringLiteral("E&xibir"));
    view->addAction(snap);
    view->addSeparator();
    view->addActions({zoomIn, zoomOut});
    for (int percent : kZoomLevels)
        view->addAction(QStringLiteral("%1 %").arg(percent), this, [this, percent] { setZoom(percent / 100.0); });

    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(22, 22));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addActions({save, show});
    bar->addSeparator();
    bar->addActions({undo, redo, copyA, pasteA, del});
    bar->addSeparator();
    bar->addActions(kinds);
    bar->addSeparator();
    bar->addActions({left, right, top, bottom, sameW, sameH});
    bar->addSeparator();
    bar->addActions({group, page, report});
    bar->addSeparator();
    bar->addActions({snap, zoomOut});
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    m_zoomBox->setToolTip(QStringLiteral("Zoom"));
    for (int percent : kZoomLevels)
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(percent), percent / 100.0);
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(m_model.preferences().zoom));
    bar->addWidget(m_zoomBox);
    bar->addAction(zoomIn);

    m_tree = new FieldTree(this);
    m_tree->setHeaderLabel(QStringLiteral("Dados"));
    m_tree->setDragEnabled(true);
    m_tree->setToolTip(
            QStringLiteral("Arraste um campo para uma faixa, ou clique duas vezes para pô-lo na faixa escolhida"));
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!item || !item->parent()) return;
        const QString band = m_model.band(m_currentBand) ? m_currentBand : m_model.reportTemplate().data.detail.name;
        putField(band, item->parent()->text(0), item->text(0), std::nullopt);
    });
    m_canvas = new Canvas(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_canvas);
    // Above the bands while the detail prints once: the one click that binds it.
    m_banner = new QFrame(this);
    m_banner->setObjectName(QStringLiteral("semDados"));
    m_banner->setFrameShape(QFrame::StyledPanel);
    m_banner->setStyleSheet(QStringLiteral("#semDados { background: #fff4c8; }"));
    auto *bannerLay = new QHBoxLayout(m_banner);
    bannerLay->setContentsMargins(8, 4, 8, 4);
    auto *bannerText = new QLabel(QStringLiteral("A faixa Detalhe não está ligada a dados e imprime uma só vez. "
                                                 "Imprimir uma linha para cada registro de:"),
                                  m_banner);
    bannerText->setWordWrap(true);
    bannerLay->addWidget(bannerText, 1);
    // One drop-down whatever the number of pipelines, so the window keeps its width.
    m_bindBox = new QComboBox(m_banner);
    m_bindBox->setObjectName(QStringLiteral("ligarDetalhe"));
    m_bindBox->setToolTip(QStringLiteral("Ligar a faixa Detalhe aos dados escolhidos"));
    m_bindBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_bindBox->setMinimumContentsLength(16);
    connect(m_bindBox, &QComboBox::activated, this, [this](int i) {
        const QString name = m_bindBox->itemData(i).toString();
        if (!name.isEmpty()) m_model.setDetailPipeline(name);
    });
    bannerLay->addWidget(m_bindBox);
    auto *middle = new QWidget(this);
    auto *middleLay = new QVBoxLayout(middle);
    middleLay->setContentsMargins(0, 0, 0, 0);
    middleLay->setSpacing(2);
    middleLay->addWidget(m_banner);
    middleLay->addWidget(m_scroll, 1);
    m_props = new PropertyTable(0, 2, this);
    m_props->setHorizontalHeaderLabels({QStringLiteral("Propriedade"), QStringLiteral("Valor")});
    m_props->horizontalHeader()->setStretchLastSection(true);
    m_props->verticalHeader()->hide();
    // Double-click or Enter on a text's content opens the multi-line editor.
    connect(m_props, &QTableWidget::cellActivated, this, [this](int row, int) {
        if (m_props->item(row, 0)->data(Qt::UserRole).toString() == QLatin1String("text") &&
            m_model.selection().size() == 1 &&
            elementKindInfo(m_model.element(m_model.selection().first())->kind).boundToExpression)
            QMetaObject::invokeMethod(this, &DesignerWindow::editText, Qt::QueuedConnection);
    });
    m_split = new QSplitter(this);
    m_split->setObjectName(QStringLiteral("paineis"));
    m_split->addWidget(m_tree);
    m_split->addWidget(middle);
    m_split->addWidget(m_props);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setStretchFactor(2, 0);
    m_split->setSizes({180, 880, 320});
    m_status = new QLabel(this);
    // A long file name is cut rather than widening the window.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *lay = new QVBoxLayout(this);
    lay->setMenuBar(menus);
    lay->addWidget(bar);
    lay->addWidget(m_split, 1);
    lay->addWidget(m_status);
    // The first time on a workstation it takes the whole screen; then as the clerk left it.
    const DesignerPreferences &prefs = m_model.preferences();
    if (!prefs.panels.isEmpty()) m_split->restoreState(prefs.panels);
    if (prefs.windowGeometry.isEmpty() || !restoreGeometry(prefs.windowGeometry)) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) { // for when it is restored
            const QRect free = screen->availableGeometry();
            setGeometry(free.adjusted(free.width() / 20, free.height() / 20, -free.width() / 20, -free.height() / 20));
        }
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    connect(&m_model, &DesignerModel::changed, this, [this] {
        m_canvas->refresh();
        refreshProperties();
        updateBanner();
    });
    connect(&m_model, &DesignerModel::selectionChanged, this, [this] {
        m_canvas->update();
        refreshProperties();
    });
}

DesignerWindow::~DesignerWindow()
{
    keepPlace();
    m_model.preferences().save();
}

void DesignerWindow::showEvent(QShowEvent *e)
{
    m_placed = true;
    QDialog::showEvent(e);
}

void DesignerWindow::keepPlace()
{
    if (!m_placed) return;
    m_model.preferences().windowGeometry = saveGeometry();
    m_model.preferences().panels = m_split->saveState();
}

void DesignerWindow::done(int r)
{
    keepPlace();
    m_model.preferences().save();
    QDialog::done(r);
}

void DesignerWindow::openTemplate(const ReportTemplate &t, const QString &fileName)
{
    m_model.setTemplate(t, fileName);
    m_currentBand = m_model.reportTemplate().data.detail.name;
    m_status->setText(fileName);
    m_canvas->refresh();
    refreshProperties();
}

void DesignerWindow::setPipelines(const std::vector<Pipeline *> &pipes)
{
    m_pipes = pipes;
    // The host keeps spare pipelines that a form may fill; the empty ones are not offered.
    m_offered.clear();
    for (Pipeline *p : pipes)
        if (p && p->hasData() && std::find(m_offered.begin(), m_offered.end(), p) == m_offered.end())
            m_offered.push_back(p);
    m_tree->clear();
    for (Pipeline *p : m_offered) {
        auto *top = new QTreeWidgetItem(m_tree, {p->name()});
        for (const FieldDef &f : p->fields())
            new QTreeWidgetItem(top, {f.name});
    }
    m_tree->expandAll();
    m_bindBox->clear();
    m_bindBox->addItem(QStringLiteral("Escolher os dados..."), QString());
    for (Pipeline *p : m_offered)
        m_bindBox->addItem(p->name(), p->name());
    // Inserir › Campo and Relatório › Dados do detalhe: the same fields and pipelines.
    m_fieldMenu->clear();
    m_pipeMenu->clear();
    m_pipeMenu->addAction(QStringLiteral("(nenhum): imprime uma só vez"), this,
                          [this] { m_model.setDetailPipeline(QString()); });
    for (Pipeline *p : m_offered) {
        QMenu *sub = m_fieldMenu->addMenu(p->name());
        for (const FieldDef &f : p->fields())
            sub->addAction(f.name, this, [this, pipe = p->name(), field = f.name] {
                putField(m_model.band(m_currentBand) ? m_currentBand : m_model.reportTemplate().data.detail.name, pipe,
                         field, std::nullopt);
            });
        m_pipeMenu->addAction(p->name(), this, [this, name = p->name()] { m_model.setDetailPipeline(name); });
    }
    m_fieldMenu->setEnabled(!m_fieldMenu->isEmpty());
    updateBanner();
    refreshProperties(); // the pipelines offered in the drop-down
}

double DesignerWindow::zoom() const
{
    return m_model.preferences().zoom;
}

void DesignerWindow::setZoom(double z)
{
    z = qBound(0.5, z, 4.0);
    m_model.preferences().zoom = z;
    m_model.preferences().save();
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(z)); // none shown for a zoom between the levels
    m_canvas->refresh();
}

void DesignerWindow::stepZoom(int direction)
{
    // To the next level of the list, so the box always names the zoom.
    const int now = qRound(zoom() * 100);
    int to = direction > 0 ? kZoomLevels[std::size(kZoomLevels) - 1] : kZoomLevels[0];
    for (int level : kZoomLevels)
        if (direction > 0 && level > now) {
            to = level;
            break;
        } else if (direction < 0 && level < now) {
            to = level;
        }
    setZoom(to / 100.0);
}

void DesignerWindow::showContextMenu(const QPoint &at, const QPoint &global)
{
    QString band;
    QPointF mm;
    const QString el = m_canvas->elementAt(at);
    if (!el.isEmpty()) {
        if (!m_model.selection().contains(el)) m_model.select({el});
        setCurrentBand(m_model.bandOf(el));
    } else if (m_canvas->hit(at, band, mm)) {
        m_model.select({});
        setCurrentBand(band);
    } else {
        return;
    }
    const Band *b = m_model.band(m_currentBand);
    if (!b) return;
    QMenu menu(this);
    auto focusProperties = [this] {
        m_props->setFocus();
        if (m_props->rowCount() > 0) m_props->setCurrentCell(0, 0);
    };
    if (!el.isEmpty()) {
        if (elementKindInfo(m_model.element(el)->kind).boundToExpression)
            menu.addAction(QStringLiteral("Editar o conteúdo..."), this, [this] { editText(); });
        menu.addAction(QStringLiteral("Propriedades"), this, focusProperties);
        menu.addAction(designerIcon(QStringLiteral("copiar")), QStringLiteral("Copiar"), this, [this] { copy(); });
        menu.addAction(designerIcon(QStringLiteral("excluir")), QStringLiteral("Excluir"), this,
                       [this] { m_model.deleteSelection(); });
        menu.addSeparator();
    }
    menu.addSection(bandKindLabel(b->kind));
    menu.addAction(designerIcon(QStringLiteral("colar")), QStringLiteral("Colar aqui"), this, [this] { paste(); });
    const DataSection *sec = m_model.sectionOfBand(m_currentBand);
    if (sec) {
        menu.addAction(designerIcon(QStringLiteral("grupo")), QStringLiteral("Inserir grupo aqui..."), this,
                       [this] { newGroup(); });
        menu.addAction(designerIcon(QStringLiteral("aninhado")), QStringLiteral("Inserir detalhe aninhado aqui..."),
                       this, [this] { newSubDetail(); });
        for (BandKind k : {BandKind::ColumnHeader, BandKind::ColumnFooter}) {
            const bool present = k == BandKind::ColumnHeader ? sec->header.has_value() : sec->footer.has_value();
            if (!present)
                menu.addAction(QStringLiteral("Inserir %1").arg(bandKindLabel(k).toLower()), this, [this, k] {
                    const QString added = m_model.addBand(k, m_currentBand);
                    if (!added.isEmpty()) setCurrentBand(added);
                });
        }
    }
    QAction *remove = menu.addAction(QStringLiteral("Excluir esta faixa"), this, [this] {
        m_model.removeBand(m_currentBand);
        setCurrentBand(m_model.reportTemplate().data.detail.name);
    });
    remove->setEnabled(m_currentBand != m_model.reportTemplate().data.detail.name);
    menu.addAction(QStringLiteral("Propriedades da faixa"), this, [this, focusProperties] {
        m_model.select({});
        refreshProperties();
        focusProperties();
    });
    menu.exec(global);
}

void DesignerWindow::newGroup()
{
    // The fields of the detail's data first: what a clerk groups by.
    QStringList choices;
    const DataSection *sec = m_model.sectionOfBand(m_currentBand);
    const QString main = sec ? sec->pipeline : m_model.reportTemplate().data.pipeline;
    for (Pipeline *p : m_offered)
        if (main.isEmpty() || p->name() == main)
            for (const FieldDef &f : p->fields())
                choices << QStringLiteral("[%1.%2]").arg(p->name(), f.name);
    bool ok = false;
    const QString ex = QInputDialog::getItem(this, QStringLiteral("Novo grupo"),
                                             QStringLiteral("Agrupar por (um cabeçalho e um rodapé para cada valor):"),
                                             choices, 0, true, &ok);
    if (ok && !ex.trimmed().isEmpty()) setCurrentBand(m_model.addGroup(ex.trimmed(), m_currentBand));
}

void DesignerWindow::newSubDetail()
{
    const QString master = m_model.sectionOf(m_currentBand) ? m_currentBand : m_model.reportTemplate().data.detail.name;
    QStringList names;
    for (Pipeline *p : m_offered)
        names << p->name();
    bool ok = false;
    const QString pipe =
            QInputDialog::getItem(this, QStringLiteral("Detalhe aninhado"),
                                  QStringLiteral("Dados do detalhe aninhado:"), names, 0, names.isEmpty(), &ok)
                    .trimmed();
    if (!ok || pipe.isEmpty()) return;
    QStringList fields;
    for (Pipeline *p : m_offered)
        if (p->name() == pipe)
            for (const FieldDef &f : p->fields())
                fields << f.name;
    const QString link = QInputDialog::getItem(this, QStringLiteral("Detalhe aninhado"),
                                               QStringLiteral("Campo que liga os dois (o mesmo nome nos dois dados):"),
                                               fields, 0, true, &ok)
                                 .trimmed();
    if (!ok) return;
    setCurrentBand(m_model.addSubDetail(master, pipe, link, link));
}

void DesignerWindow::updateBanner()
{
    const bool unbound = m_model.reportTemplate().data.pipeline.isEmpty();
    if (unbound) m_bindBox->setCurrentIndex(0);
    m_banner->setVisible(unbound && m_bindBox->count() > 1);
}

QString DesignerWindow::putField(const QString &band, const QString &pipeline, const QString &field,
                                 std::optional<QPointF> at)
{
    const Band *b = m_model.band(band);
    if (!b) return {};
    const DataSection *sec = b->kind == BandKind::Detail ? m_model.sectionOf(band) : nullptr;
    bool bind = false;
    if (sec && !pipeline.isEmpty() && sec->pipeline != pipeline) {
        // An unbound detail takes the field's pipeline; a bound one may hold a field
        // of another pipeline on purpose (the company's name), so that one is asked.
        bind = sec->pipeline.isEmpty() ||
               askYesNo(QStringLiteral("A faixa Detalhe imprime uma linha para cada registro de %1.\n"
                                       "Passar a imprimir uma linha para cada registro de %2?")
                                .arg(sec->pipeline, pipeline));
    }
    const QSizeF size(40, 5);
    const QPointF where = at ? *at : m_model.freeSpot(band, size);
    m_model.undoStack().beginMacro(QStringLiteral("Inserir campo %1").arg(field));
    if (bind) m_model.setSectionProperty(band, QStringLiteral("pipeline"), pipeline);
    const QString name = m_model.insertField(band, pipeline, field, where);
    m_model.undoStack().endMacro();
    setCurrentBand(band);
    return name;
}

bool DesignerWindow::askYesNo(const QString &question)
{
    if (ask) return ask(question);
    return QMessageBox::question(this, QStringLiteral("Atenção"), question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

QWidget *DesignerWindow::canvas() const
{
    return m_canvas;
}

QPoint DesignerWindow::canvasPoint(const QString &band, const QPointF &mm) const
{
    return m_canvas->elementRect(band, QRectF(mm, QSizeF(0, 0))).topLeft().toPoint();
}

void DesignerWindow::setCurrentBand(const QString &b)
{
    if (b == m_currentBand) return;
    m_currentBand = b;
    m_canvas->update();
    refreshProperties();
}

namespace {

QVariant elementValue(const Element &e, const QString &key)
{
    if (key == QLatin1String("name")) return e.name;
    if (key == QLatin1String("text")) return e.text;
    if (key == QLatin1String("imageFile")) return e.imageFile;
    if (key == QLatin1String("scale")) return toString(e.scale);
    if (key == QLatin1String("x")) return e.rect.x();
    if (key == QLatin1String("y")) return e.rect.y();
    if (key == QLatin1String("width")) return e.rect.width();
    if (key == QLatin1String("height")) return e.rect.height();
    if (key == QLatin1String("format")) return e.format;
    if (key == QLatin1String("style")) return e.style;
    if (key == QLatin1String("fontFamily")) return e.look.fontFamily.value_or(QString());
    if (key == QLatin1String("fontSize")) return e.look.fontSize.value_or(0.0);
    if (key == QLatin1String("bold")) return e.look.bold.value_or(false);
    if (key == QLatin1String("italic")) return e.look.italic.value_or(false);
    if (key == QLatin1String("underline")) return e.look.underline.value_or(false);
    if (key == QLatin1String("hAlign")) return toString(e.look.hAlign.value_or(HAlign::Left));
    if (key == QLatin1String("vAlign")) return toString(e.look.vAlign.value_or(VAlign::Top));
    if (key == QLatin1String("textColor")) return e.look.textColor ? e.look.textColor->name() : QString();
    if (key == QLatin1String("fill")) return e.look.fill ? e.look.fill->name() : QString();
    if (key == QLatin1String("canGrow")) return e.canGrow;
    if (key == QLatin1String("canShrink")) return e.canShrink;
    if (key == QLatin1String("wordWrap")) return e.wordWrap;
    if (key == QLatin1String("borders")) return e.borders;
    if (key == QLatin1String("direction")) return toString(e.direction);
    if (key == QLatin1String("borderWidth")) return e.borderWidth;
    if (key == QLatin1String("borderColor")) return e.borderColor.name();
    if (key == QLatin1String("visibleWhen")) return e.visibleWhen;
    return {};
}

QVariant bandValue(const Band &b, const DataSection *sec, const Group *g, const QString &key)
{
    if (g && key == QLatin1String("groupExpression")) return g->expression;
    if (g && key == QLatin1String("groupKeepTogether")) return g->keepTogether;
    if (g && key == QLatin1String("groupStartNewPage")) return g->startNewPage;
    if (g && key == QLatin1String("groupRepeatHeader")) return g->repeatHeader;
    if (key == QLatin1String("band")) return bandKindLabel(b.kind);
    if (key == QLatin1String("height")) return b.height;
    if (key == QLatin1String("canGrow")) return b.canGrow;
    if (key == QLatin1String("keepTogether")) return b.keepTogether;
    if (key == QLatin1String("startNewPage")) return b.startNewPage;
    if (key == QLatin1String("repeatHeader")) return b.repeatHeader;
    if (key == QLatin1String("printOnFirstPage")) return b.printOnFirstPage;
    if (key == QLatin1String("printOnLastPage")) return b.printOnLastPage;
    if (key == QLatin1String("columns")) return b.columns;
    if (key == QLatin1String("columnSpacing")) return b.columnSpacing;
    if (key == QLatin1String("visibleWhen")) return b.visibleWhen;
    if (sec && key == QLatin1String("pipeline")) return sec->pipeline;
    if (sec && key == QLatin1String("masterFields")) return sec->masterFields;
    if (sec && key == QLatin1String("detailFields")) return sec->detailFields;
    return {};
}

QIcon swatch(const QColor &c)
{
    QPixmap pm(16, 16);
    pm.fill(c.isValid() ? c : QColor(Qt::transparent));
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, 15, 15);
    if (!c.isValid()) p.drawLine(0, 15, 15, 0);
    return QIcon(pm);
}

} // namespace

void DesignerWindow::refreshProperties()
{
    m_filling = true;
    m_props->setRowCount(0);
    const ReportTemplate &t = m_model.reportTemplate();
    if (m_model.selection().size() == 1) {
        const Element *e = m_model.element(m_model.selection().first());
        for (const PropertyInfo &p : elementProperties(e->kind))
            addPropertyRow(p, elementValue(*e, p.key), true, e->name);
    } else if (const Band *b = m_model.band(m_currentBand)) {
        const DataSection *sec = b->kind == BandKind::Detail ? m_model.sectionOf(b->name) : nullptr;
        for (const PropertyInfo &p : bandProperties(b->kind, sec && sec != &t.data))
            addPropertyRow(p, bandValue(*b, sec, m_model.groupOf(b->name), p.key), false, b->name);
    }
    fitLabels(m_props);
    m_filling = false;
}

void DesignerWindow::addPropertyRow(const PropertyInfo &p, const QVariant &value, bool element, const QString &target)
{
    const int r = m_props->rowCount();
    m_props->insertRow(r);
    auto *label = new QTableWidgetItem(p.label);
    label->setFlags(Qt::ItemIsEnabled);
    label->setData(Qt::UserRole, p.key);
    label->setToolTip(p.label);
    m_props->setItem(r, 0, label);
    // The change goes to the element or band the row was made for, even when
    // the selection moved on before the editor let go of the focus.
    auto apply = [this, key = p.key, element, target](const QVariant &v) {
        if (m_filling) return;
        QMetaObject::invokeMethod(
                this,
                [this, key, element, target, v] {
                    if (element)
                        m_model.setElementProperty(target, key, v);
                    else if (key.startsWith(QLatin1String("group"))) {
                        QString groupKey = key.mid(5);
                        groupKey[0] = groupKey[0].toLower();
                        m_model.setGroupProperty(target, groupKey, v);
                    } else if (key == QLatin1String("pipeline") || key == QLatin1String("masterFields") ||
                               key == QLatin1String("detailFields"))
                        m_model.setSectionProperty(target, key, v.toString());
                    else
                        m_model.setBandProperty(target, key, v);
                },
                Qt::QueuedConnection); // the table is rebuilt by the change itself
    };
    QWidget *editor = nullptr;
    switch (p.editor) {
    case EditorKind::ReadOnly: {
        auto *item = new QTableWidgetItem(value.toString());
        item->setFlags(Qt::ItemIsEnabled);
        m_props->setItem(r, 1, item);
        break;
    }
    case EditorKind::Content: {
        // Content may span lines (an address block): edited in its own window, the row grows to show it.
        auto *item = new QTableWidgetItem(value.toString());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setToolTip(value.toString().isEmpty() ? QStringLiteral("Clique duas vezes para editar")
                                                    : value.toString());
        m_props->setItem(r, 1, item);
        if (value.toString().contains(QLatin1Char('\n'))) m_props->resizeRowToContents(r);
        break;
    }
    case EditorKind::Text: {
        auto *line = new QLineEdit(value.toString());
        connect(line, &QLineEdit::editingFinished, this, [line, apply, old = value.toString()] {
            if (line->text() != old) apply(line->text());
        });
        editor = line;
        break;
    }
    case EditorKind::Field: {
        // A picture from the data: the fields offered, or a name typed.
        auto *combo = new QComboBox;
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItem(QString());
        for (Pipeline *pipe : m_offered)
            for (const FieldDef &f : pipe->fields())
                combo->addItem(QStringLiteral("[%1.%2]").arg(pipe->name(), f.name));
        combo->setCurrentText(value.toString());
        combo->lineEdit()->setPlaceholderText(QStringLiteral("nenhum"));
        auto commit = [combo, apply, old = value.toString()] {
            if (combo->currentText() != old) apply(combo->currentText());
        };
        connect(combo, &QComboBox::activated, this, commit);
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, commit);
        editor = combo;
        break;
    }
    case EditorKind::File: {
        auto *box = new QWidget;
        auto *lay = new QHBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(2);
        auto *line = new QLineEdit(value.toString(), box);
        connect(line, &QLineEdit::editingFinished, this, [line, apply, old = value.toString()] {
            if (line->text() != old) apply(line->text());
        });
        auto *choose = new QToolButton(box);
        choose->setObjectName(QStringLiteral("escolherArquivo"));
        choose->setText(QStringLiteral("..."));
        choose->setToolTip(QStringLiteral("Escolher o arquivo da imagem"));
        connect(choose, &QToolButton::clicked, this, [this, apply, old = value.toString()] {
            const std::optional<QString> chosen = chooseImageFile(old);
            if (!chosen || chosen->isEmpty()) return;
            // A picture in the template's folder is named from there, so the
            // name stays valid when the folder moves; one elsewhere keeps its path.
            QString name = *chosen;
            if (!m_model.fileName().isEmpty()) {
                const QString relative = QFileInfo(m_model.fileName()).absoluteDir().relativeFilePath(*chosen);
                if (!relative.startsWith(QLatin1String(".."))) name = relative;
            }
            if (name != old) apply(name);
        });
        lay->addWidget(line, 1);
        lay->addWidget(choose);
        editor = box;
        break;
    }
    case EditorKind::Condition: {
        // Typed in place, or written in the expression editor with its lists and check.
        auto *box = new QWidget;
        auto *lay = new QHBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(2);
        auto *line = new QLineEdit(value.toString(), box);
        line->setPlaceholderText(p.key == QLatin1String("visibleWhen") ? QStringLiteral("sempre") : QString());
        connect(line, &QLineEdit::editingFinished, this, [line, apply, old = value.toString()] {
            if (line->text() != old) apply(line->text());
        });
        auto *more = new QToolButton(box);
        more->setObjectName(QStringLiteral("editarExpressao"));
        more->setText(QStringLiteral("..."));
        more->setToolTip(QStringLiteral("Escrever a condição com a lista de campos e funções"));
        connect(more, &QToolButton::clicked, this, [this, apply, label = p.label, old = value.toString()] {
            ExpressionEditor d(old, m_offered, this, ExpressionEditor::Mode::Condition, label);
            if (d.exec() == QDialog::Accepted && d.text() != old) apply(d.text());
        });
        lay->addWidget(line, 1);
        lay->addWidget(more);
        editor = box;
        break;
    }
    case EditorKind::Check: {
        auto *box = new QCheckBox(value.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não"));
        box->setChecked(value.toBool());
        connect(box, &QCheckBox::toggled, this, [box, apply](bool on) {
            box->setText(on ? QStringLiteral("Sim") : QStringLiteral("Não"));
            apply(on);
        });
        editor = box;
        break;
    }
    case EditorKind::Choice:
    case EditorKind::Pipeline:
    case EditorKind::Style: {
        auto *combo = new QComboBox;
        if (p.editor == EditorKind::Choice) {
            for (const PropertyChoice &c : p.choices)
                combo->addItem(c.label, c.value);
        } else {
            combo->addItem(QStringLiteral("(nenhum)"), QString());
            if (p.editor == EditorKind::Pipeline) {
                for (Pipeline *pipe : m_offered)
                    combo->addItem(pipe->name(), pipe->name());
            } else {
                for (const Style &s : m_model.reportTemplate().styles)
                    combo->addItem(s.name, s.name);
            }
            // A name the program does not offer now still shows as it is in the file.
            if (combo->findData(value.toString()) < 0) combo->addItem(value.toString(), value.toString());
        }
        combo->setCurrentIndex(qMax(0, combo->findData(value.toString())));
        connect(combo, &QComboBox::activated, this, [combo, apply](int i) { apply(combo->itemData(i).toString()); });
        editor = combo;
        break;
    }
    case EditorKind::Font: {
        auto *font = new QFontComboBox;
        font->setEditable(false);
        font->setCurrentFont(QFont(value.toString().isEmpty() ? QStringLiteral("Liberation Sans") : value.toString()));
        connect(font, &QFontComboBox::currentFontChanged, this, [apply](const QFont &f) { apply(f.family()); });
        editor = font;
        break;
    }
    case EditorKind::Millimetres:
    case EditorKind::Points: {
        auto *spin = new QDoubleSpinBox;
        spin->setKeyboardTracking(false); // typed digits count on Enter or leaving the box
        if (p.editor == EditorKind::Points) {
            spin->setRange(0, 500);
            spin->setDecimals(1);
            spin->setSuffix(QStringLiteral(" pt"));
            spin->setSpecialValueText(QStringLiteral("Padrão"));
        } else {
            const bool position = p.key == QLatin1String("x") || p.key == QLatin1String("y");
            spin->setRange(position ? -kMaxSizeMm : 0, p.key == QLatin1String("borderWidth") ? 100 : kMaxSizeMm);
            spin->setDecimals(2);
            spin->setSingleStep(p.key == QLatin1String("borderWidth") ? 0.1 : m_model.preferences().gridSize);
            spin->setSuffix(QStringLiteral(" mm"));
        }
        spin->setValue(value.toDouble());
        connect(spin, &QDoubleSpinBox::valueChanged, this, [apply](double v) { apply(v); });
        editor = spin;
        break;
    }
    case EditorKind::Count: {
        auto *spin = new QSpinBox;
        spin->setKeyboardTracking(false);
        spin->setRange(1, 50);
        spin->setValue(value.toInt());
        connect(spin, &QSpinBox::valueChanged, this, [apply](int v) { apply(v); });
        editor = spin;
        break;
    }
    case EditorKind::Colour: {
        auto *box = new QWidget;
        auto *lay = new QHBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(2);
        const QColor c = QColor::fromString(value.toString());
        auto *pick = new QPushButton(swatch(c), c.isValid() ? c.name() : QStringLiteral("Padrão"), box);
        pick->setObjectName(QStringLiteral("pickColour"));
        pick->setToolTip(QStringLiteral("Escolher a cor"));
        connect(pick, &QPushButton::clicked, this, [this, apply, c] {
            const std::optional<QColor> chosen = chooseColour(c);
            if (chosen && chosen->isValid() && *chosen != c) apply(chosen->name());
        });
        lay->addWidget(pick, 1);
        if (p.optional) {
            auto *clear = new QToolButton(box);
            clear->setObjectName(QStringLiteral("clearColour"));
            clear->setText(QStringLiteral("×"));
            clear->setToolTip(QStringLiteral("Sem cor própria"));
            clear->setEnabled(c.isValid());
            connect(clear, &QToolButton::clicked, this, [apply] { apply(QString()); });
            lay->addWidget(clear);
        }
        editor = box;
        break;
    }
    case EditorKind::Format: {
        // The sample under the drop-down, so the format keeps the row's width.
        auto *box = new QWidget;
        auto *lay = new QVBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        auto *combo = new QComboBox(box);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItem(QString());
        combo->addItems(usualFormats());
        combo->setCurrentText(value.toString());
        combo->lineEdit()->setPlaceholderText(QStringLiteral("sem formato"));
        auto *sample = new QLabel(box);
        sample->setObjectName(QStringLiteral("formatSample"));
        sample->setStyleSheet(QStringLiteral("color: #555"));
        auto showSample = [sample](const QString &f) {
            sample->setText(f.trimmed().isEmpty() ? QStringLiteral("Exemplo: como vier dos dados")
                                                  : QStringLiteral("Exemplo: %1").arg(formatSample(f)));
        };
        showSample(value.toString());
        connect(combo, &QComboBox::editTextChanged, sample, showSample);
        auto commit = [combo, apply, old = value.toString()] {
            if (combo->currentText() != old) apply(combo->currentText());
        };
        connect(combo, &QComboBox::activated, this, commit);
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, commit);
        lay->addWidget(combo);
        lay->addWidget(sample);
        editor = box;
        break;
    }
    case EditorKind::Borders: {
        auto *box = new QWidget;
        auto *lay = new QHBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(2);
        const int sides = value.toInt();
        std::vector<std::pair<QToolButton *, int>> buttons;
        for (const auto &[side, text, tip] : {std::tuple {LeftSide, "Esq.", "Borda à esquerda"},
                                              {TopSide, "Sup.", "Borda em cima"},
                                              {RightSide, "Dir.", "Borda à direita"},
                                              {BottomSide, "Inf.", "Borda embaixo"}}) {
            auto *b = new QToolButton(box);
            b->setText(QString::fromUtf8(text));
            b->setToolTip(QString::fromUtf8(tip));
            b->setCheckable(true);
            b->setChecked(sides & side);
            lay->addWidget(b);
            buttons.emplace_back(b, side);
        }
        for (const auto &[b, side] : buttons)
            connect(b, &QToolButton::toggled, this, [buttons, apply] {
                int now = NoSide;
                for (const auto &[other, bit] : buttons)
                    if (other->isChecked()) now |= bit;
                apply(bordersToString(now));
            });
        lay->addStretch();
        editor = box;
        break;
    }
    }
    if (editor) {
        editor->setObjectName(editor->objectName().isEmpty() ? p.key : editor->objectName());
        editor->setProperty("propertyKey", p.key);
        m_props->setCellWidget(r, 1, editor);
        if (editor->sizeHint().height() > m_props->rowHeight(r)) m_props->setRowHeight(r, editor->sizeHint().height());
    }
}

std::optional<QColor> DesignerWindow::chooseColour(const QColor &current)
{
    if (pickColour) return pickColour(current);
    const QColor c = QColorDialog::getColor(current.isValid() ? current : QColor(Qt::black), this,
                                            QStringLiteral("Escolher cor"));
    if (!c.isValid()) return std::nullopt;
    return c;
}

std::optional<QString> DesignerWindow::chooseImageFile(const QString &current)
{
    if (pickImageFile) return pickImageFile(current);
    QString dir = m_model.fileName().isEmpty() ? QString() : QFileInfo(m_model.fileName()).absolutePath();
    if (!current.isEmpty()) dir = QDir(dir).absoluteFilePath(current);
    const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Arquivo da imagem"), dir,
                                                   QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (f.isEmpty()) return std::nullopt;
    return f;
}

void DesignerWindow::editPage()
{
    PageSetup p = m_model.reportTemplate().page;
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Configurar página"));
    auto *form = new QFormLayout(&d);
    auto *paper = new QComboBox(&d);
    for (Paper x : {Paper::A4, Paper::A3, Paper::A5, Paper::Letter, Paper::Legal, Paper::Custom})
        paper->addItem(paperLabel(x), toString(x));
    paper->setCurrentIndex(qMax(0, paper->findData(toString(p.paper))));
    auto *orient = new QComboBox(&d);
    orient->addItems({QStringLiteral("Retrato"), QStringLiteral("Paisagem")});
    orient->setCurrentIndex(p.orientation == Orientation::Landscape ? 1 : 0);
    auto spin = [&](double v) {
        auto *s = new QDoubleSpinBox(&d);
        s->setRange(0, 2000);
        s->setDecimals(2);
        s->setSuffix(QStringLiteral(" mm"));
        s->setValue(v);
        return s;
    };
    QDoubleSpinBox *w = spin(p.pageSize().width()), *h = spin(p.pageSize().height()), *ml = spin(p.marginLeft),
                   *mt = spin(p.marginTop), *mr = spin(p.marginRight), *mb = spin(p.marginBottom);
    form->addRow(QStringLiteral("Papel"), paper);
    form->addRow(QStringLiteral("Orientação"), orient);
    form->addRow(QStringLiteral("Largura (papel personalizado)"), w);
    form->addRow(QStringLiteral("Altura (papel personalizado)"), h);
    form->addRow(QStringLiteral("Margem esquerda"), ml);
    form->addRow(QStringLiteral("Margem superior"), mt);
    form->addRow(QStringLiteral("Margem direita"), mr);
    form->addRow(QStringLiteral("Margem inferior"), mb);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(buttons);
    if (d.exec() != QDialog::Accepted) return;
    fromString(paper->currentData().toString(), p.paper);
    p.orientation = orient->currentIndex() == 1 ? Orientation::Landscape : Orientation::Portrait;
    p.width = w->value();
    p.height = h->value();
    p.marginLeft = ml->value();
    p.marginTop = mt->value();
    p.marginRight = mr->value();
    p.marginBottom = mb->value();
    if (p.printableRect().width() <= 0 || p.printableRect().height() <= 0) {
        showWarning(QStringLiteral("As margens não cabem na página."));
        return;
    }
    m_model.setPage(p);
}

void DesignerWindow::editText()
{
    if (m_model.selection().size() != 1) return;
    const QString name = m_model.selection().first();
    const Element *e = m_model.element(name);
    if (!e || !elementKindInfo(e->kind).boundToExpression) return;
    ExpressionEditor d(e->text, m_offered, this);
    if (d.exec() != QDialog::Accepted) return;
    m_model.setElementProperty(name, QStringLiteral("text"), d.text());
}

void DesignerWindow::editReport()
{
    const ReportTemplate &t = m_model.reportTemplate();
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Propriedades do relatório"));
    auto *form = new QFormLayout(&d);
    auto *name = new QLineEdit(t.name, &d);
    auto *skip = new QCheckBox(QStringLiteral("Não imprimir nada quando o pipeline principal não tiver registros"), &d);
    skip->setChecked(!t.printWhenEmpty);
    skip->setEnabled(!t.data.pipeline.isEmpty()); // without a pipeline the detail prints once anyway
    form->addRow(QStringLiteral("Nome"), name);
    form->addRow(skip);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(buttons);
    if (d.exec() != QDialog::Accepted) return;
    const ReportTemplate &now = m_model.reportTemplate();
    if (name->text().trimmed() == now.name && skip->isChecked() == !now.printWhenEmpty) return;
    // One undo step for the whole dialog.
    m_model.undoStack().beginMacro(QStringLiteral("Propriedades do relatório"));
    m_model.setReportProperty(QStringLiteral("name"), name->text());
    m_model.setReportProperty(QStringLiteral("printWhenEmpty"), !skip->isChecked());
    m_model.undoStack().endMacro();
}

bool DesignerWindow::saveTemplate()
{
    try {
        m_model.save();
        m_saved = m_model.reportTemplate();
        m_status->setText(QStringLiteral("Gravado em %1").arg(m_model.fileName()));
        return true;
    } catch (const std::exception &e) {
        showWarning(QString::fromStdString(e.what()));
        return false;
    }
}

void DesignerWindow::preview()
{
    // One at a time: pages show while they are made, and a second click then
    // must not start a run over the data the first one is reading.
    if (m_previewing) return;
    m_previewing = true;
    const auto done = qScopeGuard([this] { m_previewing = false; });
    try {
        ReportTemplate t = m_model.reportTemplate();
        PreviewWindow w(this);
        w.warn = [this](const QString &text) { showWarning(text); }; // what the run could not print
        Engine engine(t, m_pipes);
        w.show();
        w.runEngine(engine);
        if (!w.closeRequested()) w.exec();
    } catch (const std::exception &e) {
        showWarning(QString::fromStdString(e.what()));
    }
}

void DesignerWindow::copy()
{
    if (m_model.selection().isEmpty()) return;
    auto *m = new QMimeData;
    m->setData(QString::fromLatin1(kClipMime), m_model.copySelection());
    QApplication::clipboard()->setMimeData(m);
}

void DesignerWindow::paste()
{
    const QMimeData *m = QApplication::clipboard()->mimeData();
    if (!m || !m->hasFormat(QString::fromLatin1(kClipMime))) return;
    try {
        m_model.paste(m_currentBand.isEmpty() ? m_model.reportTemplate().data.detail.name : m_currentBand,
                      m->data(QString::fromLatin1(kClipMime)));
    } catch (const std::exception &e) {
        showWarning(QString::fromStdString(e.what()));
    }
}

bool DesignerWindow::confirmClose()
{
    if (!m_model.isModified()) return true;
    const QString question = QStringLiteral("Salvar as alterações do relatório?");
    SaveAnswer answer = SaveAnswer::Cancel;
    if (askSave) {
        answer = askSave(question);
    } else {
        auto b = QMessageBox::question(this, QStringLiteral("Atenção"), question,
                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        answer = b == QMessageBox::Yes ? SaveAnswer::Save
                                       : (b == QMessageBox::No ? SaveAnswer::Discard : SaveAnswer::Cancel);
    }
    if (answer == SaveAnswer::Cancel) return false;
    if (answer == SaveAnswer::Save) return saveTemplate();
    return true;
}

void DesignerWindow::showWarning(const QString &text)
{
    if (warn)
        warn(text);
    else
        QMessageBox::warning(this, QStringLiteral("Atenção"), text);
}

void DesignerWindow::closeEvent(QCloseEvent *e)
{
    if (confirmClose())
        e->accept();
    else
        e->ignore();
}

void DesignerWindow::reject()
{
    if (confirmClose()) QDialog::reject();
}

} // namespace report

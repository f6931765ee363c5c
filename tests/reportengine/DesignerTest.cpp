// The designer's actions through its model and undo stack, the host
// operations of the program, and the preview window driven without clicks.
#include "reportengine/Designer.h"
#include "reportengine/DesignerModel.h"
#include "reportengine/Engine.h"
#include "Fixtures.h"
#include "ModalDriver.h"
#include "reportengine/Preview.h"
#include "reportengine/Reporter.h"
#include "reportengine/TemplateFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QFrame>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidgetAction>
#include <QLayout>
#include <QListWidget>
#include <QSplitter>
#include <QDir>
#include "reportengine/Expression.h"
#include <gtest/gtest.h>

using namespace report;
using namespace fixtures;
using velmora::test::onModal;

namespace {

class DesignerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); // preferences go to a private folder
        ReportTemplate t = ReportTemplate::blank();
        t.data.pipeline = QStringLiteral("CLIENTES");
        model = std::make_unique<DesignerModel>();
        model->preferences().gridSize = 2.5;
        model->preferences().snapToGrid = true;
        model->setTemplate(t, dir.filePath(QStringLiteral("Ficha.rtm")));
        detail = model->reportTemplate().data.detail.name;
        header = model->reportTemplate().pageHeader->name;
    }
    QTemporaryDir config, dir;
    std::unique_ptr<DesignerModel> model;
    QString detail, header;
};

// Answers the next modal dialog titled `title` once it is up (it opens from a
// queued call, so the check repeats until it is there).
void answerDialog(const QString &title, std::function<void(QDialog &)> answer)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, title, answer] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || d->windowTitle() != title) return;
        timer->stop();
        timer->deleteLater();
        answer(*d);
    });
    timer->start(10);
}

// Key presses for each character, accented ones too (QTest types ASCII only).
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(w, QString(c));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Types `text` into the multi-line editor and presses OK or Cancel.
void typeInTextDialog(const QString &text, QDialogButtonBox::StandardButton button, bool &done)
{
    done = false;
    answerDialog(QStringLiteral("Texto"), [text, button, &done](QDialog &d) {
        done = true;
        auto *edit = d.findChild<QPlainTextEdit *>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        const QStringList parts = text.split(QLatin1Char('\n'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0) QTest::keyClick(edit, Qt::Key_Return); // Enter breaks the line, it does not close the window
            typeText(edit, parts[i]);
        }
        d.findChild<QDialogButtonBox *>()->button(button)->click();
    });
}

} // namespace

TEST_F(DesignerFixture, InsertMoveAndResizeSnapToTheGridAndUndoStepByStep)
{
    const ReportTemplate start = model->reportTemplate();
    QString a = model->insertElement(detail, ElementKind::Text, QRectF(3.1, 1.4, 31, 4.9));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(model->element(a)->rect, QRectF(2.5, 2.5, 30, 5));
    QString b = model->insertField(detail, QStringLiteral("CLIENTES"), QStringLiteral("NOME"), QPointF(40.2, 0.3));
    EXPECT_EQ(model->element(b)->text, QStringLiteral("[CLIENTES.NOME]"));
    EXPECT_EQ(model->element(b)->rect.topLeft(), QPointF(40, 0));
    model->select({a, b});
    model->moveSelection(1.3, 2.4); // the first one lands on the grid, the other keeps its distance
    EXPECT_EQ(model->element(a)->rect.topLeft(), QPointF(5, 5));
    EXPECT_EQ(model->element(b)->rect.topLeft(), QPointF(42.5, 2.5));
    model->resizeElement(b, QRectF(42.5, 2.5, 51.2, 7.4));
    EXPECT_EQ(model->element(b)->rect.size(), QSizeF(50, 7.5));
    EXPECT_EQ(model->undoStack().count(), 4);
    model->undoStack().undo();
    EXPECT_EQ(model->element(b)->rect.size(), QSizeF(40, 5));
    model->undoStack().undo();
    EXPECT_EQ(model->element(a)->rect.topLeft(), QPointF(2.5, 2.5));
    model->undoStack().undo();
    model->undoStack().undo();
    EXPECT_TRUE(model->reportTemplate() == start);
    model->undoStack().redo();
    EXPECT_NE(model->element(a), nullptr);
    model->preferences().snapToGrid = false;
    model->select({a});
    model->moveSelection(0.3, 0);
    EXPECT_DOUBLE_EQ(model->element(a)->rect.x(), 2.8);
}

TEST_F(DesignerFixture, AlignSameSizePropertiesAndBandsAreOneUndoStepEach)
{
    QString a = model->insertElement(detail, ElementKind::Text, QRectF(10, 0, 30, 5));
    QString b = model->insertElement(detail, ElementKind::Rect, QRectF(50, 5, 20, 10));
    QString c = model->insertElement(detail, ElementKind::Line, QRectF(80, 2.5, 15, 0));
    model->select({a, b, c});
    const int before = model->undoStack().count();
    model->alignSelection(DesignerModel::Align::Left);
    for (const QString &n : {b, c})
        EXPECT_EQ(model->element(n)->rect.x(), 10) << n.toStdString();
    model->alignSelection(DesignerModel::Align::Bottom);
    EXPECT_EQ(model->element(b)->rect.bottom(), 5);
    model->sameSize(DesignerModel::SameSize::Width);
    EXPECT_EQ(model->element(b)->rect.width(), 30);
    EXPECT_EQ(model->element(b)->rect.height(), 10) << "height kept";
    EXPECT_EQ(model->undoStack().count(), before + 3);
    model->undoStack().undo();
    model->undoStack().undo();
    model->undoStack().undo();
    EXPECT_EQ(model->element(b)->rect, QRectF(50, 5, 20, 10));

    model->setElementProperty(a, QStringLiteral("text"), QStringLiteral("Total [Sum(CLIENTES.VALOR, Report)]"));
    model->setElementProperty(a, QStringLiteral("format"), QStringLiteral("###,##0.00"));
    model->setElementProperty(a, QStringLiteral("bold"), true);
    model->setElementProperty(a, QStringLiteral("hAlign"), QStringLiteral("Right"));
    model->setElementProperty(a, QStringLiteral("borders"), QStringLiteral("Top Bottom"));
    const Element *e = model->element(a);
    EXPECT_EQ(e->format, QStringLiteral("###,##0.00"));
    EXPECT_TRUE(e->look.bold.value_or(false));
    EXPECT_EQ(e->look.hAlign, HAlign::Right);
    EXPECT_EQ(e->borders, TopSide | BottomSide);
    model->setElementProperty(a, QStringLiteral("hAlign"), QStringLiteral("Sideways")); // refused, nothing recorded
    EXPECT_EQ(model->element(a)->look.hAlign, HAlign::Right);

    // Dragging a band's edge sends many heights; they merge into one step.
    const int steps = model->undoStack().count();
    for (double h : {14.0, 16.0, 20.0})
        model->setBandProperty(detail, QStringLiteral("height"), h);
    EXPECT_EQ(model->band(detail)->height, 20);
    EXPECT_EQ(model->undoStack().count(), steps + 1);
    QString summary = model->addBand(BandKind::Summary);
    ASSERT_FALSE(summary.isEmpty());
    EXPECT_TRUE(model->bandNames().contains(summary));
    QString gh = model->addGroup(QStringLiteral("[CLIENTES.CIDADE]"));
    EXPECT_EQ(model->bandNames().indexOf(gh), model->bandNames().indexOf(detail) - 1)
            << "group header sits above the detail";
    model->removeBand(summary);
    EXPECT_FALSE(model->bandNames().contains(summary));
    model->undoStack().undo();
    EXPECT_TRUE(model->bandNames().contains(summary));
}

TEST_F(DesignerFixture, RubberBandSelectsWhatItTouchesAndTheToolsActOnIt)
{
    const QString a = model->insertElement(detail, ElementKind::Text, QRectF(10, 0, 30, 5));
    const QString b = model->insertElement(detail, ElementKind::Rect, QRectF(50, 5, 20, 5));
    const QString line = model->insertElement(detail, ElementKind::Line, QRectF(80, 2.5, 15, 0));
    const QString far = model->insertElement(detail, ElementKind::Text, QRectF(150, 0, 20, 5));
    const QString other = model->insertElement(header, ElementKind::Text, QRectF(10, 0, 30, 5));
    struct Case
    {
        QRectF area;
        QStringList touched;
    };
    const Case cases[] = {
            {QRectF(0, 0, 200, 20), {a, b, line, far}}, // the whole band; the other band's element stays out
            {QRectF(35, 1, 20, 1), {a}}, // a's right part only: touching is enough
            {QRectF(90, 6, -25, -4), {b, line}}, // dragged up and to the left; the line has no height
            {QRectF(40.5, 0, 9, 20), {}}, // the gap between a and b
            {QRectF(70, 0, 5, 20), {b}}, // an edge counts as touching
    };
    for (const Case &c : cases)
        EXPECT_EQ(model->elementsTouching(detail, c.area), c.touched) << c.area.x();
    EXPECT_TRUE(model->elementsTouching(QStringLiteral("NaoExiste"), QRectF(0, 0, 100, 100)).isEmpty());

    model->select({other});
    model->selectTouching(detail, QRectF(0, 0, 75, 20), false);
    EXPECT_EQ(model->selection(), (QStringList {a, b}));
    model->selectTouching(detail, QRectF(75, 0, 100, 20), true); // Shift/Ctrl: added after what was there
    EXPECT_EQ(model->selection(), (QStringList {a, b, line, far}));
    model->selectTouching(detail, QRectF(0, 0, 200, 20), true); // nothing twice
    EXPECT_EQ(model->selection().size(), 4);

    const int steps = model->undoStack().count();
    model->alignSelection(DesignerModel::Align::Top);
    for (const QString &n : {b, line, far})
        EXPECT_EQ(model->element(n)->rect.top(), 0) << n.toStdString();
    model->sameSize(DesignerModel::SameSize::Height);
    for (const QString &n : {b, line, far})
        EXPECT_EQ(model->element(n)->rect.height(), 5) << n.toStdString();
    EXPECT_EQ(model->undoStack().count(), steps + 2);
    EXPECT_EQ(model->element(other)->rect, QRectF(10, 0, 30, 5));
    model->undoStack().undo();
    model->undoStack().undo();
    EXPECT_EQ(model->element(b)->rect, QRectF(50, 5, 20, 5));
    EXPECT_EQ(model->element(line)->rect, QRectF(80, 2.5, 15, 0));
}

TEST_F(DesignerFixture, TextOnSeveralLinesIsOneUndoStepAndSurvivesSavingAndCopying)
{
    DesignerWindow w;
    w.openTemplate(model->reportTemplate(), model->fileName());
    const QString a = w.model().insertElement(detail, ElementKind::Text, QRectF(0, 0, 80, 20));
    w.model().setElementProperty(a, QStringLiteral("canGrow"), true);
    w.model().select({a});
    w.show();
    auto *props = w.findChild<QTableWidget *>();
    ASSERT_NE(props, nullptr);
    auto textCell = [props] {
        for (int r = 0; r < props->rowCount(); ++r)
            if (props->item(r, 0)->text() == QStringLiteral("Conteúdo")) return props->item(r, 1);
        return static_cast<QTableWidgetItem *>(nullptr);
    };
    QTableWidgetItem *cell = textCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->flags() & Qt::ItemIsEditable) << "a one-line cell editor would lose the line breaks";

    const QString address = QStringLiteral("Rua das Flores, 120\nCentro\nCEP 01000-000");
    const int steps = w.model().undoStack().count();
    // Double-click on the content opens the editor; typing Enter there adds a line.
    bool answered = false;
    typeInTextDialog(address, QDialogButtonBox::Ok, answered);
    const QPoint at = props->visualItemRect(cell).center();
    QTest::mouseClick(props->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(props->viewport(), Qt::LeftButton, {}, at);
    for (int i = 0; i < 300 && !answered; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(answered);
    EXPECT_EQ(w.model().element(a)->text, address);
    EXPECT_EQ(w.model().undoStack().count(), steps + 1);
    // Enter on the row opens it too; Cancel changes nothing.
    typeInTextDialog(QStringLiteral("descartado"), QDialogButtonBox::Cancel, answered);
    ASSERT_NE(textCell(), nullptr); // the table was filled again by the change
    EXPECT_EQ(textCell()->toolTip(), address);
    props->setCurrentItem(textCell());
    props->setFocus();
    QTest::keyClick(props, Qt::Key_Return);
    for (int i = 0; i < 300 && !answered; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(answered);
    EXPECT_EQ(w.model().element(a)->text, address);
    EXPECT_EQ(w.model().undoStack().count(), steps + 1);
    w.model().undoStack().undo();
    EXPECT_EQ(w.model().element(a)->text, QStringLiteral("Texto1"));
    w.model().undoStack().redo();

    // Line breaks pasted from elsewhere become plain ones, so the file gives back the same text.
    const QString b = w.model().insertElement(detail, ElementKind::Text, QRectF(100, 0, 60, 15));
    w.model().setElementProperty(b, QStringLiteral("text"), QStringLiteral("linha 1\r\nlinha 2\rlinha 3"));
    EXPECT_EQ(w.model().element(b)->text, QStringLiteral("linha 1\nlinha 2\nlinha 3"));
    w.model().save();
    const ReportTemplate saved = loadTemplate(w.model().fileName());
    EXPECT_TRUE(saved == w.model().reportTemplate());
    w.model().select({a});
    const QStringList pasted = w.model().paste(header, w.model().copySelection());
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(w.model().element(pasted[0])->text, address);

    MemoryPipeline clients(QStringLiteral("CLIENTES"), {{QStringLiteral("NOME"), FieldType::String, 40}},
                           {{QStringLiteral("Ana")}});
    Engine e(saved, {&clients});
    const QStringList printed = allLines(*e.run());
    for (const QString &l : address.split(QLatin1Char('\n')))
        EXPECT_TRUE(printed.contains(l)) << l.toStdString();
    w.model().undoStack().setClean();
}

TEST_F(DesignerFixture, TheEmptyReportOptionIsSetInTheReportPropertiesAsOneUndoStep)
{
    DesignerWindow w;
    w.openTemplate(model->reportTemplate(), model->fileName());
    w.show();
    ASSERT_TRUE(w.model().reportTemplate().printWhenEmpty);
    const int steps = w.model().undoStack().count();
    auto answer = [](bool check, QDialogButtonBox::StandardButton button, const QString &name, bool &seenEnabled) {
        answerDialog(QStringLiteral("Propriedades do relatório"), [=, &seenEnabled](QDialog &d) {
            auto *box = d.findChild<QCheckBox *>();
            ASSERT_NE(box, nullptr);
            seenEnabled = box->isEnabled();
            box->setChecked(check);
            d.findChild<QLineEdit *>()->setText(name);
            d.findChild<QDialogButtonBox *>()->button(button)->click();
        });
    };
    bool enabled = false;
    answer(true, QDialogButtonBox::Cancel, QStringLiteral("Outro"), enabled);
    w.editReport();
    EXPECT_TRUE(enabled) << "the main detail has a pipeline";
    EXPECT_TRUE(w.model().reportTemplate().printWhenEmpty);
    EXPECT_EQ(w.model().undoStack().count(), steps);
    answer(true, QDialogButtonBox::Ok, QStringLiteral("Ficha de clientes"), enabled);
    w.editReport();
    EXPECT_FALSE(w.model().reportTemplate().printWhenEmpty);
    EXPECT_EQ(w.model().reportTemplate().name, QStringLiteral("Ficha de clientes"));
    EXPECT_EQ(w.model().undoStack().count(), steps + 1) << "name and option together are one step";
    answer(true, QDialogButtonBox::Ok, QStringLiteral("Ficha de clientes"), enabled);
    w.editReport(); // nothing changed: nothing recorded
    EXPECT_EQ(w.model().undoStack().count(), steps + 1);
    w.model().save();
    EXPECT_FALSE(loadTemplate(w.model().fileName()).printWhenEmpty);

    // What the designer's preview and the program run now: an empty client list gives no pages.
    MemoryPipeline clients(QStringLiteral("CLIENTES"), {{QStringLiteral("NOME"), FieldType::String, 40}});
    Engine e(w.model().reportTemplate(), {&clients});
    EXPECT_TRUE(e.run()->pages.empty());
    w.model().undoStack().undo();
    EXPECT_TRUE(w.model().reportTemplate().printWhenEmpty);
    EXPECT_TRUE(w.model().reportTemplate().name.isEmpty());
    w.model().setReportProperty(QStringLiteral("printWhenEmpty"), false);
    EXPECT_EQ(w.model().undoStack().count(), steps + 1);
    w.model().undoStack().setClean();
}

TEST_F(DesignerFixture, CopyPasteAndDeleteKeepNamesUnique)
{
    QString a = model->insertField(detail, QStringLiteral("CLIENTES"), QStringLiteral("NOME"), QPointF(0, 0));
    model->setElementProperty(a, QStringLiteral("fontSize"), 14);
    model->select({a});
    QByteArray clip = model->copySelection();
    QStringList pasted = model->paste(header, clip);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_NE(pasted[0], a);
    EXPECT_EQ(model->bandOf(pasted[0]), header);
    const Element *copy = model->element(pasted[0]);
    EXPECT_EQ(copy->text, QStringLiteral("[CLIENTES.NOME]"));
    EXPECT_EQ(copy->look.fontSize.value_or(0), 14);
    EXPECT_EQ(model->selection(), pasted);
    const ReportTemplate before = model->reportTemplate();
    EXPECT_THROW(model->paste(header, QByteArray("texto qualquer")), TemplateError);
    EXPECT_TRUE(model->reportTemplate() == before);
    model->select({a, pasted[0]});
    model->deleteSelection();
    EXPECT_EQ(model->element(a), nullptr);
    EXPECT_TRUE(model->selection().isEmpty());
    model->undoStack().undo();
    EXPECT_NE(model->element(pasted[0]), nullptr);
}

TEST_F(DesignerFixture, SavesToTheTemplateFileAndKeepsPreferencesInTheConfigFolder)
{
    QString a = model->insertField(detail, QStringLiteral("CLIENTES"), QStringLiteral("NOME"), QPointF(5, 0));
    EXPECT_TRUE(model->isModified());
    model->save();
    EXPECT_FALSE(model->isModified());
    ReportTemplate saved = loadTemplate(model->fileName());
    EXPECT_TRUE(saved == model->reportTemplate());
    model->undoStack().undo();
    EXPECT_TRUE(model->isModified());

    model->preferences().gridSize = 5;
    model->preferences().snapToGrid = false;
    model->preferences().save();
    EXPECT_TRUE(DesignerPreferences::fileName().startsWith(config.path()));
    EXPECT_TRUE(QFile::exists(DesignerPreferences::fileName()));
    DesignerPreferences back = DesignerPreferences::load();
    EXPECT_EQ(back.gridSize, 5);
    EXPECT_FALSE(back.snapToGrid);
    (void)a;
}

TEST_F(DesignerFixture, NestedDetailAndPageSetupMadeInTheDesignerRun)
{
    model->insertField(detail, QStringLiteral("CLIENTES"), QStringLiteral("NOME"), QPointF(0, 0));
    QString sub = model->addSubDetail(detail, QStringLiteral("Parcelas"), QStringLiteral("COD"), QStringLiteral("COD"));
    ASSERT_FALSE(sub.isEmpty());
    EXPECT_EQ(model->bandNames().indexOf(sub), model->bandNames().indexOf(detail) + 1);
    model->setBandProperty(sub, QStringLiteral("height"), 5.0);
    model->insertField(sub, QStringLiteral("Parcelas"), QStringLiteral("NR"), QPointF(10, 0));
    model->setSectionProperty(sub, QStringLiteral("pipeline"), QStringLiteral("PARCELAS"));
    EXPECT_EQ(model->sectionOf(sub)->pipeline, QStringLiteral("PARCELAS"));
    PageSetup page = model->reportTemplate().page;
    page.paper = Paper::A4;
    page.orientation = Orientation::Portrait;
    model->setPage(page);
    EXPECT_EQ(model->reportTemplate().page.pageSize(), QSizeF(210, 297));
    model->undoStack().undo();
    EXPECT_EQ(model->reportTemplate().page.pageSize(), QSizeF(280, 240));
    model->undoStack().redo();

    MemoryPipeline clients(
            QStringLiteral("CLIENTES"),
            {{QStringLiteral("COD"), FieldType::Integer, 0}, {QStringLiteral("NOME"), FieldType::String, 0}},
            {{1, QStringLiteral("Ana")}, {2, QStringLiteral("Bia")}});
    MemoryPipeline parcels(
            QStringLiteral("PARCELAS"),
            {{QStringLiteral("COD"), FieldType::Integer, 0}, {QStringLiteral("NR"), FieldType::Integer, 0}},
            {{2, 7}, {1, 5}, {2, 8}});
    Engine e(model->reportTemplate(), {&clients, &parcels});
    QStringList got = allLines(*e.run());
    got.removeAll(QString());
    EXPECT_EQ(got, (QStringList {QStringLiteral("Ana"), QStringLiteral("5"), QStringLiteral("Bia"), QStringLiteral("7"),
                                 QStringLiteral("8")}));
}

TEST_F(DesignerFixture, TheWindowTurnsMouseAndDropsIntoModelCalls)
{
    DesignerWindow w;
    MemoryPipeline clients(QStringLiteral("CLIENTES"), {{QStringLiteral("NOME"), FieldType::String, 40}});
    w.setPipelines({&clients});
    w.openTemplate(model->reportTemplate(), model->fileName());
    w.model().preferences().zoom = 1.0;
    w.model().preferences().snapToGrid = true;
    w.show();
    QWidget *canvas = w.canvas();
    // Insert a rectangle by clicking with the rectangle tool.
    w.setInsertKind(ElementKind::Rect);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, w.canvasPoint(detail, QPointF(10, 2.5)));
    ASSERT_EQ(w.model().reportTemplate().data.detail.elements.size(), 1u);
    const QString rect = w.model().reportTemplate().data.detail.elements[0].name;
    EXPECT_EQ(w.model().element(rect)->rect.topLeft(), QPointF(10, 2.5));
    // Drag it 20 mm to the right: one undo step.
    const int steps = w.model().undoStack().count();
    QPoint from = w.canvasPoint(detail, QPointF(15, 5));
    QPoint to = w.canvasPoint(detail, QPointF(35, 5));
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    EXPECT_EQ(w.model().element(rect)->rect.topLeft(), QPointF(30, 2.5));
    EXPECT_EQ(w.model().undoStack().count(), steps + 1);
    // Dragging on an empty area selects what the rectangle touches; Shift adds to it.
    const QString second = w.model().insertElement(detail, ElementKind::Text, QRectF(60, 2.5, 20, 5));
    const QString third = w.model().insertElement(detail, ElementKind::Text, QRectF(100, 2.5, 20, 5));
    auto drag = [&](QPointF fromMm, QPointF toMm, Qt::KeyboardModifiers mods) {
        QPoint p0 = w.canvasPoint(detail, fromMm), p1 = w.canvasPoint(detail, toMm);
        QTest::mousePress(canvas, Qt::LeftButton, mods, p0);
        QMouseEvent m(QEvent::MouseMove, QPointF(p1), canvas->mapToGlobal(QPointF(p1)), Qt::NoButton, Qt::LeftButton,
                      mods);
        QApplication::sendEvent(canvas, &m);
        QTest::mouseRelease(canvas, Qt::LeftButton, mods, p1);
    };
    const int beforeBand = w.model().undoStack().count();
    drag(QPointF(25, 1), QPointF(70, 4), {});
    EXPECT_EQ(w.model().selection(), (QStringList {rect, second}));
    drag(QPointF(130, 1), QPointF(110, 4), Qt::ShiftModifier);
    EXPECT_EQ(w.model().selection(), (QStringList {rect, second, third}));
    drag(QPointF(130, 1), QPointF(125, 4), {}); // touching nothing: nothing selected
    EXPECT_TRUE(w.model().selection().isEmpty());
    EXPECT_EQ(w.model().undoStack().count(), beforeBand) << "selecting is not an edit";
    // A field dropped from the pipeline tree becomes a text bound to it.
    QMimeData mime;
    mime.setData(QStringLiteral("application/x-velmora-field"), "CLIENTES.NOME");
    QPoint at = w.canvasPoint(header, QPointF(50, 2.5));
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &drop);
    ASSERT_EQ(w.model().reportTemplate().pageHeader->elements.size(), 1u);
    EXPECT_EQ(w.model().reportTemplate().pageHeader->elements[0].text, QStringLiteral("[CLIENTES.NOME]"));
    // Delete and undo from the keyboard.
    w.model().select({rect});
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(w.model().element(rect), nullptr);
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(w.model().element(rect), nullptr);
    // Every kind of band and element is drawn.
    w.model().addGroup(QStringLiteral("[CLIENTES.NOME]"));
    QString sub =
            w.model().addSubDetail(detail, QStringLiteral("CLIENTES"), QStringLiteral("NOME"), QStringLiteral("NOME"));
    for (ElementKind k : {ElementKind::Text, ElementKind::Line, ElementKind::Rect, ElementKind::Image})
        w.model().insertElement(sub, k, QRectF(5, 2.5, 20, 5));
    w.model().addBand(BandKind::Summary);
    QImage shot = w.canvas()->grab().toImage();
    EXPECT_GT(shot.height(), 200);
    w.model().undoStack().setClean(); // nothing to ask when the window goes
}

TEST_F(DesignerFixture, ClosingWithChangesAsksAndDoesWhatWasAnswered)
{
    saveTemplate(model->reportTemplate(), model->fileName());
    const ReportTemplate onDisk = loadTemplate(model->fileName());
    using A = DesignerWindow::SaveAnswer;
    for (A answer : {A::Cancel, A::Discard, A::Save}) {
        DesignerWindow w;
        w.openTemplate(onDisk, model->fileName());
        QStringList asked;
        w.askSave = [&](const QString &q) {
            asked << q;
            return answer;
        };
        w.show();
        w.reject(); // unchanged: closes without a question
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_FALSE(w.isVisible());
        w.show();
        w.model().insertElement(detail, ElementKind::Rect, QRectF(0, 0, 10, 5));
        w.reject();
        EXPECT_EQ(asked, QStringList {QStringLiteral("Salvar as alterações do relatório?")});
        EXPECT_EQ(w.isVisible(), answer == A::Cancel);
        const bool saved = !loadTemplate(model->fileName()).data.detail.elements.empty();
        EXPECT_EQ(saved, answer == A::Save);
        w.model().undoStack().setClean();
    }
    // A save that fails is a warning and the window stays.
    DesignerWindow w;
    w.openTemplate(onDisk, QStringLiteral("/nao/existe/pasta/Ficha.rtm"));
    QStringList warned;
    w.warn = [&](const QString &t) { warned << t; };
    w.askSave = [](const QString &) { return A::Save; };
    w.show();
    w.model().insertElement(detail, ElementKind::Rect, QRectF(0, 0, 10, 5));
    w.reject();
    ASSERT_EQ(warned.size(), 1);
    EXPECT_TRUE(warned[0].contains(QStringLiteral("Ficha.rtm")));
    EXPECT_TRUE(w.isVisible());
    w.model().undoStack().setClean();
}

TEST(Host, LoadsByFileNamePreviewsPrintsAndDesignsTheSameFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Clientes.rtm"));
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("CLIENTES");
    t.data.detail = band(BandKind::Detail, 6, {text(QStringLiteral("[CLIENTES.NOME]"), 0, 0, 80, 5)});
    t.pageFooter = band(BandKind::PageFooter, 6, {text(QStringLiteral("Página [Page] de [Pages]"), 0, 0, 80, 5)});
    saveTemplate(t, file);
    MemoryPipeline clients(QStringLiteral("Vazio"), {{QStringLiteral("NOME"), FieldType::String, 40}});
    for (int i = 0; i < 120; ++i)
        clients.addRow({QStringLiteral("Cliente %1").arg(i)});

    Reporter host;
    host.setTemplateFileName(dir.filePath(QStringLiteral("NaoExiste.rtm")));
    EXPECT_THROW(host.loadTemplate(), TemplateError);
    host.setTemplateFileName(file);
    host.loadTemplate();
    host.addPipeline(&clients);
    clients.setName(QStringLiteral("CLIENTES")); // renamed after being handed over: the name at run time counts
    host.setDocumentName(QStringLiteral("Velmora - Imprimir"));
    EXPECT_EQ(host.deviceType(), QStringLiteral("Screen"));
    EXPECT_THROW(host.setDeviceType(QStringLiteral("Fax")), std::invalid_argument);

    int shownPages = 0;
    QString shownTitle;
    host.showPreview = [&](PreviewWindow &w) {
        shownPages = w.pageCount();
        shownTitle = w.report()->documentName;
        EXPECT_TRUE(w.report()->complete);
    };
    host.print();
    EXPECT_GT(shownPages, 1);
    EXPECT_EQ(shownTitle, QStringLiteral("Velmora - Imprimir"));

    host.setDeviceType(QStringLiteral("Printer"));
    const QString printed = dir.filePath(QStringLiteral("impresso.pdf"));
    QString jobName;
    host.printDialog = [&](QPrinter &p) {
        jobName = p.docName();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(printed);
        return true;
    };
    host.print();
    EXPECT_EQ(jobName, QStringLiteral("Velmora - Imprimir"));
    ASSERT_TRUE(QFile::exists(printed));
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        EXPECT_TRUE(run(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")})
                            .contains(QStringLiteral("Cliente 119")));
    }

    // The designer edits the loaded template and saves it back to the same file.
    onModal<DesignerWindow>([&](DesignerWindow *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Editor de Relatórios"));
        DesignerModel &m = d->model();
        m.insertField(m.reportTemplate().data.detail.name, QStringLiteral("CLIENTES"), QStringLiteral("NOME"),
                      QPointF(90, 0));
        EXPECT_TRUE(d->saveTemplate());
        d->accept();
    });
    host.design();
    EXPECT_EQ(loadTemplate(file).data.detail.elements.size(), 2u);
    EXPECT_EQ(host.reportTemplate().data.detail.elements.size(), 2u);
}

TEST(Preview, ShowsPagesAsTheyComeAndALongRunCanBeCancelled)
{
    MemoryPipeline rows(QStringLiteral("L"), {{QStringLiteral("N"), FieldType::Integer, 0}});
    for (int i = 0; i < 3000; ++i)
        rows.addRow({i});
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("L");
    t.data.detail = band(BandKind::Detail, 5, {text(QStringLiteral("Linha [L.N]"), 0, 0, 50, 5)});
    t.pageFooter = band(BandKind::PageFooter, 6, {text(QStringLiteral("Página [Page] de [Pages]"), 0, 0, 80, 5)});

    PreviewWindow w;
    w.show();
    Engine whole(t, {&rows});
    auto full = w.runEngine(whole);
    ASSERT_TRUE(full->complete);
    const int total = int(full->pages.size());
    EXPECT_EQ(w.pageCount(), total);
    w.goToPage(total + 10);
    EXPECT_EQ(w.currentPage(), total - 1);
    w.goToPage(-3);
    EXPECT_EQ(w.currentPage(), 0);
    QTest::keyClick(&w, Qt::Key_PageDown);
    QTest::keyClick(&w, Qt::Key_PageDown);
    EXPECT_EQ(w.currentPage(), 2);
    QTest::keyClick(&w, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.currentPage(), total - 1);
    w.setZoom(PreviewWindow::ZoomMode::Percent, 50);
    EXPECT_DOUBLE_EQ(w.zoom(), 0.5);
    QTest::keyClick(&w, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(w.zoom(), 0.625);
    w.setZoom(PreviewWindow::ZoomMode::FitPage);
    EXPECT_GT(w.zoom(), 0.05);
    QTemporaryDir dir;
    w.askPdfName = [&] { return dir.filePath(QStringLiteral("x.pdf")); };
    w.exportPdfInteractive();
    EXPECT_GT(QFile(dir.filePath(QStringLiteral("x.pdf"))).size(), 0);
    QStringList warned;
    w.warn = [&](const QString &text) { warned << text; };
    w.askPdfName = [] { return QStringLiteral("/nao/existe/x.pdf"); };
    w.exportPdfInteractive();
    ASSERT_EQ(warned.size(), 1);
    EXPECT_TRUE(warned[0].contains(QStringLiteral("/nao/existe/x.pdf")));

    Engine again(t, {&rows});
    int seenWhileRunning = 0;
    QTimer::singleShot(0, &w, [&] {
        seenWhileRunning = w.pageCount(); // the first page is on screen before the run ends
        w.cancelRun();
    });
    auto part = w.runEngine(again);
    EXPECT_FALSE(part->complete);
    EXPECT_GE(seenWhileRunning, 1);
    EXPECT_LT(int(part->pages.size()), total);
    EXPECT_EQ(w.pageCount(), int(part->pages.size()));
}

// Closing the preview while a long report is still being laid out stops the
// run and closes the window for good; it does not come back with the pages made so far.
TEST(Host, ClosingThePreviewDuringALongRunClosesIt)
{
    MemoryPipeline rows(QStringLiteral("L"), {{QStringLiteral("N"), FieldType::Integer, 0}});
    const int total = 40000;
    for (int i = 0; i < total; ++i)
        rows.addRow({i});
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("L");
    t.data.detail = band(BandKind::Detail, 5, {text(QStringLiteral("Linha [L.N]"), 0, 0, 50, 5)});
    Reporter host;
    host.setReportTemplate(t);
    host.addPipeline(&rows);
    bool shownAfterRun = false;
    host.showPreview = [&](PreviewWindow &) { shownAfterRun = true; };
    int pagesWhenClosed = -1;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<PreviewWindow *>(w); p && p->isVisible()) {
                pagesWhenClosed = p->pageCount();
                p->close(); // the window's own close button
            }
    });
    host.print();
    EXPECT_GE(pagesWhenClosed, 1) << "the first page was on screen";
    EXPECT_FALSE(shownAfterRun) << "the window stays closed";
    EXPECT_LT(rows.position(), total) << "the run stopped";
}

// Only what the designer saved reaches the loaded template: changes discarded
// on closing leave it as it was, also after an earlier save in the same session.
TEST(Host, ADiscardedDesignerSessionLeavesTheLoadedTemplateAsItWas)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Ficha.rtm"));
    ReportTemplate t;
    t.data.detail = band(BandKind::Detail, 6, {text(QStringLiteral("um"), 0, 0, 80, 5)});
    saveTemplate(t, file);
    Reporter host;
    host.setTemplateFileName(file);
    host.loadTemplate();
    const ReportTemplate loaded = host.reportTemplate();
    auto session = [&](bool saveFirst) {
        onModal<DesignerWindow>([&, saveFirst](DesignerWindow *d) {
            d->askSave = [](const QString &) { return DesignerWindow::SaveAnswer::Discard; };
            const QString detail = d->model().reportTemplate().data.detail.name;
            if (saveFirst) {
                d->model().insertElement(detail, ElementKind::Rect, QRectF(0, 0, 10, 5));
                EXPECT_TRUE(d->saveTemplate());
            }
            d->model().insertElement(detail, ElementKind::Rect, QRectF(20, 0, 10, 5));
            d->reject();
        });
        host.design();
    };
    session(false);
    EXPECT_TRUE(host.reportTemplate() == loaded);
    EXPECT_TRUE(loadTemplate(file) == loaded);
    session(true);
    EXPECT_EQ(host.reportTemplate().data.detail.elements.size(), 2u) << "the saved rectangle, not the discarded one";
    EXPECT_TRUE(loadTemplate(file) == host.reportTemplate());
}

// A clerk never types a pipeline name: the first field dropped on an unbound
// detail binds it, a field of another pipeline asks first, the banner above the
// bands binds it in one click, and a double click in the field list places a field.
TEST(DesignerFields, DroppingAFieldBindsTheDetailAndAskingGuardsARebinding)
{
    QTemporaryDir config, dir;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    MemoryPipeline clients(QStringLiteral("CLIENTES"), {{QStringLiteral("NOME"), FieldType::String, 40},
                                                        {QStringLiteral("CIDADE"), FieldType::String, 30}});
    MemoryPipeline company(QStringLiteral("EMPRESA"), {{QStringLiteral("RAZAO"), FieldType::String, 40}});
    for (int i = 0; i < 40; ++i)
        clients.addRow({QStringLiteral("Cliente %1").arg(i), QStringLiteral("Natal")});
    company.addRow({QStringLiteral("Velmora Ltda")});
    DesignerWindow w;
    w.setPipelines({&clients, &company});
    w.openTemplate(ReportTemplate::blank(), dir.filePath(QStringLiteral("Lista.rtm")));
    w.model().preferences().snapToGrid = true;
    w.model().preferences().gridSize = 2.5;
    w.show();
    QStringList asked;
    bool answer = false;
    w.ask = [&](const QString &q) {
        asked << q;
        return answer;
    };
    const QString detail = w.model().reportTemplate().data.detail.name;
    const QString header = w.model().reportTemplate().pageHeader->name;
    auto *banner = w.findChild<QFrame *>(QStringLiteral("semDados"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible()) << "the unbound detail is pointed out";
    const auto drop = [&](const QString &band, const char *field, QPointF mm) {
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-velmora-field"), field);
        const QPoint at = w.canvasPoint(band, mm);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.canvas(), &enter);
        QDropEvent d(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.canvas(), &d);
    };

    const int steps = w.model().undoStack().count();
    drop(detail, "CLIENTES.NOME", QPointF(0, 2.5));
    EXPECT_EQ(w.model().reportTemplate().data.pipeline, QStringLiteral("CLIENTES"));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(w.model().undoStack().count(), steps + 1) << "binding and field are one step";
    {
        Engine e(w.model().reportTemplate(), {&clients, &company});
        const QStringList got = allLines(*e.run());
        EXPECT_EQ(got.filter(QStringLiteral("Cliente ")).size(), 40) << "one row per client, not one in all";
    }

    // A field of another pipeline on a page header binds nothing and asks nothing.
    drop(header, "EMPRESA.RAZAO", QPointF(0, 0));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(w.model().reportTemplate().data.pipeline, QStringLiteral("CLIENTES"));
    // On the bound detail it asks; "no" keeps the binding and puts the field.
    drop(detail, "EMPRESA.RAZAO", QPointF(100, 2.5));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("CLIENTES")) && asked[0].contains(QStringLiteral("EMPRESA")));
    EXPECT_EQ(w.model().reportTemplate().data.pipeline, QStringLiteral("CLIENTES"));
    EXPECT_EQ(w.model().reportTemplate().data.detail.elements.size(), 2u);
    answer = true;
    drop(detail, "EMPRESA.RAZAO", QPointF(150, 2.5));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(w.model().reportTemplate().data.pipeline, QStringLiteral("EMPRESA"));
    w.model().undoStack().undo();
    EXPECT_EQ(w.model().reportTemplate().data.pipeline, QStringLiteral("CLIENTES"));
    EXPECT_EQ(w.model().reportTemplate().data.detail.elements.size(), 2u);

    // A double click in the field list puts the field on the chosen band, clear of the others.
    auto *tree = w.findChild<QTreeWidget *>();
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem *city = tree->findItems(QStringLiteral("CIDADE"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(city, nullptr);
    w.setCurrentBand(detail);
    const QRect cell = tree->visualItemRect(city);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
    const auto &els = w.model().reportTemplate().data.detail.elements;
    ASSERT_EQ(els.size(), 3u);
    EXPECT_EQ(els.back().text, QStringLiteral("[CLIENTES.CIDADE]"));
    for (size_t i = 0; i + 1 < els.size(); ++i)
        EXPECT_FALSE(els[i].rect.intersects(els.back().rect)) << els[i].name.toStdString();

    // Unbound again (undo to the start): the banner's drop-down binds it in one choice.
    while (w.model().undoStack().canUndo())
        w.model().undoStack().undo();
    EXPECT_TRUE(banner->isVisible());
    auto *bind = banner->findChild<QComboBox *>(QStringLiteral("ligarDetalhe"));
    ASSERT_NE(bind, nullptr);
    const int clientsAt = bind->findText(QStringLiteral("CLIENTES"));
    ASSERT_GT(clientsAt, 0);
    bind->setCurrentIndex(clientsAt);
    emit bind->activated(clientsAt);
    EXPECT_EQ(w.model().reportTemplate().data.pipeline, QStringLiteral("CLIENTES"));
    EXPECT_FALSE(banner->isVisible());
    w.model().undoStack().setClean();
}

namespace {

// The report host's pool as the program hands it over: a master, fourteen
// detail slots, six independent ones, the company and the text pipelines, of
// which a form fills a few. A slot the form did not fill has no fields, as a
// query never opened.
struct HostPool
{
    std::vector<std::unique_ptr<Pipeline>> owned;
    std::vector<Pipeline *> pipes;
    QStringList filled;
    HostPool()
    {
        const QList<FieldDef> columns {{QStringLiteral("CODIGO"), FieldType::Integer, 0},
                                       {QStringLiteral("NOME"), FieldType::String, 60},
                                       {QStringLiteral("VALOR"), FieldType::Currency, 0}};
        auto add = [&](const QString &name, bool withData) {
            owned.push_back(std::make_unique<MemoryPipeline>(name, withData ? columns : QList<FieldDef> {}));
            if (withData) filled << name;
        };
        add(QStringLiteral("CONTASRECEBIDAS"), true);
        for (const char *n : {"MOVCX", "Vazio2", "Vazio3", "Vazio4", "Vazio5", "Vazio6", "Pipe7", "Pipe8", "Pipe9",
                              "Pipe10", "Pipe101", "Pipe102", "PIPE13", "Pipe14"})
            add(QString::fromLatin1(n), QByteArray(n) == "MOVCX");
        for (const char *n : {"Vazio7", "Vazio8", "PipeId3", "PIPEID4", "PIPEID5", "PIPEID6"})
            add(QString::fromLatin1(n), false);
        add(QStringLiteral("Empresa"), true);
        owned.push_back(std::make_unique<TextPipeline>(QStringLiteral("PipeText"))); // no file given: not filled
        owned.push_back(std::make_unique<TextPipeline>(QStringLiteral("PipeText1"), QLatin1Char(';')));
        owned.push_back(std::make_unique<TextPipeline>(QStringLiteral("PipeDataCheque")));
        for (auto &p : owned)
            pipes.push_back(p.get());
    }
};

} // namespace

// Every new report starts with an unbound detail: the designer offers the
// filled pipelines in one drop-down, hides the spare empty ones, and whatever
// the template its window fits a 1,280 × 720 screen.
TEST(DesignerWindowSize, FitsA1280By720ScreenWithAnyTemplateAndOffersOnlyFilledPipelines)
{
    QTemporaryDir config, dir;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    HostPool host;
    ASSERT_EQ(host.pipes.size(), 25u);
    const QDir source(qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/resources/Relatorios"));
    const QStringList files = source.entryList({QStringLiteral("*.rtm")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 10) << source.path().toStdString();
    std::vector<std::pair<QString, ReportTemplate>> cases {{QStringLiteral("(novo)"), ReportTemplate::blank()}};
    for (const QString &f : files)
        cases.emplace_back(f, loadTemplate(source.filePath(f)));
    for (const auto &[name, t] : cases) {
        SCOPED_TRACE(name.toStdString());
        DesignerWindow w;
        w.setPipelines(host.pipes);
        w.openTemplate(t, dir.filePath(QStringLiteral("um nome de arquivo bem comprido para um relatório ") + name));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.layout()->activate();
        const QSize need = w.minimumSize().expandedTo(w.minimumSizeHint());
        EXPECT_LE(need.width(), 1280);
        EXPECT_LE(need.height(), 720 - 60) << "room for the title bar and the desktop's panel";

        QStringList tree;
        auto *fields = w.findChild<QTreeWidget *>();
        ASSERT_NE(fields, nullptr);
        for (int i = 0; i < fields->topLevelItemCount(); ++i)
            tree << fields->topLevelItem(i)->text(0);
        EXPECT_EQ(tree, host.filled) << "the spare empty pipelines are not listed";
        auto *banner = w.findChild<QFrame *>(QStringLiteral("semDados"));
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->findChildren<QPushButton *>().isEmpty()) << "one drop-down, not a button a pipeline";
        auto *bind = banner->findChild<QComboBox *>(QStringLiteral("ligarDetalhe"));
        ASSERT_NE(bind, nullptr);
        QStringList offered;
        for (int i = 1; i < bind->count(); ++i)
            offered << bind->itemText(i);
        EXPECT_EQ(offered, host.filled);
        EXPECT_EQ(banner->isVisible(), t.data.pipeline.isEmpty());
        w.model().undoStack().setClean();
    }
}

// The first time on a workstation the designer takes the whole screen; after
// that it opens with the size and panel widths the clerk left it with.
TEST(DesignerWindowSize, OpensMaximisedFirstThenAsItWasLeft)
{
    QTemporaryDir config, dir;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    HostPool host;
    QList<int> panels;
    {
        DesignerWindow w;
        w.setPipelines(host.pipes);
        w.openTemplate(ReportTemplate::blank(), dir.filePath(QStringLiteral("Lista.rtm")));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint) << "a window manager maximises only with it";
        w.setWindowState(Qt::WindowNoState);
        w.setGeometry(40, 30, 720, 520);
        auto *split = w.findChild<QSplitter *>(QStringLiteral("paineis"));
        ASSERT_NE(split, nullptr);
        split->setSizes({230, 260, 210});
        panels = split->sizes();
        w.reject(); // nothing changed: it closes without asking
    }
    DesignerWindow again;
    again.setPipelines(host.pipes);
    again.openTemplate(ReportTemplate::blank(), dir.filePath(QStringLiteral("Lista.rtm")));
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_FALSE(again.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(again.size(), QSize(720, 520));
    auto *split = again.findChild<QSplitter *>(QStringLiteral("paineis"));
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->sizes(), panels);
}

// A query the host opened and closes at the end of every run, as it does the
// company's: closed, it has no fields, and reading one fails with the host's message.
class ClosedAtEnd : public MemoryPipeline
{
public:
    using MemoryPipeline::MemoryPipeline;
    QList<FieldDef> fields() const override { return m_open ? MemoryPipeline::fields() : QList<FieldDef> {}; }
    void open() override { m_open = true; }
    void close() override { m_open = false; }
    bool eof() const override { return !m_open || MemoryPipeline::eof(); }
    QVariant value(const QString &field) const override
    {
        if (!m_open)
            throw ExpressionError(QStringLiteral("Campo \"%1\" não existe no pipeline \"%2\"").arg(field, name()));
        return MemoryPipeline::value(field);
    }

private:
    bool m_open = true;
};

// Pages show while they are made and the designer stays on screen behind: a
// second click on "Visualizar" then must not start another run, which closed
// the company's data under the first one ("Campo "RAZASOCIAL" não existe no pipeline "Empresa"").
TEST(DesignerPreview, ASecondClickDuringARunLeavesTheRunItsData)
{
    QTemporaryDir config, dir;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    ClosedAtEnd cash(QStringLiteral("CONTASRECEBIDAS"), {{QStringLiteral("NOME"), FieldType::String, 40}});
    ClosedAtEnd company(QStringLiteral("Empresa"), {{QStringLiteral("RAZASOCIAL"), FieldType::String, 60}});
    for (int i = 0; i < 12000; ++i) // long enough for the click to come while it runs
        cash.addRow({QStringLiteral("Cliente %1").arg(i)});
    company.addRow({QStringLiteral("Velmora Ltda")});
    ReportTemplate t = ReportTemplate::blank();
    t.pageHeader->elements.push_back(text(QStringLiteral("[Empresa.RAZASOCIAL]"), 0, 0, 100, 5));
    t.data.pipeline = QStringLiteral("CONTASRECEBIDAS");
    t.data.detail.elements.push_back(text(QStringLiteral("[CONTASRECEBIDAS.NOME]"), 0, 0, 80, 5));
    t.summary = band(BandKind::Summary, 6, {text(QStringLiteral("Fim: [Empresa.RAZASOCIAL]"), 0, 0, 100, 5)});
    DesignerWindow w;
    w.setPipelines({&cash, &company});
    w.openTemplate(t, dir.filePath(QStringLiteral("Caixa.rtm")));
    QStringList warned;
    w.warn = [&](const QString &m) { warned << m; };
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto *bar = w.findChild<QToolBar *>();
    ASSERT_NE(bar, nullptr);
    QWidget *showButton = nullptr;
    for (QAction *a : bar->actions())
        if (a->objectName() == QStringLiteral("visualizar")) showButton = bar->widgetForAction(a);
    ASSERT_NE(showButton, nullptr);

    int previews = 0;
    bool clickedAgain = false;
    std::vector<QStringList> pages;
    auto *watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, watch, [&, watch] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *p = qobject_cast<PreviewWindow *>(top);
            if (!p || !p->isVisible() || !p->report()) continue;
            if (!p->report()->complete) {
                if (!clickedAgain) { // the clerk clicks again, from the event loop as a click comes
                    clickedAgain = true;
                    QTimer::singleShot(0, showButton, [showButton] { QTest::mouseClick(showButton, Qt::LeftButton); });
                }
                continue;
            }
            if (p->property("seen").toBool()) continue;
            p->setProperty("seen", true);
            ++previews;
            for (int i = 0; i < p->pageCount(); ++i)
                pages.push_back(lines(*p->report(), i));
            p->close();
        }
    });
    watch->start(0);
    QTest::mouseClick(showButton, Qt::LeftButton);
    QTest::qWait(50);
    watch->stop();
    delete watch;
    EXPECT_TRUE(clickedAgain) << "the second click came while the pages were being made";
    EXPECT_TRUE(warned.isEmpty()) << warned.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(previews, 1);
    ASSERT_GT(pages.size(), 2u);
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Velmora Ltda"))) << "page " << i + 1;
    EXPECT_TRUE(pages[pages.size() - 2].contains(QStringLiteral("Cliente 11999")) ||
                pages.back().contains(QStringLiteral("Cliente 11999")))
            << "every row";
    EXPECT_TRUE(pages.back().contains(QStringLiteral("Fim: Velmora Ltda")));
}

// Thumbnails of the pages sit one below the other, each in its own place,
// also when their pictures arrive after the rows were laid out.
TEST(Preview, ThumbnailsDoNotOverlap)
{
    MemoryPipeline rows(QStringLiteral("L"), {{QStringLiteral("N"), FieldType::Integer, 0}});
    for (int i = 0; i < 150; ++i)
        rows.addRow({i});
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("L");
    t.data.detail = band(BandKind::Detail, 5, {text(QStringLiteral("Linha [L.N]"), 0, 0, 50, 5)});
    PreviewWindow w;
    w.setWindowState(Qt::WindowNoState);
    w.resize(900, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Engine e(t, {&rows});
    w.runEngine(e);
    ASSERT_EQ(w.pageCount(), 3);
    QApplication::processEvents();
    auto *thumbs = w.findChild<QListWidget *>();
    ASSERT_NE(thumbs, nullptr);
    ASSERT_EQ(thumbs->count(), 3);
    for (int i = 0; i < thumbs->count(); ++i) {
        const QRect r = thumbs->visualItemRect(thumbs->item(i));
        EXPECT_FALSE(thumbs->item(i)->icon().isNull()) << i + 1;
        EXPECT_GE(r.height(), thumbs->iconSize().height()) << "page " << i + 1 << " has room for its picture";
        if (i > 0) {
            const QRect before = thumbs->visualItemRect(thumbs->item(i - 1));
            EXPECT_FALSE(r.intersects(before)) << "page " << i << " and page " << i + 1;
            EXPECT_GE(r.top(), before.bottom()) << "page " << i + 1 << " below page " << i;
        }
    }
}

// The menus and tool bar a clerk finds: every command with a picture and a tip,
// a tool bar that fits a 1366-pixel screen, zoom, keys, and Inserir › Campo.
TEST(DesignerCommands, MenusToolBarZoomAndKeys)
{
    QTemporaryDir config, dir;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    MemoryPipeline clients(QStringLiteral("CLIENTES"), {{QStringLiteral("NOME"), FieldType::String, 40}});
    DesignerWindow w;
    w.setPipelines({&clients});
    w.openTemplate(ReportTemplate::blank(), dir.filePath(QStringLiteral("Lista.rtm")));
    w.setWindowState(Qt::WindowNoState);
    w.resize(1366, 740);
    w.show();
    QApplication::setActiveWindow(&w); // shortcuts go to the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.setZoom(1.0);
    DesignerModel &m = w.model();
    m.preferences().snapToGrid = true;
    m.preferences().gridSize = 2.5;
    const QString detail = m.reportTemplate().data.detail.name;

    auto *menus = w.findChild<QMenuBar *>();
    ASSERT_NE(menus, nullptr);
    QStringList titles;
    for (QAction *a : menus->actions())
        titles << a->text().remove(QLatin1Char('&'));
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Arquivo"), QStringLiteral("Editar"), QStringLiteral("Inserir"),
                                    QStringLiteral("Relatório"), QStringLiteral("Exibir")}));
    auto *bar = w.findChild<QToolBar *>();
    ASSERT_NE(bar, nullptr);
    for (QAction *a : bar->actions()) {
        if (a->isSeparator() || qobject_cast<QWidgetAction *>(a)) continue;
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        EXPECT_FALSE(a->toolTip().isEmpty()) << a->text().toStdString();
        QWidget *button = bar->widgetForAction(a);
        ASSERT_NE(button, nullptr) << a->text().toStdString();
        EXPECT_TRUE(button->isVisible()) << a->text().toStdString() << ": pushed into the overflow menu";
    }
    EXPECT_LE(bar->sizeHint().width(), 1366);

    // Zoom from 50 % to 400 %: the page grows with it and stops at the ends.
    const int at100 = w.canvas()->width();
    auto *zoomBox = w.findChild<QComboBox *>(QStringLiteral("zoom"));
    ASSERT_NE(zoomBox, nullptr);
    const int i200 = zoomBox->findText(QStringLiteral("200 %"));
    ASSERT_GE(i200, 0);
    zoomBox->setCurrentIndex(i200);
    emit zoomBox->activated(i200);
    EXPECT_DOUBLE_EQ(w.zoom(), 2.0);
    EXPECT_NEAR(w.canvas()->width() - 64, 2 * (at100 - 64), 4);
    QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(w.zoom(), 3.0) << "the next level";
    EXPECT_EQ(zoomBox->currentText(), QStringLiteral("300 %"));
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(w.zoom(), 4.0);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&w, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(w.zoom(), 0.5);
    w.setZoom(1.0);

    // Inserir › Campo › CLIENTES › NOME puts the field on the chosen band and binds the detail.
    QMenu *insert = nullptr;
    for (QAction *a : menus->actions())
        if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Inserir")) insert = a->menu();
    ASSERT_NE(insert, nullptr);
    QAction *field = nullptr;
    for (QAction *a : insert->actions())
        if (a->text() == QStringLiteral("Campo") && a->menu())
            for (QAction *p : a->menu()->actions())
                if (p->text() == QStringLiteral("CLIENTES") && p->menu()) field = p->menu()->actions().value(0);
    ASSERT_NE(field, nullptr);
    w.setCurrentBand(detail);
    field->trigger();
    ASSERT_EQ(m.reportTemplate().data.detail.elements.size(), 1u);
    EXPECT_EQ(m.reportTemplate().data.pipeline, QStringLiteral("CLIENTES"));
    const QString name = m.reportTemplate().data.detail.elements[0].name;

    // Arrows move by one grid step; Shift+arrows resize; Ctrl+A takes the whole band.
    m.select({name});
    const QRectF before = m.element(name)->rect;
    w.canvas()->setFocus();
    QTest::keyClick(w.canvas(), Qt::Key_Right);
    QTest::keyClick(w.canvas(), Qt::Key_Down);
    EXPECT_EQ(m.element(name)->rect.topLeft(), before.topLeft() + QPointF(2.5, 2.5));
    QTest::keyClick(w.canvas(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w.canvas(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(m.element(name)->rect.size(), before.size() + QSizeF(2.5, -2.5));
    EXPECT_EQ(m.element(name)->rect.topLeft(), before.topLeft() + QPointF(2.5, 2.5)) << "the corner stays";
    const QString other = m.insertElement(detail, ElementKind::Rect, QRectF(100, 0, 10, 5));
    m.select({});
    w.canvas()->setFocus();
    QTest::keyClick(w.canvas(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(m.selection(), (QStringList {name, other}));
    QTest::keyClick(w.canvas(), Qt::Key_Delete);
    EXPECT_TRUE(m.reportTemplate().data.detail.elements.empty());
    QTest::keyClick(w.canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m.reportTemplate().data.detail.elements.size(), 2u);
    QTest::keyClick(w.canvas(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(m.reportTemplate().data.detail.elements.empty());
    m.undoStack().setClean();
}

// Bands of nested sections are added and removed like the main ones, and a
// group's expression and options are edited from its header.
TEST_F(DesignerFixture, BandsAndGroupsOfNestedSections)
{
    const QString sub =
            model->addSubDetail(detail, QStringLiteral("PARCELAS"), QStringLiteral("COD"), QStringLiteral("COD"));
    const QString subHeader = model->addBand(BandKind::ColumnHeader, sub);
    ASSERT_FALSE(subHeader.isEmpty());
    EXPECT_EQ(model->sectionOf(sub)->header->name, subHeader);
    EXPECT_FALSE(model->reportTemplate().data.header.has_value()) << "not the main section's";
    EXPECT_EQ(model->sectionOfBand(subHeader), model->sectionOf(sub));
    const QString subGroup = model->addGroup(QStringLiteral("[PARCELAS.ANO]"), subHeader);
    ASSERT_EQ(model->sectionOf(sub)->groups.size(), 1u);
    EXPECT_TRUE(model->reportTemplate().data.groups.empty());
    const QString mainGroup = model->addGroup(QStringLiteral("[CLIENTES.CIDADE]"));
    ASSERT_EQ(model->reportTemplate().data.groups.size(), 1u);

    model->setGroupProperty(mainGroup, QStringLiteral("expression"), QStringLiteral("[CLIENTES.UF]"));
    model->setGroupProperty(mainGroup, QStringLiteral("startNewPage"), true);
    model->setGroupProperty(subGroup, QStringLiteral("keepTogether"), true);
    model->setGroupProperty(mainGroup, QStringLiteral("expression"), QStringLiteral("  ")); // refused
    const Group &g = model->reportTemplate().data.groups[0];
    EXPECT_EQ(g.expression, QStringLiteral("[CLIENTES.UF]"));
    EXPECT_TRUE(g.startNewPage);
    EXPECT_TRUE(model->sectionOf(sub)->groups[0].keepTogether);
    EXPECT_EQ(model->bandCaption(mainGroup).toStdString(), "Cabeçalho de grupo — [CLIENTES.UF]");

    // Removing: the group goes with its last band, the nested detail with its section, never the main detail.
    const QString subFooter = model->sectionOf(sub)->groups[0].footer->name;
    model->removeBand(subGroup);
    EXPECT_EQ(model->sectionOf(sub)->groups.size(), 1u);
    model->removeBand(subFooter);
    EXPECT_TRUE(model->sectionOf(sub)->groups.empty());
    model->removeBand(sub);
    EXPECT_EQ(model->sectionOf(sub), nullptr);
    EXPECT_FALSE(model->bandNames().contains(subHeader));
    const int steps = model->undoStack().count();
    model->removeBand(detail);
    EXPECT_EQ(model->undoStack().count(), steps);
    EXPECT_TRUE(model->bandNames().contains(detail));
    model->undoStack().undo();
    EXPECT_NE(model->sectionOf(sub), nullptr);
}

// A clerk's session through the window's own controls, from the blank A4
// template to a saved list of clients grouped by city with a total per city
// and "Página [Page] de [Pages]"; the saved file then prints through the engine.
TEST(DesignerSession, AGroupedListOfClientsMadeWithTheMouse)
{
    QTemporaryDir config, dir;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString file = dir.filePath(QStringLiteral("Clientes por Cidade.rtm"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VELMORA_SOURCE_DIR") +
                                    QStringLiteral("/resources/Relatorios/RELPADRAO A4.rtm"),
                            file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    MemoryPipeline clients(QStringLiteral("CLIENTES"),
                           {{QStringLiteral("NOME"), FieldType::String, 40},
                            {QStringLiteral("CIDADE"), FieldType::String, 30},
                            {QStringLiteral("VALOR"), FieldType::Float, 0}},
                           {{QStringLiteral("Ana"), QStringLiteral("Natal"), 100.5},
                            {QStringLiteral("Caio"), QStringLiteral("Natal"), 1000.0},
                            {QStringLiteral("Eva"), QStringLiteral("Natal"), 3.0},
                            {QStringLiteral("Bia"), QStringLiteral("Recife"), 20.0},
                            {QStringLiteral("Davi"), QStringLiteral("Recife"), 5.25}});
    DesignerWindow w;
    w.setPipelines({&clients});
    w.openTemplate(loadTemplate(file), file);
    w.setWindowState(Qt::WindowNoState);
    w.resize(1366, 740);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.setZoom(1.0);
    QStringList warned;
    w.warn = [&](const QString &t) { warned << t; };
    const DesignerModel &m = w.model(); // read only: every change below goes through the window
    auto *bar = w.findChild<QToolBar *>();
    auto *props = w.findChild<QTableWidget *>();
    auto *tree = w.findChild<QTreeWidget *>();
    ASSERT_TRUE(bar && props && tree);
    const auto tool = [&](const char *name) {
        for (QAction *a : bar->actions())
            if (a->objectName() == QLatin1String(name)) {
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                return;
            }
        FAIL() << name;
    };
    const auto drop = [&](const QString &band, const char *field, QPointF mm) {
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-velmora-field"), field);
        const QPoint at = w.canvasPoint(band, mm);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.canvas(), &enter);
        QDropEvent d(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.canvas(), &d);
    };
    const auto row = [&](const char *key) {
        for (int r = 0; r < props->rowCount(); ++r)
            if (props->item(r, 0)->data(Qt::UserRole).toString() == QLatin1String(key)) return r;
        return -1;
    };
    const auto chooseFormat = [&](const char *format) {
        auto *combo = props->cellWidget(row("format"), 1)->findChild<QComboBox *>();
        const int i = combo->findText(QString::fromUtf8(format));
        combo->setCurrentIndex(i);
        emit combo->activated(i);
        QApplication::processEvents();
    };
    const auto writeContent = [&](const QString &text) {
        bool done = false;
        typeInTextDialog(text, QDialogButtonBox::Ok, done);
        const QPoint at = props->visualItemRect(props->item(row("text"), 1)).center();
        QTest::mouseClick(props->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(props->viewport(), Qt::LeftButton, {}, at);
        for (int i = 0; i < 300 && !done; ++i)
            QTest::qWait(10);
        ASSERT_TRUE(done);
    };
    const QString detail = m.reportTemplate().data.detail.name;
    const QString footer = m.reportTemplate().pageFooter->name;

    // The detail: names and values dragged from the field list; the first one binds the band.
    drop(detail, "CLIENTES.NOME", QPointF(0, 2.5));
    drop(detail, "CLIENTES.VALOR", QPointF(120, 2.5));
    chooseFormat("###,##0.00");
    EXPECT_EQ(m.reportTemplate().data.pipeline, QStringLiteral("CLIENTES"));

    // A group per city, chosen from the offered fields; its header gets the city by double click.
    answerDialog(QStringLiteral("Novo grupo"), [](QDialog &d) {
        auto *combo = d.findChild<QComboBox *>();
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(combo->findText(QStringLiteral("[CLIENTES.CIDADE]")));
        d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    tool("grupo");
    ASSERT_EQ(m.reportTemplate().data.groups.size(), 1u);
    const Group &group = m.reportTemplate().data.groups[0];
    EXPECT_EQ(group.expression, QStringLiteral("[CLIENTES.CIDADE]"));
    EXPECT_EQ(w.currentBand(), group.header->name);
    QTreeWidgetItem *city = tree->findItems(QStringLiteral("CIDADE"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    const QPoint cityAt = tree->visualItemRect(city).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cityAt);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cityAt);
    ASSERT_EQ(group.header->elements.size(), 1u);

    // The group's total: a text placed with the text tool on the group footer, written in the content editor.
    tool("texto");
    QTest::mouseClick(w.canvas(), Qt::LeftButton, {}, w.canvasPoint(group.footer->name, QPointF(120, 2.5)));
    ASSERT_EQ(m.reportTemplate().data.groups[0].footer->elements.size(), 1u);
    writeContent(QStringLiteral("[Sum(CLIENTES.VALOR, Group)]"));
    chooseFormat("###,##0.00");

    // "Página [Page] de [Pages]" on the page footer.
    tool("texto");
    QTest::mouseClick(w.canvas(), Qt::LeftButton, {}, w.canvasPoint(footer, QPointF(0, 2.5)));
    writeContent(QStringLiteral("Página [Page] de [Pages]"));

    // Preview, then save with Ctrl+S.
    int previewPages = -1;
    QStringList previewText;
    auto *watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, watch, [&, watch] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<PreviewWindow *>(top);
                p && p->isVisible() && p->report() && p->report()->complete) {
                previewPages = p->pageCount();
                previewText = lines(*p->report(), 0);
                watch->stop();
                watch->deleteLater();
                p->close();
            }
    });
    watch->start(10);
    tool("visualizar");
    EXPECT_EQ(previewPages, 1);
    EXPECT_TRUE(previewText.contains(QStringLiteral("1.103,50")));
    QApplication::setActiveWindow(&w); // back from the preview
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(m.isModified());
    EXPECT_TRUE(warned.isEmpty()) << warned.join(QLatin1Char('\n')).toStdString();

    // The saved file prints every client under its city, with the totals and the page line.
    Engine engine(loadTemplate(file), {&clients});
    EXPECT_EQ(allLines(*engine.run()),
              (QStringList {QStringLiteral("Natal"), QStringLiteral("Ana"), QStringLiteral("100,50"),
                            QStringLiteral("Caio"), QStringLiteral("1.000,00"), QStringLiteral("Eva"),
                            QStringLiteral("3,00"), QStringLiteral("1.103,50"), QStringLiteral("Recife"),
                            QStringLiteral("Bia"), QStringLiteral("20,00"), QStringLiteral("Davi"),
                            QStringLiteral("5,25"), QStringLiteral("25,25"), QStringLiteral("Página 1 de 1")}));
}

// The right button on the bands: the element's and the band's commands.
TEST_F(DesignerFixture, ContextMenuOnBandsAndElements)
{
    DesignerWindow w;
    w.openTemplate(model->reportTemplate(), model->fileName());
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    DesignerModel &m = w.model();
    // Opens the menu at a point of a band and picks `item` in it; tells whether it was there and enabled.
    const auto pick = [&](const QString &band, QPointF mm, const QString &item) {
        int found = -1; // -1 not there, 0 disabled, 1 chosen
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction *a : menu->actions())
                if (a->text() == item) {
                    found = a->isEnabled() ? 1 : 0;
                    if (a->isEnabled()) {
                        menu->setActiveAction(a);
                        QTest::keyClick(menu, Qt::Key_Return);
                        return;
                    }
                }
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        const QPoint at = w.canvasPoint(band, mm);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, w.canvas()->mapToGlobal(at));
        QApplication::sendEvent(w.canvas(), &e);
        return found;
    };
    EXPECT_EQ(pick(detail, QPointF(100, 5), QStringLiteral("Inserir cabeçalho de coluna")), 1);
    ASSERT_TRUE(m.reportTemplate().data.header.has_value());
    const QString columnHeader = m.reportTemplate().data.header->name;
    EXPECT_EQ(w.currentBand(), columnHeader);
    EXPECT_EQ(pick(columnHeader, QPointF(50, 2), QStringLiteral("Excluir esta faixa")), 1);
    EXPECT_FALSE(m.reportTemplate().data.header.has_value());
    EXPECT_EQ(pick(detail, QPointF(50, 2), QStringLiteral("Excluir esta faixa")), 0) << "the main detail stays";
    EXPECT_EQ(pick(detail, QPointF(50, 2), QStringLiteral("Inserir cabeçalho de coluna")), 1);

    const QString text = m.insertElement(detail, ElementKind::Text, QRectF(10, 2.5, 30, 5));
    m.select({});
    EXPECT_EQ(pick(detail, QPointF(20, 4), QStringLiteral("Excluir")), 1);
    EXPECT_EQ(m.element(text), nullptr);
    EXPECT_EQ(pick(header, QPointF(20, 4), QStringLiteral("Inserir grupo aqui...")), -1)
            << "the page header belongs to no data";
    m.undoStack().setClean();
}

// The page dialog speaks of papers in the user's words and sets the page as one undo step.
TEST_F(DesignerFixture, TheVerticalRulerCountsCentimetresFromTheTopOfEachBand)
{
    model->setBandProperty(header, QStringLiteral("height"), 13.0);
    model->setBandProperty(detail, QStringLiteral("height"), 25.0);
    DesignerWindow w;
    w.openTemplate(model->reportTemplate(), model->fileName());
    w.setZoom(1);
    w.show();
    QApplication::processEvents();
    const QImage shot = w.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The labels sit left of the ticks, on the line they name.
    const auto label = [&](const QString &band, double mm) {
        const int y = w.canvasPoint(band, QPointF(0, mm)).y();
        return shot.copy(QRect(0, y - 6, 13, 12));
    };
    const auto inked = [](const QImage &img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) return true;
        return false;
    };
    struct Case
    {
        QString band;
        double mm;
        bool labelled;
    };
    const Case cases[] = {
            {header, 0, true},  {header, 5, false}, {header, 10, true},  {detail, 0, true},
            {detail, 5, false}, {detail, 10, true}, {detail, 15, false}, {detail, 20, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.band + QLatin1Char(' ') + QString::number(c.mm)).toStdString());
        EXPECT_EQ(inked(label(c.band, c.mm)), c.labelled);
    }
    EXPECT_EQ(label(header, 0), label(detail, 0)) << "each band starts at 0";
    EXPECT_EQ(label(header, 10), label(detail, 10));
    EXPECT_NE(label(detail, 0), label(detail, 10));
    EXPECT_NE(label(detail, 10), label(detail, 20));
}

TEST_F(DesignerFixture, PageSetupInPortuguese)
{
    DesignerWindow w;
    w.openTemplate(model->reportTemplate(), model->fileName());
    w.show();
    QStringList papers;
    answerDialog(QStringLiteral("Configurar página"), [&](QDialog &d) {
        const auto boxes = d.findChildren<QComboBox *>();
        ASSERT_EQ(boxes.size(), 2);
        for (int i = 0; i < boxes[0]->count(); ++i)
            papers << boxes[0]->itemText(i);
        boxes[0]->setCurrentIndex(boxes[0]->findText(QStringLiteral("Ofício")));
        boxes[1]->setCurrentIndex(boxes[1]->findText(QStringLiteral("Retrato")));
        d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    const int steps = w.model().undoStack().count();
    w.editPage();
    EXPECT_EQ(papers,
              (QStringList {QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A5"), QStringLiteral("Carta"),
                            QStringLiteral("Ofício"), QStringLiteral("Personalizado")}));
    EXPECT_EQ(w.model().reportTemplate().page.paper, Paper::Legal);
    EXPECT_EQ(w.model().reportTemplate().page.orientation, Orientation::Portrait);
    EXPECT_EQ(w.model().undoStack().count(), steps + 1);
    w.model().undoStack().setClean();
}

// The designer's property editor: every property in Portuguese with an editor
// of its type, and those editors changing the template through the window.
#include "reportengine/Designer.h"
#include "reportengine/DesignerProperties.h"
#include "reportengine/Pipeline.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace report;

namespace {

// The editor each property must get, written out here apart from the
// designer's own table so that a property with the wrong editor shows.
enum class Expect { Item, Line, Condition, Check, Combo, Font, Mm, Pt, Count, Colour, Format, Borders, Field, File };

// Tests the designer's property table, one row per property: column 0 holds the Portuguese label
// with the key in Qt::UserRole, and column 1 holds the editor widget. expectedEditors lists, apart
// from the designer's own tables, which editor each key must get. The PropertyEditor fixture opens
// a DesignerWindow on a template with every kind of band, a group and a nested sub-detail, and two
// pipelines to offer. Its helpers find a row's editor by key and let queued events run after each
// change. The tests check labels and editor types for each kind of element and band, drive each
// editor the way a user would and read the result back from DesignerModel, check that numbers show
// a decimal comma only inside the table, and check the width of the label column.
const std::map<QString, Expect> &expectedEditors()
{
    static const std::map<QString, Expect> m = {
            {QStringLiteral("name"), Expect::Line},
            {QStringLiteral("imageFile"), Expect::File},
            {QStringLiteral("masterFields"), Expect::Line},
            {QStringLiteral("detailFields"), Expect::Line},
            {QStringLiteral("visibleWhen"), Expect::Condition},
            {QStringLiteral("band"), Expect::Item},
            {QStringLiteral("groupExpression"), Expect::Condition},
            {QStringLiteral("groupKeepTogether"), Expect::Check},
            {QStringLiteral("groupStartNewPage"), Expect::Check},
            {QStringLiteral("groupRepeatHeader"), Expect::Check},
            {QStringLiteral("format"), Expect::Format},
            {QStringLiteral("style"), Expect::Combo},
            {QStringLiteral("hAlign"), Expect::Combo},
            {QStringLiteral("vAlign"), Expect::Combo},
            {QStringLiteral("direction"), Expect::Combo},
            {QStringLiteral("scale"), Expect::Combo},
            {QStringLiteral("pipeline"), Expect::Combo},
            {QStringLiteral("fontFamily"), Expect::Font},
            {QStringLiteral("fontSize"), Expect::Pt},
            {QStringLiteral("x"), Expect::Mm},
            {QStringLiteral("y"), Expect::Mm},
            {QStringLiteral("width"), Expect::Mm},
            {QStringLiteral("height"), Expect::Mm},
            {QStringLiteral("borderWidth"), Expect::Mm},
            {QStringLiteral("columnSpacing"), Expect::Mm},
            {QStringLiteral("columns"), Expect::Count},
            {QStringLiteral("textColor"), Expect::Colour},
            {QStringLiteral("fill"), Expect::Colour},
            {QStringLiteral("borderColor"), Expect::Colour},
            {QStringLiteral("borders"), Expect::Borders},
            {QStringLiteral("bold"), Expect::Check},
            {QStringLiteral("italic"), Expect::Check},
            {QStringLiteral("underline"), Expect::Check},
            {QStringLiteral("canGrow"), Expect::Check},
            {QStringLiteral("canShrink"), Expect::Check},
            {QStringLiteral("wordWrap"), Expect::Check},
            {QStringLiteral("keepTogether"), Expect::Check},
            {QStringLiteral("startNewPage"), Expect::Check},
            {QStringLiteral("repeatHeader"), Expect::Check},
            {QStringLiteral("printOnFirstPage"), Expect::Check},
            {QStringLiteral("printOnLastPage"), Expect::Check},
    };
    return m;
}

// The fixture's template gains title, summary, column header and column footer bands. With the
// page header, page footer and detail it already has, plus the group added below, every kind of
// band is present.
class PropertyEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        ReportTemplate t = ReportTemplate::blank();
        t.title = Band {};
        t.title->kind = BandKind::Title;
        t.summary = Band {};
        t.summary->kind = BandKind::Summary;
        t.data.header = Band {};
        t.data.header->kind = BandKind::ColumnHeader;
        t.data.footer = Band {};
        t.data.footer->kind = BandKind::ColumnFooter;
        w = std::make_unique<DesignerWindow>();
        w->setPipelines({&clients, &company});
        w->openTemplate(t, dir.filePath(QStringLiteral("Lista.rtm")));
        detail = w->model().reportTemplate().data.detail.name;
        // Adding a group adds its header and footer bands. The header's caption is checked later
        // against the group's expression.
        w->model().addGroup(QStringLiteral("[CLIENTES.CIDADE]"));
        // A sub-detail with no pipeline or linking fields. It is the only band expected to show
        // masterFields.
        nested = w->model().addSubDetail(detail, QString(), QString(), QString());
        w->show();
        props = w->findChild<QTableWidget *>();
        ASSERT_NE(props, nullptr);
    }
    // Marks the undo stack clean before the window is destroyed, so the window is torn down with
    // its edits counted as saved.
    void TearDown() override { w->model().undoStack().setClean(); }

    // Key of each row, and the editor of a row by its key.
    QStringList keys() const
    {
        // Collects the key stored in Qt::UserRole of each label cell, in row order.
        QStringList out;
        for (int r = 0; r < props->rowCount(); ++r)
            out << props->item(r, 0)->data(Qt::UserRole).toString();
        return out;
    }
    // Returns −1 when the selection shows no such property.
    int row(const QString &key) const { return int(keys().indexOf(key)); }
    template<class T>
    T *editor(const QString &key) const
    {
        // Returns the cell widget itself when it is a T, otherwise the first descendant of type T.
        // Returns nullptr when the row or the widget is missing, so tests can ASSERT on it.
        const int r = row(key);
        if (r < 0) return nullptr;
        QWidget *cell = props->cellWidget(r, 1);
        if (!cell) return nullptr;
        if (auto *t = qobject_cast<T *>(cell)) return t;
        return cell->findChild<T *>();
    }
    static void settle()
    {
        // Three rounds of events, since an edit can queue the model's change and then the table's
        // refill as separate events.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    QTemporaryDir config, dir;
    // CLIENTES and EMPRESA are given to the window, so their fields fill the field drop-downs and
    // their names fill the pipeline drop-down.
    MemoryPipeline clients {
            QStringLiteral("CLIENTES"),
            {{QStringLiteral("NOME"), FieldType::String, 40}, {QStringLiteral("CIDADE"), FieldType::String, 30}}};
    MemoryPipeline company {QStringLiteral("EMPRESA"), {{QStringLiteral("RAZAO"), FieldType::String, 40}}};
    std::unique_ptr<DesignerWindow> w;
    QTableWidget *props = nullptr;
    QString detail, nested;
};

} // namespace

TEST_F(PropertyEditor, EveryPropertyOfEveryKindHasAPortugueseLabelAndAnEditorOfItsType)
{
    DesignerModel &m = w->model();
    // Every element kind shows these, plus the border properties listed next.
    const QStringList common {QStringLiteral("name"),  QStringLiteral("x"),      QStringLiteral("y"),
                              QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("visibleWhen")};
    const QStringList boxLook {QStringLiteral("borderWidth"), QStringLiteral("borderColor")};
    struct ElementCase
    {
        ElementKind kind;
        QStringList keys; // everything the model edits for that kind
    };
    const ElementCase elements[] = {
            {ElementKind::Text,
             common + boxLook +
                     QStringList {QStringLiteral("text"), QStringLiteral("format"), QStringLiteral("style"),
                                  QStringLiteral("fontFamily"), QStringLiteral("fontSize"), QStringLiteral("bold"),
                                  QStringLiteral("italic"), QStringLiteral("underline"), QStringLiteral("hAlign"),
                                  QStringLiteral("vAlign"), QStringLiteral("textColor"), QStringLiteral("fill"),
                                  QStringLiteral("canGrow"), QStringLiteral("canShrink"), QStringLiteral("wordWrap"),
                                  QStringLiteral("borders")}},
            {ElementKind::Line, common + boxLook + QStringList {QStringLiteral("direction")}},
            {ElementKind::Rect, common + boxLook + QStringList {QStringLiteral("fill")}},
            {ElementKind::Image,
             common + boxLook +
                     QStringList {QStringLiteral("text"), QStringLiteral("imageFile"), QStringLiteral("scale")}},
    };
    // Checks each row's label and editor against expectedEditors, and returns the keys shown
    // through shown. A label must not be empty, must not be the key, and must not contain a
    // lowercase letter followed by an uppercase one, which a camelCase key would.
    auto checkRows = [&](const QString &what, QStringList &shown) {
        shown = keys();
        for (int r = 0; r < props->rowCount(); ++r) {
            const QString key = shown[r];
            const QString label = props->item(r, 0)->text();
            SCOPED_TRACE((what + QLatin1Char(' ') + key).toStdString());
            EXPECT_FALSE(label.isEmpty());
            EXPECT_NE(label, key) << "shown under the file's own name";
            EXPECT_FALSE(label.contains(QRegularExpression(QStringLiteral("[a-z][A-Z]")))) << label.toStdString();
            QWidget *cell = props->cellWidget(r, 1);
            // For the text element the content has no cell widget, because it opens the expression
            // editor instead. This relies on that kind's label starting with "Texto".
            if (key == QLatin1String("text") && what.startsWith(QLatin1String("Texto"))) {
                EXPECT_EQ(cell, nullptr) << "the content opens the expression editor";
                continue;
            }
            ASSERT_TRUE(key == QLatin1String("text") || expectedEditors().count(key))
                    << "a property this test does not know";
            // The other element with a "text" is the picture: its field.
            const Expect want = key == QLatin1String("text") ? Expect::Field : expectedEditors().at(key);
            switch (want) {
            case Expect::Item:
                EXPECT_EQ(cell, nullptr);
                EXPECT_FALSE(props->item(r, 1)->flags() & Qt::ItemIsEditable);
                break;
            case Expect::Line:
                EXPECT_NE(qobject_cast<QLineEdit *>(cell), nullptr);
                break;
            case Expect::Condition:
                ASSERT_NE(cell, nullptr);
                EXPECT_NE(cell->findChild<QLineEdit *>(), nullptr);
                EXPECT_NE(cell->findChild<QToolButton *>(QStringLiteral("editarExpressao")), nullptr);
                break;
            case Expect::Check:
                EXPECT_NE(qobject_cast<QCheckBox *>(cell), nullptr);
                break;
            case Expect::Combo: {
                auto *c = qobject_cast<QComboBox *>(cell);
                ASSERT_NE(c, nullptr);
                EXPECT_FALSE(c->isEditable());
                // Pipeline and style lists show names as they are. Every other choice must show
                // text different from the value stored, except Horizontal and Vertical, which are
                // the same in both languages.
                const bool names = key == QLatin1String("pipeline") || key == QLatin1String("style");
                for (int i = 0; i < c->count(); ++i) {
                    const QString v = c->itemData(i).toString();
                    // "Horizontal" and "Vertical" are Portuguese too.
                    if (!names && v != QLatin1String("Horizontal") && v != QLatin1String("Vertical")) {
                        EXPECT_NE(c->itemText(i), v) << "a value left in English";
                    }
                }
                break;
            }
            case Expect::Font:
                EXPECT_NE(qobject_cast<QFontComboBox *>(cell), nullptr);
                break;
            case Expect::Mm:
            case Expect::Pt: {
                auto *s = qobject_cast<QDoubleSpinBox *>(cell);
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(s->suffix(), want == Expect::Mm ? QStringLiteral(" mm") : QStringLiteral(" pt"));
                break;
            }
            case Expect::Count:
                EXPECT_NE(qobject_cast<QSpinBox *>(cell), nullptr);
                break;
            case Expect::Colour:
                ASSERT_NE(cell, nullptr);
                EXPECT_NE(cell->findChild<QPushButton *>(QStringLiteral("pickColour")), nullptr);
                break;
            case Expect::Format: {
                ASSERT_NE(cell, nullptr);
                auto *c = cell->findChild<QComboBox *>();
                ASSERT_NE(c, nullptr);
                EXPECT_TRUE(c->isEditable()) << "takes typed formats too";
                for (const char *f : {"###,##0.00", "R$ ###,##0.00", "dd/mm/yyyy", "dddd, d 'de' mmmm 'de' yyyy"})
                    EXPECT_GE(c->findText(QString::fromUtf8(f)), 0) << f;
                EXPECT_NE(cell->findChild<QLabel *>(QStringLiteral("formatSample")), nullptr);
                break;
            }
            case Expect::Field: {
                auto *c = qobject_cast<QComboBox *>(cell);
                ASSERT_NE(c, nullptr);
                EXPECT_TRUE(c->isEditable()) << "takes a typed field too";
                for (const char *f : {"[CLIENTES.NOME]", "[CLIENTES.CIDADE]", "[EMPRESA.RAZAO]"})
                    EXPECT_GE(c->findText(QString::fromUtf8(f)), 0) << f;
                break;
            }
            case Expect::File:
                ASSERT_NE(cell, nullptr);
                EXPECT_NE(cell->findChild<QLineEdit *>(), nullptr);
                EXPECT_NE(cell->findChild<QToolButton *>(QStringLiteral("escolherArquivo")), nullptr);
                break;
            case Expect::Borders:
                ASSERT_NE(cell, nullptr);
                // One toggle button for each side of the border.
                EXPECT_EQ(cell->findChildren<QToolButton *>().size(), 4);
                break;
            }
        }
    };
    // Each kind is inserted and selected. The set of keys shown must equal the expected set, so a
    // row missing or a row extra both fail.
    for (const ElementCase &c : elements) {
        const QString name = m.insertElement(detail, c.kind, QRectF(0, 0, 20, 5));
        m.select({name});
        settle();
        QStringList shown;
        checkRows(elementKindLabel(c.kind), shown);
        EXPECT_EQ(std::set<QString>(shown.begin(), shown.end()), std::set<QString>(c.keys.begin(), c.keys.end()))
                << elementKindLabel(c.kind).toStdString();
    }

    // Bands: titled in Portuguese on the stack, and their properties the same way.
    m.select({});
    const std::map<BandKind, QString> titles = {
            {BandKind::Title, QStringLiteral("Título")},
            {BandKind::PageHeader, QStringLiteral("Cabeçalho de página")},
            {BandKind::ColumnHeader, QStringLiteral("Cabeçalho de coluna")},
            {BandKind::GroupHeader, QStringLiteral("Cabeçalho de grupo")},
            {BandKind::Detail, QStringLiteral("Detalhe")},
            {BandKind::GroupFooter, QStringLiteral("Rodapé de grupo")},
            {BandKind::ColumnFooter, QStringLiteral("Rodapé de coluna")},
            {BandKind::Summary, QStringLiteral("Sumário")},
            {BandKind::PageFooter, QStringLiteral("Rodapé de página")},
    };
    std::set<BandKind> seen;
    // Each band is made current in turn. Only detail bands offer a pipeline, only the nested band
    // offers masterFields, and only the page header and page footer offer printOnFirstPage.
    for (const QString &b : m.bandNames()) {
        const BandKind kind = m.band(b)->kind;
        seen.insert(kind);
        EXPECT_TRUE(m.bandCaption(b).startsWith(titles.at(kind))) << m.bandCaption(b).toStdString();
        w->setCurrentBand(b);
        settle();
        QStringList shown;
        checkRows(titles.at(kind), shown);
        EXPECT_TRUE(shown.contains(QStringLiteral("height")));
        EXPECT_EQ(shown.contains(QStringLiteral("pipeline")), kind == BandKind::Detail) << b.toStdString();
        EXPECT_EQ(shown.contains(QStringLiteral("masterFields")), b == nested) << b.toStdString();
        EXPECT_EQ(shown.contains(QStringLiteral("printOnFirstPage")),
                  kind == BandKind::PageHeader || kind == BandKind::PageFooter);
    }
    EXPECT_EQ(seen.size(), titles.size()) << "every kind of band was looked at";
    // The detail has no pipeline yet, so its caption says it prints once.
    EXPECT_EQ(m.bandCaption(detail).toStdString(), "Detalhe — sem dados: imprime uma só vez");
    for (const QString &b : m.bandNames())
        if (m.band(b)->kind == BandKind::GroupHeader) {
            EXPECT_EQ(m.bandCaption(b).toStdString(), "Cabeçalho de grupo — [CLIENTES.CIDADE]");
        }
}

TEST_F(PropertyEditor, TheTypedEditorsChangeTheTemplate)
{
    DesignerModel &m = w->model();
    const QString name = m.insertElement(detail, ElementKind::Text, QRectF(0, 0, 30, 5));
    settle();
    const auto el = [&] { return m.element(name); };

    // The checkbox is toggled with Space while it has focus, as a user would. The editor is looked
    // up again afterwards, since the row's widget can be rebuilt when the model changes.
    editor<QCheckBox>(QStringLiteral("bold"))->setFocus();
    QTest::keyClick(editor<QCheckBox>(QStringLiteral("bold")), Qt::Key_Space);
    settle();
    EXPECT_TRUE(el()->look.bold.value_or(false));
    EXPECT_TRUE(editor<QCheckBox>(QStringLiteral("bold"))->isChecked()) << "shown again after the change";

    QComboBox *align = editor<QComboBox>(QStringLiteral("hAlign"));
    const int right = align->findText(QStringLiteral("Direita"));
    ASSERT_GE(right, 0);
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so the
    // test emits it itself.
    align->setCurrentIndex(right);
    emit align->activated(right);
    settle();
    EXPECT_EQ(el()->look.hAlign, HAlign::Right);
    EXPECT_EQ(editor<QComboBox>(QStringLiteral("hAlign"))->currentText(), QStringLiteral("Direita"));

    // Typed millimetres count on Enter, with the user's decimal comma.
    QDoubleSpinBox *x = editor<QDoubleSpinBox>(QStringLiteral("x"));
    // Only this spin box gets the Brazilian locale, so that "12,5" reads as 12.5. The value must
    // not change until Return is pressed.
    x->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("12,5"));
    EXPECT_EQ(el()->rect.x(), 0) << "nothing while typing";
    QTest::keyClick(x, Qt::Key_Return);
    settle();
    EXPECT_DOUBLE_EQ(el()->rect.x(), 12.5);

    QFontComboBox *font = editor<QFontComboBox>(QStringLiteral("fontFamily"));
    ASSERT_GT(font->count(), 1);
    // Chooses a family different from the current one, so the change is real. For this editor a
    // change of index is enough, with no activated signal.
    const int other = font->currentIndex() == 0 ? 1 : 0;
    const QString family = font->itemText(other);
    font->setCurrentIndex(other);
    settle();
    EXPECT_EQ(el()->look.fontFamily.value_or(QString()), family);

    // The colour picker is replaced by a hook that answers red. The small tool button next to it
    // clears the colour and goes back to the style's.
    w->pickColour = [](const QColor &) { return std::optional<QColor>(QColor(200, 0, 0)); };
    editor<QPushButton>(QStringLiteral("textColor"))->click();
    settle();
    EXPECT_EQ(el()->look.textColor, QColor(200, 0, 0));
    auto *clear = props->cellWidget(row(QStringLiteral("textColor")), 1)->findChild<QToolButton *>();
    ASSERT_NE(clear, nullptr);
    clear->click();
    settle();
    EXPECT_FALSE(el()->look.textColor.has_value()) << "back to the style's colour";
    w->pickColour = [](const QColor &) { return std::optional<QColor>(); }; // cancelled
    // A cancelled pick, where the hook returns no colour, must leave the undo stack the same
    // length, which means no command was pushed.
    const int steps = m.undoStack().count();
    editor<QPushButton>(QStringLiteral("fill"))->click();
    settle();
    EXPECT_EQ(m.undoStack().count(), steps);

    // A usual format from the list, then a typed one; the sample follows what is typed.
    QComboBox *format = editor<QComboBox>(QStringLiteral("format"));
    const int money = format->findText(QStringLiteral("R$ ###,##0.00"));
    format->setCurrentIndex(money);
    emit format->activated(money);
    settle();
    EXPECT_EQ(el()->format, QStringLiteral("R$ ###,##0.00"));
    auto *sample =
            props->cellWidget(row(QStringLiteral("format")), 1)->findChild<QLabel *>(QStringLiteral("formatSample"));
    EXPECT_EQ(sample->text(), QStringLiteral("Exemplo: R$ 1.234,50"));
    format = editor<QComboBox>(QStringLiteral("format"));
    format->lineEdit()->setFocus();
    format->lineEdit()->selectAll();
    // The sample label follows the text while it is typed, before Return. The format itself
    // changes only on Return.
    QTest::keyClicks(format->lineEdit(), QStringLiteral("dd/mm/yyyy"));
    sample = props->cellWidget(row(QStringLiteral("format")), 1)->findChild<QLabel *>(QStringLiteral("formatSample"));
    EXPECT_EQ(sample->text(), QStringLiteral("Exemplo: 05/03/2026"));
    QTest::keyClick(format->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(el()->format, QStringLiteral("dd/mm/yyyy"));

    // "Visível quando" written in the expression editor: a broken condition is refused, a sound one taken.
    int tries = 0;
    auto *timer = new QTimer(w.get());
    QObject::connect(timer, &QTimer::timeout, timer, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || d->windowTitle() != QStringLiteral("Visível quando")) return;
        auto *edit = d->findChild<QPlainTextEdit *>();
        edit->setPlainText(++tries == 1 ? QStringLiteral("[CLIENTES.NOME] <>")
                                        : QStringLiteral("[CLIENTES.NOME] <> ''"));
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        if (tries == 2) timer->stop();
    });
    timer->start(10);
    editor<QToolButton>(QStringLiteral("visibleWhen"))->click();
    settle();
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(el()->visibleWhen, QStringLiteral("[CLIENTES.NOME] <> ''"));

    auto *borders = props->cellWidget(row(QStringLiteral("borders")), 1);
    // The button for the top side; the model stores TopSide.
    for (QToolButton *b : borders->findChildren<QToolButton *>())
        if (b->text() == QStringLiteral("Sup.")) b->click();
    settle();
    EXPECT_EQ(el()->borders, TopSide);

    // A picture: its file from the chooser, named from the template's folder;
    // its field from the fields offered.
    const QString picture = m.insertElement(detail, ElementKind::Image, QRectF(40, 0, 20, 10));
    m.select({picture});
    settle();
    QStringList asked;
    const auto chooseFile = [&] {
        auto *b = editor<QToolButton>(QStringLiteral("imageFile"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectName(), QStringLiteral("escolherArquivo"));
        b->click();
        settle();
    };
    // The chooser hook receives the current file. A file inside the template's own folder is
    // stored as a relative name, "logo.png"; a file elsewhere keeps its absolute path. So the hook
    // is asked first with an empty name, then with "logo.png".
    w->pickImageFile = [&](const QString &current) {
        asked << current;
        return std::optional<QString>(dir.filePath(QStringLiteral("logo.png")));
    };
    chooseFile();
    EXPECT_EQ(m.element(picture)->imageFile, QStringLiteral("logo.png"));
    EXPECT_EQ(editor<QLineEdit>(QStringLiteral("imageFile"))->text(), QStringLiteral("logo.png"));
    w->pickImageFile = [&](const QString &current) {
        asked << current;
        return std::optional<QString>(QStringLiteral("/srv/imagens/marca.png"));
    };
    chooseFile();
    EXPECT_EQ(m.element(picture)->imageFile, QStringLiteral("/srv/imagens/marca.png")) << "outside its folder";
    EXPECT_EQ(asked, (QStringList {QString(), QStringLiteral("logo.png")}));
    w->pickImageFile = [](const QString &) { return std::optional<QString>(); }; // cancelled
    const int before = m.undoStack().count();
    chooseFile();
    EXPECT_EQ(m.undoStack().count(), before);
    QComboBox *field = editor<QComboBox>(QStringLiteral("text"));
    ASSERT_NE(field, nullptr);
    const int nome = field->findText(QStringLiteral("[CLIENTES.NOME]"));
    ASSERT_GE(nome, 0);
    field->setCurrentIndex(nome);
    emit field->activated(nome);
    settle();
    EXPECT_EQ(m.element(picture)->text, QStringLiteral("[CLIENTES.NOME]"));
    field = editor<QComboBox>(QStringLiteral("text"));
    field->lineEdit()->setFocus();
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("[FOTOS.FOTO]"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    settle();
    // A field from a pipeline the window does not know is still taken as typed.
    EXPECT_EQ(m.element(picture)->text, QStringLiteral("[FOTOS.FOTO]")) << "a field typed by hand";

    // The detail band's data: a drop-down of the pipelines the program offers.
    m.select({});
    w->setCurrentBand(detail);
    settle();
    QComboBox *pipe = editor<QComboBox>(QStringLiteral("pipeline"));
    ASSERT_NE(pipe, nullptr);
    QStringList offered;
    for (int i = 0; i < pipe->count(); ++i)
        offered << pipe->itemText(i);
    // "(nenhum)" comes first, then the pipelines in the order given to setPipelines. Index 1
    // therefore picks CLIENTES.
    EXPECT_EQ(offered,
              (QStringList {QStringLiteral("(nenhum)"), QStringLiteral("CLIENTES"), QStringLiteral("EMPRESA")}));
    pipe->setCurrentIndex(1);
    emit pipe->activated(1);
    settle();
    EXPECT_EQ(m.reportTemplate().data.pipeline, QStringLiteral("CLIENTES"));
    editor<QCheckBox>(QStringLiteral("keepTogether"))->setFocus();
    QTest::keyClick(editor<QCheckBox>(QStringLiteral("keepTogether")), Qt::Key_Space);
    settle();
    EXPECT_TRUE(m.band(detail)->keepTogether);
    QSpinBox *columns = editor<QSpinBox>(QStringLiteral("columns"));
    columns->setFocus();
    columns->selectAll();
    // The number of columns is typed, and takes effect on Return.
    QTest::keyClicks(columns, QStringLiteral("3"));
    QTest::keyClick(columns, Qt::Key_Return);
    settle();
    EXPECT_EQ(m.band(detail)->columns, 3);

    // A group's options from its header band.
    const QString groupHeader = m.reportTemplate().data.groups[0].header->name;
    w->setCurrentBand(groupHeader);
    settle();
    editor<QCheckBox>(QStringLiteral("groupStartNewPage"))->setFocus();
    QTest::keyClick(editor<QCheckBox>(QStringLiteral("groupStartNewPage")), Qt::Key_Space);
    settle();
    // The group's own option changes, and the header band's startNewPage stays false.
    EXPECT_TRUE(m.reportTemplate().data.groups[0].startNewPage);
    EXPECT_FALSE(m.band(groupHeader)->startNewPage) << "the group's option, not the band's";
    QLineEdit *by = editor<QLineEdit>(QStringLiteral("groupExpression"));
    ASSERT_NE(by, nullptr);
    EXPECT_EQ(by->text(), QStringLiteral("[CLIENTES.CIDADE]"));
    by->setFocus();
    by->selectAll();
    QTest::keyClicks(by, QStringLiteral("[CLIENTES.NOME]"));
    QTest::keyClick(by, Qt::Key_Return);
    settle();
    EXPECT_EQ(m.reportTemplate().data.groups[0].expression, QStringLiteral("[CLIENTES.NOME]"));
}

TEST_F(PropertyEditor, NumbersShowTheDecimalCommaWithoutChangingTheProgramsLocale)
{
    DesignerModel &m = w->model();
    const QString name = m.insertElement(detail, ElementKind::Text, QRectF(0, 0, 30, 5));
    // 13.23 is a value off the grid. It must be shown with both decimals and a comma, and 10.5 pt
    // with one.
    m.setElementProperty(name, QStringLiteral("x"), 13.23); // off the grid
    m.setElementProperty(name, QStringLiteral("fontSize"), 10.5);
    m.select({name});
    settle();
    EXPECT_EQ(editor<QDoubleSpinBox>(QStringLiteral("x"))->text().toStdString(), "13,23 mm");
    EXPECT_EQ(editor<QDoubleSpinBox>(QStringLiteral("fontSize"))->text().toStdString(), "10,5 pt");
    m.select({});
    w->setCurrentBand(detail);
    settle();
    QDoubleSpinBox *height = editor<QDoubleSpinBox>(QStringLiteral("height"));
    ASSERT_NE(height, nullptr);
    EXPECT_TRUE(height->text().contains(QLatin1Char(','))) << height->text().toStdString();

    // A spin box elsewhere in the program still follows the program's locale.
    QDoubleSpinBox outside;
    outside.setDecimals(2);
    outside.setValue(13.23);
    // A spin box outside the table must show the number the way the program's default locale does,
    // so the comma in the table did not come from changing that default.
    EXPECT_EQ(outside.text(), QLocale().toString(13.23, 'f', 2));
}

TEST_F(PropertyEditor, LabelsGetTheirWidthWhenTheWindowOpens)
{
    // Filled before the window had its size: the labels' width is set again once it has it.
    settle();
    ASSERT_GT(props->rowCount(), 0);
    // The label column must be as wide as the widest label, but never more than half the visible
    // width. With a 500 px viewport and 180 px labels, that means between 180 and 250 px.
    const int half = props->viewport()->width() / 2;
    ASSERT_GT(half, 100);
    int widest = 0;
    for (int r = 0; r < props->rowCount(); ++r)
        widest = qMax(widest, props->fontMetrics().horizontalAdvance(props->item(r, 0)->text()));
    EXPECT_GE(props->columnWidth(0), qMin(widest, half));
    EXPECT_LE(props->columnWidth(0), half);
}

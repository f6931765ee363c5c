#include "widgets/BorderlessWindow.h"
#include "widgets/Pictures.h"
#include "widgets/PictureButton.h"
#include "widgets/TitleStrip.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class BorderlessWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setTitle(QStringLiteral("Cidade"));
        auto *lay = new QVBoxLayout(window.body());
        label = new QLabel(QStringLiteral("Descrição"), window.body());
        edit = new QLineEdit(window.body());
        panel = new QFrame(window.body());
        panel->setMinimumSize(200, 60);
        lay->addWidget(label);
        lay->addWidget(edit);
        lay->addWidget(panel);
        window.resize(400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        edit->setFocus();
    }

    BorderlessWindow window;
    QLabel *label = nullptr;
    QLineEdit *edit = nullptr;
    QFrame *panel = nullptr;
};

TEST_F(BorderlessWindowTest, SeesKeysBeforeItsControlsAndMaySwallowThem)
{
    QList<int> seen;
    window.keyPreview = [&](QKeyEvent *e) {
        seen.append(e->key());
        return e->key() == Qt::Key_Return; // Enter moves on instead of reaching the edit
    };
    QSignalSpy returnPressed(edit, &QLineEdit::returnPressed);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_F2);

    EXPECT_EQ(seen, QList<int>({Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_F2})); // each once
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    EXPECT_EQ(returnPressed.count(), 0);
}

TEST_F(BorderlessWindowTest, EscAndEnterDoNothingUnlessTheWindowSaysSo)
{
    auto *button = new QPushButton(QStringLiteral("Gravar"), window.body());
    button->setDefault(true);
    button->show();
    QSignalSpy pressed(button, &QPushButton::clicked);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(pressed.count(), 0);

    window.keyPreview = [&](QKeyEvent *e) {
        if (e->key() != Qt::Key_Escape) return false;
        window.reject();
        return true;
    };
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
}

TEST_F(BorderlessWindowTest, DraggedByTheStripAndBackgroundOnly)
{
    const auto at = [&](QWidget *w) { return w->mapTo(&window, w->rect().center()); };
    EXPECT_TRUE(window.isDragPoint(at(window.titleStrip())));
    EXPECT_TRUE(window.isDragPoint(at(label)));
    EXPECT_FALSE(window.isDragPoint(at(edit)));
    EXPECT_FALSE(window.isDragPoint(at(panel)));
    EXPECT_TRUE(window.isDragPoint(QPoint(0, window.height() - 1))); // the frame

    // offscreen there is no window manager: the window follows the mouse itself
    const QPoint before = window.pos();
    const QPoint grab = at(window.titleStrip());
    QTest::mousePress(&window, Qt::LeftButton, {}, grab);
    QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(30, 20)),
                     QPointF(window.mapToGlobal(grab + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, grab + QPoint(30, 20));
    EXPECT_EQ(window.pos(), before + QPoint(30, 20));
}

TEST_F(BorderlessWindowTest, BorderlessAndCentredOnTheScreen)
{
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 2);
    EXPECT_EQ(window.titleStrip()->title(), QStringLiteral("Cidade"));
}

TEST(PictureButton, CaptionAbovePictureHintBelowAndClickOnRelease)
{
    PictureButton b(QStringLiteral("Novo"), QStringLiteral("novo"), QStringLiteral("F2"));
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    const auto labels = b.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 3);
    QLabel *caption = labels[0], *picture = labels[1], *hint = labels[2];
    EXPECT_EQ(caption->text(), QStringLiteral("Novo"));
    EXPECT_EQ(hint->text(), QStringLiteral("F2"));
    EXPECT_LT(caption->geometry().bottom(), picture->geometry().top() + 1);
    EXPECT_LT(picture->geometry().bottom(), hint->geometry().top() + 1);
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(picture->cursor().shape(), Qt::PointingHandCursor);

    QSignalSpy clicked(&b, &PictureButton::clicked);
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    b.setEnabled(false);
    QTest::mouseClick(picture, Qt::LeftButton);
    b.click();
    EXPECT_EQ(clicked.count(), 1);
}

TEST(Pictures, EveryNamedPictureIsCompiledIn)
{
    for (const char *name :
         {"strip",   "bottomstrip",   "background", "pesquisar", "novo",      "alterar",  "ativar",
          "sair",    "excluir",       "gravar",     "cancelar",  "imprimir",  "clientes", "conveniados",
          "caixa",   "contasreceber", "calendario", "backup",    "minimizar", "fechar",   "relatorio",
          "usuario", "atencao",       "confirmar",  "lupa_lista"})
        EXPECT_FALSE(Pictures::get(QString::fromLatin1(name)).isNull()) << name;
    EXPECT_TRUE(Pictures::get(QStringLiteral("no-such-picture")).isNull());
}

} // namespace

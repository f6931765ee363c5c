// "Cópias de segurança": the list of the automatic copies, their settings,
// and a chosen copy put in place of the database, the file in use kept.
#include "AdminFixture.h"

#include "admin/UCopias.h"
#include "platform/Paths.h"
#include "safety/AutoCopy.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

using Kind = ScriptedDialogs::Kind;

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

class CopiesWindow : public admin::test::AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        Paths::setSettingsFile(dir.filePath("VELMORA.Ini"));
        settings.folder = dir.filePath(QStringLiteral("copias"));
        ASSERT_TRUE(settings.write());
        copyRestoredRestart() = [this] { ++restarts; };
        dm.OpenLoggedUser(QString());
    }
    void TearDown() override
    {
        copyRestoredRestart() = nullptr;
        Paths::setSettingsFile(QString());
        AdminFixture::TearDown();
    }
    safety::CopyOutcome copyAt(const char *when)
    {
        const QDateTime t = at(when);
        return safety::CopyMaker(fdb.path(), settings, sql::ServiceLogin {}, [t] { return t; }).run();
    }
    qint64 branches()
    {
        sql::Query q(dm.Db, dm.Ts);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM RAMOATIVIDADE"));
        q.open();
        const qint64 n = q.field(0).asLargeInt();
        q.close();
        return n;
    }

    QTemporaryDir dir;
    safety::CopySettings settings;
    int restarts = 0;
};

TEST_F(CopiesWindow, ListsTheCopiesNewestFirstWithTheirState)
{
    const safety::CopyOutcome older = copyAt("2026-03-09 18:00");
    const safety::CopyOutcome newer = copyAt("2026-03-10 18:00");
    ASSERT_TRUE(older.ok() && newer.ok());
    // The older one damaged afterwards and checked again.
    QFile::resize(older.file, QFileInfo(older.file).size() / 2);
    safety::CopyInfo info = *safety::readInfo(older.file);
    ASSERT_FALSE(safety::verifyCopy(info, sql::ServiceLogin {}).isEmpty());

    TFCopias w(dm);
    ASSERT_EQ(w.GrCopias->rowCount(), 2);
    EXPECT_EQ(w.GrCopias->item(0, 0)->text(), QStringLiteral("10/03/2026 18:00"));
    EXPECT_EQ(w.GrCopias->item(0, 2)->text(), QStringLiteral("Verificada"));
    EXPECT_TRUE(w.GrCopias->item(0, 1)->text().endsWith(QStringLiteral(" MB")));
    EXPECT_EQ(w.GrCopias->item(0, 3)->text(), QDir::toNativeSeparators(settings.folder));
    EXPECT_EQ(w.GrCopias->item(1, 0)->text(), QStringLiteral("09/03/2026 18:00"));
    EXPECT_TRUE(w.GrCopias->item(1, 2)->text().startsWith(QStringLiteral("Falhou: ")));

    // A failed copy is not restored.
    w.GrCopias->selectRow(1);
    EXPECT_FALSE(w.BtnRestaurarClick());
    EXPECT_EQ(dlg.texts(Kind::Warning).size(), 1);
    EXPECT_EQ(restarts, 0);
}

TEST_F(CopiesWindow, RestoresTheChosenCopyAndKeepsTheDatabaseThatWasInUse)
{
    const qint64 before = branches();
    const safety::CopyOutcome out = copyAt("2026-03-10 08:00");
    ASSERT_TRUE(out.ok()) << qPrintable(out.failure);
    fdb.exec(QStringLiteral("DELETE FROM RAMOATIVIDADE"));
    fdb.commit();
    fdb.disconnect();
    const qint64 after = branches();
    ASSERT_LT(after, before);
    const QStringList filesBefore = QDir(QFileInfo(fdb.path()).absolutePath()).entryList(QDir::Files);

    TFCopias w(dm);
    ASSERT_EQ(w.GrCopias->rowCount(), 1);
    w.GrCopias->selectRow(0);
    dlg.answerNo();
    EXPECT_FALSE(w.BtnRestaurarClick()); // the user said no: nothing changes
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(QDir(QFileInfo(fdb.path()).absolutePath()).entryList(QDir::Files), filesBefore);

    dlg.clear();
    dlg.answerYes();
    ASSERT_TRUE(w.BtnRestaurarClick()) << qPrintable(dlg.texts().join('\n'));
    EXPECT_EQ(restarts, 1);
    ASSERT_EQ(dlg.texts(Kind::YesNo).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::YesNo)[0].contains(QStringLiteral("10/03/2026 08:00")));
    // The program works on the copy; the database it had is kept beside it.
    ASSERT_TRUE(dm.Db.isConnected());
    EXPECT_EQ(branches(), before);
    const QStringList kept =
            QDir(QFileInfo(fdb.path()).absolutePath())
                    .entryList({QFileInfo(fdb.path()).completeBaseName() + QStringLiteral("-antes-da-copia-*")},
                               QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    sql::Database old;
    old.setDatabaseName(QFileInfo(fdb.path()).absolutePath() + QLatin1Char('/') + kept[0]);
    old.params() << velmora::test::sysdbaParams();
    old.connect();
    sql::Transaction tr(old);
    sql::Query q(old, tr);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM RAMOATIVIDADE"));
    q.open();
    EXPECT_EQ(q.field(0).asLargeInt(), after);
    q.close();
    tr.commit();
    old.disconnect();
}

TEST_F(CopiesWindow, SettingsAreWrittenAndBadOnesRefused)
{
    TFCopias w(dm);
    EXPECT_EQ(w.EdPasta->text(), settings.folder);
    EXPECT_EQ(w.SpDiarias->value(), 7);
    w.EdSegundaPasta->setText(dir.filePath(QStringLiteral("usb")));
    w.SpDiarias->setValue(3);
    w.SpSemanais->setValue(2);
    w.SpMensais->setValue(6);
    w.SpPeriodo->setValue(2);
    w.CbAtivas->setChecked(false);
    ASSERT_TRUE(w.BtnGravarClick());
    const safety::CopySettings s = safety::CopySettings::read();
    EXPECT_EQ(s.secondFolder, dir.filePath(QStringLiteral("usb")));
    EXPECT_EQ(s.keep, (safety::Keep {3, 2, 6}));
    EXPECT_EQ(s.periodDays, 2);
    EXPECT_FALSE(s.enabled);

    w.SpDiarias->setValue(0);
    w.SpSemanais->setValue(0);
    w.SpMensais->setValue(0);
    EXPECT_FALSE(w.BtnGravarClick());
    EXPECT_EQ(safety::CopySettings::read().keep, (safety::Keep {3, 2, 6}));
}

} // namespace

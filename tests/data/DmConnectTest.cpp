// Start-up of the data module from the settings file: a Linux name without a
// host opens the file in the embedded engine; a failed connection throws the
// client's own text; a cancelled installation connects to nothing.

#include "FreshDatabase.h"
#include "data/UDm.h"
#include "platform/Ufuncoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DmConnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Paths::setSettingsFile(dir.filePath(QStringLiteral("VELMORA.Ini")));
    }
    void TearDown() override { Paths::setSettingsFile(QString()); }

    // Settings of a Linux server reached without a host, i.e. this machine's file.
    void writeSettings(const QString &folder)
    {
        WriteIniString(QStringLiteral("DADOS"), QStringLiteral("MODO"), QStringLiteral("CLIENTE"));
        WriteIniString(QStringLiteral("DADOS"), QStringLiteral("IP"), QString());
        WriteIniString(QStringLiteral("DADOS"), QStringLiteral("SENHA"),
                       ShiftText(QStringLiteral("masterkey"), kIniPasswordShift));
        WriteIniString(QStringLiteral("DADOS"), QStringLiteral("TIPOSERVIDOR"), QStringLiteral("L"));
        WriteIniString(QStringLiteral("DADOS"), QStringLiteral("DIR"), folder);
    }

    QTemporaryDir dir;
};

TEST_F(DmConnectTest, LocalNameOpensTheFileInTheEmbeddedEngine)
{
    velmora::test::FreshDatabase fdb;
    const QString target = dir.filePath(QStringLiteral("srv/velmora/dados/bd.gdb"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    ASSERT_TRUE(QFile::copy(fdb.path(), target));
    writeSettings(dir.filePath(QStringLiteral("srv")));

    TDm dm;
    dm.DataModuleCreate([] {
        ADD_FAILURE() << "the settings file exists";
        return false;
    });
    EXPECT_TRUE(dm.Db.isConnected());
    EXPECT_EQ(QFileInfo(dm.Db.databaseName()).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    EXPECT_EQ(dm.Db.params(), (QStringList {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")}));
    EXPECT_TRUE(dm.QEmpresa.isActive());
    EXPECT_TRUE(dm.QConf.isActive());
}

TEST_F(DmConnectTest, FailedConnectionThrowsTheClientText)
{
    // A real database where the settings point, so only the name decides.
    velmora::test::FreshDatabase fdb;
    const QString target = dir.filePath(QStringLiteral("srv/velmora/dados/bd.gdb"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    ASSERT_TRUE(QFile::copy(fdb.path(), target));

    struct Case
    {
        const char *what;
        QString ip;
        QString folder;
    };
    const Case cases[] = {
            {"no database in that folder", QString(), dir.filePath(QStringLiteral("nao-existe"))},
            {"client mode without an address", QStringLiteral(":"), dir.filePath(QStringLiteral("srv"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeSettings(c.folder);
        WriteIniString(QStringLiteral("DADOS"), QStringLiteral("IP"), c.ip);
        TDm dm;
        try {
            dm.DataModuleCreate({});
            ADD_FAILURE() << "connected to " << dm.Db.databaseName().toStdString();
        } catch (const sql::Error &e) {
            EXPECT_FALSE(e.message().trimmed().isEmpty());
            EXPECT_FALSE(QString::fromUtf8(e.what()).trimmed().isEmpty());
        }
        EXPECT_FALSE(dm.Db.isConnected());
        EXPECT_FALSE(dm.QEmpresa.isActive());
    }
}

TEST_F(DmConnectTest, CancelledInstallationConnectsToNothing)
{
    TDm dm;
    int asked = 0;
    EXPECT_THROW(dm.DataModuleCreate([&] { return ++asked, false; }), InstallationCancelled);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(dm.Db.isConnected());
    EXPECT_FALSE(QFileInfo::exists(Paths::settingsFile()));
}

} // namespace

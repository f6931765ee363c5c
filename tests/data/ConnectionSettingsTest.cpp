// Reading the DADOS section, composing the database name and the connection
// parameters, and the installation callback when the settings file is missing.

#include "data/ConnectionSettings.h"
#include "platform/Ufuncoes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ConnectionSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Paths::setSettingsFile(dir.filePath(QStringLiteral("VELMORA.Ini")));
    }
    void TearDown() override { Paths::setSettingsFile(QString()); }

    void writeFile(const QByteArray &content)
    {
        QFile f(Paths::settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QTemporaryDir dir;
};

struct NameCase
{
    const char *what;
    QByteArray file; // Windows-1252 bytes of the settings file
    QString expected; // database name
};

TEST_F(ConnectionSettingsTest, DatabaseNameFollowsServerType)
{
    const NameCase cases[] = {
            {"windows server on itself",
             "[DADOS]\nMODO=SERVIDOR\nIP=\nUNIDADE=C:\\\nSENHA=x\nTIPOSERVIDOR=W\nDIR=\\velmora\n",
             QStringLiteral("C:\\\\velmora\\Dados\\bd.gdb")},
            {"windows server from a workstation",
             "[DADOS]\nMODO=CLIENTE\nIP=10.0.0.5:\nUNIDADE=D:\\\nSENHA=x\nTIPOSERVIDOR=W\nDIR=\\velmora\n",
             QStringLiteral("10.0.0.5:D:\\\\velmora\\Dados\\bd.gdb")},
            {"linux server ignores the drive",
             "[DADOS]\nMODO=CLIENTE\nIP=10.0.0.5:\nUNIDADE=C:\\\nSENHA=x\nTIPOSERVIDOR=L\nDIR=/\n",
             QStringLiteral("10.0.0.5://velmora/dados/bd.gdb")},
            {"client mode with an empty address",
             "[DADOS]\nMODO=CLIENTE\nIP=:\nUNIDADE=C:\\\nSENHA=x\nTIPOSERVIDOR=W\nDIR=\\velmora\n",
             QStringLiteral(":C:\\\\velmora\\Dados\\bd.gdb")},
            {"linux with no host is a local file", "[Dados]\nTIPOSERVIDOR=L\nDIR=/srv/data\n",
             QStringLiteral("/srv/data/velmora/dados/bd.gdb")},
            {"no server type", "[DADOS]\nMODO=SERVIDOR\nIP=\nUNIDADE=C:\\\nDIR=\\velmora\n",
             QStringLiteral("H:\\Velmora\\Dados\\BD.GDB")},
            {"server type in lower case is not W", "[DADOS]\nTIPOSERVIDOR=w\nUNIDADE=C:\\\nDIR=\\velmora\n",
             QStringLiteral("H:\\Velmora\\Dados\\BD.GDB")},
            {"empty server type", "[DADOS]\nTIPOSERVIDOR=\n", QStringLiteral("H:\\Velmora\\Dados\\BD.GDB")},
            {"no DADOS section at all", "[FOCO]\nFRelClientes=Tela\n", QStringLiteral("H:\\Velmora\\Dados\\BD.GDB")},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.file);
        bool asked = false;
        const ConnectionSettings s = ReadConnectionSettings([&] { return asked = true; });
        EXPECT_FALSE(asked);
        EXPECT_EQ(DatabaseNameFor(s), c.expected);
    }
}

TEST_F(ConnectionSettingsTest, ReadsEveryKeyOfTheSectionWhateverItsCase)
{
    writeFile("[FOCO]\nMODO=outro\n\n[DADOS]\nMODO=CLIENTE\nip=192.168.0.10:\nUnidade=E:\\\nSENHA=abc\n"
              "TIPOSERVIDOR=W\nDIR=\\sistemas\n\n[PEQUISAOR]\nDATAI=01/01/2010\n");
    const ConnectionSettings s = ReadConnectionSettings({});
    EXPECT_EQ(s.modo, QStringLiteral("CLIENTE"));
    EXPECT_EQ(s.ip, QStringLiteral("192.168.0.10:"));
    EXPECT_EQ(s.unidade, QStringLiteral("E:\\"));
    EXPECT_EQ(s.senha, QStringLiteral("abc"));
    EXPECT_EQ(s.tipoServidor, QStringLiteral("W"));
    EXPECT_EQ(s.dir, QStringLiteral("\\sistemas"));
}

TEST_F(ConnectionSettingsTest, PasswordIsUnscrambledIntoTheTwoParameters)
{
    for (const QString &password : {QStringLiteral("masterkey"), QStringLiteral("Ação!=;x y"), QString()}) {
        SCOPED_TRACE(password.toStdString());
        WriteIniString(kSettingsSectionWritten, QStringLiteral("SENHA"), ShiftText(password, kIniPasswordShift));
        const ConnectionSettings s = ReadConnectionSettings({});
        EXPECT_EQ(ConnectionParamsFor(s),
                  (QStringList {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + password}));
    }
}

TEST_F(ConnectionSettingsTest, MissingFileRunsTheInstallationFirst)
{
    int calls = 0;
    const ConnectionSettings s = ReadConnectionSettings([&] {
        ++calls;
        WriteIniString(QStringLiteral("DADOS"), QStringLiteral("TIPOSERVIDOR"), QStringLiteral("L"));
        WriteIniString(QStringLiteral("DADOS"), QStringLiteral("DIR"), QStringLiteral("/"));
        return true;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.tipoServidor, QStringLiteral("L"));

    // Once the file exists the installation is not asked again.
    ReadConnectionSettings([&] { return ++calls, true; });
    EXPECT_EQ(calls, 1);
}

TEST_F(ConnectionSettingsTest, CancelledInstallationStopsWithNothingWritten)
{
    EXPECT_THROW(ReadConnectionSettings([] { return false; }), InstallationCancelled);
    EXPECT_FALSE(QFileInfo::exists(Paths::settingsFile()));
}

} // namespace

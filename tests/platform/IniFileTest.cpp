#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("VELMORA.Ini"));
        Paths::setSettingsFile(path);
    }
    void TearDown() override { Paths::setSettingsFile(QString()); }

    void writeRaw(const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readRaw()
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(SettingsFileTest, ReadOfMissingFileIsEmptyAndDoesNotCreateIt)
{
    EXPECT_EQ(ReadIniString(QStringLiteral("Dados"), QStringLiteral("MODO")), QString());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsFileTest, WriteCreatesFileAndNamesMatchWithoutRegardToCase)
{
    ASSERT_TRUE(WriteIniString(QStringLiteral("DADOS"), QStringLiteral("MODO"), QStringLiteral("SERVIDOR")));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(ReadIniString(QStringLiteral("Dados"), QStringLiteral("modo")), QStringLiteral("SERVIDOR"));
    EXPECT_EQ(ReadIniString(QStringLiteral("dados"), QStringLiteral("IP")), QString());
    EXPECT_EQ(ReadIniString(QStringLiteral("FOCO"), QStringLiteral("MODO")), QString());

    // a second write in another case replaces the value, not adds a line
    ASSERT_TRUE(WriteIniString(QStringLiteral("dados"), QStringLiteral("Modo"), QStringLiteral("CLIENTE")));
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("MODO")), QStringLiteral("CLIENTE"));
    EXPECT_EQ(readRaw().count("MODO") + readRaw().count("Modo"), 1);
    EXPECT_EQ(readRaw().toLower().count("[dados]"), 1);
}

TEST_F(SettingsFileTest, WriteKeepsOtherSectionsKeysAndComments)
{
    writeRaw("; installed by hand\r\n[DADOS]\r\nMODO=CLIENTE\r\nIP=10.0.0.5:\r\n\r\n[FOCO]\r\nRgSaida=1\r\n");
    ASSERT_TRUE(WriteIniString(QStringLiteral("Dados"), QStringLiteral("SENHA"), QStringLiteral("xyz")));
    ASSERT_TRUE(WriteIniString(QStringLiteral("PEQUISAOR"), QStringLiteral("DATAI"), QStringLiteral("01/02/2010")));
    ASSERT_TRUE(WriteIniString(QStringLiteral("foco"), QStringLiteral("rgsaida"), QStringLiteral("2")));

    EXPECT_EQ(readRaw(),
              QByteArray("; installed by hand\r\n[DADOS]\r\nMODO=CLIENTE\r\nIP=10.0.0.5:\r\nSENHA=xyz\r\n\r\n"
                         "[FOCO]\r\nRgSaida=2\r\n\r\n[PEQUISAOR]\r\nDATAI=01/02/2010\r\n"));
}

TEST_F(SettingsFileTest, ValuesKeepEveryWin1252ByteAndStayOnOneLine)
{
    const QString password = Win1252::decode(QByteArray("\x81\xE9\xFF a", 5));
    ASSERT_TRUE(WriteIniString(QStringLiteral("DADOS"), QStringLiteral("SENHA"), password));
    ASSERT_TRUE(WriteIniString(QStringLiteral("DADOS"), QStringLiteral("DIR"), QStringLiteral("a\r\nb\nc")));
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("SENHA")), password);
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("DIR")), QStringLiteral("a b c"));
    EXPECT_TRUE(readRaw().contains(QByteArray("SENHA=\x81\xE9\xFF a\n", 11)));
}

// As the Windows reader: spaces and tabs around names and values are dropped,
// every other character (0xA0, a shifted "W", among them) is part of the value.
TEST_F(SettingsFileTest, OnlySpacesAndTabsAreTrimmed)
{
    writeRaw("\t[ DADOS ]\r\n SENHA \t= \xA0x\xA0\t \r\n\tDIR=\x0B/\x0C\r\nIP=\xA0\r\n");
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("SENHA")), QStringLiteral("\u00A0x\u00A0"));
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("DIR")), QStringLiteral("\v/\f"));
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("IP")), QStringLiteral("\u00A0"));
    EXPECT_EQ(IniFile::trimBlanks(QStringLiteral(" \t\u00A0a b\u00A0\t ")), QStringLiteral("\u00A0a b\u00A0"));
    EXPECT_EQ(IniFile::trimBlanks(QStringLiteral(" \t ")), QString());
}

TEST_F(SettingsFileTest, DamagedFileReadsAsEmptyAndCanStillBeWritten)
{
    QByteArray junk;
    for (int i = 0; i < 4096; ++i)
        junk.append(static_cast<char>((i * 131 + 7) % 256 == '[' ? 0 : (i * 131 + 7) % 256));
    junk.append("=no section\n[unclosed\nKEY=value\n");
    writeRaw(junk);

    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("MODO")), QString());
    EXPECT_EQ(ReadIniString(QStringLiteral("unclosed"), QStringLiteral("KEY")), QString());
    ASSERT_TRUE(WriteIniString(QStringLiteral("DADOS"), QStringLiteral("MODO"), QStringLiteral("SERVIDOR")));
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("MODO")), QStringLiteral("SERVIDOR"));
    EXPECT_TRUE(readRaw().startsWith(junk.left(1000))); // the junk was not thrown away
}

TEST_F(SettingsFileTest, FileSavedWithAUtf8MarkIsReadAndStaysUtf8)
{
    writeRaw("\xEF\xBB\xBF[DADOS]\nDIR=\\velmora\nOBS=S\xC3\xA3o Jo\xC3\xA3o\n");
    EXPECT_EQ(ReadIniString(QStringLiteral("Dados"), QStringLiteral("DIR")), QStringLiteral("\\velmora"));
    EXPECT_EQ(ReadIniString(QStringLiteral("Dados"), QStringLiteral("OBS")), QStringLiteral("São João"));
    ASSERT_TRUE(WriteIniString(QStringLiteral("DADOS"), QStringLiteral("MODO"), QStringLiteral("CLIENTE")));
    EXPECT_TRUE(readRaw().startsWith("\xEF\xBB\xBF[DADOS]\n"));
    EXPECT_TRUE(readRaw().contains("OBS=S\xC3\xA3o Jo\xC3\xA3o\n"));
}

// Only the file's first three bytes are its UTF-8 mark: a mark that a line
// begins with after a save is part of its key and reads back as such.
TEST_F(SettingsFileTest, AMarkInsideAUtf8FileIsPartOfTheLine)
{
    const QString key = QString(QChar(0xFEFF)) + QStringLiteral("CHAVE");
    writeRaw("\xEF\xBB\xBF[DADOS]\n \xEF\xBB\xBF"
             "CHAVE=um\n\xEF\xBB\xBF\xEF\xBB\xBF[OUTRA]\n");
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), key), QStringLiteral("um"));
    ASSERT_TRUE(WriteIniString(QStringLiteral("DADOS"), key, QStringLiteral("dois")));
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), key), QStringLiteral("dois"));
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.sections(), QStringList {QStringLiteral("DADOS")}) << "a marked line is not a header";
}

// Carriage returns at the end of a line, also of a last line without a line
// break, belong to the break: the value reads the same before and after a save.
TEST_F(SettingsFileTest, CarriageReturnsAtTheEndOfALineAreItsLineBreak)
{
    writeRaw("[DADOS]\nIP=1.2.3.4\r\r\nDIR=\\velmora\r\r");
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("IP")), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("DIR")), QStringLiteral("\\velmora"));
    ASSERT_TRUE(WriteIniString(QStringLiteral("DADOS"), QStringLiteral("MODO"), QStringLiteral("CLIENTE")));
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("IP")), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("DIR")), QStringLiteral("\\velmora"));
}

// A line that ends inside a broken UTF-8 sequence keeps it as U+FFFD through
// a save of another key.
TEST_F(SettingsFileTest, ABrokenSequenceAtTheEndOfAUtf8LineSurvivesASave)
{
    writeRaw("\xEF\xBB\xBF[DADOS]\nOBS=a\r\xC7\r\xC7\nDIR=x\n");
    const QString before = ReadIniString(QStringLiteral("DADOS"), QStringLiteral("OBS"));
    EXPECT_EQ(before, QStringLiteral("a\r\uFFFD\r\uFFFD"));
    ASSERT_TRUE(WriteIniString(QStringLiteral("DADOS"), QStringLiteral("DIR"), QStringLiteral("y")));
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("OBS")), before);
}

TEST_F(SettingsFileTest, KeysBeforeAnySectionAndDuplicatesFollowWindows)
{
    writeRaw("MODO=lost\n[Dados]\n  Modo = SERVIDOR  \nMODO=second\n[dados]\nIP=other\n");
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("MODO")), QStringLiteral("SERVIDOR"));
    // only the first section of a name is looked at
    EXPECT_EQ(ReadIniString(QStringLiteral("DADOS"), QStringLiteral("IP")), QString());
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.keys(QStringLiteral("DADOS")), QStringList({QStringLiteral("Modo"), QStringLiteral("MODO")}));
}

TEST(Paths, SettingsFileFollowsXdgConfigHomeUnlessOverridden)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/velmora-cfg");
    EXPECT_EQ(Paths::settingsFile(), QStringLiteral("/tmp/velmora-cfg/VELMORA.Ini"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(Paths::settingsFile().endsWith(QStringLiteral("/.config/VELMORA.Ini")));
    Paths::setSettingsFile(QStringLiteral("/x/y.ini"));
    EXPECT_EQ(Paths::settingsFile(), QStringLiteral("/x/y.ini"));
    Paths::setSettingsFile(QString());
    if (!saved.isEmpty()) qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_TRUE(Paths::reportsDir().endsWith(QStringLiteral("/Relatorios/")));
}

} // namespace

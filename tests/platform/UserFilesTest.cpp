// Installed, the program keeps templates and contracts in the user's data
// folder, filled at every start with what is missing; from the build folder
// nothing changes.
#include "platform/Paths.h"
#include "platform/UserFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(nenhum)");
}

class UserFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath("home/.local/share")));
    }
    void TearDown() override
    {
        Paths::setProgramDir(QString());
        if (savedData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedData);
    }
    QString user(const QString &relative) const { return root.filePath("home/.local/share/velmora/" + relative); }
    QString shared(const QString &relative) const { return root.filePath("usr/share/velmora/" + relative); }

    QTemporaryDir root;
    QByteArray savedData;
};

TEST_F(UserFiles, InstalledProgramCopiesWhatIsMissingAndKeepsTheUsersFiles)
{
    QDir().mkpath(root.filePath("usr/bin"));
    write(shared("Modelo.docx"), "modelo 1");
    write(shared("Relatorios/RELPADRAO.rtm"), "padrão 1");
    write(shared("Relatorios/RELPADRAO A4.rtm"), "a4 1");
    Paths::setProgramDir(root.filePath("usr/bin"));

    EXPECT_EQ(Paths::sharedDataDir(), root.filePath("usr/share/velmora"));
    EXPECT_EQ(Paths::dataDir(), root.filePath("home/.local/share/velmora"));
    EXPECT_EQ(Paths::reportsDir(), user("Relatorios/"));
    EXPECT_EQ(Paths::contractTemplate(), user("Modelo.docx"));
    EXPECT_EQ(Paths::contractsDir(), user("Contratos/"));

    QStringList copied = CopyMissingUserFiles();
    copied.sort();
    EXPECT_EQ(copied, (QStringList {"Modelo.docx", "Relatorios/RELPADRAO A4.rtm", "Relatorios/RELPADRAO.rtm"}));
    EXPECT_EQ(read(user("Relatorios/RELPADRAO.rtm")), "padrão 1");
    EXPECT_TRUE(QDir(user("Contratos")).exists());

    // The user changes a template; a later version ships a new one and changes the old ones.
    write(user("Relatorios/RELPADRAO.rtm"), "do usuário");
    write(shared("Relatorios/RELPADRAO.rtm"), "padrão 2");
    write(shared("Modelo.docx"), "modelo 2");
    write(shared("Relatorios/NOVO.rtm"), "novo");
    EXPECT_EQ(CopyMissingUserFiles(), QStringList {"Relatorios/NOVO.rtm"});
    EXPECT_EQ(read(user("Relatorios/RELPADRAO.rtm")), "do usuário");
    EXPECT_EQ(read(user("Modelo.docx")), "modelo 1");
    EXPECT_EQ(read(user("Relatorios/NOVO.rtm")), "novo");
}

TEST_F(UserFiles, FromTheBuildFolderNothingChanges)
{
    // The build lays Relatorios/ beside the program; a share/velmora next to it does not matter.
    write(root.filePath("build/bin/Relatorios/RELPADRAO.rtm"), "padrão");
    write(root.filePath("build/share/velmora/Modelo.docx"), "modelo");
    Paths::setProgramDir(root.filePath("build/bin"));
    EXPECT_TRUE(Paths::sharedDataDir().isEmpty());
    EXPECT_EQ(Paths::reportsDir(), root.filePath("build/bin/Relatorios/"));
    EXPECT_EQ(Paths::contractTemplate(), root.filePath("build/bin/Modelo.docx"));
    EXPECT_TRUE(CopyMissingUserFiles().isEmpty());
    EXPECT_FALSE(QDir(user("")).exists());
}

} // namespace

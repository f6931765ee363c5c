// The backup window over real databases: a backup made through the window's
// own code restores (with gbak and with the window's restore) to the same
// rows, failures are told and leave no file, and the program's connection
// works again afterwards.
#include "AdminFixture.h"
#include "DatabaseFingerprint.h"

#include "admin/UBackup.h"
#include "admin/USobre.h"
#include "platform/Paths.h"
#include "platform/Ufuncoes.h"
#include "widgets/PictureButton.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

namespace {

using velmora::test::Fingerprint;
using Kind = ScriptedDialogs::Kind;

// Hidden entries and folders count too, so any leftover file or folder in the temporary folder
// shows up.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs gbak -c as SYSDBA to create a database from the backup, waiting up to 120 s. It returns an
// empty string on success, or gbak's combined output for use in the assertion message.
QString gbakRestore(const QString &backup, const QString &database)
{
    QProcess p;
    p.start(QStringLiteral("gbak"),
            {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), backup, database});
    p.waitForFinished(120000);
    // Success requires both a normal exit and an exit code of 0.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

class BackupWindow : public admin::test::AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The settings file lives in the temporary folder, so settings written by the tests land
        // there.
        Paths::setSettingsFile(dir.filePath("VELMORA.Ini"));
        fdb.disconnect();
        // The original fingerprint is the baseline that the restored databases are compared
        // against.
        original = Fingerprint(fdb.path());
        // What the program has open while it runs.
        dm.OpenLoggedUser(QString());
    }
    void TearDown() override
    {
        // The settings path is reset before the base fixture tears down.
        Paths::setSettingsFile(QString());
        AdminFixture::TearDown();
    }

    // The program's connection works: reads and a committed change.
    void expectWorkingConnection()
    {
        ASSERT_TRUE(dm.Db.isConnected());
        EXPECT_TRUE(dm.QEmpresa.isActive());
        EXPECT_TRUE(dm.QConf.isActive());
        EXPECT_TRUE(dm.QUsuarioLogado.isActive());
        // The change goes through the data module's own dataset and is committed with
        // commitRetaining. A separate connection, using the same name and parameters, then reads
        // it back.
        dm.QConf.edit();
        dm.QConf.fieldByName("SALARIOBASE").setAsString("1234.56");
        dm.QConf.post();
        dm.TsConf.commitRetaining();
        // as another workstation sees it
        sql::Database other;
        other.setDatabaseName(dm.Db.databaseName());
        other.params() = dm.Db.params();
        other.connect();
        sql::Transaction t(other);
        sql::Query q(other, t);
        q.setSql(QStringLiteral("SELECT SALARIOBASE FROM CONF"));
        q.open();
        // The new connection must see 1234.56, which shows that the commit reached the database.
        EXPECT_DOUBLE_EQ(q.field(0).asDouble(), 1234.56);
        q.close();
        t.commit();
    }

    QTemporaryDir dir;
    QMap<QString, velmora::test::TableFingerprint> original;
};

TEST_F(BackupWindow, BackupRestoredByGbakAndByTheWindowHoldsTheOriginalRows)
{
    const QString dest = dir.filePath("BackupVelmora.gbk");
    {
        // The window lives only inside this block, so it is destroyed before the connection is
        // checked.
        TFBackup w(dm);
        w.show();
        EXPECT_EQ(w.EdOrigem->text(), fdb.path());
        EXPECT_FALSE(w.Memo1->isVisible());
        EXPECT_FALSE(w.LbFim->isVisible());
        // The log grows line by line while the backup runs.
        QStringList seen;
        // Every change to the log adds its last line to seen, so the checks below can count the
        // table lines gbak wrote.
        QObject::connect(w.Memo1, &QPlainTextEdit::textChanged,
                         [&] { seen << w.Memo1->toPlainText().section('\n', -1); });
        w.EdDestino->setText(dest);
        // On failure, the assertion message lists every dialog the window showed.
        ASSERT_TRUE(w.BtnCriarClick()) << dlg.texts().join('\n').toStdString();
        // A successful backup shows no dialog at all.
        EXPECT_TRUE(dlg.shown().isEmpty()) << dlg.texts().join('\n').toStdString();
        EXPECT_GT(seen.filter("writing data for table").size(), 5);
        EXPECT_TRUE(w.LbFim->isVisible());
        EXPECT_FALSE(w.Memo1->isVisible());
        // Once the backup is done, the log is replaced by "Concluido!" and hidden, while LbFim is
        // shown.
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Concluido!"));
        EXPECT_FALSE(w.BtnCriar->isEnabled()); // once per opening
        EXPECT_FALSE(w.Animate1->isVisible());
    }
    expectWorkingConnection();
    // Only the backup file is left in the folder.
    EXPECT_EQ(filesIn(dir.path()), QStringList {"BackupVelmora.gbk"});

    ASSERT_EQ(gbakRestore(dest, dir.filePath("gbak.fdb")), QString());
    // The backup was made before expectWorkingConnection changed SALARIOBASE, so gbak's restore
    // must equal the baseline taken in SetUp.
    EXPECT_EQ(Fingerprint(dir.filePath("gbak.fdb")), original);

    TFBackup r(dm);
    r.show();
    // This switches the window to restore mode, and its title becomes RESTAURAR.
    r.CbRestaurar->click();
    EXPECT_EQ(r.title(), QStringLiteral("RESTAURAR"));
    r.EdOrigem->setText(dest);
    r.EdDestino->setText(dir.filePath("novo.gdb"));
    ASSERT_TRUE(r.BtnCriarClick()) << dlg.texts().join('\n').toStdString();
    EXPECT_TRUE(r.LbFim->isVisible());
    EXPECT_TRUE(r.Memo1->toPlainText().contains("Banco restaurado e verificado"));
    // the original's fingerprint holds the salary written above
    original = Fingerprint(fdb.path());
    // novo.gdb comes from the backup made before the salary change, so only PESSOAS and the number
    // of tables are compared with the updated original.
    EXPECT_EQ(Fingerprint(dir.filePath("novo.gdb")).value("PESSOAS"), original.value("PESSOAS"));
    EXPECT_EQ(Fingerprint(dir.filePath("novo.gdb")).size(), original.size());
}

// Three failures: a folder that can't be written (/proc), a source database that doesn't exist,
// and an empty destination. Each must show exactly one error containing the expected text.
TEST_F(BackupWindow, FailuresAreShownAndLeaveNoFile)
{
    struct Case
    {
        QString source, destination, expected;
    } cases[] = {
            {fdb.path(), "/proc/BackupVelmora.gbk", "Não foi possível gravar na pasta \"/proc\""},
            {dir.filePath("nao-existe.gdb"), dir.filePath("BackupVelmora.gbk"),
             "Não foi possível abrir o banco de dados de origem"},
            {fdb.path(), "", "Informe o arquivo de destino do backup."},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so the counts below only see that case's dialogs.
        dlg.clear();
        TFBackup w(dm);
        w.show();
        w.EdOrigem->setText(c.source);
        w.EdDestino->setText(c.destination);
        EXPECT_FALSE(w.BtnCriarClick());
        ASSERT_EQ(dlg.texts(Kind::Error).size(), 1) << c.destination.toStdString();
        EXPECT_TRUE(dlg.texts(Kind::Error).first().contains(c.expected)) << dlg.texts().join('\n').toStdString();
        EXPECT_FALSE(w.LbFim->isVisible());
        // After a failed run the button stays disabled, just as after a successful one.
        EXPECT_FALSE(w.BtnCriar->isEnabled());
        EXPECT_TRUE(filesIn(dir.path()).filter(".gbk").isEmpty()) << filesIn(dir.path()).join(' ').toStdString();
    }
    // No partial file is left in /proc either.
    EXPECT_TRUE(filesIn("/proc").filter("BackupVelmora").isEmpty());
    expectWorkingConnection();
}

TEST_F(BackupWindow, ExistingFileIsReplacedOnlyAfterAsking)
{
    const QString dest = dir.filePath("BackupVelmora.gbk");
    QFile old(dest);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // 13 bytes, which the size check below uses to tell that the file was left untouched.
    old.write("backup antigo");
    old.close();

    TFBackup w(dm);
    w.show();
    w.EdDestino->setText(dest);
    dlg.answerNo();
    EXPECT_FALSE(w.BtnCriarClick());
    EXPECT_EQ(dlg.texts(Kind::YesNo),
              QStringList {QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?").arg(dest)});
    EXPECT_EQ(QFileInfo(dest).size(), 13);
    // Declining the question leaves the button enabled, so the second click in the same window can
    // run.
    EXPECT_TRUE(w.BtnCriar->isEnabled()); // nothing ran

    dlg.answerYes();
    EXPECT_TRUE(w.BtnCriarClick());
    // More than 1000 bytes shows that a real backup replaced the 13-byte file.
    EXPECT_GT(QFileInfo(dest).size(), 1000);
    EXPECT_EQ(filesIn(dir.path()).filter(".gbk"), QStringList {"BackupVelmora.gbk"});
}

TEST_F(BackupWindow, ClosingDuringTheBackupAsksAndCancelsIt)
{
    const QString dest = dir.filePath("BackupVelmora.gbk");
    TFBackup w(dm);
    w.show();
    w.EdDestino->setText(dest);
    bool closing = false;
    // At the first line of the log the user closes the window and agrees to cancel.
    QObject::connect(w.Memo1, &QPlainTextEdit::textChanged, [&] {
        // The handler reacts once, and only while the backup runs. Later log lines would otherwise
        // queue more answers and click again.
        if (closing || !w.isRunning()) return;
        closing = true;
        // The answer is queued before the click, so the cancel question that closing asks gets
        // Yes.
        dlg.answerYes();
        w.BtnFechar->click();
        EXPECT_TRUE(w.isVisible()); // stays until the service has stopped
    });
    // A cancelled backup reports failure without showing any error dialog.
    EXPECT_FALSE(w.BtnCriarClick());
    EXPECT_EQ(dlg.texts(Kind::YesNo), QStringList {"Cancelar o backup em andamento?"});
    EXPECT_TRUE(dlg.texts(Kind::Error).isEmpty()) << dlg.texts().join('\n').toStdString();
    // Polls, while processing events, for up to 5 s until the window has hidden itself.
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
    QTest::qWait(1500); // the engine's side winds down
    EXPECT_TRUE(filesIn(dir.path()).filter(".gbk").isEmpty()) << filesIn(dir.path()).join(' ').toStdString();
    expectWorkingConnection();
}

TEST_F(BackupWindow, RestoreRefusesAnExistingDatabase)
{
    TFBackup w(dm);
    w.show();
    w.CbRestaurar->click();
    w.EdOrigem->setText(dir.filePath("qualquer.gbk"));
    w.EdDestino->setText(fdb.path());
    EXPECT_FALSE(w.BtnCriarClick());
    ASSERT_EQ(dlg.texts(Kind::Warning).size(), 1);
    EXPECT_TRUE(dlg.texts(Kind::Warning).first().contains("já existe")) << dlg.texts().join('\n').toStdString();
    EXPECT_TRUE(w.BtnCriar->isEnabled());
    EXPECT_EQ(Fingerprint(fdb.path()), original);
}

// The same window on the server: the password comes from the settings file.
TEST_F(BackupWindow, ThroughTheServer)
{
    // The test is skipped unless a server to reach is named in the environment.
    const QString host = qEnvironmentVariable("VELMORA_TEST_SERVER");
    if (host.isEmpty())
        GTEST_SKIP() << "no Firebird server to reach: VELMORA_TEST_SERVER is not set (scripts/test starts one when run "
                        "as root)";
    const QString password = qEnvironmentVariable("VELMORA_TEST_SERVER_PASSWORD");
    const QString serverDir = qEnvironmentVariable("VELMORA_TEST_SERVER_DIR", QStringLiteral("/tmp"));
    // The process id plus a random number keeps file names apart across runs and parallel
    // processes.
    const QString tag = QStringLiteral("%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->generate());
    const QString file = serverDir + QStringLiteral("/window_%1.fdb").arg(tag);
    const QString restored = serverDir + QStringLiteral("/window_restored_%1.fdb").arg(tag);
    ASSERT_TRUE(QFile::copy(fdb.path(), file));
    // When a firebird user exists, the copy is handed to it, and the chown must succeed.
    if (const passwd *fb = ::getpwnam("firebird")) {
        ASSERT_EQ(::chown(QFile::encodeName(file), fb->pw_uid, fb->pw_gid), 0);
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    // A host:path name refers to a database on that server.
    const QString name = host + QLatin1Char(':') + file;
    // The password is stored in the settings file under DADOS/SENHA, shifted by kIniPasswordShift.
    WriteIniString(QStringLiteral("DADOS"), QStringLiteral("SENHA"), ShiftText(password, kIniPasswordShift));
    dm.Connect(name, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + password});
    dm.OpenLoggedUser(QString());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString dest = dir.filePath("BackupVelmora.gbk");
    {
        TFBackup w(dm);
        w.show();
        // The source field shows the server name in host:path form.
        EXPECT_EQ(w.EdOrigem->text(), name);
        w.EdDestino->setText(dest);
        EXPECT_TRUE(w.BtnCriarClick()) << dlg.texts().join('\n').toStdString();
        EXPECT_TRUE(w.LbFim->isVisible());
    }
    ASSERT_EQ(gbakRestore(dest, dir.filePath("gbak.fdb")), QString());
    EXPECT_EQ(Fingerprint(dir.filePath("gbak.fdb")), original);

    // Restored by the server into its own folder.
    {
        TFBackup r(dm);
        r.show();
        r.CbRestaurar->click();
        r.EdOrigem->setText(dest);
        r.EdDestino->setText(restored);
        EXPECT_TRUE(r.BtnCriarClick()) << dlg.texts().join('\n').toStdString();
    }
    // The server copy is read through the server with the password, and it must match the
    // baseline.
    EXPECT_EQ(Fingerprint(host + QLatin1Char(':') + restored, password), original);
    expectWorkingConnection();

    // A wrong password in the settings file is told and leaves no file.
    WriteIniString(QStringLiteral("DADOS"), QStringLiteral("SENHA"),
                   ShiftText(QStringLiteral("errada"), kIniPasswordShift));
    // Removing the backup first means the no-file check after the failure tests this run alone.
    QFile::remove(dest);
    {
        TFBackup w(dm);
        w.show();
        w.EdDestino->setText(dest);
        EXPECT_FALSE(w.BtnCriarClick());
        ASSERT_FALSE(dlg.texts(Kind::Error).isEmpty());
        // The last error must tell that the server refused the user or the password.
        EXPECT_TRUE(dlg.texts(Kind::Error).last().contains("recusou o usuário ou a senha"));
    }
    EXPECT_TRUE(filesIn(dir.path()).filter(".gbk").isEmpty());

    dm.Db.disconnect();
    for (const QString &f : {file, restored}) {
        try {
            // When dropping through the server throws sql::Error, the catch below removes the file
            // directly.
            sql::Database::dropDatabase(host + QLatin1Char(':') + f, "SYSDBA", password);
        } catch (const sql::Error &) {
            QFile::remove(f);
        }
    }
}

// The about window reads the program file "velmora" of the program folder.
class AboutWindow : public ::testing::Test
{
protected:
    void TearDown() override { Paths::setProgramDir(QString()); }
    // The program folder holds `file` under the name velmora.
    void programIs(const QString &file)
    {
        ASSERT_TRUE(dir.isValid());
        // Any earlier copy is removed first because QFile::copy does not overwrite. An empty file
        // name leaves the folder without a program.
        QFile::remove(dir.filePath("velmora"));
        if (!file.isEmpty()) {
            ASSERT_TRUE(QFile::copy(file, dir.filePath("velmora")));
        }
        Paths::setProgramDir(dir.path());
    }
    static QStringList texts(const TFSobre &w)
    {
        QStringList out;
        for (QLabel *l : w.labels())
            out << l->text();
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(AboutWindow, LabelsShowTheProgramFilesVersionData)
{
    // Each label shows its caption padded with dots, followed by the value from the program file's
    // version data.
    programIs(QStringLiteral(VERSION_FIXTURE_FULL));
    TFSobre full;
    EXPECT_EQ(
            texts(full),
            (QStringList {"Empresa..........................: Empresa Teste Ltda",
                          "Descricao........................: Programa de teste", "Compilacao...........: 2.3.4.5",
                          "Nome Interno...................: teste",
                          "Copyright..........................: Copyright (C) Teste",
                          "Nome Original do Arquivo.: teste.bin", "Produto.............................: Produto Teste",
                          "Versao do Sistema............: 2.3.4", "Comentarios...............:: Revisão abc123"}));

    // Without "Comments" the ninth label shows the next line.
    programIs(QStringLiteral(VERSION_FIXTURE_NO_COMMENTS));
    TFSobre noComments;
    // With no "Comments" entry, the ninth label shows the next entry, while the eighth label is
    // unchanged.
    EXPECT_EQ(texts(noComments).last(), QStringLiteral("Atributos: *Pre-Release Build* "));
    EXPECT_EQ(texts(noComments)[7], QStringLiteral("Versao do Sistema............: 2.3.4"));
}

TEST_F(AboutWindow, WithoutVersionDataTheCaptionsStay)
{
    const QStringList captions {"Empresa",      "Descrição",         "Compilação",
                                "Nome Interno", "Direitos Autorais", "Nome Original do Arquivo",
                                "Produto",      "Versão do Sistema", "Comentários"};
    // A program file without version data, and then no program file at all, both leave the plain
    // captions.
    programIs(QStringLiteral("/bin/true")); // an ELF program without the block
    EXPECT_EQ(texts(TFSobre()), captions);
    programIs(QString()); // no program file at all
    EXPECT_EQ(texts(TFSobre()), captions);
}

TEST_F(AboutWindow, TheBuiltProgramShowsItsOwnVersion)
{
    programIs(QStringLiteral(VELMORA_PROGRAM));
    const QStringList shown = texts(TFSobre());
    EXPECT_EQ(shown[0], QStringLiteral("Empresa..........................: Velmora"));
    EXPECT_EQ(shown[7], QStringLiteral("Versao do Sistema............: " VELMORA_PROJECT_VERSION));
    // The build number is the project version with ".0" appended.
    EXPECT_EQ(shown[2], QStringLiteral("Compilacao...........: " VELMORA_PROJECT_VERSION ".0"));
}

} // namespace

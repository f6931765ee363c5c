// The installation dialog offscreen: initial values, tab order, the
// Windows/Linux switch, the exact keys it writes and in which order, the
// required password and Cancelar writing nothing.

#include "ModalDriver.h"

#include "data/ConnectionSettings.h"
#include "widgets/ScriptedDialogs.h"
#include "data/URegistra.h"
#include "platform/Ufuncoes.h"

#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixture for the installation dialog tests. Each test gets its own temporary directory and points
// the settings file path into it, so nothing the dialog writes can reach another test. The dialogs
// the code under test shows are collected in dlg instead of appearing, and the tests read them
// back through shown, last and texts.
class TFRegistraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the temporary directory could not be made, the test stops here instead of pointing
        // the settings path at an unusable place.
        ASSERT_TRUE(dir.isValid());
        // The conf folder does not exist yet. Tests that write the file themselves create it with
        // mkpath first. ConfirmarWritesTheKeysInOrder does not, so there the dialog's confirmation
        // has to create it.
        Paths::setSettingsFile(dir.filePath(QStringLiteral("conf/VELMORA.Ini")));
    }
    // Clears the path so it no longer names a folder that QTemporaryDir deletes with the fixture.
    void TearDown() override { Paths::setSettingsFile(QString()); }

    // This is only an existence check. "Nothing was written" holds only because every test starts
    // in a fresh directory, or removes the file first.
    bool fileExists() const { return QFileInfo::exists(Paths::settingsFile()); }

    // "KEY=value" lines of the file, in file order, without the section header.
    QStringList writtenLines() const
    {
        // Reads raw bytes and decodes each line with Win1252, the encoding the dialog writes.
        QFile f(Paths::settingsFile());
        // A missing or unreadable file yields an empty list, so the caller's search for SENHA then
        // fails its assertion.
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        // Splits on '\n' only. Empty pieces are dropped, such as the one after the final newline.
        // The section header line stays in the list, which is why every expected list starts with
        // "[DADOS]".
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty()) lines << Win1252::decode(line);
        return lines;
    }

    // Deleted with the fixture, together with everything the test wrote into it.
    QTemporaryDir dir;
    ScriptedDialogs dlg;
};

TEST_F(TFRegistraTest, StartsWithTheDefaultsInTabOrder)
{
    TFRegistra f;
    // Shown so that visibility, focus chain and clicks behave as they do for a user.
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Instalação do Sistema"));
    // There is no close button in the title bar. Leaving the dialog is left to the two buttons, as
    // OnlyTheButtonsLeaveTheDialog checks.
    EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
    // SERVIDOR is selected although CLIENTE is item 0, so the default comes from an explicit
    // choice and not from the list order.
    EXPECT_EQ(f.EdModo->currentText(), QStringLiteral("SERVIDOR"));
    EXPECT_EQ(f.EdModo->itemText(0), QStringLiteral("CLIENTE"));
    // Being editable is what lets the write cases type a mode such as lower-case "cliente".
    EXPECT_TRUE(f.EdModo->isEditable());
    // Twenty-five drive letters are offered, and W is not among them.
    EXPECT_EQ(f.EdUnidade->count(), 25);
    EXPECT_EQ(f.EdUnidade->findText(QStringLiteral("W")), -1);
    EXPECT_EQ(f.EdUnidade->currentText(), QStringLiteral("C"));
    EXPECT_TRUE(f.EdIP->text().isEmpty());
    EXPECT_EQ(f.EdSenha->text(), QStringLiteral("masterkey"));
    EXPECT_EQ(f.EdSenha->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(f.CbWindows->isChecked());
    EXPECT_FALSE(f.CbLinux->isChecked());
    EXPECT_EQ(f.EdDir->text(), QStringLiteral("\\velmora"));
    EXPECT_EQ(f.BtnGravar->text(), QStringLiteral("Confirmar"));
    EXPECT_EQ(f.BtnCancelar->text(), QStringLiteral("Cancelar"));

    // The nine widgets in the Tab order a user goes through.
    const QList<QWidget *> expected = {f.EdModo,      f.EdUnidade, f.EdIP,    f.EdSenha, f.BtnGravar,
                                       f.BtnCancelar, f.CbWindows, f.CbLinux, f.EdDir};
    QList<QWidget *> chain;
    // The focus chain is circular, so the walk starts at EdModo and stops on coming back to it.
    // Only the nine dialog widgets are kept, each once, in first-seen order. Other widgets on the
    // chain, such as the editable combo's own line edit, are skipped.
    QWidget *w = f.EdModo;
    do {
        if (expected.contains(w) && !chain.contains(w)) chain << w;
        w = w->nextInFocusChain();
    } while (w != f.EdModo);
    EXPECT_EQ(chain, expected);
}

// One confirmation scenario. lines holds the expected file with the SENHA line taken out, because
// the stored password is shifted text and is checked separately.
struct WriteCase
{
    const char *what;
    QString modo; // typed into EdModo (empty: keep)
    QString ip;
    QString unidade; // empty: keep
    // Clicks the Linux radio before anything else is set, since that switch forces the mode to
    // CLIENTE.
    bool linux;
    QStringList lines; // file content after Confirmar, SENHA left out
    // What DatabaseNameFor builds from the file once it is read back.
    QString databaseName;
};

TEST_F(TFRegistraTest, ConfirmarWritesTheKeysInOrder)
{
    const WriteCase cases[] = {
            {"windows server itself, defaults",
             {},
             {},
             {},
             false,
             {"[DADOS]", "MODO=SERVIDOR", "IP=", "UNIDADE=C:\\", "TIPOSERVIDOR=W", "DIR=\\velmora"},
             QStringLiteral("C:\\\\velmora\\Dados\\bd.gdb")},
            {"workstation of a windows server",
             QStringLiteral("CLIENTE"),
             QStringLiteral("10.0.0.5"),
             QStringLiteral("D"),
             false,
             {"[DADOS]", "MODO=CLIENTE", "IP=10.0.0.5:", "UNIDADE=D:\\", "TIPOSERVIDOR=W", "DIR=\\velmora"},
             QStringLiteral("10.0.0.5:D:\\\\velmora\\Dados\\bd.gdb")},
            {"linux server",
             {},
             QStringLiteral("10.0.0.5"),
             {},
             true,
             {"[DADOS]", "MODO=CLIENTE", "IP=10.0.0.5:", "UNIDADE=C:\\", "TIPOSERVIDOR=L", "DIR=/"},
             QStringLiteral("10.0.0.5://velmora/dados/bd.gdb")},
            {"client without address",
             QStringLiteral("CLIENTE"),
             {},
             {},
             false,
             {"[DADOS]", "MODO=CLIENTE", "IP=:", "UNIDADE=C:\\", "TIPOSERVIDOR=W", "DIR=\\velmora"},
             QStringLiteral(":C:\\\\velmora\\Dados\\bd.gdb")},
            {"mode typed in lower case gets no address",
             QStringLiteral("cliente"),
             QStringLiteral("10.0.0.5"),
             {},
             false,
             {"[DADOS]", "MODO=cliente", "UNIDADE=C:\\", "TIPOSERVIDOR=W", "DIR=\\velmora"},
             QStringLiteral("C:\\\\velmora\\Dados\\bd.gdb")},
            {"server mode ignores a typed address",
             QStringLiteral("SERVIDOR"),
             QStringLiteral("10.0.0.5"),
             {},
             false,
             {"[DADOS]", "MODO=SERVIDOR", "UNIDADE=C:\\", "TIPOSERVIDOR=W", "DIR=\\velmora"},
             QStringLiteral("C:\\\\velmora\\Dados\\bd.gdb")},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a file, so only this confirmation's keys are compared.
        QFile::remove(Paths::settingsFile());
        TFRegistra f;
        f.show();
        if (c.linux) QTest::mouseClick(f.CbLinux, Qt::LeftButton);
        if (!c.modo.isEmpty()) f.EdModo->setCurrentText(c.modo);
        if (!c.unidade.isEmpty()) f.EdUnidade->setCurrentText(c.unidade);
        // The address is always set, even when empty, so every case states it explicitly.
        f.EdIP->setText(c.ip);
        QTest::mouseClick(f.BtnGravar, Qt::LeftButton);

        EXPECT_EQ(f.result(), QDialog::Accepted);
        QStringList lines = writtenLines();
        // Finds the SENHA line. If it is missing, the assertion stops this case and prints the
        // file's lines joined by '|'.
        qsizetype senha = 0;
        while (senha < lines.size() && !lines.at(senha).startsWith(QLatin1String("SENHA=")))
            ++senha;
        ASSERT_LT(senha, lines.size()) << lines.join(QLatin1Char('|')).toStdString();
        // The password must be written right after UNIDADE.
        EXPECT_EQ(lines.at(senha - 1).section(QLatin1Char('='), 0, 0), QStringLiteral("UNIDADE"));
        // With it removed, the remaining lines must match exactly, order included.
        lines.removeAt(senha);
        EXPECT_EQ(lines, c.lines);

        // Read without an installation callback, since the file was just written.
        const ConnectionSettings s = ReadConnectionSettings({});
        EXPECT_EQ(DatabaseNameFor(s), c.databaseName);
        // The second connection parameter is the password, given in plain text after reading back
        // the default masterkey.
        EXPECT_EQ(ConnectionParamsFor(s).value(1), QStringLiteral("password=masterkey"));
    }
    // None of the six confirmations showed a message.
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(TFRegistraTest, WindowsLinuxSwitch)
{
    TFRegistra f;
    f.show();
    QTest::mouseClick(f.CbLinux, Qt::LeftButton);
    // Linux forces CLIENTE, locks mode and drive, and sets the folder to "/".
    EXPECT_EQ(f.EdModo->currentText(), QStringLiteral("CLIENTE"));
    EXPECT_FALSE(f.EdModo->isEnabled());
    EXPECT_FALSE(f.EdUnidade->isEnabled());
    EXPECT_EQ(f.EdDir->text(), QStringLiteral("/"));

    // Back on Windows, mode and drive are editable again and the folder returns to its Windows
    // default.
    QTest::mouseClick(f.CbWindows, Qt::LeftButton);
    EXPECT_TRUE(f.EdModo->isEnabled());
    EXPECT_TRUE(f.EdUnidade->isEnabled());
    EXPECT_EQ(f.EdDir->text(), QStringLiteral("\\velmora"));
}

TEST_F(TFRegistraTest, EmptyPasswordIsRefusedWithTheTimedMessage)
{
    TFRegistra f;
    f.show();
    // An empty password must be refused.
    f.EdSenha->clear();
    QTest::mouseClick(f.BtnGravar, Qt::LeftButton);
    // Exactly one timed message appears, the dialog stays open and no file is written.
    ASSERT_EQ(dlg.shown().size(), 1);
    EXPECT_EQ(dlg.last().kind, ScriptedDialogs::Kind::TimedMessage);
    EXPECT_EQ(dlg.last().text, QStringLiteral("Senha Obrigatória"));
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(fileExists());

    // Enter in the folder box asks the same.
    QTest::keyClick(f.EdDir, Qt::Key_Return);
    // The list keeps every message, so the second refusal makes two entries.
    EXPECT_EQ(dlg.texts(ScriptedDialogs::Kind::TimedMessage),
              (QStringList {QStringLiteral("Senha Obrigatória"), QStringLiteral("Senha Obrigatória")}));
    EXPECT_FALSE(fileExists());

    // Enter in the password box confirms, as the button does.
    f.EdSenha->setFocus();
    QTest::keyClicks(f.EdSenha, QStringLiteral("segredo"));
    QTest::keyClick(f.EdSenha, Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // The file holds the password shifted, so it is read back through UnshiftText with the same
    // shift.
    EXPECT_EQ(UnshiftText(ReadIniString(QStringLiteral("Dados"), QStringLiteral("SENHA")), kIniPasswordShift),
              QStringLiteral("segredo"));
}

TEST_F(TFRegistraTest, OnlyTheButtonsLeaveTheDialog)
{
    TFRegistra f;
    f.show();
    QTest::keyClick(f.EdIP, Qt::Key_Return); // Enter outside the password and folder boxes
    // Escape would reject a plain QDialog. Here it must leave the dialog open.
    QTest::keyClick(f.EdModo, Qt::Key_Escape);
    // Closing from code is refused as well, just like the missing close button.
    f.close();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(fileExists());

    // Only Cancelar rejects, and it writes nothing and shows no message.
    QTest::mouseClick(f.BtnCancelar, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_FALSE(fileExists());
    EXPECT_TRUE(dlg.shown().isEmpty());
}

TEST_F(TFRegistraTest, PasswordsThatWouldNotReadBackAreRefused)
{
    struct Case
    {
        QString password;
        // Expected answer of PasswordFitsSettingsFile for that text.
        bool fits;
    };
    const Case cases[] = {
            {QStringLiteral("masterkey"), true},
            {QStringLiteral("Ação €"), true},
            // "W" shifts to 0xA0, which the reader keeps: only spaces and tabs are trimmed.
            {QStringLiteral("SENHAW"), true},
            {QStringLiteral("WORK2024"), true},
            {QStringLiteral("WmasterkeyW"), true},
            // Shifted to a space or a tab at an end of the line, which the reader trims away.
            {QStringLiteral("masterkey×"), false},
            {QStringLiteral("Àmasterkey"), false},
            {QStringLiteral("mas×ter"), true},
            // Shifted to a line break.
            {QStringLiteral("abÁcd"), false},
            {QStringLiteral("Ämasterkey"), false},
            {QStringLiteral("senha\u4E2D"), false},
    };
    // The folder is created up front, since the writes below go through WriteIniString directly.
    QDir().mkpath(QFileInfo(Paths::settingsFile()).absolutePath());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        EXPECT_EQ(PasswordFitsSettingsFile(c.password), c.fits);
        if (c.fits) {
            // A password that fits is written under the written section name and read under the
            // read one. The round trip must return the text exactly as typed.
            WriteIniString(kSettingsSectionWritten, QStringLiteral("SENHA"), ShiftText(c.password, kIniPasswordShift));
            EXPECT_EQ(UnshiftText(ReadIniString(kSettingsSectionRead, QStringLiteral("SENHA")), kIniPasswordShift),
                      c.password);
        }
    }

    // Through the dialog: refused ones keep it open with a message and write nothing.
    for (const QString &password : {QStringLiteral("abÁcd"), QStringLiteral("masterkey×")}) {
        SCOPED_TRACE(password.toStdString());
        // Each password starts from no file and an empty list of dialogs.
        QFile::remove(Paths::settingsFile());
        dlg.clear();
        TFRegistra f;
        f.show();
        f.EdSenha->setText(password);
        QTest::mouseClick(f.BtnGravar, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(fileExists());
        ASSERT_EQ(dlg.shown().size(), 1);
        // A refused password shows a Message, not the TimedMessage used for an empty password.
        EXPECT_EQ(dlg.last().kind, ScriptedDialogs::Kind::Message);
    }
    // Accepted ones are written and read back as typed.
    for (const QString &password : {QStringLiteral("SENHAW"), QStringLiteral("WORK2024")}) {
        SCOPED_TRACE(password.toStdString());
        QFile::remove(Paths::settingsFile());
        dlg.clear();
        TFRegistra f;
        f.show();
        f.EdSenha->setText(password);
        QTest::mouseClick(f.BtnGravar, Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.shown().isEmpty());
        ASSERT_TRUE(fileExists());
        // The parameters come back as the user name followed by the password exactly as typed.
        EXPECT_EQ(ConnectionParamsFor(ReadConnectionSettings([] { return false; })),
                  (QStringList {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + password}));
    }
}

// The program's installation callback, driven like a user would.
TEST_F(TFRegistraTest, MissingSettingsFileOpensTheDialog)
{
    // onModal prepares how the next modal TFRegistra is driven, so it has to be set before the
    // call that opens the dialog.
    velmora::test::onModal<TFRegistra>([](TFRegistra *f) {
        QTest::mouseClick(f->CbLinux, Qt::LeftButton);
        f->EdIP->setText(QStringLiteral("192.168.0.10"));
        QTest::mouseClick(f->BtnGravar, Qt::LeftButton);
    });
    // There is no file yet, so reading runs RunInstallationDialog. The handler clicks Linux,
    // enters the address and confirms, and the settings then come from the new file.
    const ConnectionSettings s = ReadConnectionSettings(RunInstallationDialog);
    EXPECT_EQ(DatabaseNameFor(s), QStringLiteral("192.168.0.10://velmora/dados/bd.gdb"));

    QFile::remove(Paths::settingsFile());
    velmora::test::onModal<TFRegistra>([](TFRegistra *f) { QTest::mouseClick(f->BtnCancelar, Qt::LeftButton); });
    // Cancelling makes the read throw InstallationCancelled and leaves no file behind.
    EXPECT_THROW(ReadConnectionSettings(RunInstallationDialog), InstallationCancelled);
    EXPECT_FALSE(fileExists());
}

// Correcting a settings file whose database could not be opened: the dialog
// starts from what the file holds, and what is confirmed replaces it.
TEST_F(TFRegistraTest, AnExistingFileIsShownForCorrecting)
{
    struct Case
    {
        const char *name;
        // Raw bytes written as the settings file. The passwords are shifted and Win1252-encoded,
        // the way the dialog stores them.
        QByteArray file;
        bool onLinux;
        // What the dialog must show for each field when it opens on that file.
        QString modo, ip, unidade, senha, dir;
    };
    const Case cases[] = {
            {"linux client",
             "[DADOS]\nMODO=CLIENTE\nIP=10.0.0.9:\nUNIDADE=C:\\\nSENHA=" +
                     Win1252::encode(ShiftText(QStringLiteral("SENHAW"), kIniPasswordShift)) +
                     "\nTIPOSERVIDOR=L\nDIR=/srv\n",
             true, QStringLiteral("CLIENTE"), QStringLiteral("10.0.0.9"), QStringLiteral("C"), QStringLiteral("SENHAW"),
             QStringLiteral("/srv")},
            {"windows server",
             "[Dados]\nMODO=SERVIDOR\nIP=\nUNIDADE=D:\\\nSENHA=" +
                     Win1252::encode(ShiftText(QStringLiteral("chave"), kIniPasswordShift)) +
                     "\nTIPOSERVIDOR=W\nDIR=\\dados\n",
             false, QStringLiteral("SERVIDOR"), QString(), QStringLiteral("D"), QStringLiteral("chave"),
             QStringLiteral("\\dados")},
            // A damaged file: the defaults stay where it holds nothing.
            {"damaged", QByteArray("\x01\x02garbage\n", 11), false, QStringLiteral("SERVIDOR"), QString(),
             QStringLiteral("C"), kFactoryAdminPassword, QStringLiteral("\\velmora")},
    };
    QDir().mkpath(QFileInfo(Paths::settingsFile()).absolutePath());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile ini(Paths::settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(c.file);
        ini.close();
        // Proves the handler ran, since its expectations would otherwise be silently skipped.
        bool checked = false;
        velmora::test::onModal<TFRegistra>([&](TFRegistra *f) {
            EXPECT_EQ(f->CbLinux->isChecked(), c.onLinux);
            EXPECT_EQ(f->EdModo->currentText(), c.modo);
            EXPECT_EQ(f->EdIP->text(), c.ip);
            EXPECT_EQ(f->EdUnidade->currentText(), c.unidade);
            EXPECT_EQ(f->EdSenha->text(), c.senha);
            EXPECT_EQ(f->EdDir->text(), c.dir);
            checked = true;
            // Changes one field and confirms, so the confirmed values replace the file.
            f->EdDir->setText(QStringLiteral("/corrigido"));
            QTest::mouseClick(f->BtnGravar, Qt::LeftButton);
        });
        // RunInstallationDialog returns true when the user confirms.
        EXPECT_TRUE(RunInstallationDialog());
        EXPECT_TRUE(checked);
        const ConnectionSettings s = ReadConnectionSettings({});
        EXPECT_EQ(s.dir, QStringLiteral("/corrigido"));
        // The password survives the correction. It is still stored shifted and unshifts to what
        // the file held.
        EXPECT_EQ(UnshiftText(s.senha, kIniPasswordShift), c.senha);
    }
}

} // namespace

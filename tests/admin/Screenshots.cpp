// Grabs the login window and the user record to PNG files, to look at them
// as a user would:   admin_screenshots <output folder>
#include "FreshDatabase.h"

#include "admin/Passwords.h"
#include "widgets/ScriptedDialogs.h"
#include "admin/UCadUsuario.h"
#include "data/UDm.h"
#include "admin/ULogin.h"
#include "admin/UPesqUsuario.h"
#include "admin/UBackup.h"
#include "admin/USobre.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "sql/Query.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

int main(int argc, char **argv)
{
    // The offscreen platform is set only when the caller has not chosen one, so the grabs work
    // without a display and a caller can still pick a real platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first argument is the output folder, falling back to the current directory; mkpath also
    // creates any missing parent folders.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);

    velmora::test::FreshDatabase fdb;
    // Inserts one active user. The password goes through StoredPassword with the user's own code,
    // so every user stores different bytes for the same typed password.
    const auto user = [&](const char *login, const char *adm, int code) {
        sql::Query q(fdb.db(), fdb.tr());
        q.setSql(QStringLiteral(
                "INSERT INTO USUARIOS (CODUSUARIO, LOGIN, SENHA, ADM, STATUS) VALUES (:C, :L, :S, :A, 'A')"));
        q.paramByName(QStringLiteral("C")).setValue(code);
        q.paramByName(QStringLiteral("L")).setValue(QString::fromLatin1(login));
        q.paramByName(QStringLiteral("S")).setValue(admin::StoredPassword(QStringLiteral("SENHA"), code));
        q.paramByName(QStringLiteral("A")).setValue(QString::fromLatin1(adm));
        q.execSql();
    };
    user("ADMIN", "T", 1001);
    user("CAIXA", "F", 1002);
    user("RECEPCAO", "F", 1003);
    // Rights rows only for user 1002, mixing "S" and "N" so the rights grid in the record shows
    // both kinds of picture.
    for (const auto &[d, s] :
         {std::pair {"CONTAS A RECEBER", "S"}, {"CONTAS RECEBIDAS", "N"}, {"RECEBER PARCELA", "S"}, {"USUARIOS", "N"}})
        fdb.exec(QStringLiteral("INSERT INTO ACESSO VALUES (GEN_ID(GEN_ACESSO, 1), 1002, '%1', '%2')")
                         .arg(QLatin1String(d), QLatin1String(s)));
    // Committed before TDm connects, because the data module reads over its own connection and
    // would not see rows left in this transaction.
    fdb.commit();

    TDm dm;
    dm.Connect(fdb.path(), {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey")});
    ScriptedDialogs dlg;

    {
        TFLogin login(dm);
        login.show();
        // The pause lets the window finish showing before keys are typed into it.
        QTest::qWait(400);
        QTest::keyClicks(login.EdLogin, QStringLiteral("caixa"));
        login.grab().save(out + QStringLiteral("/login.png"));
        // Return in the login field moves on to the password; the wrong password then gets
        // refused, and the second grab shows the window after that refusal.
        login.EdLogin->setFocus();
        QTest::keyClick(login.EdLogin, Qt::Key_Return);
        QTest::keyClicks(login.EdSenha, QStringLiteral("errada"));
        QTest::keyClick(login.EdSenha, Qt::Key_Return);
        login.grab().save(out + QStringLiteral("/login_senha_invalida.png"));
    }
    {
        TFPesqUsuario list(dm);
        list.show();
        // RECEPCAO becomes the current row, and the current row draws no key picture, so the ADMIN
        // and CAIXA rows show theirs.
        dm.Qusuarios.locate(QStringLiteral("LOGIN"), QStringLiteral("RECEPCAO"));
        QTest::qWait(50);
        list.grab().save(out + QStringLiteral("/usuarios.png"));
        // CAIXA is the user with rights rows, so the record's grid has something to show.
        dm.Qusuarios.locate(QStringLiteral("LOGIN"), QStringLiteral("CAIXA"));
        dm.Qusuarios.edit();
        TFCadUsuario record(dm, &list);
        record.show();
        // Record numbers count from 0, so this selects the last of the four rights and leaves the
        // first three drawing their pictures.
        dm.QAcessoUsu.setRecNo(3);
        QTest::qWait(50);
        record.grab().save(out + QStringLiteral("/usuario.png"));
        // Cancel undoes the edit, so nothing is left half-edited when the window goes.
        record.BtnCancelarClick();
    }
    {
        // The backup window before, during and after a backup.
        QTemporaryDir dir;
        Paths::setSettingsFile(dir.filePath(QStringLiteral("VELMORA.Ini")));
        TFBackup backup(dm);
        backup.show();
        QTest::qWait(50);
        backup.grab().save(out + QStringLiteral("/backup.png"));
        backup.EdDestino->setText(dir.filePath(QStringLiteral("BackupVelmora.gbk")));
        bool grabbed = false;
        // BtnCriarClick returns only when the backup is done, so the mid-backup picture is taken
        // from the log's textChanged signal. It grabs once, the first time the log has reached 40
        // lines.
        QObject::connect(backup.Memo1, &QPlainTextEdit::textChanged, [&] {
            if (grabbed || backup.Memo1->blockCount() < 40) return;
            grabbed = true;
            backup.grab().save(out + QStringLiteral("/backup_em_andamento.png"));
        });
        backup.BtnCriarClick();
        backup.grab().save(out + QStringLiteral("/backup_concluido.png"));
        // A second window in restore mode reads the backup just made and restores it to a new file
        // in the same temporary folder.
        TFBackup restore(dm);
        restore.show();
        restore.CbRestaurar->click();
        restore.EdOrigem->setText(dir.filePath(QStringLiteral("BackupVelmora.gbk")));
        restore.EdDestino->setText(dir.filePath(QStringLiteral("novo.gdb")));
        restore.BtnCriarClick();
        restore.grab().save(out + QStringLiteral("/restauracao_concluida.png"));
        Paths::setSettingsFile(QString());
    }
    {
        TFSobre about;
        about.show();
        QTest::qWait(50);
        about.grab().save(out + QStringLiteral("/sobre.png"));
    }
    return 0;
}

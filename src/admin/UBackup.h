#pragma once

// The backup window: a gbak backup of the database into a file the user
// chooses, and (its "Restaurar" mode) a restore of such a file into a new
// database that is then checked. The service runs on a thread of its own;
// the window paints and shows the service's lines meanwhile.

#include "widgets/BorderlessWindow.h"

#include "data/UDm.h"

#include <functional>

class PictureButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;

namespace sql {
class BackupJob;
class RestoreJob;
} // namespace sql

// The file dialogs the window runs; tests replace them.
struct BackupFileDialogs
{
    // caption, initial name, filter (Qt form); answers the chosen path or nothing.
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)> open;
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)> save;
};
BackupFileDialogs &backupFileDialogs();

class TFBackup : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFBackup(TDm &dm, QWidget *parent = nullptr);
    ~TFBackup() override;

    QLineEdit *EdOrigem = nullptr;
    QToolButton *BtnOrigem = nullptr;
    QLineEdit *EdDestino = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *LbOrigem = nullptr;
    QLabel *LbDestino = nullptr;
    QCheckBox *CbRestaurar = nullptr;
    PictureButton *BtnCriar = nullptr;
    PictureButton *BtnFechar = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *LbFim = nullptr;
    QProgressBar *Animate1 = nullptr;

    // Handlers.
    void FormCreate();
    void FormShow();
    void BtnOrigemClick();
    void Image2Click();
    // Runs the backup (or the restore) and returns when it has ended; the
    // window keeps painting meanwhile. Answers whether it succeeded.
    bool BtnCriarClick();
    void BtnFecharClick();
    void CbRestaurarClick();

    bool isRunning() const { return m_running; }
    // Asks the running service to stop (closing the window asks the user first).
    void cancelRun();

    void done(int result) override;

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool runOffThread(const std::function<void(const std::function<void(const QString &)> &)> &work);
    bool runBackup();
    bool runRestore();
    void appendLine(const QString &line);
    bool mayClose();

    TDm &m_dm;
    bool m_running = false;
    bool m_shown = false;
    bool m_closeWhenDone = false;
    std::function<void()> m_cancel;
};

// Creates the window, shows it modally over `parent` and frees it.
void OpenBackup(TDm &dm, QWidget *parent);

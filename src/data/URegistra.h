#pragma once

// The installation dialog: asked once per workstation, when the settings file
// is missing, for where the database is and its administrator password.

#include "data/ConnectionSettings.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The server's factory-default administrator password, offered pre-filled.
inline const QString kFactoryAdminPassword = QStringLiteral("masterkey");

class TFRegistra : public QDialog
{
    Q_OBJECT
public:
    explicit TFRegistra(QWidget *parent = nullptr);

    QComboBox *EdModo;
    QComboBox *EdUnidade;
    QLineEdit *EdIP;
    QLineEdit *EdSenha;
    QPushButton *BtnGravar;
    QPushButton *BtnCancelar;
    QRadioButton *CbWindows;
    QRadioButton *CbLinux;
    QLineEdit *EdDir;

    // Shows what a settings file holds, for correcting it (the file exists
    // but its database could not be opened).
    void LoadSettings(const ConnectionSettings &settings);

    void FormShow();
    // Writes section DADOS and closes with Accepted; an empty password stays here.
    void BtnGravarClick();
    // Closes with Rejected: the program ends with nothing written.
    void BtnCancelarClick();
    void CbWindowsClick();
    void CbLinuxClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override; // EdSenhaKeyPress on EdSenha and EdDir
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_closing = false;
};

// True when the password survives being scrambled into the settings file and
// read back (line breaks, and spaces or tabs at either end, do not).
bool PasswordFitsSettingsFile(const QString &password);

// Shows the installation dialog modally: true when it wrote the settings file,
// false when the user cancelled. This is the InstallCallback of the program.
// When the file exists already, the dialog starts from what it holds.
bool RunInstallationDialog();

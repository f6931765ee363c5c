#include "data/URegistra.h"

#include "data/ConnectionSettings.h"
#include "widgets/Dialogs.h"
#include "widgets/TitleStrip.h"
#include "platform/IniFile.h"
#include "platform/Ufuncoes.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kWindowsDir = QStringLiteral("\\velmora");
const QString kLinuxDir = QStringLiteral("/");

} // namespace

TFRegistra::TFRegistra(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FRegistra"));
    setWindowTitle(QStringLiteral("Instalação do Sistema"));
    setModal(true);

    EdModo = new QComboBox(this);
    EdModo->setObjectName(QStringLiteral("EdModo"));
    EdModo->setEditable(true);
    EdModo->addItems({QStringLiteral("CLIENTE"), QStringLiteral("SERVIDOR")});
    EdModo->setCurrentIndex(1);

    EdUnidade = new QComboBox(this);
    EdUnidade->setObjectName(QStringLiteral("EdUnidade"));
    for (char c = 'A'; c <= 'Z'; ++c)
        if (c != 'W') EdUnidade->addItem(QString(QLatin1Char(c)));
    EdUnidade->setCurrentText(QStringLiteral("C"));

    EdIP = new QLineEdit(this);
    EdIP->setObjectName(QStringLiteral("EdIP"));

    EdSenha = new QLineEdit(this);
    EdSenha->setObjectName(QStringLiteral("EdSenha"));
    EdSenha->setEchoMode(QLineEdit::Password);
    EdSenha->setText(kFactoryAdminPassword);

    BtnGravar = new QPushButton(QStringLiteral("Confirmar"), this);
    BtnGravar->setObjectName(QStringLiteral("BtnGravar"));
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    // Enter confirms only from the password and folder boxes.
    for (QPushButton *b : {BtnGravar, BtnCancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *tipo = new QGroupBox(QStringLiteral("Tipo de Servidor"), this);
    CbWindows = new QRadioButton(QStringLiteral("Windows"), tipo);
    CbWindows->setObjectName(QStringLiteral("CbWindows"));
    CbWindows->setChecked(true);
    CbLinux = new QRadioButton(QStringLiteral("Linux"), tipo);
    CbLinux->setObjectName(QStringLiteral("CbLinux"));
    auto *tipoLayout = new QHBoxLayout(tipo);
    tipoLayout->addWidget(CbWindows);
    tipoLayout->addWidget(CbLinux);
    tipoLayout->addStretch();

    EdDir = new QLineEdit(this);
    EdDir->setObjectName(QStringLiteral("EdDir"));
    EdDir->setText(kWindowsDir);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    const auto label = [](const QString &text) {
        auto *l = new QLabel(text);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    form->addRow(label(QStringLiteral("Modo")), EdModo);
    form->addRow(label(QStringLiteral("Unidade")), EdUnidade);
    form->addRow(label(QStringLiteral("IP do Servidor")), EdIP);
    form->addRow(label(QStringLiteral("Senha do Banco de Dados")), EdSenha);
    form->addRow(tipo);
    form->addRow(label(QStringLiteral("Diretório")), EdDir);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnGravar);
    buttons->addWidget(BtnCancelar);
    for (QPushButton *b : {BtnGravar, BtnCancelar})
        b->setMinimumWidth(100);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 14);
    body->setSpacing(12);
    body->addLayout(form);
    body->addLayout(buttons);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new TitleStrip(windowTitle(), this));
    root->addLayout(body);

    QWidget *order[] = {EdModo, EdUnidade, EdIP, EdSenha, BtnGravar, BtnCancelar, CbWindows, CbLinux, EdDir};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(BtnGravar, &QPushButton::clicked, this, &TFRegistra::BtnGravarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFRegistra::BtnCancelarClick);
    connect(CbWindows, &QRadioButton::clicked, this, &TFRegistra::CbWindowsClick);
    connect(CbLinux, &QRadioButton::clicked, this, &TFRegistra::CbLinuxClick);
    EdSenha->installEventFilter(this);
    EdDir->installEventFilter(this);

    setFixedSize(sizeHint().expandedTo(QSize(440, 0)));
}

void TFRegistra::LoadSettings(const ConnectionSettings &settings)
{
    if (settings.tipoServidor == QLatin1String("L"))
        CbLinux->click();
    else
        CbWindows->click();
    // A key the file lacks (a damaged file) keeps the dialog's default.
    if (!settings.modo.isEmpty()) EdModo->setCurrentText(settings.modo);
    QString ip = settings.ip;
    if (ip.endsWith(QLatin1Char(':'))) ip.chop(1); // the dialog adds it when writing
    EdIP->setText(ip);
    if (!settings.unidade.isEmpty()) EdUnidade->setCurrentText(settings.unidade.left(1).toUpper());
    if (!settings.senha.isEmpty()) EdSenha->setText(UnshiftText(settings.senha, kIniPasswordShift));
    if (!settings.dir.isEmpty()) EdDir->setText(settings.dir);
}

void TFRegistra::FormShow()
{
    EdModo->setFocus();
}

void TFRegistra::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

bool TFRegistra::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == EdSenha || watched == EdDir) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BtnGravarClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFRegistra::keyPressEvent(QKeyEvent *event)
{
    // Only the two buttons leave this dialog: Esc does not cancel the installation.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFRegistra::closeEvent(QCloseEvent *event)
{
    if (m_closing)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TFRegistra::CbLinuxClick()
{
    EdModo->setCurrentIndex(0);
    EdModo->setEnabled(false);
    EdUnidade->setEnabled(false);
    EdDir->setText(kLinuxDir);
}

void TFRegistra::CbWindowsClick()
{
    EdModo->setEnabled(true);
    EdUnidade->setEnabled(true);
    EdDir->setText(kWindowsDir);
}

void TFRegistra::BtnCancelarClick()
{
    m_closing = true;
    reject();
}

void TFRegistra::BtnGravarClick()
{
    if (EdSenha->text().isEmpty()) {
        dialogs().timedMessage(QStringLiteral("Senha Obrigatória"));
        return;
    }
    if (!PasswordFitsSettingsFile(EdSenha->text())) {
        dialogs().message(QStringLiteral("Esta senha não pode ser gravada no arquivo de configuração: "
                                         "ela tem caracteres que não voltariam iguais na leitura. "
                                         "Use outra senha no servidor."));
        return;
    }

    // The file is single-byte and its reader drops blanks at either end: the
    // address and the folder are written as they will be read, or not at all.
    for (QLineEdit *edit : {EdIP, EdDir}) {
        if (!Win1252::canEncode(edit->text())) {
            dialogs().message(
                    QStringLiteral("%1 tem caracteres que o arquivo de configuração não guarda. Corrija-o.")
                            .arg(edit == EdIP ? QStringLiteral("O IP do Servidor") : QStringLiteral("O Diretório")));
            edit->setFocus();
            return;
        }
    }
    EdIP->setText(EdIP->text().trimmed());
    EdDir->setText(EdDir->text().trimmed());

    // The settings folder may not exist yet on a fresh account.
    const QString path = Paths::settingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());

    const QString &section = kSettingsSectionWritten;
    const QString modo = EdModo->currentText();
    bool written = WriteIniString(section, QStringLiteral("MODO"), modo);
    if (EdIP->text().isEmpty()) written = written && WriteIniString(section, QStringLiteral("IP"), QString());
    if (modo == QLatin1String("CLIENTE"))
        written = written && WriteIniString(section, QStringLiteral("IP"), EdIP->text() + QLatin1Char(':'));
    written = written &&
              WriteIniString(section, QStringLiteral("UNIDADE"), EdUnidade->currentText() + QStringLiteral(":\\"));
    written =
            written && WriteIniString(section, QStringLiteral("SENHA"), ShiftText(EdSenha->text(), kIniPasswordShift));
    written = written && WriteIniString(section, QStringLiteral("TIPOSERVIDOR"),
                                        CbLinux->isChecked() ? QStringLiteral("L") : QStringLiteral("W"));
    written = written && WriteIniString(section, QStringLiteral("DIR"), EdDir->text());
    if (!written) {
        // A half-written file would skip this dialog at the next start.
        QFile::remove(path);
        dialogs().error(QStringLiteral("Não foi possível gravar o arquivo de configuração %1.")
                                .arg(QDir::toNativeSeparators(path)));
        return;
    }

    m_closing = true;
    accept();
}

bool PasswordFitsSettingsFile(const QString &password)
{
    if (!Win1252::canEncode(password)) return false;
    const QString scrambled = ShiftText(password, kIniPasswordShift);
    return !scrambled.contains(QLatin1Char('\n')) && !scrambled.contains(QLatin1Char('\r')) &&
           scrambled == IniFile::trimBlanks(scrambled);
}

bool RunInstallationDialog()
{
    TFRegistra dialog;
    if (QFileInfo::exists(Paths::settingsFile())) dialog.LoadSettings(ReadConnectionSettings({}));
    return dialog.exec() == QDialog::Accepted;
}

#include "admin/UBackup.h"

#include "platform/BusyCursor.h"
#include "platform/Ufuncoes.h"
#include "sql/BackupJob.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/PictureButton.h"
#include "widgets/Pictures.h"
#include "widgets/TitleStrip.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kDataFilter = QStringLiteral("Arquivos de Dados(*.gdb)");
const QString kBackupFilter = QStringLiteral("BackUp Interbase(*.gbk)");
const QString kBackupName = QStringLiteral("BackupVelmora.gbk");

QString openWithQt(QWidget *parent, const QString &caption, const QString &initial, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, initial, filter);
}

QString saveWithQt(QWidget *parent, const QString &caption, const QString &initial, const QString &filter)
{
    // The window asks about an existing file itself, through the dialogs service.
    QFileDialog dialog(parent, caption, initial, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QFileInfo(initial).suffix().isEmpty() ? QStringLiteral("gbk")
                                                                  : QFileInfo(initial).suffix());
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

sql::ServiceLogin loginFromSettings()
{
    sql::ServiceLogin login;
    login.user = QStringLiteral("SYSDBA");
    login.password = UnshiftText(ReadIniString(QStringLiteral("Dados"), QStringLiteral("SENHA")), kIniPasswordShift);
    return login;
}

} // namespace

BackupFileDialogs &backupFileDialogs()
{
    static BackupFileDialogs d {openWithQt, saveWithQt};
    return d;
}

TFBackup::TFBackup(TDm &dm, QWidget *parent) : BorderlessWindow(QStringLiteral("BACKUP"), parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FBackup"));
    setWindowTitle(QStringLiteral("Backup do Sistema"));
    setFixedSize(494, 321);
    setWindowOpacity(220.0 / 255.0);
    titleStrip()->setTitleAlignment(Qt::AlignCenter);
    titleStrip()->setFixedHeight(30);

    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(16, 8, 16, 8);
    lay->setSpacing(4);
    const auto caption = [this](const QString &text) {
        auto *l = new QLabel(text, body());
        l->setStyleSheet(QStringLiteral("font-weight: bold; color: #1F4E79;"));
        return l;
    };

    CbRestaurar = new QCheckBox(QStringLiteral("Restaurar um backup num banco de dados novo"), body());
    CbRestaurar->setObjectName(QStringLiteral("CbRestaurar"));
    lay->addWidget(CbRestaurar);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    LbOrigem = caption(QStringLiteral("Origem"));
    grid->addWidget(LbOrigem, 0, 0);
    EdOrigem = new QLineEdit(body());
    EdOrigem->setObjectName(QStringLiteral("EdOrigem"));
    EdOrigem->setReadOnly(true);
    grid->addWidget(EdOrigem, 1, 0);
    BtnOrigem = new QToolButton(body());
    BtnOrigem->setObjectName(QStringLiteral("BtnOrigem"));
    BtnOrigem->setText(QStringLiteral("..."));
    BtnOrigem->setAutoRaise(true);
    BtnOrigem->setCursor(Qt::PointingHandCursor);
    grid->addWidget(BtnOrigem, 1, 1);

    LbDestino = caption(QStringLiteral("Destino"));
    grid->addWidget(LbDestino, 2, 0);
    EdDestino = new QLineEdit(body());
    EdDestino->setObjectName(QStringLiteral("EdDestino"));
    EdDestino->setReadOnly(true);
    grid->addWidget(EdDestino, 3, 0);
    Image2 = new QLabel(body());
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(
            Pictures::get(QStringLiteral("pesquisar")).scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->setToolTip(QStringLiteral("Escolher o arquivo"));
    Image2->installEventFilter(this);
    grid->addWidget(Image2, 3, 1);
    lay->addLayout(grid);

    Memo1 = new QPlainTextEdit(body());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: #E0E0E0; "
                                        "font-family: 'DejaVu Sans Mono'; font-size: 9pt; }"));
    Memo1->setPlainText(QStringLiteral("BACKUP DO SISTEMA"));
    lay->addWidget(Memo1, 10);

    LbFim = new QLabel(QStringLiteral("Concluído"), body());
    LbFim->setObjectName(QStringLiteral("LbFim"));
    LbFim->setAlignment(Qt::AlignCenter);
    LbFim->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold; color: #1F4E79;"));
    lay->addWidget(LbFim);
    lay->addStretch(1);

    auto *bottom = new QHBoxLayout;
    // The copying animation: a bar that keeps moving while the service runs.
    Animate1 = new QProgressBar(body());
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setRange(0, 0);
    Animate1->setTextVisible(false);
    Animate1->setFixedSize(180, 14);
    bottom->addWidget(Animate1, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    BtnCriar = new PictureButton(QStringLiteral("Iniciar"), QStringLiteral("backup"), QStringLiteral("F6"), body());
    BtnCriar->setObjectName(QStringLiteral("BtnCriar"));
    BtnFechar = new PictureButton(QStringLiteral("Sair"), QStringLiteral("sair"), QStringLiteral("F7"), body());
    BtnFechar->setObjectName(QStringLiteral("BtnFechar"));
    bottom->addWidget(BtnCriar);
    bottom->addWidget(BtnFechar);
    lay->addLayout(bottom);

    connect(BtnOrigem, &QToolButton::clicked, this, &TFBackup::BtnOrigemClick);
    connect(BtnCriar, &PictureButton::clicked, this, [this] { BtnCriarClick(); });
    connect(BtnFechar, &PictureButton::clicked, this, &TFBackup::BtnFecharClick);
    connect(CbRestaurar, &QCheckBox::clicked, this, &TFBackup::CbRestaurarClick);

    FormCreate();
}

TFBackup::~TFBackup()
{
    // Never leaves a service running behind the window.
    if (m_running) cancelRun();
}

void TFBackup::FormCreate()
{
    EdOrigem->setText(m_dm.Db.databaseName());
    try {
        if (m_dm.Db.isConnected() && !m_dm.Ts.inTransaction()) m_dm.Ts.start();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TFBackup::showEvent(QShowEvent *event)
{
    BorderlessWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFBackup::FormShow()
{
    Memo1->hide();
    LbFim->hide();
    Animate1->hide();
}

void TFBackup::CbRestaurarClick()
{
    const bool restore = CbRestaurar->isChecked();
    setTitle(restore ? QStringLiteral("RESTAURAR") : QStringLiteral("BACKUP"));
    LbOrigem->setText(restore ? QStringLiteral("Arquivo de backup") : QStringLiteral("Origem"));
    LbDestino->setText(restore ? QStringLiteral("Banco de dados novo") : QStringLiteral("Destino"));
    EdOrigem->setText(restore ? QString() : m_dm.Db.databaseName());
    EdDestino->clear();
    LbFim->hide();
}

void TFBackup::BtnOrigemClick()
{
    const QString chosen =
            CbRestaurar->isChecked()
                    ? backupFileDialogs().open(this, QStringLiteral("Arquivo de backup"), EdOrigem->text(),
                                               kBackupFilter)
                    : backupFileDialogs().open(this, QStringLiteral("Banco de dados"), EdOrigem->text(), kDataFilter);
    if (!chosen.isEmpty()) EdOrigem->setText(chosen);
}

void TFBackup::Image2Click()
{
    const QString chosen =
            CbRestaurar->isChecked()
                    ? backupFileDialogs().save(this, QStringLiteral("Banco de dados novo"), QStringLiteral("bd.gdb"),
                                               kDataFilter)
                    : backupFileDialogs().save(this, QStringLiteral("Salvar backup"), kBackupName, kBackupFilter);
    if (!chosen.isEmpty()) EdDestino->setText(chosen);
}

bool TFBackup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && Image2->isEnabled()) {
        Image2Click();
        return true;
    }
    return BorderlessWindow::eventFilter(watched, event);
}

bool TFBackup::previewKeyPress(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        BtnFecharClick();
        return true;
    }
    return BorderlessWindow::previewKeyPress(event);
}

void TFBackup::appendLine(const QString &line)
{
    Memo1->appendPlainText(line);
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

bool TFBackup::runOffThread(const std::function<void(const std::function<void(const QString &)> &)> &work)
{
    std::exception_ptr failure;
    QThread *thread = QThread::create([&] {
        try {
            work([this](const QString &line) {
                QMetaObject::invokeMethod(
                        this, [this, line] { appendLine(line); }, Qt::QueuedConnection);
            });
        } catch (...) {
            failure = std::current_exception();
        }
    });
    QEventLoop loop;
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    // Only the way out stays open while the service runs.
    const QList<QWidget *> blocked {CbRestaurar, BtnOrigem, Image2, BtnCriar};
    for (QWidget *w : blocked)
        w->setEnabled(false);
    m_running = true;
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    QCoreApplication::sendPostedEvents(this); // the last lines
    m_running = false;
    m_cancel = nullptr;
    for (QWidget *w : blocked)
        w->setEnabled(w != BtnCriar);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const sql::ServiceCancelled &) {
            appendLine(QStringLiteral("Cancelado."));
            return false;
        } catch (const std::exception &e) {
            ShowException(e);
            return false;
        }
    }
    return true;
}

bool TFBackup::runBackup()
{
    const QString destination = EdDestino->text().trimmed();
    bool replace = false;
    if (!destination.isEmpty() && QFileInfo::exists(destination)) {
        if (!dialogs().yesNo(QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?").arg(destination)))
            return false;
        replace = true;
    }
    sql::BackupJob job(EdOrigem->text(), destination, loginFromSettings());
    job.setReplaceExisting(replace);
    m_cancel = [&job] { job.cancel(); };

    BusyCursor busy;
    Animate1->show();
    // The program's own connection is closed while the backup runs and opened again afterwards.
    TDm::OpenDatasets open;
    try {
        open = m_dm.CloseConnection();
    } catch (const std::exception &e) {
        ShowException(e);
    }
    Memo1->show();
    Memo1->raise();
    LbFim->hide();
    const bool ok = runOffThread([&job](const auto &log) { job.run(log); });
    if (ok) {
        Memo1->clear();
        Memo1->appendPlainText(QStringLiteral("Concluido!"));
        LbFim->show();
    }
    Memo1->hide();
    Animate1->hide();
    try {
        m_dm.Reconnect(open);
    } catch (const std::exception &e) {
        ShowException(e);
    }
    return ok;
}

bool TFBackup::runRestore()
{
    QString target = EdDestino->text().trimmed();
    if (!target.isEmpty() && QFileInfo::exists(target)) {
        dialogs().warning(QStringLiteral("O banco de dados \"%1\" já existe. Escolha um nome novo; a restauração "
                                         "nunca substitui um banco.")
                                  .arg(target));
        return false;
    }
    // Through a server, the server restores the new database: it takes the live database's host.
    const sql::DatabaseLocation live = sql::LocateDatabase(m_dm.Db.databaseName());
    if (live.isRemote() && !target.isEmpty()) target = live.host + QLatin1Char(':') + target;
    sql::RestoreJob job(EdOrigem->text(), target, loginFromSettings());
    m_cancel = [&job] { job.cancel(); };

    BusyCursor busy;
    Animate1->show();
    Memo1->clear();
    Memo1->show();
    LbFim->hide();
    const bool ok = runOffThread([&job](const auto &log) { job.run(log); });
    if (ok) LbFim->show();
    Animate1->hide();
    return ok;
}

bool TFBackup::BtnCriarClick()
{
    if (m_running || !BtnCriar->isEnabled()) return false;
    const bool ok = CbRestaurar->isChecked() ? runRestore() : runBackup();
    if (m_closeWhenDone)
        QMetaObject::invokeMethod(
                this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
    return ok;
}

void TFBackup::cancelRun()
{
    if (m_cancel) m_cancel();
}

bool TFBackup::mayClose()
{
    if (!m_running) return true;
    const QString text = CbRestaurar->isChecked() ? QStringLiteral("Cancelar a restauração em andamento?")
                                                  : QStringLiteral("Cancelar o backup em andamento?");
    if (dialogs().yesNo(text)) {
        m_closeWhenDone = true;
        cancelRun();
    }
    // The window closes once the service has stopped.
    return false;
}

void TFBackup::BtnFecharClick()
{
    if (!mayClose()) return;
    accept();
}

void TFBackup::done(int result)
{
    if (!mayClose()) return;
    BorderlessWindow::done(result);
}

void TFBackup::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    BorderlessWindow::closeEvent(event);
}

void OpenBackup(TDm &dm, QWidget *parent)
{
    TFBackup window(dm, parent);
    window.exec();
}

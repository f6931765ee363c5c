#include "admin/UCopias.h"

#include "platform/BusyCursor.h"
#include "platform/IniFile.h"
#include "platform/Logging.h"
#include "platform/Ufuncoes.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "widgets/PictureButton.h"
#include "widgets/TitleStrip.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <exception>

namespace {

sql::ServiceLogin loginOf(TDm &dm)
{
    sql::ServiceLogin login;
    for (const QString &p : dm.Db.params()) {
        if (p.startsWith(QLatin1String("user_name="))) login.user = p.mid(10);
        if (p.startsWith(QLatin1String("password="))) login.password = p.mid(9);
    }
    return login;
}

} // namespace

CopyRow copyRow(const safety::CopyInfo &copy)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    CopyRow r;
    r.date = copy.taken.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    r.size = br.toString(double(copy.size) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
    switch (copy.state) {
    case safety::CopyState::Verified:
        r.state = QStringLiteral("Verificada");
        break;
    case safety::CopyState::Failed:
        r.state = QStringLiteral("Falhou: ") + copy.failure;
        break;
    case safety::CopyState::Unverified:
        r.state = QStringLiteral("Não verificada");
        break;
    }
    r.where = QDir::toNativeSeparators(QFileInfo(copy.file).absolutePath());
    return r;
}

std::function<void()> &copyRestoredRestart()
{
    // The program starts again once its loops have ended (main() sees the request).
    static std::function<void()> restart = [] {
        qApp->setProperty("velmoraRestart", true);
        QCoreApplication::exit(0);
    };
    return restart;
}

TFCopias::TFCopias(TDm &dm, QWidget *parent) : BorderlessWindow(QStringLiteral("CÓPIAS DE SEGURANÇA"), parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FCopias"));
    setWindowTitle(QStringLiteral("Cópias de segurança"));
    resize(720, 520);
    titleStrip()->setTitleAlignment(Qt::AlignCenter);
    auto *lay = new QVBoxLayout(body());
    lay->setContentsMargins(12, 8, 12, 8);

    GrCopias = new QTableWidget(0, 4, body());
    GrCopias->setObjectName(QStringLiteral("GrCopias"));
    GrCopias->setHorizontalHeaderLabels(
            {QStringLiteral("Data"), QStringLiteral("Tamanho"), QStringLiteral("Verificação"), QStringLiteral("Onde")});
    GrCopias->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrCopias->setSelectionMode(QAbstractItemView::SingleSelection);
    GrCopias->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrCopias->verticalHeader()->hide();
    GrCopias->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(GrCopias, 1);

    auto *form = new QFormLayout;
    CbAtivas = new QCheckBox(QStringLiteral("Fazer cópias automáticas deste computador"), body());
    form->addRow(CbAtivas);
    EdPasta = new QLineEdit(body());
    EdPasta->setObjectName(QStringLiteral("EdPasta"));
    EdPasta->setPlaceholderText(safety::CopySettings::defaultFolder());
    form->addRow(QStringLiteral("Pasta das cópias"), EdPasta);
    EdSegundaPasta = new QLineEdit(body());
    EdSegundaPasta->setObjectName(QStringLiteral("EdSegundaPasta"));
    EdSegundaPasta->setPlaceholderText(QStringLiteral("opcional: um disco USB ou uma pasta da rede"));
    form->addRow(QStringLiteral("Segunda pasta"), EdSegundaPasta);
    auto *keep = new QHBoxLayout;
    const auto spin = [this](int lo, int hi) {
        auto *s = new QSpinBox(body());
        s->setRange(lo, hi);
        return s;
    };
    SpDiarias = spin(0, 365);
    SpSemanais = spin(0, 520);
    SpMensais = spin(0, 240);
    keep->addWidget(SpDiarias);
    keep->addWidget(new QLabel(QStringLiteral("diárias"), body()));
    keep->addWidget(SpSemanais);
    keep->addWidget(new QLabel(QStringLiteral("semanais"), body()));
    keep->addWidget(SpMensais);
    keep->addWidget(new QLabel(QStringLiteral("mensais"), body()));
    keep->addStretch(1);
    form->addRow(QStringLiteral("Guardar"), keep);
    SpPeriodo = spin(1, 30);
    form->addRow(QStringLiteral("Uma cópia a cada (dias)"), SpPeriodo);
    lay->addLayout(form);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BtnRestaurar =
            new PictureButton(QStringLiteral("Restaurar"), QStringLiteral("backup"), QStringLiteral("F5"), body());
    BtnGravar = new PictureButton(QStringLiteral("Gravar"), QStringLiteral("gravar"), QStringLiteral("F6"), body());
    BtnFechar = new PictureButton(QStringLiteral("Sair"), QStringLiteral("sair"), QStringLiteral("F7"), body());
    bottom->addWidget(BtnRestaurar);
    bottom->addWidget(BtnGravar);
    bottom->addWidget(BtnFechar);
    lay->addLayout(bottom);
    connect(BtnRestaurar, &PictureButton::clicked, this, [this] { BtnRestaurarClick(); });
    connect(BtnGravar, &PictureButton::clicked, this, [this] { BtnGravarClick(); });
    connect(BtnFechar, &PictureButton::clicked, this, &TFCopias::BtnFecharClick);
    FormShow();
}

void TFCopias::FormShow()
{
    m_settings = safety::CopySettings::read();
    CbAtivas->setChecked(m_settings.enabled);
    EdPasta->setText(m_settings.folder);
    EdSegundaPasta->setText(m_settings.secondFolder);
    SpDiarias->setValue(m_settings.keep.daily);
    SpSemanais->setValue(m_settings.keep.weekly);
    SpMensais->setValue(m_settings.keep.monthly);
    SpPeriodo->setValue(m_settings.periodDays);
    fill();
}

void TFCopias::fill()
{
    m_copies = safety::allCopies(m_settings, m_dm.Db.databaseName());
    GrCopias->setRowCount(int(m_copies.size()));
    for (int i = 0; i < m_copies.size(); ++i) {
        const CopyRow r = copyRow(m_copies[i]);
        const QStringList cells {r.date, r.size, r.state, r.where};
        for (int c = 0; c < cells.size(); ++c)
            GrCopias->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    GrCopias->resizeColumnsToContents();
    if (!m_copies.isEmpty()) GrCopias->selectRow(0);
    BtnRestaurar->setEnabled(!m_copies.isEmpty() && !sql::LocateDatabase(m_dm.Db.databaseName()).isRemote());
}

bool TFCopias::BtnGravarClick()
{
    safety::CopySettings s;
    s.enabled = CbAtivas->isChecked();
    s.folder = EdPasta->text().trimmed();
    s.secondFolder = EdSegundaPasta->text().trimmed();
    s.keep = {SpDiarias->value(), SpSemanais->value(), SpMensais->value()};
    s.periodDays = SpPeriodo->value();
    if (s.keep.daily + s.keep.weekly + s.keep.monthly == 0) {
        dialogs().warning(QStringLiteral("Guarde ao menos uma cópia (diária, semanal ou mensal)."));
        return false;
    }
    if (!s.folder.isEmpty() && !QDir().mkpath(s.folder)) {
        dialogs().warning(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(s.folder));
        return false;
    }
    if (!s.write()) {
        dialogs().warning(QStringLiteral("Não foi possível gravar a configuração."));
        return false;
    }
    m_settings = s;
    fill();
    dialogs().timedMessage(QStringLiteral("Configuração das cópias gravada."));
    return true;
}

bool TFCopias::BtnRestaurarClick()
{
    const int row = GrCopias->currentRow();
    if (row < 0 || row >= m_copies.size()) {
        dialogs().warning(QStringLiteral("Escolha na lista a cópia a restaurar."));
        return false;
    }
    const safety::CopyInfo copy = m_copies[row];
    if (copy.state == safety::CopyState::Failed) {
        dialogs().warning(
                QStringLiteral("Esta cópia não passou na verificação e não pode ser restaurada: %1").arg(copy.failure));
        return false;
    }
    const QString path = sql::LocateDatabase(m_dm.Db.databaseName()).path;
    QString question =
            QStringLiteral("Restaurar a cópia de %1?\n\nO banco de dados volta a ser como era nesse momento: "
                           "o que foi lançado depois dela não estará no banco restaurado. O banco atual não "
                           "é apagado: fica guardado com outro nome na mesma pasta. O Velmora vai "
                           "reiniciar.")
                    .arg(copy.taken.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    if (copy.state == safety::CopyState::Unverified)
        question += QStringLiteral("\n\nEsta cópia ainda não foi verificada; ela será verificada ao restaurar.");
    if (!dialogs().yesNo(question)) return false;

    BusyCursor busy;
    TDm::OpenDatasets open;
    try {
        open = m_dm.CloseConnection();
    } catch (const std::exception &e) {
        ShowException(e);
        return false;
    }
    const sql::ServiceLogin login = loginOf(m_dm);
    QString aside;
    std::exception_ptr failure;
    QThread *thread = QThread::create([&] {
        try {
            aside = safety::restoreInPlace(copy.file, path, login, QDateTime::currentDateTime());
        } catch (...) {
            failure = std::current_exception();
        }
    });
    QEventLoop loop;
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    try {
        m_dm.Reconnect(open);
    } catch (const std::exception &e) {
        ShowException(e);
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            ShowException(e);
        }
        return false;
    }
    qCWarning(lcAdmin).noquote() << "Cópia restaurada:" << copy.file << "; o banco anterior foi guardado como" << aside;
    dialogs().message(QStringLiteral("Cópia restaurada. O banco anterior foi guardado como \"%1\".\n\nO Velmora vai "
                                     "reiniciar.")
                              .arg(QDir::toNativeSeparators(aside)));
    if (copyRestoredRestart()) copyRestoredRestart()();
    return true;
}

void TFCopias::BtnFecharClick()
{
    accept();
}

bool TFCopias::previewKeyPress(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F7:
        BtnFecharClick();
        return true;
    case Qt::Key_F5:
        BtnRestaurarClick();
        return true;
    case Qt::Key_F6:
        BtnGravarClick();
        return true;
    default:
        return BorderlessWindow::previewKeyPress(event);
    }
}

void OpenCopies(TDm &dm, QWidget *parent)
{
    TFCopias window(dm, parent);
    window.exec();
}

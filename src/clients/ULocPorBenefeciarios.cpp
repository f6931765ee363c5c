#include "clients/ULocPorBenefeciarios.h"

#include "platform/BusyCursor.h"
#include "widgets/DbGrid.h"
#include "forms/FormsContext.h"
#include "forms/SearchSql.h"
#include "data/UDm.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFLocPorBenefeciarios::TFLocPorBenefeciarios(QWidget *parent)
    : QDialog(parent), QBeneficiarios(std::make_unique<sql::Query>(Dm->Db, Dm->Ts)),
      DsBeneficiarios(std::make_unique<sql::DataSource>(QBeneficiarios.get()))
{
    setObjectName(QStringLiteral("FLocPorBenefeciarios"));
    setWindowTitle(QStringLiteral("Pesquisa por Beneficiários"));
    QBeneficiarios->setSql(QStringList {QStringLiteral("select * from BENEFICIARIOS"),
                                        QStringLiteral("WHERE CODPESSOA IS NULL"), QStringLiteral("ORDER BY NOME")});
    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Digite o Nome"), this), 0, 0);
    EdNome = new QLineEdit(this);
    EdNome->setObjectName(QStringLiteral("EdNome"));
    BtnF3 = new QPushButton(QStringLiteral("F3"), this);
    BtnF3->setAutoDefault(false);
    BtnF3->setMaximumWidth(40);
    layout->addWidget(EdNome, 1, 0);
    layout->addWidget(BtnF3, 1, 1);
    Grid = new DbGrid(this);
    Grid->setDataSource(DsBeneficiarios.get());
    Grid->setColumns({GridColumn {QStringLiteral("NOME"), QStringLiteral("Nome"), 260, {}},
                      GridColumn {QStringLiteral("PARENTESCO"), QStringLiteral("Parentesco"), 120, {}},
                      GridColumn {QStringLiteral("DATANASC"), QStringLiteral("Dt.Nasc"), 90, {}}});
    layout->addWidget(Grid, 2, 0, 1, 2);
    EdNome->installEventFilter(this);
    Grid->installEventFilter(this);
    connect(BtnF3, &QPushButton::clicked, this, &TFLocPorBenefeciarios::BtnF3Click);
    connect(Grid, &DbGrid::rowActivated, this, [this](int) { GridKeyPress(); });
    resize(520, 340);
}

TFLocPorBenefeciarios::~TFLocPorBenefeciarios()
{
    Grid->setDataSource(nullptr);
}

void TFLocPorBenefeciarios::FormShow()
{
    EdNome->clear();
    EdNome->setFocus();
}

void TFLocPorBenefeciarios::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFLocPorBenefeciarios::EdNomeKeyPress()
{
    BusyCursor busy; // the normal cursor comes back also when the query fails
    guarded(this, [this] {
        searchsql::run(*QBeneficiarios, QStringLiteral("BENEFICIARIOS"), QStringLiteral("NOME"),
                       searchsql::prefix(QStringLiteral("NOME"), EdNome->text()));
    });
}

void TFLocPorBenefeciarios::GridKeyPress()
{
    if (QBeneficiarios->isActive() && !QBeneficiarios->isEmpty()) accept();
}

void TFLocPorBenefeciarios::BtnF3Click()
{
    EdNome->setFocus();
    EdNome->selectAll();
}

QVariant TFLocPorBenefeciarios::selectedClient() const
{
    if (!QBeneficiarios->isActive() || QBeneficiarios->isEmpty()) return {};
    return QBeneficiarios->fieldByName("CODPESSOA").value();
}

bool TFLocPorBenefeciarios::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EdNome && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EdNomeKeyPress();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F3) {
        BtnF3Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

#pragma once
// TFLocPorBenefeciarios: finds a client through one of its beneficiaries. The
// caller shows it modally and, on OK, reads CODPESSOA of QBeneficiarios.

#include <QDialog>
#include <memory>

class DbGrid;
class QLineEdit;
class QPushButton;
namespace sql {
class Query;
class DataSource;
} // namespace sql

class TFLocPorBenefeciarios : public QDialog
{
    Q_OBJECT
public:
    explicit TFLocPorBenefeciarios(QWidget *parent = nullptr);
    ~TFLocPorBenefeciarios() override;

    QLineEdit *EdNome;
    QPushButton *BtnF3;
    DbGrid *Grid;
    // Its own query over BENEFICIARIOS (transaction Ts, no cached updates).
    std::unique_ptr<sql::Query> QBeneficiarios;
    std::unique_ptr<sql::DataSource> DsBeneficiarios;

    void FormShow();
    // Enter in EdNome: the beneficiaries whose name starts with the text.
    void EdNomeKeyPress();
    // Enter or double click in a non-empty grid: OK.
    void GridKeyPress();
    void BtnF3Click();

    // CODPESSOA of the current beneficiary (invalid when none).
    QVariant selectedClient() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

#pragma once
// TFCobranca ("Cobrança", main menu "Financeiro", right "COBRANCA"): the
// collection settings every workstation shares. The beneficiary's name and
// CNPJ/CPF are shown from the company register; the rest is typed here and
// checked field by field on "Gravar" (receivables::saveCollectionSettings).

#include "collection/CollectionSettings.h"
#include "sql/Transaction.h"

#include "widgets/BorderlessWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;

namespace sql {
class Database;
}

class TFCobranca : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFCobranca(sql::Database &db, QWidget *parent = nullptr);
    ~TFCobranca() override;

    QLabel *LbBeneficiario;
    QLineEdit *EdEndereco;
    QLineEdit *EdBairro;
    QLineEdit *EdCep;
    QComboBox *CbBanco;
    QLineEdit *EdAgencia;
    QLineEdit *EdAgenciaDv;
    QLineEdit *EdConta;
    QLineEdit *EdContaDv;
    QLineEdit *EdCarteira;
    QLineEdit *EdCodBeneficiario;
    QLineEdit *EdPrimeiroNossoNumero;
    QComboBox *CbTipoChave;
    QLineEdit *EdChavePix;
    QLineEdit *EdNomePix;
    QLineEdit *EdCidadePix;
    QCheckBox *CkPixDemonstracao;
    QLineEdit *EdInstrucao[3];
    QLineEdit *EdMulta;
    QLineEdit *EdJuros;
    QLineEdit *EdCarencia; // days of grace
    QLineEdit *EdDesconto; // % off up to the due date
    QPlainTextEdit *MmFeriados; // the office's holidays, "DD/MM/AAAA description" a line
    QPushButton *BtnGravar;
    QPushButton *BtnSair;

    void FormShow(); // the settings as the database holds them
    // Checks and writes; a wrong field is named and gets the focus. True when written.
    bool BtnGravarClick();
    void BtnSairClick();

    // What the window holds now, as settings (fees that are not numbers are
    // refused by BtnGravarClick before this is used).
    collection::CollectionSettings typed() const;

private:
    QWidget *widgetOf(const QString &field) const;

    sql::Database &m_db;
    sql::Transaction m_tr;
    collection::CollectionSettings m_loaded;
};

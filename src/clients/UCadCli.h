#pragma once
// TFCadCli: the client record. One modal window edits the person, the
// individual data, the beneficiaries, the contract and its instalments, and
// adds further addresses; everything goes through the data module's datasets
// in TsCadastros, committed by "Gravar" and rolled back by "Cancelar".

#include "widgets/BorderlessWindow.h"
#include "clients/ClientRecord.h"

#include <QColor>
#include <QDate>
#include <functional>
#include <optional>

class DbDateEdit;
class DbEdit;
class DbGrid;
class DbLookupCombo;
class DbMoneyEdit;
class DbRadioGroup;
class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QToolButton;

class TFCadCli : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFCadCli(QWidget *parent = nullptr);
    ~TFCadCli() override;

    // Person (PESSOAS).
    DbEdit *EdNome;
    DbDateEdit *EdDataCad;
    DbRadioGroup *RgTipo;
    DbEdit *EdFone;
    DbEdit *EdEndereco;
    DbEdit *EdBairro;
    DbLookupCombo *EdCidade;
    QToolButton *SpeedButton1; // the cities register
    DbEdit *EdCep;
    DbLookupCombo *EdRamo;
    QToolButton *SpeedButton2; // the branches register
    // Individual data (PESSOAFISICA).
    QFrame *PnFisico;
    DbEdit *EdCpf;
    DbEdit *EdCnpj; // the payer's number of a client of type "J"; hidden on a database without it
    DbEdit *EdRg;
    DbDateEdit *EdDataNasc;
    DbLookupCombo *EdNatural;
    DbRadioGroup *RgEstadoCivil;
    // Beneficiaries.
    DbGrid *GridBeneficiarios;
    QMenu *PopupBeneficiarios;
    // Contract (CONTRATOS) and the client's due day.
    QFrame *Panel1;
    DbDateEdit *EdData;
    DbEdit *EdNrContrato;
    DbEdit *EdGrupo;
    DbMoneyEdit *EdPercentagem;
    DbMoneyEdit *EdValorBase;
    DbEdit *EdNrParcelas;
    DbEdit *EdDiaVenc;
    QToolButton *SpeedButton3; // delete every instalment
    QPushButton *BitBtn1; // "Gerar Parcelas"
    QPushButton *BtnCarne; // "Carnê": the slips of the contract's open instalments
    // Instalments.
    DbGrid *GridParcelas;
    QMenu *PopupParcelas;
    QAction *Gerar1parcela1;
    QAction *Alterar1;
    QAction *Historico1; // off (with the reason as tip) on a database without history
    QPushButton *BitBtn2; // "+ Endereços"
    QPushButton *BtnGravar;
    QPushButton *BtnCancelar;

    clients::ClientRecord &record() { return m_record; }

    // Handlers.
    void FormShow();
    bool BtnGravarClick();
    void BtnCancelarClick();
    bool FormCloseQuery();
    void FormClose();
    void PnFisicoEnter();
    void Panel1Enter();
    void BitBtn1Click();
    void SpeedButton3Click();
    void Gerar1parcela1Click();
    void Alterar1Click();
    void Historico1Click(); // the current instalment's history
    void BtnCarneClick();
    void BitBtn2Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void NovoBeneficiarioClick();
    void ExcluirBeneficiarioClick();

    // The controls in focus order; Enter moves along it.
    const QList<QWidget *> &focusOrder() const { return m_focusOrder; }
    void focusNextControl();

    // The text colour of an instalment cell (invalid: the grid's own colour).
    static QColor instalmentColour(const QString &pago, const QDate &vencimento, const QDate &today);

    // Modal windows go through here, so tests can answer them without a loop:
    // answers whether the window closed with OK.
    std::function<bool(QDialog &)> runDialog;
    // The cities and branches registers (TFPesqCid, TFPesqRamo), shown modally.
    std::function<void(QWidget *)> openCities;
    std::function<void(QWidget *)> openBranches;

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool flushEditors();
    bool pendingWork() const;
    void finish(int result);
    void focusEntered(QWidget *old, QWidget *now);
    bool moveInGrid(DbGrid *grid);
    void storeClient();
    std::optional<QString> askBaseDate(const QString &proposed);

    clients::ClientRecord m_record;
    QList<QWidget *> m_focusOrder;
    bool m_touched = false; // something was applied to the database in this window
    bool m_finished = false; // saved or cancelled
};

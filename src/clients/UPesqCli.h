#pragma once
// TFPesqCli: the client search. The list of SPCLIENTES' rows starts empty; clients
// are found by name, contract number or beneficiary; New and Change open the
// client record; the status toggle, the delete rule, print and contract.

#include "widgets/BorderlessWindow.h"
#include "clients/ClientSearch.h"

#include <QDate>
#include <functional>

class DbGrid;
class PictureButton;
class QAction;
class QLineEdit;
class QMenu;

namespace clients {
// Windows of later subsystems that the client search opens. Empty slot: the
// command says it is not available yet. Each runs on the client QPessoas holds.
struct ClientOpeners
{
    std::function<void(QWidget *parent)> clientReport; // TFRelClientes
    std::function<void(QWidget *parent)> contractDocument; // TFImprimeContrato, BtnGeraContratoClick
    // The carnê of a contract's open instalments due from `from` to `to` (TFRelBoleto).
    std::function<void(QWidget *parent, int codContrato, const QDate &from, const QDate &to)> contractSlips;
};
ClientOpeners &clientOpeners();
inline const QString kNotAvailable = QStringLiteral("Esta função ainda não está disponível nesta versão.");
// The listed client was deleted at another workstation after the list was read.
inline const QString kClientGone = QStringLiteral("Este cliente não existe mais: foi excluído em outra estação.");
} // namespace clients

class TFPesqCli : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFPesqCli(QWidget *parent = nullptr);
    ~TFPesqCli() override;

    QLineEdit *EdPesquisa;
    QLineEdit *EdNrContrato;
    DbGrid *Grid;
    QMenu *PopupMenu;
    QAction *ExcluirArquivo1;
    QAction *Imprimir1;
    QAction *Contrato1;
    QAction *PorBeneficirio1;
    PictureButton *ImLoc, *ImNovo, *ImAlterar, *ImExcluir, *ImSair;

    clients::ClientSearch &search() { return m_search; }

    void FormShow();
    void EdPesquisaKeyPress();
    void EdNrContratoKeyPress();
    void PorBeneficirio1Click();
    void ImNovoClick();
    void ImAlterarClick();
    void ImExcluirClick();
    void ExcluirArquivo1Click();
    void Imprimir1Click();
    void Contrato1Click();
    void ImLocClick();
    void ImSairClick();
    void FormClose();
    // The selected client is no longer in the database: say so, read the list again.
    void clientGone();

    // Shows the client record for the row QPessoas is editing (modal, then freed).
    // Tests replace it to drive the record without a modal loop.
    std::function<void(TFPesqCli &)> showRecord;
    // Shows the beneficiary dialog; answers the chosen client's CODPESSOA, or
    // an invalid value on Cancel. Tests replace it.
    std::function<QVariant(TFPesqCli &)> chooseByBeneficiary;

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void afterRecord();
    clients::ClientSearch m_search;
    bool m_closed = false;
};

// The main menu's "Clientes": the client search, shown modally and freed when
// it closes.
void OpenClientSearch(QWidget *parent);

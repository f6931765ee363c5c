#pragma once
// TFContasRecebidas ("Contas Recebidas"): the contract instalments received
// in a period, searched by name or contract number, reversed with
// "Extornar" under the right "USUARIOS", and printed. The window owns its
// list, query and transaction.

#include "receivables/ReceivedList.h"

#include "widgets/BorderlessWindow.h"

class DbDateEdit;
class DbGrid;
class QAction;
class QMenu;
class QPushButton;

namespace receivables {
class Receivables;
}

class TFContasRecebidas : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFContasRecebidas(receivables::Receivables &session, QWidget *parent = nullptr);
    ~TFContasRecebidas() override;

    DbGrid *Grid;
    DbDateEdit *EdDataI;
    DbDateEdit *EdDataF;
    QPushButton *BtnSair;
    QPushButton *BtnPorNome;
    QPushButton *BitBtn1; // "Imprimir"
    QMenu *PopupMenu1;
    QAction *Extornar1;
    QAction *ImprimirRecibo1; // "Imprimir Recibo": shown while receipts can be printed
    QAction *Historico1; // off (with the reason as tip) on a database without history

    receivables::ReceivedList &list() { return m_list; }

    void FormCreate(); // today in both boxes, the receipts of the day
    void ShowPeriod(); // Enter in "Data Final"
    void BtnPorNomeClick();
    void ContractNumberSearch(); // F5
    void Extornar1Click();
    void ImprimirRecibo1Click();
    void Historico1Click(); // the current receipt's instalment history
    void BitBtn1Click();
    void BtnSairClick();

protected:
    bool previewKeyPress(QKeyEvent *event) override;

private:
    void load(const receivables::Condition &condition);

    receivables::Receivables &m_session;
    receivables::ReceivedList m_list;
};

#pragma once
// TFHistoricoCaixa ("Histórico do Caixa", main menu "Financeiro"): the
// history of money of a period, filtered by user and by kind, printed through
// the search-print form (report type "HISTORICO_CAIXA"). "Extornar" (button
// and pop-up) reverses the received cash-book entry the current row names,
// under the right "USUARIOS", after a question and an optional reason.

#include "receivables/CashHistory.h"

#include "widgets/BorderlessWindow.h"

class DbDateEdit;
class DbGrid;
class QAction;
class QComboBox;
class QPushButton;

namespace receivables {
class Receivables;
}

class TFHistoricoCaixa : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFHistoricoCaixa(receivables::Receivables &session, QWidget *parent = nullptr);
    ~TFHistoricoCaixa() override;

    DbGrid *Grid;
    DbDateEdit *EdDataI;
    DbDateEdit *EdDataF;
    QComboBox *CbUsuario; // "(todos)" and every user the history names
    QComboBox *CbTipo; // "(todos)" and every kind
    QPushButton *BtnMostrar;
    QPushButton *BitBtn1; // "Imprimir"
    QPushButton *BtnExtornar;
    QAction *Extornar1; // the grid's pop-up
    QPushButton *BtnSair;

    receivables::CashHistory &history() { return m_history; }

    void FormCreate(); // today in both boxes, the rows of the day
    void BtnMostrarClick(); // also Enter in "Data Final"
    void BitBtn1Click();
    void BtnExtornarClick();

private:
    receivables::Receivables &m_session;
    receivables::CashHistory m_history;
};

// The report type of the search-print form for this list.
inline constexpr const char *kCashHistoryReportType = "HISTORICO_CAIXA";

#pragma once
// TFContasReceber ("Contas a Receber"): what is still to be received, with
// its total, the filters, the order list, "Receber", "Extornar" of an open
// cash-book entry and "Imprimir". The list is built and opened by the opener
// before the console is created; the console is told which condition that
// list was built from, so "Atualizar Pesquisa" shows the same rows again in
// the new order.

#include "collection/LateFees.h"
#include "receivables/ConsoleRules.h"
#include "receivables/Receipts.h"
#include "receivables/ReceivablesList.h"

#include "widgets/BorderlessWindow.h"

#include <functional>
#include <optional>

class DbGrid;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
class QStatusBar;

namespace receivables {
class Receivables;
}

class TFContasReceber : public BorderlessWindow
{
    Q_OBJECT
public:
    TFContasReceber(receivables::Receivables &session, const receivables::Condition &shown, QWidget *parent = nullptr);
    ~TFContasReceber() override;

    DbGrid *DBGrid1;
    QMenu *PopupMenu1;
    QAction *Extornar1;
    // "Recibo após Receber" › "Sempre", "Perguntar", "Nunca": this workstation's choice.
    QMenu *MnRecibo;
    QAction *MnReciboSempre;
    QAction *MnReciboPerguntar;
    QAction *MnReciboNunca;
    QLabel *LbTotal;
    QPushButton *BtnSair;
    QPushButton *Button1; // "Por Período"
    QPushButton *BtnPorNome; // "Por Nome F3"
    QPushButton *BitBtn1; // "Imprimir"
    QPushButton *BtnBoletos; // "Boletos": the slips of the selected instalments
    QPushButton *BtnReceber;
    QPushButton *Button2; // "Por Cidade"
    QToolButton *BtnPesqAdd; // "+ Pesquisas"
    QMenu *PopupPesq;
    QAction *CidadeePerodo1;
    QListWidget *LbOrdem;
    QToolButton *SpeedButton2; // up
    QToolButton *SpeedButton3; // down
    QToolButton *SpeedButton4; // "Atualizar Pesquisa"
    QStatusBar *StatusBar1;

    QString BuildOrderClause() const;
    void UpdateTotal();
    void Reload(); // the list read again, then its total

    void Button1Click();
    void BtnPorNomeClick();
    void Button2Click();
    void CidadeePerodo1Click();
    void ContractNumberSearch(); // F5
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void BtnReceberClick();
    void Extornar1Click();
    void BitBtn1Click();
    void BtnBoletosClick();
    // The rows selected in the grid, in list order; the current one when none is.
    QList<receivables::ReceivablesList::Row> selectedRows() const;
    void MnReciboClick(receivables::ReceiptChoice choice);
    void BtnSairClick();

    const receivables::OrderKeys &orderKeys() const { return m_order; }
    // The condition the list on screen was built from.
    const receivables::Condition &shownCondition() const { return m_shown; }
    // The panels of the status bar: the hint under the mouse, the console's messages.
    QString hintPanel() const;
    QString messagePanel() const;

    // The dialogs the filters and "Receber" ask. By default the program's
    // windows; tests answer here.
    struct City
    {
        int cod = 0;
        QString name;
    };
    std::function<std::optional<receivables::Period>()> askPeriod; // TFPeriodo
    std::function<std::optional<City>()> askCity; // TFPesqSimples over CIDADES
    std::function<std::optional<receivables::Period>(const QString &city)> askCityPeriod; // TFPesqAgrupPeriodo
    std::function<std::optional<money::Held>(money::Held due)> askAmount; // FReceberParcela
    // A late instalment (or one with a discount): FReceberParcela with its
    // parts; the amount and the charges with the waiver typed.
    struct ChargedAnswer
    {
        money::Held amount = 0;
        collection::Charges charges;
    };
    std::function<std::optional<ChargedAnswer>(const collection::Charges &charges, bool mayWaive)> askCharged;

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyFilter(const QStringList &promoted, const receivables::Condition &condition);
    void showOrder(const QString &selected);
    void showMessage(const QString &text);
    void moveOrder(bool up);
    void showReceiptChoice();
    void afterRefusal(receivables::ReceivablesList::Outcome outcome, const QString &notFoundText);

    receivables::Receivables &m_session;
    receivables::ReceivablesList m_list;
    receivables::OrderKeys m_order;
    receivables::Condition m_shown;
    bool m_totalShown = false;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
};

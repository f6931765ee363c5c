#pragma once
// How the rest of the program opens the report windows: each opener creates
// its form over `parent`, shows it modally and frees it when it closes.

#include <QDate>
#include <QList>
#include <QString>

class QWidget;
namespace sql {
class DataSource;
}

// FModeloNovoRel and FRelPesquisa, created once after the login and owned by
// `owner` (the main window, which lives for the whole run).
void CreateReportDialogs(QWidget *owner);

void OpenClientReport(QWidget *parent); // TFRelClientes, on the client QPessoas holds
void OpenReceivedReport(QWidget *parent); // TFRelCTREC
void OpenBirthdayReport(QWidget *parent); // TFRelAniver
void OpenCashReport(QWidget *parent); // TFRelCx
// TFRelRecibo on an instalment (CODPARCELACONTRATO) or, with `cashEntry`, a
// cash-book entry (CODMOVCX) just received.
void OpenReceiptReport(QWidget *parent, bool cashEntry, int code);
// TFRelBoleto: the slips of the instalments (CODPARCELACONTRATO), as a carnê
// ("CARNE") or one boleto a page ("BOLETO").
void OpenSlipReport(QWidget *parent, const QString &type, const QList<int> &instalments);
// The carnê of a contract's open instalments due from `from` to `to`.
void OpenContractSlips(QWidget *parent, int codContrato, const QDate &from, const QDate &to);

// TFRelPesquisa over a grid's data source under a report name; with a
// `personPipeline` ("DADOS_PESSOA") the PESSOAS row of the grid's current
// CODPESSOA comes with it.
void OpenSearchPrint(QWidget *parent, sql::DataSource *source, const QString &reportType,
                     const QString &personPipeline);

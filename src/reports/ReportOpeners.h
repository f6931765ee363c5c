#pragma once
// How the rest of the program opens the report windows: each opener creates
// its form over `parent`, shows it modally and frees it when it closes.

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

// TFRelPesquisa over a grid's data source under a report name; with a
// `personPipeline` ("DADOS_PESSOA") the PESSOAS row of the grid's current
// CODPESSOA comes with it.
void OpenSearchPrint(QWidget *parent, sql::DataSource *source, const QString &reportType,
                     const QString &personPipeline);

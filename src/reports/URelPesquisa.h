#pragma once
// TFRelPesquisa: the search-print form. Prints the rows of the form that
// opened it (the receivables console, the received accounts, the provider
// search) with its own engine and designer; the caller gives its grid and
// the report name through SetReportSource. A 64x64 picture at the top right
// opens the desktop's printer settings.

#include "reports/SearchPrint.h"
#include "reports/URelPadrao.h"

#include <functional>

class TFRelPesquisa : public TFRelPadrao
{
    Q_OBJECT
public:
    // FormCreate: opens the company query.
    explicit TFRelPesquisa(QWidget *parent = nullptr);
    ~TFRelPesquisa() override;

    PictureButton *Image1 = nullptr; // the printer settings

    reports::SearchPrintReport &searchPrint() { return m_print; }
    sql::Query &Q1() { return m_print.Q1; }
    report::QueryPipeline &Pipe1() { return m_print.Pipe1; }

    void SetReportSource(sql::DataSource *source, const QString &name);

    QString reportType() const override { return m_print.reportType(); }
    report::Reporter &engine() override { return m_print.Report; }
    reports::TemplateCatalogue &catalogue() override { return m_print.catalogue; }

    void Image1Click();
    // Starts a program detached; replaced by tests.
    std::function<bool(const QString &program, const QStringList &arguments)> startProgram;

protected:
    QString documentName() const override;
    bool popupKeysActive() const override;
    void closeQueries() override { m_print.closeQueries(); }
    void openForDesign() override;

private:
    reports::SearchPrintReport m_print;
};

namespace reports {
// The desktop's printer settings program with its arguments, the first of the
// known ones found on the PATH; empty when none is installed.
QStringList PrinterSettingsCommand();
} // namespace reports

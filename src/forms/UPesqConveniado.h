#pragma once

#include "forms/UPesqPadrao.h"

#include <functional>
#include <memory>

class QComboBox;

// Affiliated providers: CONVENIADOS by NOME, or by ESPECIALIDADE after a
// speciality search (the order stays until the next search by name, also
// across closing and reopening: it lives in the dataset's text).
class TFPesqConveniado : public TFPesqPadrao
{
    Q_OBJECT
public:
    // Prints the providers as listed (the search-print form with the report
    // type "CONVENIADOS"); empty while that form is not available.
    using PrintHandler = std::function<void(QWidget *parent, sql::DataSource *source, const QString &reportType,
                                            const QString &personPipeline)>;

    explicit TFPesqConveniado(PrintHandler print = {}, QWidget *parent = nullptr);
    ~TFPesqConveniado() override;

    QComboBox *CBESPECIALIDADE = nullptr;
    QAction *Imprimir1 = nullptr;
    // The speciality list: SELECT DISTINCT(ESPECIALIDADE) ... on Ts.
    sql::Query &Qlista() const { return *m_lista; }

    void LoadSpecialities();
    void EdPesquisaKeyPress() override;
    void CBESPECIALIDADEKeyPress();
    void Imprimir1Click();
    bool FormKeyDown(QKeyEvent *e) override;

protected:
    void afterOpen() override;
    std::unique_ptr<QDialog> createRecordForm() override;
    void afterRecordForm() override;
    bool enterIn(QWidget *w) override;

private:
    std::unique_ptr<sql::Query> m_lista;
    PrintHandler m_print;
};

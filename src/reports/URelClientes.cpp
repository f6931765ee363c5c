#include "reports/URelClientes.h"

#include "reports/ReportData.h"

#include "data/UDm.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include <stdexcept>

TFRelClientes::TFRelClientes(QWidget *parent)
    : TFRelHospedeiro(reports::kTypeClientes, QStringLiteral("Imprimir"), parent)
{
    CbCliSelecionado = new QCheckBox(QStringLiteral("Somente Cliente selecionado"), body());
    CbCliSelecionado->setObjectName(QStringLiteral("CbCliSelecionado"));
    CbCliSelecionado->setChecked(true);
    m_belowGrid->addWidget(CbCliSelecionado);
    m_followsFocus = true;
}

void TFRelClientes::prepareData()
{
    std::optional<int> only;
    if (CbCliSelecionado->isChecked()) {
        sql::Query &clients = Dm->QPessoas;
        if (!clients.isActive() || clients.isEmpty())
            throw std::runtime_error("Nenhum cliente selecionado: desmarque \"Somente Cliente selecionado\" "
                                     "para imprimir todos os clientes.");
        only = clients.fieldByName(QStringLiteral("CODPESSOA")).asInteger();
    }
    reports::PrepareClientsData(host(), only, QDate::currentDate());
}

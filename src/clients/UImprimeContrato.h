#pragma once
// TFImprimeContrato: produces the contract document of the client QPessoas
// holds. Never shown: the client search creates it, runs BtnGeraContratoClick
// and frees it. The filling itself is in ContractDocument.

#include "clients/ContractDocument.h"
#include "sql/Query.h"

#include <QWidget>

class QPushButton;

class TFImprimeContrato : public QWidget
{
    Q_OBJECT
public:
    explicit TFImprimeContrato(QWidget *parent = nullptr);
    ~TFImprimeContrato() override;

    sql::Query QPessoa;
    sql::Query QDocs;
    sql::Query QDepententes;
    QPushButton *BtnGeraContrato;
    QPushButton *BitBtn2;

    // Hands the document to the word processor; tests record it instead.
    docfill::Opener opener = docfill::desktopOpener();

    // Produces (or reopens) the contract of the current QPessoas client and
    // opens it. Problems the user can act on are told in a dialog; a database
    // failure is thrown to the caller's error display.
    void BtnGeraContratoClick();

    // What the last run did (for the caller and tests); empty path: nothing.
    const clients::contract::Result &lastResult() const { return m_result; }

private:
    clients::contract::Result m_result;
};

// The client search's "Contrato": one run of the action on a hidden form.
void OpenContractDocument(QWidget *parent);

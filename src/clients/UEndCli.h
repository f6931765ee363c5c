#pragma once
// TFEndCli: one additional address of the client ("Endereço"), over the row the
// client record appended to QEnderecos. Created on first use and reused.

#include "widgets/BorderlessWindow.h"

class DbComboBox;
class DbEdit;
class DbLookupCombo;
class QPushButton;

class TFEndCli : public BorderlessWindow
{
    Q_OBJECT
public:
    explicit TFEndCli(QWidget *parent = nullptr);

    DbEdit *EdLogradouro;
    DbEdit *EdNr;
    DbEdit *EdBairro;
    DbEdit *EdComplemento;
    DbLookupCombo *EdCidade;
    DbEdit *EdCep;
    DbComboBox *CbTipo;
    QPushButton *BitBtn1; // "Salvar"
    QPushButton *BitBtn2; // "Cancelar"

    // Posts the address and applies it, then closes; a refusal is shown and
    // the window stays open with what was typed.
    void BitBtn1Click();
    // Drops the address and closes.
    void BitBtn2Click();

    // The kinds of address offered.
    static QStringList kinds();

protected:
    bool previewKeyPress(QKeyEvent *event) override;
    void reject() override;
};

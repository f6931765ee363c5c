#pragma once
// TFEscolhaMes: the month and year whose instalments "Gerar Contas a Receber"
// values. F6 answers "Gravar", Esc "Cancelar", as the captions beside the
// buttons say. A year that is not a number is refused here, with the month
// chooser still open on what was typed.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TFEscolhaMes : public QDialog
{
    Q_OBJECT
public:
    explicit TFEscolhaMes(QWidget *parent = nullptr);

    QComboBox *EdMEs; // the months, with an edit part
    QLineEdit *EdAno;
    QPushButton *BtnGravar;
    QPushButton *BtnCancelar;

    void FormShow();
    void BtnGravarClick();
    void BtnCancelarClick();

    // The month chosen, 1 to 12; 0 when the box holds typed text that is no month.
    int month() const;
    // The year typed; only meaningful once "Gravar" accepted it.
    int year() const;

    // "Janeiro", "Fefereiro", ... "Dezembro", as the box lists them.
    static QStringList monthNames();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override; // F6: "Gravar"; Esc as QDialog does
    void reject() override; // Esc and the frame's close: "Cancelar"
};

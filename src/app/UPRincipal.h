#pragma once

#include "app/Openers.h"

#include <QWidget>

namespace safety {
class CopyRunner;
struct CopyOutcome;
} // namespace safety

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

// The main window: borderless, filling the screen's work area, with the top
// strip ("Minimizar", "Sair"), the background, the shortcut pictures, the
// bottom strip with "Menu" and the pop-up menu PopupPincipal. Every function
// opens a modal window; closing this window ends the program.
class TFPRincipal : public QWidget
{
    Q_OBJECT
public:
    explicit TFPRincipal(Openers &openers, QWidget *parent = nullptr);
    ~TFPRincipal() override;

    // Top strip.
    QToolButton *ImMinimizar = nullptr;
    QToolButton *ImSair = nullptr;
    // Shortcut panel, left to right.
    QToolButton *ImClientes = nullptr;
    QToolButton *ImConveniados = nullptr;
    QToolButton *ImCaixa = nullptr;
    QToolButton *ImContasReceber = nullptr;
    QToolButton *ImVazio1 = nullptr;
    QToolButton *ImVazio2 = nullptr;
    QToolButton *ImCalendario = nullptr;
    QToolButton *ImBackup = nullptr;
    QList<QToolButton *> shortcuts() const;
    // Bottom strip.
    QPushButton *BtnIniciar = nullptr;
    // What the automatic copy is doing (hidden when nothing is to be said).
    QLabel *LbCopia = nullptr;

    // The main menu and its items (component names of the design).
    QMenu *PopupPincipal = nullptr;
    QAction *MnCadCliente, *MnCadUf, *MnCadCidade, *MnCadRamo, *Conveniados;
    QAction *GerarContasaReceber1, *mnConsultarContasaReceber;
    QMenu *ContasaPagar1 = nullptr;
    QAction *EntradadeCaixa1, *LanarContasaReceber1, *ContasRecebidas2;
    QAction *HistoricodoCaixa1; // off (with the reason as tip) on a database without history
    QAction *Cobranca1; // "Cobrança", right "COBRANCA"; off on a database without the collection tables
    QAction *ContasRecebidas1, *Aniversariantes1, *Caixa1;
    QAction *Backup1, *MnCopias, *Empresa1, *Usurios1, *MnConf;
    QAction *Informaoes1, *Minimizar1, *MnSair;

    // Handlers.
    void MnCadClienteClick();
    void MnCadUfClick();
    void MnCadCidadeClick();
    void MnCadRamoClick();
    void ConveniadosClick();
    void GerarContasaReceber1Click();
    void mnConsultarContasaReceberClick();
    void EntradadeCaixa1Click();
    void LanarContasaReceber1Click();
    void ContasRecebidas2Click();
    void HistoricodoCaixa1Click();
    void Cobranca1Click();
    void ContasRecebidas1Click();
    void Aniversariantes1Click();
    void Caixa1Click();
    void Backup1Click();
    void MnCopiasClick();
    void Empresa1Click();
    void Usurios1Click();
    void MnConfClick();
    void Informaoes1Click();
    void Minimizar1Click();
    void MnSairClick();
    void BtnIniciarClick();
    bool FormKeyDown(QKeyEvent *e);
    // Closing ends the run: what the transactions hold is committed now, while
    // the user can still be told. A failure asks to try again or to leave
    // without it; the window stays open until the user decides.
    bool FormCloseQuery();

    // The run's automatic copies (not owned; none in a run without them).
    void setCopyRunner(safety::CopyRunner *runner);
    // Closing: the day's copy when it is due, or the one running, finished
    // with its progress shown and the way to give it up.
    void finishCopyBeforeClose();

    // Guarded functions ask here with their function name; other windows
    // call it through the main window.
    bool CheckAccess(const QString &functionName);

    // Where BtnIniciarClick last popped the menu up (screen coordinates).
    QPoint lastMenuPosition() const { return m_menuPos; }

    // The text shown when a function's window is not part of this build.
    static QString notAvailableText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void buildMenu();
    // Runs an Openers slot, or says the function is not there yet.
    void open(const std::function<void(QWidget *)> &slot);
    void openGuarded(const QString &functionName, const std::function<void(QWidget *)> &slot);

    void copyFinished(const safety::CopyOutcome &outcome);
    void waitForCopy(bool givingUp = false);

    Openers &m_openers;
    QPoint m_menuPos;
    safety::CopyRunner *m_copies = nullptr;
};

// The main window of the run; set while it exists.
extern TFPRincipal *FPRincipal;

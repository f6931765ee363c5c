#pragma once
// TFRelPadrao: the common design of the five report-selection forms. The
// templates of one report type listed from the catalogue, "Visualizar" (F6),
// "Imprimir" (F7), "Configurar" (F8), the pop-up menu that keeps the
// catalogue, and the last output per form ("FOCO" in the settings file).
// Modal; owned by whoever opens it.

#include "reports/Catalogue.h"

#include "widgets/BorderlessWindow.h"

class DbGrid;
class PictureButton;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
namespace report {
class Reporter;
}

class TFRelPadrao : public BorderlessWindow
{
    Q_OBJECT
public:
    ~TFRelPadrao() override;

    // Header band.
    QLabel *LbTitulo = nullptr;
    QLabel *Image4 = nullptr;
    DbGrid *DBGrid1 = nullptr;
    // Pictures with their captions and the key buttons below them.
    PictureButton *ImVideo = nullptr;
    PictureButton *ImImpressora = nullptr;
    PictureButton *ImConfig = nullptr;
    QPushButton *BtnVideo = nullptr;
    QPushButton *BtnImpressora = nullptr;
    QPushButton *BtnConfigurar = nullptr;
    QPushButton *SpeedButton3 = nullptr; // "Sair-Esc"

    QMenu *PopupMenu1 = nullptr;
    QAction *NovoRelatrio1 = nullptr;
    QAction *CopiarRelatrio1 = nullptr;
    QAction *Excluir1 = nullptr;
    QAction *Importar1 = nullptr;
    QAction *Renomear1 = nullptr;
    QAction *N1 = nullptr;
    QAction *AdicionaraRelatroisFavoritos1 = nullptr;

    // The report type listed (RELATORIOS.TIPO).
    virtual QString reportType() const = 0;
    // The engine the form prints with.
    virtual report::Reporter &engine() = 0;
    // The catalogue operations the pop-up menu calls.
    virtual reports::TemplateCatalogue &catalogue() = 0;

    // Makes the report ready for the selected entry: the form's data part,
    // then the template loaded from its file and the print job named.
    // Hourglass while it runs. Throws on any failure.
    void PrepareReport();

    void BtnVideoClick();
    void BtnImpressoraClick();
    void BtnConfigurarClick();
    void NovoRelatrio1Click();
    void CopiarRelatrio1Click();
    void Excluir1Click();
    void Importar1Click();
    void Renomear1Click();
    void SpeedButton3Click();
    void DBGrid1DblClick();

    virtual bool FormKeyDown(QKeyEvent *e);
    virtual void FormShow();
    virtual void FormClose();

protected:
    // `name` is the component name ("FRelClientes"), also the key in "FOCO".
    TFRelPadrao(const QString &name, const QString &title, QWidget *parent);

    // The form's own data part of PrepareReport (nothing for the search print).
    virtual void prepareData() { }
    // Whether PrepareReport runs for the designer rather than for an output.
    bool designing() const { return m_designing; }
    // "Visualizar" and "Imprimir" after PrepareReport: the engine's output.
    virtual void printOutput();
    // "Velmora - " and the title by default.
    virtual QString documentName() const;
    // Forms whose focus follows "FOCO" when shown.
    bool m_followsFocus = false;
    // Where the forms put their added controls.
    QVBoxLayout *m_aboveGrid = nullptr;
    QVBoxLayout *m_belowGrid = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_buttons = nullptr;
    // The pop-up keys act anywhere in the window (the search print: on the grid only).
    virtual bool popupKeysActive() const { return true; }
    // Closing steps of the form; called once.
    virtual void closeQueries() { }
    // The designer lists the fields of open datasets only: the company query,
    // closed by the last report, is opened again for it.
    virtual void openForDesign() { }

    bool previewKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

public:
    void done(int r) override;

private:
    void build(const QString &title);
    bool hasEntries() const;
    void designAfter(reports::CatalogueResult result, bool onlyWithEntries);
    bool m_closed = false;
    bool m_designing = false;
};

class TFBuilder;

// The four forms that print through the report host: the first to open
// creates the host, the one that closes destroys it.
class TFRelHospedeiro : public TFRelPadrao
{
    Q_OBJECT
public:
    report::Reporter &engine() override;
    reports::TemplateCatalogue &catalogue() override;
    QString reportType() const override { return m_type; }
    TFBuilder &host();
    ~TFRelHospedeiro() override;
    void openForDesign() override;

protected:
    // FormCreate: the catalogue of the type, and the host when there is none.
    TFRelHospedeiro(const QString &name, const QString &title, QWidget *parent);
    // A form whose type is not its component name (TFRelRecibo: "RECIBO").
    TFRelHospedeiro(const QString &name, const QString &type, const QString &title, QWidget *parent);
    void closeQueries() override;

private:
    QString m_type;
};

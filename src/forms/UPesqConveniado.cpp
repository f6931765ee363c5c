/*
 * Provider search over Dm->QConveniados that adds a speciality combo and a print command to the
 * standard search. m_lista, a second query on the same connection and transaction, lists the
 * distinct specialities. It is reloaded after the dataset opens and after each record form, and
 * the record form is given it. Enter in the name edit searches NOME and Enter in the combo
 * searches ESPECIALIDADE. Each sets SearchField first, and later searches and the reset on close
 * use that column.
 */
#include "forms/UPesqConveniado.h"

#include "forms/FormsContext.h"
#include "forms/UCadConveniado.h"

#include "widgets/DbGrid.h"
#include "widgets/Dialogs.h"
#include "data/UDm.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

TFPesqConveniado::TFPesqConveniado(PrintHandler print, QWidget *parent)
    : TFPesqPadrao({QStringLiteral("Conveniados"),
                    &Dm->QConveniados,
                    &Dm->DsConveniados,
                    QStringLiteral("CONVENIADOS"),
                    QStringLiteral("NOME"),
                    {QStringLiteral("NOME"), QStringLiteral("ESPECIALIDADE"), QStringLiteral("VALORPLANO"),
                     QStringLiteral("FONE")}},
                   parent),
      m_lista(std::make_unique<sql::Query>(Dm->Db, Dm->Ts)), m_print(std::move(print))
{
    m_lista->setSql(QStringList {QStringLiteral("SELECT DISTINCT(ESPECIALIDADE) AS ESPECIALIDADE"),
                                 QStringLiteral("FROM CONVENIADOS"), QStringLiteral("ORDER BY ESPECIALIDADE")});

    Grid->setColumns({GridColumn {QStringLiteral("NOME"), QString(), 270, QString()},
                      GridColumn {QStringLiteral("ESPECIALIDADE"), QString(), 200, QString()},
                      GridColumn {QStringLiteral("VALORPLANO"), QString(), 90, QString()},
                      GridColumn {QStringLiteral("FONE"), QString(), 120, QString()}});

    // Editable with NoInsert: typed text is used for searching but never becomes an item. The
    // items come only from m_lista.
    CBESPECIALIDADE = new QComboBox;
    CBESPECIALIDADE->setObjectName(QStringLiteral("CBESPECIALIDADE"));
    CBESPECIALIDADE->setEditable(true);
    CBESPECIALIDADE->setInsertPolicy(QComboBox::NoInsert);
    // Placed in the base form's search row after the "Digite a Pesquisa" box, with the same
    // stretch.
    searchRow()->addWidget(CaptionBox(QStringLiteral("Especialidade\\Ramo"), CBESPECIALIDADE, body()), 1);

    Imprimir1 = PopupMenu->addAction(QStringLiteral("Imprimir"));
    Imprimir1->setObjectName(QStringLiteral("Imprimir1"));
    Imprimir1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    Imprimir1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(Imprimir1, &QAction::triggered, this, [this] { Imprimir1Click(); });
    // The menu belongs to the whole form here, with its shortcuts.
    addAction(ExcluirArquivo1);
    addAction(Imprimir1);
    // Because the grid ignores right clicks, the form's handler below shows PopupMenu at the
    // click, mapped from form coordinates.
    Grid->setContextMenuPolicy(Qt::NoContextMenu); // the right click reaches the form
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu->popup(mapToGlobal(p)); });

    resize(780, 500);
    FormCreate();
}

TFPesqConveniado::~TFPesqConveniado() = default;

void TFPesqConveniado::afterOpen()
{
    LoadSpecialities();
}

void TFPesqConveniado::LoadSpecialities()
{
    guarded(this, [&] {
        m_lista->close();
        m_lista->open();
        // The typed text is saved before clear and put back after, so reloading the list does not
        // erase what the user was typing.
        const QString typed = CBESPECIALIDADE->currentText();
        CBESPECIALIDADE->clear();
        for (m_lista->first(); !m_lista->eof(); m_lista->next())
            CBESPECIALIDADE->addItem(m_lista->fieldByName(QStringLiteral("ESPECIALIDADE")).asString());
        CBESPECIALIDADE->setEditText(typed);
    });
}

void TFPesqConveniado::EdPesquisaKeyPress()
{
    // SearchField is set back to NOME, so a name search after a speciality search uses the right
    // column.
    SearchField = QStringLiteral("NOME");
    TFPesqPadrao::EdPesquisaKeyPress();
}

void TFPesqConveniado::CBESPECIALIDADEKeyPress()
{
    SearchField = QStringLiteral("ESPECIALIDADE");
    guarded(this, [&] {
        RunSearch(searchsql::prefix(SearchField, CBESPECIALIDADE->currentText()));
        // Focus moves to the grid only when the search found rows, so the user can keep typing
        // otherwise.
        if (!dataset().isEmpty()) Grid->setFocus();
    });
}

bool TFPesqConveniado::enterIn(QWidget *w)
{
    // Walks up from the focused widget because focus may be on a child of the combo, such as its
    // line edit, rather than on the combo itself.
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (p == CBESPECIALIDADE) {
            CBESPECIALIDADEKeyPress();
            return true;
        }
    }
    return false;
}

bool TFPesqConveniado::FormKeyDown(QKeyEvent *e)
{
    // Ctrl+P also when the shortcut cannot fire (the window is not the active one).
    if (e->key() == Qt::Key_P && (e->modifiers() & Qt::ControlModifier)) {
        // Handled here before the base's keys and returns true, so the key goes no further.
        Imprimir1Click();
        return true;
    }
    return TFPesqPadrao::FormKeyDown(e);
}

void TFPesqConveniado::Imprimir1Click()
{
    if (!m_print) {
        dialogs().timedMessage(QStringLiteral("A impressão da pesquisa ainda não está disponível."));
        return;
    }
    // The handler gets the providers' data source as listed, the report type "CONVENIADOS" and an
    // empty person pipeline.
    guarded(this, [&] { m_print(this, &Dm->DsConveniados, QStringLiteral("CONVENIADOS"), QString()); });
}

std::unique_ptr<QDialog> TFPesqConveniado::createRecordForm()
{
    // The record form gets the speciality list, so it can offer the existing specialities.
    return std::make_unique<TFCadConveniado>(*m_lista, this);
}

void TFPesqConveniado::afterRecordForm()
{
    // The record form may have saved a new speciality, so the combo's list is reloaded.
    LoadSpecialities();
}

#pragma once
// The template catalogue: the RELATORIOS rows of one report type (the data
// module's QRelatorios, open on that type) kept in step with the template
// files "<program folder>/Relatorios/<NOME>.rtm". New, copy, import, rename
// and delete, with their messages through the Dialogs seam. The host forms and
// the search-print form use the same operations with small differences.

#include <QString>

#include <functional>
#include <optional>

namespace sql {
class Query;
class Transaction;
} // namespace sql

namespace reports {

// "Tamanho" and "Orientação" of the new-template dialog.
enum class PaperChoice { None, A4, Continuo, Razao };
enum class OrientationChoice { Retrato, Paisagem };

// The blank template (file name in the template folder) for a choice:
// "RELPADRAO.rtm" when no size is checked, "RELPADRAO CONTINUO RAZAO.rtm"
// for "Razão" whatever the orientation.
QString BlankTemplateFor(PaperChoice paper, OrientationChoice orientation);

// What the new-template dialog answered on "Gravar".
struct NewTemplateChoice
{
    QString name; // as typed
    QString blankTemplate; // file name in the template folder
};

// Why a typed name cannot be a template name; empty when it can. Names end up
// as file names on every workstation and in NOME (50 characters).
QString TemplateNameProblem(const QString &name);

// Whether the menu handler goes on (to PrepareReport and the designer) after
// the operation, or the operation stopped and the handler stops with it.
enum class CatalogueResult { Stop, Continue };

class TemplateCatalogue
{
public:
    // Host: the report host's versions. SearchPrint: TFRelPesquisa's, which
    // look in the catalogue before they look at the folder and word the
    // rename box differently.
    enum class Variant { Host, SearchPrint };

    TemplateCatalogue(sql::Query &catalogue, sql::Transaction &transaction, Variant variant);

    Variant variant() const { return m_variant; }

    // The new-template dialog; nothing = cancelled. Default: FModeloNovoRel.
    std::function<std::optional<NewTemplateChoice>()> askNewTemplate;
    // The file dialog of "Importar" ("Relatórios|*.rtm"); empty = cancelled.
    std::function<QString()> chooseTemplateFile;
    // The template folder, ending with '/'. Default: Paths::reportsDir().
    std::function<QString()> templateFolder;

    CatalogueResult NewTemplate(const QString &type);
    CatalogueResult CopyTemplate(const QString &type);
    CatalogueResult ImportTemplate(const QString &type);
    void RenameTemplate();
    void DeleteTemplate();

    // The template file of the selected entry.
    QString selectedTemplatePath() const;
    QString pathFor(const QString &name) const;

private:
    bool holds(const QString &name) const;
    void select(const QString &name);
    // Appends and posts the row and commits the catalogue's transaction; on a
    // refusal the row is dropped again and the error goes on.
    void addEntry(const QString &name, const QString &type);
    void commit();
    bool refuseName(const QString &name) const;

    sql::Query &m_catalogue;
    sql::Transaction &m_transaction;
    Variant m_variant;
};

} // namespace reports

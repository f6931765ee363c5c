/*
 * Keeps a catalogue of report templates in step with the files they name: each entry's NOME is the
 * name of a .rtm file in the template folder. New, copy and import check the name, refuse a file
 * or entry that already exists, and create the file before adding the entry, removing a file they
 * created if the entry cannot be stored. Rename moves the file before editing the entry and moves
 * it back if the edit fails. Delete removes the entry and only then, when asked, the file. Each
 * catalogue change is committed at once through the shared transaction.
 */
#include "reports/Catalogue.h"
#include "platform/Logging.h"
#include "widgets/ErrorDisplay.h"

#include "platform/Paths.h"
#include "sql/Query.h"
#include "sql/Transaction.h"
#include "widgets/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace reports {

namespace {
const QString kAlreadyExists = QStringLiteral("Já Existe um relatório com esse nome!");
const QString kAlreadyCatalogued = QStringLiteral("Modelo já Cadastrado");
const QString kCopyFailed = QStringLiteral("Não foi possível Copiar Relatório!");
const QString kRenameFailed = QStringLiteral("Não foi possível renomear arquivo!");
constexpr int kMaxNameLength = 50; // RELATORIOS.NOME
} // namespace

// Razao has one file for both orientations. None, and any value without a case, gets the generic
// RELPADRAO.rtm.
QString BlankTemplateFor(PaperChoice paper, OrientationChoice orientation)
{
    const bool landscape = orientation == OrientationChoice::Paisagem;
    switch (paper) {
    case PaperChoice::A4:
        return landscape ? QStringLiteral("RELPADRAO A4 PAISAGEM.rtm") : QStringLiteral("RELPADRAO A4.rtm");
    case PaperChoice::Continuo:
        return landscape ? QStringLiteral("RELPADRAO CONTINUO PAISAGEM.rtm") : QStringLiteral("RELPADRAO CONTINUO.rtm");
    case PaperChoice::Razao:
        return QStringLiteral("RELPADRAO CONTINUO RAZAO.rtm");
    case PaperChoice::None:
        break;
    }
    return QStringLiteral("RELPADRAO.rtm");
}

// Returns the first problem found, as a message for the user, or an empty string for an acceptable
// name. The length check counts the untrimmed name.
QString TemplateNameProblem(const QString &name)
{
    if (name.trimmed().isEmpty()) return QStringLiteral("Informe o nome do relatório.");
    if (name.size() > kMaxNameLength)
        return QStringLiteral("O nome do relatório pode ter no máximo %1 caracteres.").arg(kMaxNameLength);
    // The names a file name cannot hold on any workstation of the office.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        // Control characters below 32 are refused with the same message as the listed ones.
        if (forbidden.contains(c) || c.unicode() < 32)
            return QStringLiteral("O nome do relatório não pode ter os caracteres \\ / : * ? \" < > |");
    }
    // Example: " Vendas" and "Vendas." both pass the earlier checks and are refused here.
    if (name != name.trimmed() || name.endsWith(QLatin1Char('.')))
        return QStringLiteral("O nome do relatório não pode começar ou terminar com espaço nem terminar com ponto.");
    return {};
}

TemplateCatalogue::TemplateCatalogue(sql::Query &catalogue, sql::Transaction &transaction, Variant variant)
    : m_catalogue(catalogue), m_transaction(transaction), m_variant(variant)
{
    // The default folder. pathFor appends the name to it directly, so the folder string is
    // expected to end with a separator.
    templateFolder = [] { return Paths::reportsDir(); };
}

QString TemplateCatalogue::pathFor(const QString &name) const
{
    return templateFolder() + name + QStringLiteral(".rtm");
}

QString TemplateCatalogue::selectedTemplatePath() const
{
    QString name;
    // Reads the current row's NOME. With an inactive or empty catalogue the name stays empty.
    if (m_catalogue.isActive() && !m_catalogue.isEmpty())
        name = m_catalogue.fieldByName(QStringLiteral("NOME")).asString();
    return pathFor(name);
}

bool TemplateCatalogue::holds(const QString &name) const
{
    if (!m_catalogue.isActive()) return false;
    const int rows = m_catalogue.recordCount();
    // Reads rows with valueAt and never calls setRecNo, unlike select, so the current row stays
    // where it was.
    const int nome = m_catalogue.fieldByName(QStringLiteral("NOME")).index();
    for (int row = 0; row < rows; ++row) {
        // Exact comparison: case counts, as for the file names.
        if (m_catalogue.valueAt(row, nome).toString() == name) return true;
    }
    return false;
}

void TemplateCatalogue::select(const QString &name)
{
    if (!m_catalogue.isActive()) return;
    const int rows = m_catalogue.recordCount();
    const int nome = m_catalogue.fieldByName(QStringLiteral("NOME")).index();
    for (int row = 0; row < rows; ++row) {
        // Moves to the first row with exactly this name. A name not found leaves the current row
        // unchanged.
        if (m_catalogue.valueAt(row, nome).toString() == name) {
            m_catalogue.setRecNo(row);
            return;
        }
    }
}

void TemplateCatalogue::commit()
{
    // Starts a transaction when none is open, so commitRetaining always has one to commit.
    if (!m_transaction.inTransaction()) m_transaction.start();
    m_transaction.commitRetaining();
}

void TemplateCatalogue::addEntry(const QString &name, const QString &type)
{
    try {
        m_catalogue.append();
        m_catalogue.fieldByName(QStringLiteral("NOME")).setValue(name);
        m_catalogue.fieldByName(QStringLiteral("TIPO")).setValue(type);
        m_catalogue.post();
        commit();
    } catch (...) {
        // Only a row still being inserted is cancelled. If commit fails after post, the posted row
        // is left as it is.
        if (m_catalogue.state() == sql::DatasetState::Insert) m_catalogue.cancel();
        throw;
    }
}

bool TemplateCatalogue::refuseName(const QString &name) const
{
    const QString problem = TemplateNameProblem(name);
    if (problem.isEmpty()) return false;
    // Shows the problem to the user. true tells the caller to stop.
    dialogs().message(problem);
    return true;
}

CatalogueResult TemplateCatalogue::NewTemplate(const QString &type)
{
    // No chooser set, or the user cancelled: nothing is created.
    if (!askNewTemplate) return CatalogueResult::Stop;
    const std::optional<NewTemplateChoice> choice = askNewTemplate();
    if (!choice) return CatalogueResult::Stop;
    const QString name = choice->name;
    if (refuseName(name)) return CatalogueResult::Stop;
    const QString blank = templateFolder() + choice->blankTemplate;
    if (!QFileInfo(blank).isFile()) {
        dialogs().message(QStringLiteral("O modelo em branco %1 não está na pasta de relatórios.").arg(blank));
        return CatalogueResult::Stop;
    }
    const QString target = pathFor(name);

    // SearchPrint checks the catalogue before the disk, and other variants check the disk first.
    // So a name both catalogued and on disk selects the entry in SearchPrint but is refused as
    // existing elsewhere.
    const bool catalogueFirst = m_variant == Variant::SearchPrint;
    if (catalogueFirst && holds(name)) {
        dialogs().message(kAlreadyCatalogued);
        select(name);
        return CatalogueResult::Continue;
    }
    if (QFileInfo::exists(target)) {
        dialogs().message(kAlreadyExists);
        return CatalogueResult::Stop;
    }
    if (!catalogueFirst && holds(name)) {
        dialogs().message(kAlreadyCatalogued);
        select(name);
        return CatalogueResult::Continue;
    }
    // A failed copy leaves neither a new file nor a new entry.
    if (!QFile::copy(blank, target)) {
        dialogs().message(QStringLiteral("Não foi possível criar o relatório %1.").arg(target));
        return CatalogueResult::Stop;
    }
    try {
        addEntry(name, type);
    } catch (...) {
        QFile::remove(target); // nothing refers to the new file: the name stays free
        throw;
    }
    select(name);
    return CatalogueResult::Continue;
}

CatalogueResult TemplateCatalogue::CopyTemplate(const QString &type)
{
    // With no selected entry there is nothing to copy, and Continue rather than Stop is returned.
    if (!m_catalogue.isActive() || m_catalogue.isEmpty()) return CatalogueResult::Continue;
    const QString source = selectedTemplatePath();
    const QString current = m_catalogue.fieldByName(QStringLiteral("NOME")).asString();
    // The current name is the default answer. Keeping it ends at the existing-entry or
    // existing-file check.
    const std::optional<QString> answer =
            dialogs().input(QStringLiteral("Cópia de Relatório") + source, QStringLiteral("Digite o Nome"), current);
    if (!answer) return CatalogueResult::Stop;
    const QString name = *answer;
    if (refuseName(name)) return CatalogueResult::Stop;
    const QString target = pathFor(name);

    const bool catalogueFirst = m_variant == Variant::SearchPrint;
    if (catalogueFirst && holds(name)) {
        dialogs().message(kAlreadyCatalogued);
        select(name);
        return CatalogueResult::Continue;
    }
    if (QFileInfo::exists(target)) {
        dialogs().message(kAlreadyExists);
        return CatalogueResult::Stop;
    }
    if (!catalogueFirst && holds(name)) {
        dialogs().message(kAlreadyCatalogued);
        select(name);
        return CatalogueResult::Continue;
    }
    // QFile::copy never overwrites.
    if (!QFile::copy(source, target)) {
        // No entry is added. select moves to the name only if it happens to be catalogued.
        dialogs().message(kCopyFailed);
        select(name);
        return CatalogueResult::Continue;
    }
    // SearchPrint passes any failure to add the entry on to the caller. Other variants remove the
    // copy, log a std::exception and tell the user; other exceptions propagate.
    if (m_variant == Variant::SearchPrint) {
        try {
            addEntry(name, type);
        } catch (...) {
            QFile::remove(target);
            throw;
        }
    } else {
        try {
            addEntry(name, type);
        } catch (const std::exception &e) {
            QFile::remove(target);
            qCWarning(lcReports).noquote() << "A cópia do relatório não foi cadastrada:" << ExceptionText(e);
            dialogs().message(kCopyFailed);
        }
    }
    select(name);
    return CatalogueResult::Continue;
}

CatalogueResult TemplateCatalogue::ImportTemplate(const QString &type)
{
    const QString chosen = chooseTemplateFile ? chooseTemplateFile() : QString();
    if (chosen.isEmpty()) return CatalogueResult::Stop;
    const QFileInfo file(chosen);
    // Accepts only names ending in .rtm with something before the extension: "a.rtm" gives the
    // name "a", and ".rtm" alone is refused.
    if (!file.fileName().endsWith(QStringLiteral(".rtm"), Qt::CaseInsensitive) || file.fileName().size() <= 4) {
        dialogs().message(QStringLiteral("Escolha um arquivo de relatório (.rtm)."));
        return CatalogueResult::Stop;
    }
    // Drops the four characters of the extension, whatever their case.
    const QString name = file.fileName().left(file.fileName().size() - 4);
    if (refuseName(name)) return CatalogueResult::Stop;
    // Import checks the catalogue before the disk for every variant.
    if (holds(name)) {
        dialogs().message(kAlreadyCatalogued);
        select(name);
        return CatalogueResult::Continue;
    }
    // A file from elsewhere is brought into the template folder, where the
    // forms look for it; one already there stays as it is.
    const QString target = pathFor(name);
    // Canonical paths let a file picked through another spelling of the template folder count as
    // already in it.
    const bool inFolder =
            QFileInfo(file.absolutePath()).canonicalFilePath() == QFileInfo(templateFolder()).canonicalFilePath();
    // Only a file this call copied is removed when the entry fails. A file already in the folder
    // is never touched.
    bool copied = false;
    if (!inFolder) {
        if (QFileInfo::exists(target)) {
            dialogs().message(kAlreadyExists);
            return CatalogueResult::Stop;
        }
        if (!QFile::copy(file.absoluteFilePath(), target)) {
            dialogs().message(kCopyFailed);
            return CatalogueResult::Stop;
        }
        copied = true;
    }
    try {
        addEntry(name, type);
    } catch (...) {
        if (copied) QFile::remove(target);
        throw;
    }
    select(name);
    return CatalogueResult::Continue;
}

void TemplateCatalogue::RenameTemplate()
{
    if (!m_catalogue.isActive() || m_catalogue.isEmpty()) return;
    const QString current = m_catalogue.fieldByName(QStringLiteral("NOME")).asString();
    const QString oldPath = selectedTemplatePath();
    const bool host = m_variant == Variant::Host;
    const std::optional<QString> answer = dialogs().input(
            host ? QStringLiteral("Renomear Relatório") : QStringLiteral("Renomear"),
            host ? QStringLiteral("Digite o novo mone") : QStringLiteral("Digite o Novo mone"), current);
    // Cancelling, or keeping the same name, changes nothing.
    if (!answer || *answer == current) return;
    const QString name = *answer;
    if (refuseName(name)) return;
    const QString newPath = pathFor(name);
    // QFile::rename refuses to replace an existing file.
    if (!QFile::rename(oldPath, newPath)) {
        dialogs().message(kRenameFailed);
        return;
    }
    try {
        m_catalogue.edit();
        m_catalogue.fieldByName(QStringLiteral("NOME")).setValue(name);
        m_catalogue.post();
        // Committed at once: the file already has its new name, and the
        // other workstations look for it by the catalogued one.
        commit();
    } catch (...) {
        // Undoes the edit, then moves the file back so the name on disk matches the entry again.
        // The error still reaches the caller.
        if (m_catalogue.state() == sql::DatasetState::Edit) m_catalogue.cancel();
        QFile::rename(newPath, oldPath);
        throw;
    }
}

void TemplateCatalogue::DeleteTemplate()
{
    if (!m_catalogue.isActive() || m_catalogue.isEmpty()) return;
    if (!dialogs().plainYesNo(QStringLiteral("Apagar Modelo?"))) return;
    // Both questions are asked before anything changes, so a refusal of the first leaves
    // everything as it was.
    const bool alsoFile = dialogs().plainYesNo(QStringLiteral("Excluir tambem o arquivo do disco?"));
    // The path is taken before deleteRecord, while the deleted row is still the current one.
    const QString path = selectedTemplatePath();
    m_catalogue.deleteRecord();
    commit();
    // The file goes only once the entry is gone, so a refused delete keeps both.
    if (alsoFile) QFile::remove(path);
}

} // namespace reports

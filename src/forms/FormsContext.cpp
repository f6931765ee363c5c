#include "forms/FormsContext.h"

#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "sql/Error.h"

namespace {
// Firebird status codes of the refusals a user meets every day.
constexpr long kIscForeignKey = 335544466; // row still referenced (or missing parent)
constexpr long kIscNotValid = 335544347; // NOT NULL / domain check
constexpr long kIscNoDup = 335544349; // duplicate in a unique index
constexpr long kIscUniqueKey = 335544665; // unique or primary key violation
constexpr long kIscCheck = 335544558; // CHECK constraint
constexpr long kIscStringTruncation = 335544914; // text longer than the column
constexpr long kIscTransliteration = 335544565; // character the database cannot keep
} // namespace

QString DatabaseRefusalText(const sql::Error &err)
{
    QString sentence;
    const QString server = err.message();
    if (err.isLockConflict())
        sentence = QStringLiteral("Este registro está sendo alterado em outra estação. "
                                  "Aguarde um momento e tente de novo.");
    else if (err.hasCode(kIscForeignKey)) {
        // The same code covers both directions; the server's second line
        // tells them apart.
        if (server.contains(QLatin1String("target does not exist"), Qt::CaseInsensitive))
            sentence = QStringLiteral("Não foi possível gravar: o registro aponta para um cadastro "
                                      "que não existe mais.");
        else
            sentence = QStringLiteral("Não foi possível excluir: este registro ainda está em uso "
                                      "por outros cadastros.");
    } else if (err.hasCode(kIscNotValid))
        sentence = QStringLiteral("Não foi possível gravar: um campo obrigatório ficou em branco ou "
                                  "tem um valor inválido.");
    else if (err.hasCode(kIscNoDup) || err.hasCode(kIscUniqueKey))
        sentence = QStringLiteral("Não foi possível gravar: já existe um registro com este valor.");
    else if (err.hasCode(kIscCheck))
        sentence = QStringLiteral("Não foi possível gravar: um dos valores não é aceito pelo banco de dados.");
    else if (err.hasCode(kIscStringTruncation))
        sentence = QStringLiteral("Não foi possível gravar: um texto é maior do que o campo permite.");
    else if (err.hasCode(kIscTransliteration))
        sentence = QStringLiteral("Não foi possível gravar: o texto tem um caractere que o banco de "
                                  "dados não aceita.");
    if (sentence.isEmpty()) return server;
    return sentence + QStringLiteral("\n\n") + server;
}

void showDatabaseError(QWidget *, const sql::Error &err)
{
    ShowError(DatabaseRefusalText(err));
}

void showFailure(QWidget *form, const std::exception &err)
{
    if (const auto *dbError = dynamic_cast<const sql::Error *>(&err))
        showDatabaseError(form, *dbError);
    else
        ShowException(err);
}

bool guarded(QWidget *form, const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const std::exception &err) {
        showFailure(form, err);
        return false;
    }
}

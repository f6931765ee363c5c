/*
 * Turns failures of user commands into messages on screen. guarded runs a command and catches any
 * std::exception; showFailure sends database errors through DatabaseRefusalText and everything
 * else to ShowException. DatabaseRefusalText puts a plain sentence, chosen by the refusal kind,
 * ahead of the server's message.
 */
#include "forms/FormsContext.h"

#include "widgets/Dialogs.h"
#include "widgets/ErrorDisplay.h"
#include "sql/Error.h"

QString DatabaseRefusalText(const sql::Error &err)
{
    QString sentence;
    switch (err.refusal()) {
    case sql::Refusal::LockConflict:
        sentence = QStringLiteral("Este registro está sendo alterado em outra estação. "
                                  "Aguarde um momento e tente de novo.");
        break;
    case sql::Refusal::MissingParent:
        sentence = QStringLiteral("Não foi possível gravar: o registro aponta para um cadastro "
                                  "que não existe mais.");
        break;
    case sql::Refusal::StillReferenced:
        sentence = QStringLiteral("Não foi possível excluir: este registro ainda está em uso "
                                  "por outros cadastros.");
        break;
    case sql::Refusal::InvalidValue:
        sentence = QStringLiteral("Não foi possível gravar: um campo obrigatório ficou em branco ou "
                                  "tem um valor inválido.");
        break;
    case sql::Refusal::Duplicate:
        sentence = QStringLiteral("Não foi possível gravar: já existe um registro com este valor.");
        break;
    case sql::Refusal::CheckFailed:
        sentence = QStringLiteral("Não foi possível gravar: um dos valores não é aceito pelo banco de dados.");
        break;
    case sql::Refusal::TextTooLong:
        sentence = QStringLiteral("Não foi possível gravar: um texto é maior do que o campo permite.");
        break;
    case sql::Refusal::UnsupportedCharacter:
        sentence = QStringLiteral("Não foi possível gravar: o texto tem um caractere que o banco de "
                                  "dados não aceita.");
        break;
    // None leaves the sentence empty, so the caller gets the server's text alone.
    case sql::Refusal::None:
        break;
    }
    const QString server = err.message();
    if (sentence.isEmpty()) return server;
    // A blank line separates the two parts; for example, Duplicate gives its sentence, two
    // newlines, then err.message().
    return sentence + QStringLiteral("\n\n") + server;
}

void showDatabaseError(QWidget *, const sql::Error &err)
{
    ShowError(DatabaseRefusalText(err));
}

void showFailure(QWidget *form, const std::exception &err)
{
    // dynamic_cast to a pointer yields null for any exception that is not an sql::Error, so only
    // database errors get the refusal sentence.
    if (const auto *dbError = dynamic_cast<const sql::Error *>(&err))
        showDatabaseError(form, *dbError);
    else
        ShowException(err);
}

bool guarded(QWidget *form, const std::function<void()> &command)
{
    // Only std::exception and its subclasses are caught. The failure is shown here, so callers
    // need only the boolean.
    try {
        command();
        return true;
    } catch (const std::exception &err) {
        showFailure(form, err);
        return false;
    }
}

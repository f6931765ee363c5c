#pragma once
// The client's contract document: the client's data read from the database,
// the placeholder texts built from it, and the document filled from the
// template beside the program, saved under the contract number and opened in
// the word processor. A document that exists already is only opened: the
// user may have changed it.

#include "docfill/Opener.h"

#include <QDate>
#include <QList>
#include <QString>

namespace sql {
class Query;
}

namespace clients::contract {

struct Beneficiary
{
    QString nome;
    QString parentesco;
    QDate dataNasc;
};

struct ContractData
{
    bool hasContract = false; // the client has a contract row (QPessoa gave a row)
    bool hasNumber = false; // that contract has a number
    int nrContrato = 0;
    int numberHolders = 0; // clients whose contracts carry this number (0: not counted)
    QString nome, endereco, bairro, cidade, uf, fone, profissao;
    // Individual data (QDocs): empty when the client has none.
    QString rg, cpf, natural, estadoCivil;
    QDate dataNasc;
    QList<Beneficiary> beneficiaries; // in the database's order
};

// The three read-only queries of the contract: the client with the city, state,
// branch and contract number; the individual data with the city of birth; the
// beneficiaries. SQL set by setupQueries.
void setupQueries(sql::Query &qPessoa, sql::Query &qDocs, sql::Query &qDepententes);
// Opens them on one client and reads what the contract needs. Of several
// contracts the first row is used.
ContractData readContractData(sql::Query &qPessoa, sql::Query &qDocs, sql::Query &qDepententes, int codPessoa);

// Short date text (dd/MM/yyyy); empty for no date.
QString dateText(const QDate &date);
// NOME to 40 characters, PARENTESCO to 26, the birth date to 16, each filled
// with blanks on the right; a longer value is kept whole and pushes the rest.
QString beneficiaryLine(const Beneficiary &b);

struct Replacement
{
    QString placeholder;
    QString value;
};
// Every replacement in the order it is made, one occurrence each: the thirteen
// client placeholders, the chain of beneficiary lines ("<LINHA1>" brings the
// next placeholder after a carriage return; without beneficiaries it becomes
// empty) and "<NOME>" once more.
QList<Replacement> replacements(const ContractData &data);

// Where the files are: the template and the folder of produced contracts.
struct ContractFiles
{
    QString templatePath;
    QString contractsDir;
    // Modelo.docx beside the program, or Modelo.odt when only that one is there.
    static ContractFiles beside(const QString &programDir);
};

// The contract's document in the folder, when one was produced already (.docx or .odt).
QString existingDocument(const ContractData &data, const ContractFiles &files);

enum class Outcome { Produced, OpenedExisting };
struct Result
{
    Outcome outcome = Outcome::Produced;
    QString path;
    docfill::OpenResult open; // open.message tells where the file is when it did not open
};

// Opens the existing document of the contract or produces it from the template,
// then hands it to the word processor. Throws docfill::Error with a message for
// the user when contractRefusal gives one, a value cannot be written, the
// template is missing or damaged, or the folder cannot be written; nothing is
// written then.
Result makeContractDocument(const ContractData &data, const ContractFiles &files, const docfill::Opener &opener);

// Why no document can be made for the client: no contract, no number, or a
// number that does not name this client's document alone (0, or held by more
// than one client, whose documents share the file name). Empty: it can.
QString contractRefusal(const ContractData &data);

inline const QString kNoContract =
        QStringLiteral("Este cliente não possui contrato. Cadastre o contrato antes de gerar o documento.");
inline const QString kNoNumber = QStringLiteral(
        "O contrato deste cliente não tem número. Informe o número do contrato antes de gerar o documento.");
inline const QString kNumberZero = QStringLiteral(
        "O contrato deste cliente tem o número 0, que não identifica o documento. Informe o número certo do "
        "contrato antes de gerar o documento.");
// %1: the number.
inline const QString kNumberShared = QStringLiteral(
        "O número de contrato %1 pertence a mais de um cliente, e o documento de um abriria o do outro. Corrija o "
        "número do contrato antes de gerar o documento.");

} // namespace clients::contract

/*
 * Builds a client's contract document from the database and a word-processor template.
 * setupQueries must run before readContractData, which fills a ContractData from the three
 * queries. replacements turns that data into placeholder/value pairs. makeContractDocument works
 * in a fixed order: it refuses, or reopens an existing file, or fills the template and saves it
 * under the contract number in the contracts folder. The local helpers read fields without padding
 * or nulls, lay out beneficiary lines and reject characters outside Windows-1252 before anything
 * is written.
 */
#include "clients/ContractDocument.h"

#include "docfill/Document.h"
#include "docfill/Error.h"
#include "sql/Query.h"
#include "platform/Ufuncoes.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFileInfo>

namespace clients::contract {

namespace {

// CHAR columns come padded with blanks; the document wants the value itself.
QString text(sql::Query &q, const char *name)
{
    // A missing column and a null value both give the empty string, so the placeholder is filled
    // with nothing.
    sql::Field *f = q.findField(QString::fromLatin1(name));
    if (!f || f->isNull()) return {};
    QString s = f->asString();
    // Only trailing blanks are removed, and only for fixed CHAR columns: "SILVA   " becomes
    // "SILVA", while leading blanks and a VARCHAR's own blanks stay.
    if (f->type() == sql::FieldType::FixedChar) {
        qsizetype n = s.size();
        while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
            --n;
        s.truncate(n);
    }
    return s;
}

QDate date(sql::Query &q, const char *name)
{
    sql::Field *f = q.findField(QString::fromLatin1(name));
    // A missing or null column gives an invalid QDate, which dateText turns into an empty text.
    return f && !f->isNull() ? f->asDate() : QDate();
}

QString padded(const QString &value, int width)
{
    // The value gets width minus its length in blanks: "Ana" at width 40 gets 37.
    return value + RepeatText(QStringLiteral(" "), width - int(value.size()));
}

QString linePlaceholder(int n)
{
    // With n = 2 this gives "<LINHA2>", the placeholder that the previous beneficiary line ended
    // with.
    return QStringLiteral("<LINHA%1>").arg(n);
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The document keeps the system's single-byte text: a character outside it
// would be in the contract but nowhere else the program can show or store it.
void checkWin1252(const QList<Replacement> &list)
{
    for (const Replacement &r : list) {
        // By code point, so a character beyond 16 bits is named whole.
        for (const char32_t c : r.value.toUcs4()) {
            // Character 13 is the paragraph break that the beneficiary chain inserts itself, so it
            // is not tested as a client's character.
            if (c == 13) continue;
            const QString ch = QString::fromUcs4(&c, 1);
            // The first character that cannot be encoded stops the whole document and names its
            // placeholder, before the template is opened.
            if (!Win1252::canEncode(ch))
                throw docfill::Error(QStringLiteral("O valor de %1 contém o caractere \"%2\", que o sistema não aceita "
                                                    "(fora do Windows-1252). Corrija o cadastro do cliente; "
                                                    "o documento não foi gerado.")
                                             .arg(r.placeholder, ch));
        }
    }
}

} // namespace

void setupQueries(sql::Query &qPessoa, sql::Query &qDocs, sql::Query &qDepententes)
{
    // The inner JOIN on CONTRATOS gives no row for a client without a contract, which
    // readContractData reports as hasContract false; a client with several contracts gets one row
    // per contract.
    qPessoa.setSql(QStringList {
            QStringLiteral("SELECT P.*, RA.DESCRICAO AS RAMOPROFISSAO, C.DESCRICAO AS CIDADE, UF.SIGLA AS UF,"),
            QStringLiteral("CO.NRCONTRATO"), QStringLiteral("FROM PESSOAS P"),
            QStringLiteral("LEFT JOIN RAMOATIVIDADE RA ON (RA.CODRAMO=P.CODRAMO)"),
            QStringLiteral("LEFT JOIN CIDADES C  ON (C.CODCIDADE = P.CODCIDADE)"),
            QStringLiteral("LEFT JOIN UF      UF ON (UF.CODUF    = C.CODUF)"),
            QStringLiteral("JOIN CONTRATOS CO ON (CO.CODPESSOA=P.CODPESSOA)"),
            QStringLiteral("WHERE P.CODPESSOA=:CODPESSOA")});
    qDocs.setSql(QStringList {QStringLiteral("SELECT PF.*, C.DESCRICAO AS CIDADE, UF.SIGLA AS UF FROM PESSOAFISICA PF"),
                              QStringLiteral("LEFT JOIN CIDADES C ON (C.CODCIDADE=PF.CODCIDADE)"),
                              QStringLiteral("LEFT JOIN UF      UF ON (UF.CODUF  = C.CODUF)"),
                              QStringLiteral("WHERE PF.CODPESSOA=:CODPESSOA")});
    qDepententes.setSql(
            QStringList {QStringLiteral("SELECT * FROM BENEFICIARIOS"), QStringLiteral("WHERE CODPESSOA=:CODPESSOA")});
}

ContractData readContractData(sql::Query &qPessoa, sql::Query &qDocs, sql::Query &qDepententes, int codPessoa)
{
    ContractData d;
    qPessoa.close();
    qPessoa.paramByName(QStringLiteral("CODPESSOA")).setValue(codPessoa);
    qPessoa.open();
    // With no row every field keeps its default: hasContract false, the texts empty, no
    // beneficiaries read.
    if (qPessoa.isEmpty()) return d;
    qPessoa.first();
    d.hasContract = true;
    d.hasNumber = !qPessoa.fieldByName(QStringLiteral("NRCONTRATO")).isNull();
    d.nrContrato = d.hasNumber ? qPessoa.fieldByName(QStringLiteral("NRCONTRATO")).asInteger() : 0;
    if (d.hasNumber) {
        // The count runs on the same database and transaction as qPessoa, so it sees the same
        // contracts; it is made only when there is a number, so numberHolders stays 0 otherwise.
        sql::Query holders(qPessoa.database(), qPessoa.transaction());
        holders.setSql(QStringLiteral("SELECT COUNT(DISTINCT CODPESSOA) FROM CONTRATOS WHERE NRCONTRATO = :NR"));
        holders.paramByName(QStringLiteral("NR")).setValue(d.nrContrato);
        holders.open();
        d.numberHolders = holders.field(0).asInteger();
    }
    d.nome = text(qPessoa, "NOME");
    d.endereco = text(qPessoa, "ENDERECO");
    d.bairro = text(qPessoa, "BAIRRO");
    d.cidade = text(qPessoa, "CIDADE");
    d.uf = text(qPessoa, "UF");
    d.fone = text(qPessoa, "FONE");
    d.profissao = text(qPessoa, "RAMOPROFISSAO");

    // The key is taken back from the row rather than from codPessoa, and it binds the two other
    // queries.
    const QVariant key = qPessoa.fieldByName(QStringLiteral("CODPESSOA")).value();
    qDocs.close();
    qDocs.paramByName(QStringLiteral("CODPESSOA")).setValue(key);
    qDocs.open();
    // A client without individual data keeps rg, cpf, natural and estadoCivil empty and dataNasc
    // invalid.
    if (!qDocs.isEmpty()) {
        qDocs.first();
        d.rg = text(qDocs, "RG");
        d.cpf = text(qDocs, "CPF");
        d.natural = text(qDocs, "CIDADE");
        d.dataNasc = date(qDocs, "DATANASC");
        d.estadoCivil = text(qDocs, "ESTADOCIVIL");
    }

    qDepententes.close();
    qDepententes.paramByName(QStringLiteral("CODPESSOA")).setValue(key);
    qDepententes.open();
    // Every beneficiary row is read, in the order the query returns them; with none the list stays
    // empty.
    for (qDepententes.first(); !qDepententes.eof(); qDepententes.next())
        d.beneficiaries.append(
                {text(qDepententes, "NOME"), text(qDepententes, "PARENTESCO"), date(qDepententes, "DATANASC")});
    return d;
}

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString beneficiaryLine(const Beneficiary &b)
{
    // A beneficiary "Ana", "Filha", 01/02/2010 gives 40 + 26 + 16 = 82 characters; with no date
    // the last 16 are blanks.
    return padded(b.nome, 40) + padded(b.parentesco, 26) + padded(dateText(b.dataNasc), 16);
}

QList<Replacement> replacements(const ContractData &d)
{
    QList<Replacement> list {
            {QStringLiteral("<NRCONTRATO>"), QString::number(d.nrContrato)},
            {QStringLiteral("<NOME>"), d.nome},
            {QStringLiteral("<ENDERECO>"), d.endereco},
            {QStringLiteral("<BAIRRO>"), d.bairro},
            {QStringLiteral("<CIDADE>"), d.cidade},
            {QStringLiteral("<UF>"), d.uf},
            {QStringLiteral("<FONE>"), d.fone},
            {QStringLiteral("<RG>"), d.rg},
            {QStringLiteral("<CPF>"), d.cpf},
            {QStringLiteral("<NATURAL>"), d.natural},
            {QStringLiteral("<DATANAS>"), dateText(d.dataNasc)},
            {QStringLiteral("<ESTADOCIVIL>"), d.estadoCivil},
            {QStringLiteral("<PROFISSAO>"), d.profissao},
    };
    // Each line brings the next line's placeholder, so the list grows one
    // paragraph per beneficiary from the single "<LINHA1>" of the template.
    const int count = int(d.beneficiaries.size());
    for (int i = 0; i < count; ++i) {
        QString value = beneficiaryLine(d.beneficiaries.at(i));
        if (i + 1 < count) value += QChar(13) + linePlaceholder(i + 2);
        list.append({linePlaceholder(i + 1), value});
    }
    // Without beneficiaries the list stays empty rather than printing the
    // placeholder in the client's contract.
    if (count == 0) list.append({linePlaceholder(1), QString()});
    // Since each replacement touches one occurrence, this second entry fills a second occurrence
    // of the name in the template.
    list.append({QStringLiteral("<NOME>"), d.nome});
    return list;
}

ContractFiles ContractFiles::beside(const QString &programDir)
{
    const QDir dir(programDir);
    ContractFiles f;
    f.templatePath = dir.filePath(QStringLiteral("Modelo.docx"));
    const QString odt = dir.filePath(QStringLiteral("Modelo.odt"));
    // Modelo.odt is chosen only when Modelo.docx is not a file and Modelo.odt is one; otherwise
    // the .docx path is kept even when it is missing.
    if (!QFileInfo(f.templatePath).isFile() && QFileInfo(odt).isFile()) f.templatePath = odt;
    f.contractsDir = dir.filePath(QStringLiteral("Contratos"));
    return f;
}

QString existingDocument(const ContractData &data, const ContractFiles &files)
{
    const QDir dir(files.contractsDir);
    // ".docx" is looked for first, so when both files exist the .docx one is returned.
    for (const char *suffix : {".docx", ".odt"}) {
        const QString path = dir.filePath(QString::number(data.nrContrato) + QLatin1String(suffix));
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QString contractRefusal(const ContractData &data)
{
    // The checks run in this order, so a client without a contract gets kNoContract and not the
    // message about a missing number.
    if (!data.hasContract) return kNoContract;
    if (!data.hasNumber) return kNoNumber;
    if (data.nrContrato == 0) return kNumberZero;
    // More than one holder would give two clients the same file name; one holder passes, and so
    // does 0 when nothing was counted.
    if (data.numberHolders > 1) return kNumberShared.arg(data.nrContrato);
    return {};
}

Result makeContractDocument(const ContractData &data, const ContractFiles &files, const docfill::Opener &opener)
{
    // The refusal comes first, so existingDocument never looks for a file named by a missing, zero
    // or shared number.
    if (const QString refusal = contractRefusal(data); !refusal.isEmpty()) throw docfill::Error(refusal);

    Result result;
    result.path = existingDocument(data, files);
    // An existing file is only opened, never refilled, so the changes the user made in it are
    // kept.
    if (!result.path.isEmpty()) {
        result.outcome = Outcome::OpenedExisting;
        result.open = docfill::openInWordProcessor(result.path, opener);
        return result;
    }

    const QList<Replacement> list = replacements(data);
    // The whole list is checked before the template is opened, so a bad character leaves no file
    // behind.
    checkWin1252(list);

    docfill::Document doc;
    doc.open(files.templatePath);
    for (const Replacement &r : list)
        doc.replaceFirst(r.placeholder, r.value);

    // The saved file keeps the template's format: an .odt template gives "<number>.odt".
    const QString suffix = doc.format() == docfill::Format::Odt ? QStringLiteral(".odt") : QStringLiteral(".docx");
    // mkpath also creates missing parent folders, and it succeeds when the folder already exists.
    if (!QDir().mkpath(files.contractsDir))
        throw docfill::Error(
                QStringLiteral("Não foi possível criar a pasta \"%1\" dos contratos; o documento não foi gerado.")
                        .arg(nativePath(files.contractsDir)));
    result.path = QDir(files.contractsDir).filePath(QString::number(data.nrContrato) + suffix);
    doc.saveAs(result.path);
    doc.close();
    result.outcome = Outcome::Produced;
    result.open = docfill::openInWordProcessor(result.path, opener);
    return result;
}

} // namespace clients::contract

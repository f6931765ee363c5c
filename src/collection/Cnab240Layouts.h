#pragma once
// Where each field of a CNAB 240 collection file sits. The FEBRABAN layout
// ("Layout Padrão FEBRABAN 240 posições", cobrança) is the base table; a bank
// is the list of fields it places or fills differently, and its own names of
// the occurrence codes. The writer and the reader look every field up here,
// so a bank is added by adding a table, never by copying the code.

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace collection {

// The record a field belongs to: the file's header and trailer, the batch's,
// and the detail segments (P, Q, R sent; T, U received).
enum class Record { FileHeader, BatchHeader, P, Q, R, T, U, BatchTrailer, FileTrailer };

enum class Field {
    // Every record
    Bank, // 1-3
    Batch, // 4-7
    RecordType, // 8
    // Headers
    Operation, // batch header: "R" remittance, "T" return
    Service, // batch header: "01" collection
    LayoutVersion,
    CompanyDocumentType, // 1 CPF, 2 CNPJ
    CompanyDocument,
    Convenio, // the agreement code (whole 20 positions, or its part)
    ConvenioProduct, // BB: "0014" (cobrança cedente)
    ConvenioCarteira, // BB: the carteira inside the agreement block
    ConvenioVariation, // BB: the carteira's variation
    Agencia,
    AgenciaDv,
    Conta,
    ContaDv,
    AgenciaContaDv,
    CompanyName,
    BankName,
    FileKind, // 1 remittance, 2 return
    GeneratedDate,
    GeneratedTime,
    FileSequence,
    Density,
    BatchSequence, // batch header: the remittance/return number
    BatchDate,
    // Details
    RecordSequence, // 9-13
    Segment, // 14
    Movement, // 16-17
    CarteiraBlock, // the carteira inside the title identification (341, 237)
    NossoNumero,
    NossoNumeroDv,
    ConvenioPrefix, // BB: the agreement code opening the nosso número
    Carteira, // P 58: 1 simple collection
    Registration, // P 59: 1 registered
    DocumentType, // P 60
    SlipIssuer, // P 61: 2 the company prints the slip
    SlipDelivery, // P 62
    DocumentNumber,
    DueDate,
    NominalAmount,
    CollectingAgency, // P 101-105
    CollectingAgencyDv,
    Species, // P 107-108
    Acceptance, // P 109: A / N
    IssueDate,
    InterestCode, // 1 per day, 2 monthly rate, 3 none
    InterestDate,
    InterestValue,
    Discount1Code,
    Discount1Date,
    Discount1Value,
    IofValue,
    Abatement,
    CompanyTitleId, // P 196-220 / T 106-130
    TitleFiller, // zeros inside the title identification (237)
    ProtestCode,
    ProtestDays,
    WriteOffCode,
    WriteOffDays,
    Currency,
    Contract,
    // Q
    PayerDocumentType,
    PayerDocument,
    PayerName,
    PayerAddress,
    PayerDistrict,
    PayerZip, // 8 digits: CEP and its suffix
    PayerCity,
    PayerUf,
    GuarantorDocumentType,
    GuarantorDocument,
    CorrespondentBank,
    // R
    Discount2Code,
    Discount2Date,
    Discount2Value,
    Discount3Code,
    Discount3Date,
    Discount3Value,
    FineCode, // 1 amount, 2 percentage
    FineDate,
    FineValue,
    // T
    CollectingBank,
    Tariff,
    Reasons, // five codes of two positions
    // U
    Charges, // juros / multa / encargos
    DiscountGranted,
    AbatementGranted,
    PaidAmount,
    CreditedAmount,
    OtherExpenses,
    OtherCredits,
    OccurrenceDate,
    CreditDate,
    // Trailers
    BatchRecordCount,
    SimpleTitleCount,
    SimpleTitleTotal,
    FileBatchCount,
    FileRecordCount,
};

struct FieldSpec
{
    int start = 0; // 1-based; 0: the bank does not use the field
    int length = 0;
    bool numeric = false; // right-aligned with zeros; otherwise left-aligned with spaces
    QString fixed; // a content the layout prescribes ("060", "0014"), when any
    QString name; // the field as the messages name it, in Portuguese
};

// What a movement code of the return means to the receivables.
enum class MovementKind {
    EntryConfirmed, // 02: the bank registered the slip
    EntryRefused, // 03: the bank refused it
    Paid, // 06, 17: money came in
    WrittenOff, // 09: the bank dropped the slip
    Other, // instructions confirmed, tariffs, protests ...
};

struct MovementCode
{
    QString words;
    MovementKind kind = MovementKind::Other;
};

struct FieldDifference
{
    Record record;
    Field field;
    FieldSpec spec;
};

struct Cnab240Bank
{
    QString key; // the slip layout's key: "341", "237", "001", "DEMO"
    QString code; // 1-3 of every line
    QString name; // file header 103-132
    QString manual; // the bank's manual the differences come from
    QList<FieldDifference> differences; // a start of 0 takes the field out

    // Occurrence codes that differ from the FEBRABAN table or add to it.
    QMap<QString, MovementCode> movements;
    QMap<QString, QString> reasons; // by "movement group:code", see reasonWords
};

// The FEBRABAN table; a field not in it is not used.
FieldSpec febrabanField(Record record, Field field);
// The field as bank lays it out.
FieldSpec cnab240Field(const Cnab240Bank &bank, Record record, Field field);
// Every field of a record as bank lays it out, in position order (bank is
// one of cnab240Banks(): the list is kept by its key).
QList<QPair<Field, FieldSpec>> cnab240Fields(const Cnab240Bank &bank, Record record);
// Numeric positions the collection files leave unused: filled with zeros.
QList<QPair<int, int>> cnab240ZeroRanges(Record record);

// The tables this build knows; the FEBRABAN one (key "DEMO", the
// demonstration bank) first.
const QList<Cnab240Bank> &cnab240Banks();
// By the slip layout's key; nullptr when no table exists for it.
const Cnab240Bank *cnab240Bank(const QString &key);

// The movement code in words, with its kind; an unknown code is "Ocorrência
// XX (código não descrito pelo banco)" of kind Other.
MovementCode movementCode(const Cnab240Bank &bank, const QString &code);
// A reason code (positions 214-223 of segment T) in words, read by the
// movement it comes with: rejections (02, 03, 26, 30), liquidations (06, 17),
// write-offs (09) and tariffs (28) each have their own list.
QString reasonWords(const Cnab240Bank &bank, const QString &movement, const QString &reason);

// Text as the files carry it: upper case, accents dropped (ç to C, ã to A),
// "º"/"ª" to O/A. nullopt when a character has no ASCII form.
std::optional<QString> cnabText(const QString &text);

} // namespace collection

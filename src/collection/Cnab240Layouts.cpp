/*
 * Holds where every CNAB 240 field sits, as a FEBRABAN table plus each known bank's changes to it.
 * It also turns the bank's movement and reason codes, and the office's text, into what the files
 * need. The FEBRABAN table and the bank list are each built once, on first use, and only read
 * after that. A field is looked up in the bank's differences first and in the FEBRABAN table
 * after. cnab240Fields merges both into a list ordered by position and keeps it per bank key and
 * record. Movement and reason codes follow the same order, with a generic text for codes found in
 * neither table.
 */
#include "collection/Cnab240Layouts.h"

#include <QHash>
#include <QMutex>

#include <algorithm>

namespace collection {

namespace {

// Packs a record and a field into one hash key. cnab240Fields splits it again with / 1000 and %
// 1000, which only works while every Field value lies from 0 to 999. A record of value 3 and a
// field of value 17 give 3017, and 3017 / 1000 = 3, 3017 % 1000 = 17.
int keyOf(Record r, Field f)
{
    return int(r) * 1000 + int(f);
}

// Builds a spec with a 1-based start, as the bank code at 1 with length 3 shows, and true in the
// member after the length. fixed is empty by default; when given, it carries a set value, such as
// the "0000" of the file header's batch.
FieldSpec n(int start, int length, const QString &name, const QString &fixed = QString())
{
    return FieldSpec {start, length, true, fixed, name};
}

// Same as n, but with false in that member. It is used for text fields and for one-character
// digits and codes such as the agency digit.
FieldSpec a(int start, int length, const QString &name, const QString &fixed = QString())
{
    return FieldSpec {start, length, false, fixed, name};
}

using Table = QHash<int, FieldSpec>;

// Positions of "Layout Padrão FEBRABAN 240 posições" (cobrança, version 10),
// header and trailer of file and batch, segments P, Q, R, T and U.
Table buildFebraban()
{
    Table t;
    // QHash::insert replaces an existing entry. So a later put for the same record and field
    // overrides an earlier one, as the batch of the file header and trailer and the carteira of P
    // do below.
    auto put = [&t](Record r, Field f, const FieldSpec &s) { t.insert(keyOf(r, f), s); };
    // All nine records share the bank code in positions 1 to 3 and the batch in 4 to 7.
    const QList<Record> all {Record::FileHeader, Record::BatchHeader, Record::P, Record::Q,
                             Record::R,          Record::T,           Record::U, Record::BatchTrailer,
                             Record::FileTrailer};
    for (Record r : all) {
        put(r, Field::Bank, n(1, 3, QStringLiteral("Código do banco")));
        put(r, Field::Batch, n(4, 4, QStringLiteral("Lote")));
    }
    // The file header and trailer lie outside any batch. So their batch fields are given the set
    // values 0000 and 9999 in place of the plain number put above.
    put(Record::FileHeader, Field::Batch, n(4, 4, QStringLiteral("Lote"), QStringLiteral("0000")));
    put(Record::FileTrailer, Field::Batch, n(4, 4, QStringLiteral("Lote"), QStringLiteral("9999")));
    const QString type = QStringLiteral("Tipo de registro");
    put(Record::FileHeader, Field::RecordType, n(8, 1, type, QStringLiteral("0")));
    put(Record::BatchHeader, Field::RecordType, n(8, 1, type, QStringLiteral("1")));
    // The five detail segments share record type 3 and are told apart by the letter at position
    // 14.
    for (Record r : {Record::P, Record::Q, Record::R, Record::T, Record::U}) {
        put(r, Field::RecordType, n(8, 1, type, QStringLiteral("3")));
        put(r, Field::RecordSequence, n(9, 5, QStringLiteral("Número do registro no lote")));
        put(r, Field::Movement, n(16, 2, QStringLiteral("Código de movimento")));
    }
    put(Record::P, Field::Segment, a(14, 1, QStringLiteral("Segmento"), QStringLiteral("P")));
    put(Record::Q, Field::Segment, a(14, 1, QStringLiteral("Segmento"), QStringLiteral("Q")));
    put(Record::R, Field::Segment, a(14, 1, QStringLiteral("Segmento"), QStringLiteral("R")));
    put(Record::T, Field::Segment, a(14, 1, QStringLiteral("Segmento"), QStringLiteral("T")));
    put(Record::U, Field::Segment, a(14, 1, QStringLiteral("Segmento"), QStringLiteral("U")));
    put(Record::BatchTrailer, Field::RecordType, n(8, 1, type, QStringLiteral("5")));
    put(Record::FileTrailer, Field::RecordType, n(8, 1, type, QStringLiteral("9")));

    // File header
    const Record fh = Record::FileHeader;
    // The file header holds the beneficiary, its account, and when and in what sequence the file
    // was made. The CNPJ/CPF here is 14 wide, against 15 in the batch header.
    put(fh, Field::CompanyDocumentType, n(18, 1, QStringLiteral("Tipo de inscrição da empresa")));
    put(fh, Field::CompanyDocument, n(19, 14, QStringLiteral("CNPJ/CPF da empresa")));
    put(fh, Field::Convenio, a(33, 20, QStringLiteral("Convênio")));
    put(fh, Field::Agencia, n(53, 5, QStringLiteral("Agência")));
    put(fh, Field::AgenciaDv, a(58, 1, QStringLiteral("Dígito da agência")));
    put(fh, Field::Conta, n(59, 12, QStringLiteral("Conta")));
    put(fh, Field::ContaDv, a(71, 1, QStringLiteral("Dígito da conta")));
    put(fh, Field::AgenciaContaDv, a(72, 1, QStringLiteral("Dígito da agência/conta")));
    put(fh, Field::CompanyName, a(73, 30, QStringLiteral("Nome da empresa")));
    put(fh, Field::BankName, a(103, 30, QStringLiteral("Nome do banco")));
    // Has no set value, so the same table serves both the remittance and the return.
    put(fh, Field::FileKind, n(143, 1, QStringLiteral("Código remessa/retorno")));
    put(fh, Field::GeneratedDate, n(144, 8, QStringLiteral("Data de geração do arquivo")));
    put(fh, Field::GeneratedTime, n(152, 6, QStringLiteral("Hora de geração do arquivo")));
    put(fh, Field::FileSequence, n(158, 6, QStringLiteral("Número sequencial do arquivo")));
    // These set values are FEBRABAN's. Each bank below replaces both layout versions with its own.
    put(fh, Field::LayoutVersion, n(164, 3, QStringLiteral("Versão do layout do arquivo"), QStringLiteral("103")));
    put(fh, Field::Density, n(167, 5, QStringLiteral("Densidade de gravação"), QStringLiteral("00000")));

    // Batch header
    const Record bh = Record::BatchHeader;
    // From the agreement on, the batch header's beneficiary fields sit one position further right
    // than in the file header. This is because the CNPJ/CPF at 19 takes 15 positions here against
    // 14 there.
    put(bh, Field::Operation, a(9, 1, QStringLiteral("Tipo de operação")));
    put(bh, Field::Service, n(10, 2, QStringLiteral("Tipo de serviço"), QStringLiteral("01")));
    put(bh, Field::LayoutVersion, n(14, 3, QStringLiteral("Versão do layout do lote"), QStringLiteral("060")));
    put(bh, Field::CompanyDocumentType, n(18, 1, QStringLiteral("Tipo de inscrição da empresa")));
    put(bh, Field::CompanyDocument, n(19, 15, QStringLiteral("CNPJ/CPF da empresa")));
    put(bh, Field::Convenio, a(34, 20, QStringLiteral("Convênio")));
    put(bh, Field::Agencia, n(54, 5, QStringLiteral("Agência")));
    put(bh, Field::AgenciaDv, a(59, 1, QStringLiteral("Dígito da agência")));
    put(bh, Field::Conta, n(60, 12, QStringLiteral("Conta")));
    put(bh, Field::ContaDv, a(72, 1, QStringLiteral("Dígito da conta")));
    put(bh, Field::AgenciaContaDv, a(73, 1, QStringLiteral("Dígito da agência/conta")));
    put(bh, Field::CompanyName, a(74, 30, QStringLiteral("Nome da empresa")));
    put(bh, Field::BatchSequence, n(184, 8, QStringLiteral("Número remessa/retorno")));
    put(bh, Field::BatchDate, n(192, 8, QStringLiteral("Data de gravação")));
    put(bh, Field::CreditDate, n(200, 8, QStringLiteral("Data do crédito")));

    // The account and the title identification, alike in P and T
    for (Record r : {Record::P, Record::T}) {
        // P and T both carry the account from 18 and the 20-position title identification from 38
        // to 57, so one loop fills both. The banks below replace these for both records in the
        // same way.
        put(r, Field::Agencia, n(18, 5, QStringLiteral("Agência")));
        put(r, Field::AgenciaDv, a(23, 1, QStringLiteral("Dígito da agência")));
        put(r, Field::Conta, n(24, 12, QStringLiteral("Conta")));
        put(r, Field::ContaDv, a(36, 1, QStringLiteral("Dígito da conta")));
        put(r, Field::AgenciaContaDv, a(37, 1, QStringLiteral("Dígito da agência/conta")));
        put(r, Field::NossoNumero, a(38, 20, QStringLiteral("Nosso número")));
        put(r, Field::Carteira, n(58, 1, QStringLiteral("Carteira")));
    }

    // P: the title
    const Record p = Record::P;
    // Replaces the Carteira just put for P with one set to 1. T keeps it without a set value, as
    // whatever the bank reports.
    put(p, Field::Carteira, n(58, 1, QStringLiteral("Carteira"), QStringLiteral("1")));
    put(p, Field::Registration, n(59, 1, QStringLiteral("Forma de cadastramento"), QStringLiteral("1")));
    put(p, Field::DocumentType, a(60, 1, QStringLiteral("Tipo de documento"), QStringLiteral("1")));
    put(p, Field::SlipIssuer, n(61, 1, QStringLiteral("Emissão do boleto"), QStringLiteral("2")));
    put(p, Field::SlipDelivery, a(62, 1, QStringLiteral("Distribuição do boleto"), QStringLiteral("2")));
    put(p, Field::DocumentNumber, a(63, 15, QStringLiteral("Número do documento")));
    put(p, Field::DueDate, n(78, 8, QStringLiteral("Vencimento")));
    put(p, Field::NominalAmount, n(86, 15, QStringLiteral("Valor do título")));
    put(p, Field::CollectingAgency, n(101, 5, QStringLiteral("Agência cobradora")));
    put(p, Field::CollectingAgencyDv, a(106, 1, QStringLiteral("Dígito da agência cobradora")));
    put(p, Field::Species, n(107, 2, QStringLiteral("Espécie do título"), QStringLiteral("02")));
    put(p, Field::Acceptance, a(109, 1, QStringLiteral("Aceite"), QStringLiteral("N")));
    put(p, Field::IssueDate, n(110, 8, QStringLiteral("Data de emissão")));
    put(p, Field::InterestCode, n(118, 1, QStringLiteral("Código dos juros")));
    put(p, Field::InterestDate, n(119, 8, QStringLiteral("Data dos juros")));
    put(p, Field::InterestValue, n(127, 15, QStringLiteral("Juros")));
    // Only one discount fits in P. Discounts two and three and the fine have their fields in R,
    // matching RemittanceTitle's note on discounts.
    put(p, Field::Discount1Code, n(142, 1, QStringLiteral("Código do desconto 1")));
    put(p, Field::Discount1Date, n(143, 8, QStringLiteral("Data do desconto 1")));
    put(p, Field::Discount1Value, n(151, 15, QStringLiteral("Desconto 1")));
    put(p, Field::IofValue, n(166, 15, QStringLiteral("IOF")));
    put(p, Field::Abatement, n(181, 15, QStringLiteral("Abatimento")));
    put(p, Field::CompanyTitleId, a(196, 25, QStringLiteral("Identificação do título na empresa")));
    put(p, Field::ProtestCode, n(221, 1, QStringLiteral("Código para protesto"), QStringLiteral("3")));
    put(p, Field::ProtestDays, n(222, 2, QStringLiteral("Prazo para protesto"), QStringLiteral("00")));
    put(p, Field::WriteOffCode, n(224, 1, QStringLiteral("Código para baixa"), QStringLiteral("2")));
    put(p, Field::WriteOffDays, a(225, 3, QStringLiteral("Prazo para baixa")));
    put(p, Field::Currency, n(228, 2, QStringLiteral("Código da moeda"), QStringLiteral("09")));
    put(p, Field::Contract, n(230, 10, QStringLiteral("Número do contrato")));

    // Q: the payer
    const Record q = Record::Q;
    // Q carries the payer: document type and number, name, address, district, the 8-wide CEP at
    // 129, city and UF.
    put(q, Field::PayerDocumentType, n(18, 1, QStringLiteral("Tipo de inscrição do pagador")));
    put(q, Field::PayerDocument, n(19, 15, QStringLiteral("CPF/CNPJ do pagador")));
    put(q, Field::PayerName, a(34, 40, QStringLiteral("Nome do pagador")));
    put(q, Field::PayerAddress, a(74, 40, QStringLiteral("Endereço do pagador")));
    put(q, Field::PayerDistrict, a(114, 15, QStringLiteral("Bairro do pagador")));
    put(q, Field::PayerZip, n(129, 8, QStringLiteral("CEP do pagador")));
    put(q, Field::PayerCity, a(137, 15, QStringLiteral("Cidade do pagador")));
    put(q, Field::PayerUf, a(152, 2, QStringLiteral("UF do pagador")));
    put(q, Field::GuarantorDocumentType, n(154, 1, QStringLiteral("Tipo de inscrição do sacador")));
    put(q, Field::GuarantorDocument, n(155, 15, QStringLiteral("Inscrição do sacador")));
    put(q, Field::CorrespondentBank, n(210, 3, QStringLiteral("Banco correspondente")));

    // R: further discounts and the fine
    const Record r = Record::R;
    // R repeats one pattern three times: a 1-wide code, an 8-wide date and a 15-wide value, for
    // discount 2, discount 3 and the fine, from 18 to 89.
    put(r, Field::Discount2Code, n(18, 1, QStringLiteral("Código do desconto 2")));
    put(r, Field::Discount2Date, n(19, 8, QStringLiteral("Data do desconto 2")));
    put(r, Field::Discount2Value, n(27, 15, QStringLiteral("Desconto 2")));
    put(r, Field::Discount3Code, n(42, 1, QStringLiteral("Código do desconto 3")));
    put(r, Field::Discount3Date, n(43, 8, QStringLiteral("Data do desconto 3")));
    put(r, Field::Discount3Value, n(51, 15, QStringLiteral("Desconto 3")));
    put(r, Field::FineCode, n(66, 1, QStringLiteral("Código da multa")));
    put(r, Field::FineDate, n(67, 8, QStringLiteral("Data da multa")));
    put(r, Field::FineValue, n(75, 15, QStringLiteral("Multa")));

    // T: the title as the bank saw it
    const Record tt = Record::T;
    // In T the document number starts at 59, not 63 as in P, because T has no registration,
    // document type or slip fields before it.
    put(tt, Field::DocumentNumber, a(59, 15, QStringLiteral("Número do documento")));
    put(tt, Field::DueDate, n(74, 8, QStringLiteral("Vencimento")));
    put(tt, Field::NominalAmount, n(82, 15, QStringLiteral("Valor do título")));
    put(tt, Field::CollectingBank, n(97, 3, QStringLiteral("Banco cobrador")));
    put(tt, Field::CollectingAgency, n(100, 5, QStringLiteral("Agência cobradora")));
    put(tt, Field::CollectingAgencyDv, a(105, 1, QStringLiteral("Dígito da agência cobradora")));
    put(tt, Field::CompanyTitleId, a(106, 25, QStringLiteral("Identificação do título na empresa")));
    put(tt, Field::Currency, n(131, 2, QStringLiteral("Código da moeda")));
    put(tt, Field::PayerDocumentType, n(133, 1, QStringLiteral("Tipo de inscrição do pagador")));
    put(tt, Field::PayerDocument, n(134, 15, QStringLiteral("CPF/CNPJ do pagador")));
    put(tt, Field::PayerName, a(149, 40, QStringLiteral("Nome do pagador")));
    put(tt, Field::Contract, n(189, 10, QStringLiteral("Número do contrato")));
    put(tt, Field::Tariff, n(199, 15, QStringLiteral("Tarifa")));
    // One alphanumeric block of 10 positions, which Itaú narrows to 8 below.
    put(tt, Field::Reasons, a(214, 10, QStringLiteral("Motivos da ocorrência")));

    // U: the money
    const Record u = Record::U;
    // U holds the return's amounts, each 15 wide, followed by the occurrence date and the credit
    // date. ReturnItem describes these as the payment and credit dates.
    put(u, Field::Charges, n(18, 15, QStringLiteral("Juros/multa/encargos")));
    put(u, Field::DiscountGranted, n(33, 15, QStringLiteral("Desconto concedido")));
    put(u, Field::AbatementGranted, n(48, 15, QStringLiteral("Abatimento concedido")));
    put(u, Field::IofValue, n(63, 15, QStringLiteral("IOF")));
    put(u, Field::PaidAmount, n(78, 15, QStringLiteral("Valor pago")));
    put(u, Field::CreditedAmount, n(93, 15, QStringLiteral("Valor líquido creditado")));
    put(u, Field::OtherExpenses, n(108, 15, QStringLiteral("Outras despesas")));
    put(u, Field::OtherCredits, n(123, 15, QStringLiteral("Outros créditos")));
    put(u, Field::OccurrenceDate, n(138, 8, QStringLiteral("Data da ocorrência")));
    put(u, Field::CreditDate, n(146, 8, QStringLiteral("Data do crédito")));

    // Trailers
    const Record bt = Record::BatchTrailer;
    // Counts the batch's records and the simple-collection titles with their total, 17 wide,
    // ending at 46. The other collection kinds that follow are listed in cnab240ZeroRanges.
    put(bt, Field::BatchRecordCount, n(18, 6, QStringLiteral("Quantidade de registros do lote")));
    put(bt, Field::SimpleTitleCount, n(24, 6, QStringLiteral("Quantidade de títulos")));
    put(bt, Field::SimpleTitleTotal, n(30, 17, QStringLiteral("Valor total dos títulos")));
    const Record ft = Record::FileTrailer;
    put(ft, Field::FileBatchCount, n(18, 6, QStringLiteral("Quantidade de lotes")));
    put(ft, Field::FileRecordCount, n(24, 6, QStringLiteral("Quantidade de registros")));
    return t;
}

const Table &febraban()
{
    // A function-local static: it is built on the first call, under the language's thread-safe
    // initialisation, and the same table is returned ever after.
    static const Table t = buildFebraban();
    return t;
}

// The movement codes of the return (FEBRABAN table C044).
const QMap<QString, MovementCode> &febrabanMovements()
{
    // Only 02, 03, 06, 09, 17 and 25 get a kind other than Other here. A bank's own table can add
    // or shadow codes.
    static const QMap<QString, MovementCode> m {
            {QStringLiteral("02"), {QStringLiteral("Entrada confirmada"), MovementKind::EntryConfirmed}},
            {QStringLiteral("03"), {QStringLiteral("Entrada rejeitada"), MovementKind::EntryRefused}},
            {QStringLiteral("04"), {QStringLiteral("Transferência de carteira/entrada"), MovementKind::Other}},
            {QStringLiteral("05"), {QStringLiteral("Transferência de carteira/baixa"), MovementKind::Other}},
            {QStringLiteral("06"), {QStringLiteral("Liquidação"), MovementKind::Paid}},
            {QStringLiteral("07"),
             {QStringLiteral("Confirmação do recebimento da instrução de desconto"), MovementKind::Other}},
            {QStringLiteral("08"), {QStringLiteral("Confirmação do cancelamento do desconto"), MovementKind::Other}},
            {QStringLiteral("09"), {QStringLiteral("Baixa"), MovementKind::WrittenOff}},
            {QStringLiteral("11"), {QStringLiteral("Títulos em carteira (em ser)"), MovementKind::Other}},
            {QStringLiteral("12"), {QStringLiteral("Confirmação da instrução de abatimento"), MovementKind::Other}},
            {QStringLiteral("13"), {QStringLiteral("Confirmação do cancelamento do abatimento"), MovementKind::Other}},
            {QStringLiteral("14"), {QStringLiteral("Confirmação da alteração de vencimento"), MovementKind::Other}},
            {QStringLiteral("15"), {QStringLiteral("Franco de pagamento"), MovementKind::Other}},
            {QStringLiteral("17"),
             {QStringLiteral("Liquidação após baixa ou título não registrado"), MovementKind::Paid}},
            {QStringLiteral("19"), {QStringLiteral("Confirmação da instrução de protesto"), MovementKind::Other}},
            {QStringLiteral("20"), {QStringLiteral("Confirmação da sustação de protesto"), MovementKind::Other}},
            {QStringLiteral("23"), {QStringLiteral("Remessa a cartório"), MovementKind::Other}},
            {QStringLiteral("24"),
             {QStringLiteral("Retirada de cartório e manutenção em carteira"), MovementKind::Other}},
            {QStringLiteral("25"), {QStringLiteral("Protestado e baixado"), MovementKind::WrittenOff}},
            {QStringLiteral("26"), {QStringLiteral("Instrução rejeitada"), MovementKind::Other}},
            {QStringLiteral("27"),
             {QStringLiteral("Confirmação do pedido de alteração de outros dados"), MovementKind::Other}},
            {QStringLiteral("28"), {QStringLiteral("Débito de tarifas/custas"), MovementKind::Other}},
            {QStringLiteral("29"), {QStringLiteral("Ocorrências do pagador"), MovementKind::Other}},
            {QStringLiteral("30"), {QStringLiteral("Alteração de dados rejeitada"), MovementKind::Other}},
    };
    return m;
}

// Reason codes (FEBRABAN tables C047), by the group of the movement.
const QMap<QString, QString> &febrabanReasons()
{
    // Keys are the group from reasonGroup, a colon and the two-character code, so one code reads
    // differently by movement. R:09 is a duplicated nosso número, while B:09 is a write-off by the
    // bank. No T entries exist here; Bradesco adds its own.
    static const QMap<QString, QString> m {
            // rejections: "R:"
            {QStringLiteral("R:01"), QStringLiteral("Código do banco inválido")},
            {QStringLiteral("R:02"), QStringLiteral("Código do registro detalhe inválido")},
            {QStringLiteral("R:03"), QStringLiteral("Código do segmento inválido")},
            {QStringLiteral("R:04"), QStringLiteral("Código de movimento não permitido para a carteira")},
            {QStringLiteral("R:05"), QStringLiteral("Código de movimento inválido")},
            {QStringLiteral("R:06"), QStringLiteral("Tipo/número de inscrição do beneficiário inválidos")},
            {QStringLiteral("R:07"), QStringLiteral("Agência/conta/dígito inválidos")},
            {QStringLiteral("R:08"), QStringLiteral("Nosso número inválido")},
            {QStringLiteral("R:09"), QStringLiteral("Nosso número duplicado")},
            {QStringLiteral("R:10"), QStringLiteral("Carteira inválida")},
            {QStringLiteral("R:16"), QStringLiteral("Data de vencimento inválida")},
            {QStringLiteral("R:17"), QStringLiteral("Data de vencimento anterior à data de emissão")},
            {QStringLiteral("R:20"), QStringLiteral("Valor do título inválido")},
            {QStringLiteral("R:21"), QStringLiteral("Espécie do título inválida")},
            {QStringLiteral("R:24"), QStringLiteral("Data de emissão inválida")},
            {QStringLiteral("R:26"), QStringLiteral("Código de juros de mora inválido")},
            {QStringLiteral("R:27"), QStringLiteral("Valor/taxa de juros de mora inválido")},
            {QStringLiteral("R:28"), QStringLiteral("Código do desconto inválido")},
            {QStringLiteral("R:29"), QStringLiteral("Valor do desconto maior ou igual ao valor do título")},
            {QStringLiteral("R:45"), QStringLiteral("Nome do pagador não informado")},
            {QStringLiteral("R:46"), QStringLiteral("Tipo/número de inscrição do pagador inválidos")},
            {QStringLiteral("R:47"), QStringLiteral("Endereço do pagador não informado")},
            {QStringLiteral("R:48"), QStringLiteral("CEP inválido")},
            {QStringLiteral("R:52"), QStringLiteral("Unidade da federação inválida")},
            {QStringLiteral("R:57"), QStringLiteral("Código da multa inválido")},
            {QStringLiteral("R:58"), QStringLiteral("Data da multa inválida")},
            {QStringLiteral("R:59"), QStringLiteral("Valor/percentual da multa inválido")},
            {QStringLiteral("R:60"), QStringLiteral("Movimento para título não cadastrado")},
            {QStringLiteral("R:63"), QStringLiteral("Entrada para título já cadastrado")},
            // liquidations: "L:"
            {QStringLiteral("L:01"), QStringLiteral("Por saldo")},
            {QStringLiteral("L:02"), QStringLiteral("Por conta")},
            {QStringLiteral("L:03"), QStringLiteral("No próprio banco")},
            {QStringLiteral("L:04"), QStringLiteral("Compensação eletrônica")},
            {QStringLiteral("L:05"), QStringLiteral("Compensação convencional")},
            {QStringLiteral("L:06"), QStringLiteral("Por meio eletrônico")},
            {QStringLiteral("L:07"), QStringLiteral("Após feriado local")},
            {QStringLiteral("L:08"), QStringLiteral("Em cartório")},
            // write-offs: "B:"
            {QStringLiteral("B:09"), QStringLiteral("Comandada pelo banco")},
            {QStringLiteral("B:10"), QStringLiteral("Comandada pelo cliente por arquivo")},
            {QStringLiteral("B:11"), QStringLiteral("Comandada pelo cliente on-line")},
            {QStringLiteral("B:12"), QStringLiteral("Decurso de prazo (cliente)")},
            {QStringLiteral("B:13"), QStringLiteral("Decurso de prazo (banco)")},
            {QStringLiteral("B:14"), QStringLiteral("Protestado")},
            {QStringLiteral("B:15"), QStringLiteral("Título excluído")},
    };
    return m;
}

// Chooses the group from the movement code alone, whatever the bank: rejections R, liquidations L,
// write-off B, tariffs T. Any other code yields an empty group, so its key starts with a bare
// colon and matches no table entry.
QString reasonGroup(const QString &movement)
{
    if (movement == QLatin1String("02") || movement == QLatin1String("03") || movement == QLatin1String("26") ||
        movement == QLatin1String("30"))
        return QStringLiteral("R");
    if (movement == QLatin1String("06") || movement == QLatin1String("17")) return QStringLiteral("L");
    if (movement == QLatin1String("09")) return QStringLiteral("B");
    if (movement == QLatin1String("28")) return QStringLiteral("T");
    return QString();
}

// Each bank is a set of differences from the FEBRABAN table. An entry with a default-built
// FieldSpec stands where a field is taken out, since cnab240Fields keeps only specs whose start is
// above zero.
QList<Cnab240Bank> buildBanks()
{
    QList<Cnab240Bank> banks;

    // The demonstration bank: the FEBRABAN layout as it is.
    {
        // Sets no differences, movements or reasons, so every lookup for this bank falls through
        // to the FEBRABAN tables.
        Cnab240Bank b;
        b.key = QStringLiteral("DEMO");
        b.code = QStringLiteral("999");
        b.name = QStringLiteral("DEMONSTRACAO");
        b.manual = QStringLiteral("Layout Padrão FEBRABAN 240 posições");
        banks << b;
    }

    // Itaú: no agreement code; the agency in 4 and the account in 5
    // positions, the account's digit (DAC) where FEBRABAN has the
    // agency/account digit; carteira, nosso número and its DAC in the title
    // identification.
    {
        Cnab240Bank b;
        b.key = QStringLiteral("341");
        b.code = QStringLiteral("341");
        b.name = QStringLiteral("BANCO ITAU SA");
        b.manual = QStringLiteral("Itaú – Cobrança: Intercâmbio eletrônico de arquivos, layout CNAB 240");
        // The list is assigned here and extended with += below. cnab240Field takes the first
        // matching entry, so a later entry for the same record and field would never be seen.
        b.differences = {
                {Record::FileHeader, Field::LayoutVersion,
                 n(164, 3, QStringLiteral("Versão do layout do arquivo"), QStringLiteral("040"))},
                {Record::BatchHeader, Field::LayoutVersion,
                 n(14, 3, QStringLiteral("Versão do layout do lote"), QStringLiteral("030"))},
                {Record::FileHeader, Field::Convenio, FieldSpec()},
                {Record::BatchHeader, Field::Convenio, FieldSpec()},
                {Record::FileHeader, Field::AgenciaDv, FieldSpec()},
                {Record::BatchHeader, Field::AgenciaDv, FieldSpec()},
                {Record::FileHeader, Field::ContaDv, n(72, 1, QStringLiteral("DAC da conta"))},
                {Record::BatchHeader, Field::ContaDv, n(73, 1, QStringLiteral("DAC da conta"))},
                {Record::FileHeader, Field::AgenciaContaDv, FieldSpec()},
                {Record::BatchHeader, Field::AgenciaContaDv, FieldSpec()},
        };
        // For P and T alike, the agency digit and the joint digit are taken out and the account's
        // DAC moves to 37. The 20-position identification becomes carteira 38 to 40, a numeric
        // nosso número 41 to 48 and its DAC at 49.
        for (Record r : {Record::P, Record::T}) {
            b.differences += {
                    {r, Field::AgenciaDv, FieldSpec()},
                    {r, Field::ContaDv, n(37, 1, QStringLiteral("DAC da conta"))},
                    {r, Field::AgenciaContaDv, FieldSpec()},
                    {r, Field::CarteiraBlock, n(38, 3, QStringLiteral("Carteira"))},
                    {r, Field::NossoNumero, n(41, 8, QStringLiteral("Nosso número"))},
                    {r, Field::NossoNumeroDv, n(49, 1, QStringLiteral("DAC do nosso número"))},
            };
        }
        // Narrows the reasons block of T from 10 positions to 8.
        b.differences += {{Record::T, Field::Reasons, a(214, 8, QStringLiteral("Motivos da ocorrência"))}};
        // Itaú's own movement codes where they differ from FEBRABAN's.
        b.movements = {
                {QStringLiteral("04"), {QStringLiteral("Alteração de dados acatada"), MovementKind::Other}},
                {QStringLiteral("05"), {QStringLiteral("Alteração de dados – baixa"), MovementKind::Other}},
                {QStringLiteral("07"), {QStringLiteral("Liquidação parcial"), MovementKind::Paid}},
                {QStringLiteral("08"), {QStringLiteral("Liquidação em cartório"), MovementKind::Paid}},
                {QStringLiteral("10"), {QStringLiteral("Baixa por ter sido liquidado"), MovementKind::Other}},
                {QStringLiteral("15"), {QStringLiteral("Baixa rejeitada"), MovementKind::Other}},
                {QStringLiteral("16"), {QStringLiteral("Instrução rejeitada"), MovementKind::Other}},
                {QStringLiteral("17"), {QStringLiteral("Alteração/exclusão de dados rejeitada"), MovementKind::Other}},
        };
        // movementCode checks Itaú's entries before FEBRABAN's. So its 17 reads as a refused
        // change of kind Other instead of a payment, while its 07 and 08 count as payments.
        banks << b;
    }

    // Bradesco: the beneficiary code as the agreement, numeric; the carteira,
    // zeros, the nosso número of 11 and its digit in the title identification.
    {
        Cnab240Bank b;
        b.key = QStringLiteral("237");
        b.code = QStringLiteral("237");
        b.name = QStringLiteral("BRADESCO");
        b.manual = QStringLiteral("Bradesco – Layout de arquivo padrão CNAB 240, cobrança");
        // The agreement keeps its positions but becomes numeric, carrying the beneficiary code.
        b.differences = {
                {Record::FileHeader, Field::LayoutVersion,
                 n(164, 3, QStringLiteral("Versão do layout do arquivo"), QStringLiteral("084"))},
                {Record::BatchHeader, Field::LayoutVersion,
                 n(14, 3, QStringLiteral("Versão do layout do lote"), QStringLiteral("042"))},
                {Record::FileHeader, Field::Convenio, n(33, 20, QStringLiteral("Código do beneficiário"))},
                {Record::BatchHeader, Field::Convenio, n(34, 20, QStringLiteral("Código do beneficiário"))},
        };
        // The identification is split into carteira 38 to 40, five set zeros 41 to 45, the
        // 11-digit nosso número 46 to 56 and its digit at 57. Unlike Itaú's DAC, that digit is
        // alphanumeric.
        for (Record r : {Record::P, Record::T}) {
            b.differences += {
                    {r, Field::CarteiraBlock, n(38, 3, QStringLiteral("Carteira"))},
                    {r, Field::TitleFiller, n(41, 5, QStringLiteral("Zeros"), QStringLiteral("00000"))},
                    {r, Field::NossoNumero, n(46, 11, QStringLiteral("Nosso número"))},
                    {r, Field::NossoNumeroDv, a(57, 1, QStringLiteral("Dígito do nosso número"))},
            };
        }
        // Only Bradesco defines T-group reasons, which go with movement 28. With another bank,
        // movement 28 with reason 04 falls to the generic text.
        b.reasons = {
                {QStringLiteral("T:02"), QStringLiteral("Tarifa de permanência do título cadastrado")},
                {QStringLiteral("T:03"), QStringLiteral("Tarifa de sustação ou exclusão")},
                {QStringLiteral("T:04"), QStringLiteral("Tarifa de protesto")},
                {QStringLiteral("T:08"), QStringLiteral("Custas de protesto")},
        };
        banks << b;
    }

    // Banco do Brasil: the agreement block is agreement (9), "0014",
    // carteira (2) and its variation (3); the nosso número is the agreement
    // of 7 and the number of 10, left-aligned; no agency/account digit.
    {
        Cnab240Bank b;
        b.key = QStringLiteral("001");
        b.code = QStringLiteral("001");
        b.name = QStringLiteral("BANCO DO BRASIL S.A.");
        b.manual = QStringLiteral("Particularidades BB – Leiaute CNAB 240");
        // Each header's 20-position agreement gives way to four fields: agreement of 9, set
        // product 0014, carteira of 2 and variation of 3. In the file header they run 33 to 50,
        // and in the batch header 34 to 51.
        b.differences = {
                {Record::FileHeader, Field::LayoutVersion,
                 n(164, 3, QStringLiteral("Versão do layout do arquivo"), QStringLiteral("000"))},
                {Record::BatchHeader, Field::LayoutVersion,
                 n(14, 3, QStringLiteral("Versão do layout do lote"), QStringLiteral("000"))},
                {Record::FileHeader, Field::Convenio, n(33, 9, QStringLiteral("Convênio"))},
                {Record::FileHeader, Field::ConvenioProduct,
                 n(42, 4, QStringLiteral("Cobrança cedente"), QStringLiteral("0014"))},
                {Record::FileHeader, Field::ConvenioCarteira, n(46, 2, QStringLiteral("Carteira"))},
                {Record::FileHeader, Field::ConvenioVariation, n(48, 3, QStringLiteral("Variação da carteira"))},
                {Record::BatchHeader, Field::Convenio, n(34, 9, QStringLiteral("Convênio"))},
                {Record::BatchHeader, Field::ConvenioProduct,
                 n(43, 4, QStringLiteral("Cobrança cedente"), QStringLiteral("0014"))},
                {Record::BatchHeader, Field::ConvenioCarteira, n(47, 2, QStringLiteral("Carteira"))},
                {Record::BatchHeader, Field::ConvenioVariation, n(49, 3, QStringLiteral("Variação da carteira"))},
                {Record::FileHeader, Field::AgenciaContaDv, FieldSpec()},
                {Record::BatchHeader, Field::AgenciaContaDv, FieldSpec()},
        };
        // The identification becomes a 7-digit agreement prefix at 38 to 44 and a 10-digit nosso
        // número at 45 to 54. Only the joint agency/account digit is taken out; the separate
        // agency and account digits stay.
        for (Record r : {Record::P, Record::T}) {
            b.differences += {
                    {r, Field::AgenciaContaDv, FieldSpec()},
                    {r, Field::ConvenioPrefix, n(38, 7, QStringLiteral("Convênio do nosso número"))},
                    {r, Field::NossoNumero, n(45, 10, QStringLiteral("Nosso número"))},
            };
        }
        // Two codes that FEBRABAN's table lacks; every other code falls through to it.
        b.movements = {
                {QStringLiteral("58"),
                 {QStringLiteral("Confirmação do pedido de retificação do valor de desconto"), MovementKind::Other}},
                {QStringLiteral("59"),
                 {QStringLiteral("Confirmação do pedido de alteração da data do desconto"), MovementKind::Other}},
        };
        banks << b;
    }
    // This order is the one cnab240Banks hands out and the one cnab240Bank searches.
    return banks;
}

} // namespace

FieldSpec febrabanField(Record record, Field field)
{
    // QHash::value returns a default-built FieldSpec when the record has no such field. That is
    // the same form a bank uses to take a field out.
    return febraban().value(keyOf(record, field));
}

FieldSpec cnab240Field(const Cnab240Bank &bank, Record record, Field field)
{
    // A linear scan where the first match wins. A bank's entry, even a default-built one, hides
    // the FEBRABAN spec.
    for (const FieldDifference &d : bank.differences)
        if (d.record == record && d.field == field) return d.spec;
    return febrabanField(record, field);
}

// Lists every field the record has under this bank, in position order: FEBRABAN's fields, then
// those only the bank adds, each resolved through cnab240Field, with taken-out ones dropped. For
// Itaú's P it runs bank 1, batch 4, type 8, sequence 9, segment 14, movement 16, agency 18,
// account 24, DAC 37, carteira 38, nosso número 41, its DAC 49, then FEBRABAN's carteira at 58 and
// on.
QList<QPair<Field, FieldSpec>> cnab240Fields(const Cnab240Bank &bank, Record record)
{
    // Asked for every line of a file: kept once made.
    static QMutex mutex;
    // Keyed by the bank's key, a colon and the record's number. The list made first for a key is
    // returned for every later bank with that key, whatever its differences.
    static QHash<QString, QList<QPair<Field, FieldSpec>>> made;
    const QString key = bank.key + u':' + QString::number(int(record));
    // Held for the whole lookup and build, so two threads never build or insert the same entry at
    // once. The caller gets its own list by value.
    const QMutexLocker lock(&mutex);
    const auto found = made.constFind(key);
    if (found != made.constEnd()) return *found;
    QList<QPair<Field, FieldSpec>> out;
    QList<Field> seen;
    // QHash iteration order is not fixed, so seen has no useful order until the sort below.
    for (auto it = febraban().cbegin(); it != febraban().cend(); ++it)
        if (it.key() / 1000 == int(record)) seen << Field(it.key() % 1000);
    // Adds fields that only the bank defines, such as Itaú's carteira block or BB's agreement
    // prefix, each once.
    for (const FieldDifference &d : bank.differences)
        if (d.record == record && !seen.contains(d.field)) seen << d.field;
    for (Field f : seen) {
        const FieldSpec s = cnab240Field(bank, record, f);
        // A start of zero marks a field absent from both tables or taken out by the bank.
        if (s.start > 0) out << qMakePair(f, s);
    }
    // std::sort is not stable, so two fields with the same start would come out in no set order.
    std::sort(out.begin(), out.end(), [](const auto &x, const auto &y) { return x.second.start < y.second.start; });
    made.insert(key, out);
    return out;
}

// Gives ranges of a record as start and length, outside its named fields. No bank is passed, so
// they are the same for every bank; records not listed have none.
QList<QPair<int, int>> cnab240ZeroRanges(Record record)
{
    switch (record) {
    // Positions 200 to 207, 208 to 210, 211 to 215 and 217 to 228.
    case Record::R:
        // payer's occurrence, debit bank, agency and account
        return {{200, 8}, {208, 3}, {211, 5}, {217, 12}};
    // Three pairs of a 6-wide count and a 17-wide total, 47 to 115. They follow straight on from
    // the simple titles' total, which ends at 46.
    case Record::BatchTrailer:
        // the other collection kinds: count and total each
        return {{47, 6}, {53, 17}, {70, 6}, {76, 17}, {93, 6}, {99, 17}};
    // Positions 30 to 35, right after the record count at 24 to 29.
    case Record::FileTrailer:
        return {{30, 6}};
    default:
        return {};
    }
}

const QList<Cnab240Bank> &cnab240Banks()
{
    // Built once on the first call and never changed afterwards, so the pointers cnab240Bank
    // returns stay valid for the life of the program.
    static const QList<Cnab240Bank> banks = buildBanks();
    return banks;
}

// Trims the key asked for but compares it exactly with each bank's key. " 341 " finds Itaú, while
// "demo" finds nothing because DEMO is upper case. Returns nullptr when no bank matches.
const Cnab240Bank *cnab240Bank(const QString &key)
{
    for (const Cnab240Bank &b : cnab240Banks())
        if (b.key == key.trimmed()) return &b;
    return nullptr;
}

// Checks the bank's table first, then FEBRABAN's, then falls back to a text naming the code, with
// kind Other. Itaú's 17 gives "Alteração/exclusão de dados rejeitada" of kind Other, where
// FEBRABAN's 17 is a payment. An unknown "99" gives "Ocorrência 99 (código não descrito pelo
// banco)".
MovementCode movementCode(const Cnab240Bank &bank, const QString &code)
{
    if (bank.movements.contains(code)) return bank.movements.value(code);
    if (febrabanMovements().contains(code)) return febrabanMovements().value(code);
    return {QStringLiteral("Ocorrência %1 (código não descrito pelo banco)").arg(code), MovementKind::Other};
}

// Builds the key from the movement's group. Movement 03 with reason 48 gives "R:48", "CEP
// inválido", and Bradesco's 28 with 04 gives "T:04", "Tarifa de protesto". Movement 11 has no
// group, so ":48" is found in neither table and the generic text comes back.
QString reasonWords(const Cnab240Bank &bank, const QString &movement, const QString &reason)
{
    const QString key = reasonGroup(movement) + u':' + reason;
    if (bank.reasons.contains(key)) return bank.reasons.value(key);
    if (febrabanReasons().contains(key)) return febrabanReasons().value(key);
    return QStringLiteral("Motivo %1 (código não descrito pelo banco)").arg(reason);
}

// Turns text into upper-case printable ASCII, or nullopt when any character has no such form; it
// does not cut to a width. Accented letters lose their marks, so "São João" becomes "SAO JOAO". An
// empty text gives an empty result, not nullopt.
std::optional<QString> cnabText(const QString &text)
{
    // Compatibility decomposition splits accented letters into a base letter and a combining mark.
    // It also folds forms such as ligatures into plain letters, so the result can be longer than
    // the input.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        // Only non-spacing marks are dropped. Other combining marks fall through to the range test
        // and refuse the whole text.
        if (c.category() == QChar::Mark_NonSpacing) continue;
        const char16_t u = c.unicode();
        // A few ordinal signs, dashes and quotes get an ASCII look-alike before the range test
        // would refuse them.
        if (u == u'º') {
            out += u'O';
        } else if (u == u'ª') {
            out += u'A';
        } else if (u == u'–' || u == u'—' || u == u'‐' || u == u'−') {
            out += u'-';
        } else if (u == u'‘' || u == u'’' || u == u'´' || u == u'`') {
            out += u'\'';
        } else if (u == u'“' || u == u'”') {
            out += u'"';
        } else if (u == u'\t' || u == u'\n' || u == u'\r' || u == 0xA0) {
            out += u' ';
        } else if (u < 0x20 || u > 0x7E) {
            return std::nullopt;
        } else {
            // Only printable ASCII reaches this point, so toUpper changes just a to z and leaves
            // digits and punctuation as they are.
            out += c.toUpper();
        }
    }
    return out;
}

} // namespace collection

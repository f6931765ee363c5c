#include "reports/SlipData.h"

#include "reports/ReportData.h"
#include "reports/UBuilder.h"

#include "collection/BankLayouts.h"
#include "collection/BankSlip.h"
#include "collection/CheckDigits.h"
#include "collection/CollectionSettings.h"
#include "collection/PixCode.h"
#include "data/SchemaVersion.h"
#include "receivables/SlipBook.h"
#include "reportengine/Pipeline.h"
#include "sql/Database.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <stdexcept>

namespace reports {

namespace {

using report::FieldType;

// Field names in row order; the row builder below follows the same order.
const QList<report::FieldDef> &fieldDefs()
{
    static const QList<report::FieldDef> defs {
            {QStringLiteral("CODPARCELACONTRATO"), FieldType::Integer, 0},
            {QStringLiteral("CODPESSOA"), FieldType::Integer, 0},
            {QStringLiteral("CLIENTE"), FieldType::String, 70},
            {QStringLiteral("PAGADOR_DOCUMENTO"), FieldType::String, 30},
            {QStringLiteral("PAGADOR_ENDERECO"), FieldType::String, 150},
            {QStringLiteral("CODCONTRATO"), FieldType::Integer, 0},
            {QStringLiteral("NRCONTRATO"), FieldType::Integer, 0},
            {QStringLiteral("PARCELA"), FieldType::Integer, 0},
            {QStringLiteral("PARCELAS"), FieldType::Integer, 0},
            {QStringLiteral("PARCELA_TEXTO"), FieldType::String, 15},
            {QStringLiteral("MES"), FieldType::String, 15},
            {QStringLiteral("VENCIMENTO"), FieldType::Date, 0},
            {QStringLiteral("VALOR"), FieldType::Float, 0},
            {QStringLiteral("NOSSO_NUMERO"), FieldType::String, 30},
            {QStringLiteral("LINHA_DIGITAVEL"), FieldType::String, 60},
            {QStringLiteral("CODIGO_BARRAS"), FieldType::String, 44},
            {QStringLiteral("PIX_COPIA_COLA"), FieldType::Memo, 0},
            {QStringLiteral("BANCO"), FieldType::String, 6},
            {QStringLiteral("BANCO_NOME"), FieldType::String, 40},
            {QStringLiteral("EMPRESA"), FieldType::String, 50},
            {QStringLiteral("BENEFICIARIO"), FieldType::String, 50},
            {QStringLiteral("BENEFICIARIO_DOCUMENTO"), FieldType::String, 30},
            {QStringLiteral("BENEFICIARIO_ENDERECO"), FieldType::String, 150},
            {QStringLiteral("AGENCIA_CODIGO"), FieldType::String, 40},
            {QStringLiteral("CARTEIRA"), FieldType::String, 5},
            {QStringLiteral("INSTRUCOES"), FieldType::Memo, 0},
            {QStringLiteral("LOCAL_PAGAMENTO"), FieldType::String, 100},
            {QStringLiteral("DATA_DOCUMENTO"), FieldType::Date, 0},
            {QStringLiteral("NUMERO_DOCUMENTO"), FieldType::String, 20},
            {QStringLiteral("DEMONSTRACAO"), FieldType::String, 40},
    };
    return defs;
}

[[noreturn]] void refuse(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// "CPF 123.456.789-09" / "CNPJ 12.345.678/0001-95"; other lengths as they are.
QString documentText(const QString &digits)
{
    if (digits.size() == 11)
        return QStringLiteral("CPF %1.%2.%3-%4")
                .arg(digits.mid(0, 3), digits.mid(3, 3), digits.mid(6, 3), digits.mid(9));
    if (digits.size() == 14)
        return QStringLiteral("CNPJ %1.%2.%3/%4-%5")
                .arg(digits.mid(0, 2), digits.mid(2, 3), digits.mid(5, 3), digits.mid(8, 4), digits.mid(12));
    return digits;
}

QString cepText(const QString &digits)
{
    return digits.size() == 8 ? digits.left(5) + u'-' + digits.mid(5) : digits;
}

// Non-empty parts joined with " - ".
QString joined(const QStringList &parts)
{
    QStringList kept;
    for (const QString &p : parts)
        if (!p.trimmed().isEmpty()) kept << p.trimmed();
    return kept.join(QStringLiteral(" - "));
}

QString withDigit(const QString &number, const QString &digit)
{
    return digit.trimmed().isEmpty() ? number.trimmed() : number.trimmed() + u'-' + digit.trimmed();
}

QList<int> openInstalments(sql::Database &db, sql::Transaction &tr, const QString &where, int code,
                           std::optional<QDate> from, std::optional<QDate> to)
{
    if (!tr.inTransaction()) tr.start();
    QStringList lines {QStringLiteral("SELECT PC.CODPARCELACONTRATO FROM PARCELASCONTRATO PC"),
                       QStringLiteral("JOIN CONTRATOS C ON (C.CODCONTRATO = PC.CODCONTRATO)"), where,
                       QStringLiteral("AND (PC.PAGO IS NULL OR PC.PAGO <> 'S')")};
    if (from) lines << QStringLiteral("AND PC.VENCIMENTO >= :DATAI");
    if (to) lines << QStringLiteral("AND PC.VENCIMENTO <= :DATAF");
    lines << QStringLiteral("ORDER BY C.NRCONTRATO, C.CODCONTRATO, PC.VENCIMENTO, PC.CODPARCELACONTRATO");
    sql::Query q(db, tr);
    q.setSql(lines);
    q.paramByName(QStringLiteral("CODIGO")).setValue(code);
    if (from) q.paramByName(QStringLiteral("DATAI")).setValue(*from);
    if (to) q.paramByName(QStringLiteral("DATAF")).setValue(*to);
    q.open();
    QList<int> out;
    for (; !q.eof(); q.next())
        out << q.field(0).asInteger();
    q.close();
    return out;
}

} // namespace

QList<report::FieldDef> SlipFields()
{
    return fieldDefs();
}

QVariant SlipRows::value(int row, const QString &field) const
{
    const QList<report::FieldDef> &defs = fieldDefs();
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].name == field) return rows.value(row).value(i);
    return {};
}

QList<int> OpenInstalmentsOfClient(sql::Database &db, sql::Transaction &tr, int codPessoa, std::optional<QDate> from,
                                   std::optional<QDate> to)
{
    return openInstalments(db, tr, QStringLiteral("WHERE C.CODPESSOA = :CODIGO"), codPessoa, from, to);
}

QList<int> OpenInstalmentsOfContract(sql::Database &db, sql::Transaction &tr, int codContrato,
                                     std::optional<QDate> from, std::optional<QDate> to)
{
    return openInstalments(db, tr, QStringLiteral("WHERE C.CODCONTRATO = :CODIGO"), codContrato, from, to);
}

QDate FirstOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

QDate LastOfMonth(const QDate &d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

SlipRows IssueSlipRows(sql::Database &db, const QList<int> &instalments)
{
    SlipRows out;
    sql::Transaction tr(db);
    tr.start();
    try {
        if (schema::readSchemaVersion(db, tr) < schema::kCollectionVersion)
            refuse(QStringLiteral("Este banco de dados ainda não tem a cobrança: atualize-o com velmora-admin "
                                  "upgrade."));
        const collection::CollectionSettings settings = receivables::loadCollectionSettings(db, tr);
        if (const auto problem = collection::settingsProblem(settings))
            refuse(QStringLiteral("A cobrança não está configurada para emitir boletos (campo \"%1\"): %2")
                           .arg(problem->field, problem->message));
        const collection::BankLayout *layout = collection::bankLayout(settings.bank);
        const QString instructions = collection::slipInstructions(settings).join(u'\n');
        const QString beneficiaryAddress =
                joined({settings.address, settings.district, cepText(settings.zip), settings.city});
        const QString agency =
                withDigit(settings.agencia, settings.agenciaDigito) + QStringLiteral(" / ") +
                (settings.codigoBeneficiario.trimmed().isEmpty() ? withDigit(settings.conta, settings.contaDigito)
                                                                 : settings.codigoBeneficiario.trimmed());
        const QString place = layout->demonstration
                                      ? QStringLiteral("Boleto de demonstração: não é pago em banco nenhum.")
                                      : QStringLiteral("Pagável em qualquer banco até o vencimento.");

        sql::Query about(db, tr);
        about.setSql(QStringList {
                QStringLiteral("SELECT PC.CODCONTRATO, PC.MES, C.NRCONTRATO, P.ENDERECO, P.BAIRRO, P.CEP,"),
                QStringLiteral("  CI.DESCRICAO AS CIDADE, UF.SIGLA AS UF,"),
                QStringLiteral("  (SELECT COUNT(*) FROM PARCELASCONTRATO X WHERE X.CODCONTRATO = PC.CODCONTRATO"),
                QStringLiteral("     AND (X.VENCIMENTO < PC.VENCIMENTO OR (X.VENCIMENTO = PC.VENCIMENTO"),
                QStringLiteral("     AND X.CODPARCELACONTRATO <= PC.CODPARCELACONTRATO))) AS N,"),
                QStringLiteral("  (SELECT COUNT(*) FROM PARCELASCONTRATO X WHERE X.CODCONTRATO = PC.CODCONTRATO) AS T"),
                QStringLiteral("FROM PARCELASCONTRATO PC"),
                QStringLiteral("JOIN CONTRATOS C ON (C.CODCONTRATO = PC.CODCONTRATO)"),
                QStringLiteral("JOIN PESSOAS P ON (P.CODPESSOA = C.CODPESSOA)"),
                QStringLiteral("LEFT JOIN CIDADES CI ON (CI.CODCIDADE = P.CODCIDADE)"),
                QStringLiteral("LEFT JOIN UF UF ON (UF.CODUF = CI.CODUF)"),
                QStringLiteral("WHERE PC.CODPARCELACONTRATO = :CODPARCELACONTRATO")});

        receivables::SlipBook book(db, tr);
        for (const int code : instalments) {
            const collection::Checked<receivables::Slip> slip = book.slipFor(code);
            if (!slip) {
                out.skipped << SkippedSlip {code, slip.refusal().message};
                continue;
            }
            const collection::Checked<receivables::Payer> payer = book.payerOf(code);
            if (!payer) {
                out.skipped << SkippedSlip {code, payer.refusal().message};
                continue;
            }
            about.close();
            about.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(code);
            about.open();
            auto text = [&about](const char *name) {
                return about.fieldByName(QString::fromLatin1(name)).asString().trimmed();
            };
            const QString city = text("CIDADE");
            const QString uf = text("UF");
            const QString payerAddress = joined(
                    {text("ENDERECO"), text("BAIRRO"), cepText(text("CEP")), uf.isEmpty() ? city : city + u'/' + uf});
            const int n = about.fieldByName(QStringLiteral("N")).asInteger();
            const int total = about.fieldByName(QStringLiteral("T")).asInteger();
            const QVariant contractNumber = about.fieldByName(QStringLiteral("NRCONTRATO")).value();

            QString pix;
            if (!settings.pixKey.isEmpty()) {
                const collection::Checked<QString> payload =
                        collection::pixPayload({settings.pixKey, settings.pixName, settings.pixCity, slip->amountCents,
                                                collection::pixTxid(slip->nossoNumeroText)});
                if (!payload)
                    refuse(QStringLiteral("A cobrança não está configurada para o PIX (campo \"%1\"): %2")
                                   .arg(payload.refusal().field, payload.refusal().message));
                pix = *payload;
            }
            const QString contractText = contractNumber.isNull() ? QString() : contractNumber.toString();
            out.rows << QVariantList {code,
                                      payer->codPessoa,
                                      payer->name,
                                      documentText(payer->document),
                                      payerAddress,
                                      about.fieldByName(QStringLiteral("CODCONTRATO")).value(),
                                      contractNumber,
                                      n,
                                      total,
                                      QStringLiteral("%1/%2").arg(n).arg(total),
                                      text("MES"),
                                      slip->due,
                                      double(slip->amountCents) / 100.0,
                                      slip->nossoNumeroText,
                                      slip->formattedLinhaDigitavel(),
                                      slip->barcode,
                                      pix,
                                      layout->code + u'-' + layout->codeDigit,
                                      layout->name,
                                      settings.beneficiaryName,
                                      settings.beneficiaryName,
                                      documentText(settings.beneficiaryDocument),
                                      beneficiaryAddress,
                                      agency,
                                      settings.carteira.trimmed(),
                                      instructions,
                                      place,
                                      slip->issuedAt.date(),
                                      contractText.isEmpty() ? QString::number(n)
                                                             : contractText + u'/' + QString::number(n),
                                      layout->demonstration ? collection::kDemonstrationMark : QString()};
        }
        about.close();
        tr.commit();
    } catch (...) {
        if (tr.inTransaction()) tr.rollback();
        throw;
    }
    return out;
}

QString SkippedNote(const QList<SkippedSlip> &skipped)
{
    if (skipped.isEmpty()) return {};
    QStringList lines;
    lines << (skipped.size() == 1 ? QStringLiteral("1 parcela ficou sem boleto:")
                                  : QStringLiteral("%1 parcelas ficaram sem boleto:").arg(skipped.size()));
    for (const SkippedSlip &s : skipped)
        lines << QStringLiteral("  %1").arg(s.reason);
    return lines.join(u'\n');
}

QList<SkippedSlip> PrepareSlipData(TFBuilder &host, const QString &type, const QList<int> &instalments)
{
    SetParameters(host.PipeParametros(), {});
    report::MemoryPipeline &pipe = host.PipeBoletos();
    pipe.setName(type);
    SlipRows rows = IssueSlipRows(host.QMaster().database(), instalments);
    pipe.setRows(std::move(rows.rows));
    return rows.skipped;
}

} // namespace reports

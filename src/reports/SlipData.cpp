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

#include <QSet>

#include <algorithm>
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

namespace {

// What every row of one print shares: the settings and what is made of them.
struct RowContext
{
    collection::CollectionSettings settings;
    const collection::BankLayout *layout = nullptr;
    QString instructions, beneficiaryAddress, agency, place;
};

RowContext rowContext(sql::Database &db, sql::Transaction &tr)
{
    if (schema::readSchemaVersion(db, tr) < schema::kCollectionVersion)
        refuse(QStringLiteral("Este banco de dados ainda não tem a cobrança: atualize-o com velmora-admin upgrade."));
    RowContext c;
    c.settings = receivables::loadCollectionSettings(db, tr);
    const collection::CollectionSettings &s = c.settings;
    if (const auto problem = collection::settingsProblem(s))
        refuse(QStringLiteral("A cobrança não está configurada para emitir boletos (campo \"%1\"): %2")
                       .arg(problem->field, problem->message));
    c.layout = collection::bankLayout(s.bank);
    c.instructions = collection::slipInstructions(s).join(u'\n');
    c.beneficiaryAddress = joined({s.address, s.district, cepText(s.zip), s.city});
    c.agency = withDigit(s.agencia, s.agenciaDigito) + QStringLiteral(" / ") +
               (s.codigoBeneficiario.trimmed().isEmpty() ? withDigit(s.conta, s.contaDigito)
                                                         : s.codigoBeneficiario.trimmed());
    c.place = c.layout->demonstration ? QStringLiteral("Boleto de demonstração: não é pago em banco nenhum.")
                                      : QStringLiteral("Pagável em qualquer banco até o vencimento.");
    return c;
}

// The instalment's contract and the payer's address as a slip prints them.
struct AboutInstalment
{
    QVariant codContrato, nrContrato;
    QString month, payerAddress;
    int n = 0, total = 0;
};

QString pixFor(const RowContext &c, const receivables::Slip &slip)
{
    if (c.settings.pixKey.isEmpty()) return {};
    const collection::Checked<QString> payload =
            collection::pixPayload({c.settings.pixKey, c.settings.pixName, c.settings.pixCity, slip.amountCents,
                                    collection::pixTxid(slip.nossoNumeroText)});
    if (!payload)
        refuse(QStringLiteral("A cobrança não está configurada para o PIX (campo \"%1\"): %2")
                       .arg(payload.refusal().field, payload.refusal().message));
    return *payload;
}

QVariantList slipRow(const RowContext &c, const receivables::Slip &slip, const receivables::Payer &payer,
                     const AboutInstalment &about, const QString &documentNumber)
{
    return QVariantList {slip.codParcela ? QVariant(slip.codParcela) : QVariant(),
                         payer.codPessoa ? QVariant(payer.codPessoa) : QVariant(),
                         payer.name,
                         documentText(payer.document),
                         about.payerAddress,
                         about.codContrato,
                         about.nrContrato,
                         about.n,
                         about.total,
                         about.total ? QStringLiteral("%1/%2").arg(about.n).arg(about.total) : QString(),
                         about.month,
                         slip.due,
                         double(slip.amountCents) / 100.0,
                         slip.nossoNumeroText,
                         slip.formattedLinhaDigitavel(),
                         slip.barcode,
                         pixFor(c, slip),
                         c.layout->code + u'-' + c.layout->codeDigit,
                         c.layout->name,
                         c.settings.beneficiaryName,
                         c.settings.beneficiaryName,
                         documentText(c.settings.beneficiaryDocument),
                         c.beneficiaryAddress,
                         c.agency,
                         c.settings.carteira.trimmed(),
                         c.instructions,
                         c.place,
                         slip.issuedAt.date(),
                         documentNumber,
                         c.layout->demonstration ? collection::kDemonstrationMark : QString()};
}

class AboutQuery
{
public:
    AboutQuery(sql::Database &db, sql::Transaction &tr) : m_q(db, tr)
    {
        m_q.setSql(QStringList {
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
    }
    AboutInstalment of(int code)
    {
        m_q.close();
        m_q.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(code);
        m_q.open();
        auto text = [this](const char *name) {
            return m_q.fieldByName(QString::fromLatin1(name)).asString().trimmed();
        };
        AboutInstalment a;
        const QString city = text("CIDADE");
        const QString uf = text("UF");
        a.payerAddress = joined(
                {text("ENDERECO"), text("BAIRRO"), cepText(text("CEP")), uf.isEmpty() ? city : city + u'/' + uf});
        a.n = m_q.fieldByName(QStringLiteral("N")).asInteger();
        a.total = m_q.fieldByName(QStringLiteral("T")).asInteger();
        a.codContrato = m_q.fieldByName(QStringLiteral("CODCONTRATO")).value();
        a.nrContrato = m_q.fieldByName(QStringLiteral("NRCONTRATO")).value();
        a.month = text("MES");
        m_q.close();
        return a;
    }
    static QString documentNumber(const AboutInstalment &a)
    {
        const QString contract = a.nrContrato.isNull() ? QString() : a.nrContrato.toString();
        return contract.isEmpty() ? QString::number(a.n) : contract + u'/' + QString::number(a.n);
    }

private:
    sql::Query m_q;
};

// Runs `work` in a transaction of its own on `db`, committed.
template<typename Work>
auto inOwnTransaction(sql::Database &db, Work work)
{
    sql::Transaction tr(db);
    tr.start();
    try {
        auto result = work(tr);
        tr.commit();
        return result;
    } catch (...) {
        if (tr.inTransaction()) tr.rollback();
        throw;
    }
}

} // namespace

SlipRows IssueSlipRows(sql::Database &db, const QList<int> &instalments)
{
    return inOwnTransaction(db, [&](sql::Transaction &tr) {
        SlipRows out;
        const RowContext context = rowContext(db, tr);
        AboutQuery about(db, tr);
        receivables::SlipBook book(db, tr);
        book.useSettings(context.settings);
        for (const int code : instalments) {
            receivables::Payer payer;
            const collection::Checked<receivables::Slip> slip = book.slipFor(code, &payer);
            if (!slip) {
                out.skipped << SkippedSlip {code, slip.refusal().message};
                continue;
            }
            const AboutInstalment a = about.of(code);
            out.rows << slipRow(context, *slip, payer, a, AboutQuery::documentNumber(a));
        }
        return out;
    });
}

BankSamples IssueBankSamples(sql::Database &db, const QDate &today)
{
    return inOwnTransaction(db, [&](sql::Transaction &tr) {
        BankSamples out;
        const RowContext context = rowContext(db, tr);
        const collection::BankLayout &layout = *context.layout;
        out.bank = layout.code + u'-' + layout.codeDigit + QStringLiteral(" ") + layout.name;
        const std::optional<int> freeAt = collection::freeFieldCheckPosition(layout);
        out.freeFieldHasDigit = freeAt.has_value();
        QSet<int> needGeneral {1, 2, 3, 4, 5, 6, 7, 8, 9};
        QSet<int> needFree;
        if (freeAt) needFree = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        auto digitsOf = [&](const QString &barcode) {
            return std::pair<int, int> {barcode.at(4).digitValue(),
                                        freeAt ? barcode.at(19 + *freeAt).digitValue() : -1};
        };
        auto keep = [&](const QString &barcode) {
            const auto [g, f] = digitsOf(barcode);
            if (!needGeneral.contains(g) && !needFree.contains(f)) return false;
            needGeneral.remove(g);
            needFree.remove(f);
            out.generalDigits << g;
            if (f >= 0) out.freeFieldDigits << f;
            return true;
        };
        auto done = [&] {
            return (needGeneral.isEmpty() && needFree.isEmpty()) || out.rows.rows.size() >= kMaxSamples;
        };

        // Real open instalments first: their current slips, as a print would issue them.
        sql::Query open(db, tr);
        open.setSql(QStringLiteral("SELECT FIRST 400 PC.CODPARCELACONTRATO FROM PARCELASCONTRATO PC JOIN CONTRATOS C "
                                   "ON C.CODCONTRATO = PC.CODCONTRATO WHERE (PC.PAGO IS NULL OR PC.PAGO <> 'S') AND "
                                   "PC.VALOR > 0 AND PC.VENCIMENTO >= :HOJE ORDER BY PC.VENCIMENTO, "
                                   "PC.CODPARCELACONTRATO"));
        open.paramByName(QStringLiteral("HOJE")).setValue(today);
        open.open();
        QList<int> candidates;
        for (; !open.eof(); open.next())
            candidates << open.field(0).asInteger();
        open.close();
        AboutQuery about(db, tr);
        receivables::SlipBook book(db, tr);
        book.useSettings(context.settings);
        for (const int code : candidates) {
            if (done()) break;
            receivables::Payer realPayer;
            const collection::Checked<receivables::Slip> slip = book.slipFor(code, &realPayer);
            if (!slip || !keep(slip->barcode)) continue;
            const AboutInstalment a = about.of(code);
            out.rows.rows << slipRow(context, *slip, realPayer, a, AboutQuery::documentNumber(a));
            out.lines << QStringLiteral("Parcela %1: nosso número %2, dígito geral %3%4")
                                 .arg(code)
                                 .arg(slip->nossoNumeroText)
                                 .arg(digitsOf(slip->barcode).first)
                                 .arg(freeAt ? QStringLiteral(", dígito do campo livre %1")
                                                       .arg(digitsOf(slip->barcode).second)
                                             : QString());
            ++out.real;
        }

        // Made-up slips for the digits still missing: nosso números drawn from
        // the same numbering (never given to a real slip), made-up amounts.
        const collection::BankAccount account {context.settings.agencia, context.settings.conta,
                                               context.settings.carteira, context.settings.codigoBeneficiario};
        const receivables::Payer payer {0, context.settings.beneficiaryName + QStringLiteral(" (amostra)"),
                                        context.settings.beneficiaryDocument,
                                        context.settings.beneficiaryDocument.size() == 14 ? QStringLiteral("CNPJ")
                                                                                          : QStringLiteral("CPF")};
        const QDate due = today.addDays(30);
        for (int draw = 0; draw < 200 && !done(); ++draw) {
            const qint64 nossoNumero =
                    db.genId(QStringLiteral("GEN_NOSSO_NUMERO"), 1, tr) + context.settings.firstNossoNumero - 1;
            const collection::Checked<QString> free = collection::freeField(layout, account, nossoNumero);
            if (!free) refuse(free.refusal().message);
            const int f = freeAt ? free->at(*freeAt).digitValue() : -1;
            if (!needFree.isEmpty() && !needFree.contains(f) && needGeneral.isEmpty()) continue;
            // An amount whose general digit is still missing, when one is.
            std::optional<QString> chosen;
            qint64 cents = 0;
            for (qint64 c = 10000 + 137 * draw; c < 10000 + 137 * draw + 100 && !chosen; ++c) {
                const collection::Checked<QString> code = collection::barcode(layout.code, due, c, *free);
                if (!code) refuse(code.refusal().message);
                const int g = digitsOf(*code).first;
                if (needGeneral.contains(g) || needGeneral.isEmpty()) {
                    chosen = *code;
                    cents = c;
                }
            }
            if (!chosen || !keep(*chosen)) continue;
            receivables::Slip slip;
            slip.nossoNumero = nossoNumero;
            const collection::Checked<QString> printed = collection::nossoNumeroText(layout, account, nossoNumero);
            if (!printed) refuse(printed.refusal().message);
            slip.nossoNumeroText = *printed;
            slip.due = due;
            slip.amountCents = cents;
            slip.barcode = *chosen;
            slip.linhaDigitavel = collection::linhaDigitavel(*chosen);
            slip.issuedAt = QDateTime(today, QTime(0, 0));
            slip.bank = context.settings.bank;
            ++out.madeUp;
            out.rows.rows << slipRow(context, slip, payer, AboutInstalment {},
                                     QStringLiteral("AMOSTRA %1").arg(out.madeUp));
            out.lines << QStringLiteral("Amostra %1 (valor inventado %2): nosso número %3, dígito geral %4%5")
                                 .arg(out.madeUp)
                                 .arg(collection::amountText(cents), slip.nossoNumeroText)
                                 .arg(digitsOf(*chosen).first)
                                 .arg(freeAt ? QStringLiteral(", dígito do campo livre %1").arg(f) : QString());
        }
        for (QList<int> *digits : {&out.generalDigits, &out.freeFieldDigits}) {
            std::sort(digits->begin(), digits->end());
            digits->erase(std::unique(digits->begin(), digits->end()), digits->end());
        }
        return out;
    });
}

QStringList BankSamples::summary() const
{
    auto list = [](const QList<int> &digits) {
        QStringList t;
        for (const int d : digits)
            t << QString::number(d);
        return t.isEmpty() ? QStringLiteral("nenhum") : t.join(QStringLiteral(", "));
    };
    auto missing = [](const QList<int> &digits, int from) {
        QList<int> m;
        for (int d = from; d <= 9; ++d)
            if (!digits.contains(d)) m << d;
        return m;
    };
    QStringList out;
    out << QStringLiteral("Banco: %1; %2 boletos de amostra (%3 de parcelas em aberto, %4 com valores inventados).")
                    .arg(bank)
                    .arg(rows.rows.size())
                    .arg(real)
                    .arg(madeUp);
    out << QStringLiteral("Dígitos gerais cobertos: %1.").arg(list(generalDigits));
    if (!missing(generalDigits, 1).isEmpty())
        out << QStringLiteral("Dígitos gerais que faltam: %1.").arg(list(missing(generalDigits, 1)));
    if (freeFieldHasDigit) {
        out << QStringLiteral("Dígitos do campo livre cobertos: %1.").arg(list(freeFieldDigits));
        if (!missing(freeFieldDigits, 0).isEmpty())
            out << QStringLiteral("Dígitos do campo livre que faltam: %1.").arg(list(missing(freeFieldDigits, 0)));
    } else {
        out << QStringLiteral("O campo livre deste banco não tem dígito verificador.");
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

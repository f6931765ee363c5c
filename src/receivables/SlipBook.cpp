/*
 * Reads and writes the collection settings (the COBRANCA row with code 1, plus the first company
 * of EMPRESA) and issues the instalments' slips into BOLETOS. Every query runs in the caller's
 * transaction, which is started here when idle and never committed here. slipFor runs its checks
 * in a fixed order: instalment, then payer, then settings. Only then does it hand back the current
 * slip or issue a new one: the old row is marked 'S', the new one is inserted and the slip is read
 * back. Settings come from useSettings when given, otherwise from the database on each call.
 */
#include "receivables/SlipBook.h"

#include "data/SchemaVersion.h"

#include "collection/BankLayouts.h"
#include "collection/BankSlip.h"
#include "collection/CheckDigits.h"
#include "collection/PixCode.h"
#include "money/Money.h"
#include "sql/Database.h"
#include "sql/Field.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

namespace receivables {

using collection::Checked;
using collection::refuse;

namespace {

// Called before every query so that a transaction handed in idle is started; the caller still owns
// the commit or rollback.
void ensureStarted(sql::Transaction &tr)
{
    if (!tr.inTransaction()) tr.start();
}

// Trimmed, so the single-letter flags (SITUACAO, PAGO, PESSOA, PIXDEMONSTRACAO) are compared
// without surrounding blanks.
QString text(sql::Query &q, const char *name)
{
    return q.fieldByName(QString::fromLatin1(name)).asString().trimmed();
}

// Reads the query's current row, which must carry every column of kSlipColumns. Only SITUACAO "A"
// counts as current; any other value, including the 'S' that slipFor writes, means replaced.
Slip slipOfRow(sql::Query &q)
{
    Slip s;
    s.codBoleto = q.fieldByName(QStringLiteral("CODBOLETO")).asInteger();
    s.codParcela = q.fieldByName(QStringLiteral("CODPARCELACONTRATO")).asInteger();
    s.bank = text(q, "BANCO");
    s.nossoNumero = q.fieldByName(QStringLiteral("NOSSONUMERO")).asLargeInt();
    s.nossoNumeroText = text(q, "NOSSONUMEROTEXTO");
    s.due = q.fieldByName(QStringLiteral("VENCIMENTO")).asDate();
    s.amountCents = q.fieldByName(QStringLiteral("VALOR")).asLargeInt();
    s.barcode = text(q, "CODIGOBARRAS");
    s.linhaDigitavel = text(q, "LINHADIGITAVEL");
    s.current = text(q, "SITUACAO") == u"A";
    s.issuedAt = q.fieldByName(QStringLiteral("DATAHORA")).value().toDateTime();
    s.issuedBy = text(q, "USUARIO");
    s.replacedAt = q.fieldByName(QStringLiteral("SUBSTITUIDOEM")).value().toDateTime();
    return s;
}

// The columns slipsOf selects; each one is read by slipOfRow, so a column added to one needs the
// other too.
const char *const kSlipColumns = "CODBOLETO, CODPARCELACONTRATO, BANCO, NOSSONUMERO, NOSSONUMEROTEXTO, VENCIMENTO, "
                                 "VALOR, CODIGOBARRAS, LINHADIGITAVEL, SITUACAO, DATAHORA, USUARIO, SUBSTITUIDOEM";

} // namespace

// A null, invalid or non-decimal VALOR gives nullopt. Otherwise the value is scaled to two places,
// half away from zero: 12.345 gives 1235 and -12.345 gives -1235.
std::optional<qint64> slipAmountCents(const QVariant &valor)
{
    if (valor.isNull() || !valor.isValid()) return std::nullopt;
    const auto d = money::decimalOfVariant(valor);
    if (!d) return std::nullopt;
    return money::toScaled(*d, 2, money::Rounding::HalfAwayFromZero);
}

// Built from the barcode, not from the stored linhaDigitavel.
QString Slip::formattedLinhaDigitavel() const
{
    return collection::formattedLinhaDigitavel(barcode);
}

// The beneficiary comes from the lowest CODEMPRESA. Its city is "city/UF", or the city alone when
// no UF joins: "Curitiba" with "PR" gives "Curitiba/PR". Without a COBRANCA row, the company
// fields are returned over CollectionSettings' own defaults.
collection::CollectionSettings loadCollectionSettings(sql::Database &db, sql::Transaction &tr)
{
    ensureStarted(tr);
    collection::CollectionSettings s;
    sql::Query company(db, tr);
    company.setSql(
            QStringLiteral("SELECT FIRST 1 E.RAZASOCIAL, E.CNPJ, C.DESCRICAO AS CIDADE, U.SIGLA FROM EMPRESA E "
                           "LEFT JOIN CIDADES C ON C.CODCIDADE = E.CODCIDADE LEFT JOIN UF U ON U.CODUF = C.CODUF "
                           "ORDER BY E.CODEMPRESA"));
    company.open();
    if (!company.isEmpty()) {
        s.beneficiaryName = text(company, "RAZASOCIAL");
        s.beneficiaryDocument = collection::digitsOnly(text(company, "CNPJ"));
        const QString city = text(company, "CIDADE");
        const QString uf = text(company, "SIGLA");
        s.city = uf.isEmpty() ? city : city + u'/' + uf;
    }
    company.close();

    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT * FROM COBRANCA WHERE CODCOBRANCA = 1"));
    q.open();
    // No COBRANCA row yet: nothing below overwrites the defaults.
    if (q.isEmpty()) return s;
    s.address = text(q, "ENDERECO");
    s.district = text(q, "BAIRRO");
    s.zip = text(q, "CEP");
    s.bank = text(q, "BANCO");
    s.agencia = text(q, "AGENCIA");
    s.agenciaDigito = text(q, "AGENCIADV");
    s.conta = text(q, "CONTA");
    s.contaDigito = text(q, "CONTADV");
    s.carteira = text(q, "CARTEIRA");
    s.codigoBeneficiario = text(q, "CODBENEFICIARIO");
    s.firstNossoNumero = q.fieldByName(QStringLiteral("PRIMEIRONOSSONUMERO")).asLargeInt();
    s.pixKeyType = text(q, "PIXTIPO");
    s.pixKey = text(q, "PIXCHAVE");
    s.pixName = text(q, "PIXNOME");
    s.pixCity = text(q, "PIXCIDADE");
    s.pixDemonstration = text(q, "PIXDEMONSTRACAO") == u"S";
    // Blank instruction lines are skipped, so the later ones move up. An empty INSTRUCAO1 with a
    // filled INSTRUCAO2 makes that line instructions[0].
    for (const char *line : {"INSTRUCAO1", "INSTRUCAO2", "INSTRUCAO3"}) {
        const QString l = text(q, line);
        if (!l.isEmpty()) s.instructions << l;
    }
    s.fineHundredths = static_cast<int>(q.fieldByName(QStringLiteral("MULTA")).asLargeInt());
    s.interestHundredths = static_cast<int>(q.fieldByName(QStringLiteral("JUROS")).asLargeInt());
    // Grace and discount from the fees' version on.
    if (const sql::Field *grace = q.findField(QStringLiteral("CARENCIA")); grace && !grace->isNull())
        s.graceDays = static_cast<int>(grace->asLargeInt());
    // findField gives null when the column is absent, as in an older schema. That case, like a
    // null value, keeps the default.
    if (const sql::Field *discount = q.findField(QStringLiteral("DESCONTO")); discount && !discount->isNull())
        s.discountHundredths = static_cast<int>(discount->asLargeInt());
    return s;
}

// Validation comes first, so a refusal writes nothing and does not even start the transaction.
std::optional<collection::Refusal> saveCollectionSettings(sql::Database &db, sql::Transaction &tr,
                                                          const collection::CollectionSettings &s)
{
    if (auto problem = collection::settingsProblem(s, false)) return problem;
    // The key as PIX registers it.
    QString key = s.pixKey.trimmed();
    // With a recognised key type the key is stored normalised for that type; otherwise it is
    // stored trimmed, as typed.
    if (const auto type = collection::pixKeyTypeOf(s.pixKeyType)) key = *collection::normalizedPixKey(*type, key);
    ensureStarted(tr);
    sql::Query q(db, tr);
    // UPDATE OR INSERT matching CODCOBRANCA creates row 1 on the first save and overwrites it
    // afterwards. Fine and interest go in as hundredths and are divided in SQL: 250 is stored as
    // 2.50.
    q.setSql(QStringLiteral(
            "UPDATE OR INSERT INTO COBRANCA (CODCOBRANCA, ENDERECO, BAIRRO, CEP, BANCO, AGENCIA, AGENCIADV, CONTA, "
            "CONTADV, CARTEIRA, CODBENEFICIARIO, PRIMEIRONOSSONUMERO, PIXTIPO, PIXCHAVE, PIXNOME, PIXCIDADE, "
            "PIXDEMONSTRACAO, INSTRUCAO1, INSTRUCAO2, INSTRUCAO3, MULTA, JUROS) VALUES (1, :ENDERECO, :BAIRRO, :CEP, "
            ":BANCO, :AGENCIA, :AGENCIADV, :CONTA, :CONTADV, :CARTEIRA, :CODBENEFICIARIO, :PRIMEIRONOSSONUMERO, "
            ":PIXTIPO, :PIXCHAVE, :PIXNOME, :PIXCIDADE, :PIXDEMONSTRACAO, :INSTRUCAO1, :INSTRUCAO2, :INSTRUCAO3, "
            "CAST(:MULTA AS NUMERIC(18,2)) / 100, CAST(:JUROS AS NUMERIC(18,2)) / 100) MATCHING (CODCOBRANCA)"));
    auto set = [&q](const char *name, const QVariant &v) { q.paramByName(QString::fromLatin1(name)).setValue(v); };
    // Blank text is stored as NULL, anything else trimmed.
    auto orNull = [](const QString &t) { return t.trimmed().isEmpty() ? QVariant() : QVariant(t.trimmed()); };
    set("ENDERECO", orNull(s.address));
    set("BAIRRO", orNull(s.district));
    set("CEP", orNull(collection::digitsOnly(s.zip)));
    set("BANCO", orNull(s.bank));
    set("AGENCIA", orNull(s.agencia));
    set("AGENCIADV", orNull(s.agenciaDigito.toUpper()));
    set("CONTA", orNull(s.conta));
    set("CONTADV", orNull(s.contaDigito.toUpper()));
    set("CARTEIRA", orNull(s.carteira));
    set("CODBENEFICIARIO", orNull(s.codigoBeneficiario));
    set("PRIMEIRONOSSONUMERO", s.firstNossoNumero);
    set("PIXTIPO", orNull(s.pixKeyType.toUpper()));
    set("PIXCHAVE", orNull(key));
    set("PIXNOME", orNull(s.pixName));
    set("PIXCIDADE", orNull(s.pixCity));
    set("PIXDEMONSTRACAO", s.pixDemonstration ? QVariant(QStringLiteral("S")) : QVariant());
    // QList::value gives an empty string past the end. With fewer than three instructions, the
    // remaining columns are therefore set to NULL, clearing earlier lines.
    for (int i = 0; i < 3; ++i)
        set(i == 0 ? "INSTRUCAO1" : i == 1 ? "INSTRUCAO2" : "INSTRUCAO3", orNull(s.instructions.value(i)));
    set("MULTA", s.fineHundredths);
    set("JUROS", s.interestHundredths);
    q.execSql();
    // CARENCIA and DESCONTO exist only from the fees' version on. They are updated separately so
    // the main statement stays valid on older schemas. The update runs in the same transaction.
    if (schema::readSchemaVersion(db, tr) >= schema::kLateFeesVersion) {
        sql::Query fees(db, tr);
        fees.setSql(QStringLiteral("UPDATE COBRANCA SET CARENCIA = :CARENCIA, "
                                   "DESCONTO = CAST(:DESCONTO AS NUMERIC(18,2)) / 100 WHERE CODCOBRANCA = 1"));
        fees.paramByName(QStringLiteral("CARENCIA")).setValue(s.graceDays);
        fees.paramByName(QStringLiteral("DESCONTO")).setValue(s.discountHundredths);
        fees.execSql();
    }
    // Written but not committed; the caller decides.
    return std::nullopt;
}

SlipBook::SlipBook(sql::Database &db, sql::Transaction &tr) : m_db(db), m_tr(tr) { }

// An instalment without a contract or a person joined is refused before anything is read. PESSOA
// "J" selects CNPJ; any other value is treated as an individual with a CPF.
Checked<Payer> SlipBook::payerOf(int codParcela)
{
    ensureStarted(m_tr);
    sql::Query q(m_db, m_tr);
    q.setSql(QStringLiteral("SELECT P.CODPESSOA, P.NOME, P.PESSOA, F.CPF, F.CNPJ FROM PARCELASCONTRATO PC "
                            "JOIN CONTRATOS C ON C.CODCONTRATO = PC.CODCONTRATO "
                            "JOIN PESSOAS P ON P.CODPESSOA = C.CODPESSOA "
                            "LEFT JOIN PESSOAFISICA F ON F.CODPESSOA = P.CODPESSOA "
                            "WHERE PC.CODPARCELACONTRATO = :CODPARCELACONTRATO"));
    q.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(codParcela);
    q.open();
    if (q.isEmpty())
        return refuse(QStringLiteral("Cliente"),
                      QStringLiteral("A parcela %1 não tem contrato nem cliente; o boleto precisa do pagador.")
                              .arg(codParcela));
    Payer p;
    p.codPessoa = q.fieldByName(QStringLiteral("CODPESSOA")).asInteger();
    p.name = text(q, "NOME");
    const bool company = text(q, "PESSOA") == u"J";
    p.documentName = company ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
    p.document = collection::digitsOnly(text(q, company ? "CNPJ" : "CPF"));
    // The refusal texts name the client by name, or by code when the name is blank.
    const QString who = p.name.isEmpty() ? QStringLiteral("%1").arg(p.codPessoa) : p.name;
    if (p.document.isEmpty())
        return refuse(p.documentName,
                      QStringLiteral("O cliente %1 não tem %2; o boleto precisa do CPF/CNPJ do pagador.")
                              .arg(who, p.documentName));
    // The check digits are validated, not only the presence of the document.
    if (company ? !collection::isValidCnpj(p.document) : !collection::isValidCpf(p.document))
        return refuse(p.documentName, QStringLiteral("O %1 do cliente %2 não é válido.").arg(p.documentName, who));
    return p;
}

// Checks run in order: the instalment exists, is not paid, has a positive amount and a valid due
// date; then the payer; then the settings. Each failure returns before anything is written.
Checked<Slip> SlipBook::slipFor(int codParcela, Payer *payerOut)
{
    ensureStarted(m_tr);
    sql::Query inst(m_db, m_tr);
    inst.setSql(QStringLiteral("SELECT VENCIMENTO, VALOR, PAGO FROM PARCELASCONTRATO "
                               "WHERE CODPARCELACONTRATO = :CODPARCELACONTRATO"));
    inst.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(codParcela);
    inst.open();
    if (inst.isEmpty())
        return refuse(QStringLiteral("Parcela"), QStringLiteral("A parcela %1 não existe.").arg(codParcela));
    if (text(inst, "PAGO") == u"S")
        return refuse(QStringLiteral("Pago"),
                      QStringLiteral("A parcela %1 já está paga; não se emite boleto dela.").arg(codParcela));
    const std::optional<qint64> cents = slipAmountCents(inst.fieldByName(QStringLiteral("VALOR")).value());
    if (!cents || *cents <= 0)
        return refuse(QStringLiteral("Valor"),
                      QStringLiteral("A parcela %1 não tem valor a cobrar; não se emite boleto dela.").arg(codParcela));
    const QDate due = inst.fieldByName(QStringLiteral("VENCIMENTO")).asDate();
    if (!due.isValid())
        return refuse(QStringLiteral("Vencimento"),
                      QStringLiteral("A parcela %1 não tem vencimento; não se emite boleto dela.").arg(codParcela));
    inst.close();

    const Checked<Payer> payer = payerOf(codParcela);
    if (!payer) return payer.refusal();
    if (payerOut) *payerOut = *payer;

    // The settings are read before the slip list, so a problem with them is refused even when a
    // slip already exists.
    const collection::CollectionSettings settings = m_settings ? *m_settings : loadCollectionSettings(m_db, m_tr);
    if (const auto problem = collection::settingsProblem(settings)) return *problem;
    const collection::BankLayout *layout = collection::bankLayout(settings.bank);

    const QList<Slip> slips = slipsOf(codParcela);
    std::optional<Slip> current;
    // With slips newest first, the last current one seen is kept, which is the oldest row still
    // marked current.
    for (const Slip &s : slips)
        if (s.current) current = s;
    // Reused only when nothing a slip encodes has changed. A current slip for 15000 cents is
    // returned as it is while the instalment still comes to 15000 cents with the same due date and
    // bank; a change to 16000 issues a new one.
    if (current && current->due == due && current->amountCents == *cents && current->bank == settings.bank)
        return *current;

    // The generator's value is shifted so the first number issued equals firstNossoNumero. With a
    // first number of 1000, generator values 1 and 2 give 1000 and 1001. A refusal further on
    // leaves that number unused, because Firebird generators are not undone by rollback.
    const qint64 nossoNumero = m_db.genId(QStringLiteral("GEN_NOSSO_NUMERO"), 1, m_tr) + settings.firstNossoNumero - 1;
    const collection::BankAccount account {settings.agencia, settings.conta, settings.carteira,
                                           settings.codigoBeneficiario};
    // The free field, printed number and barcode may each be refused; nothing has been written up
    // to this point.
    const Checked<QString> free = collection::freeField(*layout, account, nossoNumero);
    if (!free) return free.refusal();
    const Checked<QString> printed = collection::nossoNumeroText(*layout, account, nossoNumero);
    if (!printed) return printed.refusal();
    const Checked<QString> code = collection::barcode(layout->code, due, *cents, *free);
    if (!code) return code.refusal();

    // The old slip is kept as a row, only marked 'S', so it stays listed by slipsOf as replaced.
    if (current) {
        sql::Query replace(m_db, m_tr);
        replace.setSql(QStringLiteral("UPDATE BOLETOS SET SITUACAO = 'S' WHERE CODBOLETO = :CODBOLETO"));
        replace.paramByName(QStringLiteral("CODBOLETO")).setValue(current->codBoleto);
        replace.execSql();
    }
    sql::Query add(m_db, m_tr);
    // The amount goes in as centavos and is divided in SQL: 15000 is stored as 150.00. CODBOLETO,
    // SITUACAO, DATAHORA and USUARIO are not set here.
    add.setSql(QStringLiteral("INSERT INTO BOLETOS (CODPARCELACONTRATO, BANCO, NOSSONUMERO, NOSSONUMEROTEXTO, "
                              "VENCIMENTO, VALOR, CODIGOBARRAS, LINHADIGITAVEL) VALUES (:CODPARCELACONTRATO, :BANCO, "
                              ":NOSSONUMERO, :NOSSONUMEROTEXTO, :VENCIMENTO, CAST(:CENTAVOS AS NUMERIC(18,2)) / 100, "
                              ":CODIGOBARRAS, :LINHADIGITAVEL)"));
    add.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(codParcela);
    add.paramByName(QStringLiteral("BANCO")).setValue(settings.bank);
    add.paramByName(QStringLiteral("NOSSONUMERO")).setValue(nossoNumero);
    add.paramByName(QStringLiteral("NOSSONUMEROTEXTO")).setValue(*printed);
    add.paramByName(QStringLiteral("VENCIMENTO")).setValue(due);
    add.paramByName(QStringLiteral("CENTAVOS")).setValue(*cents);
    add.paramByName(QStringLiteral("CODIGOBARRAS")).setValue(*code);
    add.paramByName(QStringLiteral("LINHADIGITAVEL")).setValue(collection::linhaDigitavel(*code));
    add.execSql();

    // The new slip is read back so that the codes and stamps the database filled in are returned;
    // if no row reads as current, the issue is reported as refused.
    for (const Slip &s : slipsOf(codParcela))
        if (s.current) return s;
    return refuse(QStringLiteral("Boleto"), QStringLiteral("O boleto emitido não pôde ser lido de volta."));
}

// Replaced slips are included; ordering by CODBOLETO descending puts the newest first.
QList<Slip> SlipBook::slipsOf(int codParcela)
{
    ensureStarted(m_tr);
    sql::Query q(m_db, m_tr);
    q.setSql(QStringLiteral("SELECT %1 FROM BOLETOS WHERE CODPARCELACONTRATO = :CODPARCELACONTRATO "
                            "ORDER BY CODBOLETO DESC")
                     .arg(QString::fromLatin1(kSlipColumns)));
    q.paramByName(QStringLiteral("CODPARCELACONTRATO")).setValue(codParcela);
    q.open();
    QList<Slip> out;
    for (q.first(); !q.eof(); q.next())
        out << slipOfRow(q);
    return out;
}

// Without a PIX key, or when the payload is refused, the result is nullopt, so the caller cannot
// tell the two apart. The txid is derived from the printed nosso número.
std::optional<QString> SlipBook::pixOf(const Slip &slip)
{
    const collection::CollectionSettings s = m_settings ? *m_settings : loadCollectionSettings(m_db, m_tr);
    if (s.pixKey.isEmpty()) return std::nullopt;
    const Checked<QString> payload = collection::pixPayload(
            {s.pixKey, s.pixName, s.pixCity, slip.amountCents, collection::pixTxid(slip.nossoNumeroText)});
    if (!payload) return std::nullopt;
    return *payload;
}

} // namespace receivables

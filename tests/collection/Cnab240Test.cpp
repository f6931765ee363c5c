// The CNAB 240 remittance and return. Positions are those of "Layout Padrão
// FEBRABAN 240 posições" (cobrança) and, for the banks, of their manuals
// named in the layout tables.
#include "BankPlayer.h"

#include "collection/Cnab240.h"
#include "collection/Cnab240Layouts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace collection;

namespace {

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

CollectionSettings settingsFor(const QString &bank)
{
    CollectionSettings s;
    s.beneficiaryName = QStringLiteral("Imobiliária Ação & Cia");
    s.beneficiaryDocument = QStringLiteral("11222333000181");
    s.address = QStringLiteral("Rua das Flores, 10");
    s.city = QStringLiteral("Curitiba/PR");
    s.bank = bank;
    s.agencia = QStringLiteral("0057");
    s.agenciaDigito = QStringLiteral("4");
    s.conta = QStringLiteral("12345");
    s.contaDigito = QStringLiteral("7");
    if (bank == QLatin1String("341")) {
        s.carteira = QStringLiteral("109");
        s.agenciaDigito.clear();
    } else if (bank == QLatin1String("237")) {
        s.carteira = QStringLiteral("09");
        s.codigoBeneficiario = QStringLiteral("4455667");
    } else if (bank == QLatin1String("001")) {
        s.carteira = QStringLiteral("17");
        s.codigoBeneficiario = QStringLiteral("1238798");
        s.conta = QStringLiteral("61900");
    }
    return s;
}

RemittanceTitle title(qint64 nn, qint64 cents)
{
    RemittanceTitle t;
    t.nossoNumero = nn;
    t.documentNumber = QStringLiteral("P%1").arg(nn);
    t.due = QDate(2027, 1, 10);
    t.issued = QDate(2026, 12, 13);
    t.amountCents = cents;
    t.payerName = QStringLiteral("Maria da Conceição Araújo");
    t.payerDocument = QStringLiteral("529.982.247-25");
    t.payerAddress = QStringLiteral("Av. São João, 1200 – apto 3º");
    t.payerDistrict = QStringLiteral("Centro");
    t.payerCity = QStringLiteral("Florianópolis");
    t.payerUf = QStringLiteral("sc");
    t.payerZip = QStringLiteral("88010-000");
    return t;
}

QList<RemittanceTitle> sixTitles()
{
    QList<RemittanceTitle> titles;
    for (int i = 0; i < 6; ++i)
        titles << title(101 + i, 10000 + 1111 * i);
    titles[2].fineHundredths = 200;
    titles[2].interestHundredths = 100;
    titles[3].discounts = {{500, QDate(2027, 1, 5)}, {250, QDate(2027, 1, 8)}};
    titles[4].discounts = {{300, QDate(2027, 1, 10)}};
    return titles;
}

QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> out = bytes.split('\n');
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    for (QByteArray &l : out)
        if (l.endsWith('\r')) l.chop(1);
    return out;
}

QByteArray at(const QByteArray &line, int start, int length)
{
    return line.mid(start - 1, length);
}

const QDateTime kGenerated(QDate(2026, 12, 13), QTime(14, 5, 9));

Remittance written(const QString &bank, const QList<RemittanceTitle> &titles = sixTitles())
{
    const auto r = writeRemittance(settingsFor(bank), titles, 42, kGenerated);
    EXPECT_TRUE(r) << r.refusal().message.toStdString();
    return r ? *r : Remittance {};
}

class Cnab240PerBank : public ::testing::TestWithParam<const char *>
{
protected:
    QString bank() const { return QString::fromLatin1(GetParam()); }
};

} // namespace

TEST_P(Cnab240PerBank, RemittanceLinesAre240WithCrLfAndTrailersCount)
{
    const Remittance r = written(bank());
    ASSERT_FALSE(r.bytes.isEmpty());
    EXPECT_TRUE(r.bytes.endsWith("\r\n"));
    // 6 P + 6 Q + 2 R (fine; further discounts) + headers and trailers
    EXPECT_EQ(r.lines, 18);
    EXPECT_EQ(r.titles, 6);
    EXPECT_EQ(r.totalCents, 6 * 10000 + 1111 * (0 + 1 + 2 + 3 + 4 + 5));
    EXPECT_EQ(r.bytes.count("\r\n"), r.lines);
    const QList<QByteArray> lines = linesOf(r.bytes);
    ASSERT_EQ(lines.size(), 18);
    for (const QByteArray &l : lines) {
        EXPECT_EQ(l.size(), 240);
        for (char c : l)
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "not plain ASCII: " << int(uchar(c));
        EXPECT_EQ(at(l, 1, 3), cnab240Bank(bank())->code.toLatin1());
    }
    QByteArray types, segments;
    for (const QByteArray &l : lines) {
        types += l.at(7);
        if (l.at(7) == '3') segments += l.at(13);
    }
    EXPECT_EQ(types, QByteArray("013333333333333359"));
    EXPECT_EQ(segments, QByteArray("PQPQPQRPQRPQPQ"));
    // batch trailer 18-23: records of the batch; file trailer 18-23 batches, 24-29 records
    EXPECT_EQ(at(lines.at(16), 18, 6), "000016");
    EXPECT_EQ(at(lines.at(16), 24, 6), "000006");
    EXPECT_EQ(at(lines.at(16), 30, 17).toLongLong(), r.totalCents);
    EXPECT_EQ(at(lines.at(17), 18, 6), "000001");
    EXPECT_EQ(at(lines.at(17), 24, 6), "000018");
    // detail sequence 9-13 runs from 1 within the batch
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(at(lines.at(i), 9, 5).toInt(), i - 1);
}

TEST_P(Cnab240PerBank, RoundTripThroughTheBank)
{
    const Remittance r = written(bank());
    const QList<banktool::Play> plays {
            {banktool::Outcome::Pay},
            {banktool::Outcome::Refuse, 0, QStringLiteral("48")},
            {banktool::Outcome::PayWithCharges, 333},
            {banktool::Outcome::PayTwice},
            {banktool::Outcome::Confirm},
            {banktool::Outcome::Pay},
    };
    const banktool::BankDay day {QDate(2027, 1, 12), QDate(2027, 1, 13), 7, 250};
    const QByteArray ret = banktool::playBank(r.bytes, bank(), plays, day, 9999);
    const auto read = readReturn(ret, bank());
    ASSERT_TRUE(read) << read.refusal().message.toStdString();
    EXPECT_EQ(read->fileSequence, 7);
    EXPECT_EQ(read->generated, QDate(2027, 1, 13));
    EXPECT_EQ(read->sha256, QCryptographicHash::hash(ret, QCryptographicHash::Sha256).toHex());
    const QList<ReturnItem> &items = read->items;
    ASSERT_EQ(items.size(), 8);

    const QList<qint64> nn {101, 102, 103, 104, 104, 105, 106, 9999};
    const QList<QString> codes {"06", "03", "06", "06", "06", "02", "06", "06"};
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items.at(i).nossoNumero, nn.at(i)) << i;
        EXPECT_EQ(items.at(i).movement, codes.at(i)) << i;
    }
    const ReturnItem &paid = items.at(0);
    EXPECT_EQ(paid.kind, MovementKind::Paid);
    EXPECT_EQ(paid.movementWords, text("Liquidação"));
    EXPECT_EQ(paid.paidCents, 10000);
    EXPECT_EQ(paid.nominalCents, 10000);
    EXPECT_EQ(paid.tariffCents, 250);
    EXPECT_EQ(paid.creditedCents, 10000 - 250);
    EXPECT_EQ(paid.chargesCents, 0);
    EXPECT_EQ(paid.paymentDate, QDate(2027, 1, 12));
    EXPECT_EQ(paid.creditDate, QDate(2027, 1, 13));
    EXPECT_EQ(paid.dueDate, QDate(2027, 1, 10));
    EXPECT_EQ(paid.documentNumber, QStringLiteral("P101"));
    EXPECT_EQ(paid.line, 3);

    const ReturnItem &refused = items.at(1);
    EXPECT_EQ(refused.kind, MovementKind::EntryRefused);
    EXPECT_EQ(refused.paidCents, 0);
    EXPECT_FALSE(refused.creditDate.isValid());
    ASSERT_EQ(refused.reasons.size(), 1);
    EXPECT_EQ(refused.reasons.at(0), text("48 – CEP inválido"));

    const ReturnItem &charged = items.at(2);
    EXPECT_EQ(charged.paidCents, 10000 + 2222 + 333);
    EXPECT_EQ(charged.chargesCents, 333);
    EXPECT_EQ(charged.reasons, QStringList {text("04 – Compensação eletrônica")});

    EXPECT_EQ(items.at(5).kind, MovementKind::EntryConfirmed);
    EXPECT_EQ(items.at(7).paidCents, 10000);
}

TEST_P(Cnab240PerBank, ReturnWithLineFeedsOnlyReadsAlike)
{
    const QByteArray ret =
            banktool::playBank(written(bank()).bytes, bank(), {}, {QDate(2027, 1, 12), QDate(2027, 1, 13)});
    QByteArray lf = ret;
    lf.replace("\r\n", "\n");
    lf.chop(1); // and no line break after the last line
    const auto a = readReturn(ret, bank());
    const auto b = readReturn(lf, bank());
    ASSERT_TRUE(a) << a.refusal().message.toStdString();
    ASSERT_TRUE(b) << b.refusal().message.toStdString();
    EXPECT_EQ(a->items.size(), 6);
    EXPECT_EQ(b->items.size(), a->items.size());
    EXPECT_NE(a->sha256, b->sha256);
    // a line break too many at the end is no record; a blank line inside is a short line
    const auto extra = readReturn(ret + "\r\n\r\n", bank());
    ASSERT_TRUE(extra) << extra.refusal().message.toStdString();
    EXPECT_EQ(extra->items.size(), 6);
    QByteArray inside = ret;
    inside.insert(242 * 2, "\r\n");
    const auto blank = readReturn(inside, bank());
    ASSERT_FALSE(blank);
    EXPECT_TRUE(blank.refusal().message.startsWith(QStringLiteral("Linha 3: tem 0 caracteres")))
            << blank.refusal().message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Banks, Cnab240PerBank, ::testing::Values("DEMO", "341", "237", "001"));

TEST(Cnab240, FebrabanPositionsOfKeyFields)
{
    const QList<QByteArray> l = linesOf(written(QStringLiteral("DEMO")).bytes);
    ASSERT_EQ(l.size(), 18);
    const QByteArray &fh = l.at(0), &bh = l.at(1), &p = l.at(2), &q = l.at(3), &r = l.at(8);
    // file header: 4-7 batch 0000, 18 type 2 (CNPJ), 19-32 CNPJ, 143 remittance,
    // 144-151 date, 152-157 time, 158-163 sequence, 164-166 layout version
    EXPECT_EQ(at(fh, 4, 4), "0000");
    EXPECT_EQ(at(fh, 18, 1), "2");
    EXPECT_EQ(at(fh, 19, 14), "11222333000181");
    EXPECT_EQ(at(fh, 53, 5), "00057");
    EXPECT_EQ(at(fh, 59, 12), "000000012345");
    EXPECT_EQ(at(fh, 71, 1), "7");
    EXPECT_EQ(at(fh, 73, 30), QByteArray("IMOBILIARIA ACAO & CIA").leftJustified(30, ' '));
    EXPECT_EQ(at(fh, 143, 1), "1");
    EXPECT_EQ(at(fh, 144, 8), "13122026");
    EXPECT_EQ(at(fh, 152, 6), "140509");
    EXPECT_EQ(at(fh, 158, 6), "000042");
    EXPECT_EQ(at(fh, 164, 3), "103");
    // batch header: 9 operation R, 10-11 service 01, 14-16 version, 184-191 number
    EXPECT_EQ(at(bh, 4, 4), "0001");
    EXPECT_EQ(at(bh, 9, 1), "R");
    EXPECT_EQ(at(bh, 10, 2), "01");
    EXPECT_EQ(at(bh, 14, 3), "060");
    EXPECT_EQ(at(bh, 19, 15), "011222333000181");
    EXPECT_EQ(at(bh, 184, 8), "00000042");
    EXPECT_EQ(at(bh, 192, 8), "13122026");
    // P: 16-17 movement 01, 38-57 nosso número, 63-77 document, 78-85 due,
    // 86-100 amount, 110-117 issue, 118 interest code, 228-229 currency
    EXPECT_EQ(at(p, 14, 1), "P");
    EXPECT_EQ(at(p, 16, 2), "01");
    EXPECT_EQ(at(p, 38, 20), QByteArray("00000000101").leftJustified(20, ' '));
    EXPECT_EQ(at(p, 63, 15), QByteArray("P101").leftJustified(15, ' '));
    EXPECT_EQ(at(p, 78, 8), "10012027");
    EXPECT_EQ(at(p, 86, 15), "000000000010000");
    EXPECT_EQ(at(p, 110, 8), "13122026");
    EXPECT_EQ(at(p, 118, 1), "3"); // no interest on this one
    EXPECT_EQ(at(p, 142, 1), "0");
    EXPECT_EQ(at(p, 228, 2), "09");
    // Q: 18 type 1 (CPF), 19-33 CPF, 34-73 name, 129-136 CEP, 152-153 UF
    EXPECT_EQ(at(q, 14, 1), "Q");
    EXPECT_EQ(at(q, 18, 1), "1");
    EXPECT_EQ(at(q, 19, 15), "000052998224725");
    EXPECT_EQ(at(q, 34, 40), QByteArray("MARIA DA CONCEICAO ARAUJO").leftJustified(40, ' '));
    EXPECT_EQ(at(q, 74, 40), QByteArray("AV. SAO JOAO, 1200 - APTO 3O").leftJustified(40, ' '));
    EXPECT_EQ(at(q, 129, 8), "88010000");
    EXPECT_EQ(at(q, 137, 15), QByteArray("FLORIANOPOLIS").leftJustified(15, ' '));
    EXPECT_EQ(at(q, 152, 2), "SC");
    // the third title: interest in P (118 code 2, 119-126 date, 127-141 rate),
    // fine in R (66 code 2, 67-74 date, 75-89 percentage)
    const QByteArray &p3 = l.at(6);
    EXPECT_EQ(at(p3, 118, 1), "2");
    EXPECT_EQ(at(p3, 119, 8), "11012027");
    EXPECT_EQ(at(p3, 127, 15), "000000000000100");
    EXPECT_EQ(at(r, 14, 1), "R");
    EXPECT_EQ(at(r, 66, 1), "2");
    EXPECT_EQ(at(r, 67, 8), "11012027");
    EXPECT_EQ(at(r, 75, 15), "000000000000200");
    EXPECT_EQ(at(r, 18, 1), "0"); // no second discount
    // the fourth: first discount in P (142-165), second in R (18-41)
    const QByteArray &p4 = l.at(9), &r4 = l.at(11);
    EXPECT_EQ(at(p4, 142, 1), "1");
    EXPECT_EQ(at(p4, 143, 8), "05012027");
    EXPECT_EQ(at(p4, 151, 15), "000000000000500");
    EXPECT_EQ(at(r4, 14, 1), "R");
    EXPECT_EQ(at(r4, 18, 1), "1");
    EXPECT_EQ(at(r4, 19, 8), "08012027");
    EXPECT_EQ(at(r4, 27, 15), "000000000000250");
    EXPECT_EQ(at(r4, 66, 1), "0"); // no fine
}

TEST(Cnab240, BankDifferencesInTheTitleIdentification)
{
    struct Case
    {
        const char *bank;
        int start;
        const char *expected;
    };
    // Itaú: carteira 38-40, nosso número 41-48, DAC 49 (modulo 10 over agency,
    // account, carteira and number); Bradesco: carteira 38-40, zeros 41-45,
    // nosso número 46-56, digit 57; BB: agreement 38-44, nosso número 45-54.
    for (const Case &c : {Case {"341", 38, "109000001014"}, Case {"237", 38, "00900000000000001018"},
                          Case {"001", 38, "12387980000000101   "}}) {
        const QList<QByteArray> l = linesOf(written(QString::fromLatin1(c.bank)).bytes);
        ASSERT_GE(l.size(), 3) << c.bank;
        const QByteArray expected(c.expected);
        EXPECT_EQ(at(l.at(2), c.start, int(expected.size())), expected) << c.bank;
    }
    // Itaú: the account's DAC where FEBRABAN puts the agency/account digit
    const QList<QByteArray> itau = linesOf(written(QStringLiteral("341")).bytes);
    EXPECT_EQ(at(itau.at(2), 18, 20), "00057 000000012345 7");
    EXPECT_EQ(at(itau.at(0), 164, 3), "040");
    EXPECT_EQ(at(itau.at(0), 33, 20), QByteArray(20, ' '));
    // BB: agreement block of the header: agreement (9), 0014, carteira, variation
    const QList<QByteArray> bb = linesOf(written(QStringLiteral("001")).bytes);
    EXPECT_EQ(at(bb.at(0), 33, 20), "001238798001417000  ");
    // Bradesco: beneficiary code as a number
    const QList<QByteArray> bradesco = linesOf(written(QStringLiteral("237")).bytes);
    EXPECT_EQ(at(bradesco.at(0), 33, 20), "00000000000004455667");
    EXPECT_EQ(at(bradesco.at(0), 164, 3), "084");
}

TEST(Cnab240, OccurrenceCodesAreReadByTheBanksTable)
{
    const Cnab240Bank &febraban = *cnab240Bank(QStringLiteral("DEMO"));
    const Cnab240Bank &itau = *cnab240Bank(QStringLiteral("341"));
    const Cnab240Bank &bb = *cnab240Bank(QStringLiteral("001"));
    EXPECT_EQ(movementCode(febraban, QStringLiteral("17")).kind, MovementKind::Paid);
    EXPECT_EQ(movementCode(itau, QStringLiteral("17")).kind, MovementKind::Other);
    EXPECT_EQ(movementCode(itau, QStringLiteral("08")).kind, MovementKind::Paid);
    EXPECT_EQ(movementCode(itau, QStringLiteral("06")).kind, MovementKind::Paid); // from FEBRABAN's
    EXPECT_EQ(movementCode(febraban, QStringLiteral("09")).kind, MovementKind::WrittenOff);
    EXPECT_TRUE(movementCode(bb, QStringLiteral("58")).words.contains(text("retificação")));
    EXPECT_TRUE(movementCode(febraban, QStringLiteral("58")).words.contains(QStringLiteral("não descrito")));
    EXPECT_EQ(reasonWords(febraban, QStringLiteral("03"), QStringLiteral("09")), text("Nosso número duplicado"));
    EXPECT_EQ(reasonWords(febraban, QStringLiteral("09"), QStringLiteral("14")), text("Protestado"));
    EXPECT_EQ(reasonWords(*cnab240Bank(QStringLiteral("237")), QStringLiteral("28"), QStringLiteral("04")),
              text("Tarifa de protesto"));
}

TEST(Cnab240, TextIsTransliteratedAndCutTextIsNoted)
{
    EXPECT_EQ(cnabText(text("Conceição Ãngela Müller nº 5")), QStringLiteral("CONCEICAO ANGELA MULLER NO 5"));
    EXPECT_EQ(cnabText(text("Ação")), QStringLiteral("ACAO"));
    EXPECT_FALSE(cnabText(text("Zoë 雪")));

    QList<RemittanceTitle> titles {title(7, 5000)};
    titles[0].payerName = QStringLiteral("Joaquim José da Silva Xavier de Albuquerque Mendonça");
    const auto r = writeRemittance(settingsFor(QStringLiteral("DEMO")), titles, 1, kGenerated);
    ASSERT_TRUE(r) << r.refusal().message.toStdString();
    ASSERT_EQ(r->notes.size(), 1);
    EXPECT_TRUE(r->notes.at(0).contains(QStringLiteral("Linha 4"))) << r->notes.at(0).toStdString();
    EXPECT_TRUE(r->notes.at(0).contains(QStringLiteral("Nome do pagador")));
    EXPECT_EQ(at(linesOf(r->bytes).at(3), 34, 40), "JOAQUIM JOSE DA SILVA XAVIER DE ALBUQUER");

    titles[0].payerName = text("José 雪");
    const auto refused = writeRemittance(settingsFor(QStringLiteral("DEMO")), titles, 1, kGenerated);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.refusal().field, QStringLiteral("Nome do pagador"));
    EXPECT_TRUE(refused.refusal().message.contains(QStringLiteral("Linha 4")));
}

TEST(Cnab240, WriterRefusesWhatDoesNotFit)
{
    struct Case
    {
        const char *name;
        std::function<void(CollectionSettings &, QList<RemittanceTitle> &, int &)> change;
        const char *field;
    };
    const QList<Case> cases {
            {"no titles", [](CollectionSettings &, QList<RemittanceTitle> &t, int &) { t.clear(); }, "Títulos"},
            {"sequence 0", [](CollectionSettings &, QList<RemittanceTitle> &, int &s) { s = 0; },
             "Número sequencial do arquivo"},
            {"invalid CPF",
             [](CollectionSettings &, QList<RemittanceTitle> &t, int &) { t[1].payerDocument = "12345678900"; },
             "CPF/CNPJ do pagador"},
            {"zero amount", [](CollectionSettings &, QList<RemittanceTitle> &t, int &) { t[0].amountCents = 0; },
             "Valor do título"},
            {"no due date", [](CollectionSettings &, QList<RemittanceTitle> &t, int &) { t[0].due = QDate(); },
             "Vencimento"},
            {"short CEP", [](CollectionSettings &, QList<RemittanceTitle> &t, int &) { t[0].payerZip = "8801"; },
             "CEP do pagador"},
            {"discount above amount",
             [](CollectionSettings &, QList<RemittanceTitle> &t, int &) {
                 t[0].discounts = {{20000, t[0].due}};
             },
             "Desconto"},
            {"nosso número too long",
             [](CollectionSettings &, QList<RemittanceTitle> &t, int &) { t[0].nossoNumero = 123456789; },
             "Nosso número"},
            {"bank without table", [](CollectionSettings &s, QList<RemittanceTitle> &, int &) { s.bank = "033"; },
             "Banco"},
    };
    for (const Case &c : cases) {
        CollectionSettings s = settingsFor(QStringLiteral("341"));
        QList<RemittanceTitle> titles = sixTitles();
        int sequence = 3;
        c.change(s, titles, sequence);
        const auto r = writeRemittance(s, titles, sequence, kGenerated);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.refusal().field, text(c.field)) << c.name << ": " << r.refusal().message.toStdString();
        EXPECT_FALSE(r.refusal().message.isEmpty());
    }
}

TEST(Cnab240, RemittanceIsSavedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Remittance r = written(QStringLiteral("237"));
    const QString path = dir.filePath(QStringLiteral("CB131201.REM"));
    EXPECT_FALSE(saveRemittance(path, r.bytes));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), r.bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("CB131201.REM")});

    const auto refused = saveRemittance(dir.filePath(QStringLiteral("no/such/folder/x.rem")), r.bytes);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->message.contains(QStringLiteral("x.rem")));
}

// ---- hostile returns --------------------------------------------------------

namespace {

QByteArray goodReturn()
{
    const QList<RemittanceTitle> two {title(101, 10000), title(102, 20000)};
    return banktool::playBank(written(QStringLiteral("341"), two).bytes, QStringLiteral("341"),
                              {{banktool::Outcome::Pay}, {banktool::Outcome::Refuse}},
                              {QDate(2027, 1, 12), QDate(2027, 1, 13)}, 5555);
}

QByteArray withLine(const QByteArray &file, int lineNo, const std::function<void(QByteArray &)> &change)
{
    QList<QByteArray> lines = linesOf(file);
    change(lines[lineNo - 1]);
    return lines.join("\r\n") + "\r\n";
}

struct Hostile
{
    const char *name;
    std::function<QByteArray(const QByteArray &)> make;
    const char *mentions; // a part of the message
};

} // namespace

TEST(Cnab240, HostileReturnsAreRefusedWholeWithLineAndField)
{
    const QByteArray good = goodReturn();
    ASSERT_TRUE(readReturn(good, QStringLiteral("341")));
    const QList<Hostile> cases {
            {"empty", [](const QByteArray &) { return QByteArray(); }, "vazio"},
            {"truncated", [](const QByteArray &g) { return g.left(g.size() / 2 + 100); },
             "Linha 6: tem 100 caracteres"},
            {"cut after a whole line", [](const QByteArray &g) { return g.left(242 * 5); }, "Linha 5"},
            {"line of 239", [](const QByteArray &g) { return withLine(g, 4, [](QByteArray &l) { l.chop(1); }); },
             "Linha 4: tem 239 caracteres"},
            {"line of 241", [](const QByteArray &g) { return withLine(g, 3, [](QByteArray &l) { l += ' '; }); },
             "Linha 3: tem 241 caracteres"},
            {"letters in the amount paid",
             [](const QByteArray &g) { return withLine(g, 4, [](QByteArray &l) { l.replace(80, 3, "A1B"); }); },
             "Linha 4, campo \"Valor pago\" (posições 78 a 92)"},
            {"letters in the tariff",
             [](const QByteArray &g) { return withLine(g, 3, [](QByteArray &l) { l.replace(205, 1, "x"); }); },
             "Linha 3, campo \"Tarifa\""},
            {"file trailer lies about the records",
             [](const QByteArray &g) { return withLine(g, 10, [](QByteArray &l) { l.replace(23, 6, "000012"); }); },
             "diz 12 registros, mas o arquivo tem 10"},
            {"batch trailer lies about the records",
             [](const QByteArray &g) { return withLine(g, 9, [](QByteArray &l) { l.replace(17, 6, "000007"); }); },
             "diz 7 registros, mas o lote tem 8"},
            {"batch trailer lies about the titles",
             [](const QByteArray &g) { return withLine(g, 9, [](QByteArray &l) { l.replace(23, 6, "000009"); }); },
             "diz 9 títulos"},
            {"date that does not exist",
             [](const QByteArray &g) { return withLine(g, 4, [](QByteArray &l) { l.replace(137, 8, "31022027"); }); },
             "Linha 4, campo \"Data da ocorrência\""},
            {"T without its U",
             [](const QByteArray &g) {
                 QList<QByteArray> lines = linesOf(g);
                 lines.removeAt(3);
                 return lines.join("\r\n") + "\r\n";
             },
             "Linha 3: o segmento T não é seguido do seu segmento U"},
            {"sequence skips",
             [](const QByteArray &g) { return withLine(g, 5, [](QByteArray &l) { l.replace(8, 5, "00009"); }); },
             "Linha 5: registro 9 do lote onde se esperava o 3"},
            {"unknown segment", [](const QByteArray &g) { return withLine(g, 5, [](QByteArray &l) { l[13] = 'Z'; }); },
             "Linha 5, campo \"Segmento\""},
            {"another bank's file",
             [](const QByteArray &g) { return withLine(g, 1, [](QByteArray &l) { l.replace(0, 3, "237"); }); },
             "banco 237"},
            {"a remittance, not a return",
             [](const QByteArray &g) { return withLine(g, 1, [](QByteArray &l) { l[142] = '1'; }); }, "remessa"},
            {"lines after the trailer", [](const QByteArray &g) { return g + g.left(242); }, "depois do trailer"},
            {"binary garbage",
             [](const QByteArray &) {
                 QByteArray b;
                 for (int i = 0; i < 4096; ++i)
                     b += char((i * 7919 + 13) % 256);
                 return b;
             },
             "Linha 1"},
            {"garbage of the right shape",
             [](const QByteArray &) {
                 QByteArray b;
                 for (int i = 0; i < 5; ++i)
                     b += QByteArray(240, char(0x01)) + "\r\n";
                 return b;
             },
             "caractere de controle"},
    };
    for (const Hostile &c : cases) {
        const auto r = readReturn(c.make(good), QStringLiteral("341"));
        ASSERT_FALSE(r) << c.name;
        EXPECT_TRUE(r.refusal().message.contains(text(c.mentions)))
                << c.name << ": " << r.refusal().message.toStdString();
        EXPECT_FALSE(r.refusal().field.isEmpty()) << c.name;
    }
}

TEST(Cnab240, OversizedReturnIsRefusedBeforeReading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("grande.ret"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(100LL * 1024 * 1024)); // sparse: no 100 MB written
    f.close();
    const auto r = readReturnFile(path, QStringLiteral("341"));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.refusal().message.contains(QStringLiteral("100 MB"))) << r.refusal().message.toStdString();

    const auto bytes = readReturn(QByteArray(kLargestReturnBytes + 1, '0'), QStringLiteral("341"));
    ASSERT_FALSE(bytes);
    EXPECT_TRUE(bytes.refusal().message.contains(QStringLiteral("50 MB")));

    // and a good one from disk reads as from memory
    const QString goodPath = dir.filePath(QStringLiteral("bom.ret"));
    QFile g(goodPath);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(goodReturn());
    g.close();
    const auto ok = readReturnFile(goodPath, QStringLiteral("341"));
    ASSERT_TRUE(ok) << ok.refusal().message.toStdString();
    EXPECT_EQ(ok->items.size(), 3);
}

TEST(Cnab240, ReturnMustBeTheBeneficiarysOwn)
{
    const QByteArray good = goodReturn();
    const CollectionSettings mine = settingsFor(QStringLiteral("341"));
    const auto ok = readReturn(good, mine);
    ASSERT_TRUE(ok) << ok.refusal().message.toStdString();
    EXPECT_EQ(ok->items.size(), 3);

    struct Case
    {
        const char *name;
        std::function<void(CollectionSettings &)> change;
        const char *mentions;
    };
    for (const Case &c :
         {Case {"another CNPJ", [](CollectionSettings &s) { s.beneficiaryDocument = QStringLiteral("11444777000161"); },
                "Linha 1, campo \"CNPJ/CPF da empresa\""},
          Case {"another account", [](CollectionSettings &s) { s.conta = QStringLiteral("54321"); }, "de outra conta"},
          Case {"another agency", [](CollectionSettings &s) { s.agencia = QStringLiteral("0058"); },
                "de outra agência"},
          Case {"another bank", [](CollectionSettings &s) { s.bank = QStringLiteral("237"); }, "banco 341"}}) {
        CollectionSettings s = mine;
        c.change(s);
        const auto r = readReturn(good, s);
        ASSERT_FALSE(r) << c.name;
        EXPECT_TRUE(r.refusal().message.contains(text(c.mentions)))
                << c.name << ": " << r.refusal().message.toStdString();
    }
}

TEST(Cnab240, AgreementOfTwentyNinesIsReadAsDigits)
{
    // Bradesco's beneficiary code fills 20 numeric positions, more than a
    // 64-bit number holds: it is checked as digits, not as a number.
    const QByteArray ret = banktool::playBank(written(QStringLiteral("237")).bytes, QStringLiteral("237"), {},
                                              {QDate(2027, 1, 12), QDate(2027, 1, 13)});
    const QByteArray nines = withLine(ret, 1, [](QByteArray &l) { l.replace(32, 20, QByteArray(20, '9')); });
    const auto r = readReturn(nines, QStringLiteral("237"));
    ASSERT_TRUE(r) << r.refusal().message.toStdString();
    EXPECT_EQ(r->items.size(), 6);
    const auto letters = readReturn(withLine(ret, 1, [](QByteArray &l) { l[40] = 'K'; }), QStringLiteral("237"));
    ASSERT_FALSE(letters);
    EXPECT_EQ(letters.refusal().field, text("Código do beneficiário"));
}

TEST(Cnab240, BankToolTakesItsPlaysFromWords)
{
    const QByteArray remittance = written(QStringLiteral("001")).bytes;
    EXPECT_EQ(banktool::bankKeyOf(remittance), QStringLiteral("001"));
    EXPECT_EQ(banktool::bankKeyOf(written(QStringLiteral("DEMO")).bytes), QStringLiteral("DEMO"));
    EXPECT_TRUE(banktool::bankKeyOf("033xxxx").isEmpty());
    const QList<banktool::RemittedTitle> titles = banktool::remittedTitles(remittance, QStringLiteral("001"));
    ASSERT_EQ(titles.size(), 6);
    EXPECT_EQ(titles.at(3).nossoNumero, 104);
    EXPECT_EQ(titles.at(3).amountCents, 13333);
    EXPECT_EQ(titles.at(3).due, QDate(2027, 1, 10));

    QString error;
    const auto plays = banktool::playsFromWords({QStringLiteral("recusar:2:08"), QStringLiteral("encargos:3:350"),
                                                 QStringLiteral("duas-vezes:4"), QStringLiteral("confirmar:5"),
                                                 QStringLiteral("ignorar:6")},
                                                6, &error);
    ASSERT_TRUE(plays) << error.toStdString();
    ASSERT_EQ(plays->size(), 6);
    EXPECT_EQ(plays->at(0).outcome, banktool::Outcome::Pay);
    EXPECT_EQ(plays->at(1).outcome, banktool::Outcome::Refuse);
    EXPECT_EQ(plays->at(1).reason, QStringLiteral("08"));
    EXPECT_EQ(plays->at(2).chargesCents, 350);
    EXPECT_EQ(plays->at(3).outcome, banktool::Outcome::PayTwice);
    EXPECT_EQ(plays->at(4).outcome, banktool::Outcome::Confirm);
    EXPECT_EQ(plays->at(5).outcome, banktool::Outcome::Silent);
    const QByteArray ret =
            banktool::playBank(remittance, QStringLiteral("001"), *plays, {QDate(2027, 1, 12), QDate(2027, 1, 13)});
    const auto read = readReturn(ret, QStringLiteral("001"));
    ASSERT_TRUE(read) << read.refusal().message.toStdString();
    ASSERT_EQ(read->items.size(), 6); // 1 paid, 1 refused, 1 with charges, 2 of the same, 1 confirmed
    EXPECT_EQ(read->items.at(1).reasons, QStringList {text("08 – Nosso número inválido")});

    for (const char *wrong : {"recusar:7", "pagar:1", "encargos:2", "encargos:2:-5", "confirmar"}) {
        QString why;
        EXPECT_FALSE(banktool::playsFromWords({QString::fromLatin1(wrong)}, 6, &why)) << wrong;
        EXPECT_TRUE(why.contains(QString::fromLatin1(wrong))) << why.toStdString();
    }
}

TEST(Cnab240, WriteOffRequestsGoInASegmentPOfTheirOwn)
{
    QList<RemittanceTitle> titles {title(201, 5000), title(202, 6000), title(203, 7000)};
    titles[1].writeOff = true;
    titles[1].fineHundredths = 200; // no R for a write-off
    titles[1].payerName.clear(); // nor a payer
    const auto r = writeRemittance(settingsFor(QStringLiteral("237")), titles, 9, kGenerated);
    ASSERT_TRUE(r) << r.refusal().message.toStdString();
    EXPECT_EQ(r->titles, 2);
    EXPECT_EQ(r->writeOffs, 1);
    EXPECT_EQ(r->totalCents, 12000);
    const QList<QByteArray> lines = linesOf(r->bytes);
    ASSERT_EQ(lines.size(), 9);
    QByteArray segments, movements;
    for (const QByteArray &l : lines)
        if (l.at(7) == '3') {
            segments += l.at(13);
            movements += at(l, 16, 2) + ' ';
        }
    EXPECT_EQ(segments, "PQPPQ");
    EXPECT_EQ(movements, "01 01 02 01 01 ");
    EXPECT_EQ(at(lines.at(7), 24, 6), "000002"); // entries in the batch trailer
    EXPECT_EQ(at(lines.at(7), 18, 6), "000007");

    const QByteArray ret = banktool::playBank(r->bytes, QStringLiteral("237"), {{banktool::Outcome::Confirm}},
                                              {QDate(2027, 1, 12), QDate(2027, 1, 13)});
    const auto read = readReturn(ret, QStringLiteral("237"));
    ASSERT_TRUE(read) << read.refusal().message.toStdString();
    ASSERT_EQ(read->items.size(), 3);
    EXPECT_EQ(read->items.at(1).nossoNumero, 202);
    EXPECT_EQ(read->items.at(1).kind, MovementKind::WrittenOff);
    EXPECT_EQ(read->items.at(1).reasons, QStringList {text("10 – Comandada pelo cliente por arquivo")});
    EXPECT_EQ(read->items.at(2).kind, MovementKind::Paid); // the second entry: plays go by entries
}

/*
 * Checks how each column type the program writes is stored, read back and shown, using a fresh
 * embedded database. Values go in through a query whose update object posts appends and edits; the
 * transaction is committed, the rows are read again, and they are compared both as fields and as
 * the raw bytes the server holds. The other tests cover exact NUMERIC arithmetic and rounding of
 * doubles, display formats on a double column, refusal of text outside WIN1252 before it reaches
 * the server, and the server's own truncation error.
 */
#include "TempDb.h"
#include "sql/Error.h"
#include "sql/Query.h"
#include "sql/UpdateSql.h"

using namespace sql;

class Types : public TempDb
{
protected:
    void SetUp() override
    {
        TempDb::SetUp();
        ddl({"CREATE TABLE TIPOS (ID INTEGER NOT NULL PRIMARY KEY, GRANDE BIGINT, NOME VARCHAR(30), SIGLA CHAR(5), "
             "FLAG CHAR(1), NASC DATE, TAXA DOUBLE PRECISION, VALOR NUMERIC(18,2), OBS BLOB SUB_TYPE 0, "
             "SENHA VARCHAR(20) CHARACTER SET OCTETS)"});
        cols = {"ID", "GRANDE", "NOME", "SIGLA", "FLAG", "NASC", "TAXA", "VALOR", "OBS", "SENHA"};
        // ID is the key column named to UpdateSql, so edits posted through any query sharing up
        // find their row by it.
        up = UpdateSql::forTable("TIPOS", cols, "ID");
    }

    // Rows come ordered by ID, and the tests depend on that order when they address rows by
    // position through displayTextAt and valueAt.
    std::unique_ptr<Query> open(Transaction &t, const QString &where = {})
    {
        auto q = std::make_unique<Query>(*db, t);
        q->setSql(QStringList {"select * from TIPOS", where, "order by ID"});
        q->setUpdateObject(&up);
        q->open();
        return q;
    }

    // What the server itself holds, read as raw bytes.
    QByteArray serverBytes(const QString &expr, int id)
    {
        Transaction t(*db);
        Query q(*db, t);
        // The OCTETS cast returns the stored bytes untouched, so a comparison sees the server's
        // character set and scaled values; expr is pasted into the SQL text, so it may be any
        // expression over the row.
        q.setSql(QStringLiteral("select CAST(%1 AS VARCHAR(200) CHARACTER SET OCTETS) from TIPOS where ID = :ID")
                         .arg(expr));
        q.paramByName("ID").setValue(id);
        q.open();
        return q.field(0).asBytes();
    }

    QStringList cols;
    UpdateSql up;
};

TEST_F(Types, EveryColumnTypeRoundTrips)
{
    const QString nome = QString::fromUtf8("Conceição Ñandú Ação");
    const QString obs = QString::fromUtf8("Observação longa: preço 10€ – «ok»\nsegunda linha");
    // The literal is split so that A is not read as part of the preceding hex escape, and the
    // explicit length 5 keeps the leading zero byte that would otherwise end the string.
    const QByteArray senha("\x00\x81\xff"
                           "A\x8d",
                           5);
    {
        Transaction t(*db);
        auto q = open(t);
        q->append();
        q->fieldByName("ID").setValue(1);
        // 9000000000 is above 2^32 (4294967296), so it fits only the BIGINT column.
        q->fieldByName("GRANDE").setValue(Q_INT64_C(9000000000));
        q->fieldByName("NOME").setValue(nome);
        q->fieldByName("SIGLA").setValue(QString("AB"));
        q->fieldByName("FLAG").setValue(QString("S"));
        q->fieldByName("NASC").setAsString("15/03/2010");
        q->fieldByName("TAXA").setValue(2.5);
        q->fieldByName("VALOR").setAsString("70.07");
        q->fieldByName("OBS").setValue(obs);
        q->fieldByName("SENHA").setValue(senha);
        q->post();
        q->append();
        q->fieldByName("ID").setValue(2);
        // Dot groups thousands and comma marks decimals here, read back below as 1234.56; every
        // column of row 2 other than ID and VALOR is left null.
        q->fieldByName("VALOR").setAsString("1.234,56");
        q->post();
        t.commit();
    }
    Transaction t(*db);
    auto q = open(t);
    EXPECT_EQ(q->fieldByName("ID").type(), FieldType::Integer);
    EXPECT_EQ(q->fieldByName("GRANDE").type(), FieldType::BigInt);
    EXPECT_EQ(q->fieldByName("NOME").type(), FieldType::String);
    EXPECT_EQ(q->fieldByName("NOME").size(), 30);
    EXPECT_EQ(q->fieldByName("SIGLA").type(), FieldType::FixedChar);
    EXPECT_EQ(q->fieldByName("NASC").type(), FieldType::Date);
    EXPECT_EQ(q->fieldByName("TAXA").type(), FieldType::Double);
    EXPECT_EQ(q->fieldByName("VALOR").type(), FieldType::Numeric);
    EXPECT_EQ(q->fieldByName("VALOR").scale(), 2);
    EXPECT_EQ(q->fieldByName("OBS").type(), FieldType::Text);
    EXPECT_EQ(q->fieldByName("SENHA").type(), FieldType::Bytes);

    EXPECT_EQ(q->fieldByName("GRANDE").asLargeInt(), Q_INT64_C(9000000000));
    EXPECT_EQ(q->fieldByName("NOME").asString(), nome);
    EXPECT_EQ(q->fieldByName("SIGLA").asString(), "AB   "); // blank-padded as the server keeps CHAR(5)
    EXPECT_EQ(q->fieldByName("FLAG").asString(), "S");
    EXPECT_EQ(q->fieldByName("NASC").asDate(), QDate(2010, 3, 15));
    EXPECT_EQ(q->fieldByName("NASC").displayText(), "15/03/2010");
    EXPECT_DOUBLE_EQ(q->fieldByName("TAXA").asDouble(), 2.5);
    EXPECT_EQ(q->fieldByName("VALOR").asString(), "70.07");
    // On a NUMERIC(18,2) asLargeInt gives the scaled integer: 70.07 at scale 2 is 7007.
    EXPECT_EQ(q->fieldByName("VALOR").asLargeInt(), 7007);
    EXPECT_DOUBLE_EQ(q->fieldByName("VALOR").value().toDouble(), 70.07);
    EXPECT_EQ(q->fieldByName("OBS").asString(), obs);
    EXPECT_EQ(q->fieldByName("SENHA").asBytes(), senha);
    EXPECT_EQ(q->fieldByName("SENHA").asBytes().size(), 5);

    // The server holds WIN1252 bytes, the scaled integer and the exact octets.
    EXPECT_EQ(serverBytes("NOME", 1), QByteArray("Concei\xe7\xe3o \xd1\x61nd\xfa A\xe7\xe3o"));
    EXPECT_EQ(serverBytes("SENHA", 1), senha);
    EXPECT_EQ(serverBytes("CAST(VALOR * 100 AS BIGINT)", 1), QByteArray("7007"));

    // Moving to the second row, the one with ID 2.
    q->next();
    Field &valor = q->fieldByName("VALOR");
    EXPECT_EQ(valor.asString(), "1234.56");
    // With this format the value shows as 1.234,56, with dot grouping and comma decimals, and the
    // same format applies to other rows rendered through displayTextAt.
    valor.setDisplayFormat("###,##0.00");
    EXPECT_EQ(valor.displayText(), "1.234,56");
    // Row 0 holds 70.07 and is shown through the new format while the cursor stays on row 2.
    EXPECT_EQ(q->displayTextAt(0, valor.index()), "70,07");
    // Row 2 never set these columns, so they read as null rather than empty.
    EXPECT_TRUE(q->fieldByName("NOME").isNull());
    EXPECT_TRUE(q->fieldByName("SENHA").isNull());
}

TEST_F(Types, NumericParametersAndArithmeticStayExact)
{
    Transaction t(*db);
    auto q = open(t);
    const char *values[] = {"0.01", "0.1", "0.2", "99999999.99", "-12.34"};
    int id = 0;
    for (const char *v : values) {
        q->append();
        q->fieldByName("ID").setValue(++id);
        q->fieldByName("VALOR").setAsString(QString::fromLatin1(v));
        q->post();
    }
    Query sum(*db, t);
    sum.setSql("select SUM(VALOR) from TIPOS where VALOR > :MIN");
    // The bound is passed as text, not as a double.
    sum.paramByName("MIN").setValue(QString("0.05"));
    sum.open();
    // Of the five values, only 0.01 and -12.34 are not above 0.05, so the sum is 0.1 + 0.2 +
    // 99999999.99 = 100000000.29.
    EXPECT_EQ(sum.field(0).asString(), "100000000.29");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(q->valueAt(i, q->fieldByName("VALOR").index()).toDouble(), QString::fromLatin1(values[i]).toDouble());

    // A double written to NUMERIC(18,2) is taken at its decimal form, half away from zero.
    const struct
    {
        double value;
        const char *stored;
    } doubles[] = {{2.675, "2.68"}, {-2.675, "-2.68"}, {1.005, "1.01"}, {10.045, "10.05"}, {14.77, "14.77"}};
    // The IDs continue after the five rows above, so the first double lands at ID 6.
    const int firstId = id + 1;
    for (const auto &d : doubles) {
        q->append();
        q->fieldByName("ID").setValue(++id);
        q->fieldByName("VALOR").setValue(d.value);
        q->post();
        EXPECT_EQ(q->fieldByName("VALOR").asString(), d.stored) << d.value;
    }
    // commitRetaining keeps t and q usable while making the rows visible to serverBytes, which
    // reads in a transaction of its own.
    t.commitRetaining();
    for (const auto &d : doubles)
        EXPECT_EQ(serverBytes("VALOR", firstId + int(&d - doubles)), QByteArray(d.stored)) << d.value;
}

TEST_F(Types, HeldMoneyInADoubleColumnShowsAsACalculatorDoes)
{
    // Stored by the server as doubles, read back, shown through the field's display format.
    const struct
    {
        double held;
        const char *shown;
    } cases[] = {{34.875, "34,88"},       {2.675, "2,68"},     {10.045, "10,05"},  {1000.005, "1.000,01"},
                 {-2.675, "-2,68"},       {-10.045, "-10,05"}, {466.67, "466,67"}, {1000.0221, "1.000,02"},
                 {1096.0127, "1.096,01"}, {0.0, "0,00"}};
    Transaction t(*db);
    {
        auto q = open(t);
        int id = 0;
        for (const auto &c : cases) {
            q->append();
            q->fieldByName("ID").setValue(++id);
            q->fieldByName("TAXA").setValue(c.held);
            q->post();
        }
    }
    auto q = open(t);
    Field &taxa = q->fieldByName("TAXA");
    taxa.setDisplayFormat("###,##0.00");
    // Each case is checked twice: by row position without moving the cursor, and as the current
    // row after locate moves to its ID, which starts at 1.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(q->displayTextAt(static_cast<int>(i), taxa.index()), QString::fromUtf8(cases[i].shown))
                << cases[i].held;
        q->locate("ID", static_cast<int>(i + 1));
        EXPECT_EQ(taxa.displayText(), QString::fromUtf8(cases[i].shown)) << cases[i].held;
    }
}

// The refusal names the whole character, also one beyond 16 bits (a surrogate
// pair in the text), in a text column and in a text kept in a blob.
TEST_F(Types, ARefusedCharacterIsNamedWhole)
{
    struct Case
    {
        const char *text;
        const char *named;
    };
    // For the cases beyond 16 bits, the message must name the whole code point. U+D8 would appear
    // if the high surrogate were named alone, and U+FFFD if a half had been replaced.
    const Case cases[] = {
            {"Ana 😀 Maria", "'😀' (U+1F600)"}, {"😀", "'😀' (U+1F600)"},     {"Łukasz", "'Ł' (U+0141)"},
            {"日本", "'日' (U+65E5)"},        {"Ana 𝄞", "'𝄞' (U+1D11E)"},
    };
    Transaction t(*db);
    auto q = open(t);
    for (const char *column : {"NOME", "OBS"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(column) + " " + c.text);
            q->append();
            // Each attempt reuses ID 7, and cancel after each refusal drops the pending insert
            // before the next append.
            q->fieldByName("ID").setValue(7);
            q->fieldByName(QString::fromLatin1(column)).setValue(QString::fromUtf8(c.text));
            try {
                q->post();
                ADD_FAILURE() << "text outside WIN1252 must be refused";
            } catch (const Error &e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.named))) << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(QStringLiteral("U+D8"))) << e.message().toStdString();
                EXPECT_EQ(e.message().count(u'\uFFFD'), 0) << e.message().toStdString();
            }
            q->cancel();
        }
    }
    // A lone half of a pair is all there is to name.
    q->append();
    q->fieldByName("ID").setValue(7);
    // 0xD83D is a high surrogate with no low half, so its own value is the only thing to name.
    q->fieldByName("NOME").setValue(QString(QChar(0xD83D)));
    try {
        q->post();
        ADD_FAILURE() << "a lone surrogate must be refused";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("(U+D83D)"))) << e.message().toStdString();
    }
    q->cancel();
}

TEST_F(Types, TextTheDatabaseCannotHoldIsRefusedBeforeTheServer)
{
    Transaction t(*db);
    auto q = open(t);
    q->append();
    q->fieldByName("ID").setValue(5);
    const QString bad = QString::fromUtf8("Łukasz 日本");
    q->fieldByName("NOME").setValue(bad);
    try {
        q->post();
        FAIL() << "text outside WIN1252 must be refused";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("Ł"))) << e.message().toStdString();
        EXPECT_TRUE(e.codes().isEmpty()); // our own message, not a server transliteration error
    }
    // The refused insert stays pending with the typed text, so it can be corrected and posted
    // again.
    EXPECT_EQ(q->state(), DatasetState::Insert);
    EXPECT_EQ(q->fieldByName("NOME").asString(), bad);
    q->fieldByName("NOME").setValue(QString::fromUtf8("Lukasz"));
    // 31 February is no date and 12,3,4 has two decimal commas; both throw at assignment, before
    // any post.
    EXPECT_THROW(q->fieldByName("NASC").setAsString("31/02/2010"), Error);
    EXPECT_THROW(q->fieldByName("VALOR").setAsString("12,3,4"), Error);
    q->fieldByName("NASC").setAsString("__/__/____"); // an empty masked date clears the field
    EXPECT_TRUE(q->fieldByName("NASC").isNull());
    q->fieldByName("NASC").setAsString("01/02/2003");
    q->post();
    EXPECT_EQ(q->fieldByName("NASC").asDate(), QDate(2003, 2, 1));

    // Text longer than the column: the server's own truncation error, values kept.
    q->edit();
    // These are 31 characters for VARCHAR(30). Each one is in WIN1252, so the local check lets
    // them through and the server refuses them with its own codes.
    q->fieldByName("NOME").setValue(QString(31, u'x'));
    try {
        q->post();
        FAIL() << "too long";
    } catch (const Error &e) {
        EXPECT_FALSE(e.codes().isEmpty());
        EXPECT_TRUE(e.message().contains("truncation")) << e.message().toStdString();
    }
    EXPECT_EQ(q->state(), DatasetState::Edit);
}

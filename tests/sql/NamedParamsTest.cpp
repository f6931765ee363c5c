/*
 * Checks that parseNamedParams turns :name markers into positional ? marks. It returns the
 * rewritten text, the name behind each mark in order, and a passThrough flag. The cases expect
 * names upper-cased and listed once per use. Markers inside quotes, double-quoted names, comments
 * and q'{...}' literals are left alone. Execute blocks, procedure and trigger definitions, and
 * plain DDL pass through unchanged with no positions.
 */
#include "sql/NamedParams.h"

#include <gtest/gtest.h>

using sql::detail::parseNamedParams;

// `names` holds one entry per ? in order, so a name used twice appears twice. `passThrough` says
// the text is expected back untouched.
struct ParamCase
{
    const char *sql;
    const char *expected;
    QStringList names;
    bool passThrough;
};

class NamedParams : public ::testing::TestWithParam<ParamCase>
{ };

TEST_P(NamedParams, TranslatesToPositions)
{
    const ParamCase &c = GetParam();
    const auto r = parseNamedParams(QString::fromUtf8(c.sql));
    EXPECT_EQ(r.text, QString::fromUtf8(c.expected));
    EXPECT_EQ(r.positions, c.names);
    EXPECT_EQ(r.passThrough, c.passThrough);
}

// "A:B" is expected to stay as written, while :C1_x after = becomes a mark named C1_X. A leading
// comment must not stop create procedure from passing through.
INSTANTIATE_TEST_SUITE_P(
        Cases, NamedParams,
        ::testing::Values(
                ParamCase {"select * from T where A = :codpessoa", "select * from T where A = ?", {"CODPESSOA"}, false},
                ParamCase {"where A = :X or B = :x and C=:Y", "where A = ? or B = ? and C=?", {"X", "X", "Y"}, false},
                ParamCase {"where N = ':X' and M = 'it''s :Y' and Z = :Z",
                           "where N = ':X' and M = 'it''s :Y' and Z = ?",
                           {"Z"},
                           false},
                ParamCase {"select \":A\" from T -- :B\nwhere /* :C */ D = :D",
                           "select \":A\" from T -- :B\nwhere /* :C */ D = ?",
                           {"D"},
                           false},
                ParamCase {"where A = q'{:X's}' and B = :B", "where A = q'{:X's}' and B = ?", {"B"}, false},
                ParamCase {"select A:B from T where C=:C1_x", "select A:B from T where C=?", {"C1_X"}, false},
                ParamCase {"EXECUTE PROCEDURE P(:A, :B)", "EXECUTE PROCEDURE P(?, ?)", {"A", "B"}, false},
                ParamCase {"execute block as declare x int; begin x = :x; end",
                           "execute block as declare x int; begin x = :x; end",
                           {},
                           true},
                ParamCase {"/* lead */ create procedure P returns (A int) as begin A = :A; suspend; end",
                           "/* lead */ create procedure P returns (A int) as begin A = :A; suspend; end",
                           {},
                           true},
                ParamCase {"RECREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = :B; END",
                           "RECREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = :B; END",
                           {},
                           true},
                ParamCase {"alter table T add C int", "alter table T add C int", {}, true}));

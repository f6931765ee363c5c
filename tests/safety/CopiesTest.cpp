// Automatic copies: when they are due, the rotation over a simulated
// calendar, and real copies of an embedded database made, proven by a
// restore, sent to a second place, and put back in place of a database.
#include "FreshDatabase.h"

#include "safety/AutoCopy.h"
#include "safety/Copies.h"
#include "safety/CopyRunner.h"

#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace safety;
using velmora::test::FreshDatabase;

namespace {

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

CopyInfo copyAt(const QDateTime &taken, CopyState state = CopyState::Verified)
{
    CopyInfo c;
    c.file = QStringLiteral("/x/bd-%1.gbk").arg(taken.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    c.taken = taken;
    c.state = state;
    return c;
}

QList<CopyInfo> afterRotation(const QList<CopyInfo> &copies, const Keep &keep)
{
    const QList<int> gone = rotationRemoves(copies, keep);
    QList<CopyInfo> kept;
    for (int i = 0; i < copies.size(); ++i)
        if (!gone.contains(i)) kept << copies[i];
    return kept;
}

qint64 count(sql::Database &db, const QString &table)
{
    sql::Transaction tr(db);
    sql::Query q(db, tr);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    q.open();
    const qint64 n = q.field(0).asLargeInt();
    q.close();
    tr.commit();
    return n;
}

} // namespace

TEST(CopyKeep, ParsesTheSetting)
{
    struct Case
    {
        const char *text;
        bool valid;
        Keep keep;
    } cases[] = {
            {"7,4,12", true, {7, 4, 12}}, {" 3 , 0 ,1", true, {3, 0, 1}}, {"7,4", false, {}},   {"7,4,12,1", false, {}},
            {"7,-1,12", false, {}},       {"a,b,c", false, {}},           {"0,0,0", false, {}}, {"", false, {}},
    };
    for (const Case &c : cases) {
        const auto k = parseKeep(QString::fromLatin1(c.text));
        EXPECT_EQ(k.has_value(), c.valid) << c.text;
        if (k && c.valid) {
            EXPECT_EQ(*k, c.keep) << c.text;
        }
    }
    EXPECT_EQ(parseKeep(keepText({5, 3, 2})), (Keep {5, 3, 2}));
}

TEST(CopySchedule, DueAtStartAndAtTheFirstCloseOfTheDay)
{
    struct Case
    {
        const char *now;
        const char *newest; // "" = no copy yet
        int days;
        bool atStart, atClose;
    } cases[] = {
            {"2026-03-10 08:00", "", 1, true, true},
            {"2026-03-10 08:00", "2026-03-09 18:00", 1, false, true}, // yesterday's close copy: fresh enough
            {"2026-03-10 19:00", "2026-03-09 18:00", 1, true, true},
            {"2026-03-10 18:00", "2026-03-10 08:05", 1, false, false}, // today's copy made at start
            {"2026-03-10 23:59", "2026-03-10 00:01", 1, false, false},
            {"2026-03-12 08:00", "2026-03-10 17:00", 1, true, true},
            {"2026-03-12 08:00", "2026-03-10 17:00", 3, false, false}, // every three days
            {"2026-03-13 18:00", "2026-03-10 17:00", 3, true, true},
    };
    for (const Case &c : cases) {
        const CopySchedule s(c.days);
        const std::optional<QDateTime> newest =
                *c.newest ? std::optional<QDateTime>(at(c.newest)) : std::optional<QDateTime>();
        EXPECT_EQ(s.dueAtStart(at(c.now), newest), c.atStart) << c.now << " / " << c.newest;
        EXPECT_EQ(s.dueAtClose(at(c.now), newest), c.atClose) << c.now << " / " << c.newest;
    }
}

// A year and a half of office days: a start at 8:00 and a close at 18:00 on
// working days, copies when the schedule says so, the rotation after each.
TEST(CopyRotation, KeepsDaysWeeksAndMonthsOverASimulatedCalendar)
{
    const Keep keep; // 7, 4, 12
    const CopySchedule schedule;
    QList<CopyInfo> copies;
    int made = 0;
    const QDate first(2025, 1, 6), last(2026, 6, 30);
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5) continue;
        for (const QTime t : {QTime(8, 0), QTime(18, 0)}) {
            const QDateTime now(d, t);
            std::optional<QDateTime> newest;
            for (const CopyInfo &c : copies)
                if (!newest || c.taken > *newest) newest = c.taken;
            const bool due = t.hour() == 8 ? schedule.dueAtStart(now, newest) : schedule.dueAtClose(now, newest);
            if (!due) continue;
            copies << copyAt(now);
            ++made;
            copies = afterRotation(copies, keep);
            ASSERT_LE(copies.size(), keep.daily + keep.weekly + keep.monthly);
        }
    }
    // One copy per working day (the close's), never two.
    EXPECT_GT(made, 360);
    std::set<qint64> days, weeks, months;
    for (const CopyInfo &c : copies) {
        days.insert(c.taken.date().toJulianDay());
        int y = 0;
        const int w = c.taken.date().weekNumber(&y);
        weeks.insert(y * 100 + w);
        months.insert(c.taken.date().year() * 100 + c.taken.date().month());
    }
    // The last seven working days.
    int recent = 0;
    for (QDate d = last; recent < 7; d = d.addDays(-1)) {
        if (d.dayOfWeek() > 5) continue;
        EXPECT_TRUE(days.count(d.toJulianDay())) << qPrintable(d.toString(Qt::ISODate));
        ++recent;
    }
    // Twelve months back, each still has its copy.
    for (int m = 0; m < 12; ++m) {
        const QDate month = last.addMonths(-m);
        EXPECT_TRUE(months.count(month.year() * 100 + month.month())) << qPrintable(month.toString(Qt::ISODate));
    }
    EXPECT_GE(weeks.size(), 4u);
    // Nothing older than the twelfth month back.
    for (const CopyInfo &c : copies)
        EXPECT_GE(c.taken.date(), QDate(last.addMonths(-11).year(), last.addMonths(-11).month(), 1));
}

TEST(CopyRotation, PrefersProvenCopiesAndKeepsAFailedOneUntilANewerIsProven)
{
    const Keep keep {2, 0, 0};
    QList<CopyInfo> copies {
            copyAt(at("2026-03-10 18:00"), CopyState::Unverified), copyAt(at("2026-03-10 08:00"), CopyState::Verified),
            copyAt(at("2026-03-09 18:00"), CopyState::Verified), copyAt(at("2026-03-08 18:00"), CopyState::Verified)};
    QList<CopyInfo> kept = afterRotation(copies, keep);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].taken, at("2026-03-10 08:00")); // the day's proven copy, not its newer unproven one
    EXPECT_EQ(kept[1].taken, at("2026-03-09 18:00"));

    // The newest copy failed: it stays (with the older proven ones the rotation keeps) for the user to see.
    copies = {copyAt(at("2026-03-11 18:00"), CopyState::Failed), copyAt(at("2026-03-10 18:00")),
              copyAt(at("2026-03-09 18:00")), copyAt(at("2026-03-08 18:00"))};
    kept = afterRotation(copies, keep);
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[0].state, CopyState::Failed);
    // Once a newer copy is proven, the failed one goes.
    copies.prepend(copyAt(at("2026-03-12 18:00")));
    kept = afterRotation(copies, keep);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].taken, at("2026-03-12 18:00"));
    EXPECT_EQ(kept[1].taken, at("2026-03-10 18:00"));

    // Only unproven and failed copies: nothing the rotation would miss is removed.
    copies = {copyAt(at("2026-03-12 18:00"), CopyState::Failed), copyAt(at("2026-03-11 18:00"), CopyState::Failed)};
    EXPECT_TRUE(rotationRemoves(copies, keep).isEmpty());
}

class CopiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings.folder = dir.filePath(QStringLiteral("copias"));
    }
    Clock clockAt(const char *text)
    {
        const QDateTime t = at(text);
        return [t] { return t; };
    }

    QTemporaryDir dir;
    FreshDatabase fdb {20};
    CopySettings settings;
    sql::ServiceLogin login;
};

// The program keeps its own attachment open while the copy runs.
TEST_F(CopiesTest, ACopyIsMadeProvenAndRotatedOnASimulatedCalendar)
{
    const qint64 clients = count(fdb.db(), QStringLiteral("PESSOAS"));
    ASSERT_GT(clients, 0);
    settings.keep = {2, 0, 0};
    const char *days[] = {"2026-03-09 18:00", "2026-03-10 18:00", "2026-03-11 18:00"};
    QStringList files;
    for (const char *day : days) {
        const CopyOutcome out = CopyMaker(fdb.path(), settings, login, clockAt(day)).run();
        ASSERT_TRUE(out.ok()) << qPrintable(out.failure);
        EXPECT_TRUE(out.warnings.isEmpty());
        files << out.file;
        EXPECT_EQ(QFileInfo(out.file).fileName(), QFileInfo(fdb.path()).completeBaseName() + QStringLiteral("-") +
                                                          at(day).toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
                                                          QStringLiteral(".gbk"));
    }
    const QList<CopyInfo> copies = listCopies(settings.folder, fdb.path());
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[0].file, files[2]);
    EXPECT_EQ(copies[1].file, files[1]);
    EXPECT_FALSE(QFileInfo::exists(files[0]));
    EXPECT_FALSE(QFileInfo::exists(infoFile(files[0])));
    for (const CopyInfo &c : copies) {
        EXPECT_EQ(c.state, CopyState::Verified);
        EXPECT_EQ(c.rows.value(QStringLiteral("PESSOAS"), -1), clients);
        EXPECT_GT(c.size, 0);
        EXPECT_EQ(c.sha256, fileSha256(c.file));
    }
    EXPECT_EQ(newestCopy(settings.folder, fdb.path()), at(days[2]));
    // Nothing passing is left in the folder.
    EXPECT_EQ(QDir(settings.folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

TEST_F(CopiesTest, ACorruptCopyIsFoundByTheVerification)
{
    const CopyOutcome out = CopyMaker(fdb.path(), settings, login, clockAt("2026-03-10 18:00")).run();
    ASSERT_TRUE(out.ok()) << qPrintable(out.failure);
    QFile f(out.file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
        bytes[i] = char(~bytes[i]);
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();

    CopyInfo flipped = *readInfo(out.file);
    const QString failure = verifyCopy(flipped, login);
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_EQ(readInfo(out.file)->state, CopyState::Failed);

    // Damage already in the file when its checksum was taken: the restore finds it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.left(bytes.size() / 2));
    f.close();
    CopyInfo cut = *readInfo(out.file);
    cut.sha256 = fileSha256(out.file);
    const QString restoreFailure = verifyCopy(cut, login);
    EXPECT_TRUE(restoreFailure.contains(QStringLiteral("não pôde ser restaurada"))) << qPrintable(restoreFailure);
    EXPECT_EQ(readInfo(out.file)->state, CopyState::Failed);
    EXPECT_FALSE(readInfo(out.file)->failure.isEmpty());
    EXPECT_EQ(QDir(settings.folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

TEST_F(CopiesTest, ACopyWithFewerRowsThanTheSourceHadFails)
{
    const CopyOutcome out = CopyMaker(fdb.path(), settings, login, clockAt("2026-03-10 18:00")).run();
    ASSERT_TRUE(out.ok()) << qPrintable(out.failure);
    CopyInfo info = *readInfo(out.file);
    info.rows[QStringLiteral("PESSOAS")] += 1; // the source had a row the copy lacks
    const QString failure = verifyCopy(info, login);
    EXPECT_TRUE(failure.contains(QStringLiteral("PESSOAS"))) << qPrintable(failure);
}

TEST_F(CopiesTest, AVanishedSecondFolderGivesAWarningAndTheFirstCopyStands)
{
    const QString second = dir.filePath(QStringLiteral("pendrive"));
    ASSERT_TRUE(QDir().mkpath(second));
    settings.secondFolder = second;
    CopyOutcome out = CopyMaker(fdb.path(), settings, login, clockAt("2026-03-10 08:00")).run();
    ASSERT_TRUE(out.ok()) << qPrintable(out.failure);
    EXPECT_TRUE(out.warnings.isEmpty());
    const QList<CopyInfo> there = listCopies(second, fdb.path());
    ASSERT_EQ(there.size(), 1);
    EXPECT_EQ(there[0].sha256, fileSha256(out.file));
    EXPECT_EQ(there[0].state, CopyState::Verified);

    ASSERT_TRUE(QDir(second).removeRecursively()); // the disk was taken away
    out = CopyMaker(fdb.path(), settings, login, clockAt("2026-03-11 08:00")).run();
    EXPECT_TRUE(out.ok()) << qPrintable(out.failure);
    ASSERT_EQ(out.warnings.size(), 1);
    EXPECT_TRUE(out.warnings[0].contains(second)) << qPrintable(out.warnings[0]);
    EXPECT_TRUE(QFileInfo::exists(out.file));
    EXPECT_EQ(readInfo(out.file)->state, CopyState::Verified);
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST_F(CopiesTest, LeftoversOfCutOffCopiesAreRemovedAndNothingElse)
{
    ASSERT_TRUE(QDir().mkpath(settings.folder));
    const QDir folder(settings.folder);
    const QStringList leftovers {QStringLiteral("bd-2026-03-01-180000.gbk.parcial-a1B2c3"),
                                 QStringLiteral("bd-2026-03-02-180000.gbk.parcial-Zz9yY8")};
    for (const QString &l : leftovers) {
        ASSERT_TRUE(folder.mkpath(l));
        QFile f(folder.filePath(l + QStringLiteral("/bd-2026-03-01-180000.gbk")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("meia cópia");
    }
    const QString others = QStringLiteral("BackupVelmora.gbk.parcial-q1w2e3"); // a backup the user is making
    ASSERT_TRUE(folder.mkpath(others));
    const CopyOutcome out = CopyMaker(fdb.path(), settings, login, clockAt("2026-03-10 18:00")).run();
    ASSERT_TRUE(out.ok()) << qPrintable(out.failure);
    QStringList removed = out.leftovers;
    removed.sort();
    EXPECT_EQ(removed, leftovers);
    EXPECT_EQ(folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList {others});
}

TEST_F(CopiesTest, ARestoreNeverOverwrites)
{
    const CopyOutcome out = CopyMaker(fdb.path(), settings, login, clockAt("2026-03-10 08:00")).run();
    ASSERT_TRUE(out.ok()) << qPrintable(out.failure);
    const qint64 clients = count(fdb.db(), QStringLiteral("PESSOAS"));
    fdb.exec(QStringLiteral("DELETE FROM BENEFICIARIOS"));
    fdb.commit();
    fdb.disconnect();
    const QByteArray before = fileSha256(fdb.path());
    // A file already under the name the first restore would choose.
    const QFileInfo db(fdb.path());
    const QString taken = db.absolutePath() + QLatin1Char('/') + db.completeBaseName() +
                          QStringLiteral("-antes-da-copia-2026-03-10-120000.") + db.suffix();
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("outro arquivo");
    }
    QFile mark(fdb.path() + QStringLiteral(".em-uso"));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.write("PID=0\nERROS=3\n");
    mark.close();

    const QString aside = restoreInPlace(out.file, fdb.path(), login, at("2026-03-10 12:00"));
    EXPECT_NE(aside, taken);
    EXPECT_EQ(fileSha256(aside), before); // the file that was in use, whole
    QFile other(taken);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("outro arquivo"));
    EXPECT_FALSE(QFileInfo::exists(fdb.path() + QStringLiteral(".em-uso")));
    EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral(".em-uso")));

    // The restored database is the copy's.
    auto restored = fdb.connect();
    EXPECT_EQ(count(*restored, QStringLiteral("PESSOAS")), clients);
    EXPECT_GT(count(*restored, QStringLiteral("BENEFICIARIOS")), 0);
    restored->disconnect();

    // Again at the same moment: a third name, the two set aside untouched.
    const QString again = restoreInPlace(out.file, fdb.path(), login, at("2026-03-10 12:00"));
    EXPECT_NE(again, aside);
    EXPECT_NE(again, taken);
    EXPECT_EQ(fileSha256(aside), before);
    EXPECT_TRUE(QFileInfo::exists(again));
}

TEST_F(CopiesTest, ARestoreOfABadCopyLeavesTheDatabaseInPlace)
{
    const CopyOutcome out = CopyMaker(fdb.path(), settings, login, clockAt("2026-03-10 08:00")).run();
    ASSERT_TRUE(out.ok()) << qPrintable(out.failure);
    QFile::resize(out.file, QFileInfo(out.file).size() / 2);
    fdb.disconnect();
    const QByteArray before = fileSha256(fdb.path());
    const QStringList filesBefore = QDir(QFileInfo(fdb.path()).absolutePath()).entryList(QDir::Files);
    EXPECT_THROW(restoreInPlace(out.file, fdb.path(), login, at("2026-03-10 12:00")), sql::Error);
    EXPECT_EQ(fileSha256(fdb.path()), before);
    EXPECT_EQ(QDir(QFileInfo(fdb.path()).absolutePath()).entryList(QDir::Files), filesBefore);
}

// The program's runner: the copy on a thread, its end told by a signal; given
// up, it leaves nothing behind.
TEST_F(CopiesTest, TheRunnerCopiesInTheBackgroundAndCanBeGivenUp)
{
    safety::CopyRunner runner(fdb.path(), login, clockAt("2026-03-10 08:00"));
    runner.setSettings(settings);
    ASSERT_TRUE(runner.applies());
    EXPECT_TRUE(runner.dueAtStart());
    QList<CopyOutcome> ends;
    QObject::connect(&runner, &safety::CopyRunner::finished, [&](const CopyOutcome &o) { ends << o; });
    ASSERT_TRUE(runner.start());
    EXPECT_TRUE(runner.isRunning());
    EXPECT_FALSE(runner.start()); // one at a time
    runner.wait();
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends[0].ok()) << qPrintable(ends[0].failure);
    EXPECT_FALSE(runner.isRunning());
    EXPECT_FALSE(runner.dueAtStart());
    EXPECT_FALSE(runner.dueAtClose());

    // Given up at once: no copy, no passing folder.
    safety::CopyRunner later(fdb.path(), login, clockAt("2026-03-11 18:00"));
    later.setSettings(settings);
    EXPECT_TRUE(later.dueAtClose());
    QList<CopyOutcome> laterEnds;
    QObject::connect(&later, &safety::CopyRunner::finished, [&](const CopyOutcome &o) { laterEnds << o; });
    ASSERT_TRUE(later.start());
    later.cancel();
    later.wait();
    ASSERT_EQ(laterEnds.size(), 1);
    EXPECT_TRUE(laterEnds[0].cancelled);
    EXPECT_EQ(listCopies(settings.folder, fdb.path()).size(), 1);
    EXPECT_TRUE(QDir(settings.folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // A database on a server is the server's to copy.
    safety::CopyRunner remote(QStringLiteral("servidor:/dados/bd.gdb"), login);
    remote.setSettings(settings);
    EXPECT_FALSE(remote.applies());
    EXPECT_FALSE(remote.start());
}

// Given up in the middle, the copy returns only once the engine's backup has
// ended: no attachment of it outlives the copy, nothing is left on disk.
TEST(CopyGivenUp, NoEngineAttachmentOutlivesItAndNothingIsLeft)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FreshDatabase big(3000);
    big.disconnect();
    CopySettings settings;
    settings.folder = dir.filePath(QStringLiteral("copias"));
    const QStringList filesBefore = QDir(QFileInfo(big.path()).absolutePath()).entryList(QDir::Files);

    CopyMaker maker(big.path(), settings, sql::ServiceLogin {}, [] { return at("2026-03-10 18:00"); });
    bool gaveUp = false;
    const CopyOutcome out = maker.run([&](const QString &line) {
        // Given up once the engine is writing rows.
        if (!gaveUp && line.contains(QLatin1String("writing data for table"))) {
            gaveUp = true;
            maker.cancel();
        }
    });
    ASSERT_TRUE(gaveUp);
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.ok());

    auto db = big.connect();
    sql::Transaction tr(*db);
    sql::Query q(*db, tr);
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                            "AND MON$SYSTEM_FLAG = 0"));
    q.open();
    EXPECT_EQ(q.field(0).asLargeInt(), 0);
    q.close();
    tr.commit();

    EXPECT_TRUE(listCopies(settings.folder, big.path()).isEmpty());
    EXPECT_TRUE(QDir(settings.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(QDir(QFileInfo(big.path()).absolutePath()).entryList(QDir::Files), filesBefore);
}

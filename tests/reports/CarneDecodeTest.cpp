// A printed carnê read by a decoder that is not ours: velmora-admin prints the
// carnê of clients of a sample database with the ready-made template, the PDF
// is rasterised at 300 dpi (pdftoppm) and read by zbarimg. Every QR must be
// exactly the PIX payload of a slip of the database, with a valid CRC, and
// every barcode exactly the 44 digits of one; each slip is read once.

#include "FreshDatabase.h"

#include "collection/CollectionSettings.h"
#include "collection/PixCode.h"
#include "receivables/SlipBook.h"
#include "sql/Database.h"
#include "sql/Query.h"
#include "sql/Transaction.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ToolRun
{
    int code = -1;
    QString out, err;
};

ToolRun run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString tool(const char *name, const char *package)
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (path.isEmpty())
        ADD_FAILURE() << name << " is needed by this test and is not installed (Debian package " << package << ")";
    return path;
}

} // namespace

TEST(CarneDecode, EveryQrIsItsSlipsPixPayloadAndEveryBarcodeItsFortyFourDigits)
{
    const QString pdftoppm = tool("pdftoppm", "poppler-utils");
    const QString zbarimg = tool("zbarimg", "zbar-tools");
    if (pdftoppm.isEmpty() || zbarimg.isEmpty()) return;

    // The sample database as velmora-admin create --sample makes it, with the
    // demonstration collection settings; then the ready-made templates.
    velmora::test::FreshDatabase fdb(40);
    // Two clients with at least three open instalments with an amount and a payer's CPF.
    sql::Query pick(fdb.db(), fdb.tr());
    pick.setSql(QStringLiteral(
            "SELECT FIRST 2 C.CODPESSOA FROM CONTRATOS C JOIN PARCELASCONTRATO PC ON PC.CODCONTRATO = C.CODCONTRATO "
            "JOIN PESSOAFISICA F ON F.CODPESSOA = C.CODPESSOA WHERE PC.VALOR > 0 AND (PC.PAGO IS NULL OR PC.PAGO <> "
            "'S') AND F.CPF IS NOT NULL GROUP BY C.CODPESSOA HAVING COUNT(*) >= 3 ORDER BY C.CODPESSOA"));
    pick.open();
    QList<int> clients;
    for (; !pick.eof(); pick.next())
        clients << pick.field(0).asInteger();
    pick.close();
    ASSERT_EQ(clients.size(), 2);
    fdb.commit();
    fdb.disconnect(); // the embedded engine lets one process at a time at the file

    const ToolRun install = run(QStringLiteral(VELMORA_ADMIN_EXE), {QStringLiteral("install-reports"), fdb.path()});
    ASSERT_EQ(install.code, 0) << install.err.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList decoded;
    for (const int client : clients) {
        const QString pdf = dir.filePath(QStringLiteral("carne-%1.pdf").arg(client));
        const ToolRun printed =
                run(QStringLiteral(VELMORA_ADMIN_EXE),
                    {QStringLiteral("print-report"), fdb.path(), QStringLiteral("CARNE"), QStringLiteral("Carne"), pdf,
                     QStringLiteral("--client"), QString::number(client)});
        ASSERT_EQ(printed.code, 0) << printed.err.toStdString();
        // Nothing in the run was left unprinted (a symbol that did not fit).
        EXPECT_FALSE(printed.out.contains(QStringLiteral("Parte do relatório não foi impressa")))
                << printed.out.toStdString();
        const QString prefix = dir.filePath(QStringLiteral("pagina-%1").arg(client));
        const ToolRun raster =
                run(pdftoppm, {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf, prefix});
        ASSERT_EQ(raster.code, 0) << raster.err.toStdString();
        const QStringList pages =
                QDir(dir.path()).entryList({QStringLiteral("pagina-%1*.png").arg(client)}, QDir::Files, QDir::Name);
        ASSERT_FALSE(pages.isEmpty());
        for (const QString &page : pages) {
            const ToolRun read = run(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"),
                                               QStringLiteral("-Si25.enable"), dir.filePath(page)});
            EXPECT_EQ(read.code, 0) << page.toStdString() << ": " << read.err.toStdString();
            for (const QString &line : read.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                decoded << line.trimmed();
        }
    }

    // What the database says those slips are.
    QStringList expected;
    {
        auto db = fdb.connect();
        sql::Transaction tr(*db);
        tr.start();
        receivables::SlipBook book(*db, tr);
        sql::Query q(*db, tr);
        q.setSql(QStringLiteral("SELECT B.CODPARCELACONTRATO FROM BOLETOS B JOIN PARCELASCONTRATO PC ON "
                                "PC.CODPARCELACONTRATO = B.CODPARCELACONTRATO JOIN CONTRATOS C ON C.CODCONTRATO = "
                                "PC.CODCONTRATO WHERE B.SITUACAO = 'A' AND C.CODPESSOA IN (%1, %2)")
                         .arg(clients[0])
                         .arg(clients[1]));
        q.open();
        for (; !q.eof(); q.next()) {
            const QList<receivables::Slip> slips = book.slipsOf(q.field(0).asInteger());
            ASSERT_FALSE(slips.isEmpty());
            const receivables::Slip &slip = slips.first();
            ASSERT_TRUE(slip.current);
            expected << slip.barcode;
            const std::optional<QString> pix = book.pixOf(slip);
            ASSERT_TRUE(pix.has_value());
            expected << *pix;
        }
        q.close();
        tr.commit();
    }
    ASSERT_GE(expected.size(), 12); // at least three slips each, a barcode and a QR for each
    int barcodes = 0, payloads = 0;
    for (const QString &d : decoded) {
        if (d.size() == 44 && d.front().isDigit()) {
            ++barcodes;
        } else {
            ++payloads;
            ASSERT_GT(d.size(), 8) << d.toStdString();
            EXPECT_TRUE(d.startsWith(QStringLiteral("000201"))) << d.toStdString();
            EXPECT_EQ(d.right(4), collection::pixCrc(d.left(d.size() - 4).toUtf8())) << d.toStdString();
        }
    }
    EXPECT_EQ(barcodes, payloads);
    decoded.sort();
    expected.sort();
    EXPECT_EQ(decoded, expected);
}

// A decoder that is not ours reads what the engine prints: a page with the
// barcode of a bank slip and the PIX QR Code of the same instalment goes to
// PDF the normal way, is rasterised at 300 dpi (pdftoppm) and read by zbarimg.
#include "Fixtures.h"
#include "collection/BankLayouts.h"
#include "collection/BankSlip.h"
#include "collection/PixCode.h"
#include "reportengine/Render.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;
using namespace fixtures;

namespace {

struct Tool
{
    QString path;
    static Tool find(const char *name, const char *package)
    {
        Tool t {QStandardPaths::findExecutable(QString::fromLatin1(name))};
        if (t.path.isEmpty())
            ADD_FAILURE() << name << " is needed by this test and is not installed (Debian package " << package << ")";
        return t;
    }
};

// Runs a tool to its end; stdout, or the failure with its stderr.
QString runTool(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode) *exitCode = p.exitCode();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit)
        ADD_FAILURE() << program.toStdString() << " crashed: " << err.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Slip
{
    QString barcode;
    QString pix;
};

// One instalment, made by the collection rules for a bank's layout.
Slip slipOf(const QString &layout, const collection::BankAccount &account, qint64 nossoNumero, qint64 cents,
            const QDate &due)
{
    using namespace collection;
    const BankLayout *bank = bankLayout(layout);
    EXPECT_NE(bank, nullptr) << layout.toStdString();
    if (!bank) return {};
    auto free = freeField(*bank, account, nossoNumero);
    EXPECT_TRUE(free.ok()) << free.refusal().message.toStdString();
    if (!free.ok()) return {};
    auto code = barcode(bank->code, due, cents, *free);
    EXPECT_TRUE(code.ok()) << code.refusal().message.toStdString();
    auto nn = nossoNumeroText(*bank, account, nossoNumero);
    EXPECT_TRUE(nn.ok());
    PixPayloadFields f;
    f.key = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");
    f.merchantName = QStringLiteral("Associação Vida Plena");
    f.merchantCity = QStringLiteral("São José");
    f.amountCents = cents;
    f.txid = nn.ok() ? pixTxid(*nn) : QString();
    auto pix = pixPayload(f);
    EXPECT_TRUE(pix.ok()) << pix.refusal().message.toStdString();
    return {code.ok() ? *code : QString(), pix.ok() ? *pix : QString()};
}

} // namespace

// Two slips, the demonstration layout's and a bank's, with the largest amount the barcode holds.
TEST(BarcodeDecode, ZbarReadsTheBarcodeAndTheQrCodeOfAPrintedPage)
{
    const Tool pdftoppm = Tool::find("pdftoppm", "poppler-utils");
    const Tool zbarimg = Tool::find("zbarimg", "zbar-tools");
    if (pdftoppm.path.isEmpty() || zbarimg.path.isEmpty()) return;
    using collection::BankAccount;
    const std::vector<Slip> slips = {
            slipOf(collection::kDemonstrationLayout,
                   BankAccount {QStringLiteral("1234"), QStringLiteral("56789"), {}, {}}, 4271, 15990,
                   QDate(2026, 12, 20)),
            slipOf(QStringLiteral("341"),
                   BankAccount {QStringLiteral("0057"), QStringLiteral("12345"), QStringLiteral("110"), {}}, 12345678,
                   99999999, QDate(2027, 1, 31)),
    };
    QStringList expected;
    for (const Slip &slip : slips) {
        ASSERT_EQ(slip.barcode.size(), 44);
        expected << slip.barcode << slip.pix;
    }

    ReportTemplate t = ReportTemplate::blank();
    t.pageHeader.reset();
    t.pageFooter.reset();
    t.data.pipeline = QStringLiteral("BOLETO");
    Element itf, qr;
    itf.kind = ElementKind::Itf;
    itf.name = QStringLiteral("Barras");
    itf.text = QStringLiteral("[BOLETO.CODIGO_BARRAS]");
    itf.rect = QRectF(0, 5, 113, 13);
    qr.kind = ElementKind::QrCode;
    qr.name = QStringLiteral("Pix");
    qr.text = QStringLiteral("[BOLETO.PIX]");
    qr.rect = QRectF(130, 0, 35, 35);
    t.data.detail = band(BandKind::Detail, 40, {itf, qr, text(QStringLiteral("[BOLETO.PIX]"), 0, 36, 190, 4)});
    MemoryPipeline pipe(
            QStringLiteral("BOLETO"),
            {{QStringLiteral("CODIGO_BARRAS"), FieldType::String, 44}, {QStringLiteral("PIX"), FieldType::String, 200}},
            {{slips[0].barcode, slips[0].pix}, {slips[1].barcode, slips[1].pix}});
    Engine engine(t, {&pipe});
    auto pages = engine.run();
    ASSERT_TRUE(pages->problems.isEmpty()) << pages->problems.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(pages->pages.size(), 1u);

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/h-barcode-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("slip.pdf"));
    writePdf(*pages, pdf);
    int rc = -1;
    runTool(pdftoppm.path,
            {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf,
             dir.filePath(QStringLiteral("page"))},
            &rc);
    ASSERT_EQ(rc, 0) << "pdftoppm failed";
    const QStringList pngs = QDir(dir.path()).entryList({QStringLiteral("page*.png")});
    ASSERT_EQ(pngs.size(), 1);
    const QString out = runTool(
            zbarimg.path,
            {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Si25.enable"), dir.filePath(pngs[0])},
            &rc);
    ASSERT_EQ(rc, 0) << "zbarimg read nothing";
    QStringList decoded = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    decoded.sort();
    expected.sort();
    EXPECT_EQ(decoded, expected) << out.toStdString();
}

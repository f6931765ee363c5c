// Report engine figures: a 10,000-row list with one group, group and grand
// totals and "Página X de Y" to PDF, against the same rows painted straight
// onto a QPdfWriter (the limit); time to the first preview page; peak memory
// at 2,000 pages; PDF bytes per page.
//   reportengine_bench [rows=10000] [pages for the memory run=2000, 0: none]
// Timings are noisy on a shared machine; instruction counts are not:
//   VELMORA_BENCH_ROUNDS=1 valgrind --tool=callgrind --collect-atstart=no build/bin/reportengine_bench 10000 0
// writes one profile for the engine's run and PDF ("engine") and one for the
// plain painting ("plain"); their totals give the ratio (scripts/reportengine-ratio).
#include "reportengine/Engine.h"
#include "reportengine/Expression.h"
#include "reportengine/Render.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <sys/resource.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
// Under callgrind, counts only the part measured, one profile each; elsewhere nothing.
#define BENCH_COUNT_BEGIN() CALLGRIND_TOGGLE_COLLECT
#define BENCH_COUNT_END(name) \
    do { \
        CALLGRIND_TOGGLE_COLLECT; \
        CALLGRIND_DUMP_STATS_AT(name); \
    } while (0)
#else
#define BENCH_COUNT_BEGIN()
#define BENCH_COUNT_END(name)
#endif

using namespace report;

namespace {

Element text(const QString &t, double x, double w, HAlign h = HAlign::Left)
{
    Element e;
    e.rect = QRectF(x, 0, w, 5);
    e.text = t;
    if (h != HAlign::Left) e.look.hAlign = h;
    return e;
}

Band band(BandKind k, double height, std::vector<Element> els)
{
    Band b;
    b.kind = k;
    b.height = height;
    b.elements = std::move(els);
    return b;
}

ReportTemplate listTemplate()
{
    ReportTemplate t;
    t.page.paper = Paper::A4;
    t.pageHeader = band(BandKind::PageHeader, 8, {text(QStringLiteral("Listagem de vendas"), 0, 120)});
    t.data.pipeline = QStringLiteral("V");
    t.data.header = band(BandKind::ColumnHeader, 6,
                         {text(QStringLiteral("Nome"), 0, 80), text(QStringLiteral("Cidade"), 80, 50),
                          text(QStringLiteral("Valor"), 150, 40, HAlign::Right)});
    t.data.header->repeatHeader = true;
    Group g;
    g.name = QStringLiteral("Cidade");
    g.expression = QStringLiteral("V.CIDADE");
    g.header = band(BandKind::GroupHeader, 6, {text(QStringLiteral("[V.CIDADE]"), 0, 120)});
    g.footer = band(BandKind::GroupFooter, 6,
                    {text(QStringLiteral("Total [V.CIDADE]"), 80, 60),
                     text(QStringLiteral("[Format('###,##0.00', Sum(V.VALOR, Group))]"), 150, 40, HAlign::Right)});
    t.data.groups.push_back(g);
    t.data.detail = band(BandKind::Detail, 5,
                         {text(QStringLiteral("[V.NOME]"), 0, 80), text(QStringLiteral("[V.CIDADE]"), 80, 50),
                          text(QStringLiteral("[V.VALOR]"), 150, 40, HAlign::Right)});
    t.data.detail.elements[2].format = QStringLiteral("###,##0.00");
    t.summary = band(BandKind::Summary, 8,
                     {text(QStringLiteral("Total geral"), 80, 60),
                      text(QStringLiteral("[Format('###,##0.00', Sum(V.VALOR, Report))]"), 150, 40, HAlign::Right)});
    t.pageFooter = band(BandKind::PageFooter, 6, {text(QStringLiteral("Página [Page] de [Pages]"), 0, 60)});
    return t;
}

void fill(MemoryPipeline &p, int rows)
{
    QList<QVariantList> data;
    data.reserve(rows);
    for (int i = 0; i < rows; ++i)
        data.append({QStringLiteral("Cidade %1").arg(i / 50, 4, 10, QLatin1Char('0')),
                     QStringLiteral("Cliente número %1").arg(i), 1000.0 + (i % 977) * 1.37});
    p.setRows(std::move(data));
}

// The limit: the same rows painted by hand, page count worked out beforehand.
qint64 plainQt(int rows, QByteArray &pdf)
{
    QElapsedTimer t;
    t.start();
    QBuffer buf(&pdf);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(1200);
    w.setPageLayout(pageLayout(PageSetup {}));
    QPainter p(&w);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(10);
    p.setFont(f);
    const double mm = 1200 / 25.4;
    const double top = 10, bottom = 287 - 6;
    // rows per page is fixed in this layout, so Y is known before painting
    auto layoutPages = [&](bool paint, int total) {
        int page = 1;
        double y = top;
        auto newPage = [&] {
            if (paint)
                p.drawText(QPointF(10 * mm, (bottom + 4) * mm), QStringLiteral("Página %1 de %2").arg(page).arg(total));
            if (paint) w.newPage();
            ++page;
            y = top;
            if (paint) {
                p.drawText(QPointF(10 * mm, (y + 4) * mm), QStringLiteral("Listagem de vendas"));
                p.drawText(QPointF(10 * mm, (y + 12) * mm), QStringLiteral("Nome"));
            }
            y += 14;
        };
        if (paint) {
            p.drawText(QPointF(10 * mm, (y + 4) * mm), QStringLiteral("Listagem de vendas"));
            p.drawText(QPointF(10 * mm, (y + 12) * mm), QStringLiteral("Nome"));
        }
        y += 14;
        QString city;
        double groupSum = 0, grand = 0;
        for (int i = 0; i < rows; ++i) {
            QString c = QStringLiteral("Cidade %1").arg(i / 50, 4, 10, QLatin1Char('0'));
            double v = 1000.0 + (i % 977) * 1.37;
            if (c != city) {
                if (!city.isEmpty()) {
                    if (y + 6 > bottom) newPage();
                    if (paint)
                        p.drawText(QPointF(160 * mm, (y + 4) * mm),
                                   formatNumber(QStringLiteral("###,##0.00"), groupSum));
                    y += 6;
                }
                city = c;
                groupSum = 0;
                if (y + 6 > bottom) newPage();
                if (paint) p.drawText(QPointF(10 * mm, (y + 4) * mm), c);
                y += 6;
            }
            if (y + 5 > bottom) newPage();
            if (paint) {
                p.drawText(QPointF(10 * mm, (y + 4) * mm), QStringLiteral("Cliente número %1").arg(i));
                p.drawText(QPointF(90 * mm, (y + 4) * mm), c);
                p.drawText(QPointF(160 * mm, (y + 4) * mm), formatNumber(QStringLiteral("###,##0.00"), v));
            }
            y += 5;
            groupSum += v;
            grand += v;
        }
        if (paint) p.drawText(QPointF(160 * mm, (y + 4) * mm), formatNumber(QStringLiteral("###,##0.00"), grand));
        if (paint)
            p.drawText(QPointF(10 * mm, (bottom + 4) * mm), QStringLiteral("Página %1 de %2").arg(page).arg(total));
        return page;
    };
    int pages = layoutPages(false, 0);
    layoutPages(true, pages);
    p.end();
    return t.nsecsElapsed();
}

double rssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(1).toDouble() * 4096 / 1048576.0;
}

long peakKb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 10000;
    const int memPages = argc > 2 ? atoi(argv[2]) : 2000;
    const ReportTemplate tpl = listTemplate();
    MemoryPipeline v(QStringLiteral("V"), {{QStringLiteral("CIDADE"), FieldType::String, 30},
                                           {QStringLiteral("NOME"), FieldType::String, 40},
                                           {QStringLiteral("VALOR"), FieldType::Currency, 0}});
    fill(v, rows);

    // Warm the font caches once, as a running program has.
    {
        Engine warm(tpl, {&v});
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        writePdf(*warm.run(), &buf);
    }

    // 1 and 2, alternated three times; the best of each counts (the machine is shared).
    qint64 layoutNs = 0, engineNs = 0, plainNs = 0;
    std::shared_ptr<PreparedReport> r;
    QByteArray pdf, plainPdf;
    const int rounds = qEnvironmentVariableIsSet("VELMORA_BENCH_ROUNDS")
                               ? qMax(1, qEnvironmentVariableIntValue("VELMORA_BENCH_ROUNDS"))
                               : 3;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        BENCH_COUNT_BEGIN();
        Engine e(tpl, {&v});
        r = e.run();
        const qint64 lay = t.nsecsElapsed();
        if (qEnvironmentVariableIsSet("BENCH_DEBUG")) std::printf("round %d: %zu pages\n", round, r->pages.size());
        pdf.clear();
        {
            QBuffer buf(&pdf);
            buf.open(QIODevice::WriteOnly);
            writePdf(*r, &buf);
        }
        const qint64 all = t.nsecsElapsed();
        BENCH_COUNT_END("engine");
        if (round == 0 || all < engineNs) {
            engineNs = all;
            layoutNs = lay;
        }
        plainPdf.clear();
        BENCH_COUNT_BEGIN();
        const qint64 plain = plainQt(rows, plainPdf);
        BENCH_COUNT_END("plain");
        if (round == 0 || plain < plainNs) plainNs = plain;
    }
    const int pages = int(r->pages.size());
    QElapsedTimer t;

    // 3. First page of the preview: from the start of the run until page 1 is painted on screen.
    t.start();
    Engine first(tpl, {&v});
    qint64 firstNs = 0;
    first.setPageCallback([&](const PreparedReport &rep, int) {
        QImage shown = renderPage(rep, 0, 96);
        firstNs = t.nsecsElapsed();
        return false; // the preview would go on; the figure is taken
    });
    first.run();

    std::printf("rows %d, pages %d\n", rows, pages);
    std::printf("engine: layout %.0f ms, layout+PDF %.0f ms, %.0f pages/s\n", layoutNs / 1e6, engineNs / 1e6,
                pages / (engineNs / 1e9));
    std::printf("plain QPdfWriter: %.0f ms  -> engine/plain = %.2fx\n", plainNs / 1e6,
                double(engineNs) / double(plainNs));
    std::printf("first preview page: %.0f ms\n", firstNs / 1e6);
    std::printf("PDF: %lld bytes, %.0f bytes/page (plain Qt: %.0f bytes/page)\n", (long long)pdf.size(),
                double(pdf.size()) / pages, double(plainPdf.size()) / pages);

    // 4. Peak memory with the prepared pages of a large run and its PDF.
    if (memPages > 0) {
        const int perPage = rows / qMax(1, pages);
        r.reset();
        fill(v, int(double(rows) * memPages / pages * 1.01) + perPage);
        const double before = rssMb();
        Engine big(tpl, {&v});
        auto rb = big.run();
        std::printf("memory run: prepared pages take %.1f MB (input rows and the rest before the run: %.1f MB)\n",
                    rssMb() - before, before);
        QByteArray bigPdf;
        QBuffer buf(&bigPdf);
        buf.open(QIODevice::WriteOnly);
        writePdf(*rb, &buf);
        std::printf("memory run: %zu pages, PDF %lld bytes (%.0f bytes/page), peak RSS %.1f MB\n", rb->pages.size(),
                    (long long)bigPdf.size(), double(bigPdf.size()) / double(rb->pages.size()), peakKb() / 1024.0);
    }
    return 0;
}

// Runs of the engine: totals and their scopes, late-bound values, pagination,
// master-detail, columns, text pipelines, and PDF/printer output of the same pages.
#include "reportengine/Expression.h"
#include "Fixtures.h"
#include "reportengine/Render.h"
#include "reportengine/Reporter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace report;
using namespace fixtures;

namespace {

// Sales grouped by city: group sizes chosen so groups cross pages.
struct Sales
{
    MemoryPipeline pipe {QStringLiteral("V"),
                         {{QStringLiteral("CIDADE"), FieldType::String, 30},
                          {QStringLiteral("NOME"), FieldType::String, 40},
                          {QStringLiteral("VALOR"), FieldType::Currency, 0}}};
    std::vector<std::pair<QString, std::vector<double>>> groups;
    explicit Sales(std::vector<int> sizes)
    {
        int n = 0;
        for (size_t g = 0; g < sizes.size(); ++g) {
            QString city = QStringLiteral("Cidade%1").arg(QChar(char16_t(u'A' + g)));
            groups.push_back({city, {}});
            for (int i = 0; i < sizes[g]; ++i, ++n) {
                double v = 1000 + n * 1.25 + (n % 7) * 0.1;
                groups.back().second.push_back(v);
                pipe.addRow({city, QStringLiteral("Nome %1").arg(n), v});
            }
        }
    }
    double total() const
    {
        double t = 0;
        for (auto &g : groups)
            for (double v : g.second)
                t += v;
        return t;
    }
};

QString money(double v)
{
    return formatNumber(QStringLiteral("###,##0.00"), v);
}

ReportTemplate salesTemplate()
{
    ReportTemplate t;
    t.page.paper = Paper::A5;
    t.pageHeader = band(BandKind::PageHeader, 8, {text(QStringLiteral("Vendas por cidade"), 0, 0, 100, 6)});
    t.title =
            band(BandKind::Title, 8,
                 {text(QStringLiteral("Total no título: [Format('###,##0.00', Sum(V.VALOR, Report))]"), 0, 0, 120, 6)});
    t.data.pipeline = QStringLiteral("V");
    Group g;
    g.name = QStringLiteral("PorCidade");
    g.expression = QStringLiteral("[V.CIDADE]");
    g.header =
            band(BandKind::GroupHeader, 7,
                 {text(QStringLiteral("[V.CIDADE] total [Format('###,##0.00', Sum(V.VALOR, Group))]"), 0, 0, 120, 6)});
    g.footer = band(BandKind::GroupFooter, 7,
                    {text(QStringLiteral("Fim [V.CIDADE]: [Sum(V.VALOR, Group)]"), 0, 0, 80, 6),
                     text(QStringLiteral("[Count(Group)] vendas"), 80, 0, 40, 6)});
    g.footer->elements[0].format = QStringLiteral("###,##0.00");
    t.data.groups.push_back(g);
    t.data.detail =
            band(BandKind::Detail, 5, {text(QStringLiteral("[V.NOME];[Format('0.00', V.VALOR)]"), 0, 0, 100, 5)});
    t.summary = band(BandKind::Summary, 8,
                     {text(QStringLiteral("Total geral [Format('###,##0.00', Sum(V.VALOR, Report))]"), 0, 0, 120, 6)});
    t.pageFooter =
            band(BandKind::PageFooter, 12,
                 {text(QStringLiteral("Página [Page] de [Pages]"), 0, 0, 60, 5),
                  text(QStringLiteral("Soma da página [Format('###,##0.00', Sum(V.VALOR, Page))]"), 0, 6, 120, 5)});
    return t;
}

std::shared_ptr<PreparedReport> runReport(const ReportTemplate &t, std::vector<Pipeline *> pipes)
{
    Engine e(t, std::move(pipes));
    e.setNow(QDateTime(QDate(2026, 12, 9), QTime(10, 30)));
    return e.run();
}

} // namespace

TEST(Layout, TotalsInHeadersFootersTitlePageFootersAndPageOfPages)
{
    Sales s({5, 37, 1, 50, 27});
    ReportTemplate t = salesTemplate();
    auto r = runReport(t, {&s.pipe});
    ASSERT_TRUE(r->complete);
    const int pages = int(r->pages.size());
    ASSERT_GT(pages, 3);
    QStringList all = allLines(*r);
    for (auto &[city, values] : s.groups) {
        double sum = 0;
        for (double v : values)
            sum += v;
        EXPECT_TRUE(all.contains(QStringLiteral("%1 total %2").arg(city, money(sum)))) << city.toStdString();
        qsizetype footer = all.indexOf(QStringLiteral("Fim %1: %2").arg(city, money(sum)));
        ASSERT_GE(footer, 0) << city.toStdString();
        EXPECT_EQ(all.value(footer + 1), QStringLiteral("%1 vendas").arg(values.size()));
    }
    EXPECT_TRUE(all.contains(QStringLiteral("Total geral %1").arg(money(s.total()))));
    EXPECT_TRUE(all.contains(QStringLiteral("Total no título: %1").arg(money(s.total()))));
    for (int p = 0; p < pages; ++p) {
        QStringList ls = lines(*r, p);
        EXPECT_TRUE(ls.contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages))) << p;
        double pageSum = 0;
        for (const QString &l : ls)
            if (l.startsWith(QLatin1String("Nome ")))
                pageSum += l.section(QLatin1Char(';'), 1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        EXPECT_TRUE(ls.contains(QStringLiteral("Soma da página %1").arg(money(pageSum)))) << "page " << p + 1;
    }
    // Every row once, in order.
    int expect = 0;
    for (const QString &l : all)
        if (l.startsWith(QLatin1String("Nome "))) {
            EXPECT_EQ(l.section(QLatin1Char(';'), 0, 0), QStringLiteral("Nome %1").arg(expect++));
        }
    EXPECT_EQ(expect, s.pipe.rowCount());
}

TEST(Layout, RowsNeverOverlapThePageFooterAndHeadersRepeatWhenAsked)
{
    Sales s({150});
    for (bool repeat : {false, true}) {
        ReportTemplate t = salesTemplate();
        t.data.header = band(BandKind::ColumnHeader, 6, {text(QStringLiteral("Nome;Valor"), 0, 0, 100, 5)});
        t.data.header->repeatHeader = repeat;
        t.data.groups[0].repeatHeader = repeat;
        auto r = runReport(t, {&s.pipe});
        const double limit = t.page.printableRect().bottom() - t.pageFooter->height;
        int withHeader = 0, withGroupHeader = 0;
        for (int p = 0; p < int(r->pages.size()); ++p) {
            for (const Primitive &item : r->pages[size_t(p)].items)
                if (!item.lines.empty() && item.lines[0].text.startsWith(QLatin1String("Nome "))) {
                    EXPECT_LE(item.rect.bottom(), limit + 1e-6) << "page " << p + 1;
                }
            QStringList ls = lines(*r, p);
            if (ls.contains(QStringLiteral("Nome;Valor"))) ++withHeader;
            if (ls.contains(QStringLiteral("CidadeA total %1").arg(money(s.total())))) ++withGroupHeader;
        }
        ASSERT_GT(r->pages.size(), 2u);
        EXPECT_EQ(withHeader, repeat ? int(r->pages.size()) : 1);
        // The group holds every row; with the repeat its header (with its total) opens every page.
        EXPECT_EQ(withGroupHeader, repeat ? int(r->pages.size()) : 1);
    }
}

TEST(Layout, ABandTallerThanAPageIsSplitAndTheRunGoesOn)
{
    QStringList ws;
    for (int i = 0; i < 900; ++i)
        ws << QStringLiteral("palavra%1").arg(i);
    MemoryPipeline p(QStringLiteral("T"), {{QStringLiteral("TEXTO"), FieldType::Memo, 0}},
                     {{ws.join(QLatin1Char(' '))}, {QStringLiteral("depois")}});
    ReportTemplate t;
    t.page.paper = Paper::A5;
    t.data.pipeline = QStringLiteral("T");
    Element e = text(QStringLiteral("[T.TEXTO]"), 0, 0, 100, 5);
    e.canGrow = true;
    t.data.detail = band(BandKind::Detail, 6, {e});
    // A fixed band higher than the page must not stall the run either.
    Element frame;
    frame.kind = ElementKind::Rect;
    frame.rect = QRectF(0, 0, 50, 400);
    t.summary = band(BandKind::Summary, 400, {frame, text(QStringLiteral("fim"), 0, 0, 20, 5)});
    t.summary->canGrow = false;
    auto r = runReport(t, {&p});
    ASSERT_TRUE(r->complete);
    QStringList all = allLines(*r);
    QString joined = all.join(QLatin1Char(' '));
    EXPECT_TRUE(joined.startsWith(ws.join(QLatin1Char(' ')) + QStringLiteral(" depois")))
            << "all words, in order, once";
    EXPECT_GT(pageOf(*r, QStringLiteral("palavra899")), pageOf(*r, QStringLiteral("palavra0")));
    EXPECT_TRUE(all.contains(QStringLiteral("fim")));
    const QRectF area = t.page.printableRect();
    for (const PreparedPage &pg : r->pages)
        for (const Primitive &item : pg.items)
            for (const TextLine &l : item.lines) {
                EXPECT_LE(l.y, area.bottom());
            }
}

TEST(Layout, KeepTogetherMovesWholeGroupsAndBandsToTheNextPage)
{
    Sales s({9, 9, 9, 9, 9, 9, 9, 9});
    auto groupsSplit = [&](const PreparedReport &r) {
        int split = 0;
        for (auto &[city, values] : s.groups)
            if (pageOf(r, city + QStringLiteral(" total")) != pageOf(r, QStringLiteral("Fim ") + city)) ++split;
        return split;
    };
    ReportTemplate t = salesTemplate();
    auto loose = runReport(t, {&s.pipe});
    ASSERT_GT(groupsSplit(*loose), 0) << "the data must make groups cross pages";
    // Even without keep-together a group header is never the last thing on a page,
    // whatever the sizes of the groups.
    for (int size = 1; size <= 12; ++size) {
        Sales sized(std::vector<int>(10, size));
        auto r = runReport(t, {&sized.pipe});
        for (int page = 0; page + 1 < int(r->pages.size()); ++page) {
            QStringList ls = lines(*r, page);
            ls.removeIf([](const QString &l) {
                return l.startsWith(QStringLiteral("Página")) || l.startsWith(QLatin1String("Soma"));
            });
            ASSERT_FALSE(ls.isEmpty());
            EXPECT_FALSE(ls.last().contains(QLatin1String(" total ")))
                    << "groups of " << size << ": page " << page + 1 << " ends with " << ls.last().toStdString();
        }
    }
    t.data.groups[0].keepTogether = true;
    auto kept = runReport(t, {&s.pipe});
    EXPECT_EQ(groupsSplit(*kept), 0);
    EXPECT_EQ(allLines(*kept).filter(QStringLiteral("Nome ")).size(), s.pipe.rowCount());

    // A grown band with keepTogether is not cut; without it, it is.
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("linha%1").arg(i);
    MemoryPipeline p(QStringLiteral("T"), {{QStringLiteral("TEXTO"), FieldType::Memo, 0}});
    for (int i = 0; i < 30; ++i)
        p.addRow({i % 10 == 9 ? many.join(QLatin1Char('\n')) : QStringLiteral("curta%1").arg(i)});
    ReportTemplate k;
    k.page.paper = Paper::A5;
    k.data.pipeline = QStringLiteral("T");
    Element e = text(QStringLiteral("[T.TEXTO]"), 0, 0, 100, 5);
    e.canGrow = true;
    k.data.detail = band(BandKind::Detail, 6, {e});
    for (bool keep : {false, true}) {
        k.data.detail.keepTogether = keep;
        auto r = runReport(k, {&p});
        int cut = 0;
        for (int page = 0; page + 1 < int(r->pages.size()); ++page) {
            QStringList ls = lines(*r, page);
            if (!ls.isEmpty() && ls.last().startsWith(QLatin1String("linha")) && ls.last() != QLatin1String("linha11"))
                ++cut;
        }
        if (keep) {
            EXPECT_EQ(cut, 0);
        } else {
            EXPECT_GT(cut, 0);
        }
    }
}

TEST(Layout, MasterDetailPrintsEachMastersOwnRows)
{
    MemoryPipeline clients(
            QStringLiteral("CLIENTES"),
            {{QStringLiteral("CODPESSOA"), FieldType::Integer, 0}, {QStringLiteral("NOME"), FieldType::String, 40}},
            {{1, QStringLiteral("Ana")}, {2, QStringLiteral("Bruno")}, {3, QStringLiteral("Carla")}});
    // Detail rows out of order: the link selects by value, not by position.
    MemoryPipeline parcels(QStringLiteral("Parcelas"),
                           {{QStringLiteral("CODPESSOA"), FieldType::Integer, 0},
                            {QStringLiteral("NR"), FieldType::Integer, 0},
                            {QStringLiteral("VALOR"), FieldType::Float, 0}},
                           {{3, 1, 10.0}, {1, 1, 20.0}, {3, 2, 30.0}, {1, 2, 40.0}, {1, 3, 50.0}});
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("CLIENTES");
    t.data.detail = band(BandKind::Detail, 6, {text(QStringLiteral("Cliente [CLIENTES.NOME]"), 0, 0, 80, 5)});
    DataSection sub;
    sub.pipeline = QStringLiteral("Parcelas");
    sub.masterFields = sub.detailFields = QStringLiteral("CODPESSOA");
    sub.header = band(BandKind::ColumnHeader, 5, {text(QStringLiteral("Parcelas de [CLIENTES.NOME]"), 5, 0, 80, 5)});
    sub.detail = band(BandKind::Detail, 5,
                      {text(QStringLiteral("[Parcelas.NR]: [Format('0.00', Parcelas.VALOR)]"), 10, 0, 60, 5)});
    sub.footer =
            band(BandKind::ColumnFooter, 5, {text(QStringLiteral("soma [Sum(Parcelas.VALOR, Group)]"), 10, 0, 60, 5)});
    t.data.subDetails.push_back(sub);
    Group g;
    g.name = QStringLiteral("PorCliente");
    g.expression = QStringLiteral("CLIENTES.CODPESSOA");
    t.data.groups.push_back(g);
    t.summary = band(
            BandKind::Summary, 6,
            {text(QStringLiteral("Total [Format('0.00', Sum(Parcelas.VALOR, Report))] em [Count(Parcelas.NR, Report)]"),
                  0, 0, 80, 5)});
    auto r = runReport(t, {&clients, &parcels});
    const QStringList expected {
            QStringLiteral("Cliente Ana"),      QStringLiteral("Parcelas de Ana"), QStringLiteral("1: 20,00"),
            QStringLiteral("2: 40,00"),         QStringLiteral("3: 50,00"),        QStringLiteral("soma 110"),
            QStringLiteral("Cliente Bruno"),    QStringLiteral("Cliente Carla"),   QStringLiteral("Parcelas de Carla"),
            QStringLiteral("1: 10,00"),         QStringLiteral("2: 30,00"),        QStringLiteral("soma 40"),
            QStringLiteral("Total 150,00 em 5")};
    EXPECT_EQ(allLines(*r), expected);
}

TEST(Layout, MoneyTotalsAreExactAndShownAsACalculatorDoes)
{
    // 0,005 + 1,2 is 1.2049999999999998 in doubles, which would show 1,20; held exactly it is
    // 1,205 and shows 1,21. Rows show half away from zero from their decimal form.
    const struct
    {
        std::vector<double> values;
        QStringList rows;
        QString total, average;
    } cases[] = {
            {{0.005, 1.2}, {"0,01", "1,20"}, "1,21", "0,6025"},
            {{34.875, 2.675, 10.045, 1000.005}, {"34,88", "2,68", "10,05", "1.000,01"}, "1.047,60", "261,9"},
            {{-2.675, -0.005, -1.2}, {"-2,68", "-0,01", "-1,20"}, "-3,88", "-1,2933"},
            {{0.035, 0.3}, {"0,04", "0,30"}, "0,34", "0,1675"},
            // held at four decimals half to even: 0,0002 + 0,0001; the average 0,00015 goes to 0,0002
            {{0.00015, 0.00010}, {"0,00", "0,00"}, "0,00", "0,0002"},
    };
    for (const auto &c : cases) {
        MemoryPipeline m(QStringLiteral("M"), {{QStringLiteral("VALOR"), FieldType::Currency, 0}});
        for (double v : c.values)
            m.addRow({v});
        ReportTemplate t;
        t.data.pipeline = QStringLiteral("M");
        t.data.detail =
                band(BandKind::Detail, 6, {text(QStringLiteral("[Format('###,##0.00', M.VALOR)]"), 0, 0, 80, 5)});
        t.summary = band(BandKind::Summary, 12,
                         {text(QStringLiteral("Total [Format('###,##0.00', Sum(M.VALOR, Report))]"), 0, 0, 80, 5),
                          text(QStringLiteral("Media [Avg(M.VALOR, Report)]"), 0, 6, 80, 5)});
        auto r = runReport(t, {&m});
        QStringList expected = c.rows;
        expected << QStringLiteral("Total ") + c.total << QStringLiteral("Media ") + c.average;
        EXPECT_EQ(allLines(*r), expected) << c.rows.join(u' ').toStdString();
    }
}

TEST(Layout, AnEmptyMainPipelinePrintsNoPagesWhenTheReportSaysSo)
{
    // Counts opens and closes: a run that stops early must still close what it opened.
    struct Counted : MemoryPipeline
    {
        using MemoryPipeline::MemoryPipeline;
        int opened = 0, closed = 0;
        void open() override { ++opened; }
        void close() override { ++closed; }
    };
    struct Case
    {
        int masterRows;
        bool printWhenEmpty;
        bool withPipeline;
        QStringList printed;
    };
    const QStringList headerOnly {QStringLiteral("Clientes"), QStringLiteral("Total 0"),
                                  QStringLiteral("Página 1 de 1")};
    const Case cases[] = {
            {0, true, true, headerOnly}, // as before: a page of headers and totals
            {0, false, true, {}}, // no pages at all
            {2,
             false,
             true,
             {QStringLiteral("Clientes"), QStringLiteral("Cliente 1"), QStringLiteral("Parcela de 1"),
              QStringLiteral("Cliente 2"), QStringLiteral("Total 2"), QStringLiteral("Página 1 de 1")}},
            {0,
             false,
             false,
             {QStringLiteral("Clientes"), QStringLiteral("Sem dados"), QStringLiteral("Total 0"),
              QStringLiteral("Página 1 de 1")}}, // no pipeline: the detail prints once
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.masterRows << " rows, printWhenEmpty " << c.printWhenEmpty);
        Counted master(QStringLiteral("CLIENTES"), {{QStringLiteral("COD"), FieldType::Integer, 0}});
        for (int i = 1; i <= c.masterRows; ++i)
            master.addRow({i});
        Counted parcels(QStringLiteral("PARCELAS"), {{QStringLiteral("COD"), FieldType::Integer, 0}},
                        {{1}}); // only client 1 has one
        ReportTemplate t;
        t.printWhenEmpty = c.printWhenEmpty;
        t.pageHeader = band(BandKind::PageHeader, 6, {text(QStringLiteral("Clientes"), 0, 0, 60, 5)});
        t.pageFooter = band(BandKind::PageFooter, 6, {text(QStringLiteral("Página [Page] de [Pages]"), 0, 0, 60, 5)});
        if (c.withPipeline) {
            t.data.pipeline = QStringLiteral("CLIENTES");
            t.data.detail = band(BandKind::Detail, 5, {text(QStringLiteral("Cliente [CLIENTES.COD]"), 0, 0, 60, 5)});
            DataSection sub; // an empty detail of a master that has rows never stops the report
            sub.pipeline = QStringLiteral("PARCELAS");
            sub.masterFields = sub.detailFields = QStringLiteral("COD");
            sub.detail = band(BandKind::Detail, 5, {text(QStringLiteral("Parcela de [PARCELAS.COD]"), 5, 0, 60, 5)});
            t.data.subDetails.push_back(sub);
            t.summary = band(BandKind::Summary, 6, {text(QStringLiteral("Total [Count(Report)]"), 0, 0, 60, 5)});
        } else {
            t.data.detail = band(BandKind::Detail, 5, {text(QStringLiteral("Sem dados"), 0, 0, 60, 5)});
            t.summary = band(BandKind::Summary, 6, {text(QStringLiteral("Total 0"), 0, 0, 60, 5)});
        }
        auto r = runReport(t, {&master, &parcels});
        EXPECT_TRUE(r->complete);
        QStringList got = allLines(*r);
        got.removeAll(QString());
        EXPECT_EQ(got.join(QLatin1Char('|')).toStdString(), c.printed.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(r->pages.empty(), c.printed.isEmpty());
        EXPECT_EQ(master.opened, master.closed);
        EXPECT_EQ(parcels.opened, parcels.closed);

        // The program's print command: no pages, no print dialog and no job.
        Reporter host;
        host.setReportTemplate(t);
        host.addPipeline(&master);
        host.addPipeline(&parcels);
        host.setDeviceType(QStringLiteral("Printer"));
        int dialogs = 0;
        host.printDialog = [&](QPrinter &) {
            ++dialogs;
            return false;
        };
        host.print();
        EXPECT_EQ(dialogs, c.printed.isEmpty() ? 0 : 1);
    }
}

TEST(Layout, LabelsRunAcrossColumnsThenDown)
{
    MemoryPipeline p(QStringLiteral("E"), {{QStringLiteral("N"), FieldType::Integer, 0}});
    for (int i = 0; i < 7; ++i)
        p.addRow({i});
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("E");
    t.data.detail = band(BandKind::Detail, 30, {text(QStringLiteral("Etiqueta [E.N]"), 2, 2, 50, 5)});
    t.data.detail.columns = 3;
    t.data.detail.columnSpacing = 5;
    t.summary = band(BandKind::Summary, 6, {text(QStringLiteral("fim"), 0, 0, 50, 5)});
    auto r = runReport(t, {&p});
    std::map<int, QPointF> at;
    double summaryY = 0;
    for (const Primitive &item : r->pages[0].items) {
        if (item.lines.empty()) continue;
        if (item.lines[0].text == QLatin1String("fim"))
            summaryY = item.rect.top();
        else
            at[item.lines[0].text.section(QLatin1Char(' '), 1).toInt()] = item.rect.topLeft();
    }
    ASSERT_EQ(at.size(), 7u);
    const double colW = (t.page.printableRect().width() - 2 * 5) / 3;
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(at[i].x(), t.page.marginLeft + 2 + (i % 3) * (colW + 5), 1e-6) << i;
        EXPECT_NEAR(at[i].y(), t.page.marginTop + 2 + (i / 3) * 30, 1e-6) << i;
    }
    EXPECT_NEAR(summaryY, t.page.marginTop + 3 * 30, 1e-6) << "the summary follows the last row of labels";
}

TEST(TextPipeline, OneLineSplitOnCommasOrSemicolons)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Exporta.txt"));
    TextPipeline::writeLine(file, QStringLiteral("Terça-Feira, 8 de Dezembro de 2026"));
    TextPipeline::writeLine(file, QStringLiteral("Quarta-Feira, 9 de Dezembro de 2026"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QStringLiteral("Quarta-Feira, 9 de Dezembro de 2026\r\n").toUtf8()) << "rewritten, one line";
    f.close();

    TextPipeline data(QStringLiteral("Data"));
    data.setFileName(file);
    TextPipeline semi(QStringLiteral("PipeText1"), QLatin1Char(';'));
    const QString file2 = dir.filePath(QStringLiteral("dois.txt"));
    TextPipeline::writeLine(file2, QStringLiteral("um; dois, ainda dois ;três;quatro"));
    semi.setFileName(file2);
    ReportTemplate t;
    t.data.detail =
            band(BandKind::Detail, 20,
                 {text(QStringLiteral("<[Data.Dados]>|<[Data.Dados1]>|<[Data.Dados2]>"), 0, 0, 150, 5),
                  text(QStringLiteral("<[PipeText1.Dados]>|<[PipeText1.Dados1]>|<[PipeText1.Dados2]>"), 0, 6, 150, 5)});
    auto r = runReport(t, {&data, &semi});
    EXPECT_EQ(allLines(*r), (QStringList {QStringLiteral("<Quarta-Feira>|<9 de Dezembro de 2026>|<>"),
                                          QStringLiteral("<um>|<dois, ainda dois>|<três;quatro>")}));
    EXPECT_EQ(data.split(QStringLiteral("\"a, b\",c")), (QStringList {QStringLiteral("a, b"), QStringLiteral("c")}));

    TextPipeline missing(QStringLiteral("Data"));
    missing.setFileName(dir.filePath(QStringLiteral("nao-existe.txt")));
    // A pipeline the template does not use is left alone, even when it could not be opened.
    ReportTemplate other;
    other.data.detail = band(BandKind::Detail, 6, {text(QStringLiteral("só texto"), 0, 0, 50, 5)});
    EXPECT_EQ(allLines(*runReport(other, {&missing})), QStringList {QStringLiteral("só texto")});
    try {
        runReport(t, {&missing, &semi});
        ADD_FAILURE() << "ran without its file";
    } catch (const RunError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nao-existe.txt"))) << e.what();
    }
}

TEST(Layout, MistakesInTheTemplateNameTheElement)
{
    MemoryPipeline p(QStringLiteral("V"), {{QStringLiteral("A"), FieldType::String, 0}}, {{QStringLiteral("x")}});
    struct Case
    {
        QString text;
        QString expected;
    };
    const Case cases[] = {
            {QStringLiteral("[V.NAOHA]"), QStringLiteral("NAOHA")},
            {QStringLiteral("[X.A]"), QStringLiteral("Pipeline \"X\" não existe")},
            {QStringLiteral("[Sum(V.A, Group)]"), QStringLiteral("fora de um grupo")},
            {QStringLiteral("[1 +]"), QStringLiteral("Expressão inválida")},
    };
    for (const Case &c : cases) {
        ReportTemplate t;
        t.data.pipeline = QStringLiteral("V");
        Element e = text(c.text, 0, 0, 50, 5);
        e.name = QStringLiteral("Campo1");
        t.data.detail = band(BandKind::Detail, 6, {e});
        t.data.detail.name = QStringLiteral("Detalhe");
        try {
            runReport(t, {&p});
            ADD_FAILURE() << c.text.toStdString();
        } catch (const RunError &err) {
            EXPECT_TRUE(err.message().contains(c.expected)) << err.what();
            EXPECT_TRUE(err.message().contains(QStringLiteral("Campo1"))) << err.what();
        }
    }
}

TEST(TextMeasurer, LinesFitTheWidthAndKeepEveryCharacter)
{
    TextMeasurer m;
    std::vector<FontDef> fonts;
    const int f = m.fontIndex(FontDef {QStringLiteral("Liberation Sans"), 10}, fonts);
    EXPECT_EQ(m.fontIndex(FontDef {QStringLiteral("Liberation Sans"), 10}, fonts), f) << "one entry per font";
    struct Case
    {
        QString text;
        double width;
        bool wrap;
    };
    const Case cases[] = {
            {QStringLiteral("curto"), 50, true},
            {QStringLiteral("duas\nlinhas"), 50, true},
            {QStringLiteral("palavras que não cabem numa linha estreita de vinte milímetros"), 20, true},
            {QStringLiteral("Supercalifragilisticexpialidocious-e-mais-um-pouco"), 15, true},
            {QStringLiteral("muitos     espaços     entre    palavras    longas"), 25, true},
            {QStringLiteral("sem quebra mesmo sendo longo demais para a caixa"), 10, false},
            {QString(), 10, true},
    };
    for (const Case &c : cases) {
        QStringList lines = m.breakLines(f, c.text, c.width, c.wrap);
        ASSERT_FALSE(lines.isEmpty()) << c.text.toStdString();
        QString joined;
        for (const QString &l : lines) {
            if (c.wrap && l.size() > 1) {
                EXPECT_LE(m.width(f, l), c.width + 1e-9) << l.toStdString();
            }
            joined += l;
        }
        QString expected = c.text;
        expected.remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
        joined.remove(QLatin1Char(' '));
        EXPECT_EQ(joined, expected) << "nothing lost: " << c.text.toStdString();
        if (!c.wrap) {
            EXPECT_EQ(lines.size(), 1);
        }
    }
    EXPECT_EQ(m.breakLines(f, QStringLiteral("duas\nlinhas"), 50, true).size(), 2);
    EXPECT_GT(m.lineHeight(f), m.ascent(f));
    EXPECT_NEAR(m.lineHeight(f), 10 * 25.4 / 72 * 1.15, 0.3) << "about 1.15 em for this font";
}

TEST(Layout, JustifiedTextReachesBothEdgesExceptOnItsLastLine)
{
    ReportTemplate t;
    Element e =
            text(QStringLiteral("Os usuários deste sistema desenham os seus próprios relatórios, e o motor precisa ser "
                                "bom o bastante para que um pequeno escritório faça a ficha do cliente sozinho."),
                 0, 0, 70, 5);
    e.canGrow = true;
    e.look.hAlign = HAlign::Justify;
    t.data.detail = band(BandKind::Detail, 6, {e});
    auto r = runReport(t, {});
    ASSERT_EQ(r->pages[0].items.size(), 1u);
    const Primitive &p = r->pages[0].items[0];
    std::map<float, std::vector<const TextLine *>> rows;
    for (const TextLine &l : p.lines)
        rows[l.y].push_back(&l);
    ASSERT_GE(rows.size(), 3u);
    TextMeasurer m;
    std::vector<FontDef> fonts;
    const int f = m.fontIndex(r->fonts[0], fonts);
    const double right = p.rect.right() - 0.5;
    size_t row = 0;
    for (const auto &[y, words] : rows) {
        const TextLine *last = words.back();
        const double end = last->x + m.width(f, last->text);
        if (++row < rows.size())
            EXPECT_NEAR(end, right, 0.05) << "line " << row;
        else
            EXPECT_LT(end, right - 1) << "the last line stays left";
        EXPECT_NEAR(words.front()->x, p.rect.left() + 0.5, 1e-3);
    }
    EXPECT_EQ(words(r->pageText(0)), words(e.text));
}

// Text that does not fit its box says so: what shows ends in "…", on the one
// line of a name box as on the last line of a taller one, with wrapping on or
// off; a box that grows, or a text that fits, shows it all.
TEST(Layout, TextThatDoesNotFitEndsInAnEllipsis)
{
    const QString name = QStringLiteral("Raimundo André de Pinto Monteiro");
    struct Case
    {
        const char *what;
        QString text;
        double width, height;
        bool wrap, grow;
        int lines;
        bool cut;
    };
    const Case cases[] = {
            {"a name on one line", name, 40, 5, true, false, 1, true},
            {"a name on one line, no wrapping", name, 40, 5, false, false, 1, true},
            {"two lines, the rest left out", name + QStringLiteral(" da Silva Albuquerque Neto"), 32, 9, true, false, 2,
             true},
            {"a city", QStringLiteral("Jaboatão dos Guararapes"), 22, 5, true, false, 1, true},
            {"a box that grows", name, 40, 5, true, true, 2, false},
            {"a text that fits", QStringLiteral("Jaboatão"), 40, 5, true, false, 1, false},
            {"only blank lines left out", QStringLiteral("Natal\n\n"), 40, 5, true, false, 1, false},
            {"a second paragraph left out", QStringLiteral("Rua A, 10\nNatal"), 40, 5, true, false, 1, true},
            {"no wrapping, each wide line", QStringLiteral("Rua das Flores de Todos os Santos, 1234\nNatal"), 30, 5,
             false, true, 2, true},
    };
    TextMeasurer m;
    std::vector<FontDef> fonts;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReportTemplate t;
        Element e = text(c.text, 0, 0, c.width, c.height);
        e.wordWrap = c.wrap;
        e.canGrow = c.grow;
        t.data.detail = band(BandKind::Detail, c.height, {e});
        auto r = runReport(t, {});
        ASSERT_EQ(r->pages[0].items.size(), 1u);
        const Primitive &p = r->pages[0].items[0];
        const int f = m.fontIndex(r->fonts[0], fonts);
        QStringList shown;
        for (const TextLine &l : p.lines) {
            shown << l.text;
            EXPECT_LE(m.width(f, l.text), c.width - 1.0 + 1e-3) << l.text.toStdString() << ": inside the box";
        }
        EXPECT_EQ(shown.size(), c.lines) << shown.join(QLatin1Char('|')).toStdString();
        const QStringList marked = shown.filter(QStringLiteral("…"));
        if (c.cut) {
            ASSERT_FALSE(marked.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
            for (const QString &l : marked) {
                EXPECT_TRUE(l.endsWith(QStringLiteral("…")));
                EXPECT_TRUE(c.text.simplified().contains(l.chopped(1).trimmed()))
                        << l.toStdString() << ": the start of what was cut";
                EXPECT_GT(l.size(), 3) << "as much as fits, not the mark alone";
            }
        } else {
            EXPECT_TRUE(marked.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(words(shown.join(QLatin1Char(' '))), words(c.text));
        }
    }
}

// A second run over pipelines that a run is still reading (a preview asked for
// again while its pages come) is refused with a message; the first one goes on
// to its end with every row, and the pipelines are free again afterwards.
TEST(Layout, ASecondRunOverPipelinesInUseIsRefusedAndTheFirstEndsWhole)
{
    MemoryPipeline rows(QStringLiteral("L"), {{QStringLiteral("N"), FieldType::Integer, 0}});
    for (int i = 0; i < 300; ++i)
        rows.addRow({i});
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("L");
    t.data.detail = band(BandKind::Detail, 5, {text(QStringLiteral("Linha [L.N]"), 0, 0, 50, 5)});
    Engine outer(t, {&rows});
    QString refused;
    int pagesSeen = 0;
    outer.setPageCallback([&](const PreparedReport &, int) {
        if (pagesSeen++ == 0) {
            Engine inner(t, {&rows});
            try {
                inner.run();
            } catch (const RunError &e) {
                refused = e.message();
            }
        }
        return true;
    });
    auto r = outer.run();
    EXPECT_TRUE(refused.contains(QStringLiteral("\"L\""))) << refused.toStdString();
    const QStringList got = allLines(*r);
    ASSERT_EQ(got.size(), 300);
    EXPECT_EQ(got.front(), QStringLiteral("Linha 0"));
    EXPECT_EQ(got.back(), QStringLiteral("Linha 299"));
    EXPECT_GT(pagesSeen, 1);
    Engine after(t, {&rows});
    EXPECT_EQ(allLines(*after.run()).size(), 300);
}

// Lines are broken without shaping a text that is plainly short of its box;
// at the edge the decision is still the shaped width's, kerning ("11", "AV",
// "Tô") and accents included, for the fonts the templates use.
TEST(Layout, MeasuringWithoutShapingDecidesAsShapingDoes)
{
    const QStringList texts {QStringLiteral("Raimundo André de Pinto Monteiro"), QStringLiteral("11.111.111,11"),
                             QStringLiteral("AVATAR LTDA. WAVE VALE"),           QStringLiteral("Tô à toa, Yolanda"),
                             QStringLiteral("Jaboatão dos Guararapes"),          QStringLiteral("office fluffy affix"),
                             QStringLiteral("Ação • Coração — 1º/2ª"),           QStringLiteral("ÇÃO ÊÂÔ ýÿ Łódź")};
    TextMeasurer m;
    std::vector<FontDef> fonts;
    for (const char *family : {"Liberation Sans", "DejaVu Sans", "Liberation Serif"})
        for (bool bold : {false, true}) {
            FontDef def;
            def.family = QString::fromLatin1(family);
            def.size = 9;
            def.bold = bold;
            const int f = m.fontIndex(def, fonts);
            for (const QString &t : texts) {
                const double w = m.width(f, t);
                // Just inside, at, and just outside the shaped width, and far from it.
                for (double box : {w - 0.05, w + 0.001, w + 0.05, w * 0.5, w * 2}) {
                    const bool fits = w <= box;
                    EXPECT_EQ(m.breakLines(f, t, box, true).size() == 1, fits)
                            << family << (bold ? " bold: " : ": ") << t.toStdString() << " in " << box << " mm";
                    const QStringList cut = m.fitLines(f, t, box, false, 1);
                    ASSERT_EQ(cut.size(), 1);
                    EXPECT_EQ(cut[0] == t, fits) << family << ": " << t.toStdString() << " in " << box << " mm";
                }
            }
        }
}

TEST(Layout, PicturesFromTheDataAreKeptOncePerDistinctPicture)
{
    auto png = [](QColor c) {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(c);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return bytes;
    };
    const QByteArray red = png(Qt::red), blue = png(Qt::blue);
    MemoryPipeline cards(
            QStringLiteral("Carteirinha"),
            {{QStringLiteral("NOME"), FieldType::String, 0}, {QStringLiteral("FOTO"), FieldType::Image, 0}},
            {{QStringLiteral("a"), red},
             {QStringLiteral("b"), blue},
             {QStringLiteral("c"), red},
             {QStringLiteral("d"), QByteArray("não é imagem")},
             {QStringLiteral("e"), QVariant()},
             {QStringLiteral("f"), blue}});
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("Carteirinha");
    Element photo;
    photo.kind = ElementKind::Image;
    photo.rect = QRectF(0, 0, 20, 20);
    photo.text = QStringLiteral("[Carteirinha.FOTO]");
    photo.scale = ImageScale::Stretch;
    t.data.detail = band(BandKind::Detail, 25, {photo, text(QStringLiteral("[Carteirinha.NOME]"), 25, 0, 30, 5)});
    t.data.detail.columns = 2;
    auto r = runReport(t, {&cards});
    int pictures = 0;
    for (const Primitive &p : r->pages[0].items)
        if (p.kind == Primitive::Kind::Image) {
            ++pictures;
            EXPECT_EQ(p.rect.size(), QSizeF(20, 20));
        }
    EXPECT_EQ(pictures, 4) << "rows without a readable picture print none";
    EXPECT_EQ(r->images.size(), 2u);
    QImage page = renderPage(*r, 0, 50);
    const QPointF at = r->pages[0].items[0].rect.center();
    EXPECT_EQ(page.pixelColor(int(at.x() / 25.4 * 50), int(at.y() / 25.4 * 50)), QColor(Qt::red));
}

TEST(Output, PdfAndPrinterCarryTheSameSelectableTextAsThePreview)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    Sales s({20, 60});
    ReportTemplate t = salesTemplate();
    t.page.paper = Paper::Custom;
    t.page.orientation = Orientation::Landscape;
    t.page.width = 280;
    t.page.height = 240;
    auto r = runReport(t, {&s.pipe});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    writePdf(*r, pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(QStringLiteral("p.pdf"));
    printer.setOutputFileName(printed);
    printReport(*r, printer);
    for (const QString &file : {pdf, printed}) {
        QString info = run(QStringLiteral("pdfinfo"), {file});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(r->pages.size()))))
                << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+79[34](\\.\\d+)? x 680"))))
                << info.toStdString();
        QString fonts = run(QStringLiteral("pdffonts"), {file});
        EXPECT_FALSE(fonts.contains(QRegularExpression(QStringLiteral(" no  +(yes|no) +(yes|no) "))))
                << "every font embedded\n"
                << fonts.toStdString();
        for (int p = 0; p < int(r->pages.size()); ++p) {
            QString extracted = run(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-f"), QString::number(p + 1), QStringLiteral("-l"),
                                     QString::number(p + 1), file, QStringLiteral("-")});
            EXPECT_EQ(words(extracted), words(r->pageText(p))) << file.toStdString() << " page " << p + 1;
        }
    }
    QImage shown = renderPage(*r, 0, 96);
    EXPECT_EQ(shown.size(), QSize(qRound(280 / 25.4 * 96), qRound(240 / 25.4 * 96)));
}

// Membership cards: the clients' own band prints nothing, and the cards of
// different clients share a row; a band that prints closes the row.
TEST(Layout, CardsOfDifferentMastersShareARowOfColumns)
{
    MemoryPipeline clients(QStringLiteral("CLIENTES"), {{QStringLiteral("CODPESSOA"), FieldType::Integer, 0}},
                           {{1}, {2}, {3}});
    MemoryPipeline cards(
            QStringLiteral("Carteirinha"),
            {{QStringLiteral("CODPESSOA"), FieldType::Integer, 0}, {QStringLiteral("NOME"), FieldType::String, 40}},
            {{1, QStringLiteral("A1")},
             {2, QStringLiteral("B1")},
             {2, QStringLiteral("B2")},
             {3, QStringLiteral("C1")},
             {3, QStringLiteral("C2")}});
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("CLIENTES");
    t.data.detail = band(BandKind::Detail, 0);
    DataSection sub;
    sub.pipeline = QStringLiteral("Carteirinha");
    sub.masterFields = sub.detailFields = QStringLiteral("CODPESSOA");
    sub.detail = band(BandKind::Detail, 40, {text(QStringLiteral("Cartão [Carteirinha.NOME]"), 0, 0, 50, 5)});
    sub.detail.columns = 2;
    t.data.subDetails.push_back(sub);
    t.summary = band(BandKind::Summary, 6, {text(QStringLiteral("fim"), 0, 0, 50, 5)});
    for (bool invisibleMaster : {false, true}) {
        if (invisibleMaster) { // the same with a band that has a height but is not to be printed
            t.data.detail = band(BandKind::Detail, 8, {text(QStringLiteral("[CLIENTES.CODPESSOA]"), 0, 0, 50, 5)});
            t.data.detail.visibleWhen = QStringLiteral("false");
        }
        auto r = runReport(t, {&clients, &cards});
        std::map<QString, QPointF> at;
        for (const Primitive &item : r->pages[0].items)
            if (!item.lines.empty()) at[item.lines[0].text] = item.rect.topLeft();
        const double top = t.page.marginTop, left = t.page.marginLeft;
        const double colW = t.page.printableRect().width() / 2;
        const std::vector<std::tuple<QString, double, double>> expected {
                {QStringLiteral("Cartão A1"), left, top},      {QStringLiteral("Cartão B1"), left + colW, top},
                {QStringLiteral("Cartão B2"), left, top + 40}, {QStringLiteral("Cartão C1"), left + colW, top + 40},
                {QStringLiteral("Cartão C2"), left, top + 80}, {QStringLiteral("fim"), left, top + 120}};
        ASSERT_EQ(at.size(), expected.size()) << invisibleMaster;
        for (const auto &[name, x, y] : expected) {
            EXPECT_NEAR(at[name].x(), x, 1e-6) << name.toStdString() << invisibleMaster;
            EXPECT_NEAR(at[name].y(), y, 1e-6) << name.toStdString() << invisibleMaster;
        }
    }
}

// "Visible when" on elements and bands: decided row by row; a hidden band
// takes no room, a hidden element that may shrink gives its room to the ones below.
TEST(Layout, VisibleWhenHidesElementsAndBandsRowByRow)
{
    MemoryPipeline rows(QStringLiteral("P"),
                        {{QStringLiteral("NOME"), FieldType::String, 0},
                         {QStringLiteral("PAGO"), FieldType::String, 1},
                         {QStringLiteral("VALOR"), FieldType::Float, 0}},
                        {{QStringLiteral("Ana"), QStringLiteral("S"), 10.0},
                         {QStringLiteral("Bia"), QStringLiteral("N"), 0.0},
                         {QStringLiteral("Caio"), QStringLiteral("S"), 5.0}});
    ReportTemplate t;
    t.data.pipeline = QStringLiteral("P");
    Element paid = text(QStringLiteral("pago"), 0, 0, 30, 5);
    paid.visibleWhen = QStringLiteral("[P.PAGO] = 'S'");
    paid.canShrink = true;
    Element name = text(QStringLiteral("[P.NOME]"), 0, 5, 30, 5);
    Element value = text(QStringLiteral("[P.VALOR]"), 40, 0, 30, 5);
    value.visibleWhen = QStringLiteral("P.VALOR > 0");
    t.data.detail = band(BandKind::Detail, 10, {paid, name, value});
    t.data.detail.canGrow = true;
    t.summary = band(BandKind::Summary, 5, {text(QStringLiteral("fim"), 0, 0, 30, 5)});
    t.summary->visibleWhen = QStringLiteral("[Row] > 5");
    auto r = runReport(t, {&rows});
    EXPECT_EQ(allLines(*r).join(QLatin1Char('|')), QStringLiteral("pago|Ana|10|Bia|pago|Caio|5"));
    // Bia's name moved up into the room of the hidden "pago".
    for (const Primitive &item : r->pages[0].items) {
        if (!item.lines.empty() && item.lines[0].text == QLatin1String("Bia")) {
            EXPECT_NEAR(item.rect.top(), t.page.marginTop + 10, 1e-6);
        }
    }

    // A broken condition names its element; a total cannot decide.
    ReportTemplate bad = t;
    bad.data.detail.elements[2].visibleWhen = QStringLiteral("P.VALOR >");
    EXPECT_THROW(runReport(bad, {&rows}), RunError);
    bad.data.detail.elements[2].visibleWhen = QStringLiteral("Sum(P.VALOR, Report) > 0");
    try {
        runReport(bad, {&rows});
        ADD_FAILURE() << "a total decided";
    } catch (const RunError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("visível quando"))) << e.what();
    }
}

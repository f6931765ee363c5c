/*
 * Turns a report template and a set of data pipelines into a PreparedReport of pages that hold
 * positioned primitives. Impl first compiles the template into CSection, CBand and CElement trees:
 * it parses expressions, resolves styles and fonts, numbers each aggregate and notes which
 * pipelines are used. It then opens only those pipelines and walks the main section row by row
 * through its group levels and nested sections. Each band is laid out at its own origin and then
 * placed on pages, where it may be moved to a new page or split. Impl is also the EvalContext that
 * expressions read through, answering from curSection, curBand or resolving. Texts that need
 * values known only at the end are kept as Late entries and laid out again by resolveLates.
 */
#include "reportengine/Engine.h"

#include "reportengine/Expression.h"
#include "reportengine/elements/ElementKinds.h"

#include "money/Money.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Tolerance in millimetres for position comparisons, so that rounding does not push a band that
// fits exactly onto the next page.
constexpr double kEps = 1e-6;
constexpr double kPadH = 0.5; // mm inside a text box, left and right
// Millimetres inside a text box at top and bottom; used both for the lines that fit and for the
// height a growing text needs.
constexpr double kPadV = 0.2;
constexpr qsizetype kMaxProblems = 50; // a report of thousands of bad rows says the first ones

// Declared ahead because a compiled band points back to its section.
struct CSection;

// One element of the template, compiled once per run: its parsed text, its look with the style
// merged in, its font index and its visibility condition.
struct CElement
{
    // Points into Impl's own copy of the template, which lives as long as the run.
    const Element *el = nullptr;
    TextTemplate tpl;
    // True when the text has no expression; constText is then printed as it stands and is never
    // evaluated.
    bool constant = true;
    QString constText;
    // Index into the report's font list. It is set only for Text elements and stays -1 for the
    // other kinds.
    int font = -1;
    // An invalid fill colour means no fill, and layout writes 0 for it.
    QColor color = Qt::black, fill;
    HAlign h = HAlign::Left;
    VAlign v = VAlign::Top;
    // Each points at a Field node while sharing ownership with its expression's root, so capture()
    // can read the same fields later.
    std::vector<NodePtr> fieldNodes; // captured for late evaluation
    // Ids of the aggregates in this element's text. capture() records their current instance so
    // that resolving reads the total of the right scope.
    std::vector<int> aggIds;
    // Index into the report's images for a fixed picture; -1 when there is none or it could not be
    // read.
    int image = -1;
    // Set only for barcode kinds; layout treats an element with an encoder like a text, since it
    // gets a value.
    EncodedSymbol (*encode)(const QString &, const QSizeF &) = nullptr; // a barcode kind
    Expression visible; // empty: always
};

// A band compiled for its section. groupLevel is the index of the group whose header or footer it
// is, and -1 otherwise.
struct CBand
{
    const Band *band = nullptr;
    CSection *section = nullptr;
    int groupLevel = -1;
    std::vector<CElement> els;
    Expression visible;
    // Header-like bands print before the rows they sum, so any total in them is treated as late.
    bool headerLike() const
    {
        switch (band->kind) {
        case BandKind::Title:
        case BandKind::PageHeader:
        case BandKind::ColumnHeader:
        case BandKind::GroupHeader:
            return true;
        default:
            return false;
        }
    }
};

// A group of a section: its parsed key expression and its compiled header and footer.
struct CGroup
{
    const Group *g = nullptr;
    Expression expr;
    std::unique_ptr<CBand> header, footer;
};

// Walk state of one data section, reset by runSection each time the section runs.
struct CSection
{
    const DataSection *s = nullptr;
    Pipeline *pipe = nullptr;
    CSection *parent = nullptr;
    std::vector<CGroup> groups;
    std::unique_ptr<CBand> header, detail, footer;
    std::vector<std::unique_ptr<CSection>> subs;
    // Lists separated by ';' and trimmed, paired by position: master field i must equal detail
    // field i for a detail row to be read.
    QStringList masterFields, detailFields;
    // Rows processed in the current run of the section; this is what [Row] reads.
    qint64 row = 0;
    // Pipeline position before the last advance, or -1; footers are printed from that row.
    qint64 lastPos = -1;
    // The current key of each group level, compared by sameKeys to find where a group ends.
    std::vector<QVariant> keys;
    // Aggregates that take a value from each row of this section.
    std::vector<int> feedAggs;
};

// Where an aggregate takes its values (feed). For Group scope it also holds the section and level
// whose group start resets it.
struct AggInfo
{
    const Node *node = nullptr;
    CSection *feed = nullptr;
    CSection *groupSection = nullptr;
    int level = -1;
};

// Running value of one aggregate. instance counts its resets, so each finished scope's value can
// be looked up by id and instance.
struct AggState
{
    double sum = 0;
    // The same sum of the values held at four decimals, exact; used while every value fits.
    money::Held heldSum = 0;
    // Cleared once a value has no held form or the held sum would overflow; from then on the
    // double sum is used.
    bool heldExact = true;
    qint64 count = 0;
    QVariant min, max;
    int instance = 0;
};

// A text placed before its value is known. It keeps the field values and aggregate instances of
// the moment it was placed, the page number and row, and where its primitive ended up on the page.
struct Late
{
    const CElement *el = nullptr;
    QHash<QString, QVariant> fields;
    QHash<int, int> inst;
    int pageNo = 0;
    qint64 row = 0;
    size_t page = 0, item = 0;
};

// A band laid out with its origin at its own top-left, before being put on a page.
struct BandLayout
{
    double height = 0;
    // True when the band came out taller than designed; a grown band may be split across pages.
    bool grew = false;
    std::vector<Primitive> items;
    std::vector<std::pair<size_t, Late>> lates; // item index -> pending late text
};

// Thrown when the page callback returns false. run() catches it and keeps the pages made so far.
struct Cancelled
{ };

// Null or invalid values equal only each other. Values of the same type compare directly; values
// of different types compare by their display text.
bool keyEqual(const QVariant &a, const QVariant &b)
{
    bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn;
    if (a.typeId() == b.typeId()) return a == b;
    return displayText(a) == displayText(b);
}

quint64 finalKey(int id, int inst)
{
    // Id in the high 32 bits and instance in the low 32. For example, id 3 with instance 2 gives
    // 0x0000000300000002.
    return (quint64(quint32(id)) << 32) | quint32(inst);
}

// The same "PIPELINE.NAME" form that field() looks up while resolving late texts.
QString fieldKey(const Node &n)
{
    return n.pipeline + QLatin1Char('.') + n.name;
}

} // namespace

// The engine's whole run state. It also serves expressions as their evaluation context.
struct Engine::Impl : EvalContext
{
    const ReportTemplate t; // a copy: the caller may hand a temporary
    // May hold null entries; each use skips them.
    std::vector<Pipeline *> pipes;
    QString documentName, baseDir;
    // Taken once, so every [Date] and [Time] in a report agrees; setNow replaces it.
    QDateTime now = QDateTime::currentDateTime();
    // Called after each finished page with the page count; returning false cancels the run.
    std::function<bool(const PreparedReport &, int)> callback;

    std::shared_ptr<PreparedReport> out;
    TextMeasurer m;
    std::unique_ptr<CSection> main;
    std::unique_ptr<CBand> title, pageHeader, summary, pageFooter;
    // aggs and states are both indexed by an aggregate's id.
    std::vector<AggInfo> aggs;
    std::vector<AggState> states;
    // The value of each aggregate instance at its reset or at the end of the run, keyed by
    // finalKey.
    QHash<quint64, QVariant> finals;
    // Late texts with their page and item index already absolute.
    std::vector<Late> lates;
    std::vector<std::pair<size_t, size_t>> headerRanges; // per page: the page header's items
    QSet<QString> used; // pipelines the template refers to, lower case: only these are opened
    QHash<QByteArray, int> imageIndex; // pictures from the data, by their bytes' digest
    QHash<QString, int> symbolIndex; // barcodes by kind, size and value; -1: the value was refused
    QHash<QString, Pipeline *> pipeCache; // by the name as a template writes it
    QSet<Pipeline *> sectionPipes; // pipelines that a data section walks
    QHash<Pipeline *, qint64> synced; // field-only pipelines: the move they were brought back at
    qint64 moves = 0; // moves of the sections' pipelines so far

    // Printable area of the page. y is where the next band goes, bottom is the lowest y a band may
    // reach (above the page footer), and contentTop is y once the page header and repeated headers
    // are placed.
    QRectF area;
    double y = 0, bottom = 0, contentTop = 0, rowTop = 0, rowHeight = 0;
    // The next column of a multi-column row; 0 means a new row starts.
    int colIndex = 0;
    const CBand *colBand = nullptr; // the band whose cards fill the current row
    int pageNo = 0;
    // While dry, bands only add their height to dryHeight and nothing is put on a page;
    // keepTogether uses this to measure a group.
    bool dry = false;
    double dryHeight = 0;
    // Headers printed again under the page header on each new page, innermost last.
    std::vector<CBand *> repeats;
    CSection *curSection = nullptr;
    CBand *curBand = nullptr;
    // Set during evaluation when a value cannot be known yet ([Pages] or a total in a header-like
    // band).
    bool lateHit = false;
    // Non-null only inside resolveLates, where field, variable and aggregate answer from this
    // entry.
    const Late *resolving = nullptr;
    int totalPages = 0;

    Impl(const ReportTemplate &tpl, std::vector<Pipeline *> p) : t(tpl), pipes(std::move(p)) { }

    // ---------- evaluation context ----------------------------------------------
    Pipeline *findPipe(const QString &name) const
    {
        // Names match without regard to case, and the first match in the list wins.
        for (Pipeline *p : pipes)
            if (p && p->name().compare(name, Qt::CaseInsensitive) == 0) return p;
        return nullptr;
    }

    // A pipeline read only through fields ("Docs", "DADOS_PESSOA") is usually a
    // query that its master's data source re-runs when the master moves: it is
    // taken back to its first row after every move of a section's pipeline.
    void follow(Pipeline *p)
    {
        // A section's pipeline is positioned by the walk itself and must not be rewound here.
        if (sectionPipes.contains(p)) return;
        auto it = synced.find(p);
        // Rewinds at most once per move of the walk, tracked by the moves counter.
        if (it != synced.end() && *it == moves) return;
        p->first();
        synced.insert(p, moves);
    }
    // Called after the walk moves a section's pipeline, so the next read of a field-only pipeline
    // rewinds it again.
    void moved() { ++moves; }

    // An empty pipeline name means the current section's pipeline. Named pipelines are looked up
    // once and cached, including ones that were not found.
    QVariant field(const QString &pipeline, const QString &name) override
    {
        if (resolving) return resolving->fields.value(pipeline + QLatin1Char('.') + name);
        Pipeline *p = nullptr;
        if (pipeline.isEmpty()) {
            p = curSection ? curSection->pipe : nullptr;
        } else {
            auto it = pipeCache.constFind(pipeline);
            // A missing pipeline is cached as null, so it is searched only once and then reported
            // at each use.
            if (it == pipeCache.constEnd()) it = pipeCache.insert(pipeline, findPipe(pipeline));
            p = *it;
        }
        if (p) follow(p);
        if (!p) {
            if (pipeline.isEmpty())
                throw ExpressionError(QStringLiteral("Campo \"%1\" sem pipeline; escreva PIPELINE.%1").arg(name));
            throw ExpressionError(QStringLiteral("Pipeline \"%1\" não existe").arg(pipeline));
        }
        // Past the last row a known field reads as empty. An unknown field is still an error, so a
        // misspelt name is not silently hidden.
        if (p->eof()) {
            if (!p->hasField(name))
                throw ExpressionError(
                        QStringLiteral("Campo \"%1\" não existe no pipeline \"%2\"").arg(name, p->name()));
            return {};
        }
        return p->value(name);
    }

    // Page, Date, Time and Row have values now. Pages is known only when all pages exist, so
    // outside resolving it reads empty and marks the text late.
    QVariant variable(const QString &name) override
    {
        if (name == QLatin1String("Page")) return qlonglong(resolving ? resolving->pageNo : pageNo);
        if (name == QLatin1String("Pages")) {
            if (resolving) return qlonglong(totalPages);
            lateHit = true;
            return {};
        }
        if (name == QLatin1String("Date")) return now.date();
        if (name == QLatin1String("Time")) return now.time();
        if (name == QLatin1String("Row"))
            return qlonglong(resolving ? resolving->row : (curSection ? curSection->row : 0));
        throw ExpressionError(QStringLiteral("Variável desconhecida %1").arg(name));
    }

    // Sum and Avg come from the exact held sum while it lasts; otherwise they come from the double
    // sum rounded half-even to 4 decimals. Avg of no values is empty.
    QVariant aggValue(int id, const AggState &s) const
    {
        switch (aggs[size_t(id)].node->function) {
        case AggregateFunction::Sum:
            return s.heldExact ? money::toDouble(s.heldSum) : roundHalfEven(s.sum, 4);
        case AggregateFunction::Count:
            return qlonglong(s.count);
        case AggregateFunction::Avg:
            if (!s.count) return {};
            if (s.heldExact) return money::toDouble(*money::average(s.heldSum, s.count));
            return roundHalfEven(s.sum / double(s.count), 4);
        case AggregateFunction::Min:
            return s.min;
        case AggregateFunction::Max:
            return s.max;
        }
        return {};
    }

    // While resolving, the total comes from finals for the instance captured with the text. A node
    // that compileAggregate never numbered (id -1), such as one inside a group expression, is
    // refused.
    QVariant aggregate(const Node &n) override
    {
        if (resolving) return finals.value(finalKey(n.aggregateId, resolving->inst.value(n.aggregateId)));
        if (n.aggregateId < 0) throw ExpressionError(QStringLiteral("%1 não pode ser usado aqui").arg(n.name));
        if (curBand && curBand->headerLike()) { // its scope has not been read yet: bound when it ends
            lateHit = true;
            return {};
        }
        return aggValue(n.aggregateId, states[size_t(n.aggregateId)]);
    }

    // ---------- compiling ---------------------------------------------------------
    // Names the template's file and the line of the band or element, as the reader does.
    QString located(int line, const QString &msg) const
    {
        // Without a file name the message stays bare; a line of 0 or less is left out.
        if (t.source.name.isEmpty()) return msg;
        return line > 0 ? QStringLiteral("Modelo de relatório \"%1\", linha %2: %3")
                                  .arg(t.source.name)
                                  .arg(line)
                                  .arg(msg)
                        : QStringLiteral("Modelo de relatório \"%1\": %2").arg(t.source.name, msg);
    }

    // Names the band by its name, or by its kind when it has none, and the element by its name. It
    // uses the element's line when there is one, otherwise the band's.
    QString where(const CBand *b, const Element *e, const QString &msg) const
    {
        QString where = b ? QStringLiteral("faixa \"%1\"")
                                        .arg(b->band->name.isEmpty() ? toString(b->band->kind) : b->band->name)
                          : QString();
        if (e) where += QStringLiteral(", elemento \"%1\"").arg(e->name);
        const int line = e ? e->source.line : (b ? b->band->source.line : 0);
        return located(line, where.isEmpty() ? msg : QStringLiteral("%1 (%2)").arg(msg, where));
    }

    [[noreturn]] void fail(const CBand *b, const Element *e, const QString &msg) const
    {
        throw RunError(where(b, e, msg));
    }

    // "visible when": parsed once; the pipelines it reads are opened like the others.
    Expression compileVisible(const QString &text, const CBand *b, const Element *e)
    {
        // One enclosing pair of brackets is removed only when it is the only '['. So "[X.Y = 1]"
        // becomes "X.Y = 1", while "[A] + [B]" is parsed as written.
        if (text.trimmed().isEmpty()) return {};
        QString ex = text.trimmed();
        if (ex.startsWith(QLatin1Char('[')) && ex.endsWith(QLatin1Char(']')) && ex.count(QLatin1Char('[')) == 1)
            ex = ex.mid(1, ex.size() - 2);
        Expression parsed;
        try {
            parsed = Expression::parse(ex);
        } catch (const ExpressionError &err) {
            fail(b, e, QStringLiteral("%1 (visível quando)").arg(err.message()));
        }
        // Fields of named pipelines mark those pipelines to be opened. Totals are refused here,
        // since their scope may not have been read when the band is placed.
        Expression::visit(parsed.root(), [&](Node &n) {
            if (n.kind == Node::Kind::Field && !n.pipeline.isEmpty()) used.insert(n.pipeline.toLower());
            if (n.kind == Node::Kind::Aggregate)
                fail(b, e, QStringLiteral("Totais não podem decidir se algo é impresso (visível quando)"));
        });
        return parsed;
    }

    // Values known only later ([Pages]) read as empty here.
    bool isVisible(const Expression &ex, const CBand &b, const Element *e)
    {
        // Evaluated as if inside the band, so fields with no pipeline read the band's section.
        // Both are restored before fail() throws.
        if (ex.isEmpty()) return true;
        CBand *savedBand = curBand;
        CSection *savedSection = curSection;
        curBand = const_cast<CBand *>(&b);
        curSection = b.section;
        bool on = true;
        try {
            on = isTrue(ex.evaluate(*this));
        } catch (const ExpressionError &err) {
            curBand = savedBand;
            curSection = savedSection;
            fail(&b, e, QStringLiteral("%1 (visível quando)").arg(err.message()));
        }
        // Cleared so that a [Pages] in the condition does not mark the next text as late.
        lateHit = false;
        curBand = savedBand;
        curSection = savedSection;
        return on;
    }
    // A band that prints nothing leaves the page and its columns as they are.
    bool skipBand(CBand &b)
    {
        if (!isVisible(b.visible, b, nullptr)) return true;
        // A band with no height, no elements and no page break is skipped too, so it does not
        // close a row of columns.
        return b.band->height <= kEps && b.els.empty() && !b.band->startNewPage;
    }

    // Depth-first from s down through its nested sections; the first section walking that pipeline
    // wins.
    CSection *findFeed(CSection *s, const QString &pipe)
    {
        if (s->pipe && s->pipe->name().compare(pipe, Qt::CaseInsensitive) == 0) return s;
        for (auto &sub : s->subs)
            if (CSection *f = findFeed(sub.get(), pipe)) return f;
        return nullptr;
    }

    // The feed defaults to the band's section. A field in the arguments that names a nested
    // section's pipeline moves the feed to that section, and the last such field found wins.
    void compileAggregate(CBand *cb, const Element &e, CElement &ce, Node &n, CSection *section, int level)
    {
        AggInfo info;
        info.node = &n;
        info.feed = section;
        for (const NodePtr &a : n.args)
            Expression::visit(a, [&](Node &f) {
                if (f.kind == Node::Kind::Aggregate)
                    fail(cb, &e, QStringLiteral("Totais dentro de totais não são permitidos"));
                if (f.kind == Node::Kind::Field && !f.pipeline.isEmpty())
                    if (CSection *feed = findFeed(section, f.pipeline)) info.feed = feed;
            });
        if (n.scope == AggregateScope::Group) {
            if (!n.groupName.isEmpty()) {
                // A named group is searched from the band's section outward; the first section
                // holding a group of that name is used.
                for (CSection *s = section; s && info.level < 0; s = s->parent)
                    for (size_t i = 0; i < s->s->groups.size(); ++i)
                        if (s->s->groups[i].name.compare(n.groupName, Qt::CaseInsensitive) == 0) {
                            info.groupSection = s;
                            info.level = int(i);
                        }
                if (info.level < 0) fail(cb, &e, QStringLiteral("Grupo \"%1\" não existe").arg(n.groupName));
            } else {
                // The band's own group, else the innermost group around it (a nested
                // detail without groups of its own sums per group of its master).
                info.groupSection = section;
                // Example: a nested detail without groups, inside a master with two groups, gets
                // the master's section and level 1.
                info.level = level;
                for (CSection *s = section; s && info.level < 0; s = s->parent)
                    if (!s->s->groups.empty()) {
                        info.groupSection = s;
                        info.level = int(s->s->groups.size()) - 1;
                    }
                if (info.level < 0) fail(cb, &e, QStringLiteral("%1(..., Group) usado fora de um grupo").arg(n.name));
            }
        }
        // The id is written on the node itself, so evaluation finds the state without a search.
        n.aggregateId = int(aggs.size());
        ce.aggIds.push_back(n.aggregateId);
        info.feed->feedAggs.push_back(n.aggregateId);
        aggs.push_back(info);
    }

    // Compiles one band's elements. Every reference found (styles, expressions, totals) is checked
    // here, so errors name the band and element before any page is made.
    std::unique_ptr<CBand> compileBand(const Band &b, CSection *section, int level)
    {
        auto cb = std::make_unique<CBand>();
        cb->band = &b;
        cb->section = section;
        cb->groupLevel = level;
        cb->els.reserve(b.elements.size());
        cb->visible = compileVisible(b.visibleWhen, cb.get(), nullptr);
        for (const Element &e : b.elements) {
            CElement ce;
            ce.el = &e;
            ce.visible = compileVisible(e.visibleWhen, cb.get(), &e);
            TextStyle look = e.look;
            // The element's own look is merged with its style's look; values left unset fall back
            // to the defaults below.
            if (!e.style.isEmpty()) {
                const Style *st = t.findStyle(e.style);
                if (!st) fail(cb.get(), &e, QStringLiteral("Estilo \"%1\" não existe").arg(e.style));
                look.mergeFrom(st->look);
            }
            FontDef fs;
            fs.family = look.fontFamily.value_or(QStringLiteral("Liberation Sans"));
            fs.size = look.fontSize.value_or(10);
            fs.bold = look.bold.value_or(false);
            fs.italic = look.italic.value_or(false);
            fs.underline = look.underline.value_or(false);
            ce.color = look.textColor.value_or(QColor(Qt::black));
            ce.fill = look.fill.value_or(QColor());
            ce.h = look.hAlign.value_or(HAlign::Left);
            ce.v = look.vAlign.value_or(VAlign::Top);
            const ElementKindInfo &kind = elementKindInfo(e.kind);
            ce.encode = kind.encode;
            if (kind.boundToExpression) {
                // Only Text elements get a font; barcodes take a text value but are drawn from
                // their bars.
                if (e.kind == ElementKind::Text) ce.font = m.fontIndex(fs, out->fonts);
                try {
                    ce.tpl = TextTemplate::parse(e.text);
                } catch (const ExpressionError &err) {
                    fail(cb.get(), &e, err.message());
                }
                ce.constant = ce.tpl.isConstant();
                if (ce.constant) ce.constText = e.text;
                for (auto &seg : ce.tpl.segments()) {
                    if (!seg.isExpr) continue;
                    NodePtr root = seg.expr.root();
                    Expression::visit(root, [&](Node &n) {
                        if (n.kind == Node::Kind::Field) {
                            // Aliasing pointer: it shares ownership of the root while pointing at
                            // this Field node.
                            ce.fieldNodes.push_back(NodePtr(root, &n));
                            if (!n.pipeline.isEmpty()) used.insert(n.pipeline.toLower());
                        }
                        // Numbered with the band's section and group level, which decide its feed
                        // and scope.
                        if (n.kind == Node::Kind::Aggregate) compileAggregate(cb.get(), e, ce, n, section, level);
                    });
                }
            } else if (e.kind == ElementKind::Image && !e.text.trimmed().isEmpty()) {
                // A picture from the data: "[CLIENTES.FOTO]", read on every row.
                try {
                    ce.tpl = TextTemplate::parse(e.text.trimmed());
                } catch (const ExpressionError &err) {
                    fail(cb.get(), &e, err.message());
                }
                // Never constant: the bytes are read and decoded again in each layout, see
                // dataImage.
                ce.constant = false;
                for (auto &seg : ce.tpl.segments())
                    if (seg.isExpr)
                        Expression::visit(seg.expr.root(), [&](Node &n) {
                            if (n.kind == Node::Kind::Field && !n.pipeline.isEmpty()) used.insert(n.pipeline.toLower());
                        });
            } else if (e.kind == ElementKind::Image) {
                // Loaded once while compiling. Embedded bytes take precedence over a file, and a
                // file name is resolved against baseDir. A picture that cannot be read leaves
                // image at -1 and prints nothing.
                QImage img;
                if (!e.imageData.isEmpty())
                    img = QImage::fromData(e.imageData);
                else if (!e.imageFile.isEmpty())
                    img = QImage(QDir(baseDir).absoluteFilePath(e.imageFile));
                if (!img.isNull()) {
                    ce.image = int(out->images.size());
                    out->images.push_back(img);
                }
            }
            cb->els.push_back(std::move(ce));
        }
        return cb;
    }

    // A section without a pipeline name prints its detail once; a name that finds no pipeline
    // stops the run.
    std::unique_ptr<CSection> compileSection(const DataSection &ds, CSection *parent)
    {
        auto s = std::make_unique<CSection>();
        s->s = &ds;
        s->parent = parent;
        if (!ds.pipeline.isEmpty()) {
            used.insert(ds.pipeline.toLower());
            s->pipe = findPipe(ds.pipeline);
            if (s->pipe) sectionPipes.insert(s->pipe);
            if (!s->pipe)
                throw RunError(located(ds.source.line, QStringLiteral("Pipeline \"%1\" não existe").arg(ds.pipeline)));
        }
        // For example "ID; TYPE" gives "ID" and "TYPE" once trimmed.
        s->masterFields = ds.masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        s->detailFields = ds.detailFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &f : s->masterFields)
            f = f.trimmed();
        for (QString &f : s->detailFields)
            f = f.trimmed();
        // Nested sections first, so that a total can find the section it sums.
        for (const DataSection &sub : ds.subDetails)
            s->subs.push_back(compileSection(sub, s.get()));
        s->groups.resize(ds.groups.size());
        s->keys.resize(ds.groups.size());
        for (size_t i = 0; i < ds.groups.size(); ++i) {
            CGroup &g = s->groups[i];
            g.g = &ds.groups[i];
            try {
                // The same single-bracket stripping as compileVisible uses.
                QString ex = g.g->expression.trimmed();
                if (ex.startsWith(QLatin1Char('[')) && ex.endsWith(QLatin1Char(']')) && ex.count(QLatin1Char('[')) == 1)
                    ex = ex.mid(1, ex.size() - 2);
                g.expr = Expression::parse(ex);
                Expression::visit(g.expr.root(), [&](Node &n) {
                    if (n.kind == Node::Kind::Field && !n.pipeline.isEmpty()) used.insert(n.pipeline.toLower());
                });
            } catch (const ExpressionError &e) {
                throw RunError(
                        located(g.g->source.line, QStringLiteral("%1 (grupo \"%2\")").arg(e.message(), g.g->name)));
            }
        }
        for (size_t i = 0; i < ds.groups.size(); ++i) {
            if (ds.groups[i].header) s->groups[i].header = compileBand(*ds.groups[i].header, s.get(), int(i));
            if (ds.groups[i].footer) s->groups[i].footer = compileBand(*ds.groups[i].footer, s.get(), int(i));
        }
        if (ds.header) s->header = compileBand(*ds.header, s.get(), -1);
        s->detail = compileBand(ds.detail, s.get(), -1);
        if (ds.footer) s->footer = compileBand(*ds.footer, s.get(), -1);
        return s;
    }

    // ---------- band layout ---------------------------------------------------------
    void layoutLines(Primitive &p, const CElement &ce, const QString &text, double height, bool clip)
    {
        const Element &e = *ce.el;
        double innerW = qMax(0.0, p.rect.width() - 2 * kPadH);
        double lh = m.lineHeight(ce.font), asc = m.ascent(ce.font);
        const int fit = clip ? qMax(1, int(std::floor((height - 2 * kPadV) / lh + 1e-6))) : 0;
        QStringList lines = m.fitLines(ce.font, text, innerW, e.wordWrap, fit);
        double block = double(lines.size()) * lh;
        double top = p.rect.top() + kPadV;
        // Middle centres the block within the whole height, ignoring the padding; Bottom places it
        // above the bottom padding.
        if (ce.v == VAlign::Middle)
            top = p.rect.top() + (height - block) / 2;
        else if (ce.v == VAlign::Bottom)
            top = p.rect.top() + height - kPadV - block;
        p.lines.clear();
        p.lines.reserve(size_t(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            double x = p.rect.left() + kPadH;
            const double baseline = top + double(i) * lh + asc;
            // The last line of the text is never spread. A line is spread only when its words and
            // spaces fill more than 75% of the inner width. Example: inner width 80, words
            // totalling 60 across 5 words give a gap of 5.
            if (ce.h == HAlign::Justify && i + 1 < lines.size() && lines[i].contains(QLatin1Char(' '))) {
                // Full lines are spread to both edges word by word; a short line ends its paragraph and stays left.
                QStringList wordsOf = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
                double inked = 0;
                for (const QString &w : wordsOf)
                    inked += m.width(ce.font, w);
                if (wordsOf.size() > 1 &&
                    inked + m.width(ce.font, QStringLiteral(" ")) * double(wordsOf.size() - 1) > innerW * 0.75) {
                    const double gap = (innerW - inked) / double(wordsOf.size() - 1);
                    for (const QString &w : wordsOf) {
                        p.lines.push_back({float(x), float(baseline), w});
                        x += m.width(ce.font, w) + gap;
                    }
                    continue;
                }
            }
            // Right alignment keeps the right padding; centring uses the full rect width.
            if (ce.h == HAlign::Right || ce.h == HAlign::Center) {
                double w = m.width(ce.font, lines[i]);
                x = ce.h == HAlign::Right ? p.rect.right() - kPadH - w : p.rect.left() + (p.rect.width() - w) / 2;
            }
            p.lines.push_back({float(x), float(baseline), lines[i]});
        }
    }

    // Reports in late whether the text used a value not yet known. lateHit is cleared on both
    // sides so that nothing leaks between elements.
    QString evalText(const CElement &ce, const CBand &b, bool &late)
    {
        lateHit = false;
        QString text;
        try {
            text = ce.tpl.evaluate(*this, ce.el->format);
        } catch (const ExpressionError &err) {
            fail(&b, ce.el, err.message());
        }
        late = lateHit;
        lateHit = false;
        return text;
    }

    // Records what the element would read now: each field value of the row being printed, and the
    // instance of each total. Fields that fail to read are left out.
    Late capture(const CElement &ce)
    {
        Late l;
        l.el = &ce;
        l.pageNo = pageNo;
        l.row = curSection ? curSection->row : 0;
        for (const NodePtr &f : ce.fieldNodes) {
            try {
                l.fields.insert(fieldKey(*f), field(f->pipeline, f->name));
            } catch (const ExpressionError &) { }
        }
        for (int id : ce.aggIds)
            l.inst.insert(id, states[size_t(id)].instance);
        return l;
    }

    // Two passes. The first finds each element's height (hidden, grown or shrunk) and its change
    // from the design. The second moves each element down by the change of the elements wholly
    // above it, stretches frames around grown content, and builds the primitives.
    BandLayout layoutBand(CBand &b)
    {
        BandLayout L;
        CBand *savedBand = curBand;
        CSection *savedSection = curSection;
        curBand = &b;
        curSection = b.section;
        const Band &band = *b.band;
        const size_t n = b.els.size();
        std::vector<double> newH(n), delta(n, 0);
        std::vector<QString> texts(n);
        std::vector<char> late(n, 0), hidden(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const CElement &ce = b.els[i];
            const Element &e = *ce.el;
            newH[i] = e.rect.height();
            if (!isVisible(ce.visible, b, &e)) {
                // Not printed; a shrinking element also gives its room to the ones below.
                hidden[i] = 1;
                if (e.canShrink) {
                    newH[i] = 0;
                    delta[i] = -e.rect.height();
                }
                continue;
            }
            // Only texts and barcodes have a value to evaluate.
            if (e.kind != ElementKind::Text && !ce.encode) continue;
            bool isLate = false;
            texts[i] = ce.constant ? ce.constText : evalText(ce, b, isLate);
            late[i] = isLate;
            // A late text keeps its designed height, since the value it will show is not known
            // yet.
            if (isLate || e.kind != ElementKind::Text || !(e.canGrow || e.canShrink)) continue;
            double innerW = qMax(0.0, e.rect.width() - 2 * kPadH);
            qsizetype count = texts[i].isEmpty() ? 0 : m.breakLines(ce.font, texts[i], innerW, e.wordWrap).size();
            // Example: 3 lines of 4 mm need 12 + 0.4 = 12.4 mm. An empty text that may shrink
            // drops to 0.
            double needed = double(count) * m.lineHeight(ce.font) + 2 * kPadV;
            if (e.canGrow && needed > newH[i]) newH[i] = needed;
            if (e.canShrink && needed < newH[i]) newH[i] = count ? needed : 0;
            delta[i] = newH[i] - e.rect.height();
        }
        // Elements below a grown (or shrunk) element move with it; frames around it stretch.
        double maxBottom = 0;
        L.items.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            if (hidden[i]) continue;
            const CElement &ce = b.els[i];
            const Element &e = *ce.el;
            double shift = 0, stretch = 0;
            bool any = false;
            for (size_t j = 0; j < n; ++j) {
                if (j == i || delta[j] == 0) continue;
                const QRectF &r = b.els[j].el->rect;
                if (r.bottom() <= e.rect.top() + kEps) {
                    // Takes the largest change among the elements above, which may be negative
                    // when everything above shrank. Example: one grows by 8 and another shrinks by
                    // 3, so this element moves down by 8.
                    shift = any ? qMax(shift, delta[j]) : delta[j];
                    any = true;
                } else if (delta[j] > 0 && r.top() >= e.rect.top() - kEps && r.bottom() <= e.rect.bottom() + kEps &&
                           e.kind != ElementKind::Text && !ce.encode) {
                    stretch = qMax(stretch, delta[j]);
                }
            }
            QRectF rc(e.rect.left(), e.rect.top() + shift, e.rect.width(), newH[i] + stretch);
            // A band that cannot grow cuts its elements at its height, but never above their own
            // top.
            if (!band.canGrow && rc.bottom() > band.height) rc.setBottom(qMax(rc.top(), band.height));
            maxBottom = qMax(maxBottom, rc.bottom());
            Primitive p;
            p.rect = rc;
            switch (e.kind) {
            case ElementKind::Text: {
                p.kind = Primitive::Kind::Text;
                p.font = qint16(ce.font);
                p.color = ce.color.rgba();
                p.fill = ce.fill.isValid() ? ce.fill.rgba() : 0;
                p.borders = quint8(e.borders);
                p.penWidth = float(e.borderWidth);
                // Until the run ends a late text shows what is known now.
                if (late[i]) L.lates.emplace_back(L.items.size(), capture(ce));
                // Clipped when late, or when the box may not grow, so the text never spills out of
                // its rect.
                layoutLines(p, ce, texts[i], rc.height(), late[i] || !e.canGrow);
                // A border colour that differs from the text's is drawn as a separate frame pushed
                // after the text, and the text keeps no border of its own.
                if (e.borders && e.borderColor != ce.color) {
                    Primitive frame; // a frame in its own colour
                    frame.kind = Primitive::Kind::Rect;
                    frame.rect = rc;
                    frame.color = e.borderColor.rgba();
                    frame.penWidth = float(e.borderWidth);
                    frame.borders = quint8(e.borders);
                    p.borders = 0;
                    L.items.push_back(std::move(p));
                    L.items.push_back(std::move(frame));
                    continue;
                }
                break;
            }
            case ElementKind::Rect:
                p.kind = Primitive::Kind::Rect;
                p.color = e.borderColor.rgba();
                p.fill = ce.fill.isValid() ? ce.fill.rgba() : 0;
                p.penWidth = float(e.borderWidth);
                // A rectangle with no sides set draws all four.
                p.borders = e.borders ? quint8(e.borders) : quint8(AllSides);
                break;
            case ElementKind::Line:
                p.kind = Primitive::Kind::Line;
                p.color = e.borderColor.rgba();
                p.penWidth = float(e.borderWidth);
                if (e.direction == LineDirection::Horizontal) p.rect.setHeight(0);
                if (e.direction == LineDirection::Vertical) p.rect.setWidth(0);
                p.rising = e.direction == LineDirection::DiagonalUp;
                break;
            case ElementKind::Image: {
                int index = ce.image;
                if (!ce.constant) index = dataImage(b, ce);
                if (index < 0) continue;
                p.kind = Primitive::Kind::Image;
                p.image = index;
                const QImage &img = out->images[size_t(index)];
                // None uses the picture's natural size from its resolution: 300 px at 11811 dots
                // per metre (300 per inch) gives 25.4 mm. Other modes fit within the rect keeping
                // the aspect ratio, anchored top-left.
                if (e.scale != ImageScale::Stretch) {
                    QSizeF want = e.scale == ImageScale::None
                                          ? QSizeF(img.width() * 25.4 / qMax(1.0, img.dotsPerMeterX() * 0.0254),
                                                   img.height() * 25.4 / qMax(1.0, img.dotsPerMeterY() * 0.0254))
                                          : QSizeF(img.size()).scaled(rc.size(), Qt::KeepAspectRatio);
                    p.rect = QRectF(rc.topLeft(), want.boundedTo(rc.size()));
                }
                break;
            }
            default: { // a barcode kind, with the encoder its file gives
                // A value no symbol can hold prints nothing rather than a wrong code, and is reported.
                const int index = ce.encode ? symbolOf(b, ce, texts[i], rc.size()) : -1;
                if (index < 0) continue;
                p.kind = Primitive::Kind::Bars;
                p.image = index;
                break;
            }
            }
            L.items.push_back(std::move(p));
        }
        // Only a band that can grow takes the height of its lowest element.
        L.height = band.canGrow ? qMax(band.height, maxBottom) : band.height;
        L.grew = L.height > band.height + kEps;
        curBand = savedBand;
        curSection = savedSection;
        return L;
    }

    // The bars of a value in an element of this size; each value is encoded once.
    int symbolOf(const CBand &b, const CElement &ce, const QString &value, const QSizeF &size)
    {
        const QString key =
                QStringLiteral("%1|%2|%3|%4").arg(int(ce.el->kind)).arg(size.width()).arg(size.height()).arg(value);
        auto it = symbolIndex.constFind(key);
        if (it != symbolIndex.constEnd()) return *it;
        EncodedSymbol enc = ce.encode(value, size);
        int index = -1;
        if (enc.problem.isEmpty()) {
            index = int(out->symbols.size());
            out->symbols.push_back({std::move(enc.bars)});
        } else {
            problem(&b, ce.el, enc.problem);
        }
        // Clearing only costs encoding a value again; symbols already stored in the report stay.
        if (symbolIndex.size() > 20000) symbolIndex.clear(); // a long run of distinct values
        symbolIndex.insert(key, index);
        return index;
    }

    // Told once each, and not without end.
    void problem(const CBand *b, const Element *e, const QString &msg)
    {
        const QString text = where(b, e, msg);
        if (out->problems.size() < kMaxProblems && !out->problems.contains(text)) out->problems << text;
    }

    // The picture of the current row; the same bytes are kept once however often they print.
    int dataImage(const CBand &b, const CElement &ce)
    {
        // Only the first segment is read, as an expression; a literal text gives no picture.
        if (ce.tpl.segments().empty() || !ce.tpl.segments()[0].isExpr) return -1;
        QVariant v;
        try {
            v = ce.tpl.segments()[0].expr.evaluate(*this);
        } catch (const ExpressionError &err) {
            fail(&b, ce.el, err.message());
        }
        QByteArray bytes = v.toByteArray();
        if (bytes.isEmpty()) return -1;
        // Pictures are keyed by the SHA-1 of their bytes, so identical photos on many rows are
        // stored once.
        const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        auto it = imageIndex.find(key);
        if (it != imageIndex.end()) return *it;
        QImage img = QImage::fromData(bytes);
        int index = -1;
        if (!img.isNull()) {
            index = int(out->images.size());
            out->images.push_back(img);
        }
        imageIndex.insert(key, index); // unreadable bytes are remembered too, and print nothing
        return index;
    }

    // Cuts a band at `h`: whole text lines that fit stay, the rest goes on.
    std::pair<BandLayout, BandLayout> split(BandLayout &&L, double h)
    {
        BandLayout a, b;
        a.height = h;
        double restBottom = 0;
        // Where each item went, so late texts can follow it: -1 means dropped.
        std::vector<long> moved(L.items.size(), -1); // index in a (>= 0) or in b (-2 - index)
        for (size_t i = 0; i < L.items.size(); ++i) {
            Primitive &p = L.items[i];
            if (p.rect.bottom() <= h + kEps) {
                moved[i] = long(a.items.size());
                a.items.push_back(std::move(p));
                continue;
            }
            if (p.rect.top() >= h - kEps) {
                p.rect.translate(0, -h);
                for (TextLine &l : p.lines)
                    l.y -= float(h);
                restBottom = qMax(restBottom, p.rect.bottom());
                moved[i] = -2 - long(b.items.size());
                b.items.push_back(std::move(p));
                continue;
            }
            if (p.kind != Primitive::Kind::Text) {
                if (p.kind == Primitive::Kind::Rect) p.rect.setBottom(h);
                moved[i] = long(a.items.size());
                a.items.push_back(std::move(p));
                continue;
            }
            double lh = m.lineHeight(p.font), asc = m.ascent(p.font);
            Primitive top = p, rest = p;
            top.lines.clear();
            rest.lines.clear();
            for (TextLine &l : p.lines) {
                if (l.y - asc + lh <= h + kEps)
                    top.lines.push_back(l);
                else
                    rest.lines.push_back(l);
            }
            top.rect.setBottom(h);
            // The inner edges of a cut box lose their border lines.
            if (top.borders) top.borders &= quint8(~BottomSide);
            // An upper part with no lines is kept only for its fill, so a coloured background is
            // not lost.
            if (!top.lines.empty() || top.hasFill()) {
                moved[i] = long(a.items.size());
                a.items.push_back(std::move(top));
            }
            if (!rest.lines.empty()) {
                // The first remaining line is moved to sit just below the top padding. In the
                // example above, off = min(24 - 4 - 0.2, 20) = 19.8, so the baseline becomes 4.2.
                double off = qMin(rest.lines.front().y - asc - kPadV, h);
                for (TextLine &l : rest.lines)
                    l.y -= float(off);
                rest.rect = QRectF(rest.rect.left(), 0, rest.rect.width(), qMax(0.0, rest.rect.bottom() - off));
                if (rest.borders) rest.borders &= quint8(~TopSide);
                restBottom = qMax(restBottom, rest.rect.bottom());
                // When the upper part was kept, a late text stays with it.
                if (moved[i] == -1) moved[i] = -2 - long(b.items.size());
                b.items.push_back(std::move(rest));
            }
        }
        for (auto &[idx, late] : L.lates) {
            long to = moved[idx];
            if (to >= 0)
                a.lates.emplace_back(size_t(to), std::move(late));
            else if (to <= -2)
                b.lates.emplace_back(size_t(-2 - to), std::move(late));
        }
        // The rest keeps the designed remainder, or more if its items reach lower. Marking it as
        // grown lets it be split again.
        b.height = qMax(L.height - h, restBottom);
        b.grew = true;
        return {std::move(a), std::move(b)};
    }

    // Moves a laid-out band to (x0, y0) and appends it to the current page. Its late texts get
    // absolute page and item indexes.
    void put(BandLayout &L, double x0, double y0)
    {
        PreparedPage &page = out->pages.back();
        size_t base = page.items.size();
        for (Primitive &p : L.items) {
            p.rect.translate(x0, y0);
            for (TextLine &l : p.lines) {
                l.x += float(x0);
                l.y += float(y0);
            }
            page.items.push_back(std::move(p));
        }
        for (auto &[idx, late] : L.lates) {
            late.page = out->pages.size() - 1;
            late.item = base + idx;
            lates.push_back(std::move(late));
        }
    }

    // ---------- pages ---------------------------------------------------------------
    bool bandOnPage(const CBand *b, int page, bool last) const
    {
        if (!b) return false;
        if (page == 1 && !b->band->printOnFirstPage) return false;
        if (last && !b->band->printOnLastPage) return false;
        return true;
    }

    // Stores the finished instance's value before starting a fresh one. At the first group's start
    // the empty instance 0 is stored and rows go to instance 1; at the second group's start,
    // instance 1 is stored with its total. A header placed after the reset captures the instance
    // its total will come from.
    void resetAgg(int id)
    {
        AggState &s = states[size_t(id)];
        finals.insert(finalKey(id, s.instance), aggValue(id, s));
        int inst = s.instance + 1;
        s = AggState {};
        s.instance = inst;
    }

    // Room for the page footer is kept only when it prints on this page, judged as not the last.
    // Page totals restart here. contentTop is taken after the page header and repeated headers, so
    // a page holding only those still counts as empty.
    void startPage()
    {
        out->pages.emplace_back();
        ++pageNo;
        y = area.top();
        colIndex = 0;
        rowHeight = 0;
        bottom = area.bottom() - (bandOnPage(pageFooter.get(), pageNo, false) ? pageFooter->band->height : 0);
        for (size_t i = 0; i < aggs.size(); ++i)
            if (aggs[i].node->scope == AggregateScope::Page) resetAgg(int(i));
        if (bandOnPage(pageHeader.get(), pageNo, false)) placeFixed(*pageHeader);
        headerRanges.emplace_back(0, out->pages.back().items.size());
        for (CBand *r : repeats)
            placeFixed(*r);
        contentTop = y;
    }

    // The page footer is placed at the foot of the area, not at y; for the last page its last-page
    // flag is checked. The callback may stop the run by throwing Cancelled.
    void endPage(bool last)
    {
        colIndex = 0;
        if (bandOnPage(pageFooter.get(), pageNo, last) && !skipBand(*pageFooter)) {
            BandLayout L = layoutBand(*pageFooter);
            put(L, area.left(), area.bottom() - pageFooter->band->height);
        }
        if (callback && !callback(*out, int(out->pages.size()))) throw Cancelled {};
    }

    void newPage()
    {
        endPage(false);
        startPage();
    }

    // Empty means nothing has been placed after the page's fixed headers and no row of columns is
    // open.
    bool pageEmpty() const { return y <= contentTop + kEps && colIndex == 0; }

    // Placed at y with no check for room; used only at the top of a page.
    void placeFixed(CBand &b)
    {
        if (skipBand(b)) return;
        BandLayout L = layoutBand(b);
        put(L, area.left(), y);
        y += L.height;
    }

    // Places a band at y, starting new pages as needed. The loop runs until what is left fits,
    // cutting and moving the band; the guard bounds it at 100000 rounds.
    void placeBand(CBand &b)
    {
        if (skipBand(b)) return;
        if (dry) {
            dryHeight += layoutBand(b).height;
            return;
        }
        colIndex = 0;
        if (b.band->startNewPage && !pageEmpty()) newPage();
        BandLayout L = layoutBand(b);
        const double minPart = 1.0;
        for (int guard = 0; guard < 100000; ++guard) {
            double avail = bottom - y;
            if (L.height <= avail + kEps) break;
            bool empty = pageEmpty();
            // A band may be cut unless it must stay together, and only if it grew or is taller
            // than a whole page's content area.
            bool canSplit = !b.band->keepTogether && (L.grew || L.height > bottom - contentTop + kEps);
            // On a page that is not empty, a band that cannot be cut, or that has less than 1 mm
            // left, moves whole to a new page. It is laid out again there, since its page number
            // changed.
            if (!empty && (!canSplit || avail < minPart)) {
                newPage();
                L = layoutBand(b);
                continue;
            }
            if (!canSplit) { // taller than a whole page and not to be split: alone on its page, cut off
                put(L, area.left(), y);
                // Pushes y past the bottom, so the next band starts a new page.
                y = bottom + kEps;
                return;
            }
            auto [part, rest] = split(std::move(L), avail);
            bool placed = false;
            for (const Primitive &p : part.items)
                if (p.kind != Primitive::Kind::Text || !p.lines.empty()) placed = true;
            if (!placed && !empty) { // nothing of it fits here: whole on the next page
                newPage();
                L = layoutBand(b);
                continue;
            }
            // Example: bottom 280 and y 250 for a grown band 60 mm tall. 30 mm go here and the
            // rest is laid out on the next page.
            put(part, area.left(), y);
            y += part.height;
            newPage();
            L = std::move(rest);
            if (!placed) break; // not even a line fits an empty page: stop cutting
        }
        put(L, area.left(), y);
        y += L.height;
    }

    // Prints a detail band in cards side by side. A row starts at rowTop, and y follows the
    // tallest card so far. Rows are never split: a row that does not fit moves whole to a new
    // page.
    void placeDetail(CBand &b)
    {
        const int n = b.band->columns;
        if (n <= 1) {
            placeBand(b);
            return;
        }
        if (skipBand(b)) return;
        // Cards go on filling the row they started, also across rows of a master
        // whose own band prints nothing; another band closes the row.
        if (colIndex != 0 && colBand != &b) {
            colIndex = 0;
            y = rowTop + rowHeight;
        }
        colBand = &b;
        BandLayout L = layoutBand(b);
        // When measuring, only the first card of a row adds height.
        if (dry) {
            if (colIndex == 0) dryHeight += L.height;
            colIndex = (colIndex + 1) % n;
            return;
        }
        if (colIndex == 0) {
            if (b.band->startNewPage && !pageEmpty()) newPage();
            if (y + L.height > bottom + kEps && !pageEmpty()) {
                newPage();
                // Laid out again so that the card shows the new page's values.
                L = layoutBand(b);
            }
            rowTop = y;
            rowHeight = 0;
        }
        // Example: 180 mm, 3 columns and 5 mm spacing give columns of (180 - 10) / 3 = 56.67 mm,
        // with column 2 starting 123.33 mm from the left.
        double colW = (area.width() - (n - 1) * b.band->columnSpacing) / n;
        put(L, area.left() + colIndex * (colW + b.band->columnSpacing), rowTop);
        rowHeight = qMax(rowHeight, L.height);
        y = rowTop + rowHeight;
        colIndex = (colIndex + 1) % n;
    }

    // ---------- data ----------------------------------------------------------------
    using Filter = std::vector<std::pair<QString, QVariant>>;

    // Every pair must match; an empty filter matches any row.
    bool matches(Pipeline *p, const Filter &f)
    {
        for (const auto &[name, value] : f)
            if (!keyEqual(p->value(name), value)) return false;
        return true;
    }
    // Moves forward to the first row that matches. Matching rows need not be adjacent, since each
    // advance skips the rows that do not match.
    void skipToMatch(CSection &s, const Filter &f)
    {
        moved();
        try {
            while (!s.pipe->eof() && !f.empty() && !matches(s.pipe, f)) {
                s.pipe->next();
                moved();
            }
        } catch (const ExpressionError &e) {
            throw RunError(
                    QStringLiteral("%1 (ligação mestre/detalhe do pipeline \"%2\")").arg(e.message(), s.pipe->name()));
        }
    }
    // The position is saved before moving, so a footer can go back to the last row it closes.
    void advance(CSection &s, const Filter &f)
    {
        s.lastPos = s.pipe->position();
        s.pipe->next();
        skipToMatch(s, f);
    }

    // Evaluated with the section as current and no band, so fields without a pipeline read the
    // section's row.
    QVariant groupKey(CSection &s, size_t level)
    {
        CSection *saved = curSection;
        CBand *savedBand = curBand;
        curSection = &s;
        curBand = nullptr;
        QVariant v;
        try {
            v = s.groups[level].expr.evaluate(*this);
        } catch (const ExpressionError &e) {
            throw RunError(located(s.groups[level].g->source.line,
                                   QStringLiteral("%1 (grupo \"%2\")").arg(e.message(), s.groups[level].g->name)));
        }
        curSection = saved;
        curBand = savedBand;
        return v;
    }

    // True when every level above `level` still has the key it started with; for level 0 it is
    // always true.
    bool sameKeys(CSection &s, size_t level)
    {
        for (size_t i = 0; i < level; ++i)
            if (!keyEqual(groupKey(s, i), s.keys[i])) return false;
        return true;
    }

    // Footers speak of the rows they close, not of the row that closed them.
    template<typename F>
    void withLastRow(CSection &s, F fn)
    {
        Pipeline *p = s.pipe;
        qint64 cur = p ? p->position() : -1;
        if (cur >= 0 && s.lastPos >= 0 && s.lastPos != cur) {
            p->setPosition(s.lastPos);
            moved();
            fn();
            p->setPosition(cur);
            moved();
        } else {
            fn();
        }
    }

    // Adds the section's current row to its totals. Page totals are kept apart: they are added
    // after the detail is placed, so a row that starts a new page counts on that page, after its
    // reset. Null values count for nothing, and without an argument each row counts as 1.
    void accumulate(CSection &s, bool pageScope)
    {
        CSection *saved = curSection;
        CBand *savedBand = curBand;
        curSection = &s;
        curBand = nullptr;
        for (int id : s.feedAggs) {
            const AggInfo &a = aggs[size_t(id)];
            if ((a.node->scope == AggregateScope::Page) != pageScope) continue;
            AggState &st = states[size_t(id)];
            QVariant v = qlonglong(1);
            if (!a.node->args.empty()) {
                try {
                    v = Expression::evaluateNode(*a.node->args[0], *this);
                } catch (const ExpressionError &e) {
                    throw RunError(QStringLiteral("%1 (%2)").arg(e.message(), a.node->name));
                }
            }
            if (!v.isValid() || v.isNull()) continue;
            ++st.count;
            const double number = toNumber(v);
            st.sum += number;
            // The first value without an exact held form, or a sum that would overflow, switches
            // this instance to the double sum for good.
            if (st.heldExact) {
                const auto held = money::held(number);
                const auto sum = held ? money::checkedAdd(st.heldSum, *held) : std::nullopt;
                st.heldExact = sum.has_value();
                if (sum) st.heldSum = *sum;
            }
            if (!st.min.isValid() || compareValues(v, st.min) < 0) st.min = v;
            if (!st.max.isValid() || compareValues(v, st.max) > 0) st.max = v;
        }
        curSection = saved;
        curBand = savedBand;
    }

    // Counts the row, adds it to totals and places the detail. Each nested section then runs
    // filtered by this row's master values; names beyond the shorter list are ignored.
    void processRow(CSection &s)
    {
        ++s.row;
        if (!dry) accumulate(s, false);
        placeDetail(*s.detail);
        if (!dry) accumulate(s, true);
        for (auto &sub : s.subs) {
            Filter f;
            for (qsizetype i = 0; i < sub->masterFields.size() && i < sub->detailFields.size(); ++i) {
                QVariant v;
                try {
                    // A section without a pipeline gives empty master values.
                    v = s.pipe ? s.pipe->value(sub->masterFields[i]) : QVariant();
                } catch (const ExpressionError &e) {
                    throw RunError(e.message());
                }
                f.emplace_back(sub->detailFields[i], v);
            }
            runSection(*sub, f);
        }
    }

    // Resets only the group totals of this section and level, and only when not measuring.
    void startGroup(CSection &s, size_t level)
    {
        CGroup &g = s.groups[level];
        if (!dry)
            for (size_t i = 0; i < aggs.size(); ++i)
                if (aggs[i].node->scope == AggregateScope::Group && aggs[i].groupSection == &s &&
                    aggs[i].level == int(level))
                    resetAgg(int(i));
        if (!dry && g.g->startNewPage && !pageEmpty()) newPage();
        // A header never stays alone at the foot of a page: it goes with its first row.
        if (!dry && g.header && !pageEmpty() && y + g.header->band->height + s.detail->band->height > bottom + kEps)
            newPage();
        if (g.header) placeBand(*g.header);
        if (!dry && g.g->repeatHeader && g.header) repeats.push_back(g.header.get());
    }

    // Removes the header from the repeats only when it is the innermost one.
    void endGroup(CSection &s, size_t level)
    {
        CGroup &g = s.groups[level];
        if (!dry && g.g->repeatHeader && g.header && !repeats.empty() && repeats.back() == g.header.get())
            repeats.pop_back();
        if (g.footer) withLastRow(s, [&] { placeBand(*g.footer); });
    }

    // Measures the group without printing it and starts a new page when it would
    // not fit on this one but fits on an empty one.
    void keepTogether(CSection &s, size_t level, const Filter &f)
    {
        Pipeline *p = s.pipe;
        qint64 pos = p->position();
        // No row, or already measuring: a group inside a measured group is not measured again.
        if (pos < 0 || dry) return;
        qint64 row = s.row, lastPos = s.lastPos;
        auto keys = s.keys;
        int col = colIndex;
        dry = true;
        dryHeight = 0;
        colIndex = 0;
        try {
            startGroup(s, level);
            runLevel(s, level + 1, f);
            endGroup(s, level);
        } catch (...) {
            dry = false;
            // Measuring mode is turned off before the error goes on.
            throw;
        }
        dry = false;
        colIndex = col;
        p->setPosition(pos);
        moved();
        s.row = row;
        s.lastPos = lastPos;
        s.keys = keys;
        if (dryHeight > bottom - y + kEps && dryHeight <= bottom - contentTop + kEps && !pageEmpty()) newPage();
    }

    // Walks one group level. The deepest level prints rows until the data ends or an outer key
    // changes; each other level runs groups while its outer keys hold. Example with groups Region
    // and City: level 1 runs City groups until Region changes, and level 2 prints rows until City
    // or Region changes.
    void runLevel(CSection &s, size_t level, const Filter &f)
    {
        Pipeline *p = s.pipe;
        if (level == s.groups.size()) {
            while (!p->eof() && sameKeys(s, level)) {
                processRow(s);
                advance(s, f);
            }
            return;
        }
        while (!p->eof() && sameKeys(s, level)) {
            s.keys[level] = groupKey(s, level);
            if (s.groups[level].g->keepTogether) keepTogether(s, level, f);
            startGroup(s, level);
            runLevel(s, level + 1, f);
            endGroup(s, level);
        }
    }

    // Runs a section from its first row matching the filter; row is reset, so a nested section
    // counts again for each master row. A section without a pipeline prints its header, one row
    // and its footer. When no row matches, not even the header prints.
    void runSection(CSection &s, const Filter &f)
    {
        CSection *saved = curSection;
        curSection = &s;
        s.row = 0;
        s.lastPos = -1;
        if (!s.pipe) {
            if (s.header) placeBand(*s.header);
            processRow(s);
            if (s.footer) placeBand(*s.footer);
            curSection = saved;
            return;
        }
        s.pipe->first();
        skipToMatch(s, f);
        if (s.pipe->eof()) {
            curSection = saved;
            return;
        }
        bool pushed = false;
        if (s.header) {
            // The header moves to a new page when it and one detail of designed height would not
            // fit together.
            if (!dry && !pageEmpty() && y + s.header->band->height + s.detail->band->height > bottom + kEps) newPage();
            placeBand(*s.header);
            if (!dry && s.header->band->repeatHeader) {
                repeats.push_back(s.header.get());
                pushed = true;
            }
        }
        runLevel(s, 0, f);
        if (pushed && !repeats.empty() && repeats.back() == s.header.get()) repeats.pop_back();
        if (s.footer) withLastRow(s, [&] { placeBand(*s.footer); });
        curSection = saved;
    }

    // ---------- the run -----------------------------------------------------------------
    void resolveLates()
    {
        totalPages = int(out->pages.size());
        for (size_t i = 0; i < aggs.size(); ++i)
            finals.insert(finalKey(int(i), states[i].instance), aggValue(int(i), states[i]));
        for (const Late &l : lates) {
            if (l.page >= out->pages.size() || l.item >= out->pages[l.page].items.size()) continue;
            resolving = &l;
            QString text;
            try {
                text = l.el->tpl.evaluate(*this, l.el->el->format);
            } catch (const ExpressionError &e) {
                resolving = nullptr;
                throw RunError(e.message());
            }
            resolving = nullptr;
            Primitive &p = out->pages[l.page].items[l.item];
            layoutLines(p, *l.el, text, p.rect.height(), true);
        }
    }

    // Compiles everything before opening any data, so template errors stop the run first. The
    // fixed bands are compiled against the main section, so their unnamed fields and totals read
    // the main pipeline. states is sized only once every aggregate is numbered.
    std::shared_ptr<PreparedReport> run()
    {
        out = std::make_shared<PreparedReport>();
        out->page = t.page;
        out->documentName = documentName;
        area = t.page.printableRect();
        main = compileSection(t.data, nullptr);
        if (t.title) title = compileBand(*t.title, main.get(), -1);
        if (t.pageHeader) pageHeader = compileBand(*t.pageHeader, main.get(), -1);
        if (t.summary) summary = compileBand(*t.summary, main.get(), -1);
        if (t.pageFooter) pageFooter = compileBand(*t.pageFooter, main.get(), -1);
        states.assign(aggs.size(), AggState {});
        if (pageFooter && pageFooter->band->height >= area.height())
            throw RunError(QStringLiteral("O rodapé de página é mais alto que a página"));

        std::vector<Pipeline *> opened;
        auto closeAll = [&] {
            for (Pipeline *p : opened) {
                p->setInRun(false);
                p->close();
            }
            opened.clear();
        };
        try {
            // Opens each pipeline the template uses once. A pipeline already in another run is
            // refused, and an opening error becomes a RunError.
            for (Pipeline *p : pipes) {
                // Pipelines the template does not use stay as they are (a host may hold empty slots).
                if (!p || !used.contains(p->name().toLower()) ||
                    std::find(opened.begin(), opened.end(), p) != opened.end())
                    continue;
                if (p->inRun())
                    throw RunError(QStringLiteral("Os dados \"%1\" já estão sendo lidos por outro relatório. "
                                                  "Espere ele terminar.")
                                           .arg(p->name()));
                try {
                    p->open();
                } catch (const std::exception &e) {
                    throw RunError(QString::fromStdString(e.what()));
                }
                p->setInRun(true);
                opened.push_back(p);
                p->first();
            }
            curSection = main.get();
            // With no rows and printWhenEmpty off, the report is complete with no pages.
            if (!t.printWhenEmpty && main->pipe && main->pipe->eof()) { // nothing to print: no pages, not an empty one
                out->complete = true;
                closeAll();
                return out;
            }
            startPage();
            if (title) placeBand(*title);
            runSection(*main, {});
            // The summary is shown the last row, not the end of the data.
            if (summary) withLastRow(*main, [&] { placeBand(*summary); });
            endPage(true);
            out->complete = true;
        } catch (const Cancelled &) {
            out->complete = false;
        } catch (const ExpressionError &e) {
            closeAll();
            throw RunError(e.message());
        } catch (...) {
            closeAll();
            throw;
        }
        // The page header of the last page goes when it is not wanted there.
        if (pageHeader && !pageHeader->band->printOnLastPage && out->complete && !out->pages.empty()) {
            auto [a, b] = headerRanges.back();
            auto &items = out->pages.back().items;
            for (size_t i = a; i < b && i < items.size(); ++i) {
                items[i].lines.clear();
                items[i].kind = Primitive::Kind::Text;
                items[i].fill = 0;
                items[i].borders = 0;
            }
        }
        try {
            resolveLates();
        } catch (...) {
            closeAll();
            throw;
        }
        closeAll();
        return out;
    }
};

// Impl keeps its own copy of the template, so the caller's may go away.
Engine::Engine(const ReportTemplate &tpl, std::vector<Pipeline *> pipelines)
    : d(std::make_unique<Impl>(tpl, std::move(pipelines)))
{ }
Engine::~Engine() = default;
void Engine::setDocumentName(const QString &n)
{
    d->documentName = n;
}
void Engine::setBaseDir(const QString &dir)
{
    d->baseDir = dir;
}
// Fixes the date and time that [Date] and [Time] print.
void Engine::setNow(const QDateTime &now)
{
    d->now = now;
}
// The callback sees the report after each page and stops the run by returning false.
void Engine::setPageCallback(std::function<bool(const PreparedReport &, int)> cb)
{
    d->callback = std::move(cb);
}
std::shared_ptr<PreparedReport> Engine::run()
{
    return d->run();
}

} // namespace report

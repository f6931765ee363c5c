#pragma once
// Small builders for templates and a reader of the prepared pages.
#include "reportengine/Engine.h"
#include "reportengine/Model.h"

#include <QProcess>
#include <QStringList>

namespace fixtures {

using namespace report;

inline Element text(const QString &t, double x, double y, double w, double h)
{
    Element e;
    e.rect = QRectF(x, y, w, h);
    e.text = t;
    return e;
}

inline Band band(BandKind k, double height, std::vector<Element> els = {})
{
    Band b;
    b.kind = k;
    b.height = height;
    b.elements = std::move(els);
    return b;
}

inline QStringList lines(const PreparedReport &r, int page)
{
    QString t = r.pageText(page);
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

inline QStringList allLines(const PreparedReport &r)
{
    QStringList out;
    for (int i = 0; i < int(r.pages.size()); ++i)
        out << lines(r, i);
    return out;
}

// Page of the first line holding `part`, -1 when none.
inline int pageOf(const PreparedReport &r, const QString &part)
{
    for (int i = 0; i < int(r.pages.size()); ++i)
        for (const QString &l : lines(r, i))
            if (l.contains(part)) return i;
    return -1;
}

inline QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The words of a text, sorted: a PDF reader may order side-by-side boxes differently.
inline std::string words(const QString &s)
{
    QStringList w = s.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    w.sort();
    return w.join(QLatin1Char(' ')).toStdString();
}

} // namespace fixtures

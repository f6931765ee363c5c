// Draws the program's pictures into PNG files beside this source.
// Build the target velmora_make_images and run it with the output folder:
//   velmora_make_images resources/images
// The PNGs are committed; rerun only when a picture changes.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// The palette shared by every picture.
const QColor kNavy(0x1F, 0x4E, 0x79);
const QColor kTeal(0x2E, 0x8B, 0x9A);
const QColor kSky(0xED, 0xF4, 0xFC);
const QColor kOrange(0xE8, 0x91, 0x2D);
const QColor kGreen(0x3C, 0x9D, 0x5D);
const QColor kRed(0xC0, 0x39, 0x2B);
const QColor kGrey(0x5D, 0x6D, 0x7E);
const QColor kPaper(0xFB, 0xFC, 0xFE);

// The output folder, set once in main before anything is drawn.
QString g_out;

// Writes <name>.png into g_out. A failed write is only reported, and the remaining pictures are
// still drawn.
void save(const QImage &img, const char *name)
{
    const QString path = g_out + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    if (!img.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Every icon is 64 by 64 on a transparent premultiplied ARGB canvas with antialiasing, and draw
// works in those pixel coordinates. The painter is ended before saving so all drawing has reached
// the image.
void icon(const char *name, const std::function<void(QPainter &)> &draw)
{
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    save(img, name);
}

// Round caps and joins give strokes soft ends and corners.
QPen pen(const QColor &c, qreal w)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A soft round tile behind each glyph so the set looks like one family.
void tile(QPainter &p, const QColor &c)
{
    // The gradient runs down the tile's height, from a lighter shade at the top to c at the
    // bottom. The tile spans 4 to 60, leaving a 4-pixel margin on each side.
    QLinearGradient g(0, 4, 0, 60);
    g.setColorAt(0, c.lighter(135));
    g.setColorAt(1, c);
    p.setPen(pen(c.darker(130), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 13, 13);
}

// Draws a sheet with its top-right corner cut off by 9 units, then ruled lines every 6 units,
// starting 12 below the top and stopping 4 above the bottom. E.g. the "novo" page (top 8, bottom
// 54) gets lines at 20, 26, 32, 38 and 44.
void page(QPainter &p, QRectF r)
{
    p.setPen(pen(kGrey, 2));
    p.setBrush(kPaper);
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 9, r.top());
    path.lineTo(r.right(), r.top() + 9);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.drawPath(path);
    p.setPen(pen(QColor(0xB8, 0xC4, 0xD0), 2));
    for (qreal y = r.top() + 12; y < r.bottom() - 4; y += 6)
        p.drawLine(QPointF(r.left() + 5, y), QPointF(r.right() - 6, y));
}

// The head is a circle of radius 7s centred 9s above at. The body is a closed cubic running from
// 13s left of at to 13s right, with its base 14s below at. E.g. s 1.3 gives a head radius of 9.1.
void person(QPainter &p, QPointF at, qreal s, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(at.x(), at.y() - 9 * s), 7 * s, 7 * s);
    QPainterPath body;
    body.moveTo(at.x() - 13 * s, at.y() + 14 * s);
    body.cubicTo(at.x() - 13 * s, at.y() - 2 * s, at.x() + 13 * s, at.y() - 2 * s, at.x() + 13 * s, at.y() + 14 * s);
    body.closeSubpath();
    p.drawPath(body);
}

// The $ uses a bold font of pixel size int(1.2r); e.g. r 11 gives 13 and r 15 gives 18.
void coin(QPainter &p, QPointF c, qreal r)
{
    p.setPen(pen(kOrange.darker(140), 2));
    p.setBrush(QColor(0xF6, 0xC3, 0x4A));
    p.drawEllipse(c, r, r);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(int(r * 1.2));
    p.setFont(f);
    p.setPen(kOrange.darker(170));
    p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, QStringLiteral("$"));
}

// The image is opaque RGB32 and the gradient covers it whole, so no fill is needed first. Seven
// circles step 48 right, alternate between y 24 and y 6, shrink by 3 in radius and gain 3 in
// alpha. A white shine then fades out by half height, and an orange band fills the last two rows.
void strip()
{
    // Title strip: stretched across the top of every borderless window.
    QImage img(1200, 48, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 1200, 0);
    g.setColorAt(0, kNavy);
    g.setColorAt(0.65, kTeal.darker(115));
    g.setColorAt(1, kTeal);
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        p.setBrush(QColor(255, 255, 255, 14 + 3 * i));
        p.drawEllipse(QPointF(900 + i * 48, 24 - (i % 2) * 18), 46 - i * 3, 46 - i * 3);
    }
    QLinearGradient shine(0, 0, 0, 48);
    shine.setColorAt(0, QColor(255, 255, 255, 40));
    shine.setColorAt(0.5, QColor(255, 255, 255, 0));
    p.fillRect(img.rect(), shine);
    p.fillRect(QRect(0, 46, 1200, 2), kOrange);
    p.end();
    save(img, "strip");
}

// The orange band sits on the top two rows, facing the top strip's band at its bottom edge.
void bottomStrip()
{
    QImage img(1200, 32, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, kNavy.lighter(120));
    g.setColorAt(1, kNavy.darker(115));
    p.fillRect(img.rect(), g);
    p.fillRect(QRect(0, 0, 1200, 2), kOrange);
    p.end();
    save(img, "bottomstrip");
}

// Six rings each move 40 left and 25 down, shrink 55 in radius and gain 2 in alpha; e.g. i 5 gives
// centre (1050, 775) and radius 145. The two rounded rectangles are both centred at (1250, 650),
// the first ring's centre, and together form a cross.
void background()
{
    QImage img(1600, 1000, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 1600, 1000);
    g.setColorAt(0, kSky);
    g.setColorAt(1, QColor(0xC9, 0xDD, 0xEE));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    // a few large translucent rings: calm, not busy
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(kTeal.red(), kTeal.green(), kTeal.blue(), 10 + i * 2));
        p.drawEllipse(QPointF(1250 - i * 40, 650 + i * 25), 420 - i * 55, 420 - i * 55);
    }
    p.setBrush(QColor(kNavy.red(), kNavy.green(), kNavy.blue(), 14));
    p.drawEllipse(QPointF(150, 120), 260, 260);
    // a cross of care, faint, as the plan's mark
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawRoundedRect(QRectF(1180, 480, 140, 340), 24, 24);
    p.drawRoundedRect(QRectF(1080, 580, 340, 140), 24, 24);
    p.end();
    save(img, "background");
}

// Each call writes one PNG under the given name, and several share tile, page, person and coin so
// their shapes match.
void icons()
{
    icon("pesquisar", [](QPainter &p) {
        tile(p, kTeal);
        p.setPen(pen(Qt::white, 6));
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawEllipse(QPointF(28, 28), 12, 12);
        p.drawLine(QPointF(37, 37), QPointF(49, 49));
    });
    icon("novo", [](QPainter &p) {
        page(p, QRectF(12, 8, 34, 46));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(44, 44), 14, 14);
        p.setPen(pen(Qt::white, 4));
        p.drawLine(QPointF(44, 36), QPointF(44, 52));
        p.drawLine(QPointF(36, 44), QPointF(52, 44));
    });
    icon("alterar", [](QPainter &p) {
        page(p, QRectF(8, 8, 34, 46));
        // The pencil is drawn upright around the origin and then moved and turned 45° over the
        // page; save and restore keep that transform from reaching later drawing.
        p.save();
        p.translate(40, 30);
        p.rotate(45);
        p.setPen(pen(kOrange.darker(150), 1.5));
        p.setBrush(kOrange);
        p.drawRect(QRectF(-5, -24, 10, 34));
        p.setBrush(QColor(0xF3, 0xD9, 0xB1));
        QPolygonF tip({QPointF(-5, 10), QPointF(5, 10), QPointF(0, 20)});
        p.drawPolygon(tip);
        p.setBrush(kRed.lighter(130));
        // The cap spans -28 to -23, overlapping the body's top at -24 by one unit so no gap shows.
        p.drawRect(QRectF(-5, -28, 10, 5));
        p.restore();
    });
    icon("ativar", [](QPainter &p) {
        p.setPen(pen(kGrey.darker(120), 2));
        p.setBrush(kGreen);
        p.drawRoundedRect(QRectF(6, 18, 52, 28), 14, 14);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(44, 32), 11, 11);
        p.setPen(pen(Qt::white, 3));
        p.drawLine(QPointF(14, 32), QPointF(19, 37));
        p.drawLine(QPointF(19, 37), QPointF(28, 26));
    });
    icon("sair", [](QPainter &p) {
        p.setPen(pen(kNavy.darker(120), 2));
        p.setBrush(QColor(0x8B, 0x5A, 0x2B));
        p.drawRect(QRectF(10, 6, 28, 52));
        p.setBrush(QColor(0xD9, 0xA4, 0x41));
        p.drawEllipse(QPointF(32, 33), 2.5, 2.5);
        p.setPen(pen(kRed, 6));
        p.drawLine(QPointF(30, 32), QPointF(56, 32));
        p.setBrush(kRed);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(60, 32), QPointF(47, 21), QPointF(47, 43)}));
    });
    icon("excluir", [](QPainter &p) {
        tile(p, kRed);
        p.setPen(pen(Qt::white, 7));
        p.drawLine(QPointF(21, 21), QPointF(43, 43));
        p.drawLine(QPointF(43, 21), QPointF(21, 43));
    });
    icon("gravar", [](QPainter &p) {
        tile(p, kGreen);
        p.setPen(pen(Qt::white, 7));
        p.drawLine(QPointF(17, 33), QPointF(28, 44));
        p.drawLine(QPointF(28, 44), QPointF(48, 20));
    });
    icon("cancelar", [](QPainter &p) {
        tile(p, kGrey);
        p.setPen(pen(Qt::white, 6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(32, 32), 15, 15);
        p.drawLine(QPointF(22, 42), QPointF(42, 22));
    });
    icon("imprimir", [](QPainter &p) {
        page(p, QRectF(18, 4, 28, 26));
        p.setPen(pen(kNavy.darker(120), 2));
        p.setBrush(kNavy.lighter(140));
        p.drawRoundedRect(QRectF(6, 24, 52, 24), 6, 6);
        p.setBrush(kPaper);
        p.drawRect(QRectF(16, 40, 32, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(50, 31), 3, 3);
    });
    icon("clientes", [](QPainter &p) {
        tile(p, kNavy);
        person(p, QPointF(22, 36), 0.9, QColor(255, 255, 255, 170));
        person(p, QPointF(38, 38), 1.15, Qt::white);
    });
    icon("conveniados", [](QPainter &p) {
        tile(p, kTeal);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(26, 12, 12, 40), 3, 3);
        p.drawRoundedRect(QRectF(12, 26, 40, 12), 3, 3);
    });
    icon("caixa", [](QPainter &p) {
        p.setPen(pen(kGreen.darker(150), 2));
        p.setBrush(kGreen);
        p.drawRoundedRect(QRectF(4, 26, 56, 32), 5, 5);
        p.setBrush(kGreen.lighter(130));
        p.drawRect(QRectF(4, 26, 56, 8));
        coin(p, QPointF(24, 18), 11);
        coin(p, QPointF(42, 14), 9);
    });
    icon("contasreceber", [](QPainter &p) {
        page(p, QRectF(8, 4, 36, 50));
        coin(p, QPointF(44, 44), 15);
    });
    icon("calendario", [](QPainter &p) {
        p.setPen(pen(kGrey, 2));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(6, 10, 52, 48), 6, 6);
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(6, 10, 52, 14), 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(kGrey.lighter(150));
        // A grid of 3 rows by 4 columns of 7-by-6 cells, stepping 11 across and 9 down. The orange
        // cell at (34, 38) covers column 2, row 1.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawRect(QRectF(12 + c * 11, 29 + r * 9, 7, 6));
        p.setBrush(kOrange);
        p.drawRect(QRectF(34, 38, 7, 6));
    });
    icon("backup", [](QPainter &p) {
        p.setPen(pen(kNavy.darker(130), 2));
        // The disks are drawn from the bottom one (i 2) upward so each upper disk overlaps the one
        // below. The body rectangle and the top ellipse are then drawn again to close the
        // cylinder.
        for (int i = 2; i >= 0; --i) {
            p.setBrush(i == 0 ? kNavy.lighter(150) : kNavy.lighter(110 + i * 15));
            p.drawEllipse(QRectF(10, 12 + i * 12, 44, 14));
        }
        p.setBrush(kNavy.lighter(150));
        p.drawRect(QRectF(10, 19, 44, 24));
        p.drawEllipse(QRectF(10, 12, 44, 14));
        p.setBrush(kGreen);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(48, 48), 13, 13);
        p.setPen(pen(Qt::white, 3.5));
        p.drawLine(QPointF(48, 41), QPointF(48, 55));
        p.drawLine(QPointF(42, 49), QPointF(48, 55));
        p.drawLine(QPointF(54, 49), QPointF(48, 55));
    });
    icon("minimizar", [](QPainter &p) {
        p.setPen(pen(Qt::white, 2));
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawRoundedRect(QRectF(8, 8, 48, 48), 10, 10);
        p.setPen(pen(Qt::white, 6));
        p.drawLine(QPointF(20, 42), QPointF(44, 42));
    });
    icon("fechar", [](QPainter &p) {
        p.setPen(pen(Qt::white, 2));
        p.setBrush(QColor(0xC0, 0x39, 0x2B, 200));
        p.drawRoundedRect(QRectF(8, 8, 48, 48), 10, 10);
        p.setPen(pen(Qt::white, 6));
        p.drawLine(QPointF(22, 22), QPointF(42, 42));
        p.drawLine(QPointF(42, 22), QPointF(22, 42));
    });
    icon("relatorio", [](QPainter &p) {
        page(p, QRectF(10, 4, 40, 54));
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawRect(QRectF(16, 40, 6, 12));
        p.setBrush(kOrange);
        p.drawRect(QRectF(26, 32, 6, 20));
        p.setBrush(kNavy);
        p.drawRect(QRectF(36, 24, 6, 28));
    });
    icon("usuario", [](QPainter &p) {
        tile(p, kGrey);
        person(p, QPointF(32, 36), 1.3, Qt::white);
    });
    icon("atencao", [](QPainter &p) {
        p.setPen(pen(kOrange.darker(140), 2));
        p.setBrush(kOrange);
        p.drawPolygon(QPolygonF({QPointF(32, 6), QPointF(60, 56), QPointF(4, 56)}));
        p.setPen(pen(Qt::white, 6));
        p.drawLine(QPointF(32, 22), QPointF(32, 40));
        p.drawPoint(QPointF(32, 49));
    });
    icon("confirmar", [](QPainter &p) {
        tile(p, kNavy);
        p.setPen(pen(Qt::white, 6));
        p.drawLine(QPointF(16, 32), QPointF(44, 32));
        p.drawLine(QPointF(34, 21), QPointF(46, 32));
        p.drawLine(QPointF(34, 43), QPointF(46, 32));
    });
    icon("lupa_lista", [](QPainter &p) {
        page(p, QRectF(6, 4, 36, 50));
        p.setPen(pen(kTeal.darker(120), 5));
        p.setBrush(QColor(255, 255, 255, 160));
        p.drawEllipse(QPointF(40, 38), 10, 10);
        p.drawLine(QPointF(47, 45), QPointF(57, 55));
    });
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets this run without a display. It is set before QGuiApplication is
    // created, and coin's text needs that application to exist.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The output defaults to the current directory; mkpath creates the folder and any missing
    // parents.
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_out);
    strip();
    bottomStrip();
    background();
    icons();
    return 0;
}

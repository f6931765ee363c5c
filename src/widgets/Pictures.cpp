/*
 * Loads named PNG pictures from the resources compiled into the program. initImages registers
 * those resources once, on the first call, and loaded pixmaps are kept in QPixmapCache under their
 * resource path.
 */
#include "widgets/Pictures.h"

#include <QPixmapCache>

static void initImages()
{
    // the resources live in a static library: register them explicitly
    static const bool done = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    Q_UNUSED(done);
}

QString Pictures::path(const QString &name)
{
    return QStringLiteral(":/images/") + name + QStringLiteral(".png");
}

QPixmap Pictures::get(const QString &name)
{
    initImages();
    QPixmap pm;
    const QString key = path(name);
    if (!QPixmapCache::find(key, &pm)) {
        pm.load(key);
        // Only non-null pixmaps are cached, so a name with no picture is looked up again on every
        // call.
        if (!pm.isNull()) QPixmapCache::insert(key, pm);
    }
    return pm;
}

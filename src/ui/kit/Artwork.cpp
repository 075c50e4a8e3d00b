/*
 * Finds pictures by name in the image folders and delivers them as pixmaps, icons or PNG bytes.
 * Each lookup goes through path(), whose empty result becomes an empty size, pixmap, icon or byte
 * array. pixmap() draws for the screen's pixel ratio and keeps results in a cache for the life of
 * the process, and pngData() encodes what it returns.
 */
#include "ui/kit/Artwork.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "core/Settings.h"

namespace tavrel::kit {

namespace {
// The order is the search priority: the configured folder comes before the shipped one.
QStringList imageDirs() {
    QStringList dirs{DeploymentSettings::resourcesDir() + QStringLiteral("/images")};
    // Tests run with a resources folder of their own; the shipped pictures stay reachable.
    const QString shipped = DeploymentSettings::shippedResourcesDir();
    if (!shipped.isEmpty()) dirs << shipped + QStringLiteral("/images");
    return dirs;
}

qreal pixelRatio() { return qApp ? qApp->devicePixelRatio() : 1.0; }
}  // namespace

QString Artwork::path(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/'))) return {};
    const QString base = QFileInfo(name).completeBaseName();
    // Each folder is tried for the exact name and then for an SVG of the same base name, so
    // "star.png" can resolve to "star.svg". An SVG in the first folder wins over an exact match in
    // the second.
    for (const QString& dir : imageDirs()) {
        const QString exact = dir + QLatin1Char('/') + name;
        if (QFileInfo::exists(exact)) return exact;
        const QString svg = dir + QLatin1Char('/') + base + QStringLiteral(".svg");
        if (QFileInfo::exists(svg)) return svg;
    }
    return {};
}

QSize Artwork::naturalSize(const QString& name) {
    const QString p = path(name);
    if (p.isEmpty()) return {};
    if (p.endsWith(QLatin1String(".svg"))) return QSvgRenderer(p).defaultSize();
    return QPixmap(p).size();
}

QPixmap Artwork::pixmap(const QString& name, QSize size) {
    const QString p = path(name);
    if (p.isEmpty()) return {};
    const qreal dpr = pixelRatio();
    // Size and pixel ratio belong to the key because they change the pixels; 24 x 24 at ratio 2
    // ends in "|24x24@2". File contents do not, so a file changed on disk is not reread once
    // cached.
    const QString key = p + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height()) + QLatin1Char('@') + QString::number(dpr);
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return it.value();
    QPixmap out;
    if (p.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer r(p);
        if (!r.isValid()) return {};
        const QSize pts = size.isEmpty() ? r.defaultSize() : size;
        // Sized in device pixels: 24 x 24 points at ratio 2 gives 48 x 48. Setting the ratio after
        // painting makes the pixmap measure 24 x 24 again.
        out = QPixmap((QSizeF(pts) * dpr).toSize());
        out.fill(Qt::transparent);
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing);
        r.render(&painter);
        painter.end();
        out.setDevicePixelRatio(dpr);
    } else {
        out = QPixmap(p);
        if (!size.isEmpty() && !out.isNull()) {
            // Stretches to the exact size, so a 100 x 50 picture asked for at 24 x 24 is
            // distorted.
            out = out.scaled((QSizeF(size) * dpr).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            out.setDevicePixelRatio(dpr);
        }
    }
    cache.insert(key, out);
    return out;
}

QIcon Artwork::icon(const QString& name) {
    const QString p = path(name);
    if (p.isEmpty()) return {};
    return QIcon(p);
}

QByteArray Artwork::pngData(const QString& name, QSize size) {
    const QPixmap pm = pixmap(name, size);
    if (pm.isNull()) return {};
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The image holds device pixels, so a 24 x 24 request at ratio 2 is saved as 48 x 48.
    pm.toImage().save(&buf, "PNG");
    return bytes;
}

}  // namespace tavrel::kit

#pragma once
// The application's artwork, looked up by the names the screens use
// ("screensaver.png", "stop.png", ...). Each picture is a drawing in
// resources/images: NAME.png when there is one, else NAME.svg rendered at the
// size asked for (sharp at any desktop scale). Add a picture by dropping an
// SVG named after it into resources/images.
//
//   QPixmap p = kit::Artwork::pixmap("stop.png", QSize(40, 50));   // size in points
//   QIcon i = kit::Artwork::icon("MicOn_Icon.png");
//   bool ok = kit::Artwork::exists("no.png");
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace tavrel::kit {

class Artwork {
public:
    // The file that holds the picture, or empty when there is none.
    static QString path(const QString& name);
    static bool exists(const QString& name) { return !path(name).isEmpty(); }
    // The picture at `size` points (rendered for the screen's pixel ratio);
    // an empty size means the drawing's own size. Null when the picture is missing.
    static QPixmap pixmap(const QString& name, QSize size = {});
    static QIcon icon(const QString& name);
    // The drawing's own size in points (invalid when missing).
    static QSize naturalSize(const QString& name);
    // Same picture data: for comparing which image a button shows.
    static QByteArray pngData(const QString& name, QSize size = {});
};

}  // namespace tavrel::kit

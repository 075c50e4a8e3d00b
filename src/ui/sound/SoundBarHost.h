#pragma once
// What the sound bar needs of the navigation controller it lives in: the view
// it is placed on and the toolbar it slides up above (kept on top of it).
#include <QWidget>

namespace tavrel {

class SoundBarHost {
public:
    virtual ~SoundBarHost() = default;
    virtual QWidget* soundBarParent() = 0;
    // Null when the host has no toolbar.
    virtual QWidget* soundBarToolbar() = 0;
    // Whether the screen shows nothing (no row, tile, text or control) in
    // `area`, given in soundBarParent()'s coordinates: the hint balloon goes
    // only where it covers nothing.
    virtual bool isAreaFree(const QRect& area) {
        (void)area;
        return true;
    }
};

}  // namespace tavrel

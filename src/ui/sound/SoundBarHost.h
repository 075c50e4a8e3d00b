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
};

}  // namespace tavrel

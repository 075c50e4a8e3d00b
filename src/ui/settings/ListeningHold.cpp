/*
 * Tells TavrelBrain when one owner enters and leaves edit mode, with repeated calls in either
 * direction ignored.
 */
#include "ui/settings/ListeningHold.h"

#include "brain/core/TavrelBrain.h"

namespace tavrel {

void ListeningHold::take() {
    if (held_) return;
    held_ = true;
    TavrelBrain::viewEnteredEditMode(owner_);
}

void ListeningHold::release() {
    if (!held_) return;
    held_ = false;
    TavrelBrain::viewFinishedEditMode(owner_);
}

}  // namespace tavrel

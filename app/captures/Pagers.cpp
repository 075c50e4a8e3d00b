#include "PictureTour.h"
#include "ui/pagers/PagerShots.h"

using namespace tavrel;

// The pager screens, opened once on a navigation controller of their own.
static const bool pagerPictures = registerPictureTour(QStringLiteral("pager screen"), 506,
                                                      {"item_pager", "image_pager", "items_pager"},
                                                      onOwnNavigation(pagers::capturePagerScreens));

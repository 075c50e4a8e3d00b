#include "PictureTour.h"
#include "ui/lists/ListScreenShots.h"

using namespace tavrel;

// The list screens, the help and the comments, walked once on a navigation
// controller of their own.
static const bool listPictures =
    registerPictureTour(QStringLiteral("list screen"), 510,
                        {"grouped_list", "four_view_list", "two_view_list", "help", "comments"},
                        onOwnNavigation(lists::captureListScreens));

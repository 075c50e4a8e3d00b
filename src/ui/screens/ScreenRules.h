#pragma once
#include <QString>
#include <QStringList>

// Small rules of the skill screens kept apart from their widgets.
namespace tavrel::screens {

// The badge on the dashboard's skills button: empty for none, the count up
// to nine, "+" above.
QString newSkillsBadgeText(int newSkills);

// Which tutorial buttons show on a page (1-based) of `pages`.
struct TutorialButtons {
    bool previous = false;
    bool next = false;
    bool close = false;
};
TutorialButtons tutorialButtonsForPage(int page, int pages);

// The tutorial's pictures in a folder: image files sorted by name, so
// "01-...", "02-..." give the page order.
QStringList tutorialPictures(const QString& folder);
// The sentences of a page (1-based) from a "TutorialContent.plist" file
// ("Page<n>" holds an array of texts); empty when the file or page has none.
QStringList tutorialContentForPage(const QString& plistPath, int page);
// The content version ("demo.ver"), trimmed; null when the file is missing
// or empty.
QString tutorialContentVersion(const QString& path);

}  // namespace tavrel::screens

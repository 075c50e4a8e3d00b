/*
 * Answers small questions for the dashboard badge and the tutorial from plain numbers and files,
 * keeping no state between calls. Files are read again on each call.
 */
#include "ui/screens/ScreenRules.h"

#include <QDir>
#include <QFile>

#include "core/Plist.h"

namespace tavrel::screens {

QString newSkillsBadgeText(int newSkills) {
    if (newSkills <= 0) return {};
    if (newSkills > 9) return QStringLiteral("+");
    return QString::number(newSkills);
}

TutorialButtons tutorialButtonsForPage(int page, int pages) {
    TutorialButtons b;
    if (pages <= 0) return b;
    b.previous = page > 1;
    b.next = page < pages;
    // The last page offers close in place of next, so a single-page tutorial shows close alone.
    b.close = page >= pages;
    return b;
}

QStringList tutorialPictures(const QString& folder) {
    QDir dir(folder);
    return dir.entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.svg")}, QDir::Files,
                         QDir::Name);
}

QStringList tutorialContentForPage(const QString& plistPath, int page) {
    const PlistValue root = readPlistFile(plistPath);
    const PlistValue& entry = root.value(QStringLiteral("Page%1").arg(page));
    // A page may hold one bare text instead of an array; it becomes a list of one.
    if (entry.isString()) return {entry.toString()};
    return entry.toStringList();
}

QString tutorialContentVersion(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromLatin1(f.readAll()).trimmed();
    // Text that is only whitespace also comes back as a null string, the same answer as a file
    // that cannot be opened.
    return text.isEmpty() ? QString() : text;
}

}  // namespace tavrel::screens

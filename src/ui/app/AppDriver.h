#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tavrel {

class TavrelAppDelegate;
class TavrelNavigationController;
class TermOfUse;

// Drives the running application as a person would (typing into the
// sign-in fields, pressing buttons, typing what they would say) and waits,
// running the event loop, for what should follow. The self-test, the
// screenshot tour and the end-to-end tests use it.
class AppDriver {
public:
    explicit AppDriver(TavrelAppDelegate& app, int timeoutMs = 20000) : app_(app), timeoutMs_(timeoutMs) {}

    bool waitFor(const std::function<bool()>& condition) const;

    bool isLoginShown() const;
    bool isRootShown() const;
    bool signIn(const QString& userName, const QString& password, bool remember = false);
    // Typed words, as if heard; answers the transcript lines added after them.
    QStringList say(const QString& command);
    bool logOut();
    // The skills screens of the application (null with a stand-in root).
    TavrelNavigationController* skillsNavigation() const;
    // The first-time tutorial: whether it is up, and closing it (true when
    // it is down afterwards).
    bool isTutorialShown() const;
    bool closeTutorial();
    // The terms of use a first sign-in brings up: the one on screen now, and
    // waiting for it (null when it does not come).
    static TermOfUse* shownTerms();
    TermOfUse* waitForTerms() const;
    // Writes `widget`'s picture as PNG.
    static bool grab(QWidget* widget, const QString& path);

    QString lastError() const { return error_; }

private:
    bool fail(const QString& what);

    TavrelAppDelegate& app_;
    int timeoutMs_;
    QString error_;
};

}  // namespace tavrel

/*
 * Plays the user on the real widgets: fields are filled and signals raised in code, then the
 * window or the shared transcript is polled until the effect shows. Each wait runs the event loop
 * itself, so a test can call these steps one after another. Steps that act on the window answer
 * false, or an empty list, when they cannot finish. A sign-in has to come before logOut(), which
 * needs the home screen.
 */
#include "ui/shell/ShellDriver.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QThread>

#include "ui/shell/ShellWindow.h"
#include "ui/shell/TavrelAppDelegate.h"
#include "ui/shell/Transcript.h"

namespace tavrel {

// The condition is tested before the deadline, so one that already holds succeeds even with a
// time-out of 0.
bool ShellDriver::waitFor(const std::function<bool()>& condition) const {
    QDeadlineTimer deadline(timeoutMs_);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns at once when nothing is pending; the short sleep keeps the loop
        // from spinning.
        QThread::msleep(5);
    }
    return true;
}

bool ShellDriver::fail(const QString& what) {
    error_ = what;
    return false;
}

bool ShellDriver::signIn(const QString& userName, const QString& password, bool remember) {
    ShellWindow* w = app_.window();
    if (!w || !waitFor([w] { return w->isLoginShown(); })) return fail(QStringLiteral("the sign-in panel is not shown"));
    w->userNameField()->setText(userName);
    w->passwordField()->setText(password);
    w->rememberBox()->setChecked(remember);
    w->signInButton()->click();
    if (!waitFor([w] { return w->isHomeShown(); })) return fail(QStringLiteral("sign-in did not finish"));
    return true;
}

bool ShellDriver::waitForList(int minimum) const {
    ShellWindow* w = app_.window();
    return w && waitFor([w, minimum] { return w->listEntries().size() >= minimum; });
}

QStringList ShellDriver::say(const QString& command) {
    ShellWindow* w = app_.window();
    if (!w) return {};
    // Counted before Return is signalled. With 10 lines before, the typed line gets index 10 and
    // the first answer 11: the wait ends at 12 lines and mid(11) leaves the typed line out.
    const qsizetype before = Transcript::shared().lines().size();
    w->commandField()->setText(command);
    emit w->commandField()->returnPressed();
    // The typed line itself, then at least one line in answer.
    if (!waitFor([before] { return Transcript::shared().lines().size() >= before + 2; })) {
        fail(QStringLiteral("no answer to \"%1\"").arg(command));
        return {};
    }
    // Let the rest of the answer arrive.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return Transcript::shared().lines().mid(before + 1);
}

bool ShellDriver::transcriptContains(const QString& text) const {
    for (const QString& line : Transcript::shared().lines())
        if (line.contains(text, Qt::CaseInsensitive)) return true;
    return false;
}

bool ShellDriver::chooseEntry(int row) {
    ShellWindow* w = app_.window();
    if (!w || row < 0 || row >= w->listWidget()->count()) return fail(QStringLiteral("no entry %1").arg(row));
    // Raises the click signal directly, so the list's current row does not change.
    emit w->listWidget()->itemClicked(w->listWidget()->item(row));
    return true;
}

bool ShellDriver::logOut() {
    ShellWindow* w = app_.window();
    if (!w || !w->isHomeShown()) return fail(QStringLiteral("not signed in"));
    w->logoutButton()->click();
    if (!waitFor([w] { return w->isLoginShown(); })) return fail(QStringLiteral("logout did not bring the sign-in back"));
    return true;
}

bool ShellDriver::screenshot(const QString& path) const {
    ShellWindow* w = app_.window();
    return w && w->grab().save(path, "PNG");
}

}  // namespace tavrel

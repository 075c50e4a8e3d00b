#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace tavrel {

class TavrelAppDelegate;

// Drives the running shell as a person would (typing into the fields,
// pressing buttons) and waits, running the event loop, for what the
// window should show. The self-test and the end-to-end test use it.
class ShellDriver {
public:
    explicit ShellDriver(TavrelAppDelegate& app, int timeoutMs = 20000) : app_(app), timeoutMs_(timeoutMs) {}

    // Runs the event loop until `condition` holds or the time-out passes.
    bool waitFor(const std::function<bool()>& condition) const;

    bool signIn(const QString& userName, const QString& password, bool remember = false);
    // Waits for at least `minimum` entries in the list area.
    bool waitForList(int minimum) const;
    // Types a command and waits for the transcript to grow past what the
    // typed line added; answers the lines added after it.
    QStringList say(const QString& command);
    bool transcriptContains(const QString& text) const;
    bool chooseEntry(int row);
    bool logOut();
    // The window's picture, written as PNG.
    bool screenshot(const QString& path) const;

    QString lastError() const { return error_; }

private:
    bool fail(const QString& what);

    TavrelAppDelegate& app_;
    int timeoutMs_;
    QString error_;
};

}  // namespace tavrel

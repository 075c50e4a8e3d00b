#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace tavrel::test {

// A documents folder and a resources folder of the test's own, both
// temporary, set through the environment for the code under test. The
// resources folder starts as a copy of the build's resources when asked.
class TempFolders {
public:
    explicit TempFolders(bool copyResources = false);
    ~TempFolders();
    QString documents() const { return docs_.path(); }
    QString resources() const { return res_.path(); }
    QString documentPath(const QString& name) const { return docs_.path() + '/' + name; }
    QString resourcePath(const QString& name) const { return res_.path() + '/' + name; }

private:
    QTemporaryDir docs_;
    QTemporaryDir res_;
    QByteArray oldDocs_, oldRes_;
};

// Captures everything logged while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const { return *lines_; }
    bool contains(const QString& text) const;

private:
    std::shared_ptr<QStringList> lines_;
};

// What the console shows while it lives, as an ordinary run prints it: our
// lines whose category is on, and every message Qt writes (Qt's own
// warnings included). Lines of every thread, in order.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    QStringList lines() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Runs the event loop until `done` answers true or `ms` milliseconds pass;
// returns what `done` answers last.
bool waitFor(const std::function<bool()>& done, int ms = 30000);

QString sourcePath(const QString& relative);  // path in the source tree
// The grammar files the main screen listens with, in the source tree.
QStringList mainScreenGrammarFiles();
QString buildResourcesDir();
bool copyDirectory(const QString& from, const QString& to);
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);

}  // namespace tavrel::test

/*
 * Process-wide hooks are swapped in constructors and put back in destructors: the two folder
 * variables in the environment, the log sink, the console sink and Qt's message handler. There is
 * one of each per process, so two captures of the same kind must not overlap; the one that ends
 * first clears the sink for both. The sinks reach the collected lines through shared or weak
 * pointers, not through the capture object. The free functions pump the event loop and copy, read
 * and write files.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include "core/Log.h"

namespace tavrel::test {

TempFolders::TempFolders(bool copyResources) {
    // An unset variable reads as a null array, an empty one as non-null; the destructor uses that
    // difference to unset or restore.
    oldDocs_ = qgetenv("TAVREL_DOCUMENTS_DIR");
    oldRes_ = qgetenv("TAVREL_RESOURCES_DIR");
    if (copyResources) copyDirectory(buildResourcesDir(), res_.path());
    qputenv("TAVREL_DOCUMENTS_DIR", docs_.path().toUtf8());
    qputenv("TAVREL_RESOURCES_DIR", res_.path().toUtf8());
}

TempFolders::~TempFolders() {
    if (oldDocs_.isNull()) qunsetenv("TAVREL_DOCUMENTS_DIR"); else qputenv("TAVREL_DOCUMENTS_DIR", oldDocs_);
    if (oldRes_.isNull()) qunsetenv("TAVREL_RESOURCES_DIR"); else qputenv("TAVREL_RESOURCES_DIR", oldRes_);
}

LogCapture::LogCapture() : lines_(std::make_shared<QStringList>()) {
    // The sink holds its own share of the list and never refers to this object.
    auto lines = lines_;
    setLogSink([lines](const QString& l) { lines->append(l); });
}

LogCapture::~LogCapture() { setLogSink({}); }

bool LogCapture::contains(const QString& text) const {
    for (const QString& l : *lines_)
        if (l.contains(text)) return true;
    return false;
}

// The console sink and Qt's handler both add here, possibly from different threads, so `lines` is
// touched only under the mutex.
struct ConsoleCapture::State {
    QMutex mutex;
    QStringList lines;
    QtMessageHandler previous = nullptr;
    void add(const QString& line) {
        QMutexLocker lock(&mutex);
        lines.append(line);
    }
};

namespace {
// Weak, so a message arriving after the capture ended is not recorded; a successful lock() keeps
// the state alive while its line is added.
std::weak_ptr<ConsoleCapture::State>& liveConsole() {
    static std::weak_ptr<ConsoleCapture::State> state;
    return state;
}
QtMessageHandler previousHandler = nullptr;

void captureQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Qt calls the handler only for what the rules let through.
    if (auto state = liveConsole().lock()) {
        const QString category = QString::fromLatin1(context.category ? context.category : "default");
        state->add(category == QLatin1String("default") ? message : category + QStringLiteral(": ") + message);
    }
    if (previousHandler) previousHandler(type, context, message);
}
}  // namespace

ConsoleCapture::ConsoleCapture() : state_(std::make_shared<State>()) {
    std::weak_ptr<State> weak = state_;
    setConsoleSink([weak](const QString& line, bool shown) {
        if (!shown) return;
        if (auto state = weak.lock()) state->add(line);
    });
    // Set before the handler is installed, so its first message already finds the state.
    liveConsole() = state_;
    previousHandler = qInstallMessageHandler(captureQtMessage);
}

ConsoleCapture::~ConsoleCapture() {
    setConsoleSink({});
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    liveConsole().reset();
}

QStringList ConsoleCapture::lines() const {
    QMutexLocker lock(&state_->mutex);
    return state_->lines;
}

// `done` is asked again after the loop, so it must bear repeated calls. With `ms` 0 no events are
// processed.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QString sourcePath(const QString& relative) { return QStringLiteral(TAVREL_SOURCE_DIR "/") + relative; }

QStringList mainScreenGrammarFiles() {
    QStringList files;
    for (const char* g : {"call_tavrel", "system", "vic", "dynamic", "cancel", "garbage"})
        files << sourcePath(QStringLiteral("resources/grammars/%1.gram").arg(QLatin1String(g)));
    return files;
}

QString buildResourcesDir() { return QStringLiteral(TAVREL_BUILD_RESOURCES_DIR); }

bool copyDirectory(const QString& from, const QString& to) {
    QDir src(from);
    if (!src.exists()) return false;
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    bool ok = true;
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = src.relativeFilePath(file);
        const QString dest = to + '/' + rel;
        QDir().mkpath(QFileInfo(dest).path());
        // QFile::copy refuses to overwrite an existing file.
        QFile::remove(dest);
        // The copy stands left of `&&`, so the remaining files are still copied after one fails.
        ok = QFile::copy(file, dest) && ok;
        // QFile::copy carries permissions over; a read-only source would otherwise give a copy
        // that tests cannot edit.
        QFile(dest).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return ok;
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace tavrel::test

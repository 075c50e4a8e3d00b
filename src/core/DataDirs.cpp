#include "core/DataDirs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef TAVREL_BINARY_DIR
#define TAVREL_BINARY_DIR ""
#endif

namespace tavrel::datadirs {
namespace {
// The program's own file, known before any application object exists (the
// deployment settings are read that early).
QString executablePath() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(); }

QString besideProgram() {
    const QString exe = executablePath();
    if (exe.isEmpty()) return {};
    return QDir::cleanPath(QFileInfo(exe).absolutePath() + QStringLiteral("/../share/tavrel"));
}

bool holds(const QString& dir, const QString& marker) {
    if (dir.isEmpty()) return false;
    return marker.isEmpty() ? QFileInfo(dir).isDir() : QFileInfo::exists(dir + QLatin1Char('/') + marker);
}

QString below(const QString& root, const QString& relative) {
    return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
}
}  // namespace

bool runsFromBuildTree() {
    const QString build = QFileInfo(QStringLiteral(TAVREL_BINARY_DIR)).canonicalFilePath();
    if (build.isEmpty()) return false;
    return executablePath().startsWith(build + QLatin1Char('/'));
}

QStringList installedRoots() {
    QStringList roots;
    if (const QString beside = besideProgram(); !beside.isEmpty()) roots << beside;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString root = QDir::cleanPath(data + QStringLiteral("/tavrel"));
        if (!roots.contains(root)) roots << root;
    }
    return roots;
}

QString find(const QString& relative, const QString& marker, const QString& buildTreeDir) {
    QStringList candidates;
    const QStringList roots = installedRoots();
    for (const QString& root : roots) candidates << below(root, relative);
    // A program run from its build tree takes the build's files before an
    // installed copy elsewhere, which may be of another version.
    if (!buildTreeDir.isEmpty() && runsFromBuildTree()) candidates.insert(roots.isEmpty() ? 0 : 1, buildTreeDir);
    for (const QString& dir : std::as_const(candidates))
        if (holds(dir, marker)) return QDir::cleanPath(dir);
    return {};
}

}  // namespace tavrel::datadirs

#pragma once
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "core/Sqlite.h"
#include "data/db/TavrelDatabaseManager.h"
#include "support/TestSupport.h"

namespace tavrel::test {

// Temporary documents and resources folders, the resources holding the built
// "Morvane_DB.sqlite".
struct DbFolders {
    TempFolders folders{true};
    QString dbPath() const { return folders.documentPath(QStringLiteral("Morvane_DB.sqlite")); }
    QString shipped() const { return folders.resourcePath(QStringLiteral("Morvane_DB.sqlite")); }
};

// Runs fixed SQL on a file of the test's own.
inline bool runSql(const QString& path, const QString& sql, bool create = false) {
    SqliteDatabase db;
    return db.open(path, create) && db.exec(sql);
}

inline qint64 countRows(const QString& path, const QString& sql) {
    SqliteDatabase db;
    if (!db.open(path, false, true)) return -1;
    SqliteStatement st = db.prepare(sql);
    return st && st.next() ? st.int64(0) : -1;
}

}  // namespace tavrel::test

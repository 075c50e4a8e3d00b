/*
 * Wraps one SQLite connection and its prepared statements so that both are released by their
 * destructors. A connection compiles SQL into a statement; the caller then binds values, steps,
 * reads the columns of the current row, and resets before running it again. Failed opens, prepares
 * and direct SQL are logged here and come back as false or as an empty statement. An empty
 * statement accepts every call: binds do nothing, stepping reports misuse and columns read as
 * null, zero or empty.
 */
#include "core/Sqlite.h"

#include "core/Log.h"

namespace tavrel {

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& o) noexcept {
    // Without this check a self-move would finalize the statement and then keep the dead pointer.
    if (this != &o) {
        if (stmt_) sqlite3_finalize(stmt_);
        stmt_ = o.stmt_;
        o.stmt_ = nullptr;
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

SqliteStatement& SqliteStatement::bind(int index, const QString& value) {
    if (!stmt_) return *this;
    if (value.isNull()) return bindNull(index);
    const QByteArray bytes = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the UTF-8 buffer dies when
    // this function returns.
    sqlite3_bind_text(stmt_, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, qint64 value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
    if (stmt_) sqlite3_bind_double(stmt_, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    if (stmt_) sqlite3_bind_null(stmt_, index);
    return *this;
}

int SqliteStatement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

bool SqliteStatement::exec() {
    int rc;
    // Result rows are discarded. Any code other than a row ends the loop, so a busy database gives
    // false.
    while ((rc = step()) == SQLITE_ROW) {}
    return rc == SQLITE_DONE;
}

void SqliteStatement::reset() {
    if (stmt_) {
        sqlite3_reset(stmt_);
        // sqlite3_reset alone keeps the old bindings; clearing them makes a parameter that is not
        // bound again NULL instead of last run's value.
        sqlite3_clear_bindings(stmt_);
    }
}

int SqliteStatement::columnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

bool SqliteStatement::isNull(int column) const {
    return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QString SqliteStatement::text(int column) const {
    if (!stmt_) return {};
    // The text is fetched before its byte count because this call may convert the value to UTF-8,
    // which changes the length.
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    if (!t) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, column));
}

qint64 SqliteStatement::int64(int column) const { return stmt_ ? sqlite3_column_int64(stmt_, column) : 0; }

double SqliteStatement::real(int column) const { return stmt_ ? sqlite3_column_double(stmt_, column) : 0.0; }

bool SqliteDatabase::open(const QString& path, bool create, bool readOnly) {
    close();
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create && !readOnly) flags |= SQLITE_OPEN_CREATE;
    const QByteArray p = path.toUtf8();
    if (sqlite3_open_v2(p.constData(), &db_, flags, nullptr) != SQLITE_OK) {
        logWarning("SQLite", QStringLiteral("cannot open database: %1").arg(db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString()));
        // SQLite usually hands back a handle even when opening fails, so the message is read from
        // it first and the handle released afterwards.
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    return true;
}

void SqliteDatabase::close() {
    if (db_) {
        // The v2 close tolerates unfinished statements: the connection is really freed once the
        // last of them is finalized.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

SqliteStatement SqliteDatabase::prepare(const QString& sql) {
    if (!db_) return {};
    sqlite3_stmt* s = nullptr;
    const QByteArray bytes = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, bytes.constData(), int(bytes.size()), &s, nullptr) != SQLITE_OK) {
        logWarning("SQLite", QStringLiteral("prepare failed: %1").arg(errorMessage()));
        if (s) sqlite3_finalize(s);
        return {};
    }
    return SqliteStatement(s);
}

bool SqliteDatabase::exec(const QString& sql) {
    if (!db_) return false;
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        logWarning("SQLite", QStringLiteral("exec failed: %1").arg(err ? QString::fromUtf8(err) : QString()));
        sqlite3_free(err);
        return false;
    }
    return true;
}

QString SqliteDatabase::errorMessage() const { return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString(); }

qint64 SqliteDatabase::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

}  // namespace tavrel

#pragma once
#include <QString>
#include <sqlite3.h>
#include <optional>

namespace tavrel {

class SqliteDatabase;

// One prepared statement. Values always go in through bind(); SQL text is
// never assembled from data.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& o) noexcept : stmt_(o.stmt_) { o.stmt_ = nullptr; }
    SqliteStatement& operator=(SqliteStatement&& o) noexcept;
    ~SqliteStatement();

    bool isValid() const { return stmt_ != nullptr; }
    explicit operator bool() const { return isValid(); }

    // Positions start at 1, as in SQLite.
    SqliteStatement& bind(int index, const QString& value);  // a null QString binds NULL
    SqliteStatement& bind(int index, qint64 value);
    SqliteStatement& bind(int index, int value) { return bind(index, qint64(value)); }
    SqliteStatement& bind(int index, double value);
    SqliteStatement& bindNull(int index);

    int step();         // SQLITE_ROW, SQLITE_DONE or an error code (SQLITE_MISUSE when invalid)
    bool next() { return step() == SQLITE_ROW; }
    bool exec();        // steps to the end; true when it finished with SQLITE_DONE
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    QString text(int column) const;       // columns start at 0
    qint64 int64(int column) const;
    int integer(int column) const { return int(int64(column)); }
    double real(int column) const;

    sqlite3_stmt* raw() const { return stmt_; }

private:
    friend class SqliteDatabase;
    explicit SqliteStatement(sqlite3_stmt* s) : stmt_(s) {}
    sqlite3_stmt* stmt_ = nullptr;
};

// Owns one connection; closed on destruction.
class SqliteDatabase {
public:
    SqliteDatabase() = default;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase() { close(); }

    // Opens an existing file read-write unless `create` is set.
    bool open(const QString& path, bool create = false, bool readOnly = false);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    SqliteStatement prepare(const QString& sql);
    bool exec(const QString& sql);  // fixed SQL only, no values from outside
    QString errorMessage() const;
    qint64 changes() const;
    sqlite3* raw() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace tavrel

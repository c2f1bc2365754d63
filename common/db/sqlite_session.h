#pragma once
// The SQLite back end: SQLite files stand in for the Access files; the .dbf
// back end loads its table into an in-memory SQLite database.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "common/db/session.h"
#include "common/other_program_wait.h"

struct sqlite3;
struct sqlite3_stmt;

namespace land::db {

class SqliteBusyWait;

class SqliteSession : public Session {
public:
    // An existing database file, refused when it is missing (never created),
    // not a database, or has a database password other than password.
    // Opening and reading write nothing to the file and take no write lock.
    // From the session's first write the file is in write-ahead-log journal
    // mode; the last session of the program to close it gives it back its
    // own mode. A file left in write-ahead logging without its log, where it
    // cannot be written (read-only storage), is read as it stands.
    // timeout: the command time-out in seconds (a wait for another user's lock).
    static Result<std::shared_ptr<SqliteSession>> openFile(const std::string& path, std::string_view password,
                                                           int timeout = 30);

    ~SqliteSession() override;

    bool isOpen() const override { return m_db != nullptr; }
    void close() override;
    Result<RowSet> run(std::string_view statement, const Params& params) override;
    std::string quoteName(std::string_view name) const override;
    // BEGIN IMMEDIATE: the write lock is taken, or waited for, at the start.
    Status begin() override;
    Status commit() override;
    void setCommandTimeout(int seconds) override;
    bool readOnly() const override;

    // The open handle, for loading data; null once closed.
    sqlite3* handle() const { return m_db; }

protected:
    explicit SqliteSession(sqlite3* db);
    std::string defaultRow() const override;

private:
    struct StatementCloser {
        void operator()(sqlite3_stmt* stmt) const;
    };
    using Statement = StatementCache<sqlite3_stmt, StatementCloser>::Owned;

    // A prepared statement for the text, kept for the next use; null and an
    // error on failure.
    Result<sqlite3_stmt*> prepared(std::string_view statement);
    Status failure() const;
    // Puts the file into write-ahead logging before the session's first
    // write; a failure only when another program holds the file's write lock.
    Status prepareWrites();

    sqlite3* m_db = nullptr;
    std::unique_ptr<SqliteBusyWait> m_busy;  // how a statement waits for another program's lock
    std::string m_journalKey;                // the file as the program's sessions on it are counted; empty: not counted
    bool m_writesPrepared = false;           // prepareWrites has run
    StatementCache<sqlite3_stmt, StatementCloser> m_statements;
};

// How long opening a file waits for another program's lock: long enough for a
// commit under way, short enough that a file held for a long write is named
// as in use at once rather than after the command time-out.
inline constexpr int kOpenWaitSeconds = 2;

// SQLite's busy handler over the one wait for another program
// (common/other_program_wait.h), given to `db` while this lives: a lock
// another connection holds is waited for within `limit` and the action's
// bound, the window answering through the thread's hook; a close of the
// window ends it as a lock not had. end() ends a wait (said to the hook once);
// so do the next statement's first lock and this object's going.
class SqliteBusyWait {
public:
    SqliteBusyWait(sqlite3* db, std::chrono::milliseconds limit);
    SqliteBusyWait(const SqliteBusyWait&) = delete;
    SqliteBusyWait& operator=(const SqliteBusyWait&) = delete;
    void setLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    void end() { m_wait.reset(); }

private:
    static int handler(void* data, int count);
    std::string m_file;
    std::chrono::milliseconds m_limit;
    std::optional<OtherProgramWait> m_wait;
};

// Registers Val and IsNumeric as SQL functions with the value rules of common/.
void registerValueFunctions(sqlite3* db);

// Settings of every connection to a file, before it reads anything: what the
// file brings (its views, triggers and schema) runs under SQLite's defensive
// rules and may call only functions without side effects.
void distrustSchema(sqlite3* db);

// While it lives, the connection runs none of the file's triggers: the
// program's own bookkeeping in a file (its journal mode, its password) must
// not run what the file brings with a table of that name.
class WithoutTriggers {
public:
    explicit WithoutTriggers(sqlite3* db);
    ~WithoutTriggers();
    WithoutTriggers(const WithoutTriggers&) = delete;
    WithoutTriggers& operator=(const WithoutTriggers&) = delete;

private:
    sqlite3* m_db;
    int m_was = 1;
};

}  // namespace land::db

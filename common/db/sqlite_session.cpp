#include "common/db/sqlite_session.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "common/db/database_password.h"
#include "common/values.h"

namespace land::db {

namespace {

void valFunction(sqlite3_context* context, int, sqlite3_value** args) {
    switch (sqlite3_value_type(args[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(context);  // Null passes through, as aggregates expect
        return;
    case SQLITE_INTEGER: sqlite3_result_int64(context, sqlite3_value_int64(args[0])); return;
    case SQLITE_FLOAT: sqlite3_result_double(context, sqlite3_value_double(args[0])); return;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
        sqlite3_result_double(context, Val(std::string_view(text, sqlite3_value_bytes(args[0]))));
    }
    }
}

void isNumericFunction(sqlite3_context* context, int, sqlite3_value** args) {
    switch (sqlite3_value_type(args[0])) {
    case SQLITE_NULL: sqlite3_result_int(context, 0); return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: sqlite3_result_int(context, 1); return;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
        sqlite3_result_int(context, IsNumeric(std::string_view(text, sqlite3_value_bytes(args[0]))) ? 1 : 0);
    }
    }
}

Variant columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return Variant(static_cast<long long>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return Variant(sqlite3_column_double(stmt, i));
    case SQLITE_NULL: return Variant();
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return Variant(std::string(data ? data : "", sqlite3_column_bytes(stmt, i)));
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return Variant(std::string(text ? text : "", sqlite3_column_bytes(stmt, i)));
    }
    }
}

// The values outlive the statement's run (run clears the bindings before it
// returns), so SQLite reads the texts in place instead of copying each.
int bind(sqlite3_stmt* stmt, int index, const Variant& value) {
    if (value.isInteger()) return sqlite3_bind_int64(stmt, index, value.integer());
    if (value.isDouble()) return sqlite3_bind_double(stmt, index, value.real());
    if (value.isText())
        return sqlite3_bind_text(stmt, index, value.text().data(), static_cast<int>(value.text().size()),
                                 SQLITE_STATIC);
    return sqlite3_bind_null(stmt, index);
}

std::string orEmpty(const char* text) { return text ? text : ""; }

FailureKind kindOf(int code) {
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return FailureKind::Busy;
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return FailureKind::Unwritable;
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG: return FailureKind::RowRefused;
    default: return FailureKind::Statement;
    }
}

// The journal mode each file had before the program put it into write-ahead
// logging, and how many of the program's connections have it open: the last
// to close gives the file its own mode back.
struct JournalModes {
    struct Entry {
        std::string mode;
        int open = 0;
    };
    std::mutex mutex;
    std::map<std::string, Entry> files;
};

JournalModes& journalModes() {
    static JournalModes modes;
    return modes;
}

// The first value of a statement's first row; empty when it has none or fails.
std::string firstValue(sqlite3* db, const char* statement) {
    std::string value;
    sqlite3_exec(
        db, statement,
        [](void* out, int, char** values, char**) {
            if (values[0] && static_cast<std::string*>(out)->empty()) *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &value, nullptr);
    return value;
}

std::string journalMode(sqlite3* db) { return firstValue(db, "PRAGMA journal_mode"); }

// The file's own journal mode is also kept in the file while the program has
// it in write-ahead logging, so that a file left so (its mode could not be
// given back: a full disk, a crash) gets it back when the program next opens
// it. A file holds only what it says; any other value reads as "delete".
constexpr const char* kOwnModeTable = "landsuite_journal_mode";

std::string keptOwnMode(sqlite3* db) {
    const std::string mode = firstValue(db, "SELECT mode FROM landsuite_journal_mode");
    if (mode.empty()) return {};
    for (const char* known : {"delete", "truncate", "persist"})
        if (mode == known) return mode;
    return "delete";
}

bool keepOwnMode(sqlite3* db, const std::string& mode) {
    const std::string statements = std::string("BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS ") + kOwnModeTable +
                                   " (mode TEXT NOT NULL); DELETE FROM " + kOwnModeTable + "; INSERT INTO " +
                                   kOwnModeTable + " (mode) VALUES ('" + mode + "'); COMMIT";
    if (sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Gives the file its own journal mode back; once that is done, forgets it.
void giveBackOwnMode(sqlite3* db, const std::string& mode) {
    const std::string restore = "PRAGMA journal_mode=" + mode;
    sqlite3_exec(db, restore.c_str(), nullptr, nullptr, nullptr);
    if (journalMode(db) != "wal")
        sqlite3_exec(db, (std::string("DROP TABLE IF EXISTS ") + kOwnModeTable).c_str(), nullptr, nullptr, nullptr);
}

}  // namespace

void registerValueFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "Val", 1, flags, nullptr, valFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "IsNumeric", 1, flags, nullptr, isNumericFunction, nullptr, nullptr, nullptr);
}

void SqliteSession::StatementCloser::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

SqliteSession::SqliteSession(sqlite3* db) : m_db(db) {}

SqliteSession::~SqliteSession() { close(); }

void SqliteSession::close() {
    m_statements.clear();
    if (m_db && !m_journalKey.empty()) {
        auto& modes = journalModes();
        std::lock_guard lock(modes.mutex);
        auto it = modes.files.find(m_journalKey);
        if (it != modes.files.end() && --it->second.open == 0) {
            // Fails while another program still has the file open, or on a
            // full disk: the mode kept in the file then gives it back later.
            giveBackOwnMode(m_db, it->second.mode);
            modes.files.erase(it);
        }
    }
    m_journalKey.clear();
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Result<std::shared_ptr<SqliteSession>> SqliteSession::openFile(const std::string& path, std::string_view password,
                                                               int timeout) {
    sqlite3* raw = nullptr;
    // READWRITE without CREATE: a missing file is an error, never a new database.
    // NOMUTEX: a session is used by one thread at a time (its statement cache
    // is not shared between threads either), so SQLite need not lock the
    // connection on every call.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::shared_ptr<SqliteSession> session(new SqliteSession(raw));
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_CANTOPEN) return Status::failure("Could not find file '" + path + "'.");
        return session->failure();
    }
    session->setCommandTimeout(timeout);
    // Reading the schema tells a database from any other file.
    if (sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Status::failure("Unrecognized database format '" + path + "'.");
    // Checked before anything is written, so a refused open leaves the file as it was.
    if (Status checked = DatabasePassword::checkOpen(raw, password); !checked) return checked;
    // Write-ahead log with synchronous=OFF: a commit appends the row to the
    // log and hands it to the operating system without waiting for the disk,
    // so single-row commits are fast and every committed row survives a crash
    // of the program. Only an operating-system crash or a power failure can
    // lose or damage the last writes, as with the Access files these stand
    // in for (synchronous=NORMAL would guard against that too, at about half
    // the speed of single-row commits). A file that cannot be written keeps
    // its own journal mode; any other gets it back when the last connection
    // closes, so that the file is left as it was found.
    {
        auto& modes = journalModes();
        std::lock_guard lock(modes.mutex);
        std::error_code ignored;
        const std::string key = std::filesystem::weakly_canonical(path, ignored).string();
        if (auto known = modes.files.find(key); known != modes.files.end()) {
            sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            ++known->second.open;
            session->m_journalKey = key;
        } else {
            std::string own = journalMode(raw);
            bool kept = false;
            if (own == "wal") {
                // In write-ahead logging on its own, or left so by the program.
                own = keptOwnMode(raw);
                kept = !own.empty();
            } else {
                kept = keepOwnMode(raw, own);
                if (kept) sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            }
            if (kept && journalMode(raw) == "wal") {
                modes.files.emplace(key, JournalModes::Entry{own, 1});
                session->m_journalKey = key;
            } else if (kept) {
                giveBackOwnMode(raw, own);
            }
        }
    }
    sqlite3_exec(raw, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // A page cache of up to 32 MiB (SQLite's default is 2 MiB) keeps a
    // commune's tables and indexes in memory through a conversion instead of
    // reading pages back from the file; it changes nothing on disk.
    sqlite3_exec(raw, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    registerValueFunctions(raw);
    return session;
}

Status SqliteSession::failure() const {
    if (!m_db) return fail(FailureKind::Unwritable, "The connection is closed.");
    return fail(kindOf(sqlite3_extended_errcode(m_db)), sqlite3_errmsg(m_db));
}

void SqliteSession::setCommandTimeout(int seconds) {
    Session::setCommandTimeout(seconds);
    if (m_db) sqlite3_busy_timeout(m_db, seconds * 1000);
}

Status SqliteSession::begin() { return run("BEGIN IMMEDIATE", {}).status(); }

Status SqliteSession::commit() {
    // A file deleted or replaced while open takes the rows written to it
    // along: the commit must not look like a success.
    int moved = 0;
    if (m_db && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
        rollback();
        return fail(FailureKind::Unwritable, "The database file was deleted or moved while it was open.");
    }
    return Session::commit();
}

Result<sqlite3_stmt*> SqliteSession::prepared(std::string_view statement) {
    if (!m_db) return failure();
    const std::string key(statement);
    if (auto* kept = m_statements.find(key)) return kept;

    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(m_db, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &raw, &tail) !=
        SQLITE_OK)
        return failure();
    Statement stmt(raw);
    if (!stmt) return fail(FailureKind::Statement, "The statement is empty.");
    // One statement per call: text after it would otherwise be ignored silently.
    if (std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos)
        return fail(FailureKind::Statement, "Characters found after end of SQL statement.");
    return m_statements.keep(key, std::move(stmt));
}

Result<RowSet> SqliteSession::run(std::string_view statement, const Params& params) {
    clearFailure();
    auto prepare = prepared(statement);
    if (!prepare) return prepare.status();
    sqlite3_stmt* stmt = prepare.value();
    // Leaves the kept statement ready for its next use, whatever happens here.
    struct Reset {
        sqlite3_stmt* stmt;
        ~Reset() {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    } reset{stmt};

    if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(params.size()))
        return fail(FailureKind::Statement,
                    parameterCountMismatch(sqlite3_bind_parameter_count(stmt), params.size()).error());
    for (size_t i = 0; i < params.size(); ++i)
        if (bind(stmt, static_cast<int>(i) + 1, params[i]) != SQLITE_OK) return failure();

    RowSet rows;
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
        Column column;
        column.name = orEmpty(sqlite3_column_name(stmt, i));
        column.table = orEmpty(sqlite3_column_table_name(stmt, i));
        column.baseName = orEmpty(sqlite3_column_origin_name(stmt, i));
        if (const char* declared = sqlite3_column_decltype(stmt, i)) column.type = ColumnType::fromDeclared(declared);
        rows.columns.push_back(std::move(column));
    }
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) return failure();
        std::vector<Variant> row;
        row.reserve(count);
        for (int i = 0; i < count; ++i) row.push_back(columnValue(stmt, i));
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

std::string SqliteSession::defaultRow() const { return " DEFAULT VALUES"; }

std::string SqliteSession::quoteName(std::string_view name) const { return quoteIdentifier(name, '"'); }

}  // namespace land::db

#include "common/db/sqlite_session.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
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

// The files the program has open, each with how many of its sessions have it
// open and, once one of them wrote to it, the journal mode the file had
// before the program put it into write-ahead logging: the last session to
// close gives the file its own mode back.
struct JournalModes {
    struct Entry {
        std::string mode;  // empty until a session writes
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
// given back: a full disk, a crash) gets it back when the program next writes
// to it. A file holds only what it says; any other value reads as "delete".
constexpr const char* kOwnModeTable = "landsuite_journal_mode";

std::string keptOwnMode(sqlite3* db) {
    const std::string mode = firstValue(db, "SELECT mode FROM landsuite_journal_mode");
    if (mode.empty()) return {};
    for (const char* known : {"delete", "truncate", "persist"})
        if (mode == known) return mode;
    return "delete";
}

// SQLITE_OK, or the code of the failure (SQLITE_BUSY while another program
// holds the write lock).
int keepOwnMode(sqlite3* db, const std::string& mode) {
    const WithoutTriggers guard(db);
    const std::string statements = std::string("BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS ") + kOwnModeTable +
                                   " (mode TEXT NOT NULL); DELETE FROM " + kOwnModeTable + "; INSERT INTO " +
                                   kOwnModeTable + " (mode) VALUES ('" + mode + "'); COMMIT";
    const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return rc;
    const int code = sqlite3_extended_errcode(db);
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return code;
}

// Gives the file its own journal mode back; once that is done, forgets it.
void giveBackOwnMode(sqlite3* db, const std::string& mode) {
    const WithoutTriggers guard(db);
    const std::string restore = "PRAGMA journal_mode=" + mode;
    sqlite3_exec(db, restore.c_str(), nullptr, nullptr, nullptr);
    if (journalMode(db) != "wal")
        sqlite3_exec(db, (std::string("DROP TABLE IF EXISTS ") + kOwnModeTable).c_str(), nullptr, nullptr, nullptr);
}

// Whether the file's header says it is in write-ahead logging (its read and
// write format versions, bytes 18 and 19, are 2).
bool walInHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[20] = {};
    if (!in.read(header, sizeof header)) return false;
    return std::string_view(header, 16) == std::string_view("SQLite format 3\0", 16) && header[18] == 2 &&
           header[19] == 2;
}

// Whether a write-ahead log beside the file may hold rows not yet in it.
bool logBeside(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path + "-wal", ec);
    return !ec && size > 0;
}

// The path as an SQLite URI opening the file as unchangeable: read without
// locks and without its -wal and -shm files, as on read-only storage.
std::string immutableUri(const std::string& path) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : ec ? path : absolute) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 15];
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

WithoutTriggers::WithoutTriggers(sqlite3* db) : m_db(db) {
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &m_was);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
}

WithoutTriggers::~WithoutTriggers() { sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, m_was, nullptr); }

void distrustSchema(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

void registerValueFunctions(sqlite3* db) {
    // Innocuous: they only compute, so a view or index of the file may use them.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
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
            // Fails while another connection still has the file open: another
            // program's, or one of this program's still opening (it reads the
            // file before it is counted). The entry then stays, so that the
            // next session of the program to close tries again; a full disk or
            // a program that ends first leaves it to the mode kept in the file.
            if (!it->second.mode.empty()) giveBackOwnMode(m_db, it->second.mode);
            if (it->second.mode.empty() || journalMode(m_db) != "wal") modes.files.erase(it);
        }
    }
    m_journalKey.clear();
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_busy.reset();
}

Result<std::shared_ptr<SqliteSession>> SqliteSession::openFile(const std::string& path, std::string_view password,
                                                               int timeout) {
    // READWRITE without CREATE: a missing file is an error, never a new
    // database; a file that cannot be written opens read only. NOMUTEX: a
    // session is used by one thread at a time (its statement cache is not
    // shared between threads either), so SQLite need not lock the connection
    // on every call.
    const auto open = [&path, timeout](bool immutable) {
        sqlite3* raw = nullptr;
        const int rc = immutable
                           ? sqlite3_open_v2(immutableUri(path).c_str(), &raw,
                                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
                           : sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::shared_ptr<SqliteSession> session(new SqliteSession(raw));
        if (rc == SQLITE_OK) {
            distrustSchema(raw);
            // Opening waits only briefly for another program's lock (its
            // commit under way); the command time-out applies once open.
            session->setCommandTimeout(std::min(timeout, kOpenWaitSeconds));
        }
        return std::pair(rc, session);
    };
    // Reading the schema tells a database from any other file; a file another
    // program holds exclusively cannot be read at all while it does.
    const auto readSchema = [](sqlite3* db) {
        return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    };
    const auto inUse = [&path](int code) {
        return Status::failure(ErrorKind::InUse, path,
                               "'" + path + "' is in use by another program, which holds it locked.",
                               sqlite3_errstr(code));
    };
    const auto isLock = [](int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; };
    auto [rc, session] = open(false);
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_CANTOPEN) return Status::failure("Could not find file '" + path + "'.");
        return session->failure();
    }
    // A file in write-ahead logging is read through its -wal and -shm files,
    // made beside it when missing. A file left so without them (by a program
    // stopped while it had the file open, then copied alone) on read-only
    // storage, or one that cannot be written, is read as unchangeable
    // instead: whole, and without making anything beside it.
    const bool wal = walInHeader(path);
    bool immutable = wal && !logBeside(path) && sqlite3_db_readonly(session->m_db, "main") == 1;
    if (immutable) std::tie(rc, session) = open(true);
    int schema = rc == SQLITE_OK ? readSchema(session->m_db) : rc;
    if (isLock(schema)) return inUse(schema);
    if (rc == SQLITE_OK && schema != SQLITE_OK && wal && !immutable) {
        const std::string why = sqlite3_errmsg(session->m_db);
        if (logBeside(path))
            return Status::failure("'" + path + "' is in write-ahead logging and its log '" + path +
                                   "-wal' cannot be read where it lies (" + why + ").");
        immutable = true;
        std::tie(rc, session) = open(true);
        schema = rc == SQLITE_OK ? readSchema(session->m_db) : rc;
    }
    if (rc != SQLITE_OK || schema != SQLITE_OK) return Status::failure("Unrecognized database format '" + path + "'.");
    // Checked before anything is written, so a refused open leaves the file as it was.
    if (Status checked = DatabasePassword::checkOpen(session->m_db, password); !checked) {
        if (isLock(sqlite3_extended_errcode(session->m_db))) return inUse(sqlite3_extended_errcode(session->m_db));
        return checked;
    }
    session->setCommandTimeout(timeout);
    if (session->m_busy) session->m_busy->end();  // a wait the opening met is over
    // Opening writes nothing: the file goes into write-ahead logging when the
    // session first writes (prepareWrites). The program's sessions on a file
    // are counted, so that the last to close gives the file its own mode back.
    if (!immutable) {
        auto& modes = journalModes();
        std::lock_guard lock(modes.mutex);
        std::error_code ignored;
        session->m_journalKey = std::filesystem::weakly_canonical(path, ignored).string();
        ++modes.files[session->m_journalKey].open;
    }
    sqlite3_exec(session->m_db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // A page cache of up to 32 MiB (SQLite's default is 2 MiB) keeps a
    // commune's tables and indexes in memory through a conversion instead of
    // reading pages back from the file; it changes nothing on disk.
    sqlite3_exec(session->m_db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    registerValueFunctions(session->m_db);
    return session;
}

// Write-ahead log with synchronous=OFF: a commit appends the row to the log
// and hands it to the operating system without waiting for the disk, so
// single-row commits are fast and every committed row survives a crash of the
// program. Only an operating-system crash or a power failure can lose or
// damage the last writes, as with the Access files these stand in for
// (synchronous=NORMAL would guard against that too, at about half the speed of
// single-row commits). A file that cannot be written keeps its own journal
// mode; any other gets it back when the program's last session on it closes,
// so that the file is left as it was found.
Status SqliteSession::prepareWrites() {
    // Outside a transaction only: the journal mode cannot change inside one.
    if (m_writesPrepared || m_journalKey.empty() || !sqlite3_get_autocommit(m_db)) return Status::success();
    auto& modes = journalModes();
    {
        std::lock_guard lock(modes.mutex);
        if (!modes.files[m_journalKey].mode.empty()) {
            m_writesPrepared = true;  // another session of the program did it
            return Status::success();
        }
    }
    // Two sessions of the program doing this at once are ordered by the
    // file's write lock; the second finds the mode the first kept.
    std::string own = journalMode(m_db);
    bool kept = false;
    if (own == "wal") {
        // In write-ahead logging on its own, or left so by the program.
        own = keptOwnMode(m_db);
        kept = !own.empty();
    } else {
        const int rc = keepOwnMode(m_db, own);
        // The write itself would wait for the same lock again.
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            return fail(FailureKind::Busy, sqlite3_errstr(rc));
        kept = rc == SQLITE_OK;
        if (kept) sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
    m_writesPrepared = true;
    if (kept && journalMode(m_db) == "wal") {
        std::lock_guard lock(modes.mutex);
        modes.files[m_journalKey].mode = own;
    } else if (kept) {
        giveBackOwnMode(m_db, own);
    }
    return Status::success();
}

Status SqliteSession::failure() const {
    if (!m_db) return fail(FailureKind::Unwritable, "The connection is closed.");
    return fail(kindOf(sqlite3_extended_errcode(m_db)), sqlite3_errmsg(m_db));
}

SqliteBusyWait::SqliteBusyWait(sqlite3* db, std::chrono::milliseconds limit) : m_limit(limit) {
    const char* file = sqlite3_db_filename(db, "main");
    m_file = file ? std::filesystem::path(file).filename().string() : std::string();
    sqlite3_busy_handler(db, &SqliteBusyWait::handler, this);
}

int SqliteBusyWait::handler(void* data, int count) {
    auto* busy = static_cast<SqliteBusyWait*>(data);
    if (count == 0 || !busy->m_wait) {
        busy->m_wait.reset();
        busy->m_wait.emplace(busy->m_file, busy->m_limit);
    }
    return busy->m_wait->again() ? 1 : 0;
}

void SqliteSession::setCommandTimeout(int seconds) {
    Session::setCommandTimeout(seconds);
    if (!m_db) return;
    if (m_busy)
        m_busy->setLimit(std::chrono::seconds(seconds));
    else
        m_busy = std::make_unique<SqliteBusyWait>(m_db, std::chrono::seconds(seconds));
}

bool SqliteSession::readOnly() const { return m_db && sqlite3_db_readonly(m_db, "main") == 1; }

Status SqliteSession::begin() {
    clearFailure();
    if (Status prepared = prepareWrites(); !prepared) return prepared;
    return run("BEGIN IMMEDIATE", {}).status();
}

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
    // a wait for another program's lock ends with the statement that met it
    struct EndWait {
        SqliteBusyWait* busy;
        ~EndWait() {
            if (busy) busy->end();
        }
    } const endWait{m_busy.get()};
    auto prepare = prepared(statement);
    if (!prepare) return prepare.status();
    sqlite3_stmt* stmt = prepare.value();
    if (!m_writesPrepared && !sqlite3_stmt_readonly(stmt))
        if (Status prepared = prepareWrites(); !prepared) return prepared;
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

    // The first step before the columns are read: a kept statement that SQLite
    // prepares again for a schema changed since ("SELECT *" after a column was
    // added) has its new columns only then.
    int rc = sqlite3_step(stmt);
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
    for (;; rc = sqlite3_step(stmt)) {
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

#include "common/db/sqlite_session.h"

#include <sqlite3.h>

#include "common/db/database_password.h"
#include "common/values.h"

namespace land::db {

namespace {


void valFunction(sqlite3_context* context, int, sqlite3_value** args) {
    switch (sqlite3_value_type(args[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(context);  // Null passes through, as aggregates expect
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int64(context, sqlite3_value_int64(args[0]));
        return;
    case SQLITE_FLOAT:
        sqlite3_result_double(context, sqlite3_value_double(args[0]));
        return;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
        sqlite3_result_double(context, Val(std::string_view(text, sqlite3_value_bytes(args[0]))));
    }
    }
}

void isNumericFunction(sqlite3_context* context, int, sqlite3_value** args) {
    switch (sqlite3_value_type(args[0])) {
    case SQLITE_NULL:
        sqlite3_result_int(context, 0);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_int(context, 1);
        return;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
        sqlite3_result_int(context, IsNumeric(std::string_view(text, sqlite3_value_bytes(args[0]))) ? 1 : 0);
    }
    }
}

Variant columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return Variant(static_cast<long long>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(stmt, i));
    case SQLITE_NULL:
        return Variant();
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

int bind(sqlite3_stmt* stmt, int index, const Variant& value) {
    if (value.isInteger()) return sqlite3_bind_int64(stmt, index, value.integer());
    if (value.isDouble()) return sqlite3_bind_double(stmt, index, value.real());
    if (value.isText())
        return sqlite3_bind_text(stmt, index, value.text().data(), static_cast<int>(value.text().size()),
                                 SQLITE_TRANSIENT);
    return sqlite3_bind_null(stmt, index);
}

std::string orEmpty(const char* text) { return text ? text : ""; }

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
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Result<std::shared_ptr<SqliteSession>> SqliteSession::openFile(const std::string& path, std::string_view password) {
    sqlite3* raw = nullptr;
    // READWRITE without CREATE: a missing file is an error, never a new database.
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::shared_ptr<SqliteSession> session(new SqliteSession(raw));
    if (rc != SQLITE_OK) {
        if (rc == SQLITE_CANTOPEN) return Status::failure("Could not find file '" + path + "'.");
        return session->failure();
    }
    sqlite3_busy_timeout(raw, 5000);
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
    // the speed of single-row commits). A file that is read-only on disk
    // keeps its own journal mode.
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    registerValueFunctions(raw);
    return session;
}

Status SqliteSession::failure() const {
    if (!m_db) return Status::failure("The connection is closed.");
    return Status::failure(sqlite3_errmsg(m_db));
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
    if (!stmt) return Status::failure("The statement is empty.");
    // One statement per call: text after it would otherwise be ignored silently.
    if (std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos)
        return Status::failure("Characters found after end of SQL statement.");
    return m_statements.keep(key, std::move(stmt));
}

Result<RowSet> SqliteSession::run(std::string_view statement, const Params& params) {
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
        return parameterCountMismatch(sqlite3_bind_parameter_count(stmt), params.size());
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

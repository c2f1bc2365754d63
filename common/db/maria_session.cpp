#include "common/db/maria_session.h"

#include <mysql.h>

#include <limits>
#include <memory>
#include <vector>

#include "common/other_program_wait.h"
#include "common/values.h"

namespace land::db {

namespace {

constexpr unsigned kBinaryCharset = 63;
// A lock another client holds, on a row or on a table (LOCK TABLES ... WRITE).
constexpr unsigned kLockWaitTimeout = 1205;

FailureKind kindOf(unsigned code) {
    switch (code) {
    case 2002:  // can't connect through the socket
    case 2003:  // can't connect to the server
    case 2006:  // server has gone away
    case 2013:  // lost connection during a statement (a read or write that timed out)
    case 2055:  // lost connection, with the system's reason
        return FailureKind::ConnectionLost;
    case kLockWaitTimeout:
    case 1213:  // deadlock: the server rolled the transaction back, nothing to wait for
        return FailureKind::Busy;
    case 1021:  // disk full
    case 1036:  // table is read only
    case 1142:  // command denied
    case 1290:  // server runs read-only
        return FailureKind::Unwritable;
    case 1048:  // column cannot be null
    case 1062:  // duplicate entry
    case 1264:  // out of range
    case 1364:  // no default value
    case 1366:  // incorrect value
    case 1406:  // data too long
    case 1451:  // row referenced by another
    case 1452:  // referenced row missing
        return FailureKind::RowRefused;
    default: return FailureKind::Statement;
    }
}

// A server variable's value as text ("@@name"), empty when it cannot be read.
std::string serverSetting(MYSQL* mysql, const std::string& name) {
    const std::string query = "SELECT " + name;
    if (mysql_query(mysql, query.c_str()) != 0) return {};
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(mysql), &mysql_free_result);
    if (!result) return {};
    MYSQL_ROW row = mysql_fetch_row(result.get());
    return row && row[0] ? std::string(row[0]) : std::string();
}

bool isInteger(enum_field_types type) {
    return type == MYSQL_TYPE_TINY || type == MYSQL_TYPE_SHORT || type == MYSQL_TYPE_LONG || type == MYSQL_TYPE_INT24 ||
           type == MYSQL_TYPE_LONGLONG;
}

bool isReal(enum_field_types type) { return type == MYSQL_TYPE_FLOAT || type == MYSQL_TYPE_DOUBLE; }

bool isDecimal(enum_field_types type) { return type == MYSQL_TYPE_DECIMAL || type == MYSQL_TYPE_NEWDECIMAL; }

bool isText(enum_field_types type) {
    return type == MYSQL_TYPE_VARCHAR || type == MYSQL_TYPE_VAR_STRING || type == MYSQL_TYPE_STRING ||
           type == MYSQL_TYPE_TINY_BLOB || type == MYSQL_TYPE_BLOB || type == MYSQL_TYPE_MEDIUM_BLOB ||
           type == MYSQL_TYPE_LONG_BLOB;
}

ColumnType columnType(const MYSQL_FIELD& field) {
    const bool isUnsigned = field.flags & UNSIGNED_FLAG;
    auto range = [isUnsigned](int bits) {
        if (bits == 64)
            return ColumnType::integer(isUnsigned ? 0 : std::numeric_limits<int64_t>::min(),
                                       std::numeric_limits<int64_t>::max());
        const int64_t span = int64_t{1} << (bits - 1);
        return isUnsigned ? ColumnType::integer(0, 2 * span - 1) : ColumnType::integer(-span, span - 1);
    };
    switch (field.type) {
    case MYSQL_TYPE_TINY: return range(8);
    case MYSQL_TYPE_SHORT: return range(16);
    case MYSQL_TYPE_INT24: return range(24);
    case MYSQL_TYPE_LONG: return range(32);
    case MYSQL_TYPE_LONGLONG: return range(64);
    default: break;
    }
    if (isReal(field.type) || isDecimal(field.type)) return ColumnType::real();
    // With the latin1 connection a text column's length is its length in bytes.
    if (isText(field.type) && field.charsetnr != kBinaryCharset) return ColumnType::text(field.length);
    return ColumnType::any();
}

// Where one result column is fetched to.
struct Slot {
    int64_t integer = 0;
    double real = 0.0;
    std::vector<char> bytes;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool error = 0;
};

}  // namespace

void MariaSession::StatementCloser::operator()(MYSQL_STMT* stmt) const { mysql_stmt_close(stmt); }

MariaSession::~MariaSession() { close(); }

void MariaSession::close() {
    m_statements.clear();
    if (m_mysql) mysql_close(m_mysql);
    m_mysql = nullptr;
}

Status MariaSession::statementFailure(MYSQL_STMT* stmt) const {
    return fail(kindOf(mysql_stmt_errno(stmt)), mysql_stmt_error(stmt));
}

Status MariaSession::connectionFailure() const { return fail(kindOf(mysql_errno(m_mysql)), mysql_error(m_mysql)); }

Result<std::shared_ptr<MariaSession>> MariaSession::open(const MariaDbServer& server, int timeout) {
    // The client library takes C strings: a NUL inside a value would cut it short.
    for (const std::string* value : {&server.host, &server.database, &server.user, &server.password, &server.socket})
        if (value->find('\0') != std::string::npos) return Status::failure("A connection value holds a NUL character.");

    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) return Status::failure("Out of memory for the MariaDB connection.");
    std::shared_ptr<MariaSession> session(new MariaSession(mysql));
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "latin1");
    const unsigned connectTimeout = 10;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    // Without these a server that stops answering holds the program for good.
    const unsigned answerTimeout = timeout > 1 ? static_cast<unsigned>(timeout) : timeout == 1 ? 2 : 30;
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &answerTimeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &answerTimeout);
    session->Session::setCommandTimeout(static_cast<int>(answerTimeout));
    const unsigned noLocalFiles = 0;
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);

    auto orNull = [](const std::string& value) { return value.empty() ? nullptr : value.c_str(); };
    if (!mysql_real_connect(mysql, orNull(server.host), server.user.c_str(), server.password.c_str(),
                            orNull(server.database), server.port, orNull(server.socket), 0))
        return Status::failure(mysql_error(mysql));
    session->m_name = server.database.empty() ? server.host : server.database;
    // The server does not wait for a lock another client holds: the statement
    // fails at once and is tried again here, the window answering. Where the
    // server ends the whole transaction at a lock wait's end, or cannot be told
    // so, it waits itself, a second less than an answer, so that a lock not
    // had is said as such before the connection is given up as lost. A server
    // without these settings (no InnoDB) keeps its own: the connection still serves.
    if (serverSetting(mysql, "@@innodb_rollback_on_timeout") == "0" &&
        mysql_query(mysql, "SET SESSION innodb_lock_wait_timeout = 0, lock_wait_timeout = 0") == 0) {
        session->m_waitsHere = true;
    } else {
        // one by one: a server without one of them (an older MySQL has no
        // lock_wait_timeout) still takes the other
        for (const char* setting : {"innodb_lock_wait_timeout", "lock_wait_timeout"}) {
            const std::string wait = std::string("SET SESSION ") + setting + " = " + std::to_string(answerTimeout - 1);
            (void)mysql_query(mysql, wait.c_str());
        }
    }
    // Arrays of rows (bulk execution) are a MariaDB server's own.
    unsigned long capabilities = 0, extended = 0;
    if (mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) == 0 &&
        mariadb_get_infov(mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended) == 0)
        session->m_rowArrays =
            !(capabilities & CLIENT_MYSQL) && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32));
    return session;
}

Result<MYSQL_STMT*> MariaSession::prepared(std::string_view statement) {
    if (!m_mysql) return fail(FailureKind::ConnectionLost, "The connection is closed.");
    const std::string key(statement);
    if (auto* kept = m_statements.find(key)) return kept;

    Statement stmt(mysql_stmt_init(m_mysql));
    if (!stmt) return connectionFailure();
    // opening a table another client locked waits for it too
    MYSQL_STMT* const raw = stmt.get();
    if (Status done = waitingFor(raw, [raw, &key] { return mysql_stmt_prepare(raw, key.data(), key.size()); }); !done)
        return done;
    // Lets the stored result report each column's longest value, to size the buffers.
    const my_bool updateMaxLength = 1;
    mysql_stmt_attr_set(stmt.get(), STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
    return m_statements.keep(key, std::move(stmt));
}

Status MariaSession::waitingFor(MYSQL_STMT* stmt, const std::function<int()>& call) {
    if (call() == 0) return Status::success();
    if (!m_waitsHere || mysql_stmt_errno(stmt) != kLockWaitTimeout) return statementFailure(stmt);
    // The server undid only the statement: the transaction and its rows stand.
    OtherProgramWait wait(m_name, std::chrono::seconds(commandTimeout()));
    while (wait.again()) {
        if (call() == 0) return Status::success();
        if (mysql_stmt_errno(stmt) != kLockWaitTimeout) return statementFailure(stmt);
    }
    return fail(FailureKind::Busy, waitFailure(wait, ErrorKind::InUse, m_name,
                                               std::string("The database ") + m_name + " could not be used (" +
                                                   mysql_stmt_error(stmt) + ")")
                                       .error());
}

Result<RowSet> MariaSession::run(std::string_view statement, const Params& params) {
    clearFailure();
    auto prepare = prepared(statement);
    if (!prepare) return prepare.status();
    MYSQL_STMT* stmt = prepare.value();

    const unsigned long count = mysql_stmt_param_count(stmt);
    if (count != params.size())
        return fail(FailureKind::Statement, parameterCountMismatch(count, params.size()).error());
    std::vector<MYSQL_BIND> binds(params.size());
    std::vector<int64_t> integers(params.size());
    std::vector<double> reals(params.size());
    std::vector<unsigned long> lengths(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        MYSQL_BIND& bind = binds[i];
        const Variant& value = params[i];
        if (value.isInteger()) {
            integers[i] = value.integer();
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &integers[i];
        } else if (value.isDouble()) {
            reals[i] = value.real();
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &reals[i];
        } else if (value.isText()) {
            lengths[i] = value.text().size();
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer = const_cast<char*>(value.text().data());
            bind.buffer_length = lengths[i];
            bind.length = &lengths[i];
        } else {
            bind.buffer_type = MYSQL_TYPE_NULL;
        }
    }
    if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()) != 0) return statementFailure(stmt);
    if (Status done = waitingFor(stmt, [stmt] { return mysql_stmt_execute(stmt); }); !done) return done;

    RowSet rows;
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> meta(mysql_stmt_result_metadata(stmt), &mysql_free_result);
    if (!meta) return rows;  // a statement without rows
    struct FreeResult {
        MYSQL_STMT* stmt;
        ~FreeResult() { mysql_stmt_free_result(stmt); }
    } freeResult{stmt};
    if (mysql_stmt_store_result(stmt) != 0) return statementFailure(stmt);

    const unsigned columns = mysql_num_fields(meta.get());
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
    std::vector<Slot> slots(columns);
    std::vector<MYSQL_BIND> results(columns);
    for (unsigned i = 0; i < columns; ++i) {
        const MYSQL_FIELD& field = fields[i];
        rows.columns.push_back(Column{std::string(field.name, field.name_length),
                                      std::string(field.org_table, field.org_table_length),
                                      std::string(field.org_name, field.org_name_length), columnType(field)});
        MYSQL_BIND& bind = results[i];
        Slot& slot = slots[i];
        bind.is_null = &slot.isNull;
        bind.length = &slot.length;
        bind.error = &slot.error;
        if (isInteger(field.type)) {
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &slot.integer;
            bind.is_unsigned = (field.flags & UNSIGNED_FLAG) ? 1 : 0;
        } else if (isReal(field.type)) {
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &slot.real;
        } else {
            slot.bytes.resize(field.max_length + 1);
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer = slot.bytes.data();
            bind.buffer_length = slot.bytes.size();
        }
    }
    if (columns > 0 && mysql_stmt_bind_result(stmt, results.data()) != 0) return statementFailure(stmt);

    for (;;) {
        const int rc = mysql_stmt_fetch(stmt);
        if (rc == MYSQL_NO_DATA) break;
        if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) return statementFailure(stmt);
        std::vector<Variant> row;
        row.reserve(columns);
        for (unsigned i = 0; i < columns; ++i) {
            const Slot& slot = slots[i];
            const MYSQL_BIND& bind = results[i];
            if (slot.isNull) {
                row.emplace_back();
            } else if (bind.buffer_type == MYSQL_TYPE_LONGLONG) {
                // An unsigned value past the signed range keeps its size as a double.
                if (bind.is_unsigned && slot.integer < 0)
                    row.emplace_back(static_cast<double>(static_cast<uint64_t>(slot.integer)));
                else
                    row.emplace_back(static_cast<long long>(slot.integer));
            } else if (bind.buffer_type == MYSQL_TYPE_DOUBLE) {
                row.emplace_back(slot.real);
            } else if (isDecimal(fields[i].type)) {
                row.emplace_back(Val(std::string_view(slot.bytes.data(), slot.length)));
            } else {
                row.emplace_back(std::string(slot.bytes.data(), slot.length));
            }
        }
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

Status MariaSession::runRows(std::string_view statement, size_t rows, const Params& params) {
    if (!m_rowArrays || rows < 2) return Session::runRows(statement, rows, params);
    clearFailure();
    auto prepare = prepared(statement);
    if (!prepare) return prepare.status();
    MYSQL_STMT* stmt = prepare.value();
    const size_t width = mysql_stmt_param_count(stmt);
    if (width == 0) return Session::runRows(statement, rows, params);
    if (width * rows != params.size())
        return fail(FailureKind::Statement, parameterCountMismatch(width * rows, params.size()).error());

    // Bound column by column: each column's values in an array of its own,
    // a Null marked in the column's indicators. A column whose values are of
    // more than one kind cannot be bound so: those rows go one by one.
    std::vector<MYSQL_BIND> binds(width);
    std::vector<int64_t> integers(width * rows);
    std::vector<double> reals(width * rows);
    std::vector<char*> texts(width * rows);
    std::vector<unsigned long> lengths(width * rows);
    std::vector<char> indicators(width * rows, STMT_INDICATOR_NONE);
    for (size_t c = 0; c < width; ++c) {
        const size_t at = c * rows;
        enum_field_types type = MYSQL_TYPE_NULL;
        for (size_t r = 0; r < rows; ++r) {
            const Variant& value = params[r * width + c];
            enum_field_types kind = MYSQL_TYPE_NULL;
            if (value.isInteger()) {
                kind = MYSQL_TYPE_LONGLONG;
                integers[at + r] = value.integer();
            } else if (value.isDouble()) {
                kind = MYSQL_TYPE_DOUBLE;
                reals[at + r] = value.real();
            } else if (value.isText()) {
                kind = MYSQL_TYPE_STRING;
                texts[at + r] = const_cast<char*>(value.text().data());
                lengths[at + r] = value.text().size();
            } else {
                indicators[at + r] = STMT_INDICATOR_NULL;
                continue;
            }
            if (type != MYSQL_TYPE_NULL && type != kind) return Session::runRows(statement, rows, params);
            type = kind;
        }
        MYSQL_BIND& bind = binds[c];
        bind.u.indicator = &indicators[at];
        switch (type) {
        case MYSQL_TYPE_DOUBLE:
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &reals[at];
            break;
        case MYSQL_TYPE_STRING:
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer = &texts[at];
            bind.length = &lengths[at];
            break;
        default:  // whole numbers, or Nulls only
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &integers[at];
            break;
        }
    }
    unsigned int arraySize = static_cast<unsigned int>(rows);
    mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &arraySize);
    const Status failure = mysql_stmt_bind_param(stmt, binds.data()) != 0
                               ? statementFailure(stmt)
                               : waitingFor(stmt, [stmt] { return mysql_stmt_execute(stmt); });
    // The statement is kept for run(), which binds one row.
    arraySize = 0;
    mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &arraySize);
    return failure;
}

std::string MariaSession::defaultRow() const { return " () VALUES ()"; }

std::string MariaSession::quoteName(std::string_view name) const { return quoteIdentifier(name, '`'); }

}  // namespace land::db

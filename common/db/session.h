#pragma once
// The back end behind an open Connection: runs one statement with bound
// values and returns its rows as a snapshot, and appends one row to a table.
// Internal to the data-access layer.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/db/column_type.h"
#include "common/db/variant.h"
#include "common/result.h"

namespace land::db {

// A column of a statement's result. table and baseName name the stored
// column it comes from (empty for an expression), for writing new rows.
struct Column {
    std::string name;
    std::string table;
    std::string baseName;
    ColumnType type = ColumnType::any();
};

// The rows of a statement; a statement that yields no rows has no columns.
struct RowSet {
    std::vector<Column> columns;
    std::vector<std::vector<Variant>> rows;
};

// What kind of failure the last failing call of a session was, so that a
// caller can tell a row the database refuses from a database that can no
// longer be written.
enum class FailureKind {
    None,
    Statement,       // the statement itself: a missing table or column, a syntax error
    RowRefused,      // the values: a duplicate key, a constraint, a value the column cannot take
    Busy,            // another user holds a lock for longer than the command time-out
    Unwritable,      // the file is read-only, full, damaged, deleted or moved
    ConnectionLost,  // the server stopped answering or dropped the connection
};

class Session {
public:
    virtual ~Session() = default;

    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // Runs one statement whose "?" placeholders take params in order.
    virtual Result<RowSet> run(std::string_view statement, const Params& params) = 0;

    // Whether runRows sends all its rows in one call to the database.
    virtual bool runsRowArrays() const { return false; }
    // Runs a statement without rows once for each of rows rows of params (the
    // values of its placeholders, one row after another): in one call to the
    // database where the back end can, else one statement per row.
    virtual Status runRows(std::string_view statement, size_t rows, const Params& params);

    // A transaction: begin takes the write lock at once, waiting up to the
    // command time-out for another user to give it up.
    virtual Status begin();
    // A commit made marks the thread's action as begun writing
    // (common/other_program_wait.h): a close no longer cancels its waits.
    virtual Status commit();
    virtual void rollback();

    // How long a statement waits for a lock or for the server's answer, in
    // seconds; a back end that can only take it when it connects ignores later changes.
    virtual void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    int commandTimeout() const { return m_commandTimeout; }

    FailureKind lastFailure() const { return m_lastFailure; }

    // Whether the database was opened for reading only (a file that cannot be written).
    virtual bool readOnly() const { return false; }

    // Appends one row: the given columns take the given values (already
    // converted to the columns' types), the others their defaults.
    virtual Status insert(const std::string& table, const std::vector<std::string>& columns,
                          const std::vector<Variant>& values);

    // A name quoted as an identifier of this back end's SQL.
    virtual std::string quoteName(std::string_view name) const = 0;

protected:
    // What follows "INSERT INTO table" for a row of defaults only.
    virtual std::string defaultRow() const = 0;
    // A failure of the given kind, remembered as the last one.
    Status fail(FailureKind kind, std::string message) const {
        m_lastFailure = kind;
        return Status::failure(std::move(message));
    }
    void clearFailure() const { m_lastFailure = FailureKind::None; }

    int m_commandTimeout = 30;

private:
    mutable FailureKind m_lastFailure = FailureKind::None;
};

// Prepared statements kept by their text for the next use. Past a bound all
// are dropped, so statements built with changing texts cannot grow it.
template <class Handle, class Closer>
class StatementCache {
public:
    using Owned = std::unique_ptr<Handle, Closer>;
    Handle* find(const std::string& text) const {
        auto it = m_kept.find(text);
        return it == m_kept.end() ? nullptr : it->second.get();
    }
    Handle* keep(const std::string& text, Owned statement) {
        if (m_kept.size() >= 256) m_kept.clear();
        return m_kept.emplace(text, std::move(statement)).first->second.get();
    }
    void clear() { m_kept.clear(); }

private:
    std::unordered_map<std::string, Owned> m_kept;
};

// The failure of a statement given the wrong number of values.
inline Status parameterCountMismatch(size_t expected, size_t given) {
    return Status::failure("The statement has " + std::to_string(expected) + " parameters but " +
                           std::to_string(given) + " values were given.");
}

// name between two quote characters, each quote character in it doubled.
inline std::string quoteIdentifier(std::string_view name, char quote) {
    std::string quoted(1, quote);
    for (char c : name) {
        if (c == quote) quoted += quote;
        quoted += c;
    }
    return quoted + quote;
}

}  // namespace land::db

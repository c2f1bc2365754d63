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

class Session {
public:
    virtual ~Session() = default;

    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // Runs one statement whose "?" placeholders take params in order.
    virtual Result<RowSet> run(std::string_view statement, const Params& params) = 0;

    // Appends one row: the given columns take the given values (already
    // converted to the columns' types), the others their defaults.
    virtual Status insert(const std::string& table, const std::vector<std::string>& columns,
                          const std::vector<Variant>& values);

    // A name quoted as an identifier of this back end's SQL.
    virtual std::string quoteName(std::string_view name) const = 0;

protected:
    // What follows "INSERT INTO table" for a row of defaults only.
    virtual std::string defaultRow() const = 0;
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
        if (m_kept.size() >= 64) m_kept.clear();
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

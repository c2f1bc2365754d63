#pragma once
// Rows of one target table gathered in memory and written together, many rows
// to an INSERT, so that a commune's rows cost a few statements per batch
// instead of one per row (a round trip each on a server).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/db/column_type.h"
#include "common/db/connection.h"
#include "common/result.h"

namespace land::conversion {

// One column of a new row and its value. The name is a string literal: the
// writer remembers where a name stands by its address.
struct NamedValue {
    const char* name;
    db::Variant value;
};

class TableWriter {
public:
    // Reads the table's columns and what each accepts. Fails when the table
    // cannot be read.
    Status open(db::Connection& target, const std::string& table);

    // Converts the values to their columns' types and keeps the row; the
    // columns not named take their defaults. A text longer than its column is
    // cut to the column's size and the column's name added to cut. Fails, and
    // keeps nothing, on a column the table does not have or a value its column
    // cannot take (a number past its range, a text that is no number).
    Status add(const std::vector<NamedValue>& values, std::vector<std::string>& cut);

    size_t pending() const { return m_rows.size(); }
    // Writes the rows kept, rows with the same columns together; the rows are
    // dropped whether or not the database took them.
    Status flush(db::Connection& target);
    void discard() { m_rows.clear(); }

private:
    struct Row {
        std::vector<uint16_t> columns;  // positions in m_names, in the order given
        std::vector<db::Variant> values;
    };
    Status write(db::Connection& target, const std::vector<uint16_t>& columns, const std::vector<Row*>& rows);
    int columnOf(const char* name);

    std::string m_table;
    std::vector<std::string> m_names;
    std::vector<db::ColumnType> m_types;
    std::unordered_map<const char*, int> m_byAddress;
    std::string m_quotedTable;
    std::vector<std::string> m_quotedNames;
    std::vector<Row> m_rows;
};

}  // namespace land::conversion

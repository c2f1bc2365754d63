#pragma once
// Rows of one target table gathered in memory and written together, many rows
// to an INSERT (one array of rows on a server that takes arrays), so that a
// commune's rows cost a few statements per batch instead of one per row (a
// round trip each on a server).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/db/column_type.h"
#include "common/db/connection.h"
#include "common/result.h"

namespace land::conversion {

// One column of a new row and its value. The name is a string literal: the
// writer remembers where a name stands by its address. `number` marks a text
// that is a number's (an area written "0.00", a sheet number as the source
// keeps it): like a value that is a number, it is never cut.
struct NamedValue {
    const char* name;
    db::Variant value;
    bool number = false;
};

// A number add left out of its row: too long for its text column, where cut
// to the column's size it would be another number. `number` is the number as
// the platform writes it ("1E+308"), for the log.
struct NumberLeftOut {
    std::string column;
    std::string number;
};

class TableWriter {
public:
    // Reads the table's columns and what each accepts. Fails when the table
    // cannot be read.
    Status open(db::Connection& target, const std::string& table);

    // Converts the values to their columns' types and keeps the row; the
    // columns not named take their defaults. A text longer than its column is
    // cut to the column's size and the column's name added to cut; a number
    // longer than its text column is not written (the column takes its
    // default, as one not named) and added to leftOut. Fails, and keeps
    // nothing, on a column the table does not have or a value its column
    // cannot take (a number past its range, a text that is no number): the
    // failure is Missing or ValueRejected and its file is the column's name.
    Status add(std::vector<NamedValue> values, std::vector<std::string>& cut, std::vector<NumberLeftOut>& leftOut);

    size_t pending() const { return m_pending; }
    // Writes the rows kept, rows with the same columns together; the rows are
    // dropped whether or not the database took them.
    Status flush(db::Connection& target);
    void discard();

private:
    // The rows kept that name the same columns: their values one row after
    // another. Groups outlive a flush, so that a table's few column sets are
    // matched once each and their buffers reused.
    struct Group {
        std::vector<uint16_t> columns;  // positions in m_names, in the order given
        std::vector<db::Variant> values;
        size_t rows = 0;
    };
    Status write(db::Connection& target, Group& group);
    int columnOf(const char* name);
    size_t groupOf(const std::vector<uint16_t>& columns);

    std::string m_table;
    std::vector<std::string> m_names;
    std::vector<db::ColumnType> m_types;
    std::unordered_map<const char*, int> m_byAddress;
    // The name and column met at each place of the last row added: rows of a
    // table are mostly made by the same code, in the same order.
    std::vector<std::pair<const char*, int>> m_lastNames;
    std::string m_quotedTable;
    std::vector<std::string> m_quotedNames;
    std::vector<Group> m_groups;
    std::vector<size_t> m_order;  // groups holding rows, in the order first met since the last flush
    size_t m_pending = 0;
    // The row being added, kept between calls for their buffers.
    std::vector<uint16_t> m_columns;
    std::vector<db::Variant> m_row;
    db::Params m_params;
};

}  // namespace land::conversion

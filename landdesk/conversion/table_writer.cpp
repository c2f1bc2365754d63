/*
 * Collects rows for one target table in memory, grouped by the exact ordered list of columns each
 * row names, and writes each group as INSERT statements that carry many rows at once. open reads
 * the table's columns and resets every cache and group, so it must come before add. add resolves
 * names to column positions, converts or cuts the values and appends the row to its group. flush
 * writes the groups in the order they first received a row, then discards the rows while keeping
 * the groups.
 */
#include "landdesk/conversion/table_writer.h"

#include <algorithm>
#include <iterator>

#include "common/db/recordset.h"
#include "common/values.h"

namespace land::conversion {

namespace {

// Rows of one INSERT: a full statement takes kRowsPerStatement, the rest go in
// statements of halving sizes, so that a table needs only a few statement
// texts, each prepared once. A database that takes arrays of rows gets them in
// arrays of up to kRowsPerStatement rows of the one-row statement.
constexpr size_t kRowsPerStatement = 1024;

// The largest power of two not above left, capped at kRowsPerStatement: 1500 rows go as 1024, 256,
// 128, 64, 16, 8 and 4.
size_t chunk(size_t left) {
    size_t size = kRowsPerStatement;
    while (size > left) size /= 2;
    return size;
}

}  // namespace

Status TableWriter::open(db::Connection& target, const std::string& table) {
    m_table = table;
    m_names.clear();
    m_types.clear();
    m_byAddress.clear();
    m_lastNames.clear();
    m_quotedNames.clear();
    m_groups.clear();
    m_order.clear();
    m_pending = 0;
    // Where 0=1 returns the table's columns with no rows.
    auto columns = target.Execute("Select * From " + target.QuoteName(table) + " Where 0=1");
    if (!columns) return columns.status();
    if (columns->State() != db::adStateOpen) return Status::failure("The table " + table + " has no columns.");
    for (size_t i = 0; i < columns->Fields().Count(); ++i) {
        const db::Field field = columns->Fields().Item(i).value();
        m_names.push_back(field.Name());
        m_types.push_back(field.Type());
        // Quoted names are made once here and reused by every INSERT.
        m_quotedNames.push_back(target.QuoteName(field.Name()));
    }
    m_quotedTable = target.QuoteName(table);
    return Status::success();
}

int TableWriter::columnOf(const char* name) {
    // The cache is keyed by the literal's address, so two literals with the same text are resolved
    // once each; a name the table lacks is cached as -1 and not searched again.
    if (auto known = m_byAddress.find(name); known != m_byAddress.end()) return known->second;
    // The first column equal to name, ignoring case, wins.
    int index = -1;
    for (size_t i = 0; i < m_names.size() && index < 0; ++i)
        if (EqualsNoCase(m_names[i], name)) index = static_cast<int>(i);
    m_byAddress.emplace(name, index);
    return index;
}

// Groups match on the full ordered list, so rows naming {A, B} and {B, A} go to different groups.
size_t TableWriter::groupOf(const std::vector<uint16_t>& columns) {
    for (size_t g = 0; g < m_groups.size(); ++g)
        if (m_groups[g].columns == columns) return g;
    m_groups.push_back(Group{columns, {}, 0});
    return m_groups.size() - 1;
}

Status TableWriter::add(std::vector<NamedValue> values, std::vector<std::string>& cut,
                        std::vector<NumberLeftOut>& leftOut) {
    m_columns.clear();
    m_row.clear();
    // New places start as {nullptr, -1}, which no literal's address matches, so they are always
    // resolved.
    if (m_lastNames.size() < values.size()) m_lastNames.resize(values.size(), {nullptr, -1});
    const size_t cutBefore = cut.size(), leftOutBefore = leftOut.size();
    // A rejected row removes the cut and left-out entries it added; its values sit only in
    // m_columns and m_row and never reach a group.
    const auto fail = [&](Status why) {
        cut.resize(cutBefore);
        leftOut.resize(leftOutBefore);
        return why;
    };
    for (size_t i = 0; i < values.size(); ++i) {
        auto& [name, value, number] = values[i];
        auto& last = m_lastNames[i];
        // Only addresses are compared: the same literal at the same place as in the last row skips
        // columnOf.
        if (last.first != name) last = {name, columnOf(name)};
        const int column = last.second;
        if (column < 0)
            return fail(
                Status::failure(ErrorKind::Missing, name, "The table " + m_table + " has no column " + name + "."));
        const db::ColumnType& type = m_types[column];
        if (!type.storesAsItIs(value)) {
            if (type.kind() == db::ColumnType::Kind::Text && type.maxLength() > 0 && !value.isNull()) {
                // A number cut to its first digits would be another number: it is left out.
                const bool isNumber = number || value.isNumber();
                std::string text = std::move(value).toString();
                // A number too long for its text column is dropped from the row, so the column
                // takes its default and the row's column set, and with it its group, can differ
                // from its neighbours'.
                if (text.size() > type.maxLength() && isNumber) {
                    // A text flagged as a number is logged as NumberToText of its Val, anything
                    // else as its own text.
                    leftOut.push_back({m_names[column], number ? NumberToText(Val(text)) : text});
                    continue;
                }
                if (text.size() > type.maxLength()) {
                    // Cuts to the column's maxLength in bytes.
                    text.resize(type.maxLength());
                    cut.push_back(m_names[column]);
                }
                value = db::Variant(std::move(text));
            }
            auto converted = type.convert(std::move(value));
            if (!converted)
                return fail(Status::failure(ErrorKind::ValueRejected, m_names[column],
                                            "Field " + m_names[column] + ": " + converted.error()));
            value = std::move(converted).value();
        }
        m_columns.push_back(static_cast<uint16_t>(column));
        m_row.push_back(std::move(value));
    }
    const size_t g = groupOf(m_columns);
    Group& group = m_groups[g];
    // A group's first row since the last flush records its place in m_order.
    if (group.rows++ == 0) m_order.push_back(g);
    // Values are laid out row after row: column i of row r sits at r * width + i.
    group.values.insert(group.values.end(), std::make_move_iterator(m_row.begin()),
                        std::make_move_iterator(m_row.end()));
    ++m_pending;
    return Status::success();
}

void TableWriter::discard() {
    // Groups, their column lists and their buffers' capacity stay for reuse; only the rows go.
    for (Group& group : m_groups) {
        group.values.clear();
        group.rows = 0;
    }
    m_order.clear();
    m_pending = 0;
}

Status TableWriter::write(db::Connection& target, Group& group) {
    const size_t width = group.columns.size();
    std::string head = "INSERT INTO " + m_quotedTable + " (";
    std::string marks = "(";
    for (size_t i = 0; i < width; ++i) {
        head += (i ? ", " : "") + m_quotedNames[group.columns[i]];
        marks += i ? ", ?" : "?";
    }
    head += ") VALUES ";
    marks += ")";
    const size_t rows = group.rows;
    const bool arrays = target.ExecutesRowArrays();
    size_t done = 0;
    while (done < rows) {
        // With arrays, each call takes up to 1024 rows of the one-row statement; otherwise chunk
        // picks a power-of-two count so only a few statement texts are ever built.
        const size_t size = arrays ? std::min(rows - done, kRowsPerStatement) : chunk(rows - done);
        // A group that fills one statement is bound as it stands; otherwise
        // the statement's rows move into a buffer of their own (the rows are
        // dropped after the flush).
        const db::Params* params = &group.values;
        if (size != rows) {
            const auto first = group.values.begin() + static_cast<std::ptrdiff_t>(done * width);
            // Moving the slice out leaves moved-from values in the group, which discard clears
            // after the flush.
            m_params.assign(std::make_move_iterator(first),
                            std::make_move_iterator(first + static_cast<std::ptrdiff_t>(size * width)));
            params = &m_params;
        }
        Status inserted = Status::success();
        if (arrays) {
            inserted = target.ExecuteRows(head + marks, size, *params);
        } else {
            std::string statement = head;
            statement.reserve(head.size() + size * (marks.size() + 2));
            for (size_t r = 0; r < size; ++r) {
                if (r) statement += ", ";
                // Width 2 and 3 rows give, quoting aside, "INSERT INTO t (a, b) VALUES (?, ?), (?,
                // ?), (?, ?)".
                statement += marks;
            }
            inserted = target.Execute(statement, *params).status();
        }
        // A failing statement stops the group; statements already run are not undone here.
        if (!inserted) return inserted;
        done += size;
    }
    return Status::success();
}

Status TableWriter::flush(db::Connection& target) {
    Status written = Status::success();
    for (size_t g : m_order) {
        // The first failing group stops the rest.
        if (written = write(target, m_groups[g]); !written) break;
    }
    // discard runs after a failure too, so a failed flush loses every pending row.
    discard();
    return written;
}

}  // namespace land::conversion

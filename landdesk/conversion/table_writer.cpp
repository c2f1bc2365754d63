#include "landdesk/conversion/table_writer.h"

#include <algorithm>
#include <map>

#include "common/db/recordset.h"
#include "common/values.h"

namespace land::conversion {

namespace {

// Rows of one INSERT: a full statement takes kRowsPerStatement, the rest go in
// statements of halving sizes, so that a table needs only a few statement
// texts, each prepared once.
constexpr size_t kRowsPerStatement = 1024;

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
    m_quotedNames.clear();
    m_rows.clear();
    auto columns = target.Execute("Select * From " + target.QuoteName(table) + " Where 0=1");
    if (!columns) return columns.status();
    if (columns->State() != db::adStateOpen) return Status::failure("The table " + table + " has no columns.");
    for (size_t i = 0; i < columns->Fields().Count(); ++i) {
        const db::Field field = columns->Fields().Item(i).value();
        m_names.push_back(field.Name());
        m_types.push_back(field.Type());
        m_quotedNames.push_back(target.QuoteName(field.Name()));
    }
    m_quotedTable = target.QuoteName(table);
    return Status::success();
}

int TableWriter::columnOf(const char* name) {
    if (auto known = m_byAddress.find(name); known != m_byAddress.end()) return known->second;
    int index = -1;
    for (size_t i = 0; i < m_names.size() && index < 0; ++i)
        if (EqualsNoCase(m_names[i], name)) index = static_cast<int>(i);
    m_byAddress.emplace(name, index);
    return index;
}

Status TableWriter::add(const std::vector<NamedValue>& values, std::vector<std::string>& cut) {
    Row row;
    row.columns.reserve(values.size());
    row.values.reserve(values.size());
    const size_t cutBefore = cut.size();
    for (const auto& [name, value] : values) {
        const int column = columnOf(name);
        if (column < 0) {
            cut.resize(cutBefore);
            return Status::failure("The table " + m_table + " has no column " + name + ".");
        }
        const db::ColumnType& type = m_types[column];
        db::Variant stored = value;
        if (type.kind() == db::ColumnType::Kind::Text && type.maxLength() > 0 && !value.isNull()) {
            std::string text = value.toString();
            if (text.size() > type.maxLength()) {
                text.resize(type.maxLength());
                cut.push_back(m_names[column]);
            }
            stored = db::Variant(std::move(text));
        }
        auto converted = type.convert(stored);
        if (!converted) {
            cut.resize(cutBefore);
            return Status::failure("Field " + m_names[column] + ": " + converted.error());
        }
        row.columns.push_back(static_cast<uint16_t>(column));
        row.values.push_back(std::move(converted).value());
    }
    m_rows.push_back(std::move(row));
    return Status::success();
}

Status TableWriter::write(db::Connection& target, const std::vector<uint16_t>& columns,
                          const std::vector<Row*>& rows) {
    std::string head = "INSERT INTO " + m_quotedTable + " (";
    std::string marks = "(";
    for (size_t i = 0; i < columns.size(); ++i) {
        head += (i ? ", " : "") + m_quotedNames[columns[i]];
        marks += i ? ", ?" : "?";
    }
    head += ") VALUES ";
    marks += ")";
    size_t done = 0;
    while (done < rows.size()) {
        const size_t size = chunk(rows.size() - done);
        std::string statement = head;
        statement.reserve(head.size() + size * (marks.size() + 2));
        db::Params params;
        params.reserve(size * columns.size());
        for (size_t r = 0; r < size; ++r) {
            statement += r ? ", " + marks : marks;
            // The rows are dropped after the flush: their values move into the statement.
            for (db::Variant& value : rows[done + r]->values) params.push_back(std::move(value));
        }
        if (auto inserted = target.Execute(statement, params); !inserted) return inserted.status();
        done += size;
    }
    return Status::success();
}

Status TableWriter::flush(db::Connection& target) {
    // Rows of the same columns in one group, groups in the order first met.
    std::map<std::vector<uint16_t>, size_t> groupOf;
    std::vector<std::vector<Row*>> groups;
    for (Row& row : m_rows) {
        auto [it, added] = groupOf.emplace(row.columns, groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(&row);
    }
    Status written = Status::success();
    for (const auto& rows : groups) {
        if (written = write(target, rows.front()->columns, rows); !written) break;
    }
    m_rows.clear();
    return written;
}

}  // namespace land::conversion

/*
 * Holds a statement's whole result in memory, run once through the connection's Session at Open. A
 * filter keeps the indexes of matching rows in m_visible, and the cursor position indexes that
 * list. AddNew starts one pending row that Field::setValue fills. That row is inserted through the
 * session when the cursor moves, the filter changes, another AddNew starts or Update is called.
 * Fields and Field reach the recordset through a pointer and a column index, so they read its
 * current state.
 */
#include "common/db/recordset.h"

#include <cmath>

#include "common/values.h"

namespace land::db {

namespace {

constexpr const char* kNoCurrentRow =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
    "record.";
constexpr const char* kClosed = "Operation is not allowed when the object is closed.";
constexpr const char* kNotFound =
    "Item cannot be found in the collection corresponding to the requested name or "
    "ordinal.";

// Equality of a stored value with a filter value: texts byte for byte, numbers
// by value; a number and a text compare as numbers when the text is one, as
// a filter of the platform converts its constant to the field's type.
bool sameValue(const Variant& stored, const Variant& wanted) {
    // A Null matches nothing, not even a Null filter value, so filtering on Null shows no row.
    if (stored.isNull() || wanted.isNull()) return false;
    if (stored.isText() && wanted.isText()) return stored.text() == wanted.text();
    if (stored.isNumber() && wanted.isNumber()) {
        if (stored.isInteger() && wanted.isInteger()) return stored.integer() == wanted.integer();
        // A whole number and a double compare as doubles, so a stored 3 matches a filter value of
        // 3.0.
        return stored.toDouble() == wanted.toDouble();
    }
    // With one side text and the other a number, the text must pass IsNumeric before both are
    // compared as doubles; a stored "abc" against 3 is false at once.
    const Variant& text = stored.isText() ? stored : wanted;
    return IsNumeric(text.text()) && stored.toDouble() == wanted.toDouble();
}

}  // namespace

// ---- Field

const std::string& Field::Name() const { return m_recordset->m_columns[m_index].name; }

const ColumnType& Field::Type() const { return m_recordset->m_columns[m_index].type; }

Result<Variant> Field::Value() const {
    const Recordset& rs = *m_recordset;
    if (!rs.m_open) return Status::failure(kClosed);
    // While a row is being added, every field reads from the pending row, including fields not yet
    // set, which hold default-constructed values.
    if (rs.m_pending) return (*rs.m_pending)[m_index];
    if (rs.m_position >= rs.m_visible.size()) return rs.noCurrentRow();
    // The position indexes m_visible, which holds indexes into m_rows.
    return rs.m_rows[rs.m_visible[rs.m_position]][m_index];
}

Status Field::setValue(const Variant& value) {
    Recordset& rs = *m_recordset;
    if (!rs.m_open) return Status::failure(kClosed);
    if (!rs.m_pending) return Status::failure("Field " + Name() + " can only be written into a row being added.");
    const Column& column = rs.m_columns[m_index];
    // Computed columns carry no table or base name, so an insert could not name them.
    if (column.table.empty() || column.baseName.empty())
        return Status::failure("Field " + Name() + " is not a column of a table and cannot be written.");
    // A value that fails conversion to the column's type leaves the pending row unchanged.
    auto converted = column.type.convert(value);
    if (!converted) return Status::failure("Field " + Name() + ": " + converted.error());
    (*rs.m_pending)[m_index] = std::move(converted).value();
    // Only marked fields go into the insert; the rest take the table's defaults.
    rs.m_pendingSet[m_index] = true;
    return Status::success();
}

// ---- Fields

size_t Fields::Count() const { return m_recordset->m_columns.size(); }

Result<Field> Fields::Item(size_t index) const {
    if (index >= m_recordset->m_columns.size()) return Status::failure(kNotFound);
    return Field(m_recordset, index);
}

// The name match ignores case; with duplicate names the first column wins.
Result<Field> Fields::Item(std::string_view name) const {
    const auto index = m_recordset->indexOf(name);
    if (!index) return Status::failure(std::string(kNotFound) + " (" + std::string(name) + ")");
    return Field(m_recordset, *index);
}

// ---- Recordset

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

Status Recordset::Open(std::string_view source, Connection& connection, CursorTypeEnum, LockTypeEnum lockType,
                       const Params& params) {
    // A recordset must be closed before it is opened again.
    if (m_open) return Status::failure("Operation is not allowed when the object is open.");
    if (!connection.m_session || !connection.m_session->isOpen()) return Status::failure(kClosed);
    auto rows = connection.m_session->run(source, params);
    if (!rows) return rows.status();
    if (rows->columns.empty()) return Status::success();  // ran, and left nothing to hold: stays closed
    // take discards any earlier filter and pending row, and all rows start visible with the cursor
    // on the first.
    take(connection.m_session, std::move(rows).value(), lockType);
    return Status::success();
}

void Recordset::take(std::shared_ptr<Session> session, RowSet rows, LockTypeEnum lockType) {
    m_session = std::move(session);
    m_columns = std::move(rows.columns);
    m_rows = std::move(rows.rows);
    m_lockType = lockType;
    m_filterField.reset();
    m_pending.reset();
    m_open = true;
    applyFilter();
}

void Recordset::Close() {
    m_open = false;
    m_session.reset();
    m_columns.clear();
    m_rows.clear();
    m_visible.clear();
    m_position = 0;
    m_filterField.reset();
    m_pending.reset();
}

// An empty open recordset is both Bof and Eof; a closed one is always both.
bool Recordset::Eof() const { return !m_open || m_position >= m_visible.size(); }

// The cursor never moves before the first row; BOF is set only when no row
// is there at all.
bool Recordset::Bof() const { return !m_open || m_visible.empty(); }

Status Recordset::noCurrentRow() const { return Status::failure(kNoCurrentRow); }

Status Recordset::MoveFirst() {
    if (!m_open) return Status::failure(kClosed);
    // The pending row is saved before moving; if the insert is refused the cursor stays, and the
    // row is still dropped.
    if (Status saved = savePending(); !saved) return saved;
    m_position = 0;
    return Status::success();
}

Status Recordset::MoveNext() {
    if (!m_open) return Status::failure(kClosed);
    if (Status saved = savePending(); !saved) return saved;
    // From the last visible row MoveNext reaches the Eof position; a second call then fails.
    if (m_position >= m_visible.size()) return noCurrentRow();
    ++m_position;
    return Status::success();
}

// Counts visible rows only, and gives -1 when closed.
long Recordset::RecordCount() const { return m_open ? static_cast<long>(m_visible.size()) : -1; }

std::optional<size_t> Recordset::indexOf(std::string_view name) const {
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (EqualsNoCase(m_columns[i].name, name)) return i;
    return std::nullopt;
}

bool Recordset::matches(const std::vector<Variant>& row) const {
    return !m_filterField || sameValue(row[*m_filterField], m_filterValue);
}

void Recordset::applyFilter() {
    m_visible.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (matches(m_rows[i])) m_visible.push_back(i);
    // Rebuilding always returns the cursor to the first visible row.
    m_position = 0;
}

Status Recordset::Filter(std::string_view field, const Variant& value) {
    if (!m_open) return Status::failure(kClosed);
    const auto index = indexOf(field);
    if (!index) return Status::failure(std::string(kNotFound) + " (" + std::string(field) + ")");
    if (Status saved = savePending(); !saved) return saved;
    m_filterField = index;
    m_filterValue = value;
    applyFilter();
    return Status::success();
}

Status Recordset::ClearFilter() {
    if (!m_open) return Status::failure(kClosed);
    if (Status saved = savePending(); !saved) return saved;
    m_filterField.reset();
    applyFilter();
    return Status::success();
}

Status Recordset::AddNew() {
    if (!m_open) return Status::failure(kClosed);
    if (m_lockType == adLockReadOnly)
        return Status::failure(
            "Current Recordset does not support updating. This may be a limitation of the "
            "provider, or of the selected locktype.");
    if (Status saved = savePending(); !saved) return saved;
    // A second AddNew first saves the row already pending; the new row starts with one default
    // value per column.
    m_pending.emplace(m_columns.size());
    m_pendingSet.assign(m_columns.size(), false);
    return Status::success();
}

Status Recordset::Update() {
    if (!m_open) return Status::failure(kClosed);
    return savePending();
}

Status Recordset::savePending() {
    if (!m_pending) return Status::success();
    std::vector<Variant> row = std::move(*m_pending);
    // The row is taken out before the insert, so a refusal drops it rather than retrying.
    m_pending.reset();  // given up if the database refuses it

    // The table of the written fields; with none written, that of the first
    // field that has one (the row then takes the table's defaults).
    std::string table;
    // For example, with columns from tables A and B and only a B field set, the table is B. With
    // none set, it is the first column's table that is not empty, and an insert with no names is
    // sent.
    for (size_t i = 0; i < m_columns.size() && table.empty(); ++i)
        if (m_pendingSet[i]) table = m_columns[i].table;
    for (size_t i = 0; i < m_columns.size() && table.empty(); ++i) table = m_columns[i].table;
    if (table.empty()) return Status::failure("The record set has no table to add rows to.");

    std::vector<std::string> names;
    std::vector<Variant> values;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (!m_pendingSet[i]) continue;
        // An insert can target only one table, so a set field from another table fails the save.
        if (m_columns[i].table != table) return Status::failure("The new row's fields come from more than one table.");
        names.push_back(m_columns[i].baseName);
        values.push_back(row[i]);
    }
    if (!m_session->isOpen()) return Status::failure("Operation is not allowed when the connection is closed.");
    if (Status inserted = m_session->insert(table, names, values); !inserted) return inserted;

    // The new row is kept locally, so it can be read without running the statement again.
    m_rows.push_back(std::move(row));
    // As on the platform, a new row stays in view until the filter is set again.
    m_visible.push_back(m_rows.size() - 1);
    // The cursor moves to the added row, which stays visible even if it does not match the filter.
    m_position = m_visible.size() - 1;
    return Status::success();
}

}  // namespace land::db

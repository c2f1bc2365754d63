#pragma once
// A record set: a snapshot of a statement's rows with a cursor, a filter on
// one field, and new rows appended through AddNew ... Update, each written to
// the database at once. Field names match without regard to letter case.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/db/connection.h"
#include "common/db/session.h"
#include "common/db/variant.h"
#include "common/result.h"

namespace land::db {

enum CursorTypeEnum { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3, adLockBatchOptimistic = 4 };

class Recordset;

// One field of a record set: a handle that is valid while its record set lives.
class Field {
public:
    const std::string& Name() const;
    // What the column accepts: its kind, and for a text its size in bytes
    // (DefinedSize, 0 when it has none).
    const ColumnType& Type() const;
    size_t DefinedSize() const { return Type().kind() == ColumnType::Kind::Text ? Type().maxLength() : 0; }
    // The value in the current row (or in the row being added); fails when
    // there is no current row.
    Result<Variant> Value() const;
    // Writes into the row being added, converted to the column's type; fails
    // outside AddNew, on a value the column cannot take (overflow, a text
    // that is not a number, a text longer than the column) or on a field that
    // is no column of a table.
    Status setValue(const Variant& value);

private:
    friend class Fields;
    Field(Recordset* recordset, size_t index) : m_recordset(recordset), m_index(index) {}
    Recordset* m_recordset;
    size_t m_index;
};

// The fields of a record set, by position or by name.
class Fields {
public:
    size_t Count() const;
    Result<Field> Item(size_t index) const;
    // Fails when no field has that name (letter case not counted).
    Result<Field> Item(std::string_view name) const;

private:
    friend class Recordset;
    explicit Fields(Recordset* recordset) : m_recordset(recordset) {}
    Recordset* m_recordset;
};

class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Runs source on the open connection and takes its rows; the cursor
    // stands on the first row. Fails when the record set is open already
    // (Close first), the connection is closed or the statement fails. A
    // statement without rows runs and leaves the record set closed.
    // Every cursor type gives the same snapshot; adLockReadOnly refuses AddNew.
    Status Open(std::string_view source, Connection& connection, CursorTypeEnum cursorType = adOpenForwardOnly,
                LockTypeEnum lockType = adLockReadOnly, const Params& params = {});
    void Close();
    int State() const { return m_open ? adStateOpen : adStateClosed; }

    // EOF and BOF of the platform (the names are macros of the C library).
    bool Eof() const;
    bool Bof() const;
    Status MoveFirst();
    Status MoveNext();
    // Rows that the filter lets through (all rows when there is none).
    long RecordCount() const;

    ::land::db::Fields Fields() { return ::land::db::Fields(this); }

    // Only the rows whose field equals value remain (a text compared byte for
    // byte, a number by value; Null never matches); the cursor stands on the
    // first of them, EOF when there is none. Fails on an unknown field.
    Status Filter(std::string_view field, const Variant& value);
    // All rows again, the cursor on the first.
    Status ClearFilter();

    // Starts a new row with every field Null; a row still being added is
    // saved first. Fails on a read-only record set.
    Status AddNew();
    // Saves the row being added into its table at once and appends it to the
    // snapshot, where it is the current row and later filters find it. A row
    // the database refuses is given up and the failure returned. Without a
    // row being added it does nothing.
    Status Update();

private:
    friend class Field;
    friend class ::land::db::Fields;

    friend class Connection;
    // Opens the record set over rows already read.
    void take(std::shared_ptr<Session> session, RowSet rows, LockTypeEnum lockType);
    Status noCurrentRow() const;
    Status savePending();
    std::optional<size_t> indexOf(std::string_view name) const;
    bool matches(const std::vector<Variant>& row) const;
    void applyFilter();

    std::shared_ptr<Session> m_session;
    bool m_open = false;
    LockTypeEnum m_lockType = adLockReadOnly;
    std::vector<Column> m_columns;
    std::vector<std::vector<Variant>> m_rows;
    std::vector<size_t> m_visible;  // indices into m_rows that the filter lets through
    size_t m_position = 0;          // index into m_visible; its size means EOF
    std::optional<size_t> m_filterField;
    Variant m_filterValue;
    std::optional<std::vector<Variant>> m_pending;  // the row being added
    std::vector<bool> m_pendingSet;                 // which of its fields were written
};

}  // namespace land::db

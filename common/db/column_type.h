#pragma once
// What a database column accepts, and how a value written into it converts:
// the rules of the original data access component (a fraction into a whole
// number column rounds halves to even; a number too large for the column, a
// text that is not a number, or a text longer than the column are errors).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/db/variant.h"
#include "common/result.h"

namespace land::db {

class ColumnType {
public:
    enum class Kind { Any, Integer, Real, Text };

    static ColumnType any() { return ColumnType(Kind::Any); }
    static ColumnType integer(int64_t min, int64_t max);
    static ColumnType real() { return ColumnType(Kind::Real); }
    // maxLength in bytes; 0 for no limit.
    static ColumnType text(size_t maxLength);

    // From a declared SQL type, in the Access names ("Long", "Integer",
    // "Byte", "Text(50)", "Double", "Memo") or the usual SQL ones ("INT",
    // "SMALLINT", "VARCHAR(50)", "BIGINT", "REAL"). "Integer" and "INT" are
    // 32-bit as in Access SQL. Unknown names accept any value.
    static ColumnType fromDeclared(std::string_view declared);

    Kind kind() const { return m_kind; }
    int64_t min() const { return m_min; }
    int64_t max() const { return m_max; }
    size_t maxLength() const { return m_maxLength; }

    // Whether the column stores the value as it is: Null, a text that fits a
    // text column, a whole number in an integer column's range, a double in a
    // floating-point column, anything in a column of any type.
    bool storesAsItIs(const Variant& value) const;

    // The value as the column stores it, or the reason it cannot be stored.
    // Null stays Null; a value the column takes as it is moves through.
    Result<Variant> convert(Variant value) const;

private:
    explicit ColumnType(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    int64_t m_min = 0;
    int64_t m_max = 0;
    size_t m_maxLength = 0;
};

}  // namespace land::db

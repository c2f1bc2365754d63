/*
 * Maps declared SQL column types to a ColumnType and converts the values written into a column.
 * fromDeclared takes the leading run of ASCII letters and digits, upper-cases it and picks a kind
 * with its bounds or maximum length. storesAsItIs says whether a value fits unchanged, and convert
 * turns a value into the form the column stores or returns one of three error messages. Text
 * columns take any value's string form, integer columns round fractions half to even and check the
 * range, and real columns take any finite number.
 */
#include "common/db/column_type.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "common/values.h"

namespace land::db {

namespace {

// These are the failure reasons convert returns.
constexpr const char* kTypeMismatch = "Type mismatch";
constexpr const char* kOverflow = "Overflow";
constexpr const char* kTooLong = "The field is too small to accept the amount of data you attempted to add.";

// Digits count too, so names such as INTEGER4 or FLOAT8 are read as one word.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The length in "TEXT(50)" or "VARCHAR (50)"; 0 when none is given.
size_t declaredLength(std::string_view rest) {
    // For "VARCHAR (50)" the rest is " (50)": open is 1, no blank is skipped at index 2, and
    // from_chars reads 50 and stops at ')'.
    const size_t open = rest.find('(');
    if (open == std::string_view::npos) return 0;
    size_t i = open + 1;
    while (i < rest.size() && rest[i] == ' ') ++i;
    size_t length = 0;
    // When no digits follow, from_chars leaves length at 0, which means no limit.
    std::from_chars(rest.data() + i, rest.data() + rest.size(), length);
    return length;
}

}  // namespace

ColumnType ColumnType::integer(int64_t min, int64_t max) {
    ColumnType type(Kind::Integer);
    type.m_min = min;
    type.m_max = max;
    return type;
}

ColumnType ColumnType::text(size_t maxLength) {
    ColumnType type(Kind::Text);
    type.m_maxLength = maxLength;
    return type;
}

ColumnType ColumnType::fromDeclared(std::string_view declared) {
    // Trimming first keeps leading blanks from making the word empty.
    declared = TrimBlanks(declared);
    size_t end = 0;
    while (end < declared.size() && isLetter(declared[end])) ++end;
    // For "Text(50)" the word is "TEXT" and the rest is "(50)".
    const std::string word = AsciiUpper(declared.substr(0, end));
    const std::string_view rest = declared.substr(end);

    if (word == "TEXT" || word == "VARCHAR" || word == "CHAR" || word == "NVARCHAR" || word == "NCHAR" ||
        word == "CHARACTER" || word == "ALPHANUMERIC" || word == "STRING")
        return text(declaredLength(rest));
    if (word == "MEMO" || word == "LONGTEXT" || word == "MEDIUMTEXT" || word == "CLOB" || word == "NOTE")
        return text(0);
    if (word == "BYTE" || word == "TINYINT") return integer(0, 255);
    // BIT, YESNO and the boolean names are treated as 16-bit integers.
    if (word == "SMALLINT" || word == "SHORT" || word == "INTEGER2" || word == "BIT" || word == "YESNO" ||
        word == "LOGICAL" || word == "BOOLEAN")
        return integer(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
    if (word == "LONG" || word == "INT" || word == "INTEGER" || word == "INTEGER4" || word == "COUNTER" ||
        word == "AUTOINCREMENT" || word == "MEDIUMINT")
        return integer(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (word == "BIGINT") return integer(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    if (word == "DOUBLE" || word == "FLOAT" || word == "REAL" || word == "SINGLE" || word == "NUMERIC" ||
        word == "DECIMAL" || word == "CURRENCY" || word == "MONEY" || word == "FLOAT4" || word == "FLOAT8" ||
        word == "NUMBER")
        return real();
    // An unknown word, or an empty declaration, gives Any, which both storesAsItIs and convert let
    // through.
    return any();
}

bool ColumnType::storesAsItIs(const Variant& value) const {
    switch (m_kind) {
    case Kind::Any: return true;
    case Kind::Text:
        // The limit is compared with the byte size of the text.
        return value.isNull() || (value.isText() && (m_maxLength == 0 || value.text().size() <= m_maxLength));
    case Kind::Integer:
        return value.isNull() || (value.isInteger() && value.integer() >= m_min && value.integer() <= m_max);
    case Kind::Real: return value.isNull() || value.isDouble();
    }
    return false;
}

Result<Variant> ColumnType::convert(Variant value) const {
    // Null and columns of any type return the value untouched.
    if (value.isNull() || m_kind == Kind::Any) return value;

    if (m_kind == Kind::Text) {
        // Every non-null value becomes its string form; "abcd" into TEXT(3) fails as too long.
        std::string text = std::move(value).toString();
        if (m_maxLength > 0 && text.size() > m_maxLength) return Result<Variant>::failure(kTooLong);
        return Variant(std::move(text));
    }

    double number = 0.0;
    if (value.isText()) {
        // A text must pass IsNumeric before Val reads it, otherwise the result is a type mismatch.
        if (!IsNumeric(value.text())) return Result<Variant>::failure(kTypeMismatch);
        number = Val(value.text());
    } else if (value.isInteger()) {
        // A whole number needs no rounding: it becomes a double in a real column or is only
        // range-checked in an integer column.
        if (m_kind == Kind::Real) return Variant(static_cast<double>(value.integer()));
        const int64_t whole = value.integer();
        if (whole < m_min || whole > m_max) return Result<Variant>::failure(kOverflow);
        return value;
    } else {
        number = value.real();
    }

    // Infinity and NaN, from a double or a parsed text, are refused as overflow.
    if (!std::isfinite(number)) return Result<Variant>::failure(kOverflow);
    if (m_kind == Kind::Real) return Variant(number);
    // Into a LONG column, 2.5 becomes 2 and 3.5 becomes 4.
    const double rounded = RoundHalfEven(number);
    // Compared as doubles: the bounds of a 64-bit column are not exact doubles,
    // so a value at 2^63 is refused rather than converted with undefined behaviour.
    if (rounded < static_cast<double>(m_min) || rounded >= static_cast<double>(m_max) + 1.0)
        return Result<Variant>::failure(kOverflow);
    return Variant(static_cast<int64_t>(rounded));
}

}  // namespace land::db

#pragma once
// A value read from or written to a database column: Null, a whole number, a
// floating-point number or a text of bytes (TCVN3 data passes unchanged).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace land::db {

class Variant {
public:
    Variant() = default;  // Null
    Variant(int value) : m_v(int64_t{value}) {}
    Variant(long value) : m_v(int64_t{value}) {}
    Variant(long long value) : m_v(int64_t{value}) {}
    Variant(double value) : m_v(value) {}
    Variant(std::string value) : m_v(std::move(value)) {}
    Variant(std::string_view value) : m_v(std::string(value)) {}
    Variant(const char* value) : m_v(std::string(value)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isInteger() const { return std::holds_alternative<int64_t>(m_v); }
    bool isDouble() const { return std::holds_alternative<double>(m_v); }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isText() const { return std::holds_alternative<std::string>(m_v); }

    // The stored whole number, floating-point number or text; calling the
    // wrong one is a programming error (std::bad_variant_access).
    int64_t integer() const { return std::get<int64_t>(m_v); }
    double real() const { return std::get<double>(m_v); }
    const std::string& text() const { return std::get<std::string>(m_v); }

    // The value as a number: a text gives the number it begins with (Val),
    // Null gives 0.
    double toDouble() const;
    // The value as the platform shows it: numbers without trailing zeros or
    // digit grouping, texts as stored, Null as the empty text. A text is moved
    // out of a value that is going away.
    std::string toString() const&;
    std::string toString() &&;

    bool operator==(const Variant& other) const = default;

private:
    std::variant<std::monostate, int64_t, double, std::string> m_v;
};

// The values bound to the "?" placeholders of a statement, in order.
using Params = std::vector<Variant>;

}  // namespace land::db

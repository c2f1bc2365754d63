#pragma once
// A field value of a map record: Null (a blank .dbf field), a 32-bit integer,
// a double, a text of TCVN3 bytes, or a boolean; with the field type codes the
// programs test.

#include <cstdint>
#include <string>
#include <variant>

namespace land::map {

// Field type codes.
enum FieldType : int {
    moLong = 3,
    moDouble = 5,
    moDate = 7,
    moString = 8,
    moBoolean = 11,
};

class Value {
public:
    Value() = default;  // Null
    Value(int32_t v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(std::string v) : m_v(std::move(v)) {}
    Value(const char* v) : m_v(std::string(v)) {}
    Value(bool v) : m_v(v) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    bool isNumber() const { return std::holds_alternative<int32_t>(m_v) || std::holds_alternative<double>(m_v); }
    bool isText() const { return std::holds_alternative<std::string>(m_v); }

    // The number the value holds; a text gives the number it begins with (Val),
    // Null and an empty text give 0.
    double toDouble() const;
    // The value as the platform shows it: numbers through NumberToText, texts as
    // they are (TCVN3 bytes), Null as the empty text, booleans as "True"/"False".
    std::string toString() const;

    const std::variant<std::monostate, int32_t, double, std::string, bool>& raw() const { return m_v; }
    bool operator==(const Value& other) const = default;

private:
    std::variant<std::monostate, int32_t, double, std::string, bool> m_v;
};

}  // namespace land::map

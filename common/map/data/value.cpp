/*
 * Converts a field value to a number or to text by testing each alternative of the variant in
 * turn; Null matches no test and falls through to 0 or the empty text.
 */
#include "common/map/data/value.h"

#include "common/values.h"

namespace land::map {

double Value::toDouble() const {
    if (auto* i = std::get_if<int32_t>(&m_v)) return *i;
    if (auto* d = std::get_if<double>(&m_v)) return *d;
    if (auto* s = std::get_if<std::string>(&m_v)) return Val(*s);
    if (auto* b = std::get_if<bool>(&m_v)) return *b ? -1.0 : 0.0;  // the platform's True is -1
    return 0.0;
}

std::string Value::toString() const {
    // Integers bypass NumberToText and print plainly, so 3 gives "3".
    if (auto* i = std::get_if<int32_t>(&m_v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&m_v)) return NumberToText(*d);
    if (auto* s = std::get_if<std::string>(&m_v)) return *s;
    if (auto* b = std::get_if<bool>(&m_v)) return *b ? "True" : "False";
    return {};
}

}  // namespace land::map

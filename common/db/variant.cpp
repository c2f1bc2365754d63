/*
 * Converts the stored value to a number or a text; Null gives 0 or the empty text.
 */
#include "common/db/variant.h"

#include "common/values.h"

namespace land::db {

double Variant::toDouble() const {
    if (isInteger()) return static_cast<double>(integer());
    if (isDouble()) return real();
    if (isText()) return Val(text());
    return 0.0;
}

std::string Variant::toString() const& {
    if (isInteger()) return std::to_string(integer());
    if (isDouble()) return NumberToText(real());
    if (isText()) return text();
    return {};
}

std::string Variant::toString() && {
    if (isText()) return std::get<std::string>(std::move(m_v));
    // Inside the body *this is an lvalue, so this calls the const& overload.
    return toString();
}

}  // namespace land::db

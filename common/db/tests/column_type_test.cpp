// What a column stores: a value the column takes as it is must come out of
// the conversion unchanged, and no other value may skip the conversion.

#include <gtest/gtest.h>

#include <string>

#include "common/db/column_type.h"

namespace land::db::test {
namespace {

TEST(ColumnTypeTest, ValuesStoredAsTheyAreAreTheConvertedValues) {
    const ColumnType types[] = {ColumnType::any(),
                                ColumnType::text(0),
                                ColumnType::text(3),
                                ColumnType::integer(0, 255),
                                ColumnType::integer(-32768, 32767),
                                ColumnType::real()};
    const Variant values[] = {Variant(),       Variant(0),
                              Variant(255),    Variant(256),
                              Variant(-1),     Variant(70000),
                              Variant(2.5),    Variant(3.0),
                              Variant(""),     Variant("abc"),
                              Variant("abcd"), Variant("12"),
                              Variant("x"),    Variant(std::string("\xA7\xAE")),
                              Variant(1e300)};
    for (const ColumnType& type : types) {
        for (const Variant& value : values) {
            SCOPED_TRACE(value.toString());
            const auto converted = type.convert(value);
            if (type.storesAsItIs(value)) {
                ASSERT_TRUE(converted) << converted.error();
                EXPECT_EQ(converted.value(), value);
            } else {
                // Converted to another kind of value, cut or refused.
                EXPECT_TRUE(!converted || !(converted.value() == value));
            }
        }
    }
}

}  // namespace
}  // namespace land::db::test

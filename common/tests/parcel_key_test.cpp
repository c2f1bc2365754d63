#include "common/parcel_key.h"

#include "common/admin_units.h"
#include "common/parcel_fields.h"

#include <gtest/gtest.h>

namespace land {
namespace {

TEST(ParcelKey, ThuaID) {
    struct Case {
        double commune, sheet, parcel;
        int32_t expected;
    };
    const Case cases[] = {
        {12345, 3, 17, 450030017},
        {1, 10000 - 9999, 10000, 10020000},   // sheet 1 + parcel 10,000 ...
        {1, 2, 0, 10020000},                  // ... equals sheet 2 + parcel 0
        {-12345, 3, 17, -450000000 + 30017},  // C mod 100 keeps the sign of C
        {12344.5, 0, 0, 440000000},           // code rounds half to even: 12344
        {12345.5, 0, 0, 460000000},           // 12346
        {99, 9999, 9999, 1089999999},         // the largest key of bounded numbers
        {100, 0, 2.5, 2},                     // sum rounds half to even
        {100, 0, 3.5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.commune) + "/" + std::to_string(c.sheet) + "/" + std::to_string(c.parcel));
        const auto key = ThuaID(c.commune, c.sheet, c.parcel);
        ASSERT_TRUE(key.ok()) << key.error();
        EXPECT_EQ(key.value(), c.expected);
    }
}

TEST(ParcelKey, OverflowIsAnError) {
    EXPECT_FALSE(ThuaID(99, 9999, 2e9).ok());
    EXPECT_FALSE(ThuaID(99, 300000, 0).ok());
    EXPECT_FALSE(ThuaID(-99, -300000, 0).ok());
    EXPECT_FALSE(ThuaID(3e10, 0, 0).ok());
    const auto bad = ThuaID(99, 9999, 2e9);
    EXPECT_NE(bad.error().find("32 bits"), std::string::npos);
}

// A key stays in its own place for sheets 0 to 999 and parcels 0 to 9,999.
TEST(ParcelKey, InPlace) {
    const struct {
        double sheet, parcel;
        bool inPlace;
    } cases[] = {
        {0, 0, true},   {999, 9999, true}, {1, 9999.5, false}, {1, 10000, false},
        {1, -1, false}, {1000, 0, false},  {-1, 5, false},     {999.5, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sheet) + "/" + std::to_string(c.parcel));
        EXPECT_EQ(ThuaIDInPlace(c.sheet, c.parcel), c.inPlace);
    }
}

TEST(AdminUnits, DistrictCodes) {
    EXPECT_TRUE(isDistrictCode("10105"));
    EXPECT_FALSE(isDistrictCode("1010"));
    EXPECT_FALSE(isDistrictCode("101055"));
    EXPECT_FALSE(isDistrictCode("10a05"));
    EXPECT_EQ(provinceOfDistrict("10105"), 101);
    EXPECT_EQ(provinceOfDistrict("x0105"), std::nullopt);
    EXPECT_EQ(provinceIdFromCode("1010507"), 101);
    EXPECT_EQ(districtIdFromCode("1010507"), 10105);
    EXPECT_EQ(districtIdFromCode("101"), std::nullopt);
}

TEST(ParcelFields, FoundWithoutRegardToCase) {
    const std::vector<std::string> names = {"ShBando", "shthua", "KH2003"};
    EXPECT_EQ(fields::findField(names, fields::SHBANDO), 0u);
    EXPECT_EQ(fields::findField(names, fields::SHTHUA), 1u);
    EXPECT_EQ(fields::findField(names, "kh2003"), 2u);
    EXPECT_EQ(fields::findField(names, fields::DIENTICH), std::nullopt);
    EXPECT_TRUE(fields::isUpperCaseName("KH2003"));
    EXPECT_FALSE(fields::isUpperCaseName("ShBando"));
}

}  // namespace
}  // namespace land

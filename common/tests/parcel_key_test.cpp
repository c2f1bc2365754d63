#include "common/parcel_key.h"

#include "common/admin_units.h"
#include "common/parcel_fields.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <vector>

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

// The sheet and parcel number a key stands for in its commune's range, or
// none when it is outside that range.
std::optional<std::pair<int64_t, int64_t>> decode(int32_t key, int64_t commune) {
    const int64_t rest = int64_t{key} - commune % 100 * 10'000'000;
    if (rest < 0 || rest >= 10'000'000) return std::nullopt;
    return std::make_pair(rest / 10'000, rest % 10'000);
}

// In place exactly when the key leads back to its own sheet and number, over
// the edges of both ranges, fractions on either side of them and a spread of
// numbers of every kind.
TEST(ParcelKey, InPlaceIsAKeyThatLeadsBackToItsOwnSheetAndNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> sheets = {-1001,  -1000, -1,   -0.5,  -0.4, -0.0,  0,   0.4,   0.5,   1,
                                  2,      4.5,   5,    36,    998,  998.5, 999, 999.4, 999.5, 1000,
                                  1000.5, 1001,  9999, 10000, 1e6,  -inf,  inf, nan};
    std::vector<double> parcels = {-10000, -9999,   -1,    -0.5,  -0.4, -0.0, 0,      0.4,  0.5,    1,
                                   12.5,   36,      188,   5036,  5188, 9998, 9998.5, 9999, 9999.4, 9999.5,
                                   10000,  10000.5, 10001, 12345, 1e9,  -1e9, -inf,   inf,  nan};
    std::mt19937 random(37);
    std::uniform_int_distribution<int> whole(-2000, 12000);
    std::uniform_int_distribution<int> tenths(0, 9);
    for (int i = 0; i < 60; ++i) {
        sheets.push_back(whole(random) / 10);
        sheets.push_back(whole(random) / 10 + tenths(random) / 10.0);
        parcels.push_back(whole(random));
        parcels.push_back(whole(random) + tenths(random) / 10.0);
    }
    int inPlace = 0, outOfPlace = 0;
    for (const int64_t commune : {10375, 1, 0, 99, -12345}) {
        for (const double sheet : sheets) {
            for (const double parcel : parcels) {
                const auto key = ThuaID(static_cast<double>(commune), sheet, parcel);
                const auto back = key ? decode(key.value(), commune) : std::nullopt;
                const bool leadsBack = back && double(back->first) == sheet && double(back->second) == parcel;
                ASSERT_EQ(ThuaIDInPlace(sheet, parcel), leadsBack)
                    << "commune " << commune << ", sheet " << sheet << ", parcel " << parcel;
                ++(leadsBack ? inPlace : outOfPlace);
            }
        }
    }
    // Both sides were met often.
    EXPECT_GT(inPlace, 1000);
    EXPECT_GT(outOfPlace, 1000);
}

// The first fault of a sheet and a parcel number is the one named.
TEST(ParcelKey, PlaceNamesTheFirstFault) {
    const struct {
        double sheet, parcel;
        KeyPlace place;
    } cases[] = {
        {0, 0, KeyPlace::InPlace},
        {999, 9999, KeyPlace::InPlace},
        {1000, 0.5, KeyPlace::SheetOutOfRange},
        {999.5, 0, KeyPlace::SheetOutOfRange},
        {4.5, 5036, KeyPlace::SheetNotWhole},
        {1, -0.4, KeyPlace::ParcelOutOfRange},
        {1, 12345, KeyPlace::ParcelOutOfRange},
        {3, 12.5, KeyPlace::ParcelNotWhole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sheet) + "/" + std::to_string(c.parcel));
        EXPECT_EQ(ThuaIDPlace(c.sheet, c.parcel), c.place);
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

/*
 * Builds the ThuaID parcel key from commune, sheet and parcel numbers, and tells whether a sheet
 * and parcel lie where the key places them.
 */
#include "common/parcel_key.h"

#include <cmath>

#include "common/values.h"

namespace land {

Result<int32_t> ThuaID(double communeCode, double sheet, double parcel) {
    const auto commune = ToInt32(communeCode);
    if (!commune)
        return Result<int32_t>::failure("commune code " + NumberToText(communeCode) + " does not fit 32 bits");
    // With sheet and parcel in place the key always fits: 12345, 12, 345 give 45*10,000,000 +
    // 120,000 + 345 = 450,120,345, and 99, 999, 9,999 give 999,999,999.
    const double sum = static_cast<double>(*commune % 100) * 10000000.0 + sheet * 10000.0 + parcel;
    const auto key = ToInt32(sum);
    if (!key) return Result<int32_t>::failure("parcel key " + NumberToText(sum) + " does not fit 32 bits");
    return *key;
}

KeyPlace ThuaIDPlace(double sheet, double parcel) {
    // Written so that a NaN fails every test.
    if (!(sheet >= 0 && sheet <= 999)) return KeyPlace::SheetOutOfRange;
    if (std::floor(sheet) != sheet) return KeyPlace::SheetNotWhole;
    if (!(parcel >= 0 && parcel <= 9999)) return KeyPlace::ParcelOutOfRange;
    if (std::floor(parcel) != parcel) return KeyPlace::ParcelNotWhole;
    return KeyPlace::InPlace;
}

}  // namespace land

#pragma once
// The parcel key ThuaID: a signed 32-bit integer
//   (C mod 100) * 10,000,000 + S * 10,000 + N
// for commune code C, map-sheet number S and parcel number N. C is rounded to
// an integer (halves to even) and C mod 100 keeps the sign of C; the sum is
// formed in double precision and rounded to 32 bits, halves to even. A parcel
// number of 10,000 or more runs into the sheet digits, as the key always has.

#include <cstdint>

#include "common/result.h"

namespace land {

// The key, or a failure when the commune code or the key does not fit 32 bits
// (never a wrapped number).
Result<int32_t> ThuaID(double communeCode, double sheet, double parcel);

// Where the key of a sheet and a parcel number stands, the first fault found
// in this order. Only a key InPlace leads back to that sheet and number:
// any other is the key of another parcel, of another sheet or of another
// commune (a fraction is rounded away, a number past its digits carries).
enum class KeyPlace {
    InPlace,           // both whole numbers, sheet 0 to 999, parcel 0 to 9,999
    SheetOutOfRange,   // the sheet is below 0 or above 999
    SheetNotWhole,     // the sheet has a fraction
    ParcelOutOfRange,  // the parcel is below 0 or above 9,999
    ParcelNotWhole,    // the parcel has a fraction
};
KeyPlace ThuaIDPlace(double sheet, double parcel);
inline bool ThuaIDInPlace(double sheet, double parcel) { return ThuaIDPlace(sheet, parcel) == KeyPlace::InPlace; }

}  // namespace land

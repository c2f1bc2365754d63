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

// Whether the key of a sheet and a parcel number stays in their own place:
// sheet 0 to 999 and parcel 0 to 9,999. Beyond them the key is that of a
// parcel of another sheet or of another commune.
bool ThuaIDInPlace(double sheet, double parcel);

}  // namespace land

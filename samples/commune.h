#pragma once

#include "samples/geometry.h"
#include "common/result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace land::samples {

// What the generator is asked for: the number of parcels and the seed; the
// same options always give the same commune.
struct CommuneOptions {
    static constexpr int kMinParcels = 100;
    static constexpr int kMaxParcels = 1'000'000;

    int parcels = 1000;
    std::uint64_t seed = 1;
    // Commune code, written as XAID and the leading digits of THUAID.
    int xaId = 10375;
    // Parcels digitised by hand (samples/digitise.h): the same parcels, fields
    // and houses, each boundary drawn with many vertices.
    bool heavy = false;
};

// One parcel with the attribute fields of the parcel files. Texts are TCVN3 bytes.
struct Parcel {
    Ring ring;                // clockwise, in metres of the projected grid
    std::vector<Ring> holes;  // enclaves inside the ring (parcels of their own), counter-clockwise
    std::vector<Ring> parts;  // further parts of a parcel in two parts, clockwise
    Ring core;                // a convex piece clear of the holes (empty: the ring itself)
    int sheet = 0;            // SHBANDO, map-sheet number
    int number = 0;           // SHTHUA, parcel number within the sheet
    double area = 0;          // DIENTICH, m² to one decimal
    double legalArea = 0;     // DIENTICHPL, 0 where no certificate gives one
    std::int32_t key = 0;     // THUAID
    std::string landUse;      // KH2003
    std::string owner;        // TENCHU
    std::string address;      // DIACHI
    std::string place;        // DIADANH
};

// A house: a point inside a residential parcel, its numbers not yet filled in.
struct House {
    Point at;
    int kind = 4;            // LOAINHA, the house grade 1 to 4
    std::size_t parcel = 0;  // the parcel it stands in, by index in Commune::parcels
};

// The whole sample commune in memory; the writers turn it into files.
struct Commune {
    int xaId = 0;
    // Parcels tiling the commune without gaps or overlaps, ordered by sheet and
    // number; about a third are not convex (L- and U-shapes, a few with an
    // enclave, a few in two parts); a few carry a duplicate or zero number or
    // an empty land use.
    std::vector<Parcel> parcels;
    // A later survey of the same commune: most parcels as in the first, some
    // split in two (the new part renumbered) and some shifted by a few metres,
    // so that it overlaps the first file in places.
    std::vector<Parcel> parcels2;
    std::vector<House> houses;
};

// Builds the commune of the options; fails on options out of range.
Status buildCommune(const CommuneOptions& options, Commune& commune);

// The parcel key of a commune code, sheet and number, as THUAID holds it;
// false when it leaves the 32-bit range.
bool parcelKey(int xaId, int sheet, int number, std::int32_t& key);

}  // namespace land::samples

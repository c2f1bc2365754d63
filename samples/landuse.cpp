/*
 * Chooses a parcel's land use by a weighted draw from one of two fixed tables, one for village
 * land and one for open land. A weight is a relative count: the chance of an entry is its weight
 * over the sum of its table.
 */
#include "samples/landuse.h"

#include <span>

namespace land::samples {

namespace {

// One entry of a draw table: a land use and its relative weight.
struct Weighted {
    LandUse use;
    unsigned weight;
};

// Short names that keep the table rows on few lines.
constexpr auto H = LandHolder::Household;
constexpr auto C = LandHolder::Commune;

// Homesteads come as plain ONT and, as often in real data, with the garden
// appended ("ONT+CLN"): the colouring keys on the first three characters.
constexpr Weighted kVillage[] = {
    {{"ONT", H, true}, 560}, {{"ONT+CLN", H, true}, 150}, {{"ODT", H, true}, 20},  {{"CLN", H, false}, 90},
    {{"BHK", H, false}, 20}, {{"NTS", H, false}, 20},     {{"DGT", C, false}, 40}, {{"DTL", C, false}, 10},
    {{"TSC", C, false}, 6},  {{"DGD", C, false}, 8},      {{"DYT", C, false}, 4},  {{"DTT", C, false}, 5},
    {{"DVH", C, false}, 5},  {{"DCH", C, false}, 4},      {{"TON", C, false}, 4},  {{"TIN", C, false}, 4},
    {{"LDT", C, false}, 2},  {{"SKC", H, false}, 10},     {{"SKX", H, false}, 3},  {{"DBV", C, false}, 2},
    {{"DNL", C, false}, 2},  {{"CQP", C, false}, 1},      {{"CAN", C, false}, 1},  {{"PNK", C, false}, 2},
    {{"MNC", C, false}, 5},
};

constexpr Weighted kOpenLand[] = {
    {{"LUC", H, false}, 420}, {{"LUK", H, false}, 110}, {{"LUN", H, false}, 12}, {{"COC", H, false}, 8},
    {{"BHK", H, false}, 70},  {{"NHK", H, false}, 14},  {{"CLN", H, false}, 60}, {{"RSX", H, false}, 30},
    {{"RPH", C, false}, 10},  {{"RDD", C, false}, 4},   {{"NTS", H, false}, 55}, {{"LMU", H, false}, 3},
    {{"NKH", H, false}, 4},   {{"DGT", C, false}, 50},  {{"DTL", C, false}, 45}, {{"NTD", C, false}, 15},
    {{"SON", C, false}, 14},  {{"MNC", C, false}, 8},   {{"DRA", C, false}, 2},  {{"SKS", H, false}, 2},
    {{"BCS", C, false}, 12},  {{"DCS", C, false}, 6},   {{"NCS", C, false}, 3},
};

// Sums the weights, picks a number below the total and walks the table, taking off each weight
// until the pick falls inside one. In kVillage a pick of 600 passes ONT's 560, leaves 40 and lands
// in ONT+CLN's 150. The result refers to the static table, so it stays valid after the call.
const LandUse& draw(Random& random, std::span<const Weighted> table) {
    unsigned total = 0;
    for (const auto& w : table) total += w.weight;
    auto pick = random.below(total);
    for (const auto& w : table) {
        if (pick < w.weight) return w.use;
        pick -= w.weight;
    }
    return table.back().use;
}

}  // namespace

const LandUse& drawLandUse(Random& random, bool inVillage) {
    return inVillage ? draw(random, kVillage) : draw(random, kOpenLand);
}

}  // namespace land::samples

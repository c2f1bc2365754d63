#include "samples/reshape.h"

#include <geos_c.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <unordered_map>

namespace land::samples {

namespace {

// Enclaves and parcels in two parts: one in so many parcels, at least one each.
constexpr int kParcelsPerEnclave = 1000;
constexpr int kParcelsPerTwoParts = 500;
// A merged parcel of three cells for every so many merges of two.
constexpr int kPairsPerTriple = 3;
// An enclave takes the place of at most this many surrounding cells.
constexpr int kMaxEnclaveNeighbours = 12;

int enclaveCount(int parcels) { return std::max(1, parcels / kParcelsPerEnclave); }
int twoPartCount(int parcels) { return std::max(1, parcels / kParcelsPerTwoParts); }

struct PointKey {
    std::uint64_t x, y;
    bool operator==(const PointKey&) const = default;
};
PointKey keyOf(Point p) { return {std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y)}; }

struct EdgeKey {
    PointKey a, b;
    bool operator==(const EdgeKey&) const = default;
};
struct EdgeHash {
    std::size_t operator()(const EdgeKey& e) const {
        std::uint64_t h = e.a.x * 0x9E3779B97F4A7C15ULL;
        for (auto v : {e.a.y, e.b.x, e.b.y}) h = (h ^ v) * 0xBF58476D1CE4E5B9ULL;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};
EdgeKey edgeKey(Point p, Point q) {
    PointKey a = keyOf(p), b = keyOf(q);
    if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) std::swap(a, b);
    return {a, b};
}

// The cells that share an edge with each cell, in the order of its ring, and
// whether a cell lies on the commune's outline.
struct Adjacency {
    std::vector<std::vector<std::size_t>> neighbours;
    std::vector<bool> outer;
};

Adjacency adjacency(const std::vector<Ring>& cells) {
    std::unordered_map<EdgeKey, std::size_t, EdgeHash> firstUser;
    firstUser.reserve(cells.size() * 7);
    Adjacency adj{std::vector<std::vector<std::size_t>>(cells.size()), std::vector<bool>(cells.size(), false)};
    std::vector<std::vector<EdgeKey>> edges(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        for (std::size_t k = 1; k < cells[i].size(); ++k) {
            const EdgeKey e = edgeKey(cells[i][k - 1], cells[i][k]);
            edges[i].push_back(e);
            firstUser.emplace(e, i);
        }
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        for (const auto& e : edges[i]) {
            const std::size_t j = firstUser.at(e);
            if (j != i) {
                adj.neighbours[i].push_back(j);
                adj.neighbours[j].push_back(i);
            }
        }
    }
    // An edge used once lies on the outline.
    std::unordered_map<EdgeKey, int, EdgeHash> uses;
    uses.reserve(firstUser.size());
    for (const auto& list : edges)
        for (const auto& e : list) ++uses[e];
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (const auto& e : edges[i])
            if (uses[e] == 1) adj.outer[i] = true;
    // Each pair was met from both sides: keep one, in ring order.
    for (auto& list : adj.neighbours) {
        std::vector<std::size_t> unique;
        for (auto j : list)
            if (std::find(unique.begin(), unique.end(), j) == unique.end()) unique.push_back(j);
        list = std::move(unique);
    }
    return adj;
}

// GEOS for the unions of neighbouring cells.
class Geos {
public:
    Geos() : m_h(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(m_h); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    // The union of the cells as an outer ring and its holes; false when GEOS
    // fails or the union is not one polygon.
    bool unite(const std::vector<const Ring*>& rings, Ring& outer, std::vector<Ring>& holes) const {
        std::vector<GEOSGeometry*> polygons;
        for (const Ring* r : rings) polygons.push_back(polygon(*r));
        GEOSGeometry* all = GEOSGeom_createCollection_r(m_h, GEOS_MULTIPOLYGON, polygons.data(),
                                                        static_cast<unsigned>(polygons.size()));
        GEOSGeometry* united = all ? GEOSUnaryUnion_r(m_h, all) : nullptr;
        bool ok = united && GEOSGeomTypeId_r(m_h, united) == GEOS_POLYGON;
        if (ok) {
            outer = ringOf(GEOSGetExteriorRing_r(m_h, united));
            makeClockwise(outer);
            holes.clear();
            for (int i = 0; i < GEOSGetNumInteriorRings_r(m_h, united); ++i)
                holes.push_back(ringOf(GEOSGetInteriorRingN_r(m_h, united, i)));
        }
        if (united) GEOSGeom_destroy_r(m_h, united);
        if (all) GEOSGeom_destroy_r(m_h, all);
        return ok;
    }

private:
    GEOSGeometry* polygon(const Ring& r) const {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(m_h, static_cast<unsigned>(r.size()), 2);
        for (unsigned i = 0; i < r.size(); ++i) GEOSCoordSeq_setXY_r(m_h, seq, i, r[i].x, r[i].y);
        return GEOSGeom_createPolygon_r(m_h, GEOSGeom_createLinearRing_r(m_h, seq), nullptr, 0);
    }
    Ring ringOf(const GEOSGeometry* ring) const {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(m_h, ring);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(m_h, seq, &n);
        Ring out(n);
        for (unsigned i = 0; i < n; ++i) GEOSCoordSeq_getXY_r(m_h, seq, i, &out[i].x, &out[i].y);
        return out;
    }
    GEOSContextHandle_t m_h;
};

bool shareCorner(const Ring& a, const Ring& b) {
    for (const auto& p : a)
        for (const auto& q : b)
            if (p.x == q.x && p.y == q.y) return true;
    return false;
}

Ring reversed(Ring r) {
    std::reverse(r.begin(), r.end());
    return r;
}

}  // namespace

int cellsForParcels(int parcels) {
    // A third of the parcels merged (a triple takes one cell more than a pair),
    // enclaves at most kMaxEnclaveNeighbours cells each, two-part parcels one more.
    const int merged = parcels / 3;
    const int triples = merged / (kPairsPerTriple + 1);
    return parcels + merged + triples + enclaveCount(parcels) * kMaxEnclaveNeighbours + twoPartCount(parcels);
}

Status reshapeCells(std::vector<Ring>&& cells, int parcels, Random& random, std::vector<ParcelShape>& out) {
    const Adjacency adj = adjacency(cells);
    const std::size_t n = cells.size();
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[random.below(static_cast<std::uint32_t>(i))]);

    const Geos geos;
    std::vector<bool> used(n, false);
    out.clear();
    long long excess = static_cast<long long>(n) - parcels;  // cells still to be absorbed

    // Enclaves: the cells around an inner cell become one parcel with a hole.
    int enclaves = enclaveCount(parcels);
    for (auto x : order) {
        if (enclaves == 0) break;
        const auto& around = adj.neighbours[x];
        if (used[x] || adj.outer[x] || around.size() > kMaxEnclaveNeighbours ||
            static_cast<long long>(around.size()) - 1 > excess)
            continue;
        if (std::any_of(around.begin(), around.end(), [&](std::size_t j) { return used[j]; })) continue;
        std::vector<const Ring*> rings;
        for (auto j : around) rings.push_back(&cells[j]);
        ParcelShape ring;
        std::vector<Ring> holes;
        if (!geos.unite(rings, ring.ring, holes) || holes.size() != 1) continue;
        ring.holes.push_back(reversed(cells[x]));  // the enclave's own ring, exactly
        ring.core = cells[around.front()];
        out.push_back(std::move(ring));
        out.push_back({cells[x], {}, {}, {}});
        used[x] = true;
        for (auto j : around) used[j] = true;
        excess -= static_cast<long long>(around.size()) - 1;
        --enclaves;
    }

    // Parcels in two parts: a cell and one two steps away, sharing no corner.
    int twoParts = twoPartCount(parcels);
    for (auto i : order) {
        if (twoParts == 0 || excess < 1) break;
        if (used[i]) continue;
        std::size_t partner = n;
        for (auto j : adj.neighbours[i]) {
            for (auto k : adj.neighbours[j]) {
                const auto& mine = adj.neighbours[i];
                if (k == i || used[k] || std::find(mine.begin(), mine.end(), k) != mine.end() ||
                    shareCorner(cells[i], cells[k]))
                    continue;
                partner = k;
                break;
            }
            if (partner != n) break;
        }
        if (partner == n) continue;
        out.push_back({cells[i], {}, {cells[partner]}, {}});
        used[i] = used[partner] = true;
        --excess;
        --twoParts;
    }

    // Merged parcels of two or three neighbouring cells, until the count is met.
    int pairs = 0;
    for (auto i : order) {
        if (excess == 0) break;
        if (used[i]) continue;
        std::vector<std::size_t> group{i};
        for (auto j : adj.neighbours[i]) {
            if (!used[j]) {
                group.push_back(j);
                break;
            }
        }
        if (group.size() < 2) continue;
        if (excess >= 2 && pairs == kPairsPerTriple) {
            // A third cell on the far side of the second: an L or a U.
            const auto& first = adj.neighbours[i];
            for (auto k : adj.neighbours[group[1]]) {
                if (k != i && !used[k] && std::find(first.begin(), first.end(), k) == first.end()) {
                    group.push_back(k);
                    break;
                }
            }
        }
        std::vector<const Ring*> rings;
        for (auto g : group) rings.push_back(&cells[g]);
        ParcelShape merged;
        if (!geos.unite(rings, merged.ring, merged.holes) || !merged.holes.empty()) continue;
        merged.core = cells[i];
        out.push_back(std::move(merged));
        for (auto g : group) used[g] = true;
        excess -= static_cast<long long>(group.size()) - 1;
        pairs = group.size() == 2 ? pairs + 1 : 0;
    }
    if (excess != 0) return Status::failure("the cells cannot be merged into " + std::to_string(parcels) + " parcels");

    for (std::size_t i = 0; i < n; ++i)
        if (!used[i]) out.push_back({std::move(cells[i]), {}, {}, {}});
    return Status::success();
}

}  // namespace land::samples

/*
 * Plane geometry for parcel rings: shoelace area and orientation, centroids, half-plane clipping
 * and point tests for convex rings, and edge bookkeeping. distinctEdges merges segments with
 * identical end bits, and hasSimpleOutline treats edges used once as the outline and checks that
 * they form one loop where every vertex meets two of them.
 */
#include "samples/geometry.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace land::samples {

double signedArea(const Ring& ring) {
    double sum = 0;
    for (std::size_t i = 1; i < ring.size(); ++i)
        sum += (ring[i - 1].x - ring[0].x) * (ring[i].y - ring[0].y) -
               (ring[i].x - ring[0].x) * (ring[i - 1].y - ring[0].y);
    return sum / 2;
}

void makeClockwise(Ring& ring) {
    // A ring with zero area is left as it is.
    if (signedArea(ring) > 0) std::reverse(ring.begin(), ring.end());
}

Point centroid(const Ring& ring) {
    // Relative to the first point, so that large grid coordinates lose nothing.
    const Point o = ring.front();
    double area = 0, cx = 0, cy = 0;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const double x0 = ring[i - 1].x - o.x, y0 = ring[i - 1].y - o.y;
        const double x1 = ring[i].x - o.x, y1 = ring[i].y - o.y;
        const double cross = x0 * y1 - x1 * y0;
        area += cross;
        cx += (x0 + x1) * cross;
        cy += (y0 + y1) * cross;
    }
    // A ring with zero area returns its first point, which avoids dividing by zero.
    if (area == 0) return o;
    return {o.x + cx / (3 * area), o.y + cy / (3 * area)};
}

namespace {

// The result is positive when p lies left of the direction from a to b, and zero on the line.
double side(Point a, Point b, Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

}  // namespace

Ring clipConvex(const Ring& ring, Point a, Point b) {
    Ring out;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const Point p = ring[i - 1], q = ring[i];
        const double sp = side(a, b, p), sq = side(a, b, q);
        // Points on the line are kept; a crossing point is added only where an edge passes
        // strictly from one side to the other. With sp 2 and sq -6, t is 0.25.
        if (sp >= 0) out.push_back(p);
        if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) {
            const double t = sp / (sp - sq);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
        }
    }
    if (out.size() < 3) return {};
    out.push_back(out.front());
    return out;
}

bool insideConvex(const Ring& ring, Point p) {
    bool left = false, right = false;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const double s = side(ring[i - 1], ring[i], p);
        // A point on the line of any edge counts as outside.
        if (s == 0) return false;
        (s > 0 ? left : right) = true;
    }
    // Inside means every edge puts p on the same side, whichever way the ring runs.
    return left != right;
}

namespace {

struct VertexKey {
    std::uint64_t x, y;
    bool operator==(const VertexKey&) const = default;
};

VertexKey keyOf(Point p) { return {std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y)}; }

struct EdgeKey {
    VertexKey a, b;
    bool operator==(const EdgeKey&) const = default;
};

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    return h;
}

struct VertexHash {
    std::size_t operator()(const VertexKey& k) const { return mix(mix(0, k.x), k.y); }
};

struct EdgeHash {
    std::size_t operator()(const EdgeKey& k) const { return mix(mix(mix(mix(0, k.a.x), k.a.y), k.b.x), k.b.y); }
};

EdgeKey undirected(Point p, Point q) {
    auto a = keyOf(p), b = keyOf(q);
    // End points are ordered so that p to q and q to p give the same key.
    if (std::tie(b.x, b.y) < std::tie(a.x, a.y)) std::swap(a, b);
    return {a, b};
}

}  // namespace

std::vector<Edge> distinctEdges(const std::vector<const Ring*>& rings) {
    std::vector<Edge> edges;
    std::unordered_map<EdgeKey, std::size_t, EdgeHash> index;
    index.reserve(rings.size() * 4);
    for (const Ring* ring : rings) {
        for (std::size_t i = 1; i < ring->size(); ++i) {
            const Point p = (*ring)[i - 1], q = (*ring)[i];
            // Zero-length segments from repeated points are skipped.
            if (keyOf(p) == keyOf(q)) continue;
            // The first occurrence keeps its direction and position, and later ones only add to
            // uses.
            auto [it, added] = index.try_emplace(undirected(p, q), edges.size());
            if (added) edges.push_back({p, q, 0});
            ++edges[it->second].uses;
        }
    }
    return edges;
}

bool hasSimpleOutline(const std::vector<Edge>& edges) {
    // Union-find over the end points of the outline edges: each loop is one set.
    // A vertex met by more than two outline edges is where parts touch.
    std::unordered_map<VertexKey, std::size_t, VertexHash> ids;
    std::vector<std::size_t> parent, degree;
    auto idOf = [&](Point p) {
        auto [it, added] = ids.try_emplace(keyOf(p), parent.size());
        if (added) {
            parent.push_back(parent.size());
            degree.push_back(0);
        }
        ++degree[it->second];
        return it->second;
    };
    auto root = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (const auto& e : edges) {
        // An edge used by two rings lies between parcels; only edges used once form the outline.
        if (e.uses != 1) continue;
        const auto a = root(idOf(e.a)), b = root(idOf(e.b));
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
    int loops = 0;
    for (std::size_t i = 0; i < parent.size(); ++i) {
        // degree counts the outline edge ends at each vertex: 1 means a dangling end and more than
        // 2 means parts touch there.
        if (degree[i] != 2) return false;
        loops += root(i) == i ? 1 : 0;
    }
    // Each set whose root is itself is a loop, so an enclave's ring or a detached part gives two.
    return loops == 1;
}

}  // namespace land::samples

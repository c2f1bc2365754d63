#include "common/map/data/stored_ring.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace land::map {

namespace {

struct XY {
    double x, y;
    bool operator==(const XY&) const = default;
};

// The sign of the turn a -> b -> c, or 0 when the floating-point result is too
// close to zero to trust (a bound well above Shewchuk's for this formula).
// Products that fall below the normal range lose their relative precision, so
// the bound never drops below the smallest normal double.
int turn(const XY& a, const XY& b, const XY& c) {
    const double left = (b.x - a.x) * (c.y - a.y);
    const double right = (b.y - a.y) * (c.x - a.x);
    const double det = left - right;
    const double bound = std::max(1e-12 * (std::fabs(left) + std::fabs(right)), std::numeric_limits<double>::min());
    if (det > bound) return 1;
    if (det < -bound) return -1;
    return 0;
}

// Whether segments pq and rs, which share no corner, certainly do not meet;
// false when they meet or when that cannot be told for sure.
bool certainlyApart(const XY& p, const XY& q, const XY& r, const XY& s) {
    if (std::max(p.x, q.x) < std::min(r.x, s.x) || std::max(r.x, s.x) < std::min(p.x, q.x) ||
        std::max(p.y, q.y) < std::min(r.y, s.y) || std::max(r.y, s.y) < std::min(p.y, q.y))
        return true;
    const int a = turn(p, q, r), b = turn(p, q, s), c = turn(r, s, p), d = turn(r, s, q);
    if (a == 0 || b == 0 || c == 0 || d == 0) return false;
    return a == b || c == d;
}

// The corner of a ring as its bits, so that corners compare and sort alike
// whatever their values (not-a-number included).
using Bits = std::pair<std::uint64_t, std::uint64_t>;
Bits bitsOf(const XY& p) { return {std::bit_cast<std::uint64_t>(p.x), std::bit_cast<std::uint64_t>(p.y)}; }

// Where the least rotation of a cyclic sequence starts (Booth's two pointers).
size_t leastRotation(const std::vector<Bits>& s) {
    const size_t n = s.size();
    size_t i = 0, j = 1, k = 0;
    while (i < n && j < n && k < n) {
        const Bits& a = s[(i + k) % n];
        const Bits& b = s[(j + k) % n];
        if (a == b) {
            ++k;
            continue;
        }
        if (b < a)
            i += k + 1;
        else
            j += k + 1;
        if (i == j) ++j;
        k = 0;
    }
    return std::min(i, j);
}

// The same ring whichever corner it starts from and whichever way it runs.
std::vector<Bits> ringKey(const std::vector<XY>& corners) {
    std::vector<Bits> forward, backward;
    for (const XY& p : corners) forward.push_back(bitsOf(p));
    backward.assign(forward.rbegin(), forward.rend());
    const auto rotated = [](const std::vector<Bits>& s) {
        std::vector<Bits> out(s.size());
        const size_t start = leastRotation(s);
        for (size_t i = 0; i < s.size(); ++i) out[i] = s[(start + i) % s.size()];
        return out;
    };
    return std::min(rotated(forward), rotated(backward));
}

// GEOS's own robust test of a -> b -> c: 0 when the three lie on one line.
int orientation(const XY& a, const XY& b, const XY& c) {
    return GEOSOrientationIndex_r(geosContext(), a.x, a.y, b.x, b.y, c.x, c.y);
}

// Stretches of the cyclic `corners` that lie on one line and turn back on
// themselves, replaced by the line they cover: from the corner before the
// stretch to its far ends and on to the corner after it.
void foldBackTracks(std::vector<XY>& corners) {
    const size_t n = corners.size();
    if (n < 3) return;
    std::vector<char> straight(n);
    size_t turning = n;
    for (size_t i = 0; i < n; ++i) {
        straight[i] = orientation(corners[(i + n - 1) % n], corners[i], corners[(i + 1) % n]) == 0;
        if (!straight[i] && turning == n) turning = i;
    }
    const auto along = [](const XY& from, const XY& towards) {
        return
            [=](const XY& p) { return (p.x - from.x) * (towards.x - from.x) + (p.y - from.y) * (towards.y - from.y); };
    };
    if (turning == n) {
        // the whole ring on one line: the line from one end to the other and back
        const auto at = along(corners[0], corners[1]);
        const auto [lo, hi] = std::minmax_element(corners.begin(), corners.end(),
                                                  [&](const XY& a, const XY& b) { return at(a) < at(b); });
        corners = {*lo, *hi};
        return;
    }
    std::rotate(corners.begin(), corners.begin() + static_cast<std::ptrdiff_t>(turning), corners.end());
    std::rotate(straight.begin(), straight.begin() + static_cast<std::ptrdiff_t>(turning), straight.end());
    std::vector<XY> out{corners[0]};
    std::vector<XY> stretch;
    for (size_t i = 1; i < n;) {
        if (!straight[i]) {
            out.push_back(corners[i++]);
            continue;
        }
        size_t j = i;
        while (j < n && straight[j]) ++j;
        const XY from = corners[i - 1], to = corners[j % n];
        stretch.assign({from});
        stretch.insert(stretch.end(), corners.begin() + static_cast<std::ptrdiff_t>(i),
                       corners.begin() + static_cast<std::ptrdiff_t>(j));
        stretch.push_back(to);
        const auto at = along(from, stretch[1]);
        bool turnsBack = false;
        for (size_t k = 1; k + 1 < stretch.size(); ++k)
            if ((at(stretch[k]) - at(stretch[k - 1])) * (at(stretch[k + 1]) - at(stretch[k])) < 0) turnsBack = true;
        if (!turnsBack) {
            out.insert(out.end(), corners.begin() + static_cast<std::ptrdiff_t>(i),
                       corners.begin() + static_cast<std::ptrdiff_t>(j));
        } else {
            const auto [lo, hi] = std::minmax_element(stretch.begin(), stretch.end(),
                                                      [&](const XY& a, const XY& b) { return at(a) < at(b); });
            const XY first = at(from) <= at(to) ? *lo : *hi, second = at(from) <= at(to) ? *hi : *lo;
            if (!(first == from)) out.push_back(first);
            if (!(second == to) && !(second == out.back())) out.push_back(second);
        }
        i = j;
    }
    corners = std::move(out);
}

// A ring that walks its corners k times over, cut to one round.
void oneRound(std::vector<XY>& corners) {
    const size_t n = corners.size();
    if (n < 2) return;
    std::vector<size_t> border(n, 0);  // the longest proper prefix that ends here too
    for (size_t i = 1; i < n; ++i) {
        size_t k = border[i - 1];
        while (k > 0 && !(bitsOf(corners[i]) == bitsOf(corners[k]))) k = border[k - 1];
        if (bitsOf(corners[i]) == bitsOf(corners[k])) ++k;
        border[i] = k;
    }
    const size_t period = n - border[n - 1];
    if (period < n && n % period == 0) corners.resize(period);
}

}  // namespace

bool removeRepeatedBoundary(std::vector<std::vector<double>>& rings) {
    bool changed = false;
    std::set<std::vector<Bits>> seen;
    std::vector<std::vector<double>> kept;
    std::vector<XY> corners;
    for (const std::vector<double>& xy : rings) {
        corners.clear();
        for (size_t i = 0; i + 1 < xy.size(); i += 2) {
            const XY p{xy[i], xy[i + 1]};
            if (corners.empty() || !(bitsOf(corners.back()) == bitsOf(p))) corners.push_back(p);
        }
        while (corners.size() > 1 && bitsOf(corners.front()) == bitsOf(corners.back())) corners.pop_back();
        const size_t before = corners.size();
        foldBackTracks(corners);
        oneRound(corners);
        if (corners.size() != before) changed = true;
        if (corners.size() < 2 || !seen.insert(ringKey(corners)).second) {
            changed = true;
            continue;
        }
        std::vector<double>& out = kept.emplace_back();
        for (size_t i = 0; i <= corners.size(); ++i) {
            out.push_back(corners[i % corners.size()].x);
            out.push_back(corners[i % corners.size()].y);
        }
    }
    if (changed) rings = std::move(kept);
    return changed;
}

bool isCertainlySimpleRing(const double* xy, size_t points) {
    if (points < 4) return false;
    // The corners without repeats (GEOS ignores a point repeated in place).
    thread_local std::vector<XY> corners;
    corners.clear();
    bool repeats = false;
    double lowX = xy[0], highX = xy[0], lowY = xy[1], highY = xy[1];
    for (size_t i = 0; i < points; ++i) {
        const XY p{xy[2 * i], xy[2 * i + 1]};
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        if (corners.empty() || !(corners.back() == p))
            corners.push_back(p);
        else
            repeats = true;
        lowX = std::min(lowX, p.x), highX = std::max(highX, p.x);
        lowY = std::min(lowY, p.y), highY = std::max(highY, p.y);
    }
    if (!(corners.front() == corners.back())) return false;
    corners.pop_back();
    const size_t n = corners.size();  // corners, and edges: edge i runs from corner i to i + 1
    if (n < 3) return false;
    // Where a point is repeated, GEOS's own test finds rings self-intersecting
    // at extreme scales (a width of 1e-300 against a height of 1e10, or
    // coordinates near 1e307) that this one finds simple: such rings are left
    // to GEOS. Ordinary scales stay far from these.
    if (repeats) {
        const double width = highX - lowX, height = highY - lowY, span = std::max(width, height);
        const double reach = std::max({std::fabs(lowX), std::fabs(highX), std::fabs(lowY), std::fabs(highY)});
        if (!(reach < 1e100) || !(std::min(width, height) > 1e-100 * span)) return false;
    }
    const auto at = [&](size_t i) -> const XY& { return corners[i % n]; };
    // Neighbouring edges may only go on or turn: one running back over the
    // other (a spike) is a self-intersection.
    for (size_t i = 0; i < n; ++i) {
        const XY &a = at(i), &b = at(i + 1), &c = at(i + 2);
        if (turn(a, b, c) == 0 && (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) <= 0) return false;
    }
    if (n == 3) return turn(at(0), at(1), at(2)) != 0;
    // Edges that are not neighbours must not meet. The edges are put in n
    // slots across the ring's width by their left ends (a counting sort); an
    // edge is tested against the edges after it up to the slot of its right
    // end, so every pair whose x-ranges overlap is met once.
    struct Box {
        double minX, minY, maxX, maxY;
    };
    thread_local std::vector<Box> boxes;
    thread_local std::vector<size_t> slots, first, next, order;
    boxes.resize(n);
    double left = corners[0].x, right = corners[0].x;
    for (size_t i = 0; i < n; ++i) {
        const XY &a = corners[i], &b = at(i + 1);
        boxes[i] = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        left = std::min(left, a.x);
        right = std::max(right, a.x);
    }
    // One slot for all when the width is nothing or beyond the range of doubles.
    // The share of the width is taken first: it lies in [0, 1] however narrow
    // the ring, where n over a width below about n * 2^-1024 would be infinite.
    const double width = right - left;
    const bool spread = width > 0 && std::isfinite(width);
    const auto slotOf = [&](double x) {
        return spread ? std::min(n - 1, static_cast<size_t>((x - left) / width * static_cast<double>(n))) : size_t{0};
    };
    slots.resize(n);
    order.resize(n);
    first.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) ++first[(slots[i] = slotOf(boxes[i].minX)) + 1];
    for (size_t s = 0; s < n; ++s) first[s + 1] += first[s];
    next.assign(first.begin(), first.end() - 1);
    for (size_t i = 0; i < n; ++i) order[next[slots[i]]++] = i;
    for (size_t k = 0; k < n; ++k) {
        const size_t e = order[k];
        const Box be = boxes[e];
        const size_t end = first[slotOf(be.maxX) + 1];
        for (size_t l = k + 1; l < end; ++l) {
            const size_t f = order[l];
            const Box& bf = boxes[f];
            if (bf.maxX < be.minX || bf.minX > be.maxX || bf.maxY < be.minY || bf.minY > be.maxY) continue;
            const size_t gap = e > f ? e - f : f - e;
            if (gap == 1 || gap == n - 1) continue;  // neighbours share a corner
            if (!certainlyApart(corners[e], at(e + 1), corners[f], at(f + 1))) return false;
        }
    }
    return true;
}

EdgeMeetings countEdgeMeetings(const std::vector<std::vector<double>>& rings, size_t limit, size_t budget) {
    struct Edge {
        XY from, to;
        double minX, maxX;
        size_t ring, index, count;  // its ring, its place there, and that ring's edges
    };
    std::vector<Edge> edges;
    std::vector<XY> corners;
    for (size_t r = 0; r < rings.size(); ++r) {
        const std::vector<double>& xy = rings[r];
        corners.clear();
        for (size_t i = 0; i + 1 < xy.size(); i += 2) {
            const XY p{xy[i], xy[i + 1]};
            if (corners.empty() || !(corners.back() == p)) corners.push_back(p);
        }
        const size_t count = corners.empty() ? 0 : corners.size() - 1;
        for (size_t i = 0; i < count; ++i) {
            const XY a = corners[i], b = corners[i + 1];
            edges.push_back({a, b, std::min(a.x, b.x), std::max(a.x, b.x), r, i, count});
        }
    }
    // An edge stored again is one piece of boundary for the repair: the first kept.
    const auto ends = [](const Edge& e) {
        const bool forward = e.from.x < e.to.x || (e.from.x == e.to.x && e.from.y < e.to.y);
        return forward ? std::array{e.from.x, e.from.y, e.to.x, e.to.y}
                       : std::array{e.to.x, e.to.y, e.from.x, e.from.y};
    };
    std::stable_sort(edges.begin(), edges.end(), [&](const Edge& a, const Edge& b) { return ends(a) < ends(b); });
    edges.erase(
        std::unique(edges.begin(), edges.end(), [&](const Edge& a, const Edge& b) { return ends(a) == ends(b); }),
        edges.end());
    // A sweep across x: each edge against those after it that begin before it ends.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.minX < b.minX; });
    EdgeMeetings met;
    size_t compared = 0;
    for (size_t k = 0; k < edges.size(); ++k) {
        const Edge& e = edges[k];
        for (size_t l = k + 1; l < edges.size() && !(edges[l].minX > e.maxX); ++l) {
            if (++compared > budget) {
                met.whole = false;
                return met;
            }
            const Edge& f = edges[l];
            if (e.ring == f.ring) {
                const size_t gap = e.index > f.index ? e.index - f.index : f.index - e.index;
                if (gap == 1 || gap == e.count - 1) continue;  // neighbours share a corner
            }
            if (certainlyApart(e.from, e.to, f.from, f.to)) continue;
            const int a = turn(e.from, e.to, f.from), b = turn(e.from, e.to, f.to);
            const int c = turn(f.from, f.to, e.from), d = turn(f.from, f.to, e.to);
            if (a == 0 && b == 0 && c == 0 && d == 0) continue;  // along one line
            ++(a != 0 && b != 0 && c != 0 && d != 0 ? met.crossings : met.touches);
            if (met.crossings + met.touches > limit) {
                met.whole = false;
                return met;
            }
        }
    }
    return met;
}

RingNesting measureNesting(const std::vector<std::vector<double>>& rings, size_t limit, size_t budget) {
    struct Box {
        double minX, minY, maxX, maxY;
        size_t corners;
    };
    std::vector<Box> boxes;
    boxes.reserve(rings.size());
    for (const auto& xy : rings) {
        if (xy.size() < 2) continue;
        Box b{xy[0], xy[1], xy[0], xy[1], xy.size() / 2};
        for (size_t i = 2; i + 1 < xy.size(); i += 2) {
            b.minX = std::min(b.minX, xy[i]);
            b.maxX = std::max(b.maxX, xy[i]);
            b.minY = std::min(b.minY, xy[i + 1]);
            b.maxY = std::max(b.maxY, xy[i + 1]);
        }
        boxes.push_back(b);
    }
    // A sweep across x: a box holding another begins no later than it.
    std::sort(boxes.begin(), boxes.end(),
              [](const Box& a, const Box& b) { return a.minX < b.minX || (a.minX == b.minX && a.maxX > b.maxX); });
    RingNesting nesting;
    size_t compared = 0;
    std::vector<size_t> open;  // boxes begun whose x-range may still hold the next
    for (size_t k = 0; k < boxes.size(); ++k) {
        const Box& inner = boxes[k];
        size_t holders = 0;
        std::erase_if(open, [&](size_t i) { return boxes[i].maxX < inner.minX; });
        for (const size_t i : open) {
            if (++compared > budget) {
                nesting.whole = false;
                return nesting;
            }
            const Box& outer = boxes[i];
            if (outer.maxX >= inner.maxX && outer.minY <= inner.minY && outer.maxY >= inner.maxY) ++holders;
        }
        open.push_back(k);
        if (holders > 1) nesting.work += (holders - 1) * (24 + inner.corners);
        if (nesting.work > limit) {
            nesting.whole = false;
            return nesting;
        }
    }
    return nesting;
}

Point ringCentroid(const double* xy, size_t points) {
    // GEOS's Centroid: triangles from the first corner over each edge, summed
    // with three times their centroid; the ring's orientation flips the sign
    // of both sums alike and so does not change the quotient.
    const double bx = xy[0], by = xy[1];
    double cx = 0, cy = 0, area2 = 0;
    for (size_t i = 0; i + 1 < points; ++i) {
        const double x1 = xy[2 * i], y1 = xy[2 * i + 1], x2 = xy[2 * i + 2], y2 = xy[2 * i + 3];
        const double a2 = (x1 - bx) * (y2 - by) - (x2 - bx) * (y1 - by);
        cx += a2 * (bx + x1 + x2);
        cy += a2 * (by + y1 + y2);
        area2 += a2;
    }
    if (area2 == 0) return {};
    return {cx / 3 / area2, cy / 3 / area2, 0};
}

bool rememberedSimpleRing(std::atomic<signed char>& known, const std::vector<double>& xy) {
    signed char simple = known.load(std::memory_order_relaxed);
    if (simple < 0) {
        simple = isCertainlySimpleRing(xy.data(), xy.size() / 2) ? 1 : 0;
        known.store(simple, std::memory_order_relaxed);
    }
    return simple == 1;
}

}  // namespace land::map

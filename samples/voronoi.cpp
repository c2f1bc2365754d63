/*
 * Computes the Voronoi cell of each site with GEOS and returns the cells in the same order as the
 * sites. voronoiCells finds the sites' bounding box and packs all sites into one GEOS geometry. It
 * has GEOS build the diagram clipped to the box widened by pad, then copies each cell's outer
 * ring, drops repeated points and makes the ring clockwise. GEOS returns the cells in its own
 * order, so SiteGrid buckets the sites and finds the one site that lies inside each cell.
 * GeosContext owns the GEOS handle and records its last error text, and GeomPtr frees geometries
 * through that handle; the context must outlive every GeomPtr that uses it.
 */
#include "samples/voronoi.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace land::samples {

namespace {

// A GEOS context that keeps its last error text.
class GeosContext {
public:
    // The handler receives this, so the object must not move; copying is deleted and no move is
    // declared.
    GeosContext() : m_handle(GEOS_init_r()) {
        GEOSContext_setErrorMessageHandler_r(m_handle, &GeosContext::onError, this);
    }
    ~GeosContext() { GEOS_finish_r(m_handle); }
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;

    GEOSContextHandle_t handle() const { return m_handle; }
    // Holds only the most recent message GEOS reported on this handle.
    std::string error() const { return m_error.empty() ? "unknown GEOS error" : m_error; }

private:
    static void onError(const char* message, void* self) { static_cast<GeosContext*>(self)->m_error = message; }

    GEOSContextHandle_t m_handle;
    std::string m_error;
};

// Carries the handle because GEOS's reentrant destroy needs the context that made the geometry.
struct GeomDeleter {
    GEOSContextHandle_t handle;
    void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(handle, g); }
};
using GeomPtr = std::unique_ptr<GEOSGeometry, GeomDeleter>;

// Finds the site inside each cell through a bucket grid over the sites: GEOS
// does not keep the order of the sites in its diagram.
class SiteGrid {
public:
    // Keeps a reference to sites, which must outlive the grid. The buckets are built by counting
    // sort: count per bucket, prefix-sum into start offsets, then place the site indices.
    SiteGrid(const std::vector<Point>& sites, double minX, double minY, double maxX, double maxY)
        : m_sites(sites), m_minX(minX), m_minY(minY) {
        // At least 1 so that a box with no width or height, such as sites on one line, still gives
        // a non-zero bucket size.
        const double area = std::max((maxX - minX) * (maxY - minY), 1.0);
        // Square buckets sized for about one site each: 100 sites over a 1000 × 1000 box give a
        // size of 100 and an 11 × 11 grid.
        m_size = std::sqrt(area / static_cast<double>(std::max<std::size_t>(sites.size(), 1)));
        m_cols = static_cast<int>((maxX - minX) / m_size) + 1;
        m_rows = static_cast<int>((maxY - minY) / m_size) + 1;
        // One extra slot so that bucket b's members are m_members[m_start[b]] up to, but not
        // including, m_start[b + 1].
        m_start.assign(static_cast<std::size_t>(m_cols) * m_rows + 1, 0);
        // Each count is stored one slot ahead, so the prefix sum below turns it into the start
        // offset of the next bucket.
        for (const auto& p : sites) ++m_start[bucket(col(p.x), row(p.y)) + 1];
        for (std::size_t i = 1; i < m_start.size(); ++i) m_start[i] += m_start[i - 1];
        m_members.resize(sites.size());
        // A copy of the offsets serves as a write cursor per bucket, so m_start stays intact.
        auto fill = m_start;
        for (std::size_t i = 0; i < sites.size(); ++i) m_members[fill[bucket(col(sites[i].x), row(sites[i].y))]++] = i;
    }

    // The index of the site inside the convex cell, or -1.
    long siteIn(const Ring& cell) const {
        const Point c = centroid(cell);
        const int c0 = col(c.x), r0 = row(c.y);
        // Searches square rings of buckets at growing distance from the centroid's bucket; the
        // largest reach covers the whole grid, so every site is tried before -1 is returned.
        for (int reach = 0; reach <= std::max(m_cols, m_rows); ++reach) {
            for (int r = r0 - reach; r <= r0 + reach; ++r) {
                for (int k = c0 - reach; k <= c0 + reach; ++k) {
                    // Only the border of the square at this reach is scanned; the inner buckets
                    // were tried at smaller reaches.
                    const bool ringOfReach = std::abs(r - r0) == reach || std::abs(k - c0) == reach;
                    if (!ringOfReach || r < 0 || k < 0 || r >= m_rows || k >= m_cols) continue;
                    const auto b = bucket(k, r);
                    for (auto i = m_start[b]; i < m_start[b + 1]; ++i)
                        if (insideConvex(cell, m_sites[m_members[i]])) return static_cast<long>(m_members[i]);
                }
            }
        }
        return -1;
    }

private:
    // Clamping puts points beyond the sites' box, such as centroids of padded border cells, into
    // the edge buckets.
    int col(double x) const { return std::clamp(static_cast<int>((x - m_minX) / m_size), 0, m_cols - 1); }
    int row(double y) const { return std::clamp(static_cast<int>((y - m_minY) / m_size), 0, m_rows - 1); }
    std::size_t bucket(int c, int r) const { return static_cast<std::size_t>(r) * m_cols + c; }

    const std::vector<Point>& m_sites;
    double m_minX, m_minY, m_size = 1;
    int m_cols = 1, m_rows = 1;
    std::vector<std::size_t> m_start, m_members;
};

}  // namespace

Status voronoiCells(const std::vector<Point>& sites, double pad, std::vector<Ring>& cells) {
    // One empty ring per site. After a failure, some cells may already be filled.
    cells.assign(sites.size(), {});
    // No sites means no cells and a success; the bounding box below reads sites[0], so this check
    // must come first.
    if (sites.empty()) return Status::success();
    double minX = sites[0].x, maxX = minX, minY = sites[0].y, maxY = minY;
    for (const auto& p : sites) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }

    // Declared before every GeomPtr, so it is destroyed after them and the handle is still valid
    // when they are freed.
    GeosContext geos;
    const auto h = geos.handle();
    // GEOS takes the vertices of any geometry as sites: one line string through
    // all of them is built from a single buffer.
    std::vector<double> xy;
    xy.reserve(sites.size() * 2);
    for (const auto& p : sites) {
        xy.push_back(p.x);
        xy.push_back(p.y);
    }
    // Takes interleaved x,y pairs with neither z nor m.
    GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(h, xy.data(), sites.size(), 0, 0);
    if (!seq) return Status::failure(geos.error());
    // A line string needs at least two points, so a single site is passed as a point; either
    // constructor takes ownership of seq.
    GeomPtr input(sites.size() >= 2 ? GEOSGeom_createLineString_r(h, seq) : GEOSGeom_createPoint_r(h, seq),
                  GeomDeleter{h});
    GeomPtr envelope(GEOSGeom_createRectangle_r(h, minX - pad, minY - pad, maxX + pad, maxY + pad), GeomDeleter{h});
    if (!input || !envelope) return Status::failure(geos.error());
    // Tolerance 0 and onlyEdges 0: the result is a collection of cell polygons, not edges.
    GeomPtr diagram(GEOSVoronoiDiagram_r(h, input.get(), envelope.get(), 0.0, 0), GeomDeleter{h});
    if (!diagram) return Status::failure(geos.error());

    SiteGrid grid(sites, minX, minY, maxX, maxY);
    const int count = GEOSGetNumGeometries_r(h, diagram.get());
    // Coincident sites would give fewer cells than sites; the mismatch is reported instead of
    // matching cells to sites.
    if (count != static_cast<int>(sites.size()))
        return Status::failure("Voronoi diagram with " + std::to_string(count) + " cells for " +
                               std::to_string(sites.size()) + " sites");
    std::vector<double> buffer;
    for (int i = 0; i < count; ++i) {
        const GEOSGeometry* shell = GEOSGetExteriorRing_r(h, GEOSGetGeometryN_r(h, diagram.get(), i));
        const GEOSCoordSequence* coords = shell ? GEOSGeom_getCoordSeq_r(h, shell) : nullptr;
        unsigned int size = 0;
        if (!coords || !GEOSCoordSeq_getSize_r(h, coords, &size)) return Status::failure(geos.error());
        // Two doubles per vertex, since the coordinates are copied without z or m.
        buffer.resize(size * 2);
        if (!GEOSCoordSeq_copyToBuffer_r(h, coords, buffer.data(), 0, 0)) return Status::failure(geos.error());
        Ring ring;
        ring.reserve(size);
        for (unsigned int k = 0; k < size; ++k) {
            const Point p{buffer[2 * k], buffer[2 * k + 1]};
            // Drops only consecutive repeated vertices; the closing vertex stays because it
            // differs from the one before it.
            if (ring.empty() || p.x != ring.back().x || p.y != ring.back().y) ring.push_back(p);
        }
        makeClockwise(ring);
        const long site = grid.siteIn(ring);
        // Every cell must contain a site that no earlier cell has claimed, so cells map one-to-one
        // onto sites.
        if (site < 0 || !cells[static_cast<std::size_t>(site)].empty())
            return Status::failure("Voronoi cell without its own site");
        cells[static_cast<std::size_t>(site)] = std::move(ring);
    }
    return Status::success();
}

}  // namespace land::samples

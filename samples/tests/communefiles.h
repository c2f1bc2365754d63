#pragma once

#include <geos_c.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/testing/file_bytes.h"
#include "common/testing/temp_dir.h"

namespace land::samples::test {

// A GEOS context for a test, with geometries freed through it.
class Geos {
public:
    Geos() : m_handle(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(m_handle); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    struct Deleter {
        GEOSContextHandle_t handle;
        void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(handle, g); }
    };
    using Geom = std::unique_ptr<GEOSGeometry, Deleter>;

    GEOSContextHandle_t handle() const { return m_handle; }
    Geom own(GEOSGeometry* g) const { return Geom(g, Deleter{m_handle}); }
    Geom fromWkb(const std::vector<unsigned char>& wkb) const {
        return own(GEOSGeomFromWKB_buf_r(m_handle, wkb.data(), wkb.size()));
    }

private:
    GEOSContextHandle_t m_handle;
};

// A feature of a sample shapefile as read back through GDAL: its geometry as
// WKB and its fields, texts as the bytes GDAL returns.
struct Feature {
    std::vector<unsigned char> wkb;
    std::vector<std::string> fieldNames;
    std::vector<std::string> texts;  // every field as text, in field order
    std::string text(const std::string& name) const;
    long long integer(const std::string& name) const;
    double real(const std::string& name) const;
};

// Reads every feature of a shapefile, opened with an empty ENCODING so that
// GDAL recodes nothing. Fails the calling test (and returns nothing) when the
// file does not open.
std::vector<Feature> readShapefile(const std::filesystem::path& shp);

// Expects parcels that tile without gaps or overlaps: their union is one
// polygon without holes whose area is `sum`, the sum of theirs. Takes the
// geometries.
void expectOneOutline(const Geos& geos, std::vector<GEOSGeometry*> parcels, double sum);

// The geometries of a parcel file in a GEOS STR-tree, for the overlap and
// containment questions of the checks.
class ParcelIndex {
public:
    ParcelIndex(const Geos& geos, const std::vector<Feature>& features)
        : m_geos(geos), m_tree(GEOSSTRtree_create_r(geos.handle(), 10)) {
        for (const auto& f : features) {
            m_geoms.push_back(geos.fromWkb(f.wkb));
            GEOSSTRtree_insert_r(geos.handle(), m_tree, m_geoms.back().get(),
                                 reinterpret_cast<void*>(m_geoms.size() - 1));
        }
    }
    ~ParcelIndex() { GEOSSTRtree_destroy_r(m_geos.handle(), m_tree); }
    ParcelIndex(const ParcelIndex&) = delete;
    ParcelIndex& operator=(const ParcelIndex&) = delete;

    const GEOSGeometry* geom(std::size_t i) const { return m_geoms[i].get(); }

    // Indices of the geometries whose envelopes meet that of g.
    std::vector<std::size_t> candidates(const GEOSGeometry* g) const {
        std::vector<std::size_t> out;
        GEOSSTRtree_query_r(m_geos.handle(), m_tree, g, &ParcelIndex::collect, &out);
        return out;
    }

private:
    static void collect(void* item, void* out) {
        static_cast<std::vector<std::size_t>*>(out)->push_back(reinterpret_cast<std::size_t>(item));
    }

    const Geos& m_geos;
    GEOSSTRtree* m_tree;
    std::vector<Geos::Geom> m_geoms;
};

using land::testing::fileBytes;
using land::testing::TempDir;

}  // namespace land::samples::test

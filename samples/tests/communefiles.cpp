/*
 * Test helpers for reading a written shapefile back through GDAL and checking parcel geometry with
 * GEOS. readShapefile copies each feature's field names, field strings and little-endian WKB into
 * a Feature. Feature's accessors then find a field by name and parse its text. expectOneOutline
 * unions the given parcels and takes ownership of them through the collection it builds.
 */
#include "samples/tests/communefiles.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

namespace land::samples::test {

namespace {

// Linear search by name. An unknown name records a non-fatal test failure and returns 0, so the
// caller silently reads the first field instead of crashing.
std::size_t indexOf(const Feature& f, const std::string& name) {
    for (std::size_t i = 0; i < f.fieldNames.size(); ++i)
        if (f.fieldNames[i] == name) return i;
    ADD_FAILURE() << "no field " << name;
    return 0;
}

}  // namespace

std::string Feature::text(const std::string& name) const { return texts.at(indexOf(*this, name)); }

// std::stoll throws when the field's text does not start with a number, which aborts the calling
// test.
long long Feature::integer(const std::string& name) const { return std::stoll(text(name)); }

double Feature::real(const std::string& name) const { return std::stod(text(name)); }

std::vector<Feature> readShapefile(const std::filesystem::path& shp) {
    GDALAllRegister();
    const char* const openOptions[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr ds(
        GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, openOptions, nullptr));
    std::vector<Feature> out;
    if (!ds) {
        ADD_FAILURE() << "cannot open " << shp;
        return out;
    }
    // Only the first layer is read; shapefiles hold one.
    OGRLayer* layer = ds->GetLayer(0);
    const OGRFeatureDefn* defn = layer->GetLayerDefn();
    std::vector<std::string> names;
    for (int i = 0; i < defn->GetFieldCount(); ++i) names.emplace_back(defn->GetFieldDefn(i)->GetNameRef());
    for (auto& f : *layer) {
        Feature feature;
        feature.fieldNames = names;
        // Every field is taken as GDAL's string form, so texts[i] lines up with fieldNames[i].
        for (int i = 0; i < defn->GetFieldCount(); ++i) feature.texts.emplace_back(f->GetFieldAsString(i));
        // A feature without geometry keeps an empty wkb.
        if (const OGRGeometry* g = f->GetGeometryRef()) {
            feature.wkb.resize(g->WkbSize());
            // wkbNDR writes little-endian WKB, the order Geos::fromWkb reads back.
            g->exportToWkb(wkbNDR, feature.wkb.data());
        }
        out.push_back(std::move(feature));
    }
    return out;
}

void expectOneOutline(const Geos& geos, std::vector<GEOSGeometry*> parcels, double sum) {
    const auto h = geos.handle();
    // On success the collection owns the parcel geometries, so they are freed with `all`; the
    // vector only carries raw pointers.
    auto all = geos.own(
        GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parcels.data(), static_cast<unsigned>(parcels.size())));
    ASSERT_TRUE(all);
    auto outline = geos.own(GEOSUnaryUnion_r(h, all.get()));
    ASSERT_TRUE(outline);
    // ASSERT_* in a void function returns early, so the checks below run only on a single polygon.
    ASSERT_EQ(GEOSGeomTypeId_r(h, outline.get()), GEOS_POLYGON);
    EXPECT_EQ(GEOSGetNumInteriorRings_r(h, outline.get()), 0);
    double outlineArea = 0;
    GEOSArea_r(h, outline.get(), &outlineArea);
    // Relative tolerance: for a sum of 14,000,000 m² the union may differ by 0.014 m².
    EXPECT_NEAR(outlineArea, sum, sum * 1e-9);
}

}  // namespace land::samples::test

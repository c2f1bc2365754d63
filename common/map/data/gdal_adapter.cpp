/*
 * Converts what GDAL read into the map component's terms: OGR field definitions into field types
 * and .dbf decode kinds, feature fields into values, and OGR geometries into GEOS geometries.
 * geosOf is shared by the loaders, the fallback callbacks and the ring grouping. gdalFallback
 * bundles three callbacks the shapefile store calls for records, fields or rings it does not
 * decode itself. Two of them read GDAL layers by record number on each call.
 */
#include "common/map/data/gdal_adapter.h"

#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <string>

namespace land::map {

GeosGeometryPtr geosOf(const OGRGeometry& geometry) {
    GeosGeometryPtr g(geometry.exportToGEOS(geosContext()));
    const OGRwkbGeometryType type = wkbFlatten(geometry.getGeometryType());
    // A failed conversion is retried only for surface types, whose rings can be closed; any other
    // failure, or a success, returns at once. The retry may still yield null.
    if (g || (!OGR_GT_IsSubClassOf(type, wkbCurvePolygon) && !OGR_GT_IsSubClassOf(type, wkbMultiSurface))) return g;
    std::unique_ptr<OGRGeometry> closed(geometry.clone());
    closed->closeRings();
    return GeosGeometryPtr(closed->exportToGEOS(geosContext()));
}

Value ogrValue(const OGRFeature& feature, int field, FieldType type) {
    if (!feature.IsFieldSetAndNotNull(field)) return Value();  // a blank field is Null
    switch (type) {
    case moLong: return Value(static_cast<int32_t>(feature.GetFieldAsInteger(field)));
    // Any nonzero integer reads as true.
    case moBoolean: return Value(feature.GetFieldAsInteger(field) != 0);
    case moDouble: return Value(feature.GetFieldAsDouble(field));
    // Covers moString and also moDate, since dates are not decoded here and come back as GDAL's
    // text.
    default: return Value(std::string(feature.GetFieldAsString(field)));
    }
}

std::vector<FieldDef> fieldsOf(OGRFeatureDefn* defn) {
    std::vector<FieldDef> fields;
    for (int i = 0; i < defn->GetFieldCount(); ++i) {
        const OGRFieldDefn* f = defn->GetFieldDefn(i);
        FieldType type = moString;
        switch (f->GetType()) {
        case OFTInteger: type = f->GetSubType() == OFSTBoolean ? moBoolean : moLong; break;
        case OFTInteger64:  // wider than 32 bits: shown as a double, as the platform has no wider integer
        case OFTReal: type = moDouble; break;
        case OFTDate:
        case OFTDateTime: type = moDate; break;
        default: type = moString;
        }
        // Width and precision are kept as GDAL reports them from the field definition.
        fields.push_back({f->GetNameRef(), type, f->GetWidth(), f->GetPrecision()});
    }
    return fields;
}

std::vector<DbfDecode> decodesOf(OGRFeatureDefn* defn) {
    std::vector<DbfDecode> decodes;
    for (int i = 0; i < defn->GetFieldCount(); ++i) {
        const OGRFieldDefn* f = defn->GetFieldDefn(i);
        using D = DbfDecode;
        switch (f->GetType()) {
        // Must push exactly one entry per field, in the same order as fieldsOf, so that both
        // vectors index the same fields. Dates and any other kind fall to ByGdal.
        case OFTInteger: decodes.push_back(f->GetSubType() == OFSTBoolean ? D::Logical : D::Integer); break;
        case OFTInteger64: decodes.push_back(D::Integer64); break;
        case OFTReal: decodes.push_back(D::Real); break;
        case OFTString: decodes.push_back(D::Text); break;
        default: decodes.push_back(D::ByGdal);
        }
    }
    return decodes;
}

namespace {

// The rings of a shapefile polygon grouped into polygons with their holes as
// GDAL's shapefile reader groups them.
GeosGeometryPtr groupRingsAsGdal(const std::vector<std::vector<double>>& rings, bool hasZ) {
    const size_t dimensions = hasZ ? 3 : 2;
    std::vector<OGRGeometry*> polygons;
    for (const auto& points : rings) {
        auto* ring = new OGRLinearRing();
        // Coordinates are packed flat, two or three to a point; a leftover coordinate is dropped.
        // For example, 7 doubles in 2D give 3 points.
        const int count = static_cast<int>(points.size() / dimensions);
        ring->setNumPoints(count, FALSE);
        for (int i = 0; i < count; ++i) {
            const double* p = points.data() + dimensions * size_t(i);
            if (hasZ)
                ring->setPoint(i, p[0], p[1], p[2]);
            else
                ring->setPoint(i, p[0], p[1]);
        }
        // Each ring starts as its own one-ring polygon, and organizePolygons later decides which
        // of them are shells and which are holes.
        auto* polygon = new OGRPolygon();
        polygon->addRingDirectly(ring);
        polygons.push_back(polygon);
    }
    int valid = FALSE;
    // ONLY_CCW treats only counterclockwise rings as holes, following the shapefile ring order.
    const char* options[] = {"METHOD=ONLY_CCW", nullptr};
    std::unique_ptr<OGRGeometry> grouped(
        OGRGeometryFactory::organizePolygons(polygons.data(), static_cast<int>(polygons.size()), &valid, options));
    return grouped ? geosOf(*grouped) : nullptr;
}

}  // namespace

ShapefileFallback gdalFallback(OGRLayer& shapes, OGRLayer& attributes) {
    ShapefileFallback fallback;
    // Captures the layer by reference, so the layer must outlive every call. std::nullopt means
    // the record or its conversion failed, while an empty pointer means the record has no shape.
    fallback.shape = [&shapes](size_t record) -> std::optional<GeosGeometryPtr> {
        OGRFeatureUniquePtr feature(shapes.GetFeature(static_cast<GIntBig>(record)));
        if (!feature) return std::nullopt;
        const OGRGeometry* g = feature->GetGeometryRef();
        if (!g || g->IsEmpty()) return GeosGeometryPtr();
        GeosGeometryPtr geometry = geosOf(*g);
        if (!geometry) return std::nullopt;
        return geometry;
    };
    // Reads any field as GDAL's text, whatever its type; an unset field gives Null.
    fallback.text = [&attributes](size_t record, int field) -> std::optional<Value> {
        OGRFeatureUniquePtr feature(attributes.GetFeature(static_cast<GIntBig>(record)));
        if (!feature) return std::nullopt;
        if (!feature->IsFieldSetAndNotNull(field)) return Value();
        return Value(std::string(feature->GetFieldAsString(field)));
    };
    fallback.groupRings = &groupRingsAsGdal;
    return fallback;
}

}  // namespace land::map

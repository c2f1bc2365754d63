#pragma once
// The map component's reading through GDAL/OGR: features and geometries GDAL
// read, as values and GEOS geometries, and what the shapefile reader leaves
// to GDAL (records and fields it does not take, rings to group into polygons).

#include <vector>

#include "common/map/data/feature_table.h"
#include "common/map/shapefile/shapefile_store.h"

class OGRFeature;
class OGRFeatureDefn;
class OGRGeometry;
class OGRLayer;

namespace land::map {

// A geometry GDAL read, as GEOS: a ring left open is closed first, as GIS
// programs read it; null when GEOS cannot take it even so.
GeosGeometryPtr geosOf(const OGRGeometry& geometry);

// Field `field` of a feature GDAL read, as a value of `type`: Null when the
// field is blank.
Value ogrValue(const OGRFeature& feature, int field, FieldType type);

// The fields of a layer as the map component types them.
std::vector<FieldDef> fieldsOf(OGRFeatureDefn* defn);
// How the shapefile reader reads each field of a layer: the kinds GDAL gave
// the fields.
std::vector<DbfDecode> decodesOf(OGRFeatureDefn* defn);

// What the shapefile reader leaves to GDAL, read through `shapes` and
// `attributes`, GDAL's layers over the same files (the same layer when the
// .dbf has a record for every shape). The layers must outlive the opening
// that uses them; the grouping of rings needs neither.
ShapefileFallback gdalFallback(OGRLayer& shapes, OGRLayer& attributes);

}  // namespace land::map

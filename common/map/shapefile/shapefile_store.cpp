/*
 * Serves a shapefile's features straight from the .shp and .dbf bytes held in memory. open reads
 * the .shp, checks its records against the .shx through ShxAgreement, and computes each feature's
 * box and the Z range. Records and fields this reader cannot decode are handed to the fallback,
 * and its results are kept. After that, build, buildAsStored and storedCoordinates parse a
 * feature's record again with layoutOf on every call, and column decodes one field's cells for all
 * features. Features reach their records through recordOf, and one atomic flag per feature holds
 * the simple-ring result.
 */
#include "common/map/shapefile/shapefile_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/map/data/stored_ring.h"

namespace land::map {

namespace {

// Integers inside record content are little-endian 32-bit, unlike the big-endian record headers.
int32_t littleInt(const unsigned char* p) {
    return static_cast<int32_t>((uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) |
                                uint32_t{p[0]});
}
double littleDouble(const unsigned char* p) {
    double d;
    std::memcpy(&d, p, sizeof d);  // the files are little-endian, as the machines we build for
    return d;
}

// A shape record's layout, checked against its length.
struct Layout {
    int type = 0;   // the record's shape type
    int parts = 0;  // parts of an arc or polygon (0 for points)
    int points = 0;
    // The part start indices, 4 bytes each, within the record content.
    const unsigned char* partStarts = nullptr;
    // The x, y pairs as 8-byte doubles, 16 bytes a point.
    const unsigned char* xy = nullptr;
    const unsigned char* z = nullptr;  // null without Z values
};

bool isPointType(int t) { return isShpKind(t, kShpPoint); }
bool isMultiPointType(int t) { return isShpKind(t, kShpMultiPoint); }
bool isPartsType(int t) { return isShpKind(t, kShpArc) || isShpKind(t, kShpPolygon); }
bool isPolygonType(int t) { return isShpKind(t, kShpPolygon); }
// The Z types are 11, 13, 15 and 18. Measure types (21 and up) are read as plain x, y with their
// measures ignored.
bool hasZType(int t) { return t > kShpZ && t < kShpM; }

// The layout of a record of the file's type `fileType`, or nothing when this
// reader does not take it (GDAL reads it). Null shapes have type 0.
std::optional<Layout> layoutOf(std::string_view content, int fileType) {
    const auto* p = reinterpret_cast<const unsigned char*>(content.data());
    const size_t n = content.size();
    Layout l;
    // Fewer than 4 bytes hold no type, so the record is left to GDAL.
    if (n < 4) return std::nullopt;
    l.type = littleInt(p);
    if (l.type == kShpNull) return l;
    // A record whose type differs from the file header's type is left to GDAL.
    if (l.type != fileType) return std::nullopt;
    if (isPointType(l.type)) {
        // A point is its type plus x, y, 20 bytes in all; a PointZ adds z at offset 20, for 28
        // bytes.
        const size_t need = l.type == kShpPoint + kShpZ ? 28 : 20;
        if (n < need) return std::nullopt;
        l.points = 1;
        l.xy = p + 4;
        if (l.type == kShpPoint + kShpZ) l.z = p + 20;
        return l;
    }
    if (isMultiPointType(l.type)) {
        // A multipoint is its type, a 32-byte box and the point count at 36, with the points from
        // 40.
        if (n < 40) return std::nullopt;
        l.points = littleInt(p + 36);
        // Dividing keeps the bound from overflowing: 56 bytes allow (56 - 40) / 16 = 1 point.
        if (l.points < 1 || static_cast<size_t>(l.points) > (n - 40) / 16) return std::nullopt;
        l.xy = p + 40;
        if (hasZType(l.type)) {
            // The z values follow the x, y pairs and a 16-byte Z range.
            const size_t zAt = 40 + 16 * size_t(l.points) + 16;
            if (n < zAt + 8 * size_t(l.points)) return std::nullopt;
            l.z = p + zAt;
        }
        return l;
    }
    // Arcs and polygons hold the type, the box, the part count at 36, the point count at 40 and
    // the part starts at 44.
    if (!isPartsType(l.type) || n < 44) return std::nullopt;
    l.parts = littleInt(p + 36);
    l.points = littleInt(p + 40);
    if (l.parts < 1 || l.points < 1 || static_cast<size_t>(l.parts) > (n - 44) / 4) return std::nullopt;
    // With 2 parts, the points start at 44 + 8 = 52.
    const size_t xyAt = 44 + 4 * size_t(l.parts);
    if (static_cast<size_t>(l.points) > (n - xyAt) / 16) return std::nullopt;
    l.partStarts = p + 44;
    l.xy = p + xyAt;
    if (hasZType(l.type)) {
        const size_t zAt = xyAt + 16 * size_t(l.points) + 16;
        if (n < zAt + 8 * size_t(l.points)) return std::nullopt;
        l.z = p + zAt;
    }
    // parts in order, each long enough: two points a line, a closed ring of four a polygon
    const int least = isPolygonType(l.type) ? 4 : 2;
    for (int i = 0; i < l.parts; ++i) {
        const int start = littleInt(l.partStarts + 4 * i);
        const int end = i + 1 < l.parts ? littleInt(l.partStarts + 4 * (i + 1)) : l.points;
        // The first part must start at 0, and the last ends at the point count. Requiring end -
        // start >= least also rejects starts that fall or repeat.
        if ((i == 0 && start != 0) || start < 0 || end > l.points || end - start < least) return std::nullopt;
        // A polygon ring must end exactly on its first point, compared as doubles; a ring that
        // does not is left to GDAL.
        if (isPolygonType(l.type) &&
            (littleDouble(l.xy + 16 * size_t(start)) != littleDouble(l.xy + 16 * size_t(end - 1)) ||
             littleDouble(l.xy + 16 * size_t(start) + 8) != littleDouble(l.xy + 16 * size_t(end - 1) + 8)))
            return std::nullopt;
    }
    return l;
}

// The box of a record's coordinates; nothing when one is not a finite number.
std::optional<Envelope> boxOf(const Layout& l) {
    Envelope e;
    // A record with no points returns the Envelope as it was constructed. A non-finite coordinate
    // sends the record to the fallback in open.
    for (int i = 0; i < l.points; ++i) {
        const double x = littleDouble(l.xy + 16 * size_t(i)), y = littleDouble(l.xy + 16 * size_t(i) + 8);
        if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
        e.minX = std::min(e.minX, x);
        e.maxX = std::max(e.maxX, x);
        e.minY = std::min(e.minY, y);
        e.maxY = std::max(e.maxY, y);
    }
    return e;
}

// The coordinates of points [first, end) of a record as a GEOS sequence.
GEOSCoordSequence* sequenceOf(const Layout& l, int first, int end) {
    const auto count = static_cast<unsigned>(end - first);
    std::vector<double> buffer(size_t(count) * (l.z ? 3 : 2));
    // With Z, the x, y and z of each point are interleaved. Without Z, the x, y pairs already lie
    // as GEOS wants them and are copied in one block.
    if (l.z) {
        for (unsigned i = 0; i < count; ++i) {
            buffer[3 * i] = littleDouble(l.xy + 16 * (size_t(first) + i));
            buffer[3 * i + 1] = littleDouble(l.xy + 16 * (size_t(first) + i) + 8);
            buffer[3 * i + 2] = littleDouble(l.z + 8 * (size_t(first) + i));
        }
    } else {
        std::memcpy(buffer.data(), l.xy + 16 * size_t(first), buffer.size() * sizeof(double));
    }
    // The last two arguments say whether the sequence has Z (1 here when z values exist) and that
    // it has no M.
    return GEOSCoordSeq_copyFromBuffer_r(geosContext(), buffer.data(), count, l.z ? 1 : 0, 0);
}

// Past the last part the start is the point count, so partStart(l, part + 1) ends every part.
int partStart(const Layout& l, int part) { return part < l.parts ? littleInt(l.partStarts + 4 * part) : l.points; }

// A polygon of several rings, grouped into polygons with their holes by
// `groupRings` (as GDAL groups the rings of a shapefile polygon).
GeosGeometryPtr organizedPolygon(const Layout& l, RingGrouper groupRings) {
    // Each ring is flattened to x, y, or x, y, z, per point for groupRings.
    std::vector<std::vector<double>> rings(static_cast<size_t>(l.parts));
    const size_t dimensions = l.z ? 3 : 2;
    for (int part = 0; part < l.parts; ++part) {
        const int first = partStart(l, part), end = partStart(l, part + 1);
        auto& ring = rings[static_cast<size_t>(part)];
        ring.reserve(dimensions * size_t(end - first));
        for (int i = first; i < end; ++i) {
            ring.push_back(littleDouble(l.xy + 16 * size_t(i)));
            ring.push_back(littleDouble(l.xy + 16 * size_t(i) + 8));
            if (l.z) ring.push_back(littleDouble(l.z + 8 * size_t(i)));
        }
    }
    // Without a grouper, a polygon of several rings builds to null.
    return groupRings ? groupRings(rings, l.z != nullptr) : nullptr;
}

GeosGeometryPtr geometryOf(const Layout& l, RingGrouper groupRings) {
    auto* ctx = geosContext();
    if (l.type == kShpNull) return nullptr;
    if (isPointType(l.type)) return GeosGeometryPtr(GEOSGeom_createPoint_r(ctx, sequenceOf(l, 0, 1)));
    if (isMultiPointType(l.type)) {
        std::vector<GEOSGeometry*> points;
        for (int i = 0; i < l.points; ++i) points.push_back(GEOSGeom_createPoint_r(ctx, sequenceOf(l, i, i + 1)));
        return GeosGeometryPtr(
            GEOSGeom_createCollection_r(ctx, GEOS_MULTIPOINT, points.data(), static_cast<unsigned>(points.size())));
    }
    if (isPolygonType(l.type)) {
        // With more than one ring, which rings are holes takes grouping. A single ring is a
        // polygon with no holes.
        if (l.parts > 1) return organizedPolygon(l, groupRings);
        return GeosGeometryPtr(
            GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, sequenceOf(l, 0, l.points)), nullptr, 0));
    }
    // One part gives a line string, several a multi line string.
    if (l.parts == 1) return GeosGeometryPtr(GEOSGeom_createLineString_r(ctx, sequenceOf(l, 0, l.points)));
    std::vector<GEOSGeometry*> lines;
    for (int part = 0; part < l.parts; ++part)
        lines.push_back(GEOSGeom_createLineString_r(ctx, sequenceOf(l, partStart(l, part), partStart(l, part + 1))));
    return GeosGeometryPtr(
        GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size())));
}

// `ringChecked`: the quick simple-ring test already failed on this one-ring
// shape, so only GEOS can tell.
GeosGeometryPtr madeValid(GeosGeometryPtr geometry, bool polygons, bool ringChecked = false) {
    const auto valid = [&] {
        // When the quick ring test has already failed, the full GEOS validity check decides;
        // otherwise isValidPolygonal does.
        return ringChecked ? GEOSisValid_r(geosContext(), geometry.get()) == 1 : isValidPolygonal(geometry.get());
    };
    // Only polygon layers are repaired. When polygonalPart gives nothing, the invalid geometry is
    // kept as it is.
    if (geometry && polygons && !valid()) {
        // kept in memory in its valid form; the file keeps the stored ring
        GeosGeometryPtr repaired = polygonalPart(geometry.get());
        if (repaired) geometry = std::move(repaired);
    }
    return geometry;
}

}  // namespace

Result<std::optional<ShapefileStore::Opened>> ShapefileStore::open(const ShapefileFiles& files, FileBytes dbf,
                                                                   std::vector<size_t> records, size_t features,
                                                                   const std::vector<FieldDef>& fields,
                                                                   const std::vector<Decode>& decodes,
                                                                   const ShapefileFallback& fallback, bool polygons) {
    auto store = std::shared_ptr<ShapefileStore>(new ShapefileStore());
    auto shp = FileBytes::read(files.shp);
    if (!shp) return shp.status();
    store->m_shp = std::move(shp).value();
    // agreement points into the .shp bytes now held by the store, which outlives it.
    ShxAgreement agreement(files, store->m_shp.data(), store->m_shp.size());
    store->m_dbf = std::move(dbf);
    const auto table = DbfLayout::of(store->m_dbf.data(), store->m_dbf.size());
    // a set whose .shx and .shp disagree is refused whoever reads it
    const auto leftToGdal = [&]() -> Result<std::optional<Opened>> {
        if (auto s = agreement.checkAll(); !s) return s;
        return std::optional<Opened>();
    };
    // When this layout reader cannot parse the table, or its column count differs from the fields,
    // the set goes to GDAL.
    if (!table || table->columns.size() != fields.size()) return leftToGdal();
    store->m_dbfHeader = table->header;
    store->m_dbfRecordLength = table->recordLength;
    store->m_dbfRecords = files.dbfRecords;
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto& c = table->columns[i];
        // GDAL gives a date (D, 8 bytes) the width of its text, 10; GDAL reads
        // its cells here too (ByGdal)
        const bool gdalDate = c.type == 'D' && decodes[i] == Decode::ByGdal;
        // Any other width difference means the fields do not match these columns, so the set goes
        // to GDAL.
        if (static_cast<size_t>(fields[i].width) != c.width && !gdalDate) return leftToGdal();
        store->m_fields.push_back({c.offset, c.width, decodes[i]});
    }

    // where the .shx puts the records; each is checked against its header below
    store->m_index = files.shapeRecords;
    store->m_records = std::move(records);
    store->m_features = features;
    store->m_shapeType = files.shapeTypeCode;
    store->m_polygons = polygons;
    store->m_groupRings = fallback.groupRings;
    store->m_simpleRings = std::make_unique<std::atomic<signed char>[]>(features);
    // Every flag starts at -1 before rememberedSimpleRing sees it. Relaxed stores are enough
    // because the store is not shared yet.
    for (size_t f = 0; f < features; ++f) store->m_simpleRings[f].store(-1, std::memory_order_relaxed);

    Opened opened;
    opened.boxes.resize(features);
    // The bounds start inverted, so zMin <= zMax holds below only once some z was seen.
    double zMin = std::numeric_limits<double>::infinity(), zMax = -zMin;
    const std::string title = files.shp.filename().string();
    size_t checked = 0;  // records whose header agreed with the .shx
    for (size_t f = 0; f < features; ++f) {
        // this feature's record and those marked deleted before it
        for (const size_t record = store->recordOf(f); checked <= record; ++checked)
            if (!agreement.agrees(checked)) return agreement.refusal(checked);
        const auto layout = layoutOf(store->content(f), store->m_shapeType);
        std::optional<Envelope> box = layout ? boxOf(*layout) : std::nullopt;
        // A null shape keeps its default box and is never handed to the fallback.
        if (layout && layout->type == kShpNull) continue;
        if (box) {
            opened.boxes[f] = *box;
            if (layout->z)
                for (int i = 0; i < layout->points; ++i) {
                    const double z = littleDouble(layout->z + 8 * size_t(i));
                    // NaN z values do not widen the range.
                    if (std::isnan(z)) continue;
                    zMin = std::min(zMin, z);
                    zMax = std::max(zMax, z);
                }
            continue;
        }
        // a record this reader does not take: the fallback reads it now
        const size_t record = store->recordOf(f);
        std::optional<GeosGeometryPtr> read = fallback.shape(record);
        // Nothing back means the fallback could not read the shape, and the open fails. A null
        // geometry is left out of readByGdal.
        if (!read)
            return Status::failure(ErrorKind::Damaged, title,
                                   title + " is damaged: shape " + std::to_string(record) + " cannot be read.");
        if (!*read) continue;
        GeosGeometryPtr geometry = madeValid(std::move(*read), polygons);
        if (hasZType(store->m_shapeType)) {
            const auto [lo, hi] = zRange(geometry.get());
            zMin = std::min(zMin, lo);
            zMax = std::max(zMax, hi);
        }
        opened.readByGdal.emplace_back(f, std::move(geometry));
    }
    // Records after the last feature's are checked too, so the whole .shx is compared before
    // checkEnd.
    for (; checked < files.shapes; ++checked)
        if (!agreement.agrees(checked)) return agreement.refusal(checked);
    if (auto s = agreement.checkEnd(); !s) return s;
    if (zMin <= zMax) {
        opened.zMin = zMin;
        opened.zMax = zMax;
        opened.hasZRange = true;
    }

    // the fields this reader does not decode are read by the fallback now
    store->m_gdalColumns.resize(fields.size());
    // Columns marked ByGdal are read whole now, one fallback call per cell.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (decodes[i] != Decode::ByGdal) continue;
        auto& column = store->m_gdalColumns[i];
        column.assign(features, Value());
        for (size_t f = 0; f < features; ++f) {
            const size_t record = store->recordOf(f);
            // Features past the .dbf's records keep the default Value.
            if (record >= files.dbfRecords) continue;
            std::optional<Value> text = fallback.text(record, static_cast<int>(i));
            if (!text)
                return Status::failure(ErrorKind::Damaged, files.dbf.filename().string(),
                                       files.dbf.filename().string() + " is damaged: record " + std::to_string(record) +
                                           " cannot be read.");
            column[f] = std::move(*text);
        }
    }
    opened.store = std::move(store);
    return std::optional<Opened>(std::move(opened));
}

std::string_view ShapefileStore::content(size_t feature) const {
    const size_t record = recordOf(feature);
    // A record past the index gives empty content, which layoutOf rejects.
    if (record >= m_index.size()) return {};
    const auto [at, length] = m_index[record];
    return {reinterpret_cast<const char*>(m_shp.data()) + at, length};
}

namespace {

// The x, y pairs of points [0, l.points) of a record.
void copyXY(const Layout& l, std::vector<double>& xy) {
    // The x, y pairs lie next to each other in the record, so one copy fills xy.
    xy.resize(2 * size_t(l.points));
    std::memcpy(xy.data(), l.xy, xy.size() * sizeof(double));
}

}  // namespace

bool ShapefileStore::simpleRing(size_t feature, const std::vector<double>& xy) const {
    return rememberedSimpleRing(m_simpleRings[feature], xy);
}

GeosGeometryPtr ShapefileStore::build(size_t index) const {
    // The record is parsed again on each call; only the simple-ring flag is remembered.
    const auto layout = layoutOf(content(index), m_shapeType);
    if (!layout) return nullptr;  // read by GDAL on opening: never asked for here
    GeosGeometryPtr geometry = geometryOf(*layout, m_groupRings);
    bool ringChecked = false;
    // Only one-ring polygons take the quick test. When it fails, madeValid goes straight to
    // GEOSisValid.
    if (m_polygons && isPolygonType(layout->type) && layout->parts == 1) {
        // a ring known to be simple is valid as stored: GEOS need not check it
        thread_local std::vector<double> xy;
        // xy is one buffer per thread, reused across calls.
        copyXY(*layout, xy);
        if (simpleRing(index, xy)) return geometry;
        ringChecked = true;
    }
    return madeValid(std::move(geometry), m_polygons, ringChecked);
}

GeosGeometryPtr ShapefileStore::buildAsStored(size_t index) const {
    const auto layout = layoutOf(content(index), m_shapeType);
    // only polygons are changed in the building
    if (!layout || !m_polygons || !isPolygonType(layout->type)) return nullptr;
    return geometryOf(*layout, m_groupRings);
}

GeometrySource::Stored ShapefileStore::storedCoordinates(size_t index, std::vector<double>& xy) const {
    const auto layout = layoutOf(content(index), m_shapeType);
    // Raw coordinates are given only for shapes they describe alone: a point, a single-part line,
    // or a single ring.
    if (!layout || layout->type == kShpNull || isMultiPointType(layout->type)) return Stored::None;
    if (isPointType(layout->type)) {
        copyXY(*layout, xy);
        return Stored::Point;
    }
    if (layout->parts != 1) return Stored::None;
    copyXY(*layout, xy);
    if (!isPolygonType(layout->type)) return Stored::Line;
    // In a polygon layer, a ring is given only when known to be simple, since build may change one
    // that is not.
    return !m_polygons || simpleRing(index, xy) ? Stored::Ring : Stored::None;
}

std::vector<Value> ShapefileStore::column(int field) const {
    const auto f = static_cast<size_t>(field);
    // ByGdal columns were read whole on opening and are returned as kept.
    if (m_fields[f].decode == Decode::ByGdal) return m_gdalColumns[f];
    std::vector<Value> values(m_features);
    const Field& def = m_fields[f];
    for (size_t i = 0; i < m_features; ++i) {
        const size_t record = recordOf(i);
        if (record >= m_dbfRecords) continue;
        // The header comes first, then whole records, then the field's offset. A header of 97, a
        // record length of 20, record 3 and offset 1 give 97 + 60 + 1 = 158.
        const size_t at = m_dbfHeader + record * m_dbfRecordLength + def.offset;
        // A cell past the buffer keeps the default Value.
        if (at + def.width > m_dbf.size()) continue;
        values[i] = decodeDbfCell({reinterpret_cast<const char*>(m_dbf.data()) + at, def.width}, def.decode);
    }
    return values;
}

}  // namespace land::map

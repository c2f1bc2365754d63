#include "common/map/data/dgn_store.h"

#include "common/map/data/shape.h"
#include "common/map/data/stored_ring.h"

#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "common/map/data/gdal_adapter.h"

namespace land::map {

namespace {

// Element types of a V7 design file.
constexpr int kCellHeader = 2;
constexpr int kLine = 3;
constexpr int kLineString = 4;
constexpr int kGroupData = 5;
constexpr int kShape = 6;
constexpr int kTextNode = 7;
constexpr int kTcb = 9;
constexpr int kChain = 12;
constexpr int kComplexShape = 14;
constexpr int kEllipse = 15;
constexpr int kArc = 16;
constexpr int kText = 17;
// Elements of which GDAL makes no feature: cell and text-node headers (their
// components follow as features of their own), the colour table, the
// digitizer setup, the level symbology and application elements.
constexpr int kNoFeature[] = {kCellHeader, kGroupData, kTextNode, 8, 10, 66};

// A 32-bit integer as design files store it: the high word first, each word
// little-endian.
int32_t designInt(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t{p[2]} | (uint32_t{p[3]} << 8) | (uint32_t{p[0]} << 16) |
                                (uint32_t{p[1]} << 24));
}

// A VAX D-float of the control block as an IEEE double, converted as GDAL
// converts it (the three bits IEEE has no room for kept as a sticky bit).
double vaxDouble(const unsigned char* s) {
    uint32_t hi = (uint32_t{s[1]} << 24) | (uint32_t{s[0]} << 16) | (uint32_t{s[3]} << 8) | s[2];
    uint32_t lo = (uint32_t{s[5]} << 24) | (uint32_t{s[4]} << 16) | (uint32_t{s[7]} << 8) | s[6];
    const uint32_t sign = hi & 0x80000000u;
    uint32_t exponent = (hi >> 23) & 0xffu;
    if (exponent) exponent = exponent - 129 + 1023;
    const uint32_t dropped = lo & 7u;
    lo = (lo >> 3) | (hi << 29);
    if (dropped) lo |= 1u;
    hi = ((hi >> 3) & 0x000fffffu) | (exponent << 20) | sign;
    const uint64_t bits = (uint64_t{hi} << 32) | lo;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int elementType(const unsigned char* e) { return e[1] & 0x7f; }
size_t elementLength(const unsigned char* e) { return (size_t{e[2]} | (size_t{e[3]} << 8)) * 2 + 4; }
bool isDeleted(const unsigned char* e) { return (e[1] & 0x80) != 0; }
int word(const unsigned char* p) { return p[0] | (p[1] << 8); }
// The number of components a complex chain or shape's header counts.
int componentCount(const unsigned char* e) { return word(e + 38); }
constexpr size_t kComplexHeaderLength = 40;

// A DGN angle: a count of 1/360000 degrees.
double angleOf(const unsigned char* p) { return designInt(p) / 360000.0; }

// Calls visit(offset, number) for each element after the control block of
// which GDAL makes a feature: neither deleted nor one it passes over; the
// components of a complex chain or shape go with their header. False when an
// element overruns the file or visit gives false.
template <typename Visit>
bool forEachFeature(const unsigned char* b, size_t size, Visit visit) {
    size_t at = elementLength(b);
    for (uint32_t id = 1; at + 4 <= size; ++id) {
        const unsigned char* e = b + at;
        if (e[0] == 0xff && e[1] == 0xff) break;  // the end of the design
        size_t next = at + elementLength(e);
        if (next > size) return false;
        const int type = elementType(e);
        if (!isDeleted(e) && std::find(std::begin(kNoFeature), std::end(kNoFeature), type) == std::end(kNoFeature)) {
            if (!visit(at, id)) return false;
            if (type == kChain || type == kComplexShape)
                for (int i = componentCount(e); i > 0 && next + 4 <= size; --i, ++id) next += elementLength(b + next);
        }
        at = next;
    }
    return true;
}

}  // namespace

bool DgnStore::appendVertices(const unsigned char* e, size_t length, Parts& parts) const {
    const bool line = elementType(e) == kLine;
    if (length < 38) return false;
    const size_t count = line ? 2 : static_cast<size_t>(word(e + 36));
    const size_t at = line ? 36 : 38;
    const size_t step = 4 * static_cast<size_t>(m_dimension);
    if (count < 2 || at + count * step > length) return false;
    const unsigned char* v = e + at;
    for (size_t i = 0; i < count; ++i, v += step) {
        // as GDAL places a vertex: design units scaled to master units, less the origin
        parts.xy.push_back(designInt(v) * m_scale - m_origin[0]);
        parts.xy.push_back(designInt(v + 4) * m_scale - m_origin[1]);
        if (m_dimension == 3) parts.z.push_back(designInt(v + 8) * m_scale - m_origin[2]);
    }
    parts.ends.push_back(parts.xy.size() / 2);
    return true;
}

bool DgnStore::appendArc(const unsigned char* e, size_t length, Parts& parts) const {
    // Flat arcs and ellipses only: GDAL leaves the rotation of a 3D one aside.
    if (m_dimension != 2) return false;
    const bool arc = elementType(e) == kArc;
    if (length < (arc ? 80u : 72u)) return false;
    const unsigned char* axes = e + (arc ? 44 : 36);
    double start = 0, sweep = 360;
    if (arc) {
        start = angleOf(e + 36);
        // the sweep is kept as a sign and a magnitude
        unsigned char magnitude[4] = {e[40], static_cast<unsigned char>(e[41] & 0x7f), e[42], e[43]};
        const int32_t sweepCount = (e[41] & 0x80) ? -designInt(magnitude) : designInt(magnitude);
        sweep = sweepCount == 0 ? 360.0 : sweepCount / 360000.0;
    }
    const double primary = vaxDouble(axes) * m_scale, secondary = vaxDouble(axes + 8) * m_scale;
    if (primary == 0.0 || secondary == 0.0) return false;  // GDAL strokes nothing of it
    const double rotation = angleOf(axes + 16);
    const double originX = vaxDouble(axes + 20) * m_scale - m_origin[0];
    const double originY = vaxDouble(axes + 28) * m_scale - m_origin[1];
    // stroked as GDAL strokes it: a point every 5 degrees, 2 to 90 points
    const int points = std::min(90, static_cast<int>(std::max(1.0, std::abs(sweep) / 5) + 1));
    const double step = sweep / (points - 1);
    // degrees to radians as GDAL turns them, the factor rounded first: the
    // points are then GDAL's to the last bit
    constexpr double kRadiansPerDegree = M_PI / 180.0;
    const double turn = rotation * kRadiansPerDegree;
    const double cosTurn = std::cos(turn), sinTurn = std::sin(turn);
    for (int i = 0; i < points; ++i) {
        const double angle = (start + step * i) * kRadiansPerDegree;
        const double x = primary * std::cos(angle), y = secondary * std::sin(angle);
        parts.xy.push_back(x * cosTurn - y * sinTurn + originX);
        parts.xy.push_back(x * sinTurn + y * cosTurn + originY);
    }
    parts.ends.push_back(parts.xy.size() / 2);
    return true;
}

bool DgnStore::appendLine(const unsigned char* e, size_t length, Parts& parts) const {
    const int type = elementType(e);
    if (type == kLine || type == kLineString) return appendVertices(e, length, parts);
    if (type == kArc || type == kEllipse) return appendArc(e, length, parts);
    return false;
}

// A complex chain is the lines of its components; a complex shape is the ring
// they make when each begins where the one before ends, the last ending where
// the first begins (GDAL joins other components in a way of its own).
bool DgnStore::decodeComplex(size_t offset, Parts& parts) const {
    const unsigned char* header = m_bytes.data() + offset;
    const size_t size = m_bytes.size();
    const bool chain = elementType(header) == kChain;
    if (elementLength(header) < kComplexHeaderLength) return false;
    size_t at = offset + elementLength(header);
    thread_local Parts line;
    for (int i = componentCount(header); i > 0; --i) {
        if (at + 4 > size) return false;
        const unsigned char* e = m_bytes.data() + at;
        const size_t length = elementLength(e);
        if (at + length > size || isDeleted(e)) return false;
        const int type = elementType(e);
        at += length;
        // shapes and texts among a chain's components are passed over
        if (chain && (type == kShape || type == kText)) continue;
        line.xy.clear();
        line.z.clear();
        line.ends.clear();
        if (!appendLine(e, length, line) || (!chain && type != kLine && type != kLineString)) return false;
        size_t from = 0;
        if (!chain && !parts.ends.empty()) {
            // the joint is where the last component ended
            const size_t last = parts.xy.size() - 2;
            if (parts.xy[last] != line.xy[0] || parts.xy[last + 1] != line.xy[1] ||
                (!line.z.empty() && parts.z.back() != line.z[0]))
                return false;
            from = 1;
        }
        parts.xy.insert(parts.xy.end(), line.xy.begin() + static_cast<std::ptrdiff_t>(2 * from), line.xy.end());
        if (!line.z.empty())
            parts.z.insert(parts.z.end(), line.z.begin() + static_cast<std::ptrdiff_t>(from), line.z.end());
        if (chain || parts.ends.empty())
            parts.ends.push_back(parts.xy.size() / 2);
        else
            parts.ends.back() = parts.xy.size() / 2;
    }
    if (parts.ends.empty()) return false;  // GDAL gives it an empty shape
    if (chain) {
        parts.kind = Parts::Kind::Lines;
        return true;
    }
    parts.kind = Parts::Kind::Ring;
    const size_t n = parts.xy.size() / 2;
    return n >= 4 && parts.xy[0] == parts.xy[2 * n - 2] && parts.xy[1] == parts.xy[2 * n - 1] &&
           (parts.z.empty() || parts.z.front() == parts.z.back());
}

bool DgnStore::decode(size_t offset, Parts& parts) const {
    parts.xy.clear();
    parts.z.clear();
    parts.ends.clear();
    const unsigned char* e = m_bytes.data() + offset;
    const size_t length = elementLength(e);
    switch (elementType(e)) {
    case kLine:
    case kLineString:
    case kArc:
    case kEllipse: parts.kind = Parts::Kind::Line; return appendLine(e, length, parts);
    case kShape: {
        // a ring closed as stored: GDAL takes an open one as it is
        parts.kind = Parts::Kind::Ring;
        if (!appendVertices(e, length, parts)) return false;
        const size_t n = parts.xy.size() / 2;
        return n >= 4 && parts.xy[0] == parts.xy[2 * n - 2] && parts.xy[1] == parts.xy[2 * n - 1] &&
               (parts.z.empty() || parts.z.front() == parts.z.back());
    }
    case kText: {
        // the origin of a text, where its first character sits
        parts.kind = Parts::Kind::Point;
        const size_t at = m_dimension == 2 ? 50 : 62;
        const size_t textAt = m_dimension == 2 ? 60 : 76;
        if (length < textAt) return false;
        const size_t chars = e[textAt - 2];
        // a two-byte text (marked by FF FD) GDAL recodes in a way of its own
        if (textAt + chars > length || (textAt + 2 <= length && e[textAt] == 0xff && e[textAt + 1] == 0xfd))
            return false;
        parts.xy.push_back(designInt(e + at) * m_scale - m_origin[0]);
        parts.xy.push_back(designInt(e + at + 4) * m_scale - m_origin[1]);
        if (m_dimension == 3) parts.z.push_back(designInt(e + at + 8) * m_scale - m_origin[2]);
        parts.ends.push_back(1);
        return true;
    }
    case kChain:
    case kComplexShape: return decodeComplex(offset, parts);
    default: return false;
    }
}

std::optional<DgnStore::Opened> DgnStore::open(const std::filesystem::path& path, const std::vector<FieldDef>& fields,
                                               OGRLayer& gdal) {
    auto bytes = FileBytes::read(path);
    if (!bytes || bytes->size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    auto store = std::shared_ptr<DgnStore>(new DgnStore());
    store->m_path = path;
    store->m_bytes = std::move(bytes).value();
    store->m_fields = fields;
    for (const auto& f : fields) {
        static constexpr std::pair<std::string_view, Column> kNames[] = {{"Type", Column::Type},
                                                                         {"Level", Column::Level},
                                                                         {"GraphicGroup", Column::GraphicGroup},
                                                                         {"ColorIndex", Column::ColorIndex},
                                                                         {"Weight", Column::Weight},
                                                                         {"Style", Column::Style},
                                                                         {"Text", Column::Text}};
        Column c = Column::ByGdal;
        for (const auto& [name, column] : kNames)
            if (f.name == name) c = column;
        store->m_columns.push_back(c);
    }

    const unsigned char* b = store->m_bytes.data();
    const size_t size = store->m_bytes.size();
    Opened opened;
    double zMin = std::numeric_limits<double>::infinity(), zMax = -zMin;
    // The control block: dimension, units and the global origin.
    if (size < 1264 || elementType(b) != kTcb || elementLength(b) < 1264) return std::nullopt;
    const int32_t subunits = designInt(b + 1112), uors = designInt(b + 1116);
    if (subunits <= 0 || uors <= 0) return std::nullopt;
    const double perMaster = uors * static_cast<double>(subunits);
    store->m_dimension = (b[1214] & 0x40) ? 3 : 2;
    store->m_scale = 1.0 / perMaster;
    for (int i = 0; i < 3; ++i) store->m_origin[i] = vaxDouble(b + 1240 + 8 * i) / perMaster;

    // the features counted first, so that what is kept of each is laid out once
    size_t features = 0;
    if (!forEachFeature(b, size, [&](size_t, uint32_t) { return ++features, true; })) return std::nullopt;
    store->m_elements.reserve(features);
    store->m_ids.reserve(features);
    opened.boxes.reserve(features);
    Parts parts;
    // by element type: the first feature of that type
    std::array<std::optional<size_t>, 128> firstOfType;
    const bool read = forEachFeature(b, size, [&](size_t at, uint32_t id) {
        if (!store->decode(at, parts)) return false;
        const size_t feature = store->m_elements.size();
        store->m_elements.push_back(static_cast<uint32_t>(at));
        store->m_ids.push_back(id);
        auto& first = firstOfType[static_cast<size_t>(elementType(b + at))];
        if (!first) first = feature;
        Envelope box;
        for (size_t i = 0; i < parts.xy.size(); i += 2)
            box.expand({parts.xy[i], parts.xy[i + 1], parts.xy[i], parts.xy[i + 1]});
        opened.boxes.push_back(box);
        ++opened.kinds[parts.kind == Parts::Kind::Ring ? 0 : parts.kind == Parts::Kind::Point ? 2 : 1];
        for (const double v : parts.z) {
            zMin = std::min(zMin, v);
            zMax = std::max(zMax, v);
        }
        return true;
    });
    if (!read) return std::nullopt;
    if (store->m_elements.empty()) return std::nullopt;

    // The first feature of each element type as GDAL reads it: its number,
    // fields and vertices must be ours to the bit, or this reader has misread
    // the drawing's units or the element's layout.
    for (const auto& first : firstOfType) {
        if (!first) continue;
        OGRFeatureUniquePtr feature(gdal.GetFeature(store->m_ids[*first]));
        const OGRGeometry* g = feature ? feature->GetGeometryRef() : nullptr;
        if (!g || !store->readsAsGdal(*first, *g)) return std::nullopt;
        for (size_t f = 0; f < fields.size(); ++f)
            if (store->m_columns[f] != Column::ByGdal && !(ogrValue(*feature, static_cast<int>(f), fields[f].type) ==
                                                           store->headerValue(*first, store->m_columns[f])))
                return std::nullopt;
    }
    gdal.ResetReading();

    store->m_simpleRings.reset(new std::atomic<signed char>[store->m_elements.size()]);
    for (size_t i = 0; i < store->m_elements.size(); ++i) store->m_simpleRings[i].store(-1, std::memory_order_relaxed);
    opened.hasZ = store->m_dimension == 3;
    if (opened.hasZ && zMin <= zMax) {
        opened.zMin = zMin;
        opened.zMax = zMax;
    }
    opened.store = std::move(store);
    return opened;
}

bool DgnStore::readsAsGdal(size_t feature, const OGRGeometry& gdal) const {
    thread_local Parts parts;
    if (!decode(m_elements[feature], parts) || gdal.Is3D() != (m_dimension == 3)) return false;
    // GDAL's geometry as a list of lines, each compared point by point
    std::vector<const OGRSimpleCurve*> lines;
    const OGRPoint* point = nullptr;
    switch (wkbFlatten(gdal.getGeometryType())) {
    case wkbPoint:
        if (parts.kind != Parts::Kind::Point) return false;
        point = gdal.toPoint();
        return point->getX() == parts.xy[0] && point->getY() == parts.xy[1] &&
               (parts.z.empty() || point->getZ() == parts.z[0]);
    case wkbLineString:
        if (parts.kind != Parts::Kind::Line) return false;
        lines.push_back(gdal.toLineString());
        break;
    case wkbPolygon:
        if (parts.kind != Parts::Kind::Ring || gdal.toPolygon()->getNumInteriorRings() != 0 ||
            !gdal.toPolygon()->getExteriorRing())
            return false;
        lines.push_back(gdal.toPolygon()->getExteriorRing());
        break;
    case wkbMultiLineString:
        if (parts.kind != Parts::Kind::Lines) return false;
        for (const auto* l : gdal.toMultiLineString()) lines.push_back(l);
        break;
    default: return false;
    }
    if (lines.size() != parts.ends.size()) return false;
    size_t k = 0;
    for (size_t p = 0; p < lines.size(); ++p) {
        const OGRSimpleCurve& line = *lines[p];
        if (static_cast<size_t>(line.getNumPoints()) != parts.ends[p] - k) return false;
        for (int i = 0; i < line.getNumPoints(); ++i, ++k)
            if (line.getX(i) != parts.xy[2 * k] || line.getY(i) != parts.xy[2 * k + 1] ||
                (!parts.z.empty() && line.getZ(i) != parts.z[k]))
                return false;
    }
    return true;
}

Value DgnStore::headerValue(size_t feature, Column column) const {
    const unsigned char* e = m_bytes.data() + m_elements[feature];
    switch (column) {
    case Column::Type: return Value(int32_t{elementType(e)});
    case Column::Level: return Value(int32_t{e[0] & 0x3f});
    case Column::GraphicGroup: return Value(int32_t{word(e + 28)});
    case Column::ColorIndex: return Value(int32_t{e[35]});
    case Column::Weight: return Value(int32_t{(e[34] & 0xf8) >> 3});
    case Column::Style: return Value(int32_t{e[34] & 0x07});
    case Column::Text: {
        if (elementType(e) != kText) return Value();  // only a text has one
        // the characters up to the first NUL, bytes as stored
        const size_t textAt = m_dimension == 2 ? 60 : 76;
        const auto* text = reinterpret_cast<const char*>(e + textAt);
        return Value(std::string(text, strnlen(text, e[textAt - 2])));
    }
    default: return Value();
    }
}

bool DgnStore::simpleRing(size_t feature, const std::vector<double>& xy) const {
    return rememberedSimpleRing(m_simpleRings[feature], xy);
}

namespace {

// A GEOS coordinate sequence of points [from, to) of `parts`.
GEOSCoordSequence* sequenceOf(const std::vector<double>& xy, const std::vector<double>& z, size_t from, size_t to) {
    auto* ctx = geosContext();
    const auto count = static_cast<unsigned>(to - from);
    if (z.empty()) return GEOSCoordSeq_copyFromBuffer_r(ctx, xy.data() + 2 * from, count, 0, 0);
    thread_local std::vector<double> buffer;
    buffer.resize(3 * size_t{count});
    for (size_t i = 0; i < count; ++i) {
        buffer[3 * i] = xy[2 * (from + i)];
        buffer[3 * i + 1] = xy[2 * (from + i) + 1];
        buffer[3 * i + 2] = z[from + i];
    }
    return GEOSCoordSeq_copyFromBuffer_r(ctx, buffer.data(), count, 1, 0);
}

// The polygon of the ring of points [0, end) as stored.
GeosGeometryPtr storedPolygon(const std::vector<double>& xy, const std::vector<double>& z, size_t end) {
    auto* ctx = geosContext();
    return GeosGeometryPtr(
        GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, sequenceOf(xy, z, 0, end)), nullptr, 0));
}

}  // namespace

GeosGeometryPtr DgnStore::build(size_t index) const {
    thread_local Parts parts;
    if (!decode(m_elements[index], parts)) return nullptr;  // taken when opened: never the case
    auto* ctx = geosContext();
    switch (parts.kind) {
    case Parts::Kind::Point: return GeosGeometryPtr(GEOSGeom_createPoint_r(ctx, sequenceOf(parts.xy, parts.z, 0, 1)));
    case Parts::Kind::Line:
        return GeosGeometryPtr(GEOSGeom_createLineString_r(ctx, sequenceOf(parts.xy, parts.z, 0, parts.ends[0])));
    case Parts::Kind::Lines: {
        std::vector<GEOSGeometry*> lines;
        for (size_t p = 0, from = 0; p < parts.ends.size(); from = parts.ends[p++])
            lines.push_back(GEOSGeom_createLineString_r(ctx, sequenceOf(parts.xy, parts.z, from, parts.ends[p])));
        return GeosGeometryPtr(
            GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size())));
    }
    case Parts::Kind::Ring: break;
    }
    GeosGeometryPtr polygon = storedPolygon(parts.xy, parts.z, parts.ends[0]);
    // a ring known to be simple is valid as stored; another is kept in memory
    // in its valid form, as a polygon GDAL reads is
    if (!polygon || simpleRing(index, parts.xy) || GEOSisValid_r(ctx, polygon.get()) == 1) return polygon;
    GeosGeometryPtr repaired = polygonalPart(polygon.get());
    return repaired ? std::move(repaired) : std::move(polygon);
}

GeosGeometryPtr DgnStore::buildAsStored(size_t index) const {
    // only a shape's ring is changed in the building
    thread_local Parts parts;
    if (!decode(m_elements[index], parts) || parts.kind != Parts::Kind::Ring) return nullptr;
    return storedPolygon(parts.xy, parts.z, parts.ends[0]);
}

GeometrySource::Stored DgnStore::storedCoordinates(size_t index, std::vector<double>& xy) const {
    thread_local Parts parts;
    if (!decode(m_elements[index], parts)) return Stored::None;
    switch (parts.kind) {
    case Parts::Kind::Point: xy = parts.xy; return Stored::Point;
    case Parts::Kind::Line: xy = parts.xy; return Stored::Line;
    case Parts::Kind::Ring:
        if (!simpleRing(index, parts.xy)) return Stored::None;
        xy = parts.xy;
        return Stored::Ring;
    default: return Stored::None;
    }
}

std::vector<Value> DgnStore::column(int field) const {
    const auto f = static_cast<size_t>(field);
    std::vector<Value> values(m_elements.size());
    if (m_columns[f] != Column::ByGdal) {
        for (size_t i = 0; i < values.size(); ++i) values[i] = headerValue(i, m_columns[f]);
        return values;
    }
    // The linkages are read as GDAL reads them, when first asked for.
    const char* drivers[] = {"DGN", nullptr};
    GDALDatasetUniquePtr data(
        GDALDataset::Open(m_path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr));
    if (!data || data->GetLayerCount() < 1) return values;
    OGRLayer* layer = data->GetLayer(0);
    size_t next = 0;
    while (OGRFeatureUniquePtr feature{layer->GetNextFeature()}) {
        while (next < m_ids.size() && m_ids[next] < feature->GetFID()) ++next;
        if (next == m_ids.size()) break;
        if (m_ids[next] == feature->GetFID()) values[next] = ogrValue(*feature, field, m_fields[f].type);
    }
    return values;
}

}  // namespace land::map

#include "common/map/data/dgn_store.h"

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
constexpr int kLine = 3;
constexpr int kLineString = 4;
constexpr int kTcb = 9;
// Elements that carry no shape, which GDAL passes over: the digitizer setup,
// the level symbology and application elements.
constexpr int kSettings[] = {8, 10, 66};

// A 32-bit integer as design files store it: the high word first, each word
// little-endian.
int32_t designInt(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t{p[2]} | (uint32_t{p[3]} << 8) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 24));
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
int vertexCount(const unsigned char* e) { return elementType(e) == kLine ? 2 : (e[36] | (e[37] << 8)); }
// Where the vertices of a line or line string begin.
size_t verticesAt(const unsigned char* e) { return elementType(e) == kLine ? 36 : 38; }

}  // namespace

std::optional<DgnStore::Opened> DgnStore::open(const std::filesystem::path& path, const std::vector<FieldDef>& fields, OGRLayer& gdal) {
    auto bytes = FileBytes::read(path);
    if (!bytes || bytes->size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    auto store = std::shared_ptr<DgnStore>(new DgnStore());
    store->m_path = path;
    store->m_bytes = std::move(bytes).value();
    store->m_fields = fields;
    for (const auto& f : fields) {
        static constexpr std::pair<std::string_view, Column> kNames[] = {
            {"Type", Column::Type}, {"Level", Column::Level}, {"GraphicGroup", Column::GraphicGroup},
            {"ColorIndex", Column::ColorIndex}, {"Weight", Column::Weight}, {"Style", Column::Style}, {"Text", Column::Text}};
        Column c = Column::ByGdal;
        for (const auto& [name, column] : kNames)
            if (f.name == name) c = column;
        store->m_columns.push_back(c);
    }

    const unsigned char* b = store->m_bytes.data();
    const size_t size = store->m_bytes.size();
    Opened opened;
    double zMin = std::numeric_limits<double>::infinity(), zMax = -zMin;
    std::vector<double> xy, z;
    size_t at = 0;
    for (uint32_t id = 0; at + 4 <= size; ++id) {
        const unsigned char* e = b + at;
        if (e[0] == 0xff && e[1] == 0xff) break;  // the end of the design
        const size_t length = (size_t{e[2]} | (size_t{e[3]} << 8)) * 2 + 4;
        if (at + length > size) return std::nullopt;
        const int type = elementType(e);
        const bool deleted = (e[1] & 0x80) != 0, complex = (e[0] & 0x80) != 0;
        if (id == 0) {
            // The control block: dimension, units and the global origin.
            if (type != kTcb || length < 1264) return std::nullopt;
            const int32_t subunits = designInt(e + 1112), uors = designInt(e + 1116);
            if (subunits <= 0 || uors <= 0) return std::nullopt;
            const double perMaster = uors * static_cast<double>(subunits);
            store->m_dimension = (e[1214] & 0x40) ? 3 : 2;
            store->m_scale = 1.0 / perMaster;
            for (int i = 0; i < 3; ++i) store->m_origin[i] = vaxDouble(e + 1240 + 8 * i) / perMaster;
        } else if (!deleted && std::find(std::begin(kSettings), std::end(kSettings), type) == std::end(kSettings)) {
            if ((type != kLine && type != kLineString) || complex || length < 38) return std::nullopt;
            const int count = vertexCount(e);
            if (count < 2 || verticesAt(e) + size_t(count) * 4 * size_t(store->m_dimension) > length) return std::nullopt;
            store->m_elements.push_back(static_cast<uint32_t>(at));
            store->m_ids.push_back(id);
            const size_t feature = store->m_elements.size() - 1;
            store->vertices(feature, xy, &z);
            Envelope box;
            for (size_t i = 0; i < xy.size(); i += 2) box.expand({xy[i], xy[i + 1], xy[i], xy[i + 1]});
            opened.boxes.push_back(box);
            for (const double v : z) {
                zMin = std::min(zMin, v);
                zMax = std::max(zMax, v);
            }
        }
        at += length;
    }
    if (store->m_elements.empty()) return std::nullopt;

    // The first feature as GDAL reads it: its number, fields and vertices must
    // be ours to the bit, or this reader has misread the drawing's units.
    gdal.ResetReading();
    OGRFeatureUniquePtr first(gdal.GetNextFeature());
    gdal.ResetReading();
    const OGRGeometry* g = first ? first->GetGeometryRef() : nullptr;
    if (!g || first->GetFID() != store->m_ids[0] || wkbFlatten(g->getGeometryType()) != wkbLineString) return std::nullopt;
    const auto* line = g->toLineString();
    store->vertices(0, xy, &z);
    if (static_cast<size_t>(line->getNumPoints()) * 2 != xy.size() || (line->Is3D() != (store->m_dimension == 3))) return std::nullopt;
    for (int i = 0; i < line->getNumPoints(); ++i) {
        const auto k = static_cast<size_t>(i);
        if (line->getX(i) != xy[2 * k] || line->getY(i) != xy[2 * k + 1] || (!z.empty() && line->getZ(i) != z[k])) return std::nullopt;
    }
    for (size_t f = 0; f < fields.size(); ++f)
        if (store->m_columns[f] != Column::ByGdal &&
            !(ogrValue(*first, static_cast<int>(f), fields[f].type) == store->headerValue(0, store->m_columns[f])))
            return std::nullopt;

    opened.hasZ = store->m_dimension == 3;
    if (opened.hasZ && zMin <= zMax) {
        opened.zMin = zMin;
        opened.zMax = zMax;
    }
    opened.store = std::move(store);
    return opened;
}

void DgnStore::vertices(size_t feature, std::vector<double>& xy, std::vector<double>* z) const {
    const unsigned char* e = m_bytes.data() + m_elements[feature];
    const auto count = static_cast<size_t>(vertexCount(e));
    const unsigned char* v = e + verticesAt(e);
    const size_t step = 4 * static_cast<size_t>(m_dimension);
    xy.resize(2 * count);
    if (z) z->clear();
    for (size_t i = 0; i < count; ++i, v += step) {
        // as GDAL places a vertex: design units scaled to master units, less the origin
        xy[2 * i] = designInt(v) * m_scale - m_origin[0];
        xy[2 * i + 1] = designInt(v + 4) * m_scale - m_origin[1];
        if (z && m_dimension == 3) z->push_back(designInt(v + 8) * m_scale - m_origin[2]);
    }
}

Value DgnStore::headerValue(size_t feature, Column column) const {
    const unsigned char* e = m_bytes.data() + m_elements[feature];
    switch (column) {
    case Column::Type: return Value(int32_t{elementType(e)});
    case Column::Level: return Value(int32_t{e[0] & 0x3f});
    case Column::GraphicGroup: return Value(int32_t{e[28] | (e[29] << 8)});
    case Column::ColorIndex: return Value(int32_t{e[35]});
    case Column::Weight: return Value(int32_t{(e[34] & 0xf8) >> 3});
    case Column::Style: return Value(int32_t{e[34] & 0x07});
    default: return Value();  // a line has no text
    }
}

GeosGeometryPtr DgnStore::build(size_t index) const {
    thread_local std::vector<double> xy, z;
    vertices(index, xy, &z);
    const auto count = static_cast<unsigned>(xy.size() / 2);
    std::vector<double> buffer;
    if (!z.empty()) {
        buffer.resize(3 * size_t{count});
        for (size_t i = 0; i < count; ++i) {
            buffer[3 * i] = xy[2 * i];
            buffer[3 * i + 1] = xy[2 * i + 1];
            buffer[3 * i + 2] = z[i];
        }
    }
    auto* ctx = geosContext();
    GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(ctx, z.empty() ? xy.data() : buffer.data(), count, z.empty() ? 0 : 1, 0);
    return GeosGeometryPtr(GEOSGeom_createLineString_r(ctx, seq));
}

GeometrySource::Stored DgnStore::storedCoordinates(size_t index, std::vector<double>& xy) const {
    vertices(index, xy, nullptr);
    return Stored::Line;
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
    GDALDatasetUniquePtr data(GDALDataset::Open(m_path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr));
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

#include "common/map/data/geo_dataset.h"

#include <fcntl.h>
#include <gdal_priv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <system_error>

#include "common/dbf_marks.h"
#include "common/gdal_drivers.h"
#include "common/gdal_messages.h"
#include "common/map/data/dgn_store.h"
#include "common/map/data/gdal_adapter.h"
#include "common/map/data/link_folder.h"
#include "common/map/data/new_file.h"
#include "common/map/data/set_swap.h"
#include "common/other_program_wait.h"
#include "common/map/shapefile/dbf_cells.h"
#include "common/map/shapefile/file_bytes.h"
#include "common/map/shapefile/shapefile_files.h"
#include "common/map/shapefile/shapefile_store.h"
#include "common/scope_guard.h"
#include "common/system_reason.h"
#include "common/values.h"

namespace land::map {

namespace {

FileStamp stampOf(const std::array<const std::filesystem::path*, 3>& files) {
    FileStamp s;
    std::error_code ec;
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i]->empty()) continue;
        struct stat st {};
        if (::stat(files[i]->c_str(), &st) == 0) {
            s.devices[i] = st.st_dev;
            s.inodes[i] = st.st_ino;
        }
        s.sizes[i] = std::filesystem::file_size(*files[i], ec);
        s.times[i] = std::filesystem::last_write_time(*files[i], ec);
    }
    return s;
}

// Whether any of `records` of the .dbf is marked deleted as the file now
// stands: another program's deletion keeps the file's size, and its time on
// storage that keeps times to the second, so no stamp tells of it.
bool dbfRecordsMarkedDeleted(const std::filesystem::path& dbf, const std::vector<size_t>& records) {
    const int fd = ::open(dbf.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;  // said by the write that follows
    const ScopeGuard closeFd([fd] { ::close(fd); });
    unsigned char header[12] = {};
    if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
    const size_t first = header[8] | (size_t{header[9]} << 8);
    const size_t length = header[10] | (size_t{header[11]} << 8);
    for (const size_t record : records) {
        char mark = ' ';
        if (::pread(fd, &mark, 1, static_cast<off_t>(first + record * length)) == 1 && mark == '*') return true;
    }
    return false;
}

Status readOnlyFailure(const std::filesystem::path& file) {
    return Status::failure(ErrorKind::ReadOnly, file.filename().string(), file.filename().string() + " is read-only.");
}

Status changedOnDisk(const std::filesystem::path& shp) {
    return Status::failure(
        ErrorKind::ChangedOnDisk, shp.filename().string(),
        shp.filename().string() + " has changed on disk since it was opened; open it again to edit it.");
}

struct RegistryEntry {
    std::weak_ptr<GeoDataset> dataset;
    FileStamp stamp;  // of the files the dataset in memory matches
};

// The datasets open in the process, by the canonical path of their main file.
// The programs open datasets on their one user-interface thread. Never
// destroyed: a dataset released by a program-wide object at exit must still
// find it.
std::map<std::string, RegistryEntry>& registry() {
    static auto* entries = new std::map<std::string, RegistryEntry>;
    return *entries;
}

std::string canonicalKey(const std::filesystem::path& p) {
    std::error_code ec;
    auto c = std::filesystem::weakly_canonical(p, ec);
    return (ec ? p : c).string();
}

int shapeTypeOfCode(int code) {
    switch (code % 10) {
    case 1: return moShapeTypePoint;
    case 3: return moShapeTypeLine;
    case 8: return moShapeTypeMultipoint;
    default: return moShapeTypePolygon;
    }
}

std::vector<Value> valuesOf(const OGRFeature& feature, const std::vector<FieldDef>& fields) {
    std::vector<Value> values(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) values[i] = ogrValue(feature, static_cast<int>(i), fields[i].type);
    return values;
}

// The fields of a .dbf as they decide where and how a cell is written: each
// field's name, kind, width, decimals and place, in order (none when the
// header cannot be laid out).
std::vector<DbfLayout::Column> dbfFieldsOf(const std::optional<DbfLayout>& layout) {
    return layout ? layout->columns : std::vector<DbfLayout::Column>{};
}

void setOgrValue(OGRFeature& feature, int i, const Value& value) {
    if (value.isNull()) {
        feature.SetFieldNull(i);
        return;
    }
    const OGRFieldType type = feature.GetFieldDefnRef(i)->GetType();
    const auto& raw = value.raw();
    if (auto* n = std::get_if<int32_t>(&raw)) {
        feature.SetField(i, *n);
    } else if (auto* d = std::get_if<double>(&raw)) {
        if (type == OFTInteger64)
            feature.SetField(i, static_cast<GIntBig>(RoundHalfEven(*d)));
        else
            feature.SetField(i, *d);
    } else if (auto* s = std::get_if<std::string>(&raw)) {
        feature.SetField(i, s->c_str());
    } else if (auto* b = std::get_if<bool>(&raw)) {
        feature.SetField(i, *b ? 1 : 0);
    }
}

GDALDatasetUniquePtr openOgr(const std::filesystem::path& path, const char* driver, bool update) {
    registerGdalDrivers();
    const char* drivers[] = {driver, nullptr};
    // No recoding: TCVN3 bytes stay as they are. No repacking when written:
    // records marked deleted stay where they are, so that record numbers keep
    // pairing records with shapes.
    const char* shapefileOptions[] = {"ENCODING=", "AUTO_REPACK=NO", nullptr};
    const bool shapefile = std::string_view(driver) == "ESRI Shapefile";
    return GDALDatasetUniquePtr(GDALDataset::Open(path.c_str(),
                                                  GDAL_OF_VECTOR | (update ? GDAL_OF_UPDATE : GDAL_OF_READONLY),
                                                  drivers, shapefile ? shapefileOptions : nullptr, nullptr));
}

// The shape kind most of a drawing's elements have: a DGN drawing mixes them.
int majorityShapeType(const std::array<size_t, 4>& counts) {
    // ties go to polygons, then lines, then points (the order of the array)
    const std::array<int, 4> kinds{moShapeTypePolygon, moShapeTypeLine, moShapeTypePoint, moShapeTypeMultipoint};
    size_t best = 0;
    for (size_t i = 1; i < counts.size(); ++i)
        if (counts[i] > counts[best]) best = i;
    return kinds[best];
}

}  // namespace

// GDAL's writer of the set, open for one write in place.
struct GeoDataset::Writer {
    GDALDatasetUniquePtr dataset;
    OGRLayer* layer = nullptr;
};

// The changes of a batch: per stored record the fields set (by index) and
// whether its shape changed; records past `stored` were appended.
struct GeoDataset::Batch {
    size_t stored = 0;       // features when the batch began
    size_t fileRecords = 0;  // records of the files then, those marked deleted included
    std::map<size_t, std::vector<bool>> changedFields;
    std::vector<bool> changedShapes;
};

GeoDataset::~GeoDataset() {
    auto& entries = registry();
    if (auto it = entries.find(m_key); it != entries.end() && it->second.dataset.expired()) entries.erase(it);
}

Result<std::shared_ptr<GeoDataset>> GeoDataset::openShapefile(const std::filesystem::path& shpPath) {
    // A commit another program was stopped in the middle of is finished
    // first; one under way ends before the files are read, and a reading a
    // change came into is made again (set_swap.h).
    std::shared_ptr<GeoDataset> dataset;
    FileStamp stamp;
    Status standing = Status::success();
    const Status read = readSetWhole(
        shpPath,
        [&]() -> Result<bool> {
            dataset.reset();
            // the stamp is taken before the headers are read, so that a change
            // of the files from then on shows at the end
            auto found = ShapefileFiles::check(shpPath);
            if (!found) return found.status();
            stamp = stampOf({&found->shp, &found->shx, &found->dbf});
            auto files = ShapefileFiles::check(shpPath);
            if (!files) return files.status();
            passedSwapStep("checked " + files->shp.filename().string());
            if (files->shp != found->shp || files->shx != found->shx || files->dbf != found->dbf) return false;
            const std::string key = canonicalKey(files->shp);
            auto& entries = registry();
            // a dataset holding edits that were not written is never given out again: the set is read anew
            if (auto it = entries.find(key); it != entries.end() && it->second.stamp == stamp)
                if (auto live = it->second.dataset.lock(); live && !live->m_holdsUnwrittenEdits) {
                    dataset = std::move(live);
                    return true;
                }
            std::shared_ptr<GeoDataset> made(new GeoDataset());
            made->m_path = files->shp;
            made->m_shxPath = files->shx;
            made->m_dbfPath = files->dbf;
            made->m_key = key;
            made->m_name = files->shp.stem().string();
            made->m_dbfRecords = files->dbfRecords;
            made->m_shapes = files->shapes;
            if (auto s = made->loadShapefile(files.value()); !s) return s;
            if (files->dbfRecords < files->shapes)
                made->m_warning =
                    files->dbf.filename().string() + " holds " + std::to_string(files->dbfRecords) +
                    " records for the " + std::to_string(files->shapes) + " shapes of " +
                    files->shp.filename().string() +
                    "; the shapes past its last record have no attributes until records are added for them.";
            made->m_openingNote = OpeningNote::ShapesWithoutRecords;
            dataset = std::move(made);
            return stampOf({&files->shp, &files->shx, &files->dbf}) == stamp;
        },
        &standing);
    if (!read) return read;
    // a commit of another user this user cannot finish: the set as it stands, read-only
    if (!standing) {
        dataset->m_readOnly = true;
        dataset->m_warning = standing.error() + " It is opened read-only as it stands.";
        dataset->m_openingNote = OpeningNote::LeftToItsOwner;
    }
    if (dataset->m_stamp == FileStamp{}) {  // made here, not found open
        registry()[dataset->m_key] = {dataset, stamp};
        dataset->m_stamp = stamp;
    }
    return dataset;
}

Status GeoDataset::loadShapefile(const ShapefileFiles& files) {
    const int shapeType = shapeTypeOfCode(files.shapeTypeCode);
    const bool hasZ = files.shapeTypeCode >= 11 && files.shapeTypeCode <= 18;
    // the .dbf is read once: its deletion marks here, its cells by the store
    auto dbf = FileBytes::read(files.dbf);
    if (!dbf) return dbf.status();
    m_dbfFields = dbfFieldsOf(DbfLayout::of(dbf->data(), dbf->size()));
    passedSwapStep("read " + files.dbf.filename().string());
    auto marked = dbfDeletedRecords(dbf->data(), dbf->size(), files.dbf.filename().string());
    if (!marked) return marked.status();
    const std::vector<size_t>& deleted = marked.value();
    auto links = LinkFolder::create();
    if (!links) return links.status();
    m_links = std::move(links).value();
    const size_t shapes = m_shapes;
    const bool full = m_dbfRecords == shapes;
    for (auto [target, name] : {std::pair{&m_path, "d.shp"}, std::pair{&m_shxPath, "d.shx"},
                                std::pair{&m_dbfPath, full ? "d.dbf" : "attr.dbf"}})
        if (auto made = m_links->link(*target, name); !made) return made.status();

    const std::string title = m_path.filename().string();
    GdalMessages messages;
    GDALDatasetUniquePtr shapeData = openOgr(m_links->folder() / "d.shp", "ESRI Shapefile", false);
    GDALDatasetUniquePtr attributeData =
        full ? nullptr : openOgr(m_links->folder() / "attr.dbf", "ESRI Shapefile", false);
    if (!shapeData || shapeData->GetLayerCount() < 1 ||
        (!full && (!attributeData || attributeData->GetLayerCount() < 1)))
        return Status::failure(ErrorKind::Unreadable, title, title + " cannot be read. " + messages.text(),
                               messages.text());
    OGRLayer* shapeLayer = shapeData->GetLayer(0);
    OGRLayer* attributeLayer = full ? shapeLayer : attributeData->GetLayer(0);

    std::vector<FieldDef> fields = fieldsOf(attributeLayer->GetLayerDefn());
    m_decodes = decodesOf(attributeLayer->GetLayerDefn());
    const size_t features = shapes - deleted.size();
    m_records.clear();
    if (!deleted.empty()) {
        m_records.reserve(features);
        for (size_t i = 0, next = 0; i < shapes; ++i) {
            if (next < deleted.size() && deleted[next] == i)
                ++next;
            else
                m_records.push_back(i);
        }
    }
    auto opened = ShapefileStore::open(files, std::move(dbf).value(), m_records, features, fields, m_decodes,
                                       gdalFallback(*shapeLayer, *attributeLayer), shapeType == moShapeTypePolygon);
    if (!opened) return opened.status();
    if (messages.failed())
        return Status::failure(ErrorKind::Unreadable, title, title + " cannot be read. " + messages.text(),
                               messages.text());
    if (opened.value()) {
        auto& o = *opened.value();
        m_table = std::make_shared<FeatureTable>(shapeType, hasZ, std::move(fields), o.store, std::move(o.boxes));
        for (auto& [feature, geometry] : o.readByGdal) m_table->setGeometry(feature, std::move(geometry));
        if (o.hasZRange) {
            m_zMin = o.zMin;
            m_zMax = o.zMax;
        }
        return Status::success();
    }

    // A .dbf laid out in a way the store does not take: GDAL reads it all.
    m_table = std::make_shared<FeatureTable>(shapeType, hasZ, fields);
    m_table->reserve(features);
    // A record marked deleted is not a feature: it and its shape are left out,
    // as GDAL and other GIS programs leave them out. Every other record pairs
    // with the shape of its own record number (GDAL's FID), never by the order
    // they come in, so that a skipped record cannot shift the rest.
    auto nextDeleted = deleted.begin();
    double zMin = std::numeric_limits<double>::infinity();
    double zMax = -zMin;
    shapeLayer->ResetReading();
    attributeLayer->ResetReading();
    for (size_t i = 0; i < shapes; ++i) {
        const bool isDeleted = nextDeleted != deleted.end() && *nextDeleted == i;
        if (isDeleted) ++nextDeleted;
        // GDAL skips a deleted record with its shape when it reads both; a lone
        // .shp still gives that shape, to be passed over here.
        if (isDeleted && full) continue;
        OGRFeatureUniquePtr feature(shapeLayer->GetNextFeature());
        if (!feature || feature->GetFID() != static_cast<GIntBig>(i))
            return Status::failure(
                ErrorKind::Damaged, title,
                title + " is damaged: shape " + std::to_string(i) + " cannot be read. " + messages.text(),
                "shape " + std::to_string(i) + " cannot be read. " + messages.text());
        if (isDeleted) continue;
        GeosGeometryPtr geometry;
        if (const OGRGeometry* g = feature->GetGeometryRef(); g && !g->IsEmpty()) {
            geometry = geosOf(*g);
            if (!geometry)
                return Status::failure(ErrorKind::Damaged, title,
                                       title + " is damaged: shape " + std::to_string(i) + " cannot be read.");
            if (shapeType == moShapeTypePolygon && !isValidPolygonal(geometry.get())) {
                // kept in memory in its valid form; the file keeps the stored ring
                GeosGeometryPtr repaired = polygonalPart(geometry.get());
                if (repaired) geometry = std::move(repaired);
            }
            if (hasZ) {
                const auto [lo, hi] = zRange(geometry.get());
                zMin = std::min(zMin, lo);
                zMax = std::max(zMax, hi);
            }
        }
        std::vector<Value> values;
        if (full) {
            values = valuesOf(*feature, fields);
        } else if (i < m_dbfRecords) {
            OGRFeatureUniquePtr record(attributeLayer->GetNextFeature());
            if (!record || record->GetFID() != static_cast<GIntBig>(i))
                return Status::failure(
                    ErrorKind::Damaged, m_dbfPath.filename().string(),
                    m_dbfPath.filename().string() + " is damaged: record " + std::to_string(i) + " cannot be read.");
            values = valuesOf(*record, fields);
        }
        m_table->append(std::move(geometry), std::move(values));
    }
    if (messages.failed())
        return Status::failure(ErrorKind::Unreadable, title, title + " cannot be read. " + messages.text(),
                               messages.text());
    if (zMin <= zMax) {
        m_zMin = zMin;
        m_zMax = zMax;
    }
    return Status::success();
}

Result<std::shared_ptr<GeoDataset>> GeoDataset::openDgn(const std::filesystem::path& dgnPath) {
    std::shared_ptr<GeoDataset> dataset(new GeoDataset());
    dataset->m_path = dgnPath;
    dataset->m_key = canonicalKey(dgnPath);
    dataset->m_name = dgnPath.stem().string();
    dataset->m_readOnly = true;
    if (auto s = dataset->loadDgn(); !s) return s;
    return dataset;
}

Status GeoDataset::loadDgn() {
    const std::string title = m_path.filename().string();
    std::error_code ec;
    if (std::filesystem::file_size(m_path, ec) == 0 && !ec)
        return Status::failure(ErrorKind::Damaged, title, title + " is empty.");
    GdalMessages messages;
    GDALDatasetUniquePtr data = openOgr(m_path, "DGN", false);
    if (!data || data->GetLayerCount() < 1)
        return Status::failure(ErrorKind::Damaged, title,
                               title + " is not a DGN drawing that can be read. " + messages.text(), messages.text());
    OGRLayer* layer = data->GetLayer(0);
    std::vector<FieldDef> fields = fieldsOf(layer->GetLayerDefn());
    // A drawing of the elements the store reads is read from its bytes, each
    // element's shape and fields decoded when first used; any other drawing
    // through GDAL, whole.
    if (auto drawing = DgnStore::open(m_path, fields, *layer)) {
        if (messages.failed())
            return Status::failure(ErrorKind::Unreadable, title, title + " cannot be read. " + messages.text(),
                                   messages.text());
        const auto& k = drawing->kinds;
        m_table = std::make_shared<FeatureTable>(majorityShapeType({k[0], k[1], k[2], 0}), drawing->hasZ,
                                                 std::move(fields), drawing->store, std::move(drawing->boxes));
        m_zMin = drawing->zMin;
        m_zMax = drawing->zMax;
        return Status::success();
    }
    auto* ctx = geosContext();
    std::vector<std::pair<GeosGeometryPtr, std::vector<Value>>> rows;
    std::array<size_t, 4> counts{};
    bool hasZ = false;
    layer->ResetReading();
    while (OGRFeatureUniquePtr feature{layer->GetNextFeature()}) {
        GeosGeometryPtr geometry;
        if (const OGRGeometry* g = feature->GetGeometryRef(); g && !g->IsEmpty()) {
            geometry = geosOf(*g);
            if (geometry) {
                switch (wkbFlatten(g->getGeometryType())) {
                case wkbPolygon:
                case wkbMultiPolygon: ++counts[0]; break;
                case wkbLineString:
                case wkbMultiLineString: ++counts[1]; break;
                case wkbPoint: ++counts[2]; break;
                default: ++counts[3];
                }
                if (OGR_GT_HasZ(g->getGeometryType())) hasZ = true;
                if (GEOSGeom_getDimensions_r(ctx, geometry.get()) == 2 && !isValidPolygonal(geometry.get()))
                    if (auto repaired = polygonalPart(geometry.get())) geometry = std::move(repaired);
            }
        }
        rows.emplace_back(std::move(geometry), valuesOf(*feature, fields));
    }
    if (messages.failed())
        return Status::failure(ErrorKind::Unreadable, title, title + " cannot be read. " + messages.text(),
                               messages.text());
    m_table = std::make_shared<FeatureTable>(majorityShapeType(counts), hasZ, std::move(fields));
    double zMin = std::numeric_limits<double>::infinity();
    double zMax = -zMin;
    for (auto& [geometry, values] : rows) {
        if (hasZ && geometry) {
            const auto [lo, hi] = zRange(geometry.get());
            zMin = std::min(zMin, lo);
            zMax = std::max(zMax, hi);
        }
        m_table->append(std::move(geometry), std::move(values));
    }
    if (zMin <= zMax) {
        m_zMin = zMin;
        m_zMax = zMax;
    }
    return Status::success();
}

Rectangle GeoDataset::extent() const {
    const Envelope& e = m_table->extent();
    if (e.isEmpty()) return {};
    return {e.minX, e.maxX, e.maxY, e.minY, m_zMin, m_zMax};
}

Result<std::unique_ptr<GeoDataset::Writer>> GeoDataset::openWriter(bool needShapes) const {
    const bool full = m_dbfRecords == m_shapes;
    if (needShapes && !full)
        return Status::failure(ErrorKind::Unsupported, m_dbfPath.filename().string(),
                               m_dbfPath.filename().string() + " holds " + std::to_string(m_dbfRecords) +
                                   " records for the " + std::to_string(m_shapes) + " shapes of " +
                                   m_path.filename().string() +
                                   ": shapes can be written only once every shape has its record.");
    // The files must still be those read: a sidecar gone or records added by
    // another program would make the writes land out of step.
    auto files = ShapefileFiles::check(m_path);
    if (!files)
        return Status::failure(ErrorKind::Unwritable, m_path.filename().string(),
                               m_path.filename().string() + " cannot be written: " + files.error(),
                               files.status().reason());
    if (files->shapes != m_shapes || files->dbfRecords != m_dbfRecords) return changedOnDisk(m_path);
    std::filesystem::path target;
    if (full) {
        auto made = m_links->link(m_dbfPath, "d.dbf");
        if (!made) return made.status();
        target = m_links->folder() / "d.shp";
    } else {
        target = m_links->folder() / "attr.dbf";
    }
    GdalMessages messages;
    auto writer = std::make_unique<Writer>();
    writer->dataset = openOgr(target, "ESRI Shapefile", true);
    if (!writer->dataset || writer->dataset->GetLayerCount() < 1)
        return Status::failure(ErrorKind::Unwritable, m_path.filename().string(),
                               m_path.filename().string() + " cannot be opened for writing. " + messages.text(),
                               messages.text());
    writer->layer = writer->dataset->GetLayer(0);
    if (writer->layer->GetLayerDefn()->GetFieldCount() != static_cast<int>(m_table->fields().size()))
        return changedOnDisk(m_path);
    return writer;
}

Result<bool> GeoDataset::writeCellsInPlace(size_t record, const std::vector<std::optional<Value>>& values) const {
    const std::string title = m_dbfPath.filename().string();
    const int fd = ::open(m_dbfPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;  // said by GDAL's writer, which tries next
    const ScopeGuard closeFd([fd] { ::close(fd); });
    // the header as it stands: its layout and its count of records
    std::vector<unsigned char> header(32);
    if (::pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) return false;
    header.resize(header[8] | (size_t{header[9]} << 8));
    if (header.size() < 32 || ::pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        return false;
    const auto layout = DbfLayout::of(header.data(), header.size());
    const size_t records = header[4] | (size_t{header[5]} << 8) | (size_t{header[6]} << 16) | (size_t{header[7]} << 24);
    struct stat st {};
    // Fields another program changed in place (a width, the decimals, the
    // order, a kind), the record's length kept: a value set for the fields as
    // read would go into another field, or be rounded or cut to the field as
    // it now stands, by GDAL too.
    if (dbfFieldsOf(layout) != m_dbfFields) return changedOnDisk(m_path);
    if (!layout || layout->columns.size() != m_table->fields().size() || m_decodes.size() != layout->columns.size() ||
        records != m_dbfRecords || ::fstat(fd, &st) != 0 ||
        layout->header + (record + 1) * layout->recordLength > static_cast<size_t>(st.st_size))
        return false;
    std::vector<std::pair<size_t, std::string>> cells;
    const size_t at = layout->header + record * layout->recordLength;
    for (size_t f = 0; f < values.size() && f < layout->columns.size(); ++f) {
        if (!values[f]) continue;
        auto cell = encodeDbfCell(*values[f], layout->columns[f], m_decodes[f]);
        if (!cell) return false;
        cells.emplace_back(at + layout->columns[f].offset, std::move(*cell));
    }
    for (const auto& [offset, cell] : cells) {
        const ssize_t n = ::pwrite(fd, cell.data(), cell.size(), static_cast<off_t>(offset));
        if (n != static_cast<ssize_t>(cell.size())) {
            const std::string why = systemReason(n < 0 ? errno : ENOSPC);
            return Status::failure(
                ErrorKind::Unwritable, m_path.filename().string(),
                "Writing record " + std::to_string(record) + " of " + title + " failed: " + why + ".", why);
        }
    }
    return true;
}

Result<FeatureId> GeoDataset::writeRecord(size_t feature, const std::vector<std::optional<Value>>& values,
                                          const std::optional<Shape>& shape) {
    if (m_batch) return writeToBatch(feature, values, shape);
    // A write in place is a small commit: under the set's lock, and only into
    // the files this dataset read or last wrote (after another program's swap
    // the record would go into the files replaced), it reads what it changes
    // as the files now hold it (the record, the shape's index entry, the
    // headers), writes its own cells or shape alone, and closes every file
    // before the lock goes. Nothing is kept open between two writes: closing
    // the set writes nothing, and another program's change made meanwhile is
    // never written back over.
    if (m_readOnly) return readOnlyFailure(m_path);  // before any lock is made beside a drawing
    auto lock = SetLock::forChange(m_path);
    if (!lock) return lock.status();
    if (auto s = stillTheFilesRead(); !s) return s;
    const std::string title = m_path.filename().string();
    const size_t count = m_table->size();
    const bool append = feature >= count;
    const bool full = m_dbfRecords == m_shapes;
    if (!append && recordOf(feature) >= m_dbfRecords)
        return Status::failure(ErrorKind::Unsupported, m_dbfPath.filename().string(),
                               "Shape " + std::to_string(feature) + " of " + title + " has no record in " +
                                   m_dbfPath.filename().string() + " yet: records are added in order.");
    // a record another program marked deleted meanwhile is not written into
    if (!append && dbfRecordsMarkedDeleted(m_dbfPath, {recordOf(feature)})) return changedOnDisk(m_path);
    // cells alone are written straight into the record's bytes where GDAL
    // would write them as they are
    Result<bool> direct = false;
    if (!append && !shape) direct = writeCellsInPlace(recordOf(feature), values);
    if (!direct) return direct.status();
    if (!direct.value()) {
        auto writer = openWriter(shape.has_value() || (append && full));
        if (!writer) return writer.status();
        GdalMessages messages;
        OGRLayer* layer = writer.value()->layer;
        OGRFeatureUniquePtr record(append ? OGRFeature::CreateFeature(layer->GetLayerDefn())
                                          : layer->GetFeature(static_cast<GIntBig>(recordOf(feature))));
        if (!record)
            return Status::failure(
                ErrorKind::Unreadable, title,
                "Record " + std::to_string(feature) + " of " + title + " cannot be read back. " + messages.text(),
                messages.text());
        const int fieldCount = std::min<int>(record->GetFieldCount(), static_cast<int>(values.size()));
        for (int i = 0; i < fieldCount; ++i)
            if (values[static_cast<size_t>(i)]) setOgrValue(*record, i, *values[static_cast<size_t>(i)]);
        if (shape) {
            if (shape->isEmpty()) {
                record->SetGeometryDirectly(nullptr);
            } else {
                OGRGeometry* g =
                    OGRGeometryFactory::createFromGEOS(geosContext(), const_cast<GEOSGeometry*>(shape->geos()));
                if (!g)
                    return Status::failure(
                        ErrorKind::Geometry, title,
                        "The shape for record " + std::to_string(feature) + " of " + title + " cannot be converted.");
                record->SetGeometryDirectly(g);
            }
        }
        OGRErr err = append ? layer->CreateFeature(record.get()) : layer->SetFeature(record.get());
        if (err == OGRERR_NONE) err = layer->SyncToDisk();
        record.reset();
        writer.value()->dataset.reset();  // the headers, as the files now stand, written before the lock goes
        // a warning here is a value cut short or a number not written: a loss the caller must hear of
        if (err != OGRERR_NONE || messages.failed() || messages.warned())
            return Status::failure(ErrorKind::Unwritable, title,
                                   "Writing record " + std::to_string(append ? m_dbfRecords : recordOf(feature)) +
                                       " of " + title + " failed. " + messages.text(),
                                   messages.text());
    }

    FeatureId id = feature;
    if (append && full) {
        std::vector<Value> row(m_table->fields().size());
        for (size_t i = 0; i < row.size() && i < values.size(); ++i)
            if (values[i]) row[i] = *values[i];
        id = m_table->append(shape ? shape->cloneGeos() : nullptr, std::move(row));
        if (!m_records.empty()) m_records.push_back(m_dbfRecords);
        ++m_dbfRecords;
        ++m_shapes;
    } else {
        if (append) {
            // the first shape without a record, never one marked deleted
            id = featureOf(m_dbfRecords++);
            if (m_dbfRecords == m_shapes) m_warning.clear();
        }
        for (size_t i = 0; i < values.size() && i < m_table->fields().size(); ++i)
            if (values[i]) m_table->setValue(id, static_cast<int>(i), *values[i]);
        if (shape) m_table->setShape(id, *shape);  // shared: shapes are immutable
    }
    if (shape && m_table->hasZ()) {
        const auto [lo, hi] = zRange(shape->geos());
        m_zMin = std::min(m_zMin, lo);
        m_zMax = std::max(m_zMax, hi);
    }
    if (shape) removeSpatialIndexes(m_path);  // they no longer match the files
    remember();
    return id;
}

Status GeoDataset::flush() { return Status::success(); }

size_t GeoDataset::recordOf(FeatureId feature) const { return m_records.empty() ? feature : m_records.at(feature); }

FeatureId GeoDataset::featureOf(size_t record) const {
    if (m_records.empty()) return record;
    return static_cast<FeatureId>(std::lower_bound(m_records.begin(), m_records.end(), record) - m_records.begin());
}

Status GeoDataset::stillTheFilesRead() const {
    // a run never works from, nor writes, edits it was told were not written
    if (m_holdsUnwrittenEdits) return changedOnDisk(m_path);
    const FileStamp now = stampOf({&m_path, &m_shxPath, &m_dbfPath});
    if (now == m_stamp) return Status::success();
    // a file of the set gone: nothing can be written, and nothing is written into the file it was
    for (const auto* file : {&m_path, &m_shxPath, &m_dbfPath}) {
        struct stat st {};
        if (::stat(file->c_str(), &st) != 0) {
            const std::string why = systemReason(errno);
            return Status::failure(
                ErrorKind::Unwritable, m_path.filename().string(),
                m_path.filename().string() + " cannot be written: " + file->string() + ": " + why + ".", why);
        }
    }
    return changedOnDisk(m_path);
}

void GeoDataset::remember() { remember(stampOf({&m_path, &m_shxPath, &m_dbfPath})); }

void GeoDataset::remember(const FileStamp& stamp) {
    m_stamp = stamp;
    auto& entries = registry();
    if (auto it = entries.find(m_key); it != entries.end()) it->second.stamp = m_stamp;
}

Status GeoDataset::beginBatch() {
    if (m_readOnly) return readOnlyFailure(m_path);
    if (m_dbfRecords != m_shapes)
        return Status::failure(ErrorKind::Unsupported, m_dbfPath.filename().string(),
                               m_dbfPath.filename().string() + " holds " + std::to_string(m_dbfRecords) +
                                   " records for the " + std::to_string(m_shapes) + " shapes of " +
                                   m_path.filename().string() + ".");
    if (m_batch) return Status::success();
    m_batch = std::make_unique<Batch>();
    m_batch->stored = m_table->size();
    m_batch->fileRecords = m_shapes;
    m_batch->changedShapes.assign(m_batch->stored, false);
    return Status::success();
}

Result<FeatureId> GeoDataset::writeToBatch(size_t feature, const std::vector<std::optional<Value>>& values,
                                           const std::optional<Shape>& shape) {
    const size_t fieldCount = m_table->fields().size();
    if (feature >= m_table->size()) {
        std::vector<Value> row(fieldCount);
        for (size_t i = 0; i < row.size() && i < values.size(); ++i)
            if (values[i]) row[i] = *values[i];
        return m_table->append(shape && !shape->isEmpty() ? shape->cloneGeos() : nullptr, std::move(row));
    }
    if (feature < m_batch->stored) {
        auto& changed = m_batch->changedFields[feature];
        changed.resize(fieldCount, false);
        for (size_t i = 0; i < values.size() && i < fieldCount; ++i)
            if (values[i]) changed[i] = true;
        if (shape) m_batch->changedShapes[feature] = true;
    }
    for (size_t i = 0; i < values.size() && i < fieldCount; ++i)
        if (values[i]) m_table->setValue(feature, static_cast<int>(i), *values[i]);
    if (shape) m_table->setShape(feature, shape->isEmpty() ? Shape() : *shape);
    return feature;
}

bool GeoDataset::batchChanged() const {
    return m_batch && (!m_batch->changedFields.empty() || m_table->size() != m_batch->stored);
}

Status GeoDataset::commitBatch() {
    if (!m_batch) return Status::success();
    const WaitingAction action;  // the commit and the reading again after a failure wait within one bound
    if (!batchChanged()) {
        m_batch.reset();
        return Status::success();
    }
    const std::unique_ptr<Batch> batch = std::move(m_batch);
    FileStamp swappedIn;
    Status written = writeBatchFiles(*batch, swappedIn);
    if (!written) {
        if (auto reread = reload(); !reread) {
            m_holdsUnwrittenEdits = true;
            return Status::failure(written.kind(), written.file(), written.error() + " " + reread.error(),
                                   written.reason());
        }
        return written;
    }
    // records marked deleted stay where they were; new records follow the last one
    const size_t added = m_table->size() - batch->stored;
    if (!m_records.empty())
        for (size_t k = 0; k < added; ++k) m_records.push_back(batch->fileRecords + k);
    m_dbfRecords = m_shapes = batch->fileRecords + added;
    remember(swappedIn);
    return Status::success();
}

Status GeoDataset::unchangedSinceRead() const { return m_shxPath.empty() ? Status::success() : stillTheFilesRead(); }

Status GeoDataset::reload() {
    Status whole = readSetWhole(m_path, [&]() -> Result<bool> {
        const FileStamp read = stampOf({&m_path, &m_shxPath, &m_dbfPath});
        auto files = ShapefileFiles::check(m_path);
        if (!files) return files.status();
        m_dbfRecords = files->dbfRecords;
        m_shapes = files->shapes;
        if (auto s = loadShapefile(files.value()); !s) return s;
        remember();
        return m_stamp == read;
    });
    if (whole) m_holdsUnwrittenEdits = false;
    return whole;
}

size_t GeoDataset::committedRecordOf(const Batch& batch, FeatureId feature) const {
    return feature < batch.stored ? recordOf(feature) : batch.fileRecords + (feature - batch.stored);
}

Status GeoDataset::writeBatchFiles(const Batch& batch, FileStamp& swappedIn) {
    const std::string title = m_path.filename().string();
    // The set's lock is held from here to the end of the swap: no other
    // commit of the set changes its files between the reading below and the
    // swap. A swap of another program stopped half way is finished first: its
    // new files are the set.
    auto reserved = FreshFiles::reserve(m_path, {m_path, m_shxPath, m_dbfPath});
    if (!reserved) {
        const Status& why = reserved.status();
        // a set held too long or a wait cancelled, a folder gone or storage that cannot lock is said of the set as
        // it stands
        if (setWaitGaveUp(why) || why.kind() == ErrorKind::Missing || why.kind() == ErrorKind::FolderMissing ||
            why.kind() == ErrorKind::NoLock)
            return why;
        return Status::failure(ErrorKind::Unwritable, title, title + " cannot be written: " + reserved.error(),
                               why.reason());
    }
    auto files = ShapefileFiles::check(m_path);
    if (!files)
        return Status::failure(ErrorKind::Unwritable, title, title + " cannot be written: " + files.error(),
                               files.status().reason());
    // Another program's commit since this dataset read the set: the batch's
    // edits were made on the set before it, so they are not written over it.
    if (files->shapes != batch.fileRecords || files->dbfRecords != batch.fileRecords ||
        stampOf({&m_path, &m_shxPath, &m_dbfPath}) != m_stamp)
        return changedOnDisk(m_path);
    // nor over a record another program marked deleted meanwhile
    std::vector<size_t> rewritten;
    for (FeatureId id = 0; id < batch.stored; ++id)
        if (batch.changedShapes[id] || batch.changedFields.count(id)) rewritten.push_back(recordOf(id));
    if (dbfRecordsMarkedDeleted(m_dbfPath, rewritten)) return changedOnDisk(m_path);
    const std::vector<SwapFile> swap = reserved->files();  // removed with `reserved` unless swapped in
    // The new set starts as a copy of the files; then the records the batch
    // changed are written over their copies and the new ones added, the
    // attributes through the .dbf alone and the shapes through the .shp and
    // .shx alone, so that a record whose shape stayed keeps its stored bytes.
    for (size_t i = 0; i < 2; ++i) {
        if (auto s = copyToNewFile(swap[i].target, swap[i].fresh, title); !s) return s;
        passedSwapStep("copied " + swap[i].target.filename().string());
    }
    if (auto s = writeNewTable(batch, swap[2].target, swap[2].fresh); !s) return s;
    const bool shapesChanged =
        m_table->size() > batch.stored ||
        std::find(batch.changedShapes.begin(), batch.changedShapes.end(), true) != batch.changedShapes.end();
    if (shapesChanged)
        if (auto s = writeNewShapes(batch, swap[0].fresh, swap[1].fresh); !s) return s;

    // Taken of the new files before the lock goes with the swap: renamed into
    // place they keep their identity, size and time, and what is remembered
    // is this commit's set, never one another program put there after it.
    swappedIn = stampOf({&swap[0].fresh, &swap[1].fresh, &swap[2].fresh});
    return swapSetFiles(m_path, std::move(reserved).value());
}

Status GeoDataset::writeNewTable(const Batch& batch, const std::filesystem::path& current,
                                 const std::filesystem::path& fresh) {
    const std::string title = m_path.filename().string();
    GdalMessages messages;
    // Cells GDAL would write as they are are written here, straight into the
    // copy's bytes; the records with any other change go through GDAL.
    std::vector<size_t> throughGdal;
    auto bytes = FileBytes::read(current);
    // fields another program changed in place: the batch's values were set for the fields as read
    const auto layout = bytes ? DbfLayout::of(bytes->data(), bytes->size()) : std::nullopt;
    if (bytes && dbfFieldsOf(layout) != m_dbfFields) return changedOnDisk(m_path);
    const bool direct =
        layout && layout->columns.size() == m_table->fields().size() && m_decodes.size() == layout->columns.size();
    for (const auto& [id, changed] : batch.changedFields) {
        if (std::find(changed.begin(), changed.end(), true) == changed.end()) continue;
        const size_t at = direct ? layout->header + committedRecordOf(batch, id) * layout->recordLength : 0;
        bool written = direct && at + layout->recordLength <= bytes->size();
        std::vector<std::pair<size_t, std::string>> cells;
        for (size_t f = 0; written && f < changed.size(); ++f) {
            if (!changed[f]) continue;
            auto cell = encodeDbfCell(m_table->value(id, static_cast<int>(f)), layout->columns[f], m_decodes[f]);
            if (cell)
                cells.emplace_back(at + layout->columns[f].offset, std::move(*cell));
            else
                written = false;
        }
        if (!written) {
            throughGdal.push_back(id);
            continue;
        }
        for (const auto& [offset, cell] : cells) std::copy(cell.begin(), cell.end(), bytes->data() + offset);
    }
    if (direct) {
        if (auto s = writeNewFile(fresh, bytes->data(), bytes->size(), title); !s) return s;
    } else {
        if (auto s = copyToNewFile(current, fresh, title); !s) return s;
        throughGdal.clear();
        for (const auto& [id, changed] : batch.changedFields)
            if (std::find(changed.begin(), changed.end(), true) != changed.end()) throughGdal.push_back(id);
    }
    const size_t total = m_table->size();
    if (throughGdal.empty() && total == batch.stored) return Status::success();

    auto dbfLink = m_links->link(fresh, "n.dbf");
    if (!dbfLink) return dbfLink.status();
    GDALDatasetUniquePtr table = openOgr(dbfLink.value(), "ESRI Shapefile", true);
    OGRLayer* layer = table && table->GetLayerCount() > 0 ? table->GetLayer(0) : nullptr;
    bool ok = layer && layer->GetLayerDefn()->GetFieldCount() == static_cast<int>(m_table->fields().size());
    for (const size_t id : throughGdal) {
        if (!ok) break;
        const auto& changed = batch.changedFields.at(id);
        OGRFeatureUniquePtr record(layer->GetFeature(static_cast<GIntBig>(committedRecordOf(batch, id))));
        if (!record) {
            ok = false;
            break;
        }
        for (size_t f = 0; f < changed.size(); ++f)
            if (changed[f]) setOgrValue(*record, static_cast<int>(f), m_table->value(id, static_cast<int>(f)));
        // the writer may report a failed write only as a message: the first one ends the writing
        ok = layer->SetFeature(record.get()) == OGRERR_NONE && !messages.failed();
    }
    for (size_t id = batch.stored; ok && id < total; ++id) {
        OGRFeature record(layer->GetLayerDefn());
        for (size_t f = 0; f < m_table->fields().size(); ++f)
            setOgrValue(record, static_cast<int>(f), m_table->value(id, static_cast<int>(f)));
        ok = layer->CreateFeature(&record) == OGRERR_NONE && !messages.failed();
    }
    if (ok && layer->SyncToDisk() != OGRERR_NONE) ok = false;
    table.reset();  // what closing writes is checked too
    // a warning here is a value cut short: nothing is swapped in
    if (!ok || messages.failed() || messages.warned()) return gdalWriteFailure(title, fresh, messages);
    return Status::success();
}

Status GeoDataset::writeNewShapes(const Batch& batch, const std::filesystem::path& shp,
                                  const std::filesystem::path& shx) {
    auto shpLink = m_links->link(shp, "s.shp");
    auto shxLink = shpLink ? m_links->link(shx, "s.shx") : Result<std::filesystem::path>(shpLink.status());
    if (!shxLink) return shxLink.status();
    GdalMessages messages;
    GDALDatasetUniquePtr shapes = openOgr(shpLink.value(), "ESRI Shapefile", true);
    OGRLayer* layer = shapes && shapes->GetLayerCount() > 0 ? shapes->GetLayer(0) : nullptr;
    bool ok = layer != nullptr;
    auto* ctx = geosContext();
    const auto shapeRecord = [&](size_t id) -> OGRFeatureUniquePtr {
        OGRFeatureUniquePtr record(new OGRFeature(layer->GetLayerDefn()));
        const GEOSGeometry* g = m_table->geometry(id);
        if (g && GEOSisEmpty_r(ctx, g) != 1) {
            OGRGeometry* converted = OGRGeometryFactory::createFromGEOS(ctx, const_cast<GEOSGeometry*>(g));
            if (!converted) return nullptr;
            record->SetGeometryDirectly(converted);
        }
        return record;
    };
    for (size_t id = 0; ok && id < batch.stored; ++id) {
        if (!batch.changedShapes[id]) continue;
        OGRFeatureUniquePtr record = shapeRecord(id);
        ok = record != nullptr;
        if (ok) record->SetFID(static_cast<GIntBig>(recordOf(id)));
        if (ok) ok = layer->SetFeature(record.get()) == OGRERR_NONE && !messages.failed();
    }
    for (size_t id = batch.stored; ok && id < m_table->size(); ++id) {
        OGRFeatureUniquePtr record = shapeRecord(id);
        ok = record != nullptr && layer->CreateFeature(record.get()) == OGRERR_NONE && !messages.failed();
    }
    if (ok && layer->SyncToDisk() != OGRERR_NONE) ok = false;
    shapes.reset();  // what closing writes is checked too
    // a warning here is a shape not written: nothing is swapped in
    if (!ok || messages.failed() || messages.warned())
        return gdalWriteFailure(m_path.filename().string(), shp, messages);
    return Status::success();
}

}  // namespace land::map

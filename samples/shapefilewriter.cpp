#include "samples/shapefilewriter.h"

#include "common/gdal_drivers.h"
#include "samples/memoryfolder.h"

#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <span>

namespace land::samples {

namespace {

struct FieldSpec {
    const char* name;
    OGRFieldType type;
    int width;
    int precision;
};

constexpr FieldSpec kParcelFields[] = {
    {"SHBANDO", OFTInteger, 5, 0}, {"SHTHUA", OFTInteger, 6, 0},   {"DIENTICH", OFTReal, 12, 1},
    {"KH2003", OFTString, 10, 0},  {"DIENTICHPL", OFTReal, 12, 1}, {"XAID", OFTInteger, 6, 0},
    {"THUAID", OFTInteger, 11, 0}, {"TENCHU", OFTString, 60, 0},   {"DIACHI", OFTString, 100, 0},
    {"DIADANH", OFTString, 50, 0},
};
enum ParcelField { SHBANDO, SHTHUA, DIENTICH, KH2003, DIENTICHPL, XAID, THUAID, TENCHU, DIACHI, DIADANH };

// A MOREN parcel file: the feature number, sheet and parcel numbers as texts,
// the area and the land-use symbol, as the KORAD export reads them.
constexpr FieldSpec kMorenFields[] = {
    {"BdID", OFTInteger, 9, 0},   {"SoTo", OFTString, 6, 0},     {"SoThua", OFTString, 6, 0},
    {"DienTich", OFTReal, 12, 1}, {"LoaiDat", OFTString, 10, 0},
};

constexpr FieldSpec kHouseFields[] = {
    {"SHBANDO", OFTInteger, 5, 0},
    {"SHTHUA", OFTInteger, 6, 0},
    {"LOAINHA", OFTInteger, 2, 0},
};

Status gdalFailure(const std::string& what) {
    const char* detail = CPLGetLastErrorMsg();
    return Status::failure(what + (detail && *detail ? std::string(": ") + detail : std::string()));
}

GDALDriver* shapefileDriver() {
    land::registerGdalDrivers();
    return GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
}

// A new single-layer shapefile, built in memory and saved to its path by finish().
struct Shapefile {
    std::filesystem::path shp;
    MemoryFolder memory;
    GDALDatasetUniquePtr dataset;
    OGRLayer* layer = nullptr;  // owned by the dataset
};

Status createShapefile(OGRwkbGeometryType type, std::span<const FieldSpec> fields, Shapefile& out) {
    GDALDriver* driver = shapefileDriver();
    if (!driver) return Status::failure("GDAL has no shapefile driver");
    const auto memoryPath = out.memory.path(out.shp.filename().string());
    out.dataset.reset(driver->Create(memoryPath.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!out.dataset) return gdalFailure("cannot create " + out.shp.string());

    CPLStringList options;
    // An empty ENCODING makes the driver write the bytes as given, with a
    // code-page mark of 0 ("not known") in the .dbf header and an empty .cpg,
    // which finish() drops; TCVN3 has no code-page name that would tell a
    // reader better, and GDAL reads such a file without recoding it.
    options.SetNameValue("ENCODING", "");
    // The header's date of last update is fixed, so that the same commune
    // gives the same bytes on every day.
    options.SetNameValue("DBF_DATE_LAST_UPDATE", "2004-01-01");
    out.layer = out.dataset->CreateLayer(out.shp.stem().c_str(), nullptr, type, options.List());
    if (!out.layer) return gdalFailure("cannot create the layer of " + out.shp.string());
    for (const auto& spec : fields) {
        OGRFieldDefn field(spec.name, spec.type);
        field.SetWidth(spec.width);
        field.SetPrecision(spec.precision);
        if (out.layer->CreateField(&field) != OGRERR_NONE)
            return gdalFailure(std::string("cannot create the field ") + spec.name + " in " + out.shp.string());
    }
    return Status::success();
}

// Closes the shapefile and replaces the set on disk (with whatever .cpg or
// .prj an earlier file of that name had) by the new one.
Status finish(Shapefile& file) {
    if (file.layer->SyncToDisk() != OGRERR_NONE) return gdalFailure("cannot write " + file.shp.string());
    file.dataset.reset();
    auto cpg = file.shp.filename().replace_extension(".cpg").string();
    VSIStatBufL stat;
    if (VSIStatL(file.memory.path(cpg).c_str(), &stat) == 0 && stat.st_size == 0) file.memory.remove(cpg);
    std::error_code ignored;
    if (std::filesystem::exists(file.shp, ignored)) shapefileDriver()->Delete(file.shp.c_str());
    return file.memory.saveTo(file.shp.parent_path());
}

OGRLinearRing* linearRing(const Ring& r) {
    auto ring = std::make_unique<OGRLinearRing>();
    ring->setNumPoints(static_cast<int>(r.size()), FALSE);
    for (std::size_t i = 0; i < r.size(); ++i) ring->setPoint(static_cast<int>(i), r[i].x, r[i].y);
    return ring.release();
}

// The geometry of a parcel: a polygon of its ring and holes, or a multipolygon
// when it lies in several parts.
std::unique_ptr<OGRGeometry> parcelPolygon(const Parcel& p) {
    auto polygon = std::make_unique<OGRPolygon>();
    polygon->addRingDirectly(linearRing(p.ring));
    for (const auto& h : p.holes) polygon->addRingDirectly(linearRing(h));
    if (p.parts.empty()) return polygon;
    auto multi = std::make_unique<OGRMultiPolygon>();
    multi->addGeometryDirectly(polygon.release());
    for (const auto& part : p.parts) {
        auto other = std::make_unique<OGRPolygon>();
        other->addRingDirectly(linearRing(part));
        multi->addGeometryDirectly(other.release());
    }
    return multi;
}

}  // namespace

Status writeMorenParcelShapefile(const std::vector<Parcel>& parcels, const std::filesystem::path& shp) {
    Shapefile file{shp, {}, {}, nullptr};
    if (auto status = createShapefile(wkbPolygon, kMorenFields, file); !status) return status;
    OGRFeature feature(file.layer->GetLayerDefn());
    int bdId = 0;
    for (const auto& p : parcels) {
        feature.SetGeometryDirectly(parcelPolygon(p).release());
        feature.SetFID(OGRNullFID);
        feature.SetField(0, ++bdId);
        feature.SetField(1, std::to_string(p.sheet).c_str());
        feature.SetField(2, std::to_string(p.number).c_str());
        feature.SetField(3, p.area);
        feature.SetField(4, p.landUse.c_str());
        if (file.layer->CreateFeature(&feature) != OGRERR_NONE)
            return gdalFailure("cannot write a parcel into " + shp.string());
    }
    return finish(file);
}

Status writeParcelShapefile(const std::vector<Parcel>& parcels, int xaId, const std::filesystem::path& shp) {
    Shapefile file{shp, {}, {}, nullptr};
    if (auto status = createShapefile(wkbPolygon, kParcelFields, file); !status) return status;
    OGRFeature feature(file.layer->GetLayerDefn());
    for (const auto& p : parcels) {
        feature.SetGeometryDirectly(parcelPolygon(p).release());
        feature.SetFID(OGRNullFID);
        feature.SetField(SHBANDO, p.sheet);
        feature.SetField(SHTHUA, p.number);
        feature.SetField(DIENTICH, p.area);
        feature.SetField(KH2003, p.landUse.c_str());
        feature.SetField(DIENTICHPL, p.legalArea);
        feature.SetField(XAID, xaId);
        feature.SetField(THUAID, p.key);
        feature.SetField(TENCHU, p.owner.c_str());
        feature.SetField(DIACHI, p.address.c_str());
        feature.SetField(DIADANH, p.place.c_str());
        if (file.layer->CreateFeature(&feature) != OGRERR_NONE)
            return gdalFailure("cannot write a parcel into " + shp.string());
    }
    return finish(file);
}

Status writeHouseShapefile(const std::vector<House>& houses, const std::filesystem::path& shp) {
    Shapefile file{shp, {}, {}, nullptr};
    if (auto status = createShapefile(wkbPoint, kHouseFields, file); !status) return status;
    OGRFeature feature(file.layer->GetLayerDefn());
    for (const auto& h : houses) {
        feature.SetGeometryDirectly(std::make_unique<OGRPoint>(h.at.x, h.at.y).release());
        feature.SetFID(OGRNullFID);
        feature.SetField(0, 0);
        feature.SetField(1, 0);
        feature.SetField(2, h.kind);
        if (file.layer->CreateFeature(&feature) != OGRERR_NONE)
            return gdalFailure("cannot write a house into " + shp.string());
    }
    return finish(file);
}

}  // namespace land::samples

/*
 * Writes a commune's parcels as four polygon shapefiles for the parcel batch tools. writeToolFiles
 * measures the commune's east–west extent and sorts every parcel into four lists of Placed
 * entries: agricultural, residential, the commune as it is, and a copy shifted east as a
 * neighbour. Each list goes to writeFile, which makes a fresh layer with the kFields schema, moves
 * and scales each ring about the parcel's centroid, and sets the attributes by position. The
 * fields are set by index, so the order of kFields and of the SetField calls must stay the same.
 * Each Placed points into commune.parcels, so the commune must stay alive while the files are
 * written.
 */
#include "samples/toolfiles.h"

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "common/gdal_drivers.h"

namespace land::samples {

namespace {

// One attribute column: its width and precision go to the shapefile's field definition unchanged.
struct FieldSpec {
    const char* name;
    OGRFieldType type;
    int width;
    int precision;
};

// Field indices follow this order, and writeFile fills them by counting up from 0, so reordering,
// adding or removing an entry here needs the same change to the SetField sequence.
constexpr FieldSpec kFields[] = {
    {"ID", OFTInteger, 10, 0},      {"THUAID", OFTInteger, 11, 0},   {"XAID", OFTInteger, 6, 0},
    {"SHBANDO", OFTInteger, 5, 0},  {"SHTHUA", OFTInteger, 6, 0},    {"DIENTICH", OFTReal, 12, 1},
    {"DIENTICHPL", OFTReal, 12, 1}, {"MALOAIDAT", OFTString, 10, 0}, {"KHLOAIDAT", OFTString, 10, 0},
    {"DIADANH", OFTString, 50, 0},  {"DTSD", OFTReal, 12, 1},        {"TENCHU", OFTString, 60, 0},
    {"DIACHI", OFTString, 100, 0},
};

// The first three characters of the land-use code decide which list a parcel goes to.
bool residential(const Parcel& p) { return p.landUse.starts_with("ONT") || p.landUse.starts_with("ODT"); }

// A parcel as one of the tools' files holds it: its ring moved, scaled about
// its centroid, its sheet and feature number given.
struct Placed {
    // Points into the commune's parcel vector, which must outlive the write.
    const Parcel* parcel;
    int id;
    int sheet;
    // The factor applied about the centroid: 1.0 keeps the ring, above 1 enlarges it.
    double scale;
    // Added to x only, after scaling; y is never shifted.
    double dx;
};

// Any failure returns at once, leaving a partly written file on disk.
Status writeFile(const std::filesystem::path& shp, int xaId, const std::vector<Placed>& parcels) {
    land::registerGdalDrivers();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (!driver) return Status::failure("GDAL has no shapefile driver");
    std::error_code ignored;
    // Deleting through the driver removes the shapefile's companion files too, so Create starts
    // from nothing; a failed existence check counts as "not there".
    if (std::filesystem::exists(shp, ignored)) driver->Delete(shp.c_str());
    GDALDatasetUniquePtr dataset(driver->Create(shp.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!dataset) return Status::failure("cannot create " + shp.string() + ": " + CPLGetLastErrorMsg());
    CPLStringList options;
    options.SetNameValue("ENCODING", "");  // TCVN3 bytes as they are
    options.SetNameValue("DBF_DATE_LAST_UPDATE", "2004-01-01");
    OGRLayer* layer = dataset->CreateLayer(shp.stem().c_str(), nullptr, wkbPolygon, options.List());
    if (!layer) return Status::failure("cannot create the layer of " + shp.string());
    for (const auto& spec : kFields) {
        OGRFieldDefn field(spec.name, spec.type);
        field.SetWidth(spec.width);
        field.SetPrecision(spec.precision);
        if (layer->CreateField(&field) != OGRERR_NONE)
            return Status::failure(std::string("cannot create the field ") + spec.name + " in " + shp.string());
    }
    // One feature object is reused for every parcel; its geometry and fields are overwritten on
    // each pass.
    OGRFeature feature(layer->GetLayerDefn());
    for (const auto& placed : parcels) {
        const Parcel& p = *placed.parcel;
        const Point c = centroid(p.ring);
        // every ring of the parcel (outline, enclaves, further parts) moved and scaled alike
        auto placeRing = [&](const Ring& from) {
            auto ring = std::make_unique<OGRLinearRing>();
            // Sizes the ring once so setPoint writes in place; FALSE skips the z coordinates.
            ring->setNumPoints(static_cast<int>(from.size()), FALSE);
            for (std::size_t i = 0; i < from.size(); ++i)
                ring->setPoint(static_cast<int>(i), c.x + (from[i].x - c.x) * placed.scale + placed.dx,
                               c.y + (from[i].y - c.y) * placed.scale);
            return ring;
        };
        auto polygon = std::make_unique<OGRPolygon>();
        // addRingDirectly takes ownership, hence release; the first ring added is the exterior,
        // the rest are holes.
        polygon->addRingDirectly(placeRing(p.ring).release());
        for (const auto& hole : p.holes) polygon->addRingDirectly(placeRing(hole).release());
        // A parcel without extra parts is a plain polygon. Otherwise it becomes a multipolygon
        // whose first member carries the outline and enclaves, and whose other parts are written
        // without holes.
        if (p.parts.empty()) {
            // SetGeometryDirectly takes ownership and frees the previous parcel's geometry.
            feature.SetGeometryDirectly(polygon.release());
        } else {
            auto multi = std::make_unique<OGRMultiPolygon>();
            multi->addGeometryDirectly(polygon.release());
            for (const auto& part : p.parts) {
                auto piece = std::make_unique<OGRPolygon>();
                piece->addRingDirectly(placeRing(part).release());
                multi->addGeometryDirectly(piece.release());
            }
            feature.SetGeometryDirectly(multi.release());
        }
        // Clears the FID left by the previous CreateFeature so that the layer assigns a new one.
        feature.SetFID(OGRNullFID);
        int i = 0;
        // Positions 0–12 in kFields order. DIENTICH and DTSD both receive p.area.
        feature.SetField(i++, placed.id);
        feature.SetField(i++, p.key);
        feature.SetField(i++, xaId);
        feature.SetField(i++, placed.sheet);
        feature.SetField(i++, p.number);
        feature.SetField(i++, p.area);
        feature.SetField(i++, p.legalArea);
        // substr(0, 3) returns the whole code when it is shorter than three characters.
        feature.SetField(i++, p.landUse.substr(0, 3).c_str());
        feature.SetField(i++, p.landUse.c_str());
        feature.SetField(i++, p.place.c_str());
        feature.SetField(i++, p.area);
        feature.SetField(i++, p.owner.c_str());
        feature.SetField(i++, p.address.c_str());
        if (layer->CreateFeature(&feature) != OGRERR_NONE)
            return Status::failure("cannot write a parcel into " + shp.string());
    }
    // SyncToDisk is checked explicitly because closing the dataset reports no error.
    if (layer->SyncToDisk() != OGRERR_NONE) return Status::failure("cannot write " + shp.string());
    // Closes the dataset before the .cpg is removed, so no later write can put it back.
    dataset.reset();
    // Drops the code-page file; any error in removing it is ignored.
    std::filesystem::remove(std::filesystem::path(shp).replace_extension(".cpg"), ignored);
    return Status::success();
}

}  // namespace

// Files are written in the order listed in files; the first failure stops the rest, and files
// already written stay.
Status writeToolFiles(const Commune& commune, const std::filesystem::path& dir) {
    std::vector<Placed> agricultural, homes, first, second;
    // Starts at opposite infinities so the first vertex sets both bounds.
    double east = -std::numeric_limits<double>::infinity();
    double west = std::numeric_limits<double>::infinity();
    for (const auto& p : commune.parcels)
        for (const auto& pt : p.ring) {
            east = std::max(east, pt.x);
            west = std::min(west, pt.x);
        }
    // the neighbour lies east, its western strip of 30 m over the first commune's eastern edge
    const double shift = east - west - 30.0;
    int id = 0;
    for (const auto& p : commune.parcels) {
        // IDs count from 1 in parcel order and are the same in the first three files.
        ++id;
        (residential(p) ? homes : agricultural).push_back({&p, id, p.sheet, residential(p) ? 1.04 : 1.0, 0.0});
        first.push_back({&p, id, p.sheet, 1.0, 0.0});
        // The neighbour's IDs and sheets are offset so they cannot clash with the first commune's:
        // parcel 7 on sheet 3 becomes 100007 on sheet 103.
        second.push_back({&p, 100000 + id, p.sheet + 100, 1.0, shift});
    }
    const std::pair<const char*, const std::vector<Placed>*> files[] = {{kAgriculturalFile, &agricultural},
                                                                        {kResidentialFile, &homes},
                                                                        {kCommune1File, &first},
                                                                        {kCommune2File, &second}};
    for (const auto& [name, parcels] : files)
        if (auto status = writeFile(dir / name, name == kCommune2File ? commune.xaId + 1 : commune.xaId, *parcels);
            !status)
            return status;
    return Status::success();
}

}  // namespace land::samples

/*
 * Writes parcels into DGN drawings through GDAL. writeDrawing creates the design file inside a
 * MemoryFolder, with an origin taken from the lowest coordinates of all the rings, and hands a
 * fill callback one reusable feature and a write function for the single layer. It then closes the
 * dataset and saves the folder into the target's directory. writeBoundaryDrawing fills it with
 * each distinct boundary segment as a two-point line, and writeSheetDrawing fills it with a
 * polygon per parcel and per extra part, each followed by a text point for the number.
 */
#include "samples/dgnwriter.h"

#include "common/gdal_drivers.h"
#include "samples/geometry.h"
#include "samples/memoryfolder.h"

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace land::samples {

namespace {

// Boundaries and parcel shapes share this level, and parcel numbers go on the next one, so a
// reader can tell them apart by the Level field.
constexpr int kBoundaryLevel = 10;
constexpr int kNumberLevel = 20;

// The rings a drawing of the parcels holds: outer rings, holes and parts.
std::vector<const Ring*> ringsOf(const std::vector<Parcel>& parcels) {
    std::vector<const Ring*> rings;
    rings.reserve(parcels.size());
    for (const auto& p : parcels) {
        rings.push_back(&p.ring);
        for (const auto& h : p.holes) rings.push_back(&h);
        for (const auto& part : p.parts) rings.push_back(&part);
    }
    return rings;
}

// Creates a drawing of `rings` in memory, lets `fill` write its elements into
// its one layer, and saves it as `dgn`.
template <typename Fill>
Status writeDrawing(const std::vector<const Ring*>& rings, const std::filesystem::path& dgn, Fill fill) {
    land::registerGdalDrivers();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("DGN");
    if (!driver) return Status::failure("GDAL has no DGN driver");
    // These are the lowest x and y over every point of every ring, used only to place the origin.
    double minX = std::numeric_limits<double>::max(), minY = minX;
    for (const Ring* r : rings) {
        for (const auto& pt : *r) {
            minX = std::min(minX, pt.x);
            minY = std::min(minY, pt.y);
        }
    }
    // With no rings the minima would stay at the largest double; zero keeps the origin defined.
    if (rings.empty()) minX = minY = 0;

    CPLStringList options;
    // Design-file coordinates are 32-bit integers: metres with millimetre
    // resolution, counted from the commune's south-west corner, keep the grid's
    // large coordinates in range. The driver adds ORIGIN to a coordinate before
    // storing it (and subtracts it on reading), so the corner goes in negated.
    options.SetNameValue("MASTER_UNIT_NAME", "m");
    options.SetNameValue("SUB_UNIT_NAME", "mm");
    options.SetNameValue("SUB_UNITS_PER_MASTER_UNIT", "1000");
    options.SetNameValue("UOR_PER_SUB_UNIT", "1");
    // For minX 583214.7, floor(583.2147)*1000 is 583000, so ORIGIN gets -583000 and that point is
    // stored 214.7 m, that is 214700 units of one millimetre, from the origin.
    options.SetNameValue("ORIGIN", (std::to_string(-std::floor(minX / 1000) * 1000) + "," +
                                    std::to_string(-std::floor(minY / 1000) * 1000) + ",0")
                                       .c_str());
    const MemoryFolder memory;
    const auto memoryPath = memory.path(dgn.filename().string());
    // Zero size and GDT_Unknown make a vector-only dataset.
    GDALDatasetUniquePtr dataset(driver->Create(memoryPath.c_str(), 0, 0, 0, GDT_Unknown, options.List()));
    if (!dataset) return Status::failure("cannot create " + dgn.string() + ": " + CPLGetLastErrorMsg());
    OGRLayer* layer = dataset->CreateLayer("elements", nullptr, wkbUnknown, nullptr);
    if (!layer) return Status::failure("cannot create the elements of " + dgn.string() + ": " + CPLGetLastErrorMsg());
    // One feature serves every element: write gives it a new geometry each time and resets the
    // FID, so CreateFeature assigns a fresh id rather than the previous one.
    OGRFeature feature(layer->GetLayerDefn());
    const auto write = [&](OGRGeometry* geometry, const char* what) {
        feature.SetGeometryDirectly(geometry);
        feature.SetFID(OGRNullFID);
        if (layer->CreateFeature(&feature) != OGRERR_NONE)
            return Status::failure(std::string("cannot write ") + what + " into " + dgn.string() + ": " +
                                   CPLGetLastErrorMsg());
        return Status::success();
    };
    // A failed write returns here, before saveTo, so nothing is copied out of the memory folder.
    if (auto status = fill(feature, write); !status) return status;
    // The dataset is closed first so the driver has finished the file before the folder is saved.
    dataset.reset();
    return memory.saveTo(dgn.parent_path());
}

// The ring already repeats its first point, so the copy is closed without adding a point.
std::unique_ptr<OGRLinearRing> ogrRing(const Ring& ring) {
    auto r = std::make_unique<OGRLinearRing>();
    r->setNumPoints(static_cast<int>(ring.size()));
    for (size_t i = 0; i < ring.size(); ++i) r->setPoint(static_cast<int>(i), ring[i].x, ring[i].y);
    return r;
}

}  // namespace

Status writeBoundaryDrawing(const std::vector<Parcel>& parcels, const std::filesystem::path& dgn) {
    // The rings are kept in a local because writeDrawing reads them for the origin and fill reads
    // them again for the edges.
    const auto rings = ringsOf(parcels);
    return writeDrawing(rings, dgn, [&](OGRFeature& feature, const auto& write) {
        // All boundaries on one level, as a surveyor's drawing keeps them.
        feature.SetField("Level", kBoundaryLevel);
        // distinctEdges matches end points bit for bit, so a boundary shared by two parcels with
        // identical corners becomes one line.
        for (const auto& edge : distinctEdges(rings)) {
            auto line = std::make_unique<OGRLineString>();
            line->addPoint(edge.a.x, edge.a.y);
            line->addPoint(edge.b.x, edge.b.y);
            if (auto status = write(line.release(), "a boundary"); !status) return status;
        }
        return Status::success();
    });
}

Status writeSheetDrawing(const std::vector<Parcel>& parcels, const std::filesystem::path& dgn) {
    return writeDrawing(ringsOf(parcels), dgn, [&](OGRFeature& feature, const auto& write) {
        for (const auto& p : parcels) {
            // Level and Text are reset for every parcel because the previous parcel's number left
            // level 20 and a Text on the shared feature.
            feature.SetField("Level", kBoundaryLevel);
            feature.UnsetField(feature.GetFieldIndex("Text"));
            auto polygon = std::make_unique<OGRPolygon>();
            polygon->addRingDirectly(ogrRing(p.ring).release());
            for (const auto& h : p.holes) polygon->addRingDirectly(ogrRing(h).release());
            if (auto status = write(polygon.release(), "a parcel"); !status) return status;
            // Each further part goes in as a polygon of its own, after the main one.
            for (const auto& part : p.parts) {
                auto piece = std::make_unique<OGRPolygon>();
                piece->addRingDirectly(ogrRing(part).release());
                if (auto status = write(piece.release(), "a parcel"); !status) return status;
            }
            // the number inside the parcel, clear of its holes
            const Point at = centroid(p.core.empty() ? p.ring : p.core);
            feature.SetField("Level", kNumberLevel);
            feature.SetField("Text", std::to_string(p.number).c_str());
            if (auto status = write(new OGRPoint(at.x, at.y), "a parcel number"); !status) return status;
        }
        return Status::success();
    });
}

}  // namespace land::samples

#include "samples/dgnwriter.h"

#include "samples/memoryfolder.h"

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace land::samples {

namespace {

constexpr int kBoundaryLevel = 10;

} // namespace

Status writeBoundaryDrawing(const std::vector<Parcel>& parcels, const std::filesystem::path& dgn)
{
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("DGN");
    if (!driver)
        return Status::failure("GDAL has no DGN driver");
    std::vector<const Ring*> rings;
    rings.reserve(parcels.size());
    double minX = std::numeric_limits<double>::max(), minY = minX;
    for (const auto& p : parcels) {
        rings.push_back(&p.ring);
        for (const auto& h : p.holes)
            rings.push_back(&h);
        for (const auto& part : p.parts)
            rings.push_back(&part);
    }
    for (const Ring* r : rings) {
        for (const auto& pt : *r) {
            minX = std::min(minX, pt.x);
            minY = std::min(minY, pt.y);
        }
    }
    if (rings.empty())
        minX = minY = 0;

    CPLStringList options;
    // Design-file coordinates are 32-bit integers: metres with millimetre
    // resolution, counted from the commune's south-west corner, keep the grid's
    // large coordinates in range. The driver adds ORIGIN to a coordinate before
    // storing it (and subtracts it on reading), so the corner goes in negated.
    options.SetNameValue("MASTER_UNIT_NAME", "m");
    options.SetNameValue("SUB_UNIT_NAME", "mm");
    options.SetNameValue("SUB_UNITS_PER_MASTER_UNIT", "1000");
    options.SetNameValue("UOR_PER_SUB_UNIT", "1");
    options.SetNameValue("ORIGIN", (std::to_string(-std::floor(minX / 1000) * 1000) + ","
                                    + std::to_string(-std::floor(minY / 1000) * 1000) + ",0").c_str());
    const MemoryFolder memory;
    const auto memoryPath = memory.path(dgn.filename().string());
    GDALDatasetUniquePtr dataset(driver->Create(memoryPath.c_str(), 0, 0, 0, GDT_Unknown, options.List()));
    if (!dataset)
        return Status::failure("cannot create " + dgn.string() + ": " + CPLGetLastErrorMsg());
    OGRLayer* layer = dataset->CreateLayer("elements", nullptr, wkbLineString, nullptr);
    if (!layer)
        return Status::failure("cannot create the elements of " + dgn.string() + ": " + CPLGetLastErrorMsg());
    OGRFeature feature(layer->GetLayerDefn());
    // All boundaries on one level, as a surveyor's drawing keeps them.
    feature.SetField("Level", kBoundaryLevel);
    for (const auto& edge : distinctEdges(rings)) {
        auto line = std::make_unique<OGRLineString>();
        line->addPoint(edge.a.x, edge.a.y);
        line->addPoint(edge.b.x, edge.b.y);
        feature.SetGeometryDirectly(line.release());
        feature.SetFID(OGRNullFID);
        if (layer->CreateFeature(&feature) != OGRERR_NONE)
            return Status::failure("cannot write a boundary into " + dgn.string() + ": " + CPLGetLastErrorMsg());
    }
    dataset.reset();
    return memory.saveTo(dgn.parent_path());
}

} // namespace land::samples

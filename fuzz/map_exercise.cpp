#include "fuzz/map_exercise.h"

#include <cmath>
#include <string>
#include <variant>

#include "common/map/data/map_layer.h"
#include "common/map/data/recordset.h"
#include "fuzz/checks.h"

namespace land::fuzz {

namespace {

// Keeps the optimiser from dropping a read whose result is not used.
void use(double value) {
    volatile double sink = value;
    (void)sink;
}

// The overlays and searches of the programs: the common part (Plotclash), the
// cut of one shape out of another (Parcelclash), and the layer searches of the
// overlap checks, the identify tool and Housetag.
void overlay(const map::Shape& shape, const map::MapLayer& layer) {
    const map::Rectangle e = shape.Extent();
    const map::Point c = e.Center();
    if (!std::isfinite(c.X) || !std::isfinite(c.Y)) return;
    const double w = std::isfinite(e.Width()) ? e.Width() / 2 : 1;
    const double h = std::isfinite(e.Height()) ? e.Height() / 2 : 1;
    const map::Shape box(map::Rectangle{c.X - w / 2, c.X + w / 2, c.Y + h / 2, c.Y - h / 2});
    if (auto common = shape.Intersect(box); common.ok() && common.value()) use(common.value()->Area());
    if (auto cut = shape.CutOut(box); cut.ok() && cut.value()) use(cut.value()->area + cut.value()->rest.Area());
    for (const int method : {map::moEdgeTouchOrAreaIntersect, map::moContainedBy, map::moExtentOverlap})
        if (auto found = layer.SearchShape(box, method); found.ok()) use(found.value()->Count());
    if (auto found = layer.SearchShape(map::Shape(c), map::moPointInPolygon); found.ok()) use(found.value()->Count());
}

}  // namespace

void exerciseDataset(const std::shared_ptr<map::GeoDataset>& dataset) {
    const map::Rectangle extent = dataset->extent();
    use(extent.Width() + extent.Height());
    const map::MapLayer layer(dataset);
    map::Recordset records(dataset);
    auto fields = records.Fields();
    const int count = fields.Count();
    // A bounded number of records: the point is every code path, not every record.
    int visited = 0;
    for (records.MoveFirst(); !records.Eof() && visited < 64; records.MoveNext(), ++visited) {
        for (int i = 0; i < count; ++i) {
            const map::Field field = fields.Item(i);
            const std::string text = field.ValueAsString();
            // A number shows as text that reads back as itself (to 15 digits).
            const map::Value value = field.Value();
            if (const auto* number = std::get_if<double>(&value.raw()))
                checkNumberText("a field's number as text", *number, text);
        }
        const map::Shape shape = records.shape();
        if (shape.isNull()) continue;
        use(shape.Area() + shape.Length() + shape.Centroid().X);
        // Not toWkt: it serves messages of tests only, and GEOS 3.11.1's WKT
        // writer overruns a stack buffer on very large coordinates.
        overlay(shape, layer);
    }
    const map::TableDesc desc = records.TableDesc();
    for (int i = 0; i < desc.FieldCount(); ++i) {
        if (desc.FieldType(i) == map::moString) continue;
        if (auto stats = records.CalculateStatistics(desc.FieldName(i)); stats.ok()) use(stats->Sum);
    }
}

}  // namespace land::fuzz

// GEOS 3.11 leaks a few KB inside its overlay of damaged, near-degenerate
// polygons (SnappingNoder::snapVertices), which Intersect and Difference reach
// through GEOS's snapping fallback. The leak is GEOS's own, not ours to mend:
// leak detection is off for allocations made under that function only.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:geos::noding::snap::SnappingNoder::snapVertices\n";
}

#include "fuzz/map_exercise.h"

#include <cmath>
#include <string>
#include <variant>

#include "common/map/data/recordset.h"
#include "fuzz/checks.h"

namespace land::fuzz {

namespace {

// Keeps the optimiser from dropping a read whose result is not used.
void use(double value) {
    volatile double sink = value;
    (void)sink;
}

void overlay(const map::Shape& shape) {
    const map::Rectangle e = shape.Extent();
    const map::Point c = e.Center();
    if (!std::isfinite(c.X) || !std::isfinite(c.Y)) return;
    const double w = std::isfinite(e.Width()) ? e.Width() / 2 : 1;
    const double h = std::isfinite(e.Height()) ? e.Height() / 2 : 1;
    const map::Shape box(map::Rectangle{c.X - w / 2, c.X + w / 2, c.Y + h / 2, c.Y - h / 2});
    if (auto common = shape.Intersect(box); common.ok() && common.value()) use(common.value()->Area());
    if (auto rest = shape.Difference(box); rest.ok()) use(rest->Area());
    use(shape.Intersects(box) ? 1 : 0);
}

}  // namespace

void exerciseDataset(const std::shared_ptr<map::GeoDataset>& dataset) {
    const map::Rectangle extent = dataset->extent();
    use(extent.Width() + extent.Height());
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
        overlay(shape);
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

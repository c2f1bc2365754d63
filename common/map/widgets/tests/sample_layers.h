#pragma once
// The sample commune's parcels as a map layer, and the renderers a user puts
// on it, for the drawing benchmarks and the pictures of each renderer.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/map/draw/class_breaks_renderer.h"
#include "common/map/draw/label_placer.h"
#include "common/map/draw/label_renderer.h"
#include "common/map/data/map_layer.h"
#include "common/map/draw/value_map_renderer.h"
#include "samples/samplecommune.h"

namespace land::map::testing {

// Writes a commune of `parcels` parcels into `dir` and opens its parcels.shp
// as a layer named "parcels"; null on failure (the message in *error).
inline std::shared_ptr<MapLayer> sampleParcels(int parcels, const std::filesystem::path& dir, std::string* error) {
    samples::CommuneOptions options;
    options.parcels = parcels;
    options.seed = 1;
    const auto status = samples::writeCommune(options, dir.string());
    if (!status.ok()) {
        if (error) *error = status.error();
        return nullptr;
    }
    auto dataset = GeoDataset::openShapefile(dir / samples::kParcelsFile);
    if (!dataset) {
        if (error) *error = dataset.error();
        return nullptr;
    }
    auto layer = std::make_shared<MapLayer>(dataset.value());
    layer->Name = "parcels";
    return layer;
}

// The unique values of a field, one symbol each, black outlines.
inline std::shared_ptr<ValueMapRenderer> uniqueValues(const FeatureTable& table, const std::string& field) {
    auto r = std::make_shared<ValueMapRenderer>();
    r->Field = field;
    std::vector<std::string> values;
    if (const auto f = table.fieldIndex(field)) {
        std::unordered_set<std::string> seen;
        for (size_t i = 0; i < table.size(); ++i) {
            std::string v = table.value(i, *f).toString();
            if (seen.insert(v).second) values.push_back(std::move(v));
        }
    }
    r->setValueCount(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        r->setValue(static_cast<int>(i), values[i]);
        r->Symbol(static_cast<int>(i)).OutlineColor = moBlack;
    }
    return r;
}

// Non-overlapping labels of SHTHUA on every parcel that has room, `height`
// map units high, without drawing the parcels.
inline std::shared_ptr<LabelPlacer> parcelNumbers(double height) {
    auto p = std::make_shared<LabelPlacer>();
    p->Field = "SHTHUA";
    p->DefaultSymbol.Height = height;
    p->DefaultSymbol.Font.Name = "DejaVu Sans";
    p->DrawBackground = false;
    p->AllowDuplicates = true;  // parcel numbers repeat from sheet to sheet
    return p;
}

}  // namespace land::map::testing

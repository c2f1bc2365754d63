#pragma once
// Draws features in classes of their Z values (elevation).

#include <optional>

#include "common/map/draw/breaks_renderer.h"
#include "common/map/data/geos.h"

namespace land::map {

// How one Z value is taken from the vertices of a feature.
enum ZValueCalculation : int { moZMaximum = 0, moZMinimum = 1, moZMean = 2 };

class ZRenderer : public BreaksRenderer {
public:
    int ValueCalculation = moZMaximum;

    std::string_view TypeName() const override { return "ZRenderer"; }

    // Features without Z values get -1.
    std::vector<int> classify(const FeatureTable& table) const override;
};

// The highest, lowest or mean Z of a geometry's vertices; nothing for a
// geometry without Z (or null, or empty).
std::optional<double> featureZ(const GEOSGeometry* geometry, int calculation);

}  // namespace land::map

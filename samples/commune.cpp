#include "samples/commune.h"

#include "samples/digitise.h"
#include "samples/landuse.h"
#include "samples/namebook.h"
#include "samples/random.h"
#include "samples/reshape.h"
#include "samples/voronoi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <tuple>

namespace land::samples {

namespace {

// Mean distance between parcel sites: parcels of some 680 m², as in the rice
// land and hamlets of a northern commune.
constexpr double kSpacing = 26.0;
// Sites are jittered within their grid square by at most this share of it, so
// they stay distinct and the parcels stay reasonably shaped.
constexpr double kJitter = 0.4;
// Map sheets are square tiles of the projected grid.
constexpr double kSheetSize = 500.0;
// Hamlets lie on a coarse grid, not every square holding one.
constexpr double kVillageSpacing = 700.0;
// Field names cover blocks of this size.
constexpr double kFieldBlock = 350.0;
// A commune whose outline comes out with a hole or a pinch is drawn anew.
constexpr int kOutlineAttempts = 16;

double round1(double v) { return std::round(v * 10) / 10; }

// A commune outline: a star-shaped region whose radius wanders with the angle.
class Outline {
public:
    explicit Outline(Random& random) {
        for (auto& h : m_harmonics) h = {random.uniform(0.02, 0.07), random.uniform(0, 2 * std::numbers::pi)};
    }

    double radius(double theta) const {
        double r = 1;
        int k = 2;
        for (const auto& [amplitude, phase] : m_harmonics) r += amplitude * std::cos(k++ * theta + phase);
        return r;
    }
    double maxRadius() const { return 1 + spread(); }
    double minRadius() const { return 1 - spread(); }

    // The area of the region of unit scale.
    double area() const {
        constexpr int kSteps = 1024;
        double sum = 0;
        for (int i = 0; i < kSteps; ++i) {
            const double r = radius(2 * std::numbers::pi * i / kSteps);
            sum += r * r;
        }
        return sum / 2 * (2 * std::numbers::pi / kSteps);
    }

private:
    double spread() const {
        double s = 0;
        for (const auto& h : m_harmonics) s += h.first;
        return s;
    }

    std::array<std::pair<double, double>, 5> m_harmonics;
};

// The cells, some `spacing` metres apart, of the n sites of a jittered grid
// that lie deepest inside an outline around the centre, in one Voronoi diagram. Sites in a ring outside
// them take part in the diagram so that the outer parcels are bounded by
// neighbours, not by the diagram's frame.
Status tessellate(int n, double spacing, Random& random, Point centre, std::vector<Ring>& cells) {
    const Outline outline(random);
    const double scale = std::sqrt(n * spacing * spacing / outline.area());
    const double half = scale * outline.maxRadius() * 1.08 + 5 * spacing;
    const int side = static_cast<int>(std::ceil(2 * half / spacing));

    struct Candidate {
        Point at;
        double depth;  // distance from the centre relative to the outline
    };
    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<std::size_t>(side) * side);
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const double u = random.uniform(-kJitter, kJitter);
            const double v = random.uniform(-kJitter, kJitter);
            const double dx = -half + (i + 0.5 + u) * spacing;
            const double dy = -half + (j + 0.5 + v) * spacing;
            const double depth = std::hypot(dx, dy) / (scale * outline.radius(std::atan2(dy, dx)));
            candidates.push_back({{centre.x + dx, centre.y + dy}, depth});
        }
    }
    std::vector<std::uint32_t> order(candidates.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::tie(candidates[a].depth, a) < std::tie(candidates[b].depth, b);
    });

    const double limit =
        candidates[order[static_cast<std::size_t>(n) - 1]].depth + 4 * spacing / (scale * outline.minRadius());
    std::vector<Point> sites;
    for (auto i : order) {
        if (sites.size() >= static_cast<std::size_t>(n) && candidates[i].depth > limit) break;
        sites.push_back(candidates[i].at);
    }
    if (auto status = voronoiCells(sites, 2 * spacing, cells); !status) return status;
    cells.resize(static_cast<std::size_t>(n));
    return Status::success();
}

bool tilesOnePiece(const std::vector<Ring>& cells) {
    std::vector<const Ring*> rings;
    rings.reserve(cells.size());
    for (const auto& c : cells) rings.push_back(&c);
    return hasSimpleOutline(distinctEdges(rings));
}

// Random numbers tied to a square of a coarse grid, so that hamlets and field
// names are the same whichever parcel asks about them.
Random squareRandom(std::uint64_t base, std::int64_t i, std::int64_t j) {
    Random r(base ^ (static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL) ^
             (static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4FULL));
    r.next();
    return r;
}

// Hamlets and field names of the commune's land.
class Settlement {
public:
    Settlement(std::uint64_t base, const NameBook& names) : m_base(base), m_names(names) {}

    struct Spot {
        bool inVillage = false;
        std::size_t hamlet = 0;  // the nearest hamlet, for addresses
        std::string place;       // DIADANH
    };

    Spot at(Point p) const {
        Spot spot;
        const auto vi = static_cast<std::int64_t>(std::floor(p.x / kVillageSpacing));
        const auto vj = static_cast<std::int64_t>(std::floor(p.y / kVillageSpacing));
        double nearest = std::numeric_limits<double>::max();
        bool any = false;
        for (auto j = vj - 1; j <= vj + 1; ++j) {
            for (auto i = vi - 1; i <= vi + 1; ++i) {
                Random r = squareRandom(m_base, i, j);
                const bool present = r.chance(0.6);
                const double cx = (i + 0.5 + r.uniform(-0.25, 0.25)) * kVillageSpacing;
                const double cy = (j + 0.5 + r.uniform(-0.25, 0.25)) * kVillageSpacing;
                const double radius = r.uniform(120, 260);
                const auto hamlet = r.below(static_cast<std::uint32_t>(m_names.hamletCount()));
                const double d = std::hypot(p.x - cx, p.y - cy);
                if (!present || d >= nearest) continue;
                any = true;
                nearest = d;
                spot.hamlet = hamlet;
                spot.inVillage = d < radius;
            }
        }
        if (!any) spot.hamlet = squareRandom(m_base, vi, vj).below(static_cast<std::uint32_t>(m_names.hamletCount()));
        if (spot.inVillage) {
            spot.place = m_names.hamlet(spot.hamlet);
        } else {
            const auto fi = static_cast<std::int64_t>(std::floor(p.x / kFieldBlock));
            const auto fj = static_cast<std::int64_t>(std::floor(p.y / kFieldBlock));
            spot.place =
                m_names.field(squareRandom(~m_base, fi, fj).below(static_cast<std::uint32_t>(m_names.fieldCount())));
        }
        return spot;
    }

private:
    std::uint64_t m_base;
    const NameBook& m_names;
};

// Sheets are the tiles of the grid, numbered from the north-west row by row;
// parcels are numbered within their sheet in bands from north to south, west
// to east, the way surveyors number them. The parcels come back in sheet and
// number order.
std::vector<Parcel> numberParcels(std::vector<ParcelShape>&& cells) {
    struct Placed {
        Point centre;
        std::int64_t row, col, band;
        std::size_t cell;
    };
    double minX = std::numeric_limits<double>::max(), maxY = std::numeric_limits<double>::lowest();
    std::vector<Point> centres;
    centres.reserve(cells.size());
    for (const auto& c : cells) {
        centres.push_back(centroid(c.ring));
        minX = std::min(minX, centres.back().x);
        maxY = std::max(maxY, centres.back().y);
    }
    std::vector<Placed> placed;
    placed.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Point c = centres[i];
        const auto row = static_cast<std::int64_t>((maxY - c.y) / kSheetSize);
        const auto col = static_cast<std::int64_t>((c.x - minX) / kSheetSize);
        const auto band = static_cast<std::int64_t>((maxY - row * kSheetSize - c.y) / (3 * kSpacing));
        placed.push_back({c, row, col, band, i});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.row, a.col, a.band, a.centre.x, a.cell) < std::tie(b.row, b.col, b.band, b.centre.x, b.cell);
    });
    std::vector<Parcel> parcels(cells.size());
    int sheet = 0, number = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (i == 0 || placed[i].row != placed[i - 1].row || placed[i].col != placed[i - 1].col) {
            ++sheet;
            number = 0;
        }
        auto& p = parcels[i];
        auto& shape = cells[placed[i].cell];
        p.ring = std::move(shape.ring);
        p.holes = std::move(shape.holes);
        p.parts = std::move(shape.parts);
        p.core = std::move(shape.core);
        p.sheet = sheet;
        p.number = ++number;
        double area = std::abs(signedArea(p.ring));
        for (const auto& h : p.holes) area -= std::abs(signedArea(h));
        for (const auto& part : p.parts) area += std::abs(signedArea(part));
        p.area = round1(area);
    }
    return parcels;
}

double drawLegalArea(Random& random, double area) {
    const double u = random.uniform();
    if (u < 0.75) return area;
    if (u < 0.90) return round1(area * (1 + random.uniform(-0.03, 0.03)));
    return 0;
}

int drawHouseKind(Random& random) {
    const auto u = random.below(100);
    return u < 60 ? 4 : u < 85 ? 3 : u < 97 ? 2 : 1;
}

// A point strictly inside a convex ring: part of the way from its centroid
// towards one of its corners.
Point pointInside(Random& random, const Ring& ring) {
    const Point c = centroid(ring);
    const Point corner = ring[random.below(static_cast<std::uint32_t>(ring.size() - 1))];
    const double t = random.uniform(0.05, 0.6);
    return {c.x + t * (corner.x - c.x), c.y + t * (corner.y - c.y)};
}

// Land use, owners, places, legal areas and the houses on residential land.
void describeParcels(Commune& commune, Random& random, const NameBook& names, const Settlement& settlement) {
    for (std::size_t index = 0; index < commune.parcels.size(); ++index) {
        auto& p = commune.parcels[index];
        const auto spot = settlement.at(centroid(p.ring));
        const auto& use = drawLandUse(random, spot.inVillage);
        p.landUse = use.code;
        p.place = spot.place;
        if (use.holder == LandHolder::Commune) {
            p.owner = names.communeHolder();
        } else {
            p.owner = names.person(random);
            // Most owners live in the nearest hamlet, some elsewhere in the commune.
            const auto hamlet =
                random.chance(0.85) ? spot.hamlet : random.below(static_cast<std::uint32_t>(names.hamletCount()));
            p.address = names.address(hamlet);
        }
        p.legalArea = drawLegalArea(random, p.area);
        if (use.hasHouses) {
            const int count = random.chance(0.3) ? 2 : 1;
            for (int i = 0; i < count; ++i)
                commune.houses.push_back(
                    {pointInside(random, p.core.empty() ? p.ring : p.core), drawHouseKind(random), index});
        }
    }
}

std::vector<std::size_t> shuffledIndices(Random& random, std::size_t n) {
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    for (std::size_t i = n; i > 1; --i) std::swap(order[i - 1], order[random.below(static_cast<std::uint32_t>(i))]);
    return order;
}

// The faults the database check looks for: parcel numbers repeated within a
// sheet, parcel numbers 0 and empty land uses. Each touches its own parcels.
void addFaults(std::vector<Parcel>& parcels, Random& random) {
    const auto n = parcels.size();
    std::size_t duplicates = std::max<std::size_t>(3, n / 400);
    std::size_t zeros = std::max<std::size_t>(2, n / 1000);
    std::size_t emptyUses = std::max<std::size_t>(2, n / 800);
    std::vector<bool> touched(n, false);
    for (auto i : shuffledIndices(random, n)) {
        if (touched[i]) continue;
        if (duplicates > 0) {
            // The parcel before it in the same sheet lends its number.
            if (i == 0 || touched[i - 1] || parcels[i - 1].sheet != parcels[i].sheet) continue;
            parcels[i].number = parcels[i - 1].number;
            touched[i] = touched[i - 1] = true;
            --duplicates;
        } else if (zeros > 0) {
            parcels[i].number = 0;
            touched[i] = true;
            --zeros;
        } else if (emptyUses > 0) {
            parcels[i].landUse.clear();
            touched[i] = true;
            --emptyUses;
        } else {
            break;
        }
    }
}

Status assignKeys(std::vector<Parcel>& parcels, int xaId) {
    for (auto& p : parcels) {
        if (!parcelKey(xaId, p.sheet, p.number, p.key))
            return Status::failure("parcel key out of the 32-bit range for sheet " + std::to_string(p.sheet) +
                                   ", parcel " + std::to_string(p.number));
    }
    return Status::success();
}

// The second parcel file: the first with some parcels split in two along a
// line through their centroid (the new part numbered after the sheet's last
// parcel) and some shifted by 1.5 to 4 metres.
std::vector<Parcel> laterSurvey(const std::vector<Parcel>& parcels, Random& random) {
    const auto n = parcels.size();
    std::size_t splits = std::max<std::size_t>(2, n / 80);
    std::size_t shifts = std::max<std::size_t>(2, n / 150);
    std::vector<int> change(n, 0);  // 1 split, 2 shift
    for (auto i : shuffledIndices(random, n)) {
        // Only single convex cells are split or shifted.
        if (!parcels[i].core.empty() || !parcels[i].holes.empty() || !parcels[i].parts.empty()) continue;
        if (splits > 0) {
            change[i] = 1;
            --splits;
        } else if (shifts > 0) {
            change[i] = 2;
            --shifts;
        } else {
            break;
        }
    }
    std::vector<int> lastNumber;
    for (const auto& p : parcels) {
        if (static_cast<std::size_t>(p.sheet) >= lastNumber.size())
            lastNumber.resize(static_cast<std::size_t>(p.sheet) + 1, 0);
        lastNumber[static_cast<std::size_t>(p.sheet)] =
            std::max(lastNumber[static_cast<std::size_t>(p.sheet)], p.number);
    }

    std::vector<Parcel> out;
    out.reserve(n + n / 40);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(parcels[i]);
        if (change[i] == 1) {
            const Point c = centroid(parcels[i].ring);
            const double angle = random.uniform(0, std::numbers::pi);
            const Point d{c.x + std::cos(angle), c.y + std::sin(angle)};
            Ring kept = clipConvex(parcels[i].ring, c, d);
            Ring cut = clipConvex(parcels[i].ring, d, c);
            if (kept.empty() || cut.empty()) continue;
            out.back().ring = std::move(kept);
            out.back().area = round1(std::abs(signedArea(out.back().ring)));
            Parcel part = out.back();
            part.ring = std::move(cut);
            part.area = round1(std::abs(signedArea(part.ring)));
            part.legalArea = 0;
            part.number = ++lastNumber[static_cast<std::size_t>(part.sheet)];
            out.push_back(std::move(part));
        } else if (change[i] == 2) {
            const double distance = random.uniform(1.5, 4.0);
            const double angle = random.uniform(0, 2 * std::numbers::pi);
            for (auto& pt : out.back().ring) {
                pt.x += distance * std::cos(angle);
                pt.y += distance * std::sin(angle);
            }
        }
    }
    return out;
}

}  // namespace

bool parcelKey(int xaId, int sheet, int number, std::int32_t& key) {
    const std::int64_t wide =
        static_cast<std::int64_t>(xaId % 100) * 10'000'000 + static_cast<std::int64_t>(sheet) * 10'000 + number;
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
        return false;
    key = static_cast<std::int32_t>(wide);
    return true;
}

Status buildCommune(const CommuneOptions& options, Commune& commune) {
    if (options.parcels < CommuneOptions::kMinParcels || options.parcels > CommuneOptions::kMaxParcels)
        return Status::failure("the number of parcels must lie between " + std::to_string(CommuneOptions::kMinParcels) +
                               " and " + std::to_string(CommuneOptions::kMaxParcels));
    const Random root(options.seed);
    Random place = root.fork(1);
    // Somewhere in the north of the country, in a VN-2000-like metre grid.
    const Point centre{std::round(place.uniform(520'000, 580'000)), std::round(place.uniform(2'250'000, 2'400'000))};

    std::vector<Ring> cells;
    for (int attempt = 0;; ++attempt) {
        if (attempt == kOutlineAttempts) return Status::failure("no commune outline without holes for this seed");
        Random shape = root.fork(100 + static_cast<std::uint64_t>(attempt));
        // Cells small enough that the parcels merged from them keep the mean area.
        const int count = cellsForParcels(options.parcels);
        const double spacing = kSpacing * std::sqrt(static_cast<double>(options.parcels) / count);
        if (auto status = tessellate(count, spacing, shape, centre, cells); !status) return status;
        if (tilesOnePiece(cells)) break;
    }

    std::vector<ParcelShape> shapes;
    Random reshaping = root.fork(7);
    if (auto status = reshapeCells(std::move(cells), options.parcels, reshaping, shapes); !status) return status;

    try {
        commune = Commune{};
        commune.xaId = options.xaId;
        commune.parcels = numberParcels(std::move(shapes));
        Random naming = root.fork(2);
        const NameBook names(naming);
        const Settlement settlement(root.fork(3).next(), names);
        Random describing = root.fork(4);
        describeParcels(commune, describing, names, settlement);
    } catch (const std::logic_error& e) {
        return Status::failure(e.what());
    }
    Random faults = root.fork(5);
    addFaults(commune.parcels, faults);
    Random survey = root.fork(6);
    commune.parcels2 = laterSurvey(commune.parcels, survey);
    if (options.heavy) {
        if (auto status = digitiseCommune(commune, root.fork(8).next()); !status) return status;
    }
    if (auto status = assignKeys(commune.parcels, options.xaId); !status) return status;
    return assignKeys(commune.parcels2, options.xaId);
}

}  // namespace land::samples

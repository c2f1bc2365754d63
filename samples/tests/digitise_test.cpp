/*
 * Writes the same commune from seed 9 twice, once plain and once with heavy digitising, and
 * compares every parcel file of the heavy one with its plain twin. The plain twin supplies the
 * expected counts, fields and numbers. verticesOf walks every ring of a parcel to count vertices
 * and flag repeated or nearly collinear points. The test then checks, on the main parcel file,
 * that the tiling still has one outline, that the second parcel file shares most bytes, and that
 * houses keep one parcel each. It ends by rewriting the heavy commune to compare bytes.
 */
#include "samples/digitise.h"
#include "samples/samplecommune.h"
#include "samples/tests/communefiles.h"
#include "samples/toolfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace land::samples {
namespace {

using test::Feature;
using test::Geos;
using test::ParcelIndex;
using test::TempDir;

// Options for a heavily digitised commune; the other fields keep CommuneOptions' defaults.
CommuneOptions heavy(int parcels, std::uint64_t seed) {
    CommuneOptions o;
    o.parcels = parcels;
    o.seed = seed;
    o.heavy = true;
    return o;
}

// What the vertices of one parcel show: their count (closing and repeated
// points included), a point digitised twice in a row, and a point that lies
// within a centimetre of the line through its neighbours.
struct Vertices {
    int count = 0;
    bool repeated = false;
    bool nearlyCollinear = false;
};

Vertices verticesOf(const Geos& geos, const GEOSGeometry* g) {
    const auto h = geos.handle();
    Vertices v;
    // GEOS counts the coordinates of every ring and part, closing points included.
    v.count = GEOSGetNumCoordinates_r(h, g);
    auto look = [&](const GEOSGeometry* ring) {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, ring);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(h, seq, &n);
        // copyToBuffer with no Z and no M writes x,y pairs, so n points take 2n doubles.
        std::vector<double> xy(2 * std::size_t{n});
        GEOSCoordSeq_copyToBuffer_r(h, seq, xy.data(), 0, 0);
        // Only interior points are tested, each against its previous point a and next point b; the
        // first and closing points have no neighbour on both sides here.
        for (unsigned i = 1; i + 1 < n; ++i) {
            const double ax = xy[2 * i - 2], ay = xy[2 * i - 1], px = xy[2 * i], py = xy[2 * i + 1];
            const double bx = xy[2 * i + 2], by = xy[2 * i + 3];
            // A point equal to its predecessor is a repeat; the distance test would divide by a
            // meaningless line, so it is skipped.
            if (ax == px && ay == py) {
                v.repeated = true;
                continue;
            }
            const double length = std::hypot(bx - ax, by - ay);
            // Distance from p to the line through a and b: cross product over length. For a=(0,0),
            // b=(10,0) and p=(5,0.005), this gives 10·0.005/10 = 0.005, a near-collinear point.
            const double off = std::abs((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / length;
            // The span a–b must exceed one unit, and p must lie strictly off the line but within
            // 0.01 of it. Exactly collinear points do not count.
            v.nearlyCollinear |= length > 1 && off > 0 && off < 0.01;
        }
    };
    // A single polygon reports one geometry and returns itself for index 0, so this loop covers
    // both polygons and multipolygons.
    for (int part = 0; part < GEOSGetNumGeometries_r(h, g); ++part) {
        const GEOSGeometry* polygon = GEOSGetGeometryN_r(h, g, part);
        look(GEOSGetExteriorRing_r(h, polygon));
        for (int i = 0; i < GEOSGetNumInteriorRings_r(h, polygon); ++i) look(GEOSGetInteriorRingN_r(h, polygon, i));
    }
    return v;
}

// One commune of 3,000 parcels, digitised, checked as a whole: writing it is
// the slow part.
TEST(DigitisedCommune, HeavyParcelsKeepTheCommuneAndGainVertices) {
    constexpr int kParcels = 3000;
    TempDir light, dir, again;
    CommuneOptions plain = heavy(kParcels, 9);
    // The plain commune differs only in the heavy flag, so it serves as the reference for counts
    // and fields.
    plain.heavy = false;
    ASSERT_TRUE(writeCommune(plain, light.path().string()).ok());
    const auto status = writeCommune(heavy(kParcels, 9), dir.path().string());
    ASSERT_TRUE(status.ok()) << status.error();

    Geos geos;
    const auto h = geos.handle();
    // every parcel file, the tools' files too
    for (const std::string file : {kParcelsFile, kParcels2File, kMorenParcelsFile, kCommune1File, kCommune2File,
                                   kAgriculturalFile, kResidentialFile}) {
        SCOPED_TRACE(file);
        const auto before = test::readShapefile(light.path() / file);
        const auto parcels = test::readShapefile(dir.path() / file);
        // the same parcels, fields and numbers as the commune drawn plainly
        ASSERT_EQ(parcels.size(), before.size());
        // Guards the [0] indexing on the next line.
        ASSERT_FALSE(parcels.empty());
        EXPECT_EQ(parcels[0].fieldNames, before[0].fieldNames);
        int invalid = 0, outOfBounds = 0, concave = 0, holes = 0, multi = 0, repeated = 0, collinear = 0,
            renumbered = 0;
        int wrongArea = 0;
        for (std::size_t i = 0; i < parcels.size(); ++i) {
            auto g = geos.fromWkb(parcels[i].wkb);
            ASSERT_TRUE(g);
            invalid += GEOSisValid_r(h, g.get()) == 1 ? 0 : 1;
            const Vertices v = verticesOf(geos, g.get());
            outOfBounds += v.count >= kMinDigitisedVertices && v.count <= kMaxDigitisedVertices ? 0 : 1;
            repeated += v.repeated ? 1 : 0;
            collinear += v.nearlyCollinear ? 1 : 0;
            auto hull = geos.own(GEOSConvexHull_r(h, g.get()));
            double area = 0, hullArea = 0;
            GEOSArea_r(h, g.get(), &area);
            GEOSArea_r(h, hull.get(), &hullArea);
            // Concave means the hull exceeds the area by more than 1%; a 600 m² parcel needs a
            // hull over 606 m².
            concave += hullArea - area > 0.01 * area ? 1 : 0;
            multi += GEOSGeomTypeId_r(h, g.get()) == GEOS_MULTIPOLYGON ? 1 : 0;
            // Holes are counted only on single polygons; multipolygons are counted separately
            // above.
            holes += GEOSGeomTypeId_r(h, g.get()) == GEOS_POLYGON && GEOSGetNumInteriorRings_r(h, g.get()) > 0 ? 1 : 0;
            // Only the numbering fields this file has are compared. Parcel i is matched by
            // position, so both communes must list parcels in the same order.
            for (const char* field : {"SHBANDO", "SHTHUA"})
                if (std::find(parcels[i].fieldNames.begin(), parcels[i].fieldNames.end(), field) !=
                    parcels[i].fieldNames.end())
                    renumbered += parcels[i].text(field) == before[i].text(field) ? 0 : 1;
            // Half a unit of the last decimal plus a small margin; an area of 512.349 with
            // DIENTICH 512.3 passes.
            if (file == kParcelsFile) wrongArea += std::abs(area - parcels[i].real("DIENTICH")) <= 0.05 + 1e-9 ? 0 : 1;
        }
        const auto n = static_cast<int>(parcels.size());
        EXPECT_EQ(invalid, 0);
        EXPECT_EQ(outOfBounds, 0);
        EXPECT_EQ(renumbered, 0);
        EXPECT_EQ(wrongArea, 0) << "DIENTICH is the digitised area to one decimal";
        // With 3000 parcels: over 1500 concave, over 150 with a repeat, over 750 with a
        // near-collinear point.
        EXPECT_GT(concave, n / 2) << "bays make most parcels concave";
        EXPECT_GT(repeated, n / 20);
        EXPECT_GT(collinear, n / 4);
        if (file == kParcelsFile) {
            EXPECT_GE(holes, 3);
            EXPECT_GE(multi, 6);
        }
    }

    // Still a tiling without gaps or overlaps: one outline without holes.
    const auto parcels = test::readShapefile(dir.path() / kParcelsFile);
    std::vector<GEOSGeometry*> geoms;
    double sum = 0;
    for (const auto& p : parcels) {
        auto g = geos.fromWkb(p.wkb);
        double area = 0;
        GEOSArea_r(h, g.get(), &area);
        sum += area;
        // Ownership passes to expectOneOutline through the raw pointers.
        geoms.push_back(g.release());
    }
    test::expectOneOutline(geos, std::move(geoms), sum);

    // The parcels the later survey left alone are the same bytes in both files.
    const auto second = test::readShapefile(dir.path() / kParcels2File);
    std::size_t same = 0;
    // Walks both files in order. i advances only on a key match, so second-file parcels without a
    // match, such as split halves, are stepped over; shared parcels must come in the same order in
    // both files.
    for (std::size_t i = 0, j = 0; i < parcels.size() && j < second.size(); ++j)
        if (second[j].text("SHBANDO") == parcels[i].text("SHBANDO") &&
            second[j].text("SHTHUA") == parcels[i].text("SHTHUA"))
            same += second[j].wkb == parcels[i++].wkb ? 1 : 0;
    // For 3000 parcels, more than 2850 must be byte-identical.
    EXPECT_GT(same, parcels.size() * 95 / 100);

    // Every house stands inside exactly one parcel, as many houses as before.
    const auto houses = test::readShapefile(dir.path() / kHousesFile);
    EXPECT_EQ(houses.size(), test::readShapefile(light.path() / kHousesFile).size());
    const ParcelIndex index(geos, parcels);
    int homeless = 0;
    for (const auto& house : houses) {
        auto point = geos.fromWkb(house.wkb);
        int homes = 0;
        // Candidates come from envelopes only. GEOSContains then requires the point strictly
        // inside, so a house on a boundary counts as homeless.
        for (auto i : index.candidates(point.get()))
            homes += GEOSContains_r(h, index.geom(i), point.get()) == 1 ? 1 : 0;
        homeless += homes == 1 ? 0 : 1;
    }
    EXPECT_EQ(homeless, 0);

    // The same seed gives the same bytes.
    ASSERT_TRUE(writeCommune(heavy(kParcels, 9), again.path().string()).ok());
    // Only these four files are compared between the two heavy writes.
    for (const char* file : {kParcelsFile, kParcels2File, kHousesFile, kCommune2File})
        EXPECT_TRUE(test::fileBytes(dir.path() / file) == test::fileBytes(again.path() / file)) << file;
}

}  // namespace
}  // namespace land::samples

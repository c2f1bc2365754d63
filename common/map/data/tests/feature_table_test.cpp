/*
 * Checks that candidates returns, in ascending order, exactly the rows whose envelopes meet a
 * query, touching edges included, and that it and extent stay right as shapes are appended,
 * replaced or removed; a seeded random run compares every search with a brute-force scan.
 */
#include "common/map/data/feature_table.h"

#include <gtest/gtest.h>

namespace land::map {
namespace {

GeosGeometryPtr box(double x0, double y0, double x1, double y1) {
    return GeosGeometryPtr(GEOSGeom_createRectangle_r(geosContext(), x0, y0, x1, y1));
}

TEST(FeatureTable, CandidatesByEnvelopeInAscendingOrder) {
    FeatureTable table(moShapeTypePolygon, false, {{"SHTHUA", moLong}, {"KH2003", moString, 10}});
    table.append(box(10, 10, 11, 11), {Value(int32_t{3}), Value("LUC")});
    table.append(box(0, 0, 1, 1), {Value(int32_t{1})});
    // No geometry and no values: never a candidate, and every field reads as null.
    table.append(nullptr, {});
    table.append(box(1, 0, 2, 1), {Value(int32_t{2}), Value("ONT")});

    // The query spans x 0.5 to 1.0: row 1 overlaps it, and row 3 touches it only at x = 1.
    EXPECT_EQ(table.candidates({0.5, 0.5, 1.0, 0.6}), (std::vector<size_t>{1, 3}));  // touching edge counts
    EXPECT_EQ(table.candidates({5, 5, 6, 6}), (std::vector<size_t>{}));
    EXPECT_EQ(table.extent().minX, 0);
    EXPECT_EQ(table.extent().maxY, 11);
    // Row 1 was given only its first value.
    EXPECT_TRUE(table.value(1, 1).isNull());
    EXPECT_TRUE(table.value(2, 0).isNull());
    EXPECT_EQ(table.fieldIndex("kh2003"), 1);

    table.setGeometry(0, box(100, 100, 101, 101));  // the index follows edits
    EXPECT_EQ(table.candidates({100, 100, 100.5, 100.5}), (std::vector<size_t>{0}));
    EXPECT_EQ(table.extent().maxX, 101);
}

// Searches between edits and appends must give what a scan of every envelope
// gives, both while changed features are scanned beside the tree and after
// the tree has been rebuilt.
TEST(FeatureTable, CandidatesFollowEditsAndAppendsBetweenSearches) {
    FeatureTable table(moShapeTypePolygon, false, {});
    for (int i = 0; i < 400; ++i) table.append(box(i % 20, i / 20, i % 20 + 1, i / 20 + 1), {});
    const auto scan = [&](const Envelope& q) {
        std::vector<size_t> all;
        for (size_t i = 0; i < table.size(); ++i)
            if (table.envelope(i).intersects(q)) all.push_back(i);
        return all;
    };
    uint32_t seed = 7;
    // The fixed seed makes each run replay the same steps; each draw is 0 to 999, putting x and y
    // in 0 to 24.975.
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, (seed >> 8) % 1000; };
    for (int step = 0; step < 1200; ++step) {
        SCOPED_TRACE(step);
        const double x = next() / 40.0, y = next() / 40.0;
        // Step 3 removes a shape (3 % 7 == 3), step 4 appends one, and most other steps move one.
        if (step % 5 == 4) {
            table.append(box(x, y, x + 0.5, y + 0.5), {});
        } else if (step % 7 == 3) {
            table.setGeometry(next() % table.size(), nullptr);  // a shape removed
        } else {
            table.setGeometry(next() % table.size(), box(x, y, x + 2, y + 1));
        }
        const Envelope q{x - 1, y - 1, x + 1.5, y + 1.5};
        // The scan walks rows in index order, so the results must also be ascending.
        ASSERT_EQ(table.candidates(q), scan(q));
    }
    Envelope all;
    for (size_t i = 0; i < table.size(); ++i) all.expand(table.envelope(i));
    EXPECT_EQ(table.extent().minX, all.minX);
    EXPECT_EQ(table.extent().maxX, all.maxX);
    EXPECT_EQ(table.extent().minY, all.minY);
    EXPECT_EQ(table.extent().maxY, all.maxY);
}

}  // namespace
}  // namespace land::map

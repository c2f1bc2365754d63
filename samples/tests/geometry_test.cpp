/*
 * Unit tests of the ring helpers in geometry.h: clipping against a directed line, orientation and
 * centroid, a strict inside test, and counting shared edges to decide whether a set of squares has
 * a simple outline. square builds every test ring.
 */
#include "samples/geometry.h"

#include <gtest/gtest.h>

namespace land::samples {
namespace {

Ring square(double x, double y, double size = 1) {
    // Goes up, right, down and back to the start, a clockwise ring in y-up axes with a negative
    // signed area; the last point repeats the first.
    return {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}, {x, y}};
}

TEST(Geometry, ClipConvexKeepsTheLeftSide) {
    const Ring sq = square(0, 0, 2);
    // The diagonal from (0,0) to (2,2) keeps the upper-left triangle.
    const Ring half = clipConvex(sq, {0, 0}, {2, 2});
    EXPECT_DOUBLE_EQ(std::abs(signedArea(half)), 2.0);
    EXPECT_LT(signedArea(half), 0) << "orientation kept clockwise";
    // A line through the middle, cutting two edges.
    EXPECT_DOUBLE_EQ(std::abs(signedArea(clipConvex(sq, {1, 0}, {1, 2}))), 2.0);
    // A line with the whole square on its left, and one with nothing.
    EXPECT_DOUBLE_EQ(std::abs(signedArea(clipConvex(sq, {3, 0}, {3, 1}))), 4.0);
    // Reversing the line at x=3 puts its left side at x>3, where nothing of the square lies.
    EXPECT_TRUE(clipConvex(sq, {3, 1}, {3, 0}).empty());
}

TEST(Geometry, MakeClockwiseAndCentroid) {
    Ring ring = {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}};
    // The ring starts counter-clockwise: shoelace gives +8 for a 4 by 2 rectangle.
    ASSERT_GT(signedArea(ring), 0);
    makeClockwise(ring);
    EXPECT_DOUBLE_EQ(signedArea(ring), -8.0);
    const Point c = centroid(ring);
    EXPECT_DOUBLE_EQ(c.x, 2.0);
    EXPECT_DOUBLE_EQ(c.y, 1.0);
    // Far from the origin of the grid, as the commune lies.
    const Point far = centroid(square(551234.5, 2301234.5, 2));
    EXPECT_DOUBLE_EQ(far.x, 551235.5);
    EXPECT_DOUBLE_EQ(far.y, 2301235.5);
}

TEST(Geometry, InsideConvexIsStrict) {
    const Ring sq = square(0, 0, 2);
    EXPECT_TRUE(insideConvex(sq, {1, 1}));
    EXPECT_FALSE(insideConvex(sq, {3, 1}));
    // Points on an edge or a corner are outside: the test is strict.
    EXPECT_FALSE(insideConvex(sq, {2, 1})) << "on an edge";
    EXPECT_FALSE(insideConvex(sq, {0, 0})) << "on a corner";
}

TEST(Geometry, DistinctEdgesCountSharedEdgesOnce) {
    const Ring a = square(0, 0), b = square(1, 0);
    const auto edges = distinctEdges({&a, &b});
    // Two adjacent unit squares have 4+4 edges, one of them shared, so 7 distinct edges, one used
    // twice.
    ASSERT_EQ(edges.size(), 7u);
    int shared = 0;
    for (const auto& e : edges) shared += e.uses == 2 ? 1 : 0;
    EXPECT_EQ(shared, 1);
}

TEST(Geometry, SimpleOutlineOnlyForOnePieceWithoutHoles) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> squares;
        bool simple;
    };
    // Each case lists unit squares by their lower-left corner. A hole, two separate pieces, or
    // pieces meeting only at a corner must all fail.
    const Case cases[] = {
        {"one square", {{0, 0}}, true},
        {"a row", {{0, 0}, {1, 0}, {2, 0}}, true},
        {"three by three", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, true},
        {"a hole in the middle", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, false},
        {"two pieces", {{0, 0}, {2, 0}}, false},
        {"touching at a corner", {{0, 0}, {1, 1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Ring> rings;
        for (auto [x, y] : c.squares) rings.push_back(square(x, y));
        std::vector<const Ring*> pointers;
        for (const auto& r : rings) pointers.push_back(&r);
        EXPECT_EQ(hasSimpleOutline(distinctEdges(pointers)), c.simple);
    }
}

}  // namespace
}  // namespace land::samples

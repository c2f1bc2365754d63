// What the tests share: the caller's growable arrays, vectors built from a few
// numbers, and a fixture that resets the host stand-in around every test.
#pragma once

#include "tidyline/host/host.h"
#include "tidyline/tidyline"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidyline::test {

// A (count, capacity, buffer) triple of the caller's, allocated with malloc as
// the host's realloc expects, freed at the end of the test.
template <class T>
struct Triple {
    explicit Triple(int capacity_ = 1);
    ~Triple();
    Triple(const Triple &) = delete;
    Triple &operator=(const Triple &) = delete;
    T &operator[](int i) { return buf[i]; }
    std::vector<T> items() const { return std::vector<T>(buf, buf + count); }

    int count = 0;
    int capacity;
    T *buf;
};

using Records = Triple<int_info>;

vec_info segment(double x1, double y1, double x2, double y2, double tolerance = 0.5, int element = 1,
                 int segmentNumber = 0);
// An arc from start_angle over sweep; start and end points are computed.
vec_info arc(double cx, double cy, double radius, double startAngle, double sweep, double tolerance = 0.5,
             int element = 10, int segmentNumber = 0);
vec_info cell(double x, double y, double tolerance = 0.5, int element = 20);

// A record at (x, y) with the given kind and tolerance, not replaced.
int_info record(double x, double y, int kind = TIDYLINE_TRUE_INT, double tolerance = 0.5);

// Texts shown through the host since the last reset, in order.
std::vector<std::string> shownTexts();

// Resets the host stand-in before and after each test.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { host_reset(); }
    void TearDown() override { host_reset(); }
};

} // namespace tidyline::test

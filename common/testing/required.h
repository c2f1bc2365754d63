#pragma once
// Tests that cannot set up what they test (a database server, a small disk):
// in CI every test must run, so there such a test fails; elsewhere it skips,
// saying why.

#include <gtest/gtest.h>

#include <iostream>

namespace land::testing {

// Whether a test that cannot set up its case must fail: CI is set (to
// anything but "", "0" or "false"), or so is `alsoVariable` when given.
bool setUpRequired(const char* alsoVariable = nullptr);

}  // namespace land::testing

// Ends the running test (it returns from the calling function) as a failure
// when `required`, else as a skip; `why` says what could not be set up.
#define LAND_FAIL_OR_SKIP(required, why) \
    do {                                 \
        if (required) {                  \
            FAIL() << (why);             \
        } else {                         \
            GTEST_SKIP() << (why);       \
        }                                \
    } while (false)

// A test that cannot set up its fault: fails under CI, skips elsewhere.
#define LAND_CANNOT_SET_UP(why) LAND_FAIL_OR_SKIP(::land::testing::setUpRequired(), why)

// One case of a table that cannot set up its fault: a failure under CI, the
// other cases running on; elsewhere the case is left out, saying why.
#define LAND_CANNOT_SET_UP_CASE(why)                                 \
    do {                                                             \
        if (::land::testing::setUpRequired()) {                      \
            ADD_FAILURE() << (why);                                  \
        } else {                                                     \
            std::cout << "[  SKIPPED ] one case: " << (why) << "\n"; \
        }                                                            \
    } while (false)

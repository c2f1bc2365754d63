/*
 * Decides from environment variables whether a test that cannot set up its case must fail instead
 * of skipping.
 */
#include "common/testing/required.h"

#include <cstdlib>
#include <string_view>

namespace land::testing {

namespace {
bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && std::string_view(value) != "" && std::string_view(value) != "0" &&
           std::string_view(value) != "false";
}
}  // namespace

// CI alone is enough; the extra variable is read only when a name is given.
bool setUpRequired(const char* alsoVariable) { return isSet("CI") || (alsoVariable && isSet(alsoVariable)); }

}  // namespace land::testing

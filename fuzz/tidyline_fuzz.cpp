// Fuzz target: Tidyline as the outside application drives it (the test
// driver): a drawing gathered into processing cells, every pair tied, short
// vectors, propagation, clustering, rounding and common points; or a list of
// records straight into the clustering steps. See tidyline_input.h for the
// input. Besides the sanitizers' checks, the clustering grid must have at
// least one cell each way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <vector>

#include "fuzz/tidyline_input.h"
#include "tidyline/host/host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace land::fuzz;
    host_reset();
    TidylineInput input = decodeTidyline(data, size);
    if (!input.records) {
        (void)tidyline::test::Driver(input.drawing, input.settings).run();
        return 0;
    }
    const int n = static_cast<int>(input.list.size());
    {
        std::vector<int_info> copy = input.list;
        double box[4] = {0, 0, 0, 0};
        double width = 0;
        int nx = 0, ny = 0;
        map_int(n, box, copy.data(), input.settings.margin, &width, &nx, &ny);
        if (n > 0 && (nx < 1 || ny < 1)) {
            std::fprintf(stderr, "map_int gave a grid of %d x %d cells for %d records\n", nx, ny, n);
            std::abort();
        }
        // The driver visits every cell: a grid far larger than its records is
        // slow, not unsafe, and is left out here.
        if (static_cast<long long>(nx) * ny > 4'000'000) return 0;
    }
    // The library grows the list through the host's realloc: it must be malloc'd.
    auto* list = static_cast<int_info*>(std::malloc(sizeof(int_info) * (input.list.size() + 1)));
    if (!list) return 0;
    std::copy(input.list.begin(), input.list.end(), list);
    int moved = 0;
    (void)tidyline::test::Driver::finish(list, n, input.settings, moved);
    std::free(list);
    host_reset();
    return 0;
}

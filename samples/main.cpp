// sample-commune --parcels N --seed S [--heavy] DIR: writes a sample commune into DIR.

#include "samples/digitise.h"
#include "samples/samplecommune.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The whole text must be a number: "12x" or an empty string fails because ptr stops short of the
// end, and a value out of range for T fails through ec.
template <typename T>
bool parseNumber(std::string_view text, T& value) {
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Returns 2, the exit status for bad arguments; a failed write exits with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: sample-commune --parcels N --seed S [--heavy] DIR\n"
                 "  writes a sample commune of N parcels (%d to %d) into DIR;\n"
                 "  --heavy: the parcels digitised by hand, %d to %d vertices each;\n"
                 "  the same N, S and options give the same files\n",
                 land::samples::CommuneOptions::kMinParcels, land::samples::CommuneOptions::kMaxParcels,
                 land::samples::kMinDigitisedVertices, land::samples::kMaxDigitisedVertices);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    land::samples::CommuneOptions options;
    bool haveParcels = false, haveSeed = false;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A flag given as the last argument, with no value after it, ends up in the final branch
        // and prints the usage.
        if ((arg == "--parcels" || arg == "--seed") && i + 1 < argc) {
            const std::string_view value = argv[++i];
            const bool ok = arg == "--parcels" ? parseNumber(value, options.parcels) : parseNumber(value, options.seed);
            if (!ok) {
                std::fprintf(stderr, "sample-commune: %s is not a number for %s\n", argv[i], argv[i - 1]);
                return usage();
            }
            (arg == "--parcels" ? haveParcels : haveSeed) = true;
        } else if (arg == "--heavy") {
            options.heavy = true;
        } else if (!arg.starts_with("-") && dir.empty()) {
            dir = arg;
        } else {
            return usage();
        }
    }
    // Both numbers and the folder are required, in any order; --heavy is optional.
    if (!haveParcels || !haveSeed || dir.empty()) return usage();

    if (auto status = land::samples::writeCommune(options, dir); !status) {
        std::fprintf(stderr, "sample-commune: %s\n", status.error().c_str());
        return 1;
    }
    return 0;
}

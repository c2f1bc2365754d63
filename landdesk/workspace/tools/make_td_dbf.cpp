// Build step: writes the KORAD export's empty template table DATA/TD.dbf.
// Usage: make_td_dbf OUTPUT.dbf

#include <cstdio>
#include <filesystem>

#include "landdesk/checks/korad_export.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_td_dbf OUTPUT.dbf\n");
        return 2;
    }
    std::error_code ignored;
    std::filesystem::remove(argv[1], ignored);
    if (auto st = land::desk::writeKoradTemplate(argv[1]); !st) {
        std::fprintf(stderr, "make_td_dbf: %s\n", st.error().c_str());
        return 1;
    }
    return 0;
}

// Build step: writes the program's database data/Data.mdb (an SQLite file) with
// the land-use colour table Mdsd2003 from the code list in the repository.
// Usage: make_data_mdb CODES.txt OUTPUT.mdb

#include <cstdio>
#include <filesystem>

#include "landdesk/workspace/land_use_codes.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_data_mdb CODES.txt OUTPUT.mdb\n");
        return 2;
    }
    auto codes = land::desk::readLandUseCodes(argv[1]);
    if (!codes) {
        std::fprintf(stderr, "make_data_mdb: %s\n", codes.error().c_str());
        return 1;
    }
    // Built afresh so that a stale file never keeps old rows or tables.
    const std::string tmp = std::string(argv[2]) + ".tmp";
    std::filesystem::remove(tmp);
    if (auto st = land::desk::writeMdsd2003(tmp, codes.value()); !st) {
        std::fprintf(stderr, "make_data_mdb: %s\n", st.error().c_str());
        return 1;
    }
    std::filesystem::rename(tmp, argv[2]);
    return 0;
}

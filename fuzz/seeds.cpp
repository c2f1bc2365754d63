// Writes the seed corpora of the fuzz targets into OUTDIR/<target>/: files of
// the sample commune and small fixtures written through GDAL (shapes of every
// kind, blank cells, TCVN3 text, a record without a shape, a .dbf short of
// records), drawings like the Tidyline driver's tests, Telex typing, and
// texts, numbers and patterns for the value rules. The same run gives the
// same files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/tcvn.h"
#include "common/testing/file_bytes.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/tidyline_input.h"
#include "samples/dgnwriter.h"
#include "samples/samplecommune.h"

namespace {

namespace fs = std::filesystem;
using namespace land;
using land::testing::FixtureField;
using land::testing::FixtureRow;

// Collects the corpus files, each under its target's folder as m_dir/target/name. Every failure
// ends the whole run through fail.
class Seeds {
public:
    explicit Seeds(fs::path dir) : m_dir(std::move(dir)) {}

    // create_directories does nothing when the folder already exists, so many seeds can share one
    // target. A write that fails stops the run rather than leaving a seed out.
    void add(const std::string& target, const std::string& name, const std::string& bytes) {
        const fs::path folder = m_dir / target;
        fs::create_directories(folder);
        if (!fuzz::ScratchFolder::write(folder / name, bytes)) fail("cannot write " + (folder / name).string());
    }
    // The .shp, .shx and .dbf of shp as one input of the shapefile target.
    void addTriple(const std::string& name, const fs::path& shp) {
        // The .shx and .dbf are taken beside the .shp by swapping the extension, so
        // commune/parcels.shp gives parcels.shx and parcels.dbf. They are joined in the order
        // .shp, .shx, .dbf, which is the order the shapefile target splits its three parts back
        // into.
        fs::path shx = shp, dbf = shp;
        shx.replace_extension(".shx");
        dbf.replace_extension(".dbf");
        add("shapefile", name,
            fuzz::joinParts({testing::fileBytes(shp), testing::fileBytes(shx), testing::fileBytes(dbf)}));
    }

    // Exits with 1, apart from the 2 that main gives for a wrong command line.
    [[noreturn]] static void fail(const std::string& what) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", what.c_str());
        std::exit(1);
    }

private:
    fs::path m_dir;
};

// Turns a failed Status from the writers into fail, with the Status's own error text.
void check(const Status& status) {
    if (!status.ok()) Seeds::fail(status.error());
}

void mapSeeds(Seeds& seeds, const testing::TempDir& temp) {
    const fs::path commune = temp.path() / "commune";
    samples::CommuneOptions options;
    // The fewest parcels the options allow, which keeps the commune's seeds small.
    options.parcels = samples::CommuneOptions::kMinParcels;
    check(samples::writeCommune(options, commune.string()));
    seeds.addTriple("commune-parcels", commune / samples::kParcelsFile);
    seeds.addTriple("commune-houses", commune / samples::kHousesFile);
    // The dbf target gets the parcels table on its own, not framed with the other files.
    seeds.add("dbf", "commune-parcels.dbf", testing::fileBytes(commune / "parcels.dbf"));
    seeds.add("dgn", "commune-boundaries.dgn", testing::fileBytes(commune / samples::kBoundariesFile));

    samples::Commune small;
    check(samples::buildCommune(options, small));
    // The commune is built again in memory with the same options, and only its first three parcels
    // are kept for the two drawings.
    small.parcels.resize(3);
    check(samples::writeBoundaryDrawing(small.parcels, temp.path() / "three.dgn"));
    seeds.add("dgn", "three-parcels.dgn", testing::fileBytes(temp.path() / "three.dgn"));
    check(samples::writeSheetDrawing(small.parcels, temp.path() / "sheets.dgn"));
    seeds.add("dgn", "three-parcel-sheets.dgn", testing::fileBytes(temp.path() / "sheets.dgn"));

    // Four fields for every fixture: an integer of width 5, a real of width 12 with 1 decimal, a
    // string of width 40 and a date.
    const std::vector<FixtureField> fields = {
        {"SHTHUA", OFTInteger, 5}, {"DIENTICH", OFTReal, 12, 1}, {"TENCHU", OFTString, 40}, {"NGAY", OFTDate}};
    // Converted so that the .dbf cells hold the name as TCVN3 bytes.
    const std::string owner = utf8ToTcvn("Nguyễn Thị Hường");
    struct Fixture {
        const char* name;
        OGRwkbGeometryType type;
        std::vector<FixtureRow> rows;
    };
    // An empty WKT gives a record without a shape, a row with fewer values than fields leaves the
    // remaining cells blank, and std::monostate leaves a single cell blank. The bowtie ring
    // crosses itself, and the second point lies far from the origin.
    const std::vector<Fixture> fixtures = {
        {"squares",
         wkbPolygon,
         {{testing::squareWkt(0, 0, 10, 10), {1, 100.0, owner}},
          {testing::squareWkt(10, 0, 20, 10), {2, std::monostate{}, std::string()}},
          {"", {3, 0.5, "?"}}}},
        {"holes",
         wkbPolygon,
         {{"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,8 2,8 8,2 8,2 2))", {1, 12345.6, owner}},
          {"MULTIPOLYGON (((0 0,0 1,1 1,1 0,0 0)),((5 5,5 6,6 6,6 5,5 5)))", {2}}}},
        {"bowtie", wkbPolygon, {{"POLYGON ((0 0,10 10,10 0,0 10,0 0))", {7, 50.0}}}},
        {"lines",
         wkbLineString25D,
         {{"LINESTRING Z (0 0 1,5 5 2,10 0 3)", {1}}, {"MULTILINESTRING Z ((0 0 0,1 1 1),(2 2 2,3 3 3))", {2}}}},
        {"points", wkbPoint, {{testing::pointWkt(1, 2), {1}}, {testing::pointWkt(-1e6, 3e6), {2}}}},
        {"multipoints", wkbMultiPoint, {{"MULTIPOINT ((0 0),(1 1),(2 0))", {1}}}},
    };
    for (const Fixture& f : fixtures) {
        const fs::path shp = temp.path() / (std::string(f.name) + ".shp");
        check(testing::writeShapefile(shp, f.type, fields, f.rows));
        seeds.addTriple(f.name, shp);
    }
    // wkbNone writes a table with no shapes. Its rows are one filled row, one with every cell
    // blank, and one with the largest int32, negative zero and 254 x's, far past the string
    // field's width of 40.
    const fs::path table = temp.path() / "thua.dbf";
    check(testing::writeShapefile(table, wkbNone, fields,
                                  {{"", {1, 12.5, owner}}, {"", {}}, {"", {2147483647, -0.0, std::string(254, 'x')}}}));
    seeds.add("dbf", "fixture-table.dbf", testing::fileBytes(table));
}

void tidylineSeeds(Seeds& seeds) {
    using fuzz::DrawingVector;
    // Coordinates are scaled by 100: line(5, 0.3, 5, 8) gives {500, 30, 500, 800, 0}. The leading
    // 0, 1 and 2 tell a line, an arc and a cell apart.
    const auto line = [](double x1, double y1, double x2, double y2) {
        return DrawingVector{0, 0.5, {x1 * 100, y1 * 100, x2 * 100, y2 * 100, 0}};
    };
    // The start and sweep angles are scaled by 1000, so a sweep of 1.2 becomes 1200.
    const auto arc = [](double cx, double cy, double r, double start, double sweep) {
        return DrawingVector{1, 0.5, {cx * 100, cy * 100, r * 100, start * 1000, sweep * 1000}};
    };
    const auto cell = [](double x, double y) { return DrawingVector{2, 0.5, {x * 100, y * 100, 0, 0, 0}}; };
    // The second line stops 0.3 short of the first (30 after scaling). In overshoot it starts 0.3
    // past it and crosses.
    seeds.add("tidyline", "undershoot", fuzz::encodeDrawing(3, 102, 1, 0.5, {line(0, 0, 10, 0), line(5, 0.3, 5, 8)}));
    seeds.add("tidyline", "overshoot", fuzz::encodeDrawing(1, 10, 1, 0.5, {line(0, 0, 10, 0), line(5, -0.3, 5, 8)}));
    seeds.add("tidyline", "arcs",
              fuzz::encodeDrawing(3, 102, 1, 0.5, {arc(0, 0, 5, 1.0, 1.2), arc(0, 10.2, 5, 4.0, 1.4)}));
    seeds.add(
        "tidyline", "cells",
        fuzz::encodeDrawing(7, 10, 1, 0.5, {cell(0, 0), cell(0.2, 0.1), line(-5, 0.3, 5, 0.3), arc(0, 0, 3, 0, 6.28)}));
    seeds.add("tidyline", "records", fuzz::encodeRecords(1, 0.5, {{0, 0}, {0.3, 0}, {5, 5}, {5, 5.2}, {-3, 8}}));
}

// Letters map to 0x80 plus their index, so 'c' gives 0x82. "a1" gives 0x80 then 0xC1. Characters
// other than those handled below are dropped.
void tonekeysSeeds(Seeds& seeds) {
    // Key presses (0x80 | key index), with window switches (0xC0 | window).
    const auto keys = [](const std::string& telex) {
        std::string out;
        for (char c : telex) {
            if (c >= 'a' && c <= 'z')
                out += static_cast<char>(0x80 | (c - 'a'));
            else if (c == ' ')
                out += static_cast<char>(0x80 | 32);
            else if (c == '^')
                out += static_cast<char>(0x00 | 33);  // Shift down
            else if (c == '_')
                out += static_cast<char>(0x40 | 33);  // Shift up
            else if (c == '<')
                out += static_cast<char>(0x80 | 36);  // Backspace
            else if (c >= '0' && c <= '3')
                out += static_cast<char>(0xC0 | (c - '0'));
        }
        return out;
    };
    seeds.add("tonekeys", "words", keys("tieesng vieejt nam ddaay laf "));
    seeds.add("tonekeys", "qu-gi", keys("quoafng giuoojc gioawng quoaw "));
    seeds.add("tonekeys", "capitals", keys("^a_an ^d_d ^o_ong "));
    // The digits switch windows in the middle of words, and '<' deletes the letter before it.
    seeds.add("tonekeys", "switch", keys("tua1hello0r2aua<as "));
}

// The first byte picks the routine as the text target reads it. 0 to 5 select the text routines,
// an even pick from 0x80 up selects NumberToText, and an odd one selects FormatNumber.
void textSeeds(Seeds& seeds) {
    const std::string vietnamese = "Xã Thạch Bàn, huyện Gia Lâm: đất ở 120,5 m²";
    seeds.add("text", "tcvn-round-trip", std::string(1, 0) + utf8ToTcvn(vietnamese));
    seeds.add("text", "utf8", std::string(1, 1) + vietnamese);
    // The byte after the pick is the case byte: its low bit 1 asks for upper case.
    seeds.add("text", "upper", std::string(1, 2) + "\x01" + utf8ToTcvn("nguyễn văn đức"));
    seeds.add("text", "proper", std::string(1, 3) + utf8ToTcvn("  trần   thị  ánh "));
    seeds.add("text", "val", std::string(1, 4) + " -12.5D3x");
    // Start is 2, 0xff is read as a length of -1, and a split of 5 gives the text "abcde" with
    // "bc" to find.
    seeds.add("text", "positions", std::string(1, 5) + "\x02\xff\x05" + "abcdebc");
    // The pick, then the double's 8 bytes as memcpy lays them out in this process, then the
    // pattern for FormatNumber.
    const auto number = [](uint8_t pick, double value, const std::string& pattern) {
        std::string out(1, static_cast<char>(pick));
        char bytes[sizeof(double)];
        std::memcpy(bytes, &value, sizeof bytes);
        return out + std::string(bytes, sizeof bytes) + pattern;
    };
    seeds.add("text", "number-to-text", number(0x80, 1234.5678, ""));
    seeds.add("text", "number-to-text-small", number(0x80, -2.5e-7, ""));
    seeds.add("text", "format-fixed", number(0x81, 1234.565, "0.00"));
    seeds.add("text", "format-grouped", number(0x81, -9876543.21, "#,##0.0"));
    seeds.add("text", "format-min-digits", number(0x81, 0.005, "#,000"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    Seeds seeds(argv[1]);
    // Holds the commune and fixture files until their bytes have been copied into the corpus.
    testing::TempDir temp;
    mapSeeds(seeds, temp);
    tidylineSeeds(seeds);
    tonekeysSeeds(seeds);
    textSeeds(seeds);
    return 0;
}

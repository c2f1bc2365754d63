/*
 * Integration tests of writeCommune and the shapefile writer. Each test writes a generated commune
 * into its own temporary folder and reads it back through GDAL, GEOS or the ogrinfo command. They
 * check counts, validity, the tiling, TCVN3 bytes, determinism, fields and planted faults, the
 * second parcel file, houses, the DGN drawings, and refusal of bad input. run captures a command's
 * output, and parcelKeyOf folds sheet and parcel number into one key.
 */
#include "samples/land_databases.h"
#include "samples/samplecommune.h"
#include "samples/shapefilewriter.h"
#include "samples/tests/communefiles.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

namespace land::samples {
namespace {

namespace fs = std::filesystem;
using test::Feature;
using test::Geos;
using test::ParcelIndex;
using test::TempDir;

// The land-use symbols of the 2003 code list.
const std::set<std::string> kCodes2003 = {
    "LUC", "LUK", "LUN", "COC", "BHK", "NHK", "CLN", "RSX", "RPH", "RDD", "NTS", "LMU", "NKH", "ONT", "ODT",
    "TSC", "CQP", "CAN", "SKK", "SKC", "SKS", "SKX", "DGT", "DTL", "DNL", "DBV", "DVH", "DYT", "DGD", "DTT",
    "DKH", "DXH", "DCH", "LDT", "DRA", "TON", "TIN", "NTD", "SON", "MNC", "PNK", "BCS", "DCS", "NCS",
};

// Only the size and seed are set; other fields keep CommuneOptions' defaults.
CommuneOptions options(int parcels, std::uint64_t seed) {
    CommuneOptions o;
    o.parcels = parcels;
    o.seed = seed;
    return o;
}

// What a command prints on its standard output and error.
std::string run(const std::string& command) {
    std::string out;
    // stderr is merged into the captured text. If popen fails, the result is an empty string,
    // which the callers' find checks then report.
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer;
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return out;
}

// The key by which the overlap check tells parcels of two files apart.
long long parcelKeyOf(const Feature& f) { return f.integer("SHBANDO") * 10000 + f.integer("SHTHUA"); }

// The commune of 20,000 parcels: what the benchmarks need of it, checked on one
// commune because writing it is the slow part.
TEST(SampleCommune, TwentyThousandParcelsOpenValidTilingAndTcvn3) {
    TempDir dir;
    const auto opts = options(20000, 7);
    const auto status = writeCommune(opts, dir.path().string());
    ASSERT_TRUE(status.ok()) << status.error();
    const auto shp = dir.path() / kParcelsFile;

    // Read-only summary of the "parcels" layer; single quotes keep a path with spaces as one shell
    // argument.
    const auto info = run("ogrinfo -ro -so '" + shp.string() + "' parcels");
    EXPECT_NE(info.find("Feature Count: 20000"), std::string::npos) << info;
    EXPECT_NE(info.find("Geometry: Polygon"), std::string::npos) << info;

    const auto parcels = test::readShapefile(shp);
    ASSERT_EQ(parcels.size(), 20000u);
    Geos geos;
    const auto h = geos.handle();
    std::vector<GEOSGeometry*> geoms;
    double sum = 0;
    int invalid = 0, wrongArea = 0;
    // Each geometry is released into geoms so expectOneOutline can own it.
    for (const auto& p : parcels) {
        auto g = geos.fromWkb(p.wkb);
        ASSERT_TRUE(g);
        invalid += GEOSisValid_r(h, g.get()) == 1 ? 0 : 1;
        double area = 0;
        GEOSArea_r(h, g.get(), &area);
        // Half of the last decimal plus a small margin for the computed area.
        wrongArea += std::abs(area - p.real("DIENTICH")) <= 0.05 + 1e-9 ? 0 : 1;
        sum += area;
        geoms.push_back(g.release());
    }
    EXPECT_EQ(invalid, 0);
    EXPECT_EQ(wrongArea, 0) << "DIENTICH is the area to one decimal";

    // Without gaps or overlaps the parcels' union is one polygon without holes
    // whose area is the sum of theirs.
    test::expectOneOutline(geos, std::move(geoms), sum);
    // Some 680 m² a parcel: a commune of about 14 km².
    EXPECT_GT(sum, 20000 * 500.0);
    EXPECT_LT(sum, 20000 * 900.0);

    // The texts read back are the TCVN3 bytes the commune was built with.
    Commune commune;
    // Rebuilt in memory from the same options and compared with the file parcel by parcel, in file
    // order.
    ASSERT_TRUE(buildCommune(opts, commune).ok());
    ASSERT_EQ(commune.parcels.size(), parcels.size());
    std::set<unsigned char> highBytes;
    int changed = 0;
    for (std::size_t i = 0; i < parcels.size(); ++i) {
        const auto& built = commune.parcels[i];
        for (const auto& [field, bytes] : {std::pair{"TENCHU", &built.owner}, std::pair{"DIACHI", &built.address},
                                           std::pair{"DIADANH", &built.place}}) {
            const auto read = parcels[i].text(field);
            changed += read == *bytes ? 0 : 1;
            // Gathers the distinct bytes from 0x80 up, to show the names use many letters beyond
            // ASCII.
            for (unsigned char c : read)
                if (c >= 0x80) highBytes.insert(c);
        }
    }
    EXPECT_EQ(changed, 0);
    EXPECT_GT(highBytes.size(), 30u) << "the names use many TCVN3 letters";
}

TEST(SampleCommune, EveryHighByteSurvivesTheShapefile) {
    TempDir dir;
    // Parcels whose texts hold every byte 0x80 to 0xFF.
    std::vector<Parcel> parcels;
    // Four parcels starting at 0x80, 0xA0, 0xC0 and 0xE0, 32 bytes each, together every byte from
    // 0x80 to 0xFF.
    for (int start = 0x80; start <= 0xFF; start += 32) {
        Parcel p;
        p.ring = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
        for (int b = start; b < start + 32; ++b) p.owner.push_back(static_cast<char>(b));
        // The address is twice as long and the place reversed, so each field tests a different
        // length and order.
        p.address = p.owner + p.owner;
        p.place = std::string(p.owner.rbegin(), p.owner.rend());
        parcels.push_back(p);
    }
    const auto shp = dir.path() / "bytes.shp";
    ASSERT_TRUE(writeParcelShapefile(parcels, 10375, shp).ok());

    const auto read = test::readShapefile(shp);
    ASSERT_EQ(read.size(), parcels.size());
    for (std::size_t i = 0; i < parcels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].text("TENCHU"), parcels[i].owner);
        EXPECT_EQ(read[i].text("DIACHI"), parcels[i].address);
        EXPECT_EQ(read[i].text("DIADANH"), parcels[i].place);
    }

    // Nothing tells a reader to recode: no .cpg, code-page mark 0 in the .dbf,
    // and GDAL opened without options returns the bytes as they are.
    EXPECT_FALSE(fs::exists(dir.path() / "bytes.cpg"));
    const auto dbf = test::fileBytes(dir.path() / "bytes.dbf");
    // In the dBASE header, byte 29 is the language driver mark; 0 names no code page.
    ASSERT_GT(dbf.size(), 29u);
    EXPECT_EQ(dbf[29], '\0');
    // Opened with no options at all, unlike readShapefile.
    GDALDatasetUniquePtr plain(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    ASSERT_TRUE(plain);
    OGRFeatureUniquePtr first(plain->GetLayer(0)->GetNextFeature());
    ASSERT_TRUE(first);
    EXPECT_EQ(std::string(first->GetFieldAsString("TENCHU")), parcels[0].owner);
}

TEST(SampleCommune, ReplacesAnEarlierCommuneAndItsCodePageFile) {
    TempDir dir;
    // A leftover .cpg from an earlier run that would tell readers to recode.
    std::ofstream(dir.path() / "parcels.cpg") << "UTF-8";
    ASSERT_TRUE(writeCommune(options(400, 1), dir.path().string()).ok());
    // The second commune is smaller, so appending or keeping old features would show as more than
    // 200.
    ASSERT_TRUE(writeCommune(options(200, 2), dir.path().string()).ok());
    EXPECT_FALSE(fs::exists(dir.path() / "parcels.cpg")) << "a stale .cpg would make readers recode";
    EXPECT_EQ(test::readShapefile(dir.path() / kParcelsFile).size(), 200u);
}

// Real parcels are seldom convex: L- and U-shapes, enclaves, parcels in two parts.
TEST(SampleCommune, AboutAThirdOfTheParcelsAreNotConvex) {
    TempDir dir;
    ASSERT_TRUE(writeCommune(options(3000, 9), dir.path().string()).ok());
    const auto parcels = test::readShapefile(dir.path() / kParcelsFile);
    ASSERT_EQ(parcels.size(), 3000u);
    Geos geos;
    const auto h = geos.handle();
    int nonConvex = 0, withHole = 0, twoParts = 0;
    for (const auto& p : parcels) {
        auto g = geos.fromWkb(p.wkb);
        ASSERT_TRUE(g);
        ASSERT_EQ(GEOSisValid_r(h, g.get()), 1);
        auto hull = geos.own(GEOSConvexHull_r(h, g.get()));
        double area = 0, hullArea = 0;
        GEOSArea_r(h, g.get(), &area);
        GEOSArea_r(h, hull.get(), &hullArea);
        // Any hull excess beyond 1e-6 m² counts as not convex.
        nonConvex += hullArea - area > 1e-6 ? 1 : 0;
        if (GEOSGeomTypeId_r(h, g.get()) == GEOS_MULTIPOLYGON)
            ++twoParts;
        else if (GEOSGetNumInteriorRings_r(h, g.get()) > 0)
            ++withHole;
    }
    // Between 840 and 1350 of the 3000 parcels must be non-convex.
    EXPECT_GT(nonConvex, 3000 * 0.28);
    EXPECT_LT(nonConvex, 3000 * 0.45);
    EXPECT_GE(withHole, 3);
    EXPECT_GE(twoParts, 6);
}

TEST(SampleCommune, TheMorenFileHoldsTheParcelsUnderTheMorenFields) {
    TempDir dir;
    ASSERT_TRUE(writeCommune(options(300, 5), dir.path().string()).ok());
    GDALAllRegister();
    const char* open[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr parcels(
        GDALDataset::Open((dir.path() / kParcelsFile).c_str(), GDAL_OF_VECTOR, nullptr, open, nullptr));
    GDALDatasetUniquePtr moren(
        GDALDataset::Open((dir.path() / kMorenParcelsFile).c_str(), GDAL_OF_VECTOR, nullptr, open, nullptr));
    ASSERT_TRUE(parcels && moren);
    ASSERT_EQ(moren->GetLayer(0)->GetFeatureCount(), parcels->GetLayer(0)->GetFeatureCount());
    int bdId = 0;
    for (auto& m : *moren->GetLayer(0)) {
        // The parcels layer is read in step with the moren layer, so both must hold parcels in the
        // same order.
        OGRFeatureUniquePtr p(parcels->GetLayer(0)->GetNextFeature());
        ASSERT_TRUE(p);
        // BdID numbers the parcels 1, 2, 3 … in file order.
        EXPECT_EQ(m->GetFieldAsInteger("BdID"), ++bdId);
        EXPECT_STREQ(m->GetFieldAsString("SoTo"), p->GetFieldAsString("SHBANDO"));
        EXPECT_STREQ(m->GetFieldAsString("SoThua"), p->GetFieldAsString("SHTHUA"));
        // Exact equality: the moren area must carry the same stored value.
        EXPECT_EQ(m->GetFieldAsDouble("DienTich"), p->GetFieldAsDouble("DIENTICH"));
        EXPECT_STREQ(m->GetFieldAsString("LoaiDat"), p->GetFieldAsString("KH2003"));
        // Equals compares shapes topologically, not byte for byte.
        EXPECT_TRUE(m->GetGeometryRef()->Equals(p->GetGeometryRef()));
    }
}

TEST(SampleCommune, SameSeedSameBytesOtherSeedOtherCommune) {
    TempDir first, second, third;
    ASSERT_TRUE(writeCommune(options(300, 42), first.path().string()).ok());
    ASSERT_TRUE(writeCommune(options(300, 42), second.path().string()).ok());
    ASSERT_TRUE(writeCommune(options(300, 43), third.path().string()).ok());

    const std::set<std::string> names = land::testing::folderNames(first.path());
    const std::set<std::string> expected = {
        "parcels.shp",       "parcels.shx",       "parcels.dbf",       "parcels2.shp",
        "parcels2.shx",      "parcels2.dbf",      "houses.shp",        "houses.shx",
        "houses.dbf",        "boundaries.dgn",    "sheets.dgn",        kMorenFile,
        "moren-parcels.shp", "moren-parcels.shx", "moren-parcels.dbf", koradFileName(options(300, 42).xaId)};
    // The tool files appear here only to complete the expected folder listing.
    std::set<std::string> toolFiles;  // the batch tools' files, checked in toolfiles_test.cpp
    for (const char* stem : {"nongnghiep", "thocu", "xa1", "xa2"})
        for (const char* ext : {".shp", ".shx", ".dbf"}) toolFiles.insert(std::string(stem) + ext);
    std::set<std::string> all = expected;
    all.insert(toolFiles.begin(), toolFiles.end());
    EXPECT_EQ(names, all);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // The KORAD file's password is stored with a random salt.
        if (name == koradFileName(options(300, 42).xaId)) continue;
        EXPECT_TRUE(test::fileBytes(first.path() / name) == test::fileBytes(second.path() / name));
    }
    // A different seed must change at least the main parcel file.
    EXPECT_FALSE(test::fileBytes(first.path() / kParcelsFile) == test::fileBytes(third.path() / kParcelsFile));
}

TEST(SampleCommune, ParcelsCarryFieldsCodesKeysAndTheFaultsTheChecksFind) {
    for (int size : {100, 2000}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const auto opts = options(size, 5);
        ASSERT_TRUE(writeCommune(opts, dir.path().string()).ok());
        const auto parcels = test::readShapefile(dir.path() / kParcelsFile);
        ASSERT_EQ(parcels.size(), static_cast<std::size_t>(size));
        // The field list must match exactly, including order.
        const std::vector<std::string> fields = {"SHBANDO", "SHTHUA", "DIENTICH", "KH2003", "DIENTICHPL",
                                                 "XAID",    "THUAID", "TENCHU",   "DIACHI", "DIADANH"};
        EXPECT_EQ(parcels[0].fieldNames, fields);

        std::map<std::pair<long long, long long>, int> perNumber;
        std::set<std::string> codes;
        int zeros = 0, emptyCodes = 0, unknownCodes = 0, wrongKeys = 0;
        for (const auto& p : parcels) {
            const auto sheet = p.integer("SHBANDO"), number = p.integer("SHTHUA");
            ++perNumber[{sheet, number}];
            zeros += number == 0 ? 1 : 0;
            const auto code = p.text("KH2003");
            emptyCodes += code.empty() ? 1 : 0;
            if (!code.empty()) {
                codes.insert(code);
                // Only the first three characters must be a 2003 symbol; a code may carry more
                // after them.
                unknownCodes += kCodes2003.count(code.substr(0, 3)) ? 0 : 1;
            }
            EXPECT_EQ(p.integer("XAID"), opts.xaId);
            // For example, xaId % 100 = 5, sheet 12 and number 345 give 50,000,000 + 120,000 + 345
            // = 50,120,345.
            wrongKeys += p.integer("THUAID") == (opts.xaId % 100) * 10'000'000LL + sheet * 10'000 + number ? 0 : 1;
            EXPECT_GT(sheet, 0);
            EXPECT_LT(number, 10'000);
        }
        int duplicateGroups = 0;
        // Number 0 is left out here because zeros are counted as their own fault.
        for (const auto& [key, count] : perNumber) duplicateGroups += key.second != 0 && count > 1 ? 1 : 0;
        EXPECT_GE(duplicateGroups, 3);
        EXPECT_GE(zeros, 2);
        EXPECT_GE(emptyCodes, 2);
        // Upper bound on planted faults: 10 for 100 parcels, 48 for 2000.
        EXPECT_LT(duplicateGroups + zeros + emptyCodes, size / 50 + 8) << "a few faults, not a mess";
        EXPECT_EQ(unknownCodes, 0);
        EXPECT_EQ(wrongKeys, 0);
        EXPECT_GE(codes.size(), size >= 2000 ? 20u : 5u) << "enough land uses to colour";
    }
}

TEST(SampleCommune, SecondParcelFileOverlapsTheFirstInPlaces) {
    TempDir dir;
    ASSERT_TRUE(writeCommune(options(1000, 11), dir.path().string()).ok());
    const auto first = test::readShapefile(dir.path() / kParcelsFile);
    const auto second = test::readShapefile(dir.path() / kParcels2File);
    ASSERT_EQ(first.size(), 1000u);
    // Splits make the second file longer than the first.
    ASSERT_GT(second.size(), first.size()) << "some parcels split in two";

    Geos geos;
    const auto h = geos.handle();
    const ParcelIndex index(geos, second);
    int overlapping = 0, sameAsBefore = 0;
    for (const auto& p : first) {
        auto g = geos.fromWkb(p.wkb);
        for (auto i : index.candidates(g.get())) {
            // Same bytes and same key: a parcel left as it was.
            if (p.wkb == second[i].wkb && parcelKeyOf(p) == parcelKeyOf(second[i])) {
                ++sameAsBefore;
                continue;
            }
            // Same key but a new shape: the same parcel redrawn, which is not an overlap.
            if (parcelKeyOf(p) == parcelKeyOf(second[i])) continue;
            auto common = geos.own(GEOSIntersection_r(h, g.get(), index.geom(i)));
            double area = 0;
            if (common) GEOSArea_r(h, common.get(), &area);
            // Only overlaps above 0.1 m² count.
            overlapping += area > 0.1 ? 1 : 0;  // the overlap check's default tolerance
        }
    }
    EXPECT_GE(overlapping, 10);
    // At least 950 of the 1000 first-file parcels must be unchanged.
    EXPECT_GE(sameAsBefore, 950) << "most parcels are as in the first file";
    for (const auto& p : second) EXPECT_EQ(GEOSisValid_r(h, geos.fromWkb(p.wkb).get()), 1);
}

TEST(SampleCommune, HousesStandInResidentialParcelsWithNumbersToFill) {
    TempDir dir;
    ASSERT_TRUE(writeCommune(options(1000, 3), dir.path().string()).ok());
    const auto parcels = test::readShapefile(dir.path() / kParcelsFile);
    const auto houses = test::readShapefile(dir.path() / kHousesFile);
    ASSERT_GT(houses.size(), 50u);
    const std::vector<std::string> fields = {"SHBANDO", "SHTHUA", "LOAINHA"};
    EXPECT_EQ(houses[0].fieldNames, fields);

    Geos geos;
    const auto h = geos.handle();
    const ParcelIndex index(geos, parcels);
    int homeless = 0, notResidential = 0;
    for (const auto& house : houses) {
        // Every house comes with sheet and parcel number 0, left for a tool to fill.
        EXPECT_EQ(house.integer("SHBANDO"), 0);
        EXPECT_EQ(house.integer("SHTHUA"), 0);
        EXPECT_GE(house.integer("LOAINHA"), 1);
        EXPECT_LE(house.integer("LOAINHA"), 4);
        auto point = geos.fromWkb(house.wkb);
        int homes = 0;
        for (auto i : index.candidates(point.get())) {
            if (GEOSContains_r(h, index.geom(i), point.get()) == 1) {
                ++homes;
                const auto code = parcels[i].text("KH2003");
                // rfind(x, 0) == 0 is a prefix test. An empty code is accepted because some
                // parcels are planted with empty codes.
                notResidential += code.rfind("ONT", 0) == 0 || code.rfind("ODT", 0) == 0 || code.empty() ? 0 : 1;
            }
        }
        // Zero parcels or more than one both count as a fault.
        homeless += homes == 1 ? 0 : 1;
    }
    EXPECT_EQ(homeless, 0) << "every house inside exactly one parcel";
    EXPECT_EQ(notResidential, 0);
}

TEST(SampleCommune, BoundaryDrawingOpensWithTheParcelsExtent) {
    TempDir dir;
    ASSERT_TRUE(writeCommune(options(500, 9), dir.path().string()).ok());
    GDALAllRegister();
    GDALDatasetUniquePtr shp(GDALDataset::Open((dir.path() / kParcelsFile).c_str(), GDAL_OF_VECTOR));
    GDALDatasetUniquePtr dgn(GDALDataset::Open((dir.path() / kBoundariesFile).c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(shp);
    ASSERT_TRUE(dgn);
    EXPECT_STREQ(dgn->GetDriver()->GetDescription(), "DGN");
    OGRLayer* lines = dgn->GetLayer(0);
    ASSERT_TRUE(lines);
    // At least two lines per parcel on average.
    EXPECT_GE(lines->GetFeatureCount(), 500 * 2);
    OGREnvelope drawn, parcels;
    ASSERT_EQ(lines->GetExtent(&drawn), OGRERR_NONE);
    ASSERT_EQ(shp->GetLayer(0)->GetExtent(&parcels), OGRERR_NONE);
    // The drawing keeps millimetres.
    EXPECT_NEAR(drawn.MinX, parcels.MinX, 0.001);
    EXPECT_NEAR(drawn.MinY, parcels.MinY, 0.001);
    EXPECT_NEAR(drawn.MaxX, parcels.MaxX, 0.001);
    EXPECT_NEAR(drawn.MaxY, parcels.MaxY, 0.001);
    int notLines = 0;
    for (auto& f : *lines)
        notLines += f->GetGeometryRef() && wkbFlatten(f->GetGeometryRef()->getGeometryType()) == wkbLineString ? 0 : 1;
    EXPECT_EQ(notLines, 0);
}

TEST(SampleCommune, SheetDrawingHoldsEveryParcelAsShapesAndItsNumberAsText) {
    TempDir dir;
    ASSERT_TRUE(writeCommune(options(500, 9), dir.path().string()).ok());
    GDALAllRegister();
    GDALDatasetUniquePtr dgn(GDALDataset::Open((dir.path() / kSheetsFile).c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(dgn);
    std::multiset<std::string> numbers;
    int rings = 0;
    for (auto& f : *dgn->GetLayer(0)) {
        const OGRGeometry* g = f->GetGeometryRef();
        ASSERT_TRUE(g);
        // In DGN, element type 17 is text; the parcel number is stored as a text element at a
        // point.
        if (f->GetFieldAsInteger("Type") == 17) {
            numbers.insert(f->GetFieldAsString("Text"));
            EXPECT_EQ(wkbFlatten(g->getGeometryType()), wkbPoint);
        } else {
            ++rings;
            EXPECT_EQ(wkbFlatten(g->getGeometryType()), wkbPolygon);
        }
    }
    std::multiset<std::string> expected;
    std::size_t parcelRings = 0;
    GDALDatasetUniquePtr shp(GDALDataset::Open((dir.path() / kParcelsFile).c_str(), GDAL_OF_VECTOR));
    ASSERT_TRUE(shp);
    for (auto& f : *shp->GetLayer(0)) {
        // Expected numbers as the integers' strings. A multiset keeps repeats, because duplicate
        // and zero numbers are planted.
        expected.insert(std::to_string(f->GetFieldAsInteger("SHTHUA")));
        const OGRGeometry* g = f->GetGeometryRef();
        // Each polygon gives one ring for its exterior plus one for each hole; a multipolygon adds
        // this for every part.
        if (wkbFlatten(g->getGeometryType()) == wkbPolygon)
            parcelRings += 1 + static_cast<std::size_t>(g->toPolygon()->getNumInteriorRings());
        else
            for (const auto* polygon : g->toMultiPolygon())
                parcelRings += 1 + static_cast<std::size_t>(polygon->getNumInteriorRings());
    }
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(static_cast<std::size_t>(rings), parcelRings);
}

TEST(SampleCommune, RefusesSizesOutOfRangeAndUnwritableFolders) {
    TempDir dir;
    // 0 and 99 are below the 100 parcels used elsewhere, and 1,000,001 lies above the largest size
    // accepted.
    for (int size : {0, 99, 1'000'001}) {
        SCOPED_TRACE(size);
        const auto status = writeCommune(options(size, 1), dir.path().string());
        EXPECT_FALSE(status.ok());
        EXPECT_NE(status.error().find("number of parcels"), std::string::npos) << status.error();
    }
    // A refused size must leave the folder empty.
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // A regular file stands where a folder is needed, so the target path below it cannot be
    // created.
    std::ofstream(dir.path() / "file") << "x";
    const auto status = writeCommune(options(100, 1), (dir.path() / "file" / "commune").string());
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.error().empty());
}

}  // namespace
}  // namespace land::samples

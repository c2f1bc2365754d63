// A batch commit replaces the three files of a set as one step. Stopped after
// any step of its swap as a crash stops it (a child process that ends at once,
// no cleanup run), the set reopens through the map component wholly old or
// wholly new; the replaced files keep their mode, and links to them stay links.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <gtest/gtest.h>

#include "common/map/data/geo_dataset.h"
#include "common/map/data/set_swap.h"
#include "common/map/shapefile/shapefile_files.h"
#include "common/testing/file_bytes.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"

namespace land::map {
namespace {

namespace fs = std::filesystem;
using land::testing::fileBytes;
using land::testing::TempDir;

// Squares of sides 1 to 4, parcels 1 to 4.
void writeSet(const fs::path& shp) {
    std::vector<land::testing::FixtureRow> rows;
    for (int i = 1; i <= 4; ++i) rows.push_back({land::testing::squareWkt(10.0 * i, 0, 10.0 * i + i, i), {i, "LUC"}});
    const Status written =
        land::testing::writeShapefile(shp, wkbPolygon, {{"SHTHUA", OFTInteger, 5}, {"KH2003", OFTString, 10}}, rows);
    ASSERT_TRUE(written.ok()) << written.error();
}

Polygon rectangle(double x0, double y0, double x1, double y1) {
    return Polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

// The batch each case commits: every square cut to its lower half and
// renumbered, and two squares of 25 appended.
Status commitEdits(const fs::path& shp) {
    auto opened = GeoDataset::openShapefile(shp);
    if (!opened) return opened.status();
    GeoDataset& set = *opened.value();
    if (auto s = set.beginBatch(); !s) return s;
    for (int i = 1; i <= 4; ++i) {
        const double x = 10.0 * i;
        if (auto w =
                set.writeRecord(size_t(i - 1), {Value(int32_t{10 + i}), std::nullopt}, rectangle(x, 0, x + i, i / 2.0));
            !w)
            return w.status();
    }
    for (int k = 0; k < 2; ++k)
        if (auto w = set.writeRecord(set.features()->size(), {Value(int32_t{20 + k}), Value("ONT")},
                                     rectangle(100 + 10 * k, 0, 105 + 10 * k, 5));
            !w)
            return w.status();
    return set.commitBatch();
}

const std::vector<std::string> kOld{"1 1", "2 4", "3 9", "4 16"};
const std::vector<std::string> kNew{"11 0.5", "12 2", "13 4.5", "14 8", "20 25", "21 25"};

// The set as the map component reads it, "parcel area" per record (the error
// when it does not open); and that its three files hold as many records each.
std::vector<std::string> readSet(const fs::path& shp) {
    auto opened = GeoDataset::openShapefile(shp);
    if (!opened) return {"error: " + opened.error()};
    auto files = ShapefileFiles::check(shp);
    if (!files || files->shapes != files->dbfRecords) return {"records disagree"};
    auto table = opened.value()->features();
    std::vector<std::string> rows;
    for (size_t f = 0; f < table->size(); ++f) {
        std::ostringstream row;
        row << table->value(f, 0).toString() << " " << std::fabs(table->shape(f).Area());
        rows.push_back(row.str());
    }
    return rows;
}

std::array<std::string, 3> setBytes(const fs::path& shp) {
    return {fileBytes(shp), fileBytes(fs::path(shp).replace_extension(".shx")),
            fileBytes(fs::path(shp).replace_extension(".dbf"))};
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Runs `work` in a child process and gives its exit code. The child ends with
// _exit: no destructor, no cleanup runs, as after a crash.
int inChild(const std::function<int()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(work());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr int kStopped = 42;

// Commits the edits in a child stopped after `step` (never, for "").
int commitStoppedAfter(const fs::path& shp, std::string_view step) {
    return inChild([&] {
        setSwapSeam([&](std::string_view done) {
            if (done == step) ::_exit(kStopped);
        });
        return commitEdits(shp).ok() ? 0 : 1;
    });
}

TEST(SetSwap, StoppedAfterAnyStepTheSetReopensWhollyOldOrWhollyNew) {
    TempDir reference;
    writeSet(reference.path() / "thua.shp");
    ASSERT_EQ(commitStoppedAfter(reference.path() / "thua.shp", ""), 0);
    ASSERT_EQ(readSet(reference.path() / "thua.shp"), kNew);
    const auto newBytes = setBytes(reference.path() / "thua.shp");

    const struct {
        const char* step;
        bool isNew;
    } cases[] = {
        {"flushed", false},         {"recorded", true},        {"renamed thua.shp", true}, {"renamed thua.shx", true},
        {"renamed thua.dbf", true}, {"folders flushed", true}, {"journal removed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        TempDir dir;
        const fs::path shp = dir.path() / "thua.shp";
        writeSet(shp);
        const auto oldBytes = setBytes(shp);
        const auto names = namesIn(dir.path());
        ASSERT_EQ(commitStoppedAfter(shp, c.step), kStopped);

        EXPECT_EQ(readSet(shp), c.isNew ? kNew : kOld);
        EXPECT_EQ(setBytes(shp), c.isNew ? newBytes : oldBytes);
        EXPECT_FALSE(fs::exists(setSwapJournal(shp)));
        // a later commit takes the set as it stands and leaves nothing beside it
        ASSERT_TRUE(commitEdits(shp).ok());
        EXPECT_EQ(readSet(shp).size(), (c.isNew ? kNew : kOld).size() + 2);
        EXPECT_EQ(namesIn(dir.path()), names);
    }
}

TEST(SetSwap, ReplacedFilesKeepTheirMode) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    const std::array<std::pair<const char*, mode_t>, 3> modes{
        {{"thua.shp", 0640}, {"thua.shx", 0604}, {"thua.dbf", 0600}}};
    for (const auto& [name, mode] : modes) ASSERT_EQ(::chmod((dir.path() / name).c_str(), mode), 0);
    ASSERT_TRUE(commitEdits(shp).ok());
    ASSERT_EQ(readSet(shp), kNew);
    for (const auto& [name, mode] : modes) {
        struct stat st {};
        ASSERT_EQ(::stat((dir.path() / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
    }
}

// The set opened through links to files kept elsewhere under other names: the
// files they point to are replaced, the links stay, also when the swap was
// stopped half way and finished by the next opening.
TEST(SetSwap, LinkedFilesAreReplacedAndTheLinksStay) {
    for (const char* step : {"", "recorded", "renamed real.shx"}) {
        SCOPED_TRACE(step);
        TempDir dir;
        const fs::path store = dir.path() / "store", view = dir.path() / "view";
        fs::create_directories(store);
        fs::create_directories(view);
        writeSet(store / "real.shp");
        for (const char* ext : {".shp", ".shx", ".dbf"})
            fs::create_symlink(fs::path("../store") / ("real" + std::string(ext)), view / ("thua" + std::string(ext)));
        const auto storeNames = namesIn(store);

        ASSERT_EQ(commitStoppedAfter(view / "thua.shp", step), *step ? kStopped : 0);
        EXPECT_EQ(readSet(view / "thua.shp"), kNew);
        EXPECT_EQ(readSet(store / "real.shp"), kNew);
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            const fs::path link = view / ("thua" + std::string(ext));
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link), fs::path("../store") / ("real" + std::string(ext)));
        }
        EXPECT_EQ(namesIn(store), storeNames);
        EXPECT_EQ(namesIn(view), (std::set<std::string>{"thua.dbf", "thua.shp", "thua.shx"}));
    }
}

TEST(SetSwap, AFolderMovedBeforeTheSwapIsFinishedStillFinishesIt) {
    TempDir dir;
    fs::create_directories(dir.path() / "before");
    writeSet(dir.path() / "before" / "thua.shp");
    ASSERT_EQ(commitStoppedAfter(dir.path() / "before" / "thua.shp", "renamed thua.shp"), kStopped);
    fs::rename(dir.path() / "before", dir.path() / "after");
    EXPECT_EQ(readSet(dir.path() / "after" / "thua.shp"), kNew);
}

TEST(SetSwap, AJournalThatCannotBeReadStopsTheOpeningAndChangesNothing) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    const auto before = setBytes(shp);
    for (const std::string journal :
         {"", "landsuite set swap 1\n1\n9 thua~new.shp\n8 thua.shp\n", "something else\n"}) {
        std::ofstream(setSwapJournal(shp), std::ios::binary) << journal;
        auto opened = GeoDataset::openShapefile(shp);
        ASSERT_FALSE(opened.ok());
        EXPECT_NE(opened.error().find("thua.shp-journal"), std::string::npos) << opened.error();
        EXPECT_EQ(setBytes(shp), before);
    }
}

}  // namespace
}  // namespace land::map

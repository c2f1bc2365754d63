// A batch commit replaces the three files of a set as one step. Stopped after
// any step of its swap as a crash stops it (a child process that ends at once,
// no cleanup run), the set reopens through the map component wholly old or
// wholly new; the replaced files keep their mode, and links to them stay links.

#include <fcntl.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <future>
#include <thread>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include "common/map/data/geo_dataset.h"
#include "common/map/data/new_file.h"
#include "common/map/data/set_swap.h"
#include "common/map/shapefile/shapefile_files.h"
#include "common/testing/child_process.h"
#include "common/testing/file_bytes.h"
#include "common/testing/required.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"

namespace land::map {
namespace {

namespace fs = std::filesystem;
using land::testing::fileBytes;
using land::testing::folderNames;
using land::testing::inChild;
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
Status makeEdits(GeoDataset& set) {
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
    return Status::success();
}

Status commitEdits(const fs::path& shp) {
    auto opened = GeoDataset::openShapefile(shp);
    if (!opened) return opened.status();
    if (auto s = makeEdits(*opened.value()); !s) return s;
    return opened.value()->commitBatch();
}

// The set opened and a batch begun on it, record `record` renumbered `number`
// in it.
Result<std::shared_ptr<GeoDataset>> openInABatch(const fs::path& shp, size_t record = 1, int32_t number = 8) {
    auto opened = GeoDataset::openShapefile(shp);
    if (!opened) return opened.status();
    if (auto s = opened.value()->beginBatch(); !s) return s;
    if (auto w = opened.value()->writeRecord(record, {Value(number), std::nullopt}, std::nullopt); !w)
        return w.status();
    return opened;
}

// Record `record` of the set renumbered `number`, committed as a batch.
Status renumber(const fs::path& shp, size_t record, int32_t number) {
    auto opened = openInABatch(shp, record, number);
    if (!opened) return opened.status();
    return opened.value()->commitBatch();
}

// Another version of the set: its first parcel renumbered 7.
Status renumberFirst(const fs::path& shp) { return renumber(shp, 0, 7); }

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

constexpr int kStopCode = 42;
const std::string kStopped = "exit 42";  // how a child stopped at its seam ends

// How committing the edits in a child with `seam` set ended: "committed",
// "failed", or how the child ended otherwise (kStopped for a seam that
// stops it).
std::string commitWithSeam(const fs::path& shp, const std::function<void(std::string_view step)>& seam) {
    return inChild(
               [&] {
                   setSwapSeam(seam);
                   return std::string(commitEdits(shp).ok() ? "committed" : "failed");
               },
               std::chrono::seconds(20))
        .outcome();
}

// How committing the edits in a child stopped after `step` (never, for "") ended.
std::string commitStoppedAfter(const fs::path& shp, std::string_view step) {
    return commitWithSeam(shp, [&](std::string_view done) {
        if (done == step) ::_exit(kStopCode);
    });
}

TEST(SetSwap, StoppedAfterAnyStepTheSetReopensWhollyOldOrWhollyNew) {
    TempDir reference;
    writeSet(reference.path() / "thua.shp");
    ASSERT_EQ(commitStoppedAfter(reference.path() / "thua.shp", ""), "committed");
    ASSERT_EQ(readSet(reference.path() / "thua.shp"), kNew);
    const auto newBytes = setBytes(reference.path() / "thua.shp");

    const struct {
        const char* step;
        bool isNew;
    } cases[] = {
        {"flushed", false},         {"journal written", false}, {"journal in place", true},
        {"recorded", true},         {"renamed thua.shp", true}, {"renamed thua.shx", true},
        {"renamed thua.dbf", true}, {"folders flushed", true},  {"journal removed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        TempDir dir;
        const fs::path shp = dir.path() / "thua.shp";
        writeSet(shp);
        const auto oldBytes = setBytes(shp);
        const auto names = folderNames(dir.path());
        ASSERT_EQ(commitStoppedAfter(shp, c.step), kStopped);

        EXPECT_EQ(readSet(shp), c.isNew ? kNew : kOld);
        EXPECT_EQ(setBytes(shp), c.isNew ? newBytes : oldBytes);
        EXPECT_FALSE(fs::exists(setSwapJournal(shp)));
        // a later commit takes the set as it stands and leaves nothing beside
        // it: no new file, no half-written journal, no lock file
        ASSERT_TRUE(commitEdits(shp).ok());
        EXPECT_EQ(readSet(shp).size(), (c.isNew ? kNew : kOld).size() + 2);
        EXPECT_EQ(folderNames(dir.path()), names);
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

// The set store/real.* and, in `view`, the links thua.* to its files.
void writeLinkedSet(const fs::path& store, const fs::path& view) {
    fs::create_directories(store);
    fs::create_directories(view);
    writeSet(store / "real.shp");
    for (const char* ext : {".shp", ".shx", ".dbf"})
        fs::create_symlink(fs::path("../store") / ("real" + std::string(ext)), view / ("thua" + std::string(ext)));
}

// The set opened through links to files kept elsewhere under other names: the
// files they point to are replaced, the links stay, also when the swap was
// stopped half way and finished by the next opening, through the links or by
// the real path: the journal lies beside the files the links point to.
TEST(SetSwap, LinkedFilesAreReplacedAndTheLinksStay) {
    const struct {
        const char* step;
        const char* opened;
    } cases[] = {
        {"", "view/thua.shp"},
        {"recorded", "view/thua.shp"},
        {"renamed real.shx", "view/thua.shp"},
        {"renamed real.shp", "view/thua.shp"},
        {"renamed real.shp", "store/real.shp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + ", opened as " + c.opened);
        TempDir dir;
        const fs::path store = dir.path() / "store", view = dir.path() / "view";
        writeLinkedSet(store, view);
        const auto storeNames = folderNames(store);
        EXPECT_EQ(setSwapJournal(view / "thua.shp"), setSwapJournal(store / "real.shp"));

        ASSERT_EQ(commitStoppedAfter(view / "thua.shp", c.step), *c.step ? kStopped : "committed");
        EXPECT_EQ(readSet(dir.path() / c.opened), kNew);
        EXPECT_EQ(readSet(view / "thua.shp"), kNew);
        EXPECT_EQ(readSet(store / "real.shp"), kNew);
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            const fs::path link = view / ("thua" + std::string(ext));
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link), fs::path("../store") / ("real" + std::string(ext)));
        }
        EXPECT_EQ(folderNames(store), storeNames);
        EXPECT_EQ(folderNames(view), (std::set<std::string>{"thua.dbf", "thua.shp", "thua.shx"}));
    }
}

// The spatial indexes beside a replaced set describe the old shapes: they go,
// beside the set as it was opened and beside the real files its links point
// to, also when the swap is finished by the next opening; the projection and
// code page, which the commit keeps, stay. GDAL's box query then finds every
// feature of the new set.
TEST(SetSwap, TheSpatialIndexesOfAReplacedSetAreRemovedBesideItsLinksAndItsFiles) {
    const struct {
        const char* step;
        const char* opened;
    } cases[] = {
        {"", "view/thua.shp"},
        {"renamed real.dbf", "view/thua.shp"},
        {"renamed real.shx", "store/real.shp"},
        {"folders flushed", "store/real.shp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + ", opened as " + c.opened);
        TempDir dir;
        const fs::path store = dir.path() / "store", view = dir.path() / "view";
        writeLinkedSet(store, view);
        ASSERT_TRUE(land::testing::writeSpatialIndex(store / "real.shp").ok());
        ASSERT_TRUE(land::testing::writeSpatialIndex(view / "thua.shp").ok());
        for (const fs::path& stem : {store / "real", view / "thua"}) {
            std::ofstream(fs::path(stem).replace_extension(".SBN")) << "old shapes";
            std::ofstream(fs::path(stem).replace_extension(".sbx")) << "old shapes";
            std::ofstream(fs::path(stem).replace_extension(".prj")) << "VN-2000";
            std::ofstream(fs::path(stem).replace_extension(".cpg")) << "1258";
        }
        ASSERT_EQ(land::testing::featuresInBox(view / "thua.shp", 0, 0, 200, 3), 4);

        ASSERT_EQ(commitStoppedAfter(view / "thua.shp", c.step), *c.step ? kStopped : std::string("committed"));
        EXPECT_EQ(readSet(dir.path() / c.opened), kNew);
        EXPECT_EQ(folderNames(store),
                  (std::set<std::string>{"real.cpg", "real.dbf", "real.prj", "real.shp", "real.shx"}));
        EXPECT_EQ(folderNames(view),
                  (std::set<std::string>{"thua.cpg", "thua.dbf", "thua.prj", "thua.shp", "thua.shx"}));
        EXPECT_EQ(land::testing::featuresInBox(view / "thua.shp", 0, 0, 200, 3), 6);
        EXPECT_EQ(land::testing::featuresInBox(store / "real.shp", 0, 0, 200, 3), 6);
    }
}

// An index that cannot be removed (here a folder of that name) is left, and
// the commit is done all the same: the set is whole and new.
TEST(SetSwap, AnIndexThatCannotBeRemovedLeavesTheCommitDone) {
    TempDir dir;
    const fs::path store = dir.path() / "store", view = dir.path() / "view";
    writeLinkedSet(store, view);
    fs::create_directories(view / "thua.qix");
    std::ofstream(view / "thua.qix" / "kept") << "kept";
    ASSERT_TRUE(land::testing::writeSpatialIndex(store / "real.shp").ok());
    const Status committed = commitEdits(view / "thua.shp");
    EXPECT_TRUE(committed.ok()) << committed.error();
    EXPECT_EQ(readSet(view / "thua.shp"), kNew);
    EXPECT_TRUE(fs::exists(view / "thua.qix" / "kept"));
    EXPECT_FALSE(fs::exists(store / "real.qix"));
}

// A shape written in place, outside a batch, leaves the indexes as stale: they
// go beside the links and beside the files they point to.
TEST(SetSwap, AShapeWrittenInPlaceRemovesTheSpatialIndexesBesideItsLinksAndItsFiles) {
    TempDir dir;
    const fs::path store = dir.path() / "store", view = dir.path() / "view";
    writeLinkedSet(store, view);
    ASSERT_TRUE(land::testing::writeSpatialIndex(store / "real.shp").ok());
    ASSERT_TRUE(land::testing::writeSpatialIndex(view / "thua.shp").ok());
    {
        auto opened = GeoDataset::openShapefile(view / "thua.shp");
        ASSERT_TRUE(opened.ok()) << opened.error();
        auto written = opened.value()->writeRecord(0, {std::nullopt, std::nullopt}, rectangle(200, 0, 201, 1));
        ASSERT_TRUE(written.ok()) << written.error();
    }
    EXPECT_FALSE(fs::exists(store / "real.qix"));
    EXPECT_FALSE(fs::exists(view / "thua.qix"));
    EXPECT_EQ(land::testing::featuresInBox(store / "real.shp", 150, 0, 300, 1), 1);
}

TEST(SetSwap, AFolderMovedBeforeTheSwapIsFinishedStillFinishesIt) {
    TempDir dir;
    fs::create_directories(dir.path() / "before");
    writeSet(dir.path() / "before" / "thua.shp");
    ASSERT_EQ(commitStoppedAfter(dir.path() / "before" / "thua.shp", "renamed thua.shp"), kStopped);
    fs::rename(dir.path() / "before", dir.path() / "after");
    EXPECT_EQ(readSet(dir.path() / "after" / "thua.shp"), kNew);
}

// Everything under `root` but `skip`: each file's bytes, each link's target,
// each folder and FIFO by its kind.
std::map<std::string, std::string> everything(const fs::path& root, const fs::path& skip = {}) {
    std::map<std::string, std::string> found;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        if (it->path() == skip) {
            if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
            continue;
        }
        const std::string name = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            found[name] = "link to " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            found[name] = fileBytes(it->path());
        else
            found[name] = it->is_directory() ? "folder" : "other";
    }
    return found;
}

std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        static constexpr char kHex[] = "0123456789abcdef";
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// How opening `shp` in a child process ended: "opened", "refused" (the
// journal's kind of refusal, naming the journal), "stale" (the set changed
// since the stop), "other failure: ..." or how the child ended otherwise (as
// when the opening blocked past its time).
std::string openingOf(const fs::path& shp) {
    const std::string journal = setSwapJournal(shp).filename().string();
    return inChild(
               [&] {
                   auto opened = GeoDataset::openShapefile(shp);
                   if (opened) return std::string("opened");
                   if (opened.error().find(journal) != std::string::npos && opened.status().file() == journal) {
                       if (opened.status().kind() == ErrorKind::JournalRefused) return std::string("refused");
                       if (opened.status().kind() == ErrorKind::JournalStale) return std::string("stale");
                   }
                   return "other failure: " + opened.error();
               },
               std::chrono::seconds(20))
        .outcome();
}

// Journals written by hand beside a set, each naming files it may not move:
// the opening refuses every one before anything moves, at once, and no file
// of the folder or outside it changes.
TEST(SetSwap, AJournalThatMovesAnythingButTheSetsOwnNewFilesIsRefused) {
    TempDir dir;
    const fs::path set = dir.path() / "set", elsewhere = dir.path() / "elsewhere";
    fs::create_directories(set);
    fs::create_directories(elsewhere);
    const fs::path shp = set / "nn.shp";
    writeSet(shp);
    writeSet(set / "tcnt.shp");
    std::ofstream(set / "notes.txt") << "notes";
    std::ofstream(elsewhere / "junk.tmp") << "junk";
    std::ofstream(elsewhere / "report.txt") << "report";
    fs::copy_file(set / "tcnt.dbf", set / ".nn.dbf~new-abc123");
    fs::copy_file(set / "tcnt.dbf", set / ".tcnt.dbf~new-abc123");
    fs::copy_file(set / "tcnt.dbf", set / "nn~new.dbf");
    const fs::path journal = setSwapJournal(shp);

    // A journal of this version moving `fresh` onto `target` per pair, with
    // the true size and digest of each fresh file.
    const auto moving = [&](const std::vector<std::pair<std::string, std::string>>& pairs) {
        std::string text = "landsuite set swap 2\n" + std::to_string(pairs.size()) + "\n";
        for (const auto& [fresh, target] : pairs) {
            const std::string bytes = fileBytes(fresh.front() == '/' ? fs::path(fresh) : set / fresh);
            text += std::to_string(fresh.size()) + " " + fresh + "\n" + std::to_string(target.size()) + " " + target +
                    "\n" + std::to_string(bytes.size()) + " " + sha256Hex(bytes) + "\n";
        }
        return [text = text + "end\n", &journal] { std::ofstream(journal, std::ios::binary) << text; };
    };
    const auto text = [&](const std::string& t) {
        return [t, &journal] { std::ofstream(journal, std::ios::binary) << t; };
    };
    const std::string outside = elsewhere.string();
    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"a fresh file outside the folder", moving({{outside + "/junk.tmp", "nn.dbf"}})},
        {"a target outside the folder", moving({{".nn.dbf~new-abc123", outside + "/report.txt"}})},
        {"a fresh file through ..", moving({{"../elsewhere/junk.tmp", "nn.dbf"}})},
        {"a target through ..", moving({{".nn.dbf~new-abc123", "../elsewhere/report.txt"}})},
        {"an absolute path through ..", moving({{(set / ".." / "set" / ".nn.dbf~new-abc123").string(), "nn.dbf"}})},
        {"another set of the folder", moving({{"tcnt.shp", "nn.shp"}, {"tcnt.shx", "nn.shx"}, {"tcnt.dbf", "nn.dbf"}})},
        {"another set's own new file", moving({{".tcnt.dbf~new-abc123", "tcnt.dbf"}})},
        {"the set's own files crossed", moving({{"nn.dbf", "nn.shp"}, {"nn.shp", "notes.txt"}})},
        {"a new file of another extension", moving({{".nn.dbf~new-abc123", "nn.shp"}})},
        {"a file named twice", moving({{".nn.dbf~new-abc123", "nn.dbf"}, {".nn.dbf~new-abc123", "nn.dbf"}})},
        {"the set's own new table alone, where every commit moves the three files",
         moving({{".nn.dbf~new-abc123", "nn.dbf"}})},
        {"a journal without digests", text("landsuite set swap 1\n1\n10 nn~new.dbf\n6 nn.dbf\nend\n")},
        {"a length that wraps", text("landsuite set swap 2\n1\n18446744073709551615 nn~new.dbf\n6 nn.dbf\n")},
        {"a length past the end", text("landsuite set swap 2\n1\n5000 nn~new.dbf\n6 nn.dbf\nend\n")},
        {"a journal larger than any", text("landsuite set swap 2\n" + std::string(1 << 20, '1') + "\n")},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", journal); }},
        {"a folder", [&] { fs::create_directory(journal); }},
    };
    const auto before = everything(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        EXPECT_EQ(openingOf(shp), "refused");
        EXPECT_EQ(everything(dir.path(), journal), before);
        EXPECT_TRUE(fs::exists(fs::symlink_status(journal)));
        fs::remove(journal);
    }
    EXPECT_EQ(openingOf(shp), "opened");
}

// A batch stopped half way, then the set changed by hand: the journal no
// longer describes the set, and following it would mix files or swap in a
// table that is not the set's.
TEST(SetSwap, AJournalOverASetChangedSinceTheStopIsNotFollowed) {
    const auto freshDbfIn = [](const fs::path& folder) {
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind(".thua.dbf~new-", 0) == 0) return e.path();
        return fs::path();
    };
    const auto copyBack = [](const fs::path& folder, const fs::path& from) {
        for (const char* ext : {".shp", ".shx", ".dbf"})
            fs::copy_file(from / ("thua" + std::string(ext)), folder / ("thua" + std::string(ext)),
                          fs::copy_options::overwrite_existing);
    };
    const struct {
        const char* name;
        const char* step;
        std::function<void(const fs::path& folder, const fs::path& from)> change;
        bool fromOther = false;
    } cases[] = {
        {"the backup copied back after the first rename", "renamed thua.shp", copyBack},
        {"another version of the set copied in before the first rename", "recorded", copyBack, true},
        {"a foreign table of as many records in place of the new one", "recorded",
         [&](const fs::path& folder, const fs::path&) {
             std::string table = fileBytes(freshDbfIn(folder));
             table.replace(table.find("ONT"), 3, "BHK");
             std::ofstream(freshDbfIn(folder), std::ios::binary | std::ios::trunc) << table;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir.path() / "set", backup = dir.path() / "backup", other = dir.path() / "other";
        fs::create_directories(folder);
        writeSet(folder / "thua.shp");
        fs::copy(folder, backup);
        fs::copy(folder, other);
        ASSERT_TRUE(renumberFirst(other / "thua.shp").ok());
        ASSERT_EQ(commitStoppedAfter(folder / "thua.shp", c.step), kStopped);
        c.change(folder, c.fromOther ? other : backup);
        const auto before = everything(dir.path());
        EXPECT_EQ(openingOf(folder / "thua.shp"), "stale");
        EXPECT_EQ(everything(dir.path()), before);
    }
}

TEST(SetSwap, ACommitKeepsAUserSetNamedLikeItsNewFiles) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    writeSet(dir.path() / "thua~new.shp");
    std::ofstream(dir.path() / "thua~new.prj") << "GEOGCS[]";
    const auto names = folderNames(dir.path());
    std::map<std::string, std::string> userSet;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        userSet[ext] = fileBytes(dir.path() / ("thua~new" + std::string(ext)));

    ASSERT_TRUE(commitEdits(shp).ok());
    EXPECT_EQ(readSet(shp), kNew);
    EXPECT_EQ(folderNames(dir.path()), names);
    for (const auto& [ext, bytes] : userSet) EXPECT_EQ(fileBytes(dir.path() / ("thua~new" + ext)), bytes) << ext;
    EXPECT_EQ(readSet(dir.path() / "thua~new.shp"), kOld);
}

// New files held by a swap under way are not taken for files a stopped swap
// left: a second reservation of the set waits for the first. Once their
// holder is gone without a journal they are removed, and the lock file it
// left holds nothing.
TEST(SetSwap, NewFilesOfASwapUnderWayAreKeptAndThoseLeftAreRemoved) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    const auto setNames = folderNames(dir.path());
    const std::vector<fs::path> targets{shp, dir.path() / "thua.shx", dir.path() / "thua.dbf"};
    {
        auto first = FreshFiles::reserve(shp, targets);
        ASSERT_TRUE(first.ok()) << first.error();
        for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(first.value()[i].fresh.parent_path(), dir.path());
        EXPECT_EQ(inChild([&] {
                      setSwapSeam([](std::string_view step) {
                          if (step == "waiting for the lock") ::_exit(kStopCode);
                      });
                      return std::string(FreshFiles::reserve(shp, targets).ok() ? "reserved" : "failed");
                  }).outcome(),
                  kStopped);
        for (const auto& f : first.value().files()) EXPECT_TRUE(fs::exists(f.fresh));
    }
    EXPECT_EQ(folderNames(dir.path()), setNames);
    // a program stopped before its journal: its files stay, unlocked
    ASSERT_EQ(inChild([&] {
                  auto left = FreshFiles::reserve(shp, targets);
                  if (left.ok()) ::_exit(kStopCode);
                  return left.error();
              }).outcome(),
              kStopped);
    EXPECT_EQ(folderNames(dir.path()).size(), setNames.size() + 4);  // three new files and the lock file
    {
        auto third = FreshFiles::reserve(shp, targets);
        ASSERT_TRUE(third.ok()) << third.error();
        EXPECT_EQ(folderNames(dir.path()).size(), setNames.size() + 4);
    }
    EXPECT_EQ(folderNames(dir.path()), setNames);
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

// The new file of `target` (".thua.shx~new-..." for thua.shx) in `folder`.
fs::path freshOf(const fs::path& folder, const std::string& target) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("." + target + "~new-", 0) == 0) return e.path();
    return {};
}

// A pipe between the test and a child process it started: a word sent one
// way (a child paused at a step, the test letting it go on). A wait for one
// ends with false when the other side ended without sending it, or after
// `limit`.
class Signal {
public:
    Signal() {
        if (::pipe(m_fds) != 0) m_fds[0] = m_fds[1] = -1;
    }
    ~Signal() {
        for (int fd : m_fds)
            if (fd >= 0) ::close(fd);
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    void send() const { (void)!::write(m_fds[1], "s", 1); }
    // In the waiting process, once the other side is started: a sender that
    // ends then ends the wait.
    void onlyReceiveHere() {
        ::close(m_fds[1]);
        m_fds[1] = -1;
    }
    bool receive(std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        pollfd p{m_fds[0], POLLIN, 0};
        char c = 0;
        return ::poll(&p, 1, static_cast<int>(limit.count())) == 1 && ::read(m_fds[0], &c, 1) == 1;
    }

private:
    int m_fds[2];
};

// Another program committing the edits, paused after `step` until `resume`:
// `paused` is sent when it gets there.
land::testing::RunningChild commitPausedAfter(const fs::path& shp, std::string_view step, const Signal& paused,
                                              const Signal& resume) {
    return land::testing::startChild(
        [&] {
            setSwapSeam([&](std::string_view done) {
                if (done != step) return;
                paused.send();
                (void)resume.receive();
            });
            return std::string(commitEdits(shp).ok() ? "committed" : "failed");
        },
        std::chrono::seconds(20));
}

// Two commits of one set at once, both made on the set as it was: B stops
// after copying the .shp while A commits, and goes on once A has finished or
// waits for the set. The set is whole, and one of them only says it
// succeeded.
TEST(SetSwap, TwoCommitsOfOneSetAtOnceLeaveItWhole) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    Signal edited, go, paused, resume, waiting;
    auto a = land::testing::startChild(
        [&] {
            setSwapSeam([&](std::string_view step) {
                if (step == "waiting for the lock") waiting.send();
            });
            auto opened = GeoDataset::openShapefile(shp);
            if (!opened || !makeEdits(*opened.value())) return std::string("not edited");
            edited.send();
            (void)go.receive();
            return std::string(opened.value()->commitBatch().ok() ? "committed" : "failed");
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(edited.receive()) << "A did not edit the set";
    auto b = commitPausedAfter(shp, "copied thua.shp", paused, resume);
    // The test keeps no writing end of B's pipe, so a B that ends before its
    // pause (a crash, its limit) ends the wait with nothing read.
    paused.onlyReceiveHere();
    ASSERT_TRUE(paused.receive()) << "B ended before it paused";
    go.send();
    waiting.onlyReceiveHere();
    (void)waiting.receive();  // A waits for the set, or has ended
    resume.send();
    int successes = 0;
    for (auto* child : {&a, &b}) {
        const std::string end = child->wait().outcome();
        ASSERT_TRUE(end == "committed" || end == "failed") << (child == &a ? "A: " : "B: ") << end;
        if (end == "committed") ++successes;
    }
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(readSet(shp), kNew);
}

// A copy of the set in `folder` (made), to make another version of it there.
fs::path copyOfSet(const fs::path& shp, const fs::path& folder) {
    fs::create_directories(folder);
    for (const char* ext : {".shp", ".shx", ".dbf"})
        fs::copy_file(fs::path(shp).replace_extension(ext), folder / ("thua" + std::string(ext)),
                      fs::copy_options::overwrite_existing);
    return folder / "thua.shp";
}

// A batch made on the set as it was opened is not committed over another
// program's commit made since, even one that kept the number of records: the
// later commit refuses, and the set stays as the other program left it.
TEST(SetSwap, ABatchOnASetAnotherProgramCommittedSinceItWasOpenedIsRefused) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    auto opened = openInABatch(shp);
    ASSERT_TRUE(opened.ok()) << opened.error();
    GeoDataset& set = *opened.value();
    // Another program's commit: the set replaced by a version with as many
    // records, its first parcel renumbered.
    const fs::path other = copyOfSet(shp, dir.path() / "other");
    ASSERT_TRUE(renumberFirst(other).ok());
    copyOfSet(other, shp.parent_path());
    const auto theirs = setBytes(shp);
    const Status committed = set.commitBatch();
    EXPECT_FALSE(committed.ok());
    EXPECT_EQ(committed.kind(), ErrorKind::ChangedOnDisk) << committed.error();
    EXPECT_EQ(setBytes(shp), theirs);
    EXPECT_EQ(readSet(shp), (std::vector<std::string>{"7 1", "2 4", "3 9", "4 16"}));
    // the refused dataset reads the set as it now is
    EXPECT_EQ(set.features()->value(1, 0).toString(), "2");
}

// Once the journal stands, the files it names stay, whatever fails after it.
// A folder flush that fails once is mended by finishing the swap again at
// once: the change is made and said so, so that the officer does not run it
// a second time on top. One that keeps failing leaves the swap to the next
// opening, and the commit says it failed.
TEST(SetSwap, AFolderFlushFailingOnceTheJournalStandsIsFinishedAgainOrLeftToTheNextOpening) {
    const struct {
        const char* name;
        int failures;  // of the folder flushes from the journal on
        const char* end;
    } cases[] = {
        {"a flush that fails once", 1, "committed"},
        {"a flush that fails each time", 1000, "failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path shp = dir.path() / "thua.shp";
        writeSet(shp);
        const auto names = folderNames(dir.path());
        EXPECT_EQ(commitWithSeam(shp,
                                 [&](std::string_view step) {
                                     if (step != "journal in place") return;
                                     setSwapFlushFault(
                                         [left = c.failures](const fs::path&) mutable { return left-- > 0 ? EIO : 0; });
                                 }),
                  c.end);
        EXPECT_EQ(readSet(shp), kNew);
        EXPECT_EQ(folderNames(dir.path()), names);
    }
}

// A new file removed by another program after the journal, before any
// rename: the commit fails and the set stays the old one, whole.
TEST(SetSwap, ANewFileGoneBeforeItsRenameFailsTheCommitAndLeavesTheSetOld) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    const auto names = folderNames(dir.path());
    const auto before = setBytes(shp);
    EXPECT_EQ(commitWithSeam(shp,
                             [&](std::string_view step) {
                                 if (step == "recorded") fs::remove(freshOf(dir.path(), "thua.shx"));
                             }),
              "failed");
    EXPECT_EQ(setBytes(shp), before);
    EXPECT_EQ(readSet(shp), kOld);
    EXPECT_EQ(folderNames(dir.path()), names);
}

// A new file that has a second name elsewhere would share the set's bytes
// with that file: it is not written, not swapped in, and a journal naming one
// is not followed. The file elsewhere keeps its bytes.
TEST(SetSwap, ANewFileWithASecondNameIsNeitherWrittenNorSwappedIn) {
    const struct {
        const char* name;
        const char* step;
        std::function<void(const fs::path& folder, const fs::path& elsewhere)> link;
        bool stopped;
    } cases[] = {
        {"put in place of the new table before it is written", "copied thua.shx",
         [](const fs::path& folder, const fs::path& elsewhere) {
             const fs::path fresh = freshOf(folder, "thua.dbf");
             fs::remove(fresh);
             fs::create_hard_link(elsewhere / "keep.dbf", fresh);
         },
         false},
        {"given to the new .shp after it is written", "copied thua.shx",
         [](const fs::path& folder, const fs::path& elsewhere) {
             fs::create_hard_link(freshOf(folder, "thua.shp"), elsewhere / "second.shp");
         },
         false},
        {"given to a new file the journal names", "recorded",
         [](const fs::path& folder, const fs::path& elsewhere) {
             fs::create_hard_link(freshOf(folder, "thua.dbf"), elsewhere / "second.dbf");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir.path() / "set", elsewhere = dir.path() / "elsewhere";
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
        const fs::path shp = folder / "thua.shp";
        writeSet(shp);
        std::ofstream(elsewhere / "keep.dbf") << "keep";
        const auto before = setBytes(shp);
        const std::string end = commitWithSeam(shp, [&](std::string_view step) {
            if (step != c.step) return;
            c.link(folder, elsewhere);
            if (c.stopped) ::_exit(kStopCode);
        });
        EXPECT_EQ(end, c.stopped ? kStopped : "failed");
        EXPECT_EQ(fileBytes(elsewhere / "keep.dbf"), "keep");
        if (c.stopped) {
            const auto all = everything(dir.path());
            EXPECT_EQ(openingOf(shp), "refused");
            EXPECT_EQ(everything(dir.path()), all);
        } else {
            EXPECT_EQ(setBytes(shp), before);
            EXPECT_EQ(readSet(shp), kOld);
        }
    }
}

// Another program's sweep of left new files that comes between a new file's
// creation and its lock takes it away: the commit makes its files anew.
TEST(SetSwap, ANewFileSweptBeforeItsLockIsMadeAgain) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    const auto names = folderNames(dir.path());
    bool swept = false;
    EXPECT_EQ(commitWithSeam(shp,
                             [&](std::string_view step) {
                                 if (swept || step.rfind("created .thua.shx~new-", 0) != 0) return;
                                 swept = true;
                                 const fs::path made = dir.path() / step.substr(std::string_view("created ").size());
                                 const int fd = ::open(made.c_str(), O_RDONLY);
                                 if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove(made);
                                 ::close(fd);
                             }),
              "committed");
    EXPECT_EQ(readSet(shp), kNew);
    EXPECT_EQ(folderNames(dir.path()), names);
}

// The lock file a stopped commit left holds nothing. A file of its name that
// is no lock of this suite (a link, a FIFO, a file with content) is neither
// taken nor removed, and the commit changes nothing.
TEST(SetSwap, ALockFileLeftBehindHoldsNothingAndNoOtherFileIsTakenForOne) {
    const struct {
        const char* name;
        std::function<void(const fs::path& lock, const fs::path& elsewhere)> make;
        bool commits;
    } cases[] = {
        {"an empty file left by a stopped commit", [](const fs::path& lock, const fs::path&) { std::ofstream{lock}; },
         true},
        {"a file with content", [](const fs::path& lock, const fs::path&) { std::ofstream(lock) << "notes"; }, false},
        {"a link", [](const fs::path& lock, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "x", lock); },
         false},
        {"a FIFO", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir.path() / "set", elsewhere = dir.path() / "elsewhere";
        fs::create_directories(folder);
        fs::create_directories(elsewhere);
        const fs::path shp = folder / "thua.shp";
        writeSet(shp);
        const auto names = folderNames(folder);
        c.make(setSwapLock(shp), elsewhere);
        const auto before = everything(dir.path());
        const Status committed = commitEdits(shp);
        EXPECT_EQ(committed.ok(), c.commits) << committed.error();
        if (c.commits) {
            EXPECT_EQ(readSet(shp), kNew);
            EXPECT_EQ(folderNames(folder), names);
        } else {
            EXPECT_NE(committed.error().find("thua.shp-lock"), std::string::npos) << committed.error();
            EXPECT_EQ(everything(dir.path()), before);
        }
    }
}

// Another program's commit: the files of the set `version` swapped in over
// those of `shp` by a child process, as every commit of this suite makes it.
std::string swapInFrom(const fs::path& shp, const fs::path& version) {
    return inChild(
               [&] {
                   const std::vector<fs::path> targets{shp, fs::path(shp).replace_extension(".shx"),
                                                       fs::path(shp).replace_extension(".dbf")};
                   auto fresh = FreshFiles::reserve(shp, targets);
                   if (!fresh) return fresh.error();
                   for (size_t i = 0; i < targets.size(); ++i)
                       if (auto s = copyToNewFile(fs::path(version).replace_extension(targets[i].extension()),
                                                  fresh.value()[i].fresh, "thua");
                           !s)
                           return s.error();
                   const Status swapped = swapSetFiles(shp, std::move(fresh).value());
                   return swapped ? std::string("swapped") : swapped.error();
               },
               std::chrono::seconds(20))
        .outcome();
}

// Runs `work` in a child as the user "nobody" (the test runs as root), the
// folders from `from` up made such that every user may write them: how
// another officer's program finds the set.
std::string asNobody(const fs::path& from, const std::function<std::string()>& work) {
    const struct passwd* nobody = ::getpwnam("nobody");
    for (fs::path p = from; p != p.parent_path() && p != fs::temp_directory_path(); p = p.parent_path())
        ::chmod(p.c_str(), 0777);
    return inChild(
               [&] {
                   if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
                       return std::string("not another user");
                   return work();
               },
               std::chrono::seconds(20))
        .outcome();
}

// Commits the edits as the user "nobody".
std::string commitAsNobody(const fs::path& shp, const fs::path& from) {
    return asNobody(from, [&] {
        const Status committed = commitEdits(shp);
        if (committed.kind() == ErrorKind::NotOwner) return std::string("refused as another user's");
        return committed ? std::string("committed") : committed.error();
    });
}
std::string commitAsNobody(const fs::path& shp) { return commitAsNobody(shp, shp.parent_path()); }

// Where a commit must wait or stop before it reserves anything: every case
// ends, and ends as it should. A folder gone under an open set (a USB stick
// pulled, the commune folder moved) fails at once, naming the set; a lock
// file another user's stopped commit left, which this user may only read,
// holds nothing: the commit takes the lock and is made.
TEST(SetSwap, AReservationEndsAtOnceWhereTheFolderIsGoneAndTakesALockFileThisUserCannotWrite) {
    const struct {
        const char* name;
        std::function<std::string(const fs::path& dir, const fs::path& shp)> run;
        std::string expected;
    } cases[] = {
        {"the set's folder moved away after the set was opened",
         [](const fs::path& dir, const fs::path& shp) {
             return inChild(
                        [&] {
                            auto opened = GeoDataset::openShapefile(shp);
                            if (!opened) return "not opened: " + opened.error();
                            GeoDataset& set = *opened.value();
                            if (!set.beginBatch() || !set.writeRecord(0, {Value(int32_t{9}), std::nullopt}, {}))
                                return std::string("not edited");
                            fs::rename(shp.parent_path(), dir / "moved");
                            const Status committed = set.commitBatch();
                            if (committed) return std::string("committed");
                            return std::string(committed.file() == "thua.shp" && committed.kind() == ErrorKind::Missing
                                                   ? "failed naming the set"
                                                   : "failed: " + committed.error());
                        },
                        std::chrono::seconds(10))
                 .outcome();
         },
         "failed naming the set"},
        {"an empty lock file of another user, which this user cannot write",
         [](const fs::path&, const fs::path& shp) -> std::string {
             if (::geteuid() != 0 || !::getpwnam("nobody")) return "cannot set up";
             // made by this user (root) for another user's commit to find
             std::ofstream{setSwapLock(shp)};
             ::chmod(setSwapLock(shp).c_str(), 0644);
             return commitAsNobody(shp);
         },
         "committed"},
        {"a lock file left by another user's commit stopped under a umask that lets no one else read",
         [](const fs::path&, const fs::path& shp) -> std::string {
             if (::geteuid() != 0 || !::getpwnam("nobody")) return "cannot set up";
             const mode_t was = ::umask(077);
             const std::string stopped = commitStoppedAfter(shp, "flushed");
             ::umask(was);
             if (stopped != kStopped || !fs::exists(setSwapLock(shp)))
                 return "not stopped holding the lock: " + stopped;
             return commitAsNobody(shp);
         },
         "committed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path shp = dir.path() / "set" / "thua.shp";
        fs::create_directories(shp.parent_path());
        writeSet(shp);
        const std::string end = c.run(dir.path(), shp);
        if (end == "cannot set up") {
            LAND_CANNOT_SET_UP_CASE("another user's lock file needs root, and a user \"nobody\", to be made");
            continue;
        }
        EXPECT_EQ(end, c.expected);
        if (c.expected == "committed") {
            EXPECT_EQ(readSet(shp), kNew);
        }
    }
}

// A set whose lock cannot be had (here a folder stands under the lock's name;
// elsewhere a folder this user may not write) is read once, however busy its
// folder is with other files: only a change of the set itself reads it again.
TEST(SetSwap, ASetReadWithoutItsLockIsReadOnceWhileOtherFilesComeAndGoBesideIt) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    fs::create_directory(setSwapLock(shp));
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        while (!stop) {
            std::ofstream{dir.path() / "other.tmp"};
            fs::remove(dir.path() / "other.tmp");
        }
    });
    int reads = 0;
    setSwapSeam([&](std::string_view step) { reads += step == "reading thua.shp"; });
    const auto opened = GeoDataset::openShapefile(shp);
    setSwapSeam({});
    stop = true;
    busy.join();
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(reads, 1);
}

// Records written in place by one program while another swaps the set in:
// each write said done is in the set as it ends; one made on the files that
// the swap replaced is refused as changed on disk, in place or as a batch.
TEST(SetSwap, AWriteInPlaceAfterAnotherProgramsSwapIsRefusedAndNoneSaidDoneIsLost) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    auto opened = GeoDataset::openShapefile(shp);
    ASSERT_TRUE(opened.ok()) << opened.error();
    GeoDataset& set = *opened.value();
    // in place, its writer kept open
    ASSERT_TRUE(set.writeRecord(0, {Value(int32_t{50}), std::nullopt}, std::nullopt).ok());
    // another program reads the set with that record and commits parcel 4 renumbered
    const fs::path theirs = copyOfSet(shp, dir.path() / "theirs");
    ASSERT_TRUE(renumber(theirs, 3, 70).ok());
    ASSERT_EQ(swapInFrom(shp, theirs), "swapped");
    // in place again, then a batch: both on the set before the swap
    const auto inPlace = set.writeRecord(1, {Value(int32_t{60}), std::nullopt}, std::nullopt);
    EXPECT_FALSE(inPlace.ok());
    EXPECT_EQ(inPlace.status().kind(), ErrorKind::ChangedOnDisk) << inPlace.status().error();
    ASSERT_TRUE(set.beginBatch().ok());
    ASSERT_TRUE(set.writeRecord(2, {Value(int32_t{80}), std::nullopt}, std::nullopt).ok());
    const Status batch = set.commitBatch();
    EXPECT_FALSE(batch.ok());
    EXPECT_EQ(batch.kind(), ErrorKind::ChangedOnDisk) << batch.error();
    EXPECT_EQ(readSet(shp), (std::vector<std::string>{"50 1", "2 4", "3 9", "70 16"}));
}

// Another program's swap with files of the very sizes, their times then set
// back to those read (storage that keeps times to the second, or a clock put
// back): the new files are other files, and the batch is refused.
TEST(SetSwap, ASwapOfTheSameSizesWithItsTimesSetBackIsStillRefused) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    auto opened = openInABatch(shp);
    ASSERT_TRUE(opened.ok()) << opened.error();
    GeoDataset& set = *opened.value();
    std::map<std::string, struct timespec> times;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        struct stat st {};
        ASSERT_EQ(::stat(fs::path(shp).replace_extension(ext).c_str(), &st), 0);
        times[ext] = st.st_mtim;
    }
    const fs::path theirs = copyOfSet(shp, dir.path() / "theirs");
    ASSERT_TRUE(renumberFirst(theirs).ok());
    ASSERT_EQ(swapInFrom(shp, theirs), "swapped");
    for (const auto& [ext, time] : times) {
        const struct timespec both[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, fs::path(shp).replace_extension(ext).c_str(), both, 0), 0);
        EXPECT_EQ(fs::file_size(fs::path(shp).replace_extension(ext)),
                  fs::file_size(fs::path(theirs).replace_extension(ext)));
    }
    const auto after = setBytes(shp);
    const Status committed = set.commitBatch();
    EXPECT_FALSE(committed.ok());
    EXPECT_EQ(committed.kind(), ErrorKind::ChangedOnDisk) << committed.error();
    EXPECT_TRUE(setBytes(shp) == after) << "the set is no longer the one the other program swapped in";
    EXPECT_EQ(readSet(shp), (std::vector<std::string>{"7 1", "2 4", "3 9", "4 16"}));
}

// An opening that began before another program's commit, and reads the
// files while that commit is between two renames: it reads the set whole,
// after the commit, never the .shp of one version with the .shx of another.
TEST(SetSwap, AnOpeningDuringTheRenamesOfAnotherCommitReadsTheSetWhole) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    std::promise<void> openerPaused, openerGo;
    std::atomic<bool> openerWaits{false}, paused{false};
    std::shared_future<void> go = openerGo.get_future().share();
    setSwapSeam([&](std::string_view step) {
        if (step == "waiting for the lock") openerWaits = true;
        if (step != "reading thua.shp" || paused.exchange(true)) return;
        openerPaused.set_value();
        go.wait();
    });
    std::vector<std::string> read;
    std::thread opener([&] { read = readSet(shp); });
    if (openerPaused.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        openerGo.set_value();
        opener.join();
        setSwapSeam({});
        FAIL() << "the opening did not come to its reading";
    }
    Signal commitPaused, resume;
    auto commit = commitPausedAfter(shp, "renamed thua.shp", commitPaused, resume);
    commitPaused.onlyReceiveHere();
    const bool commitWasPaused = commitPaused.receive();
    openerGo.set_value();
    // the opening reads now, and waits for the commit; an opening that read
    // the files as they were ends at once
    for (int i = 0; i < 300 && !openerWaits; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    resume.send();
    const std::string committed = commit.wait().outcome();
    opener.join();
    setSwapSeam({});
    ASSERT_TRUE(commitWasPaused);
    EXPECT_EQ(committed, "committed");
    EXPECT_EQ(read, kNew);
}

// A commit waiting for the set opens the lock file, and its holder removes
// it and ends before the waiter locks it; a third program then takes the
// lock of the new file in place. The waiter must not take the file it locked
// for the set's lock: it waits for the third program.
TEST(SetSwap, AWaiterThatLocksALockFileNoLongerInPlaceWaitsForTheOneInPlace) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    const fs::path lock = setSwapLock(shp);
    Signal edited, commit, opened, go, recorded;
    auto waiter = land::testing::startChild(
        [&] {
            auto set = GeoDataset::openShapefile(shp);
            if (!set || !makeEdits(*set.value())) return std::string("not edited");
            edited.send();
            (void)commit.receive();
            bool waited = false, stopped = false;
            setSwapSeam([&](std::string_view step) {
                if (step == "waiting for the lock") waited = true;
                if (step == "lock opened" && waited && !stopped) {
                    stopped = true;
                    opened.send();
                    (void)go.receive();
                }
                if (step == "journal in place") recorded.send();
            });
            return std::string(set.value()->commitBatch().ok() ? "committed" : "failed");
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(edited.receive()) << "the waiter did not edit the set";
    Signal held, release;
    auto holder = land::testing::startChild(
        [&] {
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return std::string("no lock");
            held.send();
            (void)release.receive();
            ::unlink(lock.c_str());  // as a commit's release
            return std::string("released");
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(held.receive());
    commit.send();
    opened.onlyReceiveHere();
    ASSERT_TRUE(opened.receive()) << "the waiter did not wait";
    release.send();
    EXPECT_EQ(holder.wait().outcome(), "released");
    // the third program: the lock of the file now in place
    const int third = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(third, 0);
    ASSERT_EQ(::flock(third, LOCK_EX), 0);
    go.send();
    recorded.onlyReceiveHere();
    EXPECT_FALSE(recorded.receive(std::chrono::milliseconds(500))) << "the waiter committed while the set was held";
    ::unlink(lock.c_str());
    ::close(third);
    EXPECT_EQ(waiter.wait().outcome(), "committed");
    EXPECT_EQ(readSet(shp), kNew);
}

// The set as GDAL reads it, "SHTHUA KH2003 area" per record; and whether the
// headers of its three files agree on the count of records.
std::vector<std::string> readByGdal(const fs::path& shp) {
    GDALAllRegister();
    const char* options[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr data(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR, nullptr, options, nullptr));
    if (!data) return {"not opened"};
    std::vector<std::string> rows;
    for (auto& f : *data->GetLayer(0)) {
        std::ostringstream row;
        const OGRGeometry* g = f->GetGeometryRef();
        row << f->GetFieldAsString(0) << " " << f->GetFieldAsString(1) << " "
            << (g ? std::fabs(g->toPolygon()->get_Area()) : 0.0);
        rows.push_back(row.str());
    }
    auto files = ShapefileFiles::check(shp);
    if (!files || files->shapes != files->dbfRecords || files->shapes != rows.size())
        rows.push_back("headers disagree");
    return rows;
}

// Changes the set through GDAL in place, as a program that knows nothing of
// the set's lock does.
void changeByGdal(const fs::path& shp, const std::function<void(OGRLayer&)>& change) {
    GDALAllRegister();
    const char* options[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr data(
        GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, options, nullptr));
    ASSERT_TRUE(data != nullptr);
    change(*data->GetLayer(0));
}

// The modification times of the set's three files.
std::array<struct timespec, 3> setTimes(const fs::path& shp) {
    std::array<struct timespec, 3> times{};
    size_t i = 0;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        struct stat st {};
        ::stat(fs::path(shp).replace_extension(ext).c_str(), &st);
        times[i++] = st.st_mtim;
    }
    return times;
}

void putTimesBack(const fs::path& shp, const std::array<struct timespec, 3>& times) {
    size_t i = 0;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        const struct timespec both[2] = {times[i], times[i]};
        ::utimensat(AT_FDCWD, fs::path(shp).replace_extension(ext).c_str(), both, 0);
        ++i;
    }
}

// The set of four squares made at `shp` and opened, parcel 50 written in place
// over record 0's number; none when any step fails.
std::shared_ptr<GeoDataset> writtenOnce(const fs::path& shp) {
    writeSet(shp);
    auto opened = GeoDataset::openShapefile(shp);
    EXPECT_TRUE(opened.ok()) << opened.error();
    if (!opened || !opened.value()->writeRecord(0, {Value(int32_t{50}), std::nullopt}, std::nullopt)) return nullptr;
    return opened.value();
}

// Two writers in place on one set: this program writes record 0 and keeps the
// set open while another program changes the set in place, then writes again
// or closes it. Every change said written is in the set, its headers agree
// with its records, and what this program can no longer write over safely
// (a set whose records another program added) is refused.
TEST(SetSwap, TwoWritersInPlaceOnOneSetKeepEveryChangeSaidWritten) {
    const auto appendParcel = [](GeoDataset& set) {
        return set.writeRecord(set.features()->size(), {Value(int32_t{5}), Value("ONT")}, rectangle(60, 0, 65, 5));
    };
    const struct {
        const char* name;
        std::function<void(const fs::path& shp)> other;
        bool timesBack;  // the other program's change keeps the files' times (1-second storage)
        std::vector<std::string> expected;
    } cases[] = {
        {"another program of the suite appends a parcel",
         [&](const fs::path& shp) {
             EXPECT_EQ(inChild([&] {
                           auto set = GeoDataset::openShapefile(shp);
                           return std::string(set && appendParcel(*set.value()) ? "appended" : "failed");
                       }).outcome(),
                       "appended");
         },
         false,
         {"50 LUC 1", "2 LUC 4", "3 LUC 9", "4 LUC 16", "5 ONT 25"}},
        {"GDAL appends a parcel",
         [](const fs::path& shp) {
             changeByGdal(shp, [](OGRLayer& layer) {
                 OGRFeature f(layer.GetLayerDefn());
                 f.SetField(0, 5);
                 f.SetField(1, "ONT");
                 OGRGeometry* g = nullptr;
                 OGRGeometryFactory::createFromWkt(land::testing::squareWkt(60, 0, 65, 5).c_str(), nullptr, &g);
                 f.SetGeometryDirectly(g);
                 EXPECT_EQ(layer.CreateFeature(&f), OGRERR_NONE);
             });
         },
         false,
         {"50 LUC 1", "2 LUC 4", "3 LUC 9", "4 LUC 16", "5 ONT 25"}},
        {"another program of the suite reshapes parcel 2",
         [](const fs::path& shp) {
             EXPECT_EQ(inChild([&] {
                           auto set = GeoDataset::openShapefile(shp);
                           // more corners than it had: written past the end of the .shp, its index entry moved
                           const Polygon reshaped(
                               {{20, 0}, {20, 0.5}, {20, 1}, {20.5, 1}, {21, 1}, {21, 0.5}, {21, 0}, {20.5, 0}});
                           return std::string(set && set.value()->writeRecord(1, {}, reshaped) ? "reshaped" : "failed");
                       }).outcome(),
                       "reshaped");
         },
         false,
         {"50 LUC 1", "2 LUC 1", "3 LUC 9", "4 LUC 16"}},
        {"GDAL changes KH2003 of the same record within the same second",
         [](const fs::path& shp) {
             changeByGdal(shp, [](OGRLayer& layer) {
                 OGRFeatureUniquePtr f(layer.GetFeature(0));
                 f->SetField(1, "ONT");
                 EXPECT_EQ(layer.SetFeature(f.get()), OGRERR_NONE);
             });
         },
         true,
         {"60 ONT 1", "2 LUC 4", "3 LUC 9", "4 LUC 16"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path shp = dir.path() / "thua.shp";
        {
            const auto opened = writtenOnce(shp);
            ASSERT_TRUE(opened);
            GeoDataset& set = *opened;
            const auto times = setTimes(shp);
            c.other(shp);
            if (c.timesBack) {
                putTimesBack(shp, times);
                const auto written = set.writeRecord(0, {Value(int32_t{60}), std::nullopt}, std::nullopt);
                EXPECT_TRUE(written.ok()) << written.status().error();
            } else {
                // a batch made on the set before the other program's change is refused, and writes nothing
                ASSERT_TRUE(set.beginBatch().ok());
                ASSERT_TRUE(set.writeRecord(2, {Value(int32_t{80}), std::nullopt}, std::nullopt).ok());
                const Status committed = set.commitBatch();
                EXPECT_EQ(committed.kind(), ErrorKind::ChangedOnDisk) << committed.error();
            }
            EXPECT_TRUE(set.flush().ok());
        }  // closed
        EXPECT_EQ(readByGdal(shp), c.expected);
    }
}

// Another program marks record 0 deleted in place (dBase's DELETE without
// PACK: the .dbf keeps its size), its times then set back as storage that
// keeps times to the second leaves them. A later write of that record, of its
// cells or of its shape, in place or by a batch begun before, is refused as
// changed on disk, and the record stays deleted with nothing written into it.
TEST(SetSwap, AWriteIntoARecordAnotherProgramMarkedDeletedIsRefused) {
    const struct {
        const char* name;
        std::optional<Shape> shape;
        bool batch;
    } cases[] = {{"cells in place", std::nullopt, false},
                 {"shape in place", Shape(rectangle(10, 0, 10.5, 0.5)), false},
                 {"cells by a batch", std::nullopt, true},
                 {"shape by a batch", Shape(rectangle(10, 0, 10.5, 0.5)), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path shp = dir.path() / "thua.shp";
        auto opened = writtenOnce(shp);
        ASSERT_TRUE(opened);
        GeoDataset& set = *opened;
        if (c.batch) {
            ASSERT_TRUE(set.beginBatch().ok());
        }
        const auto times = setTimes(shp);
        {
            const fs::path dbf = fs::path(shp).replace_extension(".dbf");
            const std::string bytes = fileBytes(dbf);
            ASSERT_GT(bytes.size(), 32u);
            const size_t header =
                static_cast<unsigned char>(bytes[8]) | (size_t{static_cast<unsigned char>(bytes[9])} << 8);
            std::fstream out(dbf, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp(static_cast<std::streamoff>(header));
            out.put('*');
        }
        putTimesBack(shp, times);
        const auto written = set.writeRecord(0, {Value(int32_t{60}), std::nullopt}, c.shape);
        const Status refused = c.batch ? (written.ok() ? set.commitBatch() : written.status()) : written.status();
        EXPECT_EQ(refused.kind(), ErrorKind::ChangedOnDisk) << refused.error();
        opened.reset();  // closed, so that the set is read again from its files
        auto reread = GeoDataset::openShapefile(shp);
        ASSERT_TRUE(reread.ok()) << reread.error();
        EXPECT_EQ(reread.value()->features()->size(), 3u);
        EXPECT_EQ(fileBytes(fs::path(shp).replace_extension(".dbf")).find("60"), std::string::npos);
    }
}

// Another program narrows a numeric field in place (the next field widened,
// so that the records keep their length), the times set back: a number that
// fits the field as it was opened is too wide for it now. The write in place
// is refused as changed on disk and writes nothing, never the number's first
// digits.
TEST(SetSwap, AWriteInPlaceIntoAFieldAnotherProgramNarrowedIsRefusedNeverCut) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    ASSERT_TRUE(land::testing::writeShapefile(shp, wkbPolygon, {{"AREA", OFTReal, 8, 2}, {"NOTE", OFTString, 5}},
                                              {{land::testing::squareWkt(0, 0, 1, 1), {1.5, std::string("a")}}})
                    .ok());
    auto opened = GeoDataset::openShapefile(shp);
    ASSERT_TRUE(opened.ok()) << opened.error();
    const auto times = setTimes(shp);
    const fs::path dbf = fs::path(shp).replace_extension(".dbf");
    {
        std::fstream out(dbf, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(32 + 16);  // the first field's width: AREA becomes N 5,2
        out.put(char{5});
        out.seekp(64 + 16);  // the second's: NOTE becomes C 8
        out.put(char{8});
    }
    putTimesBack(shp, times);
    const std::string narrowed = fileBytes(dbf);
    const auto written = opened.value()->writeRecord(0, {Value(99999.99), std::nullopt}, std::nullopt);
    EXPECT_EQ(written.status().kind(), ErrorKind::ChangedOnDisk) << written.status().error();
    EXPECT_EQ(fileBytes(dbf), narrowed);
}

// Another program changes a field of the .dbf in place without changing the
// record's length, the times set back (storage that keeps times to the
// second): the decimals of a number, the order of two fields, a field's kind.
// The write in place and a batch's commit are refused as changed on disk and
// write nothing: never a number rounded to the field as it now stands, nor a
// value in another field than the one set.
TEST(SetSwap, AWriteInPlaceIntoAFieldAnotherProgramChangedIsRefused) {
    const struct {
        const char* what;
        std::vector<std::pair<size_t, std::string>> bytes;  // at, bytes put there
    } cases[] = {
        {"the decimals of a number", {{32 + 17, std::string(1, '\0')}}},
        {"two fields swapped", {{32, std::string("PERIM\0", 6)}, {64, std::string("AREA\0\0", 6)}}},
        {"a number become a text", {{32 + 11, "C"}, {32 + 17, std::string(1, '\0')}}},
    };
    for (const bool inBatch : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (inBatch ? ", in a batch" : ", in place"));
            TempDir dir;
            const fs::path shp = dir.path() / "thua.shp";
            ASSERT_TRUE(land::testing::writeShapefile(shp, wkbPolygon,
                                                      {{"AREA", OFTReal, 8, 2}, {"PERIM", OFTReal, 8, 2}},
                                                      {{land::testing::squareWkt(0, 0, 1, 1), {1.5, 4.0}}})
                            .ok());
            auto opened = GeoDataset::openShapefile(shp);
            ASSERT_TRUE(opened.ok()) << opened.error();
            GeoDataset& set = *opened.value();
            if (inBatch) {
                ASSERT_TRUE(set.beginBatch().ok());
                ASSERT_TRUE(set.writeRecord(0, {Value(2.25), std::nullopt}, std::nullopt).ok());
            }
            const auto times = setTimes(shp);
            const fs::path dbf = fs::path(shp).replace_extension(".dbf");
            {
                std::fstream out(dbf, std::ios::in | std::ios::out | std::ios::binary);
                for (const auto& [at, put] : c.bytes) {
                    out.seekp(static_cast<std::streamoff>(at));
                    out.write(put.data(), static_cast<std::streamsize>(put.size()));
                }
            }
            putTimesBack(shp, times);
            const std::string changed = fileBytes(dbf);
            const Status written =
                inBatch ? set.commitBatch() : set.writeRecord(0, {Value(2.25), std::nullopt}, std::nullopt).status();
            EXPECT_EQ(written.kind(), ErrorKind::ChangedOnDisk) << written.error();
            EXPECT_EQ(fileBytes(dbf), changed);
        }
}

// A set the opening reads while another program commits, the opening slowed
// at each of its files (a busy machine, a virus scan, a slow network folder):
// the other commit comes and goes whole between two files of the reading.
// The opening reads the set whole, as the other commit left it, and calls no
// file damaged.
TEST(SetSwap, AnOpeningSlowedAtEachFileDuringAnotherCommitReadsTheSetWhole) {
    const struct {
        const char* step;  // of the opening, at which the other commit is made
        bool fewer;        // the other commit leaves fewer records than the opening began with
    } cases[] = {
        {"checked thua.shp", false},
        {"checked thua.shp", true},
        {"read thua.dbf", false},
        {"read thua.dbf", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + (c.fewer ? ", fewer records" : ", more records"));
        TempDir dir;
        const fs::path shp = dir.path() / "thua.shp";
        writeSet(shp);
        const fs::path version = dir.path() / "version" / "thua.shp";
        fs::create_directories(version.parent_path());
        std::vector<land::testing::FixtureRow> rows{{land::testing::squareWkt(0, 0, 3, 3), {30, "ONT"}}};
        ASSERT_TRUE(land::testing::writeShapefile(version, wkbPolygon,
                                                  {{"SHTHUA", OFTInteger, 5}, {"KH2003", OFTString, 10}}, rows)
                        .ok());
        bool committed = false;
        setSwapSeam([&](std::string_view step) {
            if (step != c.step || committed) return;
            committed = true;
            if (c.fewer)
                EXPECT_EQ(swapInFrom(shp, version), "swapped");
            else
                EXPECT_EQ(commitWithSeam(shp, {}), "committed");
        });
        const auto read = readSet(shp);
        setSwapSeam({});
        ASSERT_TRUE(committed);
        EXPECT_EQ(read, c.fewer ? std::vector<std::string>{"30 9"} : kNew);
    }
}

// A commit's swap done, its lock released, and another program changing a
// record in place before the commit has taken note of its own set: the
// dataset knows the set it swapped in, not the one found after, so that the
// other change is read again and never written over.
TEST(SetSwap, ACommitRemembersTheSetItSwappedInNotWhatFollowsIt) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    auto opened = openInABatch(shp);
    ASSERT_TRUE(opened.ok()) << opened.error();
    GeoDataset& set = *opened.value();
    bool changed = false;
    setSwapSeam([&](std::string_view step) {
        if (step != "lock released" || changed) return;
        changed = true;
        changeByGdal(shp, [](OGRLayer& layer) {
            OGRFeatureUniquePtr f(layer.GetFeature(3));
            f->SetField(1, "ONT");
            EXPECT_EQ(layer.SetFeature(f.get()), OGRERR_NONE);
        });
    });
    const Status committed = set.commitBatch();
    setSwapSeam({});
    ASSERT_TRUE(committed.ok()) << committed.error();
    ASSERT_TRUE(changed);
    auto again = GeoDataset::openShapefile(shp);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again.value()->features()->value(3, 1).toString(), "ONT");
    const auto written = set.writeRecord(3, {Value(int32_t{9}), std::nullopt}, std::nullopt);
    EXPECT_EQ(written.status().kind(), ErrorKind::ChangedOnDisk);
    EXPECT_EQ(readByGdal(shp), (std::vector<std::string>{"1 LUC 1", "8 LUC 4", "3 LUC 9", "4 ONT 16"}));
}

// A write in place while another program's commit holds the set (paused
// after copying its .shp): the write waits for the set, and the set it finds
// then is another, so it is refused; nothing said written is lost.
TEST(SetSwap, AWriteInPlaceWaitsForACommitUnderWayAndIsRefusedAfterIt) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    auto opened = GeoDataset::openShapefile(shp);
    ASSERT_TRUE(opened.ok()) << opened.error();
    Signal paused, resume;
    auto commit = commitPausedAfter(shp, "copied thua.shp", paused, resume);
    paused.onlyReceiveHere();
    ASSERT_TRUE(paused.receive()) << "the commit ended before it paused";
    std::atomic<bool> waiting{false};
    setSwapSeam([&](std::string_view step) {
        if (step == "waiting for the lock") waiting = true;
    });
    Result<FeatureId> written = Status::failure("not written");
    std::thread writer([&] { written = opened.value()->writeRecord(0, {Value(int32_t{99}), std::nullopt}, {}); });
    for (int i = 0; i < 2000 && !waiting; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    resume.send();
    writer.join();
    setSwapSeam({});
    EXPECT_EQ(commit.wait().outcome(), "committed");
    EXPECT_TRUE(waiting) << "the write did not wait for the commit";
    EXPECT_EQ(written.status().kind(), ErrorKind::ChangedOnDisk);
    EXPECT_EQ(readSet(shp), kNew);
}

// The lock a program releases is removed only while it is the file it
// locked: one another program has put in place since stays.
TEST(SetSwap, AReleasedLockLeavesALockFileAnotherProgramPutInPlaceSince) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    const fs::path lock = setSwapLock(shp);
    {
        auto held = SetLock::forChange(shp);
        ASSERT_TRUE(held.ok()) << held.error();
        ASSERT_TRUE(held.value().held());
        fs::remove(lock);
        std::ofstream{lock};
    }
    EXPECT_TRUE(fs::exists(lock));
}

// Storage where no file can be locked (a network share without its lock
// service: flock fails with ENOLCK): a write in place and a commit are
// refused in one sentence of their own, and no lock file is left.
TEST(SetSwap, StorageThatCannotLockRefusesEveryChangeInOneSentenceAndLeavesNoFile) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    auto opened = GeoDataset::openShapefile(shp);
    ASSERT_TRUE(opened.ok()) << opened.error();
    GeoDataset& set = *opened.value();
    const auto names = folderNames(dir.path());
    setLockFault([] { return ENOLCK; });
    const Status inPlace = set.writeRecord(0, {Value(int32_t{9}), std::nullopt}, std::nullopt).status();
    const Status batch = set.beginBatch().ok() && set.writeRecord(1, {Value(int32_t{8}), std::nullopt}, {}).ok()
                             ? set.commitBatch()
                             : Status::failure("not edited");
    setLockFault({});
    for (const Status* refused : {&inPlace, &batch}) {
        EXPECT_EQ(refused->kind(), ErrorKind::NoLock) << refused->error();
        EXPECT_EQ(refused->file(), "thua.shp");
    }
    EXPECT_EQ(folderNames(dir.path()), names);
    EXPECT_EQ(readSet(shp), kOld);
}

// A set whose name is as long as a file name may be (251 to 255 bytes with
// its extension) opens, and can be written in place: its lock file takes a
// name that fits.
TEST(SetSwap, ASetOfTheLongestNameCanBeWrittenInPlace) {
    for (const size_t length : {251u, 255u}) {
        SCOPED_TRACE(length);
        TempDir dir;
        const fs::path shp = dir.path() / (std::string(length - 4, 'a') + ".shp");
        writeSet(shp);
        auto opened = GeoDataset::openShapefile(shp);
        ASSERT_TRUE(opened.ok()) << opened.error();
        const auto written = opened.value()->writeRecord(0, {Value(int32_t{9}), std::nullopt}, std::nullopt);
        EXPECT_TRUE(written.ok()) << written.status().error();
        EXPECT_LE(setSwapLock(shp).filename().string().size(), 255u);
        EXPECT_NE(setSwapLock(shp), setSwapLock(dir.path() / (std::string(length - 5, 'a') + "b.shp")));
        opened = Status::failure("closed");
        EXPECT_EQ(readSet(shp).front(), "9 1");
    }
}

// A folder that is gone under a set (a USB stick pulled): what says so names
// the folder, not a file in it.
TEST(SetSwap, AFolderGoneIsNamedAsTheFolder) {
    TempDir dir;
    const fs::path shp = dir.path() / "set" / "thua.shp";
    fs::create_directories(shp.parent_path());
    writeSet(shp);
    fs::remove_all(shp.parent_path());
    const auto checked = ShapefileFiles::check(shp);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.status().kind(), ErrorKind::FolderMissing);
    EXPECT_EQ(checked.status().file(), shp.parent_path().string());
}

// A write in place as the user "nobody" where the lock file another user
// left may only be read by this user: the write takes the lock all the same.
TEST(SetSwap, AWriteInPlaceTakesALockFileThisUserMayOnlyRead) {
    if (::geteuid() != 0 || !::getpwnam("nobody"))
        LAND_CANNOT_SET_UP("another user's lock file needs root, and a user \"nobody\", to be made");
    TempDir dir;
    const fs::path shp = dir.path() / "set" / "thua.shp";
    fs::create_directories(shp.parent_path());
    writeSet(shp);
    std::ofstream{setSwapLock(shp)};
    ::chmod(setSwapLock(shp).c_str(), 0644);
    for (const char* ext : {".shp", ".shx", ".dbf"}) ::chmod(fs::path(shp).replace_extension(ext).c_str(), 0666);
    EXPECT_EQ(asNobody(shp.parent_path(),
                       [&] {
                           auto set = GeoDataset::openShapefile(shp);
                           if (!set) return set.error();
                           const auto written = set.value()->writeRecord(0, {Value(int32_t{9}), std::nullopt}, {});
                           return written ? std::string("written") : written.status().error();
                       }),
              "written");
    EXPECT_EQ(readSet(shp).front(), "9 1");
}

// The set written in a shared folder of mode 3777 (the sticky bit: only a
// file's owner, or the folder's, may replace it), its files another
// officer's (uid 4242) and open to every user.
void setInAnotherUsersShare(const fs::path& shp) {
    fs::create_directories(shp.parent_path());
    writeSet(shp);
    ::chmod(shp.parent_path().c_str(), 03777);
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        const fs::path file = fs::path(shp).replace_extension(ext);
        ASSERT_EQ(::chown(file.c_str(), 4242, 4242), 0);
        ::chmod(file.c_str(), 0666);
    }
}

// A shared folder with the sticky bit (mode 3777, as many group shares are):
// a commit by a user who owns neither the set's files nor the folder cannot
// rename over them. It finds out before its journal stands and refuses in
// one sentence; the set stays as it was and opens for everyone.
TEST(SetSwap, ACommitThatCannotReplaceAnotherUsersFilesRefusesBeforeItsJournal) {
    if (::geteuid() != 0 || !::getpwnam("nobody"))
        LAND_CANNOT_SET_UP("two users' files need root, and a user \"nobody\", to be made");
    TempDir dir;
    const fs::path shp = dir.path() / "share" / "thua.shp";
    ASSERT_NO_FATAL_FAILURE(setInAnotherUsersShare(shp));
    const auto before = everything(dir.path());
    EXPECT_EQ(commitAsNobody(shp, shp.parent_path().parent_path()), "refused as another user's");
    EXPECT_EQ(everything(dir.path()), before);
    EXPECT_EQ(readSet(shp), kOld);
}

// The reading made again after a change came into the first one holds the
// set: a program that would change the set meanwhile waits for it.
TEST(SetSwap, AReadingMadeAgainAfterAChangeHoldsTheSet) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    const fs::path version = copyOfSet(shp, dir.path() / "version");
    ASSERT_TRUE(renumberFirst(version).ok());
    int readings = 0;
    bool otherWaited = false;
    std::optional<land::testing::RunningChild> other;
    setSwapSeam([&](std::string_view step) {
        if (step != "checked thua.shp") return;
        if (++readings == 1) {
            EXPECT_EQ(swapInFrom(shp, version), "swapped");
            return;
        }
        if (readings != 2) return;
        Signal waiting;
        other.emplace(land::testing::startChild(
            [&] {
                setSwapSeam([&](std::string_view done) {
                    if (done == "waiting for the lock") waiting.send();
                });
                return std::string(SetLock::forChange(shp).ok() ? "locked" : "failed");
            },
            std::chrono::seconds(20)));
        waiting.onlyReceiveHere();
        otherWaited = waiting.receive();
    });
    const auto read = readSet(shp);
    setSwapSeam({});
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->wait().outcome(), "locked");
    EXPECT_GE(readings, 2);
    EXPECT_TRUE(otherWaited) << "another program took the set while it was read again";
    EXPECT_EQ(read, (std::vector<std::string>{"7 1", "2 4", "3 9", "4 16"}));
}

// Appends to the set's .shp and .shx alone, or to its .dbf alone, through
// GDAL: the two halves of another program's append in place.
void appendHalf(const fs::path& shp, bool shapes, const fs::path& scratch) {
    GDALAllRegister();
    fs::create_directories(scratch);
    const fs::path link = scratch / (shapes ? "p.shp" : "p.dbf");
    for (const char* ext : shapes ? std::vector<const char*>{".shp", ".shx"} : std::vector<const char*>{".dbf"}) {
        fs::remove(fs::path(link).replace_extension(ext));
        fs::create_symlink(fs::path(shp).replace_extension(ext), fs::path(link).replace_extension(ext));
    }
    const char* options[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr data(
        GDALDataset::Open(link.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, options, nullptr));
    ASSERT_TRUE(data != nullptr);
    OGRLayer& layer = *data->GetLayer(0);
    OGRFeature f(layer.GetLayerDefn());
    if (shapes) {
        OGRGeometry* g = nullptr;
        OGRGeometryFactory::createFromWkt(land::testing::squareWkt(60, 0, 65, 5).c_str(), nullptr, &g);
        f.SetGeometryDirectly(g);
    } else {
        f.SetField(0, 5);
        f.SetField(1, "ONT");
    }
    EXPECT_EQ(layer.CreateFeature(&f), OGRERR_NONE);
}

// Another program's append in place begins, under the set's lock, after the
// opening has looked for a change under way and before it reads: its shape
// is written, its record not yet. The lock comes either before the opening
// looks at the folder (its file stands at both looks, around the whole
// reading) or after it (its file comes during the reading). Either way the
// opening reads again once the append is whole.
TEST(SetSwap, AnOpeningThatSeesTheLockComeDuringItsReadingReadsAgainAfterTheChange) {
    for (const char* step : {"without the lock thua.shp", "reading thua.shp"}) {
        SCOPED_TRACE(step);
        TempDir dir;
        const fs::path shp = dir.path() / "set" / "thua.shp";
        fs::create_directories(shp.parent_path());
        writeSet(shp);
        std::optional<SetLock> held;
        bool began = false, finished = false;
        setSwapSeam([&](std::string_view passed) {
            if (passed == step && !began) {
                began = true;
                auto lock = SetLock::forChange(shp);
                ASSERT_TRUE(lock.ok()) << lock.error();
                held.emplace(std::move(lock).value());
                appendHalf(shp, true, dir.path() / "shapes");
            } else if (passed == "waiting for the lock" && held && !finished) {
                finished = true;
                appendHalf(shp, false, dir.path() / "table");
                held.reset();
            }
        });
        std::vector<std::string> read;
        std::thread opener([&] { read = readSet(shp); });
        opener.join();
        setSwapSeam({});
        EXPECT_TRUE(began);
        EXPECT_TRUE(finished) << "the opening did not wait for the append";
        EXPECT_EQ(read, (std::vector<std::string>{"1 1", "2 4", "3 9", "4 16", "5 25"}));
    }
}

// The same shared folder, a commit of the set's owner stopped once its
// journal stands: another user's opening cannot make its renames. It opens
// the set as it stands, old and whole, read-only, and leaves the journal to
// a user who can finish it.
TEST(SetSwap, AJournalThisUserCannotFinishOpensTheSetAsItStandsReadOnly) {
    if (::geteuid() != 0 || !::getpwnam("nobody"))
        LAND_CANNOT_SET_UP("two users' files need root, and a user \"nobody\", to be made");
    TempDir dir;
    const fs::path shp = dir.path() / "share" / "thua.shp";
    ASSERT_NO_FATAL_FAILURE(setInAnotherUsersShare(shp));
    ASSERT_EQ(commitStoppedAfter(shp, "recorded"), kStopped);
    for (const auto& e : fs::directory_iterator(shp.parent_path())) ::chmod(e.path().c_str(), 0666);
    EXPECT_EQ(asNobody(shp.parent_path().parent_path(),
                       [&] {
                           auto set = GeoDataset::openShapefile(shp);
                           if (!set) return "not opened: " + set.error();
                           if (!set.value()->readOnly()) return std::string("opened for writing");
                           if (set.value()->openingNote() != OpeningNote::LeftToItsOwner)
                               return std::string("opened without its note");
                           const auto written = set.value()->writeRecord(0, {Value(int32_t{9}), std::nullopt}, {});
                           if (written.ok() || written.status().kind() != ErrorKind::ReadOnly)
                               return std::string("written");
                           return std::string(set.value()->features()->size() == 4 ? "old, read-only" : "other");
                       }),
              "old, read-only");
    EXPECT_TRUE(fs::exists(setSwapJournal(shp)));
    EXPECT_EQ(readSet(shp), kNew);  // the owner's side finishes it
}

}  // namespace
}  // namespace land::map

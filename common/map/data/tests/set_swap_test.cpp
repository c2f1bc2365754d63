// A batch commit replaces the three files of a set as one step. Stopped after
// any step of its swap as a crash stops it (a child process that ends at once,
// no cleanup run), the set reopens through the map component wholly old or
// wholly new; the replaced files keep their mode, and links to them stay links.

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <gtest/gtest.h>

#include "common/map/data/geo_dataset.h"
#include "common/map/data/set_swap.h"
#include "common/map/shapefile/shapefile_files.h"
#include "common/testing/child_process.h"
#include "common/testing/file_bytes.h"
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

// Another version of the set: its first parcel renumbered 7.
Status renumberFirst(const fs::path& shp) {
    auto opened = GeoDataset::openShapefile(shp);
    if (!opened) return opened.status();
    if (auto s = opened.value()->beginBatch(); !s) return s;
    if (auto w = opened.value()->writeRecord(0, {Value(int32_t{7}), std::nullopt}, std::nullopt); !w) return w.status();
    return opened.value()->commitBatch();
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

// Two commits of one set at once: B stops after copying the .shp while A
// commits, and goes on once A has finished or waits for the set. The set is
// whole, and one of them only says it succeeded.
TEST(SetSwap, TwoCommitsOfOneSetAtOnceLeaveItWhole) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    int paused[2], resume[2], waiting[2];
    ASSERT_EQ(::pipe(paused), 0);
    ASSERT_EQ(::pipe(resume), 0);
    const pid_t b = ::fork();
    if (b == 0) {
        ::alarm(20);
        setSwapSeam([&](std::string_view step) {
            if (step != "copied thua.shp") return;
            char c = 'p';
            (void)!::write(paused[1], &c, 1);
            (void)!::read(resume[0], &c, 1);
        });
        ::_exit(commitEdits(shp).ok() ? 0 : 1);
    }
    // The parent keeps no writing end of B's pipe, so a B that ends before its
    // pause (a crash, its alarm) ends the wait with nothing read.
    ::close(paused[1]);
    ::close(resume[0]);
    char c = 0;
    ASSERT_EQ(::read(paused[0], &c, 1), 1) << "B ended before it paused";
    ASSERT_EQ(::pipe(waiting), 0);
    const pid_t a = ::fork();
    if (a == 0) {
        ::alarm(20);
        setSwapSeam([&](std::string_view step) {
            if (step == "waiting for the lock") (void)!::write(waiting[1], "w", 1);
        });
        ::_exit(commitEdits(shp).ok() ? 0 : 1);
    }
    ::close(waiting[1]);
    (void)!::read(waiting[0], &c, 1);  // A waits for the set, or has ended
    ASSERT_EQ(::write(resume[1], "r", 1), 1);
    int successes = 0;
    for (const pid_t child : {a, b}) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << (child == a ? "A" : "B") << " ended by signal " << WTERMSIG(status);
        if (WEXITSTATUS(status) == 0) ++successes;
    }
    for (int fd : {paused[0], resume[1], waiting[0]}) ::close(fd);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(readSet(shp), kNew);
}

// A batch made on the set as it was opened is not committed over another
// program's commit made since, even one that kept the number of records: the
// later commit refuses, and the set stays as the other program left it.
TEST(SetSwap, ABatchOnASetAnotherProgramCommittedSinceItWasOpenedIsRefused) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    auto opened = GeoDataset::openShapefile(shp);
    ASSERT_TRUE(opened.ok()) << opened.error();
    GeoDataset& set = *opened.value();
    ASSERT_TRUE(set.beginBatch().ok());
    ASSERT_TRUE(set.writeRecord(1, {Value(int32_t{8}), std::nullopt}, std::nullopt).ok());
    // Another program's commit: the set replaced by a version with as many
    // records, its first parcel renumbered.
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    for (const char* ext : {".shp", ".shx", ".dbf"})
        fs::copy_file(fs::path(shp).replace_extension(ext), other / ("thua" + std::string(ext)));
    ASSERT_TRUE(renumberFirst(other / "thua.shp").ok());
    for (const char* ext : {".shp", ".shx", ".dbf"})
        fs::copy_file(other / ("thua" + std::string(ext)), fs::path(shp).replace_extension(ext),
                      fs::copy_options::overwrite_existing);
    const auto theirs = setBytes(shp);
    const Status committed = set.commitBatch();
    EXPECT_FALSE(committed.ok());
    EXPECT_EQ(committed.kind(), ErrorKind::ChangedOnDisk) << committed.error();
    EXPECT_EQ(setBytes(shp), theirs);
    EXPECT_EQ(readSet(shp), (std::vector<std::string>{"7 1", "2 4", "3 9", "4 16"}));
    // the refused dataset reads the set as it now is
    EXPECT_EQ(set.features()->value(1, 0).toString(), "2");
}

// Once the journal stands, the files it names stay, whatever fails after it:
// a folder that cannot be flushed leaves the swap for the next opening.
TEST(SetSwap, AFolderFlushFailingOnceTheJournalStandsLeavesTheSwapToTheNextOpening) {
    TempDir dir;
    const fs::path shp = dir.path() / "thua.shp";
    writeSet(shp);
    const auto names = folderNames(dir.path());
    EXPECT_EQ(commitWithSeam(shp,
                             [](std::string_view step) {
                                 if (step == "journal in place") setSwapFlushFault([](const fs::path&) { return EIO; });
                             }),
              "failed");
    EXPECT_EQ(readSet(shp), kNew);
    EXPECT_EQ(folderNames(dir.path()), names);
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

}  // namespace
}  // namespace land::map

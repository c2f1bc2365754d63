// An edited shapefile is written as one transaction: new files beside the old
// ones, swapped in at the end; a commit that fails leaves the old files.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sys/resource.h>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include <QLabel>
#include <QLineEdit>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/dbf_marks.h"
#include "common/map/data/set_swap.h"
#include "common/other_program_wait.h"
#include "common/testing/child_process.h"
#include "common/testing/close_when_waiting.h"

#include "common/testing/fault_files.h"
#include "common/testing/required.h"
#include "common/testing/file_bytes.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"
#include "common/ui/error_text.h"
#include "tools/shell/tests/tool_fixtures.h"
#include "tools/shell/tool_form.h"

namespace land::tools {
namespace {

namespace fs = std::filesystem;
using land::testing::fileBytes;
using land::testing::FixtureField;
using land::testing::folderNames;
using land::testing::squareWkt;
using land::testing::TempDir;
using testing::openLayer;

const std::vector<FixtureField> kFields{
    {"SHBANDO", OFTInteger, 4}, {"SHTHUA", OFTInteger, 5}, {"TENCHU", OFTString, 30}};

void writeParcels(const fs::path& dir, const char* name = "thua.shp") {
    const Status written = land::testing::writeShapefile(dir / name, wkbPolygon, kFields,
                                                         {{testing::lShapeWkt(0, 0, 10), {1, 1, "Nguy\xd4n"}},
                                                          {testing::holedSquareWkt(30, 0, 10, 3, 6), {1, 2, "B"}},
                                                          {testing::twoPartWkt(50, 0, 55, 5, 2), {1, 3, "C"}},
                                                          {testing::bowTieWkt(70, 0, 10), {1, 4, "D"}}});
    ASSERT_TRUE(written.ok()) << written.error();
}

// Each record's SHTHUA and area as GDAL reads them from the files.
std::vector<std::pair<int, double>> readBack(const fs::path& shp) {
    std::vector<std::pair<int, double>> rows;
    const char* options[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR, nullptr, options, nullptr));
    if (!ds) return rows;
    for (auto& f : ds->GetLayer(0)) {
        const OGRGeometry* g = f->GetGeometryRef();
        double area = 0;
        if (g && wkbFlatten(g->getGeometryType()) == wkbPolygon) area = g->toPolygon()->get_Area();
        if (g && wkbFlatten(g->getGeometryType()) == wkbMultiPolygon) area = g->toMultiPolygon()->get_Area();
        rows.emplace_back(f->GetFieldAsInteger("SHTHUA"), area);
    }
    return rows;
}

TEST(BatchTransaction, CommitWritesEditsAndAppendsIntoFreshFilesAndLeavesNothingBeside) {
    TempDir dir;
    writeParcels(dir.path());
    auto layer = openLayer(dir.path(), "thua");
    ASSERT_TRUE(layer);
    auto dataset = layer->GeoDataset();
    ASSERT_TRUE(dataset->beginBatch().ok());
    auto rs = layer->Records();
    rs->MoveFirst();  // the L: its upper arm cut away
    ASSERT_TRUE(rs->Edit().ok());
    ASSERT_TRUE(rs->Fields()("Shape").setShape(map::Polygon({{0, 0}, {0, 10}, {20, 10}, {20, 0}})).ok());
    ASSERT_TRUE(rs->Fields()("SHTHUA").setValue(map::Value(9.0)).ok());
    ASSERT_TRUE(rs->Update().ok());
    ASSERT_TRUE(rs->AddNew().ok());
    ASSERT_TRUE(rs->Fields()("Shape").setShape(map::Polygon({{100, 0}, {100, 2}, {102, 2}, {102, 0}})).ok());
    ASSERT_TRUE(rs->Fields()("SHTHUA").setValue(map::Value(int32_t{5})).ok());
    ASSERT_TRUE(rs->Update().ok());
    ASSERT_TRUE(rs->StopEditing().ok());
    // nothing reaches the files before the commit
    EXPECT_EQ(readBack(dir.path() / "thua.shp").size(), 4u);
    ASSERT_TRUE(dataset->commitBatch().ok());

    const auto rows = readBack(dir.path() / "thua.shp");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], std::make_pair(9, 200.0));
    EXPECT_EQ(rows[1], std::make_pair(2, 91.0));  // the holed square, copied as stored
    EXPECT_EQ(rows[2], std::make_pair(3, 50.0));  // the two-part parcel
    EXPECT_EQ(rows[3].first, 4);                  // the bow-tie, its ring as stored
    EXPECT_EQ(rows[4], std::make_pair(5, 4.0));
    EXPECT_TRUE(testing::ogrinfoClean(dir.path() / "thua.shp")) << testing::ogrinfoAll(dir.path() / "thua.shp");
    EXPECT_EQ(folderNames(dir.path()), (std::set<std::string>{"thua.cpg", "thua.dbf", "thua.shp", "thua.shx"}));
    // the text bytes of the records left alone are as they were
    EXPECT_NE(fileBytes(dir.path() / "thua.dbf").find("Nguy\xd4n"), std::string::npos);

    // the dataset goes on matching its files: a second batch edits them again
    ASSERT_TRUE(dataset->beginBatch().ok());
    auto again = layer->Records();
    again->MoveFirst();
    ASSERT_TRUE(again->Edit().ok());
    ASSERT_TRUE(again->Fields()("SHTHUA").setValue(map::Value(int32_t{11})).ok());
    ASSERT_TRUE(again->Update().ok());
    ASSERT_TRUE(dataset->commitBatch().ok());
    EXPECT_EQ(readBack(dir.path() / "thua.shp")[0].first, 11);
}

TEST(BatchTransaction, ACommitThatCannotWriteLeavesTheOldFilesAndRereadsThem) {
    TempDir dir;
    writeParcels(dir.path());
    const std::string shpBefore = fileBytes(dir.path() / "thua.shp");
    const std::string dbfBefore = fileBytes(dir.path() / "thua.dbf");
    auto layer = openLayer(dir.path(), "thua");
    ASSERT_TRUE(layer);
    const auto names = folderNames(dir.path());
    ASSERT_TRUE(layer->GeoDataset()->beginBatch().ok());
    auto rs = layer->Records();
    rs->MoveFirst();
    ASSERT_TRUE(rs->Edit().ok());
    ASSERT_TRUE(rs->Fields()("SHTHUA").setValue(map::Value(int32_t{42})).ok());
    ASSERT_TRUE(rs->Update().ok());
    // files may grow no larger than 64 bytes: the new set cannot be made
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{64, limit.rlim_max};
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status committed = layer->GeoDataset()->commitBatch();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(committed.ok());
    EXPECT_EQ(fileBytes(dir.path() / "thua.shp"), shpBefore);
    EXPECT_EQ(fileBytes(dir.path() / "thua.dbf"), dbfBefore);
    EXPECT_EQ(folderNames(dir.path()), names);  // its new files removed, nothing else
    // memory follows the files again
    auto reread = layer->Records();
    reread->MoveFirst();
    EXPECT_EQ(reread->Fields()("SHTHUA").Value(), map::Value(int32_t{1}));
    EXPECT_TRUE(testing::ogrinfoClean(dir.path() / "thua.shp"));
}

// The bytes of the set's three files.
std::string setBytes(const fs::path& dir) {
    return fileBytes(dir / "thua.shp") + "|" + fileBytes(dir / "thua.shx") + "|" + fileBytes(dir / "thua.dbf");
}

// A batch that writes every part of a new set: a shape and a value changed,
// and many parcels added (through GDAL, after the copies of the files).
Status commitABigBatch(const fs::path& dir) {
    auto layer = openLayer(dir, "thua");
    if (!layer) return Status::failure("thua cannot be opened");
    auto dataset = layer->GeoDataset();
    if (auto s = dataset->beginBatch(); !s) return s;
    auto rs = layer->Records();
    rs->MoveFirst();
    if (auto s = rs->Edit(); !s) return s;
    if (auto s = rs->Fields()("Shape").setShape(map::Polygon({{0, 0}, {0, 10}, {20, 10}, {20, 0}})); !s) return s;
    if (auto s = rs->Fields()("SHTHUA").setValue(map::Value(int32_t{9})); !s) return s;
    if (auto s = rs->Update(); !s) return s;
    for (int i = 0; i < 300; ++i) {
        if (auto s = rs->AddNew(); !s) return s;
        const double x = 200 + 3 * i;
        if (auto s = rs->Fields()("Shape").setShape(map::Polygon({{x, 0}, {x, 2}, {x + 2, 2}, {x + 2, 0}})); !s)
            return s;
        if (auto s = rs->Fields()("TENCHU").setValue(map::Value(std::string("Nguy\xd4n V\xa8n ") + std::to_string(i)));
            !s)
            return s;
        if (auto s = rs->Update(); !s) return s;
    }
    return dataset->commitBatch();
}

// Whatever the point at which the disk fills up (the copies of the files, the
// table written whole, records added through GDAL, the shapes), the commit
// says the disk is full in one line naming the set, and the set is as it was.
TEST(BatchTransaction, ACommitOnAFullDiskSaysSoInOneLineAndLeavesTheSetAsItWas) {
    TempDir scratch;
    writeParcels(scratch.path());
    land::testing::SmallDisk disk(1 << 20);
    if (!disk.whyUnavailable().empty()) LAND_CANNOT_SET_UP("no small disk: " + disk.whyUnavailable());
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"})
        fs::copy_file(scratch.path() / (std::string("thua") + ext), disk.path() / (std::string("thua") + ext));
    const std::string before = setBytes(disk.path());
    const std::string fullDisk = std::strerror(ENOSPC);
    std::set<std::string> stages;  // the file and the writer each failure came from
    bool committed = false;
    for (size_t free = 0; free <= (256 << 10) && !committed; free += 4096) {
        fs::remove(disk.path() / ".filler");
        disk.fillLeaving(free);
        const auto names = folderNames(disk.path());
        SCOPED_TRACE("free " + std::to_string(disk.freeBytes()));
        const Status outcome = commitABigBatch(disk.path());
        if (outcome.ok()) {
            committed = true;
            break;
        }
        EXPECT_EQ(outcome.kind(), ErrorKind::Unwritable) << outcome.error();
        EXPECT_EQ(setBytes(disk.path()), before);
        EXPECT_EQ(folderNames(disk.path()), names);
        EXPECT_EQ(ui::errorText(outcome).count(QLatin1Char('\n')), 0) << outcome.error();
        // the swap's journal, written once the new set is whole, tells its own failure
        if (outcome.file() == "thua.shp-journal") continue;
        EXPECT_EQ(outcome.file(), "thua.shp");
        EXPECT_EQ(outcome.reason(), fullDisk) << outcome.error();
        // the system's words in the log, the officer's in the sentence
        EXPECT_EQ(ui::errorText(outcome), QStringLiteral("Không ghi được tệp thua.shp (ổ đĩa đã đầy)"));
        const std::string& message = outcome.error();
        const size_t cannot = message.find(" cannot be written");
        // the new file's name is the set file's, with a mark of its own after it
        const std::string fresh = fs::path(message.substr(0, cannot)).filename().string();
        stages.insert(fs::path(fresh.substr(0, fresh.find('~'))).extension().string() +
                      (message.find("(GDAL:") != std::string::npos ? " by GDAL" : ""));
    }
    EXPECT_TRUE(committed) << "the batch did not fit on the disk";
    EXPECT_EQ(stages, (std::set<std::string>{".dbf", ".dbf by GDAL", ".shp", ".shp by GDAL", ".shx"}));
    EXPECT_EQ(readBack(disk.path() / "thua.shp").size(), 304u);
}

// A folder the user may not write in: the commit says so, naming the set.
TEST(BatchTransaction, ACommitInAFolderWithoutTheRightToWriteSaysSo) {
    TempDir dir;
    writeParcels(dir.path());
    const std::string before = setBytes(dir.path());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    Status outcome = Status::success();
    {
        land::testing::WithoutRootOverride asAUser;
        outcome = commitABigBatch(dir.path());
    }
    ::chmod(dir.path().c_str(), 0755);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(ui::errorText(outcome),
              QStringLiteral("Không ghi được tệp thua.shp (không có quyền với tệp hay thư mục này)"))
        << outcome.error();
    EXPECT_EQ(setBytes(dir.path()), before);
}

// A record marked deleted is no feature: a batch over such a file edits the
// feature it names, and the new set keeps the marked record where it was.
TEST(BatchTransaction, FileWithADeletedRecordKeepsItWhereItWas) {
    TempDir dir;
    writeParcels(dir.path());
    const Status marked = land::testing::markDbfRecordDeleted(dir.path() / "thua.dbf", 1);
    ASSERT_TRUE(marked.ok()) << marked.error();
    auto layer = openLayer(dir.path(), "thua");
    ASSERT_TRUE(layer);
    auto dataset = layer->GeoDataset();
    ASSERT_TRUE(dataset->beginBatch().ok());
    auto rs = layer->Records();
    rs->MoveFirst();
    rs->MoveNext();  // the two-part parcel, the record after the deleted one
    ASSERT_TRUE(rs->Edit().ok());
    ASSERT_TRUE(rs->Fields()("SHTHUA").setValue(map::Value(int32_t{8})).ok());
    ASSERT_TRUE(rs->Update().ok());
    ASSERT_TRUE(rs->StopEditing().ok());
    ASSERT_TRUE(dataset->commitBatch().ok());

    const auto rows = readBack(dir.path() / "thua.shp");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].first, 1);
    EXPECT_EQ(rows[1], std::make_pair(8, 50.0));
    EXPECT_EQ(rows[2].first, 4);
    EXPECT_TRUE(testing::ogrinfoClean(dir.path() / "thua.shp"));
    auto deleted = dbfDeletedRecords(dir.path() / "thua.dbf");
    ASSERT_TRUE(deleted.ok());
    EXPECT_EQ(deleted.value(), std::vector<size_t>{1});
    // the dataset goes on from the new set: a second batch sees it as it is
    ASSERT_TRUE(dataset->beginBatch().ok());
    ASSERT_TRUE(dataset->commitBatch().ok());
}

// A window of the tools' kind: one picker, its path label, the progress bar,
// a text box and one batch button that gives the first parcel of the picked
// set the number 42 unless it has it already, noting the number it found.
class EditingForm : public ToolForm {
public:
    EditingForm() : ToolForm(QStringLiteral("Xử lý polygon"), 6825, 2970) {
        addProgressBar(0, 1440, 6495, 420);
        Picker = addButton("Command3", QStringLiteral("Chọn file thửa đất"), 90, 90, 2265, 375);
        Run = addButton("Command9", QStringLiteral("Chạy"), 270, 2430, 1935, 495);
        Path = addPathLabel("Label1", "red", 2565, 135);
        Box = addTextBox("DtichSaiSo", QStringLiteral("0.1"), 2520, 2040, 735, 285);
        nameSlot(Slot::Layer1, Picker->text());
        connect(Picker, &QPushButton::clicked, this, [this] { PickShapeLayer(Slot::Layer1, Path, 0, true); });
        connect(Run, &QPushButton::clicked, this, [this] {
            runBatch({Slot::Layer1}, {Slot::Layer1}, [this](BatchProgress&) -> Status {
                ++runs;
                auto rs = layer(Slot::Layer1)->Records();
                rs->MoveFirst();
                found = static_cast<int>(rs->Fields()("SHTHUA").Value().toDouble());
                if (found == 42) return Status::success();
                if (auto s = rs->Edit(); !s) return s;
                if (auto s = rs->Fields()("SHTHUA").setValue(map::Value(int32_t{42})); !s) return s;
                return rs->Update();
            });
        });
    }
    QPushButton* Picker;
    QPushButton* Run;
    QLabel* Path;
    QLineEdit* Box;
    int runs = 0;
    int found = -1;  // the first parcel's number as the last run read it
};

class WaitingWindow : public testing::ScriptedWindowTest {};

// Another program holds the set for a second when the batch commits: the
// window keeps answering while its commit waits (a timer of 100 ms ticks),
// says in its progress bar what it waits for, takes no second click for a
// second run, and ends with the batch done.
TEST_F(WaitingWindow, ACommitWaitingForAnotherProgramKeepsTheWindowAnsweringAndSaysWhy) {
    writeParcels(dir.path());
    EditingForm form;
    pick(form.Picker, dir.path() / "thua.shp");
    ASSERT_TRUE(form.layer(Slot::Layer1));
    const fs::path lock = map::setSwapLock(dir.path() / "thua.shp");
    auto holder = land::testing::holdLockFile(lock, std::chrono::seconds(30));
    int ticks = 0;
    bool sawNote = false, buttonsOff = true;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        const QProgressBar* bar = form.ProgressBar1();
        sawNote = sawNote || (bar->isTextVisible() &&
                              bar->text().contains(QStringLiteral("Chương trình khác đang thay đổi tệp thua.shp")));
        buttonsOff = buttonsOff && !form.Run->isEnabled() && !form.Picker->isEnabled();
        // a second click while the first run waits: the guard, not the
        // button's state, keeps it from running (a signal, as a click queued
        // before the button went off would give)
        emit form.Run->clicked();
        if (sawNote) holder.letGo();
    });
    timer.start(100);
    run(form.Run, QStringLiteral("Đã xử lý xong"));
    timer.stop();
    EXPECT_EQ(holder.wait().outcome(), "released");
    EXPECT_GE(ticks, 1);
    EXPECT_TRUE(sawNote);
    EXPECT_TRUE(buttonsOff);
    EXPECT_EQ(form.runs, 1);
    EXPECT_FALSE(form.ProgressBar1()->isTextVisible());
    EXPECT_TRUE(form.Run->isEnabled());
    EXPECT_EQ(readBack(dir.path() / "thua.shp")[0].first, 42);
}

// A bound on waiting for another program short enough for a test.
struct ShortBound {
    explicit ShortBound(std::chrono::milliseconds bound) { setOtherProgramWaitBound(bound); }
    ~ShortBound() { setOtherProgramWaitBound(std::chrono::milliseconds(0)); }
};

// At each wait of the window (the picker's opening, the batch's commit)
// another program holds the set for two seconds: the window answers (a timer
// ticks), what is typed or clicked during the wait is dropped, neither done
// then nor after; and a close of the window during the wait cancels what has
// not begun: the set stays as it was, nothing is said, and the window closes.
TEST_F(WaitingWindow, EveryWaitAnswersDropsInputAndACloseCancelsWhatHasNotBegun) {
    for (const bool commit : {true, false})
        for (const bool close : {false, true}) {
            SCOPED_TRACE(std::string(commit ? "the commit" : "the picker's opening") + (close ? ", closed" : ""));
            TempDir folder;
            writeParcels(folder.path());
            const fs::path shp = folder.path() / "thua.shp";
            EditingForm form;
            form.show();
            if (commit) pick(form.Picker, shp);
            std::optional<land::testing::RunningChild> holder;
            holder.emplace(land::testing::holdLockFile(map::setSwapLock(shp), std::chrono::seconds(30)));
            int ticks = 0;
            bool acted = false;
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&] {
                ++ticks;
                if (acted || !form.ProgressBar1()->isTextVisible()) return;
                acted = true;
                form.Box->setFocus();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
                QCoreApplication::sendEvent(form.Box, &press);
                QCoreApplication::sendEvent(form.Box, &release);
                if (close) form.close();
                holder->letGo();
            });
            timer.start(50);
            // the picker's dialog, and after a close nothing more
            const int shownBefore = static_cast<int>(dialogs.shown().size()) + (commit ? 0 : 1);
            if (commit && !close) run(form.Run, QStringLiteral("Đã xử lý xong"));
            if (commit && close) form.Run->click();
            if (!commit && !close) pick(form.Picker, shp);
            if (!commit && close) {
                dialogs.answerOpenFile(QString::fromStdString(shp.string()));
                form.Picker->click();
            }
            QCoreApplication::processEvents();  // a close the wait held back
            timer.stop();
            EXPECT_GE(ticks, 1);
            EXPECT_TRUE(acted) << "the window never said that it waited";
            EXPECT_EQ(form.Box->text(), QStringLiteral("0.1")) << "typing during the wait was taken";
            EXPECT_EQ(form.isVisible(), !close);
            EXPECT_EQ(form.Run->isEnabled(), true);
            EXPECT_FALSE(form.ProgressBar1()->isTextVisible());
            if (close) {
                EXPECT_EQ(static_cast<int>(dialogs.shown().size()), shownBefore) << "said after the close";
            }
            EXPECT_EQ(holder->wait().outcome(), "released");
            EXPECT_EQ(readBack(shp)[0].first, commit && !close ? 42 : 1);
            EXPECT_EQ(static_cast<bool>(form.layer(Slot::Layer1)), commit || !close);
            for (const std::string& name : folderNames(folder.path()))
                EXPECT_TRUE(name.find("~new") == std::string::npos && name.find("journal") == std::string::npos)
                    << name;
        }
}

// Held past the bound, the batch's waits (its commit, then the reading of the
// set again after the failure) end at one bound from the first: one message,
// which says that another program held the set, and the set as it was.
TEST_F(WaitingWindow, AHoldPastTheBoundEndsTheWholeBatchAtOneBoundWithOneMessage) {
    const ShortBound bound(std::chrono::milliseconds(300));
    writeParcels(dir.path());
    EditingForm form;
    pick(form.Picker, dir.path() / "thua.shp");
    auto holder = land::testing::holdLockFile(map::setSwapLock(dir.path() / "thua.shp"), std::chrono::seconds(30));
    int waits = 0;
    map::setSwapSeam([&](std::string_view step) {
        if (step == "waiting for the lock") ++waits;
    });
    const Status busy = Status::failure(ErrorKind::SetBusy, "thua.shp", "held");
    runFailing(form.Run, QString::fromUtf8(kBatchFailed) + QLatin1Char('\n') + ui::errorText(busy),
               form.ProgressBar1());
    map::setSwapSeam({});
    holder.letGo();
    EXPECT_EQ(dialogs.shown().size(), 2) << "the picker's and one message";
    EXPECT_EQ(waits, 1) << "the reading again after the failed commit waited a bound of its own";
    EXPECT_EQ(holder.wait().outcome(), "released");
    EXPECT_EQ(readBack(dir.path() / "thua.shp")[0].first, 1);
    // The set could not be read again either: the window holds the edits it
    // said were not written. A second run neither works from them nor writes
    // them; it refuses the set until it is picked again.
    form.found = -1;
    runFailing(form.Run, QStringLiteral("Loi so lieu\nTệp thua.shp đã bị thay đổi từ khi mở: hãy mở lại tệp"),
               form.ProgressBar1());
    EXPECT_EQ(form.found, -1) << "the second run worked from edits never written";
    EXPECT_EQ(readBack(dir.path() / "thua.shp")[0].first, 1) << "edits said not written were written";
    pick(form.Picker, dir.path() / "thua.shp");
    run(form.Run, QStringLiteral("Đã xử lý xong"));
    EXPECT_EQ(form.found, 1);
    EXPECT_EQ(readBack(dir.path() / "thua.shp")[0].first, 42);
}

// A window whose one batch edits two sets: the first parcel of each gets the
// number 42 (a batch of the shell with two edited slots).
class TwoSetForm : public ToolForm {
public:
    TwoSetForm() : ToolForm(QStringLiteral("Xử lý hai tệp"), 6825, 2970) {
        addProgressBar(0, 1440, 6495, 420);
        First = addButton("Command3", QStringLiteral("Chọn file thửa đất"), 90, 90, 2265, 375);
        Second = addButton("Command5", QStringLiteral("Chọn file nhà"), 120, 720, 2295, 375);
        Run = addButton("Command9", QStringLiteral("Chạy"), 270, 2430, 1935, 495);
        QLabel* firstPath = addPathLabel("Label1", "red", 2565, 135);
        QLabel* secondPath = addPathLabel("Label2", "blue", 2550, 840);
        connect(First, &QPushButton::clicked, this, [=, this] { PickShapeLayer(Slot::Layer1, firstPath, 0, true); });
        connect(Second, &QPushButton::clicked, this, [=, this] { PickShapeLayer(Slot::Layer2, secondPath, 0, false); });
        connect(Run, &QPushButton::clicked, this, [this] {
            runBatch({Slot::Layer1, Slot::Layer2}, {Slot::Layer1, Slot::Layer2}, [this](BatchProgress&) -> Status {
                for (Slot slot : {Slot::Layer1, Slot::Layer2}) {
                    auto rs = layer(slot)->Records();
                    rs->MoveFirst();
                    if (auto s = rs->Edit(); !s) return s;
                    if (auto s = rs->Fields()("SHTHUA").setValue(map::Value(int32_t{42})); !s) return s;
                    if (auto s = rs->Update(); !s) return s;
                }
                return Status::success();
            });
        });
    }
    QPushButton* First;
    QPushButton* Second;
    QPushButton* Run;
};

// Scripted message boxes that, as a real one does while it is shown, run the
// window's events first, and note whether `window` still stood under them.
class LoopingDialogs : public ui::ScriptedDialogs {
public:
    explicit LoopingDialogs(QWidget* shownUnder)
        : ScriptedDialogs([](const QString& failure) { ADD_FAILURE() << failure.toStdString(); }),
          m_window(shownUnder) {}
    int messageBox(const QString& prompt, int buttons, const QString& title) override {
        QCoreApplication::processEvents();
        const QWidget* const under = m_window.data();
        windowStood = under != nullptr && under->isVisible();
        return ScriptedDialogs::messageBox(prompt, buttons, title);
    }
    bool windowStood = false;

private:
    QPointer<QWidget> m_window;
};

// A batch that edits two sets (thua.shp, then nha.shp) is closed while its
// commit waits for another program that holds one of them. Before anything
// is written (the first set held) the close cancels the whole batch: both
// sets stay as they were, nothing is said, the window closes. Once the first
// set is written (the second held) the batch has begun: the close no longer
// cancels its wait, the window goes on answering, and the batch finishes and
// says what it wrote (and what not, when the hold outlasts the bound) before
// the window closes.
TEST_F(WaitingWindow, ABatchOfTwoSetsClosedDuringAWaitIsCancelledWholeOrFinishesAndSaysWhatItWrote) {
    const Status busy = Status::failure(ErrorKind::SetBusy, "nha.shp", "held");
    struct Case {
        const char* what;
        const char* held;
        std::chrono::milliseconds hold;
        std::chrono::milliseconds bound;  // zero: the usual bound
        std::pair<int, int> numbers;      // the first parcel's number in each set afterwards
        QString message;                  // empty: nothing said
    };
    const std::vector<Case> cases{
        {"the first set held: nothing begun", "thua.shp", std::chrono::seconds(2), {}, {1, 1}, {}},
        {"the second set held, let go",
         "nha.shp",
         std::chrono::seconds(2),
         {},
         {42, 42},
         QString::fromUtf8(kBatchDone)},
        {"the second set held past the bound",
         "nha.shp",
         std::chrono::seconds(4),
         std::chrono::milliseconds(1500),
         {42, 1},
         QString::fromUtf8(kBatchFailed) + QLatin1Char('\n') + ui::errorText(busy) + QLatin1Char('\n') +
             QString::fromUtf8(kWrittenNote) + QStringLiteral("\n- thua.shp\n") + QString::fromUtf8(kNotWrittenNote) +
             QStringLiteral("\n- nha.shp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShortBound bound(c.bound);
        TempDir folder;
        writeParcels(folder.path(), "thua.shp");
        writeParcels(folder.path(), "nha.shp");
        TwoSetForm form;
        form.show();
        pick(form.First, folder.path() / "thua.shp");
        pick(form.Second, folder.path() / "nha.shp");
        ASSERT_TRUE(form.layer(Slot::Layer1) && form.layer(Slot::Layer2));
        auto holder = land::testing::holdLockFile(map::setSwapLock(folder.path() / c.held), c.hold);
        land::testing::CloseWhenWaiting closing([&form] { return form.ProgressBar1()->isTextVisible(); },
                                                [&form] { form.close(); });
        // what the batch says, apart from the picks (an answer unused fails this case alone)
        LoopingDialogs said(&form);
        const ui::DialogsScope saying(said);
        if (!c.message.isEmpty()) said.answerMessageBox(ui::vbOK, c.message);
        form.Run->click();
        EXPECT_TRUE(closing.closed) << "the window never said that it waited";
        // a batch begun goes on waiting after the close, the window answering
        if (!c.message.isEmpty()) {
            EXPECT_GE(closing.ticksAfterClose, 1) << "the close cancelled the wait of a batch that had begun";
        }
        QCoreApplication::processEvents();  // the close held back until the batch ended
        closing.stop();
        EXPECT_EQ(said.pending(), 0u);
        EXPECT_EQ(said.shown().size(), c.message.isEmpty() ? 0 : 1);
        if (!c.message.isEmpty() && !said.shown().isEmpty()) {
            EXPECT_TRUE(said.shown().last().endsWith(QStringLiteral("): ") + c.message))
                << said.shown().last().toStdString();
            EXPECT_TRUE(said.windowStood) << "the window closed under its message, its batch still running";
        }
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(holder.wait().outcome(), "released");
        EXPECT_EQ(readBack(folder.path() / "thua.shp")[0].first, c.numbers.first);
        EXPECT_EQ(readBack(folder.path() / "nha.shp")[0].first, c.numbers.second);
        for (const std::string& name : folderNames(folder.path()))
            EXPECT_TRUE(name.find("~new") == std::string::npos && name.find("journal") == std::string::npos) << name;
    }
}

// Another program puts the set's earlier files back after a run: the next
// run in the same window never works from what the window held; it refuses
// the set as changed, and once picked again runs on the set as it now is.
TEST_F(WaitingWindow, ASecondRunAfterAnotherProgramPutTheSetBackRefusesItAsChanged) {
    writeParcels(dir.path());
    const fs::path shp = dir.path() / "thua.shp";
    TempDir original;
    writeParcels(original.path());
    EditingForm form;
    pick(form.Picker, shp);
    run(form.Run, QStringLiteral("Đã xử lý xong"));
    EXPECT_EQ(form.found, 1);
    ASSERT_EQ(readBack(shp)[0].first, 42);
    // put back as a restoring program does: new files renamed over the set's
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        const fs::path back = dir.path() / (std::string("back") + ext);
        fs::copy_file(original.path() / (std::string("thua") + ext), back);
        fs::rename(back, dir.path() / (std::string("thua") + ext));
    }
    form.found = -1;
    runFailing(form.Run, QStringLiteral("Loi so lieu\nTệp thua.shp đã bị thay đổi từ khi mở: hãy mở lại tệp"),
               form.ProgressBar1());
    EXPECT_EQ(form.found, -1) << "the run worked from the set the window held before";
    EXPECT_EQ(readBack(shp)[0].first, 1);
    pick(form.Picker, shp);
    run(form.Run, QStringLiteral("Đã xử lý xong"));
    EXPECT_EQ(form.found, 1);
    EXPECT_EQ(readBack(shp)[0].first, 42);
}

}  // namespace
}  // namespace land::tools

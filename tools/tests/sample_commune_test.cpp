// The three tools as a user runs them on the sample commune, through their
// buttons with scripted dialogs; a picture of each window is saved beside the
// build (build/tools-<program>.png).

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "common/testing/file_bytes.h"
#include "samples/samplecommune.h"
#include "samples/toolfiles.h"
#include "tools/housetag/form1.h"
#include "tools/parcelclash/form1.h"
#include "tools/plotclash/form1.h"
#include "tools/shell/tests/tool_fixtures.h"

namespace land::tools {
namespace {

namespace fs = std::filesystem;

// Counts CRLF pairs, resuming the search two bytes past each match so that each pair is counted
// once; a last line without CRLF is not counted, and an empty file gives 0.
size_t lines(const fs::path& file) {
    const std::string bytes = land::testing::fileBytes(file);
    size_t n = 0;
    for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++n;
    return n;
}

class SampleCommuneTools : public testing::ScriptedWindowTest {
protected:
    // Each test starts from a fresh sample commune of 400 parcels with seed 3 in the fixture's
    // folder; a failed write is reported without stopping the test.
    SampleCommuneTools() {
        samples::CommuneOptions options;
        options.parcels = 400;
        options.seed = 3;
        const Status written = samples::writeCommune(options, dir.path().string());
        EXPECT_TRUE(written.ok()) << written.error();
    }
    void pickBoth(QPushButton* first, const char* firstFile, QPushButton* second, const char* secondFile) {
        pick(first, dir.path() / firstFile);
        pick(second, dir.path() / secondFile);
    }
    // Presses the button and expects the batch to end with the normal end message, kBatchDone.
    void run(QPushButton* button) { ScriptedWindowTest::run(button, QStringLiteral("Đã xử lý xong")); }
    static void picture(QWidget& form, const char* program) {
        // The window is shown and pending events are processed before the grab, so the picture
        // shows the laid-out controls.
        form.show();
        QApplication::processEvents();
        form.grab().save(QStringLiteral(LANDSUITE_BINARY_DIR "/tools-%1.png").arg(QString::fromLatin1(program)));
    }
};

TEST_F(SampleCommuneTools, HousetagGivesEveryHouseItsParcelsNumbers) {
    housetag::Form1 form;
    pickBoth(form.Command3, samples::kParcelsFile, form.Command5, samples::kHousesFile);
    run(form.Command8);
    auto houses = testing::openLayer(dir.path(), "houses");
    ASSERT_TRUE(houses);
    auto rs = houses->Records();
    ASSERT_GT(rs->Count(), 0);
    long numbered = 0;
    // Every house record must carry a positive SHBANDO after the run; one unnumbered house makes
    // the count fall short of Count().
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
        if (rs->Fields()("SHBANDO").Value().toDouble() > 0) ++numbered;
    EXPECT_EQ(numbered, rs->Count());
    EXPECT_TRUE(testing::ogrinfoClean(dir.path() / samples::kHousesFile));
    picture(form, "housetag");
}

TEST_F(SampleCommuneTools, ParcelclashReportsCutsAndMergesTheOverlappingFiles) {
    parcelclash::Form1 form;
    pickBoth(form.Command3, samples::kAgriculturalFile, form.Command5, samples::kResidentialFile);
    run(form.Command9);
    EXPECT_GT(lines(dir.path() / "THuaTrung.txt"), 10u);
    EXPECT_TRUE(testing::ogrinfoClean(dir.path() / samples::kAgriculturalFile));
    // Taken after the report run, so only the merge run on Command1 may change it.
    const long before = testing::openLayer(dir.path(), "thocu")->Records()->Count();
    run(form.Command1);
    const long agricultural = testing::openLayer(dir.path(), "nongnghiep")->Records()->Count();
    // The merge must add exactly as many records to thocu as nongnghiep holds when the merge is
    // done.
    EXPECT_EQ(testing::openLayer(dir.path(), "thocu")->Records()->Count(), before + agricultural);
    EXPECT_TRUE(testing::ogrinfoClean(dir.path() / samples::kResidentialFile));
    picture(form, "parcelclash");
}

TEST_F(SampleCommuneTools, PlotclashReportsTheParcelsAlongTheBorder) {
    plotclash::Form1 form;
    pickBoth(form.Command3, samples::kCommune1File, form.Command5, samples::kCommune2File);
    run(form.Command9);
    // The border report must have more than three CRLF-ended lines.
    EXPECT_GT(lines(dir.path() / "THuaTrung.txt"), 3u);
    picture(form, "plotclash");
}

}  // namespace
}  // namespace land::tools

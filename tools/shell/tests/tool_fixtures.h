#pragma once
// Test support of the batch tools: layers over fixture shapefiles written by
// GDAL, parcel shapes that are not simple squares, and the check that OGR's
// own reader takes an edited file without a word.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "common/map/data/map_layer.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"
#include "common/ui/scripted_dialogs.h"

class QAbstractButton;
class QProgressBar;

namespace land::tools::testing {

// A layer over `dir`/`name`.shp as a picker would make it; null when it cannot be opened.
std::shared_ptr<map::MapLayer> openLayer(const std::filesystem::path& dir, const std::string& name);

// The output of `ogrinfo -al` on the file when it printed neither an error nor a
// warning; otherwise the text "FAILED:" and what it printed.
std::string ogrinfoAll(const std::filesystem::path& shp);
bool ogrinfoClean(const std::filesystem::path& shp);

// Polygons as WKT: an L of two squares (x0,y0)-(x0+2,y0+1) and (x0,y0+1)-(x0+1,y0+2),
// a square with a square hole, two squares as one two-part shape, and a bow-tie.
std::string lShapeWkt(double x0, double y0, double unit);
std::string holedSquareWkt(double x0, double y0, double side, double hole0, double hole1);
std::string twoPartWkt(double x0, double y0, double x1, double y1, double gap);
std::string bowTieWkt(double x0, double y0, double side);

// Parcels whose polygons are not valid as stored, each within the square
// (0, 0)-(40, 40), and whether the map component repairs them; one it does
// not repair is too tangled, and a batch leaves it out of its overlays.
struct TangledParcel {
    const char* name;
    std::string wkt;
    bool repaired;
};
std::vector<TangledParcel> tangledParcels();

// The area of the common part of record `a` of `shpA` and record `b` of
// `shpB` as GDAL reads them, each made valid by GEOS: an independent repair's figure.
double independentCommonArea(const std::filesystem::path& shpA, int a, const std::filesystem::path& shpB, int b);

// An overlap area as the report "THuaTrung.txt" writes it.
std::string reportArea(double area);
// The end message of a batch done, naming the parcel it left out of its
// overlays (as "thửa số 1, tờ bản đồ số 5 (tệp tc.shp)") unless that is empty.
QString doneLeavingOut(const QString& parcel);
QString doneLeavingOut(const QStringList& parcels);

// The test program's application, made on first use (before any widget).
void ensureApplication();

// A test of a tool window driven headless: the application, a temporary
// folder and scripted dialogs (an unexpected dialog fails the test).
class ScriptedWindowTest : public ::testing::Test {
protected:
    ScriptedWindowTest();
    // Presses a picker and chooses `file` in its open dialog.
    void pick(QAbstractButton* button, const std::filesystem::path& file);
    // Presses a batch button and expects its end message to contain `message`.
    void run(QAbstractButton* button, const QString& message);
    // Presses a batch button whose run fails: its end message is `message`
    // whole (the platform's "Loi so lieu" and the reason on a second line),
    // and the progress bar `bar` is back at its start.
    void runFailing(QAbstractButton* button, const QString& message, const QProgressBar* bar);
    // The text of the last message box shown.
    QString lastMessage() const;

    bool started = (ensureApplication(), true);
    land::testing::TempDir dir;
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope;
};

}  // namespace land::tools::testing

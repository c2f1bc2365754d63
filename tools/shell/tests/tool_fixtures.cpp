/*
 * Shared helpers for the batch-tool tests: one process-wide QApplication, a window test whose
 * scripted dialogs are given their answers before each click, invalid parcel shapes with whether
 * they are expected to be repaired, and WKT builders for simple polygons. For checking a tool's
 * output, it computes an overlap area directly through GDAL and GEOS, builds the expected end
 * messages from the same note texts the window uses, and runs ogrinfo on a written file, where any
 * warning or error counts as a failure.
 */
#include "tools/shell/tests/tool_fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProgressBar>

#include <array>
#include <cstdio>
#include <sstream>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "common/map/data/data_connection.h"
#include "common/map/data/geos.h"
#include "common/values.h"
#include "tools/shell/tool_form.h"

namespace land::tools::testing {

// The function-local statics create the application only once per process. argc and argv are
// static because QApplication keeps references to them for as long as it lives.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "tool_tests";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QApplication(argc, argv);
    (void)instance;
}

// An unexpected dialog adds a non-fatal test failure carrying its text. `scope` is built from
// `dialogs`, which is declared before it, so `dialogs` already exists at that point.
ScriptedWindowTest::ScriptedWindowTest()
    : dialogs([](const QString& m) { ADD_FAILURE() << m.toStdString(); }), scope(dialogs) {}

void ScriptedWindowTest::pick(QAbstractButton* button, const std::filesystem::path& file) {
    // The answer is queued before the click because the picker asks for its file inside click().
    dialogs.answerOpenFile(QString::fromStdString(file.string()));
    button->click();
}

void ScriptedWindowTest::run(QAbstractButton* button, const QString& message) {
    dialogs.answerMessageBox(ui::vbOK, message);
    button->click();
    // No pending answers means the expected message box really appeared and used the queued
    // answer.
    EXPECT_EQ(dialogs.pending(), 0u);
}

void ScriptedWindowTest::runFailing(QAbstractButton* button, const QString& message, const QProgressBar* bar) {
    run(button, message);
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(lastMessage(), message);
    // This matches runBatch, which puts the bar back to its minimum after a failed run.
    EXPECT_EQ(bar->value(), bar->minimum());
}

QString ScriptedWindowTest::lastMessage() const {
    if (dialogs.shown().isEmpty()) return {};
    const QString shown = dialogs.shown().last();
    // Keeps the text after the first "): ". For example, "Loi (1): done" gives "done".
    return shown.mid(shown.indexOf(QStringLiteral("): ")) + 3);
}

std::vector<TangledParcel> tangledParcels() {
    using land::testing::sharedLineWkt;
    // Only the last entry is expected to stay unrepaired. The bow-tie literal repeats every
    // corner, so the repair has to handle both the self-crossing and the duplicate points.
    return {
        {"a star crossing itself 202 times", land::testing::starWkt(101, 3, 20, 20, 20), true},
        {"a star crossing itself 1,111 times", land::testing::starWkt(101, 12, 20, 20, 20), true},
        {"two parts along a ditch of 62 corners", sharedLineWkt(62, 0, 20, 40), true},
        {"a ring of 56 corners stored twice", land::testing::ringTwiceWkt(56, 20, 20, 20), true},
        {"a bow-tie with every corner stored twice", "POLYGON((0 0,0 0,40 40,40 40,40 0,40 0,0 40,0 40,0 0,0 0))",
         true},
        {"a ring through 200 corners scattered at random", land::testing::tangledWkt(488, 200, 0, 0, 40), false},
    };
}

double independentCommonArea(const std::filesystem::path& shpA, int a, const std::filesystem::path& shpB, int b) {
    auto* ctx = map::geosContext();
    const auto read = [ctx](const std::filesystem::path& shp, int record) {
        GDALDatasetUniquePtr ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR));
        OGRFeatureUniquePtr f(ds ? ds->GetLayer(0)->GetFeature(record) : nullptr);
        map::GeosGeometryPtr g(f && f->GetGeometryRef() ? f->GetGeometryRef()->exportToGEOS(ctx) : nullptr);
        // GEOSMakeValid_r reads the old geometry before reset frees it, so g ends up holding the
        // repaired copy.
        if (g && GEOSisValid_r(ctx, g.get()) != 1) g.reset(GEOSMakeValid_r(ctx, g.get()));
        return g;
    };
    const map::GeosGeometryPtr ga = read(shpA, a), gb = read(shpB, b);
    // -1 marks a file, record or geometry that could not be read, which keeps it apart from a real
    // area of zero.
    if (!ga || !gb) return -1;
    const map::GeosGeometryPtr common(GEOSIntersection_r(ctx, ga.get(), gb.get()));
    double area = -1;
    // If the intersection fails, the area stays at -1.
    if (common) GEOSArea_r(ctx, common.get(), &area);
    return area;
}

// For example, 0.125, which is exact in binary, rounds half away from zero to "0.13".
std::string reportArea(double area) { return FormatNumber(RoundToDecimals(area, 2, Halves::AwayFromZero), "0.00"); }

QString doneLeavingOut(const QString& parcel) {
    return doneLeavingOut(parcel.isEmpty() ? QStringList() : QStringList{parcel});
}

QString doneLeavingOut(const QStringList& parcels) {
    QString message = QString::fromUtf8(kBatchDone);
    // The note line is added only when a parcel was left out. Each parcel then follows on its own
    // "- " line, in the same format runBatch uses.
    if (!parcels.isEmpty()) message += QLatin1Char('\n') + QString::fromUtf8(kLeftOutNote);
    for (const QString& parcel : parcels) message += QStringLiteral("\n- ") + parcel;
    return message;
}

std::shared_ptr<map::MapLayer> openLayer(const std::filesystem::path& dir, const std::string& name) {
    map::DataConnection connection;
    connection.Database = dir.string();
    // Returns null both when the connection fails and when no dataset has that name.
    if (!connection.Connect()) return nullptr;
    auto dataset = connection.FindGeoDataset(name);
    return dataset ? std::make_shared<map::MapLayer>(dataset) : nullptr;
}

std::string ogrinfoAll(const std::filesystem::path& shp) {
    // 2>&1 sends stderr into the pipe, so GDAL warnings are searched along with the normal output.
    const std::string command = "ogrinfo -ro -al -oo ENCODING= '" + shp.string() + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        size_t n = 0;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
        const int rc = pclose(pipe);
        if (rc != 0) return "FAILED: exit " + std::to_string(rc) + "\n" + out;
    }
    if (out.find("Warning") != std::string::npos || out.find("ERROR") != std::string::npos) return "FAILED:\n" + out;
    return out;
}

// rfind with position 0 tests only whether the text starts with "FAILED".
bool ogrinfoClean(const std::filesystem::path& shp) { return ogrinfoAll(shp).rfind("FAILED", 0) != 0; }

namespace {
// The ring is closed by repeating the first point, and precision 17 lets each double be read back
// unchanged.
std::string ring(const std::vector<std::pair<double, double>>& points) {
    std::ostringstream out;
    out.precision(17);
    out << "(";
    for (size_t i = 0; i < points.size(); ++i) out << (i ? "," : "") << points[i].first << " " << points[i].second;
    out << "," << points[0].first << " " << points[0].second << ")";
    return out.str();
}
}  // namespace

// With x0 = 0, y0 = 0 and u = 1, the corners are (0,0), (0,2), (1,2), (1,1), (2,1) and (2,0),
// which encloses an area of 3.
std::string lShapeWkt(double x0, double y0, double u) {
    return "POLYGON(" +
           ring({{x0, y0},
                 {x0, y0 + 2 * u},
                 {x0 + u, y0 + 2 * u},
                 {x0 + u, y0 + u},
                 {x0 + 2 * u, y0 + u},
                 {x0 + 2 * u, y0}}) +
           ")";
}

// The hole's corners are offset by hole0 and hole1 from (x0, y0), and the hole ring runs in the
// opposite direction to the outer ring.
std::string holedSquareWkt(double x0, double y0, double side, double hole0, double hole1) {
    return "POLYGON(" + ring({{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}}) + "," +
           ring({{x0 + hole0, y0 + hole0},
                 {x0 + hole1, y0 + hole0},
                 {x0 + hole1, y0 + hole1},
                 {x0 + hole0, y0 + hole1}}) +
           ")";
}

std::string twoPartWkt(double x0, double y0, double x1, double y1, double gap) {
    // The second square has the same width w and starts `gap` to the right of x1.
    const double w = x1 - x0;
    return "MULTIPOLYGON((" + ring({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}) + "),(" +
           ring({{x1 + gap, y0}, {x1 + gap, y1}, {x1 + gap + w, y1}, {x1 + gap + w, y0}}) + "))";
}

std::string bowTieWkt(double x0, double y0, double s) {
    // The corners are visited diagonally, so the two long edges cross at (x0+s/2, y0+s/2).
    return "POLYGON(" + ring({{x0, y0}, {x0 + s, y0 + s}, {x0 + s, y0}, {x0, y0 + s}}) + ")";
}

}  // namespace land::tools::testing

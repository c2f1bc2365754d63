#pragma once
// The viewer's main window under test: made on the offscreen platform
// without the intro window, with the build's program folder, scripted
// dialogs, a folder for fixture shapefiles and an end of the program that
// only counts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "common/map/widgets/legend.h"
#include "common/map/widgets/map.h"
#include "common/testing/fixture_shapefile.h"
#include "common/ui/form_font.h"
#include "common/ui/scripted_dialogs.h"
#include "plotlens/frm_main.h"
#include "plotlens/program_folder.h"

namespace land::lens::test {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "plotlens_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("KoRAD View Application"));
        ui::useFormFont();
        return a;
    }();
    return *instance;
}

// Writes a shapefile through the shared fixture writer; fails the test when it cannot.
inline void writeShapefile(const std::string& path, OGRwkbGeometryType type,
                           const std::vector<land::testing::FixtureField>& fields,
                           const std::vector<land::testing::FixtureRow>& rows) {
    const Status written = land::testing::writeShapefile(path, type, fields, rows);
    ASSERT_TRUE(written.ok()) << written.error();
}

// Four square parcels of 100 map units from (1000, 2000), numbered 1 to 4,
// with a text SOTHUA, the owner TENCHU (TCVN3) and the area DIENTICH.
inline void writeParcels(const std::string& path, const std::string& owner = "Nguyen Van A") {
    std::vector<land::testing::FixtureRow> rows;
    int n = 0;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            const double x = 1000 + col * 100, y = 2000 + row * 100;
            ++n;
            rows.push_back({land::testing::squareWkt(x, y, x + 100, y + 100), {n, std::to_string(n), owner, 10000.0}});
        }
    writeShapefile(path, wkbPolygon,
                   {{"SHTHUA", OFTInteger}, {"SOTHUA", OFTString}, {"TENCHU", OFTString}, {"DIENTICH", OFTReal}}, rows);
}

inline void writePoints(const std::string& path) {
    writeShapefile(path, wkbPoint, {{"TEN", OFTString}},
                   {{land::testing::pointWkt(1050, 2050), {std::string("a")}},
                    {land::testing::pointWkt(1150, 2150), {std::string("b")}}});
}

inline void writeLines(const std::string& path) {
    writeShapefile(path, wkbLineString, {{"LOAI", OFTInteger}}, {{"LINESTRING (1000 2000,1200 2200)", {1}}});
}

struct ViewerFixture : ::testing::Test {
    QApplication& application = app();
    QStringList failures;
    ui::ScriptedDialogs script{[this](const QString& m) { failures << m; }};
    ui::DialogsScope scope{script};
    QTemporaryDir dir;
    std::string folder = dir.path().toStdString();
    FrmMain* form = nullptr;
    int ended = 0;

    ViewerFixture() {
        setProgramFolder(QStringLiteral(PLOTLENS_PROGRAM_FOLDER));
        form = new FrmMain(false);
        form->endProgram = [this] { ++ended; };
        form->resize(900, 640);
        form->show();
        form->mapDisp->setFlashInterval(0);
    }
    ~ViewerFixture() override {
        delete form;
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    }

    // A click on a barDisplay button: the toolbar presses it (a group
    // button), then the window handles the click.
    void click(const char* key) {
        form->pressButton(QString::fromLatin1(key));
        form->barDisplay_ButtonClick(QString::fromLatin1(key));
    }
    // "&Add Layer..." with `path` chosen in the file dialog.
    void addLayer(const std::string& path) {
        script.answerOpenFile(QString::fromStdString(path));
        form->mnuAddLayer_Click();
    }
    std::string parcels(const std::string& name = "thua") {
        writeParcels(folder + "/" + name + ".shp");
        return folder + "/" + name + ".shp";
    }
    std::vector<std::string> layerNames() const {
        std::vector<std::string> names;
        for (const auto& layer : form->mapDisp->Layers()) names.push_back(layer->Name);
        return names;
    }
    // The map window position (pixels) of a map point.
    QPoint pixelOf(double x, double y) const {
        return QPoint(qRound(form->mapDisp->FromMapX(x) / 15), qRound(form->mapDisp->FromMapY(y) / 15));
    }
    // A press on the map at a map point, as the map raises it (twips).
    void press(double x, double y) {
        form->mapDisp_MouseDown(1, 0, form->mapDisp->FromMapX(x), form->mapDisp->FromMapY(y));
    }
    // A paint of the map now (so that its drawing events run).
    QImage paint() { return form->mapDisp->grab().toImage(); }
    // What the screen shows at a map point once the window has handled its
    // events: the window as the platform holds it, tip box and all, not a
    // picture the test has the map paint anew.
    QColor onScreen(double x, double y) { return onScreen(form->mapDisp->mapTo(form, pixelOf(x, y))); }
    // The same at a position in the main window.
    QColor onScreen(QPoint inWindow) {
        QCoreApplication::processEvents();
        return form->screen()->grabWindow(form->winId()).toImage().pixelColor(inWindow);
    }
};

}  // namespace land::lens::test

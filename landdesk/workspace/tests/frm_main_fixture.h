#pragma once
// The main window under test: made on the offscreen platform with the
// program folder of the build, scripted dialogs, and a folder of shapefiles.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/map/widgets/legend.h"
#include "common/map/widgets/map.h"
#include "common/ui/scripted_dialogs.h"
#include "common/windows/frm_identify.h"
#include "landdesk/workspace/forms.h"
#include "landdesk/workspace/frm_create_korad_map.h"
#include "landdesk/workspace/frm_land_use.h"
#include "landdesk/workspace/frm_main.h"
#include "landdesk/workspace/frm_overlay.h"
#include "landdesk/workspace/main_module.h"
#include "landdesk/workspace/tests/shapefile_fixture.h"
#include "landdesk/workspace/tests/test_app.h"

namespace land::desk::test {

struct FrmMainFixture : ::testing::Test {
    QApplication& application = app();
    QStringList failures;
    ui::ScriptedDialogs script{[this](const QString& m) { failures << m; }};
    ui::DialogsScope scope{script};
    QTemporaryDir dir;
    std::string folder = str(dir);
    FrmMain* form = nullptr;

    FrmMainFixture() {
        Main() = MainModule{};
        Main().ProgramFolder = LANDDESK_PROGRAM_FOLDER;
        form = new FrmMain;
        form->resize(900, 640);
        form->show();
        form->MapMain->setFlashInterval(0);
    }
    ~FrmMainFixture() override {
        forms().frmIdentify.unload();
        forms().frmLandUse.unload();
        forms().frmSplash.unload();
        forms().frmOverlay.unload();
        forms().frmCreateKoradmap.unload();
        delete form;
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    }

    // Open of the File menu with the file chosen and the answer to " Thêm mới một lớp ? ".
    void openFile(const std::string& path, int answer = ui::vbOK) {
        script.answerOpenFile(QString::fromStdString(path));
        script.answerMessageBox(answer, QString::fromUtf8(" Thêm mới một lớp ? "));
        form->mnuOpen_Click();
    }
    std::string parcels() {
        writeParcels(folder + "/thua.shp", blockOfFour());
        return folder + "/thua.shp";
    }
    std::string points() {
        writePoints(folder + "/nha.shp", {{1050, 2050}, {1150, 2150}});
        return folder + "/nha.shp";
    }
    // Map units to the map control's twips.
    std::pair<double, double> twips(double x, double y) {
        return {form->MapMain->FromMapX(x), form->MapMain->FromMapY(y)};
    }
    void click(double x, double y) {
        auto [tx, ty] = twips(x, y);
        form->MapMain_MouseDown(1, 0, tx, ty);
    }
    map::Rectangle rect(double l, double b, double r, double t) {
        map::Rectangle e;
        e.Left = l, e.Bottom = b, e.Right = r, e.Top = t;
        return e;
    }
    // Paints the map now, which runs its after-draw event.
    QImage paint() { return form->MapMain->grab().toImage(); }
};

}  // namespace land::desk::test

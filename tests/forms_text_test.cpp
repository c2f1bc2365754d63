// Every form of the suite under the form font: Landdesk's main window and its
// dialogs, the layer properties dialog of both programs on each of its tabs,
// the conversion windows, Plotlens and its windows and the three batch tools,
// opened on a sample commune. No caption may be cut off.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "common/db/connection.h"
#include "common/map/data/geo_dataset.h"
#include "common/map/widgets/legend.h"
#include "common/map/widgets/map.h"
#include "common/map/data/map_layer.h"
#include "common/testing/fixture_shapefile.h"
#include "common/testing/temp_dir.h"
#include "common/ui/form_font.h"
#include "common/ui/scripted_dialogs.h"
#include "common/ui/tests/test_app.h"
#include "common/windows/frm_identify.h"
#include "landdesk/conversion/conversion_forms.h"
#include "landdesk/conversion/frm_choise.h"
#include "landdesk/conversion/frm_mysql.h"
#include "landdesk/conversion/frm_xls_mdb.h"
#include "landdesk/workspace/forms.h"
#include "landdesk/workspace/frm_create_korad_map.h"
#include "landdesk/workspace/frm_land_use.h"
#include "landdesk/workspace/frm_main.h"
#include "landdesk/workspace/frm_overlay.h"
#include "landdesk/workspace/main_module.h"
#include "plotlens/frm_intro.h"
#include "plotlens/frm_main.h"
#include "plotlens/frm_map_properties.h"
#include "plotlens/program_folder.h"
#include "samples/samplecommune.h"
#include "symbology/dialog_widgets.h"
#include "symbology/frm_layer_symbol.h"
#include "tests/text_fit.h"
#include "tools/housetag/form1.h"
#include "tools/parcelclash/form1.h"
#include "tools/plotclash/form1.h"

namespace land::formcheck {
namespace {

// Every test calls this before making widgets, so one shared application exists first.
QApplication& app() { return ui::testing::testApp(); }

// Captions with Vietnamese letters are written as UTF-8 literals and decoded here.
QString u(const char* text) { return QString::fromUtf8(text); }

// ---- the checker on small windows ----

struct CheckerCase {
    // Name shown in SCOPED_TRACE when a case fails.
    const char* name;
    // Places the controls for one case on a fresh 400×200 window.
    std::function<void(QWidget&)> build;
    // Whether cutCaptions must report at least one cut for this window.
    bool cut;
};

TEST(TextFit, FindsEveryKindOfCutCaption) {
    app();
    // Wide enough to overflow the 60 and 150 px controls below but not 300 px.
    const QString longText = u("Sai số diện tích cho phép:");
    const CheckerCase cases[] = {
        {"label that fits", [&](QWidget& w) { (new QLabel(longText, &w))->setGeometry(0, 0, 300, 20); }, false},
        {"label too narrow", [&](QWidget& w) { (new QLabel(longText, &w))->setGeometry(0, 0, 60, 20); }, true},
        {"wrapped label too low for its lines",
         [&](QWidget& w) {
             // Two copies wrap into several lines at 150 px; a 20 px height cannot hold them.
             auto* label = new QLabel(longText + longText, &w);
             label->setWordWrap(true);
             label->setGeometry(0, 0, 150, 20);
         },
         true},
        {"wrapped label with room for its lines",
         [&](QWidget& w) {
             auto* label = new QLabel(longText + longText, &w);
             label->setWordWrap(true);
             label->setGeometry(0, 0, 150, 80);
         },
         false},
        {"label beyond its frame",
         [&](QWidget& w) {
             // The 300 px label inside a 60 px frame runs past the frame's right edge.
             auto* frame = new QFrame(&w);
             frame->setGeometry(0, 0, 60, 30);
             (new QLabel(longText, frame))->setGeometry(0, 0, 300, 20);
         },
         true},
        {"label under a later control",
         [&](QWidget& w) {
             (new QLabel(longText, &w))->setGeometry(0, 0, 300, 20);
             (new QCheckBox(QStringLiteral("x"), &w))->setGeometry(40, 0, 40, 20);
         },
         true},
        {"label over an earlier control",
         [&](QWidget& w) {
             (new QCheckBox(QStringLiteral("x"), &w))->setGeometry(250, 0, 40, 20);
             (new QLabel(QStringLiteral("Field:"), &w))->setGeometry(0, 0, 300, 20);
         },
         false},
        {"button that fits",
         [&](QWidget& w) { (new QPushButton(QStringLiteral("OK"), &w))->setGeometry(0, 0, 40, 25); }, false},
        // The text is narrower than the button, not with the button's margins.
        {"button without its margins",
         [&](QWidget& w) {
             auto* b = new QPushButton(QStringLiteral("Reset Legend"), &w);
             // One pixel wider than the bare text, so it only fits if the button's style margins
             // are not counted.
             b->setGeometry(0, 0, b->fontMetrics().horizontalAdvance(b->text()) + 1, 25);
         },
         true},
        {"check box without room for its text",
         [&](QWidget& w) {
             auto* c = new QCheckBox(QStringLiteral("Draw outlines?"), &w);
             // Room for the text alone, with none for the indicator in front of it.
             c->setGeometry(0, 0, c->fontMetrics().horizontalAdvance(c->text()) + 2, 20);
         },
         true},
        {"check box that fits",
         [&](QWidget& w) {
             auto* c = new QCheckBox(QStringLiteral("Draw outlines?"), &w);
             // The size hint includes indicator and spacing, so this one fits exactly.
             c->setGeometry(0, 0, c->sizeHint().width(), 20);
         },
         false},
        {"radio button too narrow",
         [&](QWidget& w) { (new QRadioButton(QStringLiteral("Place below"), &w))->setGeometry(0, 0, 50, 20); }, true},
        {"group box title too long",
         [&](QWidget& w) {
             (new QGroupBox(QStringLiteral("Label height in map units"), &w))->setGeometry(0, 0, 60, 80);
         },
         true},
        {"tabs wider than their holder",
         [&](QWidget& w) {
             // The tab bar is wider than its 80 px holder; without scroll buttons or eliding, its
             // tabs run past the holder's edge.
             auto* holder = new QWidget(&w);
             holder->setGeometry(0, 0, 80, 40);
             auto* bar = new QTabBar(holder);
             bar->setUsesScrollButtons(false);
             bar->setElideMode(Qt::ElideNone);
             for (const char* c : {"Single", "Land Use", "Classes"}) bar->addTab(QString::fromLatin1(c));
             bar->setGeometry(0, 0, 300, 30);
         },
         true},
        {"hidden control",
         [&](QWidget& w) {
             auto* label = new QLabel(longText, &w);
             // Far too narrow, but hidden controls are not checked at all.
             label->setGeometry(0, 0, 10, 20);
             label->hide();
         },
         false},
    };
    for (const CheckerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, so controls from one case cannot cover those of the next.
        QWidget window;
        window.resize(400, 200);
        c.build(window);
        const QStringList cuts = cutCaptions(window, QStringLiteral("test"));
        // On a mismatch the reported cuts are printed, which shows a false report's reason.
        EXPECT_EQ(!cuts.isEmpty(), c.cut) << cuts.join(QLatin1Char('\n')).toStdString();
    }
}

// ---- the font ----

TEST(FormFont, IsInstalledWithTheVietnameseLetters) {
    app();
    // QFontInfo gives the family actually resolved, so a missing font shows up as the fallback
    // family's name.
    const QFont font = QApplication::font();
    EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(ui::kFormFontFamily))
        << "the form font is not installed: scripts/setup installs it";
    EXPECT_DOUBLE_EQ(font.pointSizeF(), ui::kFormFontPoints);
    const QFontMetrics metrics(font);
    // Each of these letters must come from the form font itself.
    for (const QChar c : u("ĐđƠơƯưẠạẶặẾếỆệỒồỢợỮữỲỳỸỹ")) EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
}

// ---- the suite's forms ----

// A sample commune written once for all the forms.
class AllForms : public ::testing::Test {
protected:
    // Writes one sample commune into a temporary folder for the whole suite, with the fewest
    // parcels and a fixed seed.
    static void SetUpTestSuite() {
        s_dir = new testing::TempDir();
        samples::CommuneOptions options;
        options.parcels = samples::CommuneOptions::kMinParcels;
        options.seed = 3;
        const Status written = samples::writeCommune(options, s_dir->path().string());
        // A failed write ends set-up here, before the extra shapefiles.
        ASSERT_TRUE(written.ok()) << written.error();
        // Lines and polygons with Z values, for the tabs that only they open.
        const auto write = [](const std::string& path, OGRwkbGeometryType type, const std::string& wkt) {
            const Status st = testing::writeShapefile(path, type, {{"LOAI", OFTInteger}}, {{wkt, {1}}, {wkt, {2}}});
            ASSERT_TRUE(st.ok()) << st.error();
        };
        write(file("roads.shp"), wkbLineString, "LINESTRING (0 0,100 100)");
        write(file("terrain.shp"), wkbPolygon25D, "POLYGON Z ((0 0 5,0 10 6,10 10 7,10 0 8,0 0 5))");
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string file(const std::string& name) { return s_dir->file(name); }

    AllForms() { app(); }
    // Each message the scripted dialogs receive is collected in failures, so any dialog raised
    // during a test fails it here.
    ~AllForms() override { EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString(); }

    // Lets the windows lay themselves out, then checks `window`.
    void check(const QWidget& window, const QString& name, const QList<const QWidget*>& skipped = {}) {
        // Lets pending show and layout events run before the captions are measured.
        QApplication::processEvents();
        cuts << cutCaptions(window, name, skipped);
    }
    void showAndCheck(QWidget& window, const QString& name) {
        window.show();
        check(window, name);
    }
    void expectNoCuts() {
        EXPECT_TRUE(cuts.isEmpty()) << cuts.size() << " cut captions:\n" << cuts.join(QLatin1Char('\n')).toStdString();
    }

    // Opens a shapefile from the sample folder as a map layer. Its name is the file name without
    // the four-character extension, and its tag is kind + folder + "|" + file. For example,
    // "roads.shp" gives Name "roads" and Tag "[SHAPEFILE]<folder>|roads.shp". It returns null
    // after recording a failure if the file cannot be opened.
    std::shared_ptr<map::MapLayer> layer(const std::string& name, const std::string& kind = "[SHAPEFILE]") {
        auto dataset = map::GeoDataset::openShapefile(file(name));
        if (!dataset) {
            ADD_FAILURE() << dataset.error();
            return nullptr;
        }
        auto l = std::make_shared<map::MapLayer>(dataset.value());
        l->Name = name.substr(0, name.size() - 4);
        l->Tag = kind + s_dir->path().string() + "|" + name;
        return l;
    }

    // The layer properties dialog over `edited`, on each of its tabs, with
    // each preview built.
    void checkLayerDialog(symbology::LayerSymbolVariant variant, const QString& program,
                          std::shared_ptr<map::MapLayer> edited, db::Connection* landUse) {
        // The host always hands the dialog the edited layer; landUseData is null for Plotlens.
        symbology::LayerSymbolHost host;
        host.activeLayer = [edited] { return edited; };
        host.landUseData = landUse;
        symbology::FrmLayerSymbol dialog(host, std::move(variant));
        dialog.Form_Load();
        dialog.show();
        const QString layerName = QString::fromStdString(edited->Name);
        // Each of the six tabs is checked empty and then, for the three tabs that build previews,
        // after a build.
        for (int tab = 0; tab < 6; ++tab) {
            // Through tab 0: from tab 2 onto a value-map layer no panel is filled.
            dialog.sstLayerProp->setTab(symbology::kTabSingle);
            dialog.sstLayerProp->setTab(tab);
            const QString where = QStringLiteral("%1 layer properties on %2, tab \"%3\"")
                                      .arg(program, layerName, dialog.sstLayerProp->TabCaption(tab));
            check(dialog, where);
            if (tab == symbology::kTabUniqueValues) {
                // Builds the owner-name preview, whose rows hold the longest values.
                dialog.cboUV->setCurrentText(QStringLiteral("TENCHU"));
                dialog.cmdUV_Click();
                check(dialog, where + QStringLiteral(", owners"));
                // Only variants that create the land-use button get its build checked.
                if (dialog.cmdLandUse) {
                    dialog.cmdLandUse_Click();
                    check(dialog, where + QStringLiteral(", land use"));
                }
            } else if (tab == symbology::kTabClasses) {
                dialog.cboCB[0]->setCurrentText(QStringLiteral("DIENTICH"));
                // Twelve area classes fill the class preview with many rows.
                dialog.cboCB[1]->setCurrentText(QStringLiteral("12"));
                dialog.cmdCB_Click();
                check(dialog, where + QStringLiteral(", 12 classes"));
            } else if (tab == symbology::kTabElevation) {
                dialog.cboZRclasses->setCurrentText(QStringLiteral("20"));
                // Twenty elevation classes, with the third type in the list.
                dialog.cboZRType->setCurrentIndex(2);
                dialog.cmdZR_Click();
                check(dialog, where + QStringLiteral(", 20 classes"));
            }
        }
    }

    // failures is declared before script and scope, so it is built before them and destroyed after
    // them. The destructor's check runs while both are still alive.
    QStringList failures;
    ui::ScriptedDialogs script{[this](const QString& m) { failures << m; }};
    ui::DialogsScope scope{script};
    QStringList cuts;

private:
    static testing::TempDir* s_dir;
};

testing::TempDir* AllForms::s_dir = nullptr;

TEST_F(AllForms, LanddeskAndItsWindows) {
    // A fresh main module, so state from an earlier test does not carry over.
    desk::Main() = desk::MainModule{};
    desk::Main().ProgramFolder = LANDDESK_PROGRAM_FOLDER;
    auto main = std::make_unique<desk::FrmMain>();
    main->show();
    main->openFiles(
        {QString::fromStdString(file(samples::kParcelsFile)), QString::fromStdString(file(samples::kHousesFile))});
    // The pointer over the commune fills the coordinate panels.
    const map::Rectangle extent = main->MapMain->Extent();
    // Pointing at the extent's top-right corner puts the largest coordinates in the coordinate
    // panels.
    main->MapMain_MouseMove(0, 0, main->MapMain->FromMapX(extent.Right), main->MapMain->FromMapY(extent.Top));
    // The banner of the first panel scrolls through it: longer than its panel on purpose.
    QList<const QWidget*> banner;
    // The banner is the status-bar label showing panel 1's text; it is left out of the check.
    for (const QLabel* panel : main->StatusBar1->findChildren<const QLabel*>())
        if (panel->text() == main->panelText(1)) banner << panel;
    // Exactly one such label must exist, or the skip list would be wrong.
    ASSERT_EQ(banner.size(), 1);
    check(*main, QStringLiteral("Landdesk"), banner);

    main->About_Click();
    check(*desk::forms().frmSplash.get(), QStringLiteral("Landdesk About"));
    main->mnulandusemap_Click();
    check(*desk::forms().frmLandUse.get(), QStringLiteral("Landdesk land-use map"));
    desk::forms().frmLandUse.get()->cmdCreate_Click();
    check(*desk::forms().frmTaoBanDoHienTrang.get(), QStringLiteral("Landdesk land-use map placeholder"));
    main->mnuOverlay_Click();
    check(*desk::forms().frmOverlay.get(), QStringLiteral("Landdesk overlap check"));
    main->mnuCreateKORADMap_Click();
    check(*desk::forms().frmCreateKoradmap.get(), QStringLiteral("Landdesk KORAD map"));

    // Identify on a parcel.
    QString identify = QStringLiteral("Identify");
    main->Toolbar1_ButtonClick(identify);
    // Clicks with button 1 at the extent's centre, where a parcel lies, to open the identify
    // window.
    main->MapMain_MouseDown(1, 0, main->MapMain->FromMapX((extent.Left + extent.Right) / 2),
                            main->MapMain->FromMapY((extent.Bottom + extent.Top) / 2));
    ASSERT_TRUE(desk::forms().frmIdentify.loaded());
    check(*desk::forms().frmIdentify.get(), QStringLiteral("Landdesk identify"));

    // The layer properties dialog from the legend.
    main->legendMain_LayerDblClick(0);
    ASSERT_TRUE(desk::forms().frmLayerSymbol.loaded());
    check(*desk::forms().frmLayerSymbol.get(), QStringLiteral("Landdesk layer properties from the legend"));

    // The forms opened from the menus are unloaded before the check, so none outlives this test.
    main->close();
    main.reset();
    desk::forms().frmSplash.unload();
    desk::forms().frmLandUse.unload();
    desk::forms().frmTaoBanDoHienTrang.unload();
    desk::forms().frmCreateKoradmap.unload();
    expectNoCuts();
}

TEST_F(AllForms, LayerPropertiesDialogOnEveryTab) {
    db::Connection landUse;
    // The Landdesk dialog reads its land-use colours from the Access file in the program folder;
    // the test stops if it cannot be opened.
    ASSERT_TRUE(landUse.Open(db::AccessFile{std::string(LANDDESK_PROGRAM_FOLDER) + "/data/Data.mdb", ""}).ok());
    const struct {
        const char* file;
        const char* kind;
    } layers[] = {{samples::kParcelsFile, "[SHAPEFILE]"},
                  {samples::kHousesFile, "[SHAPEFILE]"},
                  {"roads.shp", "[SHAPEFILE]"},
                  {"terrain.shp", "[SHAPEFILZ]"}};
    for (const auto& l : layers) {
        SCOPED_TRACE(l.file);
        // Each layer is checked in both programs' variants; only Landdesk gets the land-use
        // connection.
        checkLayerDialog(symbology::LayerSymbolVariant::landdesk(), QStringLiteral("Landdesk"), layer(l.file, l.kind),
                         &landUse);
        checkLayerDialog(symbology::LayerSymbolVariant::plotlens(), QStringLiteral("Plotlens"), layer(l.file, l.kind),
                         nullptr);
    }
    expectNoCuts();
}

TEST_F(AllForms, ConversionWindows) {
    conversion::showTargetChooser();
    check(*conversion::conversionForms().frmchoise.get(), QStringLiteral("Target chooser"));
    conversion::conversionForms().frmchoise.unload();

    // The Access import window is loaded with an empty argument before it is shown.
    conversion::FrmXlsMdb access("");
    access.Form_Load();
    showAndCheck(access, QStringLiteral("Access import"));
    conversion::FrmMySql mysql;
    showAndCheck(mysql, QStringLiteral("MySQL import"));
    expectNoCuts();
}

TEST_F(AllForms, PlotlensAndItsWindows) {
    lens::setProgramFolder(QStringLiteral(PLOTLENS_PROGRAM_FOLDER));
    lens::FrmMain main(false);
    // Ending the program is replaced by a no-op for the test.
    main.endProgram = [] {};
    main.show();
    for (const char* name : {samples::kParcelsFile, samples::kHousesFile}) {
        // Queues the path the next open-file dialog returns, so adding a layer picks that file
        // without user input.
        script.answerOpenFile(QString::fromStdString(file(name)));
        main.mnuAddLayer_Click();
    }
    const map::Rectangle extent = main.mapDisp->Extent();
    main.mapDisp_MouseMove(0, 0, main.mapDisp->FromMapX(extent.Right), main.mapDisp->FromMapY(extent.Top));
    check(main, QStringLiteral("Plotlens"));
    // Turning on map tips changes the window's controls, so it is checked a second time.
    main.chkTipLayer->click();
    check(main, QStringLiteral("Plotlens with map tips"));

    main.doTask(QStringLiteral("Map Properties"));
    check(*main.frmMapProperties.get(), QStringLiteral("Plotlens map properties"));
    main.doTask(QStringLiteral("About"));
    check(*main.frmIntro.get(), QStringLiteral("Plotlens intro"));
    main.pressButton(QStringLiteral("Identify"));
    main.mapDisp_MouseDown(1, 0, main.mapDisp->FromMapX((extent.Left + extent.Right) / 2),
                           main.mapDisp->FromMapY((extent.Bottom + extent.Top) / 2));
    ASSERT_TRUE(main.frmIdentify.loaded());
    check(*main.frmIdentify.get(), QStringLiteral("Plotlens identify"));

    // The layer properties dialog, modal, from the legend.
    bool shown = false;
    // The double click below blocks in the modal dialog. This zero-delay timer runs inside that
    // modal loop, checks the dialog and cancels it, which lets the call return.
    QTimer::singleShot(0, &main, [&] {
        auto* dialog = dynamic_cast<symbology::FrmLayerSymbol*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = true;
        check(*dialog, QStringLiteral("Plotlens layer properties from the legend"));
        dialog->cmdCancel_Click();
    });
    main.legMapDisp_LayerDblClick(0);
    // Confirms the timer found a modal layer properties dialog rather than returning early.
    EXPECT_TRUE(shown);
    expectNoCuts();
}

TEST_F(AllForms, BatchTools) {
    // Each tool window is shown and checked as built, with no data loaded.
    housetag::Form1 housetag;
    showAndCheck(housetag, QStringLiteral("Housetag"));
    parcelclash::Form1 parcelclash;
    showAndCheck(parcelclash, QStringLiteral("Parcelclash"));
    plotclash::Form1 plotclash;
    showAndCheck(plotclash, QStringLiteral("Plotclash"));
    expectNoCuts();
}

}  // namespace
}  // namespace land::formcheck

// The single-symbol panel, the unique-values panel and the land-use colouring.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <fstream>

#include "common/db/connection.h"
#include "common/db/recordset.h"
#include "common/map/draw/value_map_renderer.h"
#include "symbology/dialog_widgets.h"
#include "symbology/tests/dialog_fixture.h"

namespace land::symbology::test {
namespace {

// Fixture that adds a one-row point layer or a one-row line layer, each with a text field V,
// alongside the fixture's squares().
struct SingleSymbol : DialogFixture {
    std::shared_ptr<map::MapLayer> points() {
        return makeLayer("diem", wkbPoint, {{"V", OFTString, 10}}, {{testing::pointWkt(1, 1), {std::string("a")}}});
    }
    std::shared_ptr<map::MapLayer> lines() {
        return makeLayer("duong", wkbLineString, {{"V", OFTString, 10}},
                         {{"LINESTRING (0 0,10 10)", {std::string("a")}}});
    }
};

// Because the layer has a ValueMapRenderer, entering the single tab resets the panel to marker
// defaults: square marker, green, size 5, rotation 0. For points, the rotation bar is shown but
// off, the font box is off, and the outline check box is hidden.
TEST_F(SingleSymbol, NewMarkerPanelShowsItsDefaults) {
    points();
    layer->setRenderer(std::make_shared<map::ValueMapRenderer>());
    FrmLayerSymbol& f = open();
    f.sstLayerProp->setTab(kTabSingle);  // a layer with a renderer: reset
    EXPECT_EQ(f.cboSSP[0]->currentText(), QStringLiteral("Square marker"));
    EXPECT_EQ(f.picSSP[0]->color(), 0x00FF00);
    EXPECT_EQ(f.txtSSP[0]->text(), QStringLiteral("5"));
    EXPECT_EQ(f.lblSSP[0]->text(), QStringLiteral("Marker Color:"));
    EXPECT_EQ(f.hsbSSP->value(), 0);
    EXPECT_FALSE(f.hsbSSP->isHidden());
    EXPECT_FALSE(f.hsbSSP->isEnabled());
    EXPECT_FALSE(f.cboSSP[1]->isEnabled());
    EXPECT_TRUE(f.chkSSP->isHidden());
    EXPECT_TRUE(f.cmdOK->isEnabled());
}

TEST_F(SingleSymbol, MarkerRotationRoundTrips) {
    points();
    // The scroll value and the stored rotation run in opposite directions. 30 on the bar is stored
    // as 360 - 30 = 330, and 360 is stored as 0, so reopening shows 360 % 360 = 0.
    for (const auto& [scroll, stored] : {std::pair{30, 330.0}, {0, 0.0}, {360, 0.0}}) {
        SCOPED_TRACE(scroll);
        FrmLayerSymbol& f = open();
        f.hsbSSP->setValue(scroll);
        EXPECT_EQ(f.lblSSP[7]->text(), QString::number(scroll));
        f.cmdApply_Click();
        EXPECT_EQ(layer->Symbol()->Rotation, stored);
        FrmLayerSymbol& again = open();
        EXPECT_EQ(again.hsbSSP->value(), scroll % 360);
        again.cmdApply_Click();
        EXPECT_EQ(layer->Symbol()->Rotation, stored);
    }
    layer->Symbol()->Rotation = -50;  // never written by the panel: held at the scroll bar's end
    EXPECT_EQ(open().hsbSSP->value(), 360);
}

TEST_F(SingleSymbol, TrueTypeMarkerRoundTripsItsFontAndCharacter) {
    points();
    script.setScreenFonts({QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")});
    FrmLayerSymbol& f = open();
    // Style index 4 is the TrueType marker. Clicking the style box twice must not list the screen
    // fonts twice, and only this style enables the rotation bar.
    f.cboSSP[0]->setCurrentIndex(4);
    f.cboSSP_Click(0);
    f.cboSSP_Click(0);
    EXPECT_EQ(f.cboSSP[1]->count(), 2);  // each font once
    EXPECT_TRUE(f.hsbSSP->isEnabled());
    f.cboSSP[1]->setCurrentIndex(1);
    // Choosing a font fills the character box with all 256 codes. The 65 picked here is read back
    // as CharacterIndex.
    f.cboSSP_Click(1);
    EXPECT_EQ(f.cboSSP[2]->count(), 256);
    f.cboSSP[2]->setCurrentIndex(65);
    f.cmdApply_Click();
    EXPECT_EQ(layer->Symbol()->Style, map::moTrueTypeMarker);
    EXPECT_EQ(layer->Symbol()->Font.Name, "DejaVu Serif");
    EXPECT_EQ(layer->Symbol()->CharacterIndex, 65);
    FrmLayerSymbol& again = open();
    EXPECT_EQ(again.cboSSP[1]->currentText(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(again.cboSSP[2]->currentIndex(), 65);
    // On reopen the character box is drawn in the stored font, compared by resolved family because
    // the platform may substitute a font.
    EXPECT_EQ(again.cboSSP[2]->font().family(), QFont(QStringLiteral("DejaVu Serif")).family());
}

// Sizes are read from the text box. Text that is no number falls back to 1 for a line and 5 for a
// marker, and "2.5" is stored as 2.
TEST_F(SingleSymbol, SizesFromTextAndFillOutlines) {
    const struct {
        const char* what;
        int shape;
        const char* text;
        int size;
    } cases[] = {
        {"line letters", 22, "abc", 1},
        {"marker letters", 21, "abc", 5},
        {"line 3", 22, "3", 3},
        {"fill 2.5", 23, "2.5", 2},
    };
    // Each case makes its own layer, so the open() below reads the newest one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.shape == 21) {
            points();
        } else if (c.shape == 22) {
            lines();
        } else {
            squares({"a"});
        }
        FrmLayerSymbol& f = open();
        f.txtSSP[0]->setText(QString::fromLatin1(c.text));
        f.cmdApply_Click();
        EXPECT_EQ(layer->Symbol()->Size, c.size);
    }
    // A polygon applied without outlines takes its fill colour as outline colour.
    FrmLayerSymbol& f = open();
    f.picSSP[0]->setColor(0x00AA00);
    f.chkSSP->setChecked(false);
    f.cmdApply_Click();
    EXPECT_FALSE(layer->Symbol()->Outline);
    EXPECT_EQ(layer->Symbol()->OutlineColor, 0x00AA00);
    // A stored size of 0 is shown as 1 when the dialog reopens.
    layer->Symbol()->Size = 0;
    EXPECT_EQ(open().txtSSP[0]->text(), QStringLiteral("1"));
}

TEST_F(SingleSymbol, CancelInTheColourDialogLeavesTheBoxAndTheLayersColour) {
    squares({"a"});
    layer->Symbol()->Color = 0x3366CC;
    layer->Symbol()->OutlineColor = 0x0000AA;
    FrmLayerSymbol& f = open();
    // script.answerColor scripts the colour dialog: a colour stands for a pick, and nullopt for a
    // cancel that leaves the box on the colour it showed before.
    script.answerColor(0x112233);
    f.picSSP_Click(1);
    EXPECT_EQ(f.picSSP[1]->color(), 0x112233);
    script.answerColor(std::nullopt);  // the dialog holds 0x112233 now
    f.picSSP_Click(0);
    EXPECT_EQ(f.picSSP[0]->color(), 0x3366CC);
    EXPECT_EQ(script.lastColor(), 0x112233);  // it opened on the colour it held last

    // A new dialog holds black: Cancel and OK keep the layer's colours.
    FrmLayerSymbol& g = open();
    // Both cancels leave the boxes on the layer's colours, so OK writes back the same values.
    script.answerColor(std::nullopt);
    g.picSSP_Click(0);
    script.answerColor(std::nullopt);
    g.picSSP_Click(1);
    g.cmdOK_Click();
    EXPECT_EQ(layer->Symbol()->Color, 0x3366CC);
    EXPECT_EQ(layer->Symbol()->OutlineColor, 0x0000AA);
}

// A TrueType marker is written only once a character with a non-zero code is chosen. Until then,
// style, font and character stay as they were, while size and the rest of the panel still apply.
TEST_F(SingleSymbol, ATrueTypeMarkerWithoutACharacterKeepsThePreviousMarker) {
    points();
    script.setScreenFonts({QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")});
    const map::Symbol before = *layer->Symbol();
    ASSERT_NE(before.Style, map::moTrueTypeMarker);
    FrmLayerSymbol& f = open();
    f.cboSSP[0]->setCurrentIndex(map::moTrueTypeMarker);
    f.cboSSP_Click(0);  // a font chosen, no character yet
    f.txtSSP[0]->setText(QStringLiteral("9"));
    const struct {
        const char* what;
        int character;
    } unchosen[] = {{"no entry", -1}, {"the empty entry of code 0", 0}};
    for (const auto& c : unchosen) {
        SCOPED_TRACE(c.what);
        // Index -1 clears the selection, and index 0 is the empty entry for code 0.
        f.cboSSP[2]->setCurrentIndex(c.character);
        f.cmdApply_Click();
        EXPECT_EQ(layer->Symbol()->Style, before.Style);
        EXPECT_EQ(layer->Symbol()->Font, before.Font);
        EXPECT_EQ(layer->Symbol()->CharacterIndex, before.CharacterIndex);
        EXPECT_EQ(layer->Symbol()->Size, 9);  // the rest of the panel applies
    }
    // A chosen character writes style, font and character together, with the first font listed.
    f.cboSSP[2]->setCurrentIndex(66);
    f.cmdApply_Click();
    EXPECT_EQ(layer->Symbol()->Style, map::moTrueTypeMarker);
    EXPECT_EQ(layer->Symbol()->Font.Name, "DejaVu Sans");
    EXPECT_EQ(layer->Symbol()->CharacterIndex, 66);
    // Another font, its character not chosen yet: the marker drawn stays.
    f.cboSSP[1]->setCurrentIndex(1);
    f.cboSSP_Click(1);
    f.cmdApply_Click();
    EXPECT_EQ(layer->Symbol()->Font.Name, "DejaVu Sans");
    EXPECT_EQ(layer->Symbol()->CharacterIndex, 66);
}

// Fixture whose layers hold the values v0, v1, ... in field V. build() makes the preview from the
// first field and scripts the Yes that more than 100 values ask for.
struct UniqueValues : DialogFixture {
    static std::vector<std::string> values(int n) {
        std::vector<std::string> v;
        for (int i = 0; i < n; ++i) v.push_back("v" + std::to_string(i));
        return v;
    }
    FrmLayerSymbol& build(int n) {
        squares(values(n));
        FrmLayerSymbol& f = open();
        f.sstLayerProp->setTab(kTabUniqueValues);
        f.cboUV->setCurrentIndex(0);
        // The expected message text is matched in part, so the box must be the one about the value
        // count.
        if (n > 100) script.answerMessageBox(ui::vbYes, QStringLiteral("greater than 100"));
        f.cmdUV_Click();
        return f;
    }
};

// Rows sit 180 twips apart from a top of 200, and the inner frame grows to rows × 180 + 250: one
// row gives 430, and 180 rows give 32650.
TEST_F(UniqueValues, PreviewRowsAndHeightFollowTheCount) {
    const struct {
        int n;
        int height;
    } cases[] = {
        {1, 430},
        {18, 18 * 180 + 250},
        {19, 19 * 180 + 250},
        {180, 32650},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        FrmLayerSymbol& f = build(c.n);
        ASSERT_EQ(static_cast<int>(f.picUV.size()), c.n);
        EXPECT_EQ(twipsOf(f.fraUVinner).height(), c.height);
        EXPECT_EQ(twipsOf(f.picUV.back()).top(), 200 + 180 * (c.n - 1));
        EXPECT_EQ(f.lblUV.back()->text(), QString::fromStdString("v" + std::to_string(c.n - 1)));
        EXPECT_EQ(f.fraUVouter->title(), QStringLiteral("THUA - V"));
        EXPECT_TRUE(f.cmdApply->isEnabled());
        // busyShown counts how often the busy pointer was shown. A depth of 0 means each show was
        // undone.
        EXPECT_GT(script.busyShown(), 0);  // the scan ran under the busy pointer
        EXPECT_EQ(script.busyDepth(), 0);
    }
}

TEST_F(UniqueValues, RowsScrollInsideTheFrameDownToTheLastRow) {
    for (const int n : {1, 17, 18, 19, 25, 100, 180}) {
        SCOPED_TRACE(n);
        // Each count is built in a fresh dialog, and the helper checks that the rows scroll so the
        // last one comes inside the frame.
        FrmLayerSymbol& f = build(n);
        expectRowsScrollWithinTheFrame(f, uniqueValuesPreview(f));
    }
    // A step of the scroll bar moves the rows one row.
    form->vsbUV->setValue(0);
    const int top = twipsOf(form->fraUVinner).top();
    form->vsbUV->setValue(3);
    EXPECT_EQ(twipsOf(form->fraUVinner).top(), top - 3 * 180);
}

TEST_F(UniqueValues, MoreThanAHundredValuesAskFirst) {
    // Exactly 100 values builds without a question. 101 asks, and Yes builds.
    EXPECT_EQ(build(100).picUV.size(), 100u);  // no question
    FrmLayerSymbol& f = build(101);            // Yes
    EXPECT_EQ(f.picUV.size(), 101u);
    auto before = f.uvRenderer;
    // No keeps the rows and the very renderer object of the last build, and the message box shows
    // its full text.
    script.answerMessageBox(ui::vbNo, QStringLiteral("Number of unique values is greater than 100.  Would you like"));
    f.cmdUV_Click();
    EXPECT_EQ(f.picUV.size(), 101u);
    EXPECT_EQ(f.uvRenderer, before);
    EXPECT_EQ(script.shown().back(),
              QStringLiteral(
                  "MsgBox(Unique values): Number of unique values is greater than 100.  Would you like to continue?"));

    // No at the first build of a dialog: Apply is enabled and applies nothing.
    FrmLayerSymbol& g = open();
    g.sstLayerProp->setTab(kTabUniqueValues);
    script.answerMessageBox(ui::vbNo);
    g.cmdUV_Click();
    // With no earlier build, No leaves uvRenderer null. Apply is still on, and applying leaves the
    // layer without a renderer.
    EXPECT_EQ(g.uvRenderer, nullptr);
    EXPECT_TRUE(g.cmdApply->isEnabled());
    g.cmdApply_Click();
    EXPECT_EQ(layer->Renderer(), nullptr);
}

TEST_F(UniqueValues, AFieldNameThatIsNoFieldEmptiesThePreviewAndSaysWhy) {
    FrmLayerSymbol& f = build(4);
    EXPECT_TRUE(f.uvMessage->isHidden());
    // The edit text is taken as a field name and reported word for word, quote and SQL words
    // included, rather than matched as a field. The preview keeps one hidden row, Apply and OK go
    // off, and the caption falls back to "Legend Preview".
    f.cboUV->setEditText(QStringLiteral("NOSUCH' OR 1=1"));
    f.cmdUV_Click();
    EXPECT_EQ(f.uvRenderer, nullptr);
    EXPECT_EQ(f.picUV.size(), 1u);
    EXPECT_TRUE(f.picUV[0]->isHidden());
    EXPECT_TRUE(f.lblUV[0]->isHidden());
    EXPECT_FALSE(f.cmdApply->isEnabled());
    EXPECT_FALSE(f.cmdOK->isEnabled());
    EXPECT_FALSE(f.uvMessage->isHidden());
    EXPECT_EQ(f.uvMessage->text(), QStringLiteral("The layer has no field NOSUCH' OR 1=1."));
    EXPECT_EQ(f.fraUVouter->title(), QStringLiteral("Legend Preview"));
    // A build on a field of the layer shows its rows, and the line goes.
    f.cboUV->setCurrentIndex(0);
    f.cmdUV_Click();
    EXPECT_EQ(f.picUV.size(), 4u);
    EXPECT_TRUE(f.uvMessage->isHidden());
    EXPECT_TRUE(f.cmdApply->isEnabled());
    EXPECT_TRUE(f.cmdOK->isEnabled());
}

TEST_F(UniqueValues, FewerValuesLeaveNoStrayRows) {
    FrmLayerSymbol& f = build(30);
    // squares() got no N values here, so field N holds one blank value. The rebuild must remove
    // the thirty old labels, not just hide them.
    f.cboUV->setCurrentIndex(1);  // N: every value blank, one row
    f.cmdUV_Click();
    EXPECT_EQ(f.picUV.size(), 1u);
    EXPECT_EQ(f.fraUVinner->findChildren<QLabel*>().size(), 1);
}

TEST_F(UniqueValues, ApplyAndReopenRoundTrip) {
    FrmLayerSymbol& f = build(3);
    // With outlines off, every symbol's outline colour is set to its fill colour. The reopened
    // frame is 3 × 180 + 300 = 840 twips, a larger margin than the 250 of a fresh build.
    f.chkUV->setChecked(false);
    f.cmdOK_Click();
    auto renderer = std::dynamic_pointer_cast<map::ValueMapRenderer>(layer->Renderer());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->SymbolType, map::moFillSymbol);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(renderer->Symbol(i).Outline);
        EXPECT_EQ(renderer->Symbol(i).OutlineColor, renderer->Symbol(i).Color);
    }
    FrmLayerSymbol& again = open();
    EXPECT_EQ(again.sstLayerProp->Tab(), kTabUniqueValues);
    EXPECT_EQ(again.cboUV->currentText(), QStringLiteral("V"));
    EXPECT_EQ(again.cboUV->currentIndex(), 0);
    EXPECT_FALSE(again.chkUV->isChecked());
    EXPECT_EQ(again.picUV.size(), 3u);
    EXPECT_EQ(twipsOf(again.fraUVinner).height(), 3 * 180 + 300);
    EXPECT_EQ(again.picUV[2]->color(), renderer->Symbol(2).Color);
    // Entering the tab again reloads the controls but not the preview.
    again.cboUV->setEditText(QStringLiteral("x"));
    again.sstLayerProp->setTab(kTabSingle);
    again.sstLayerProp->setTab(kTabUniqueValues);
    EXPECT_EQ(again.cboUV->currentText(), QStringLiteral("V"));
    EXPECT_EQ(again.picUV.size(), 3u);
    // Turning outlines back on and applying changes the same renderer in place, giving black
    // outlines.
    again.chkUV->setChecked(true);
    again.cmdApply_Click();
    EXPECT_TRUE(renderer->Symbol(0).Outline);
    EXPECT_EQ(renderer->Symbol(0).OutlineColor, map::moBlack);
}

// Multipoint layers get point symbols and a hidden outline box, and the outline colour stays the
// Symbol default.
TEST_F(UniqueValues, PointAndLineLayersGetNoOutlines) {
    makeLayer("diem", wkbMultiPoint, {{"V", OFTString, 10}}, {{"MULTIPOINT ((1 1),(2 2))", {std::string("a")}}});
    FrmLayerSymbol& f = open();
    f.sstLayerProp->setTab(kTabUniqueValues);
    EXPECT_TRUE(f.chkUV->isHidden());
    f.cmdUV_Click();
    f.cmdApply_Click();
    auto renderer = std::dynamic_pointer_cast<map::ValueMapRenderer>(layer->Renderer());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->SymbolType, map::moPointSymbol);
    EXPECT_EQ(renderer->Symbol(0).OutlineColor, map::Symbol{}.OutlineColor);
}

// A stored renderer of 200 values loads only the first 180 rows, x0 to x179, in a frame of 180 ×
// 180 + 300 = 32700 twips.
TEST_F(UniqueValues, LoadOfMoreValuesThanThePreviewShowsIsCapped) {
    squares(values(3));
    auto renderer = std::make_shared<map::ValueMapRenderer>();
    renderer->Field = "V";
    renderer->setValueCount(200);
    for (int i = 0; i < 200; ++i) renderer->setValue(i, "x" + std::to_string(i));
    layer->setRenderer(renderer);
    FrmLayerSymbol& f = open();
    EXPECT_EQ(static_cast<int>(f.picUV.size()), 180);
    EXPECT_EQ(twipsOf(f.fraUVinner).height(), 32700);
    expectRowsScrollWithinTheFrame(f, uniqueValuesPreview(f));
    EXPECT_EQ(f.lblUV.back()->text(), QStringLiteral("x179"));
}

// Fixture with the colour table Mdsd2003 in an empty database file. The table holds the code ONT
// twice with two colours and a code containing a quote, and landUseData points the dialog at this
// connection.
struct LandUse : DialogFixture {
    db::Connection colours;
    LandUse() {
        const std::string path = dir.file("Data.mdb");
        // The empty file must exist before Open is called.
        std::ofstream(path).close();
        EXPECT_TRUE(colours.Open(db::AccessFile{path, ""}));
        EXPECT_TRUE(
            colours.Execute("CREATE TABLE Mdsd2003 (KhMDSD TEXT, TenMDSD TEXT, r INTEGER, g INTEGER, b INTEGER)"));
        const struct {
            const char* code;
            int r, g, b;
        } rows[] = {
            {"LUC", 255, 255, 100}, {"ONT", 255, 200, 200}, {"ONT", 1, 2, 3}, {"L'U", 10, 20, 30}, {"DG", 0, 128, 0},
        };
        for (const auto& r : rows)
            EXPECT_TRUE(colours.Execute("INSERT INTO Mdsd2003 VALUES (?, '', ?, ?, ?)", {r.code, r.r, r.g, r.b}));
        landUseData = &colours;
    }
    // One polygon per code in KH2003, each ten units wide and side by side, with DIENTICH 1.
    std::shared_ptr<map::MapLayer> parcels(const std::vector<std::string>& codes) {
        std::vector<testing::FixtureRow> rows;
        for (size_t i = 0; i < codes.size(); ++i)
            rows.push_back({testing::squareWkt(i * 10.0, 0, i * 10.0 + 10, 10), {codes[i], 1.0}});
        return makeLayer("thua", wkbPolygon, {{"KH2003", OFTString, 10}, {"DIENTICH", OFTReal, 12, 1}}, rows);
    }
};

// Codes are looked up by their first three characters, so ONT+CLN takes the first ONT row, and a
// code missing from the table gets blue. The button writes the renderer to the layer at once,
// leaving Apply off and OK on.
TEST_F(LandUse, PolygonsTakeTheTableColoursOfTheirCodes) {
    parcels({"LUC", "ONT+CLN", "DG", "L'UX", "XYZ"});
    FrmLayerSymbol& f = open();
    f.sstLayerProp->setTab(kTabUniqueValues);
    f.cboUV->setCurrentIndex(1);  // another field in the box: the caption still names KH2003
    f.cmdLandUse_Click();
    EXPECT_TRUE(f.cmdOK->isEnabled());
    EXPECT_FALSE(f.cmdApply->isEnabled());
    EXPECT_EQ(f.fraUVouter->title(), QStringLiteral("THUA - KH2003"));
    auto renderer = std::dynamic_pointer_cast<map::ValueMapRenderer>(layer->Renderer());
    ASSERT_TRUE(renderer);
    const struct {
        const char* value;
        int32_t color;
    } cases[] = {
        {"LUC", map::rgbColor(255, 255, 100)}, {"ONT+CLN", map::rgbColor(255, 200, 200)},  // the first row of ONT
        {"DG", map::rgbColor(0, 128, 0)},      {"L'UX", map::rgbColor(10, 20, 30)},
        {"XYZ", map::rgbColor(0, 0, 255)},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(renderer->Value(i), cases[i].value);
        EXPECT_EQ(renderer->Symbol(i).Color, cases[i].color);
        EXPECT_TRUE(renderer->Symbol(i).Outline);
        EXPECT_EQ(renderer->Symbol(i).OutlineColor, map::moBlack);
    }
    // The preview shows the renderer's own colours until the dialog is opened again.
    EXPECT_NE(f.picUV[0]->color(), cases[0].color);
    // Cancel keeps the renderer that the button already set on the layer.
    f.cmdCancel_Click();
    EXPECT_EQ(layer->Renderer(), renderer);
    EXPECT_EQ(open().picUV[0]->color(), cases[0].color);
}

// With outlines unchecked the table is not read. The first value takes distinctColor(0), and its
// outline colour equals its fill.
TEST_F(LandUse, WithoutOutlinesNothingIsLookedUp) {
    parcels({"LUC", "DG"});
    FrmLayerSymbol& f = open();
    f.sstLayerProp->setTab(kTabUniqueValues);
    f.chkUV->setChecked(false);
    f.cmdLandUse_Click();
    auto renderer = std::dynamic_pointer_cast<map::ValueMapRenderer>(layer->Renderer());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->Symbol(0).Color, map::distinctColor(0));
    EXPECT_FALSE(renderer->Symbol(0).Outline);
    EXPECT_EQ(renderer->Symbol(0).OutlineColor, renderer->Symbol(0).Color);
}

// Without a KH2003 field nothing is built, OK stays off, and the message line names the field.
TEST_F(LandUse, ALayerWithoutKH2003OrATableChangesNothing) {
    squares({"LUC"});
    FrmLayerSymbol& f = open();
    f.sstLayerProp->setTab(kTabUniqueValues);
    f.cmdLandUse_Click();
    EXPECT_EQ(layer->Renderer(), nullptr);
    EXPECT_EQ(f.uvRenderer, nullptr);
    EXPECT_FALSE(f.cmdOK->isEnabled());
    EXPECT_EQ(f.uvMessage->text(), QStringLiteral("The layer has no field KH2003."));

    parcels({"LUC"});
    ASSERT_TRUE(colours.Execute("DROP TABLE Mdsd2003"));
    FrmLayerSymbol& g = open();
    // With the table dropped, a message box naming Mdsd2003 appears and is answered with OK.
    script.answerMessageBox(ui::vbOK, QStringLiteral("Mdsd2003"));
    g.cmdLandUse_Click();
    EXPECT_EQ(layer->Renderer(), nullptr);  // the layer keeps its drawing
    EXPECT_NE(g.uvRenderer, nullptr);       // the panel holds the new renderer
}

// Line layers get line symbols with distinctColor colours, not colours from the table.
TEST_F(LandUse, LineLayersAreNotColoured) {
    makeLayer("duong", wkbLineString, {{"KH2003", OFTString, 10}}, {{"LINESTRING (0 0,10 10)", {std::string("LUC")}}});
    FrmLayerSymbol& f = open();
    f.cmdLandUse_Click();
    auto renderer = std::dynamic_pointer_cast<map::ValueMapRenderer>(layer->Renderer());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->SymbolType, map::moLineSymbol);
    EXPECT_EQ(renderer->Symbol(0).Color, map::distinctColor(0));
}

}  // namespace
}  // namespace land::symbology::test

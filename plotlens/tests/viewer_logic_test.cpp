// The viewer's arithmetic and texts: the add-layer path parsing, the dropped
// files' folders, the scale and coordinate texts in two locales, the pointers.

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>

#include "plotlens/viewer_logic.h"

namespace land::lens {
namespace {

TEST(ChosenPath, FolderAndExtensionAsTheAddCommandReadsThem) {
    const struct {
        const char* path;
        bool valid;
        const char* folder;
        const char* extension;
    } cases[] = {
        {"C:\\maps\\roads.shp", true, "C:\\maps", "shp"},
        {"/data/maps/ROADS.SHP", true, "/data/maps", "shp"},      // compared in lower case
        {"/data/maps/roads.old.shp", true, "/data/maps", "old"},  // the file name's first "."
        {"  /data/parcel 01.shp  ", true, "/data", "shp"},        // blanks trimmed
        {"/data.v2/roads", true, "/data.v2", "/da"},  // no "." in the name: the path's first three characters
        {"/roads.shp", true, "/", "shp"},
        {"roads.shp", false, "", ""},  // no folder: the command ends
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto chosen = parseChosenPath(c.path);
        ASSERT_EQ(chosen.has_value(), c.valid);
        if (!chosen) continue;
        EXPECT_EQ(chosen->folder, c.folder);
        EXPECT_EQ(chosen->extension, c.extension);
    }
}

TEST(LeftOfDelimiter, TrimsTheCallersTextAndCutsAtTheFirstDelimiter) {
    std::string text = "  a . b ";
    EXPECT_EQ(leftOfDelimiter(text, "."), "a");
    EXPECT_EQ(text, "a . b");
    std::string roads = "roads";
    EXPECT_EQ(leftOfDelimiter(roads, "."), "roads");
    EXPECT_EQ(roads, "roads");
    std::string title = " roads.shp";
    EXPECT_EQ(leftOfDelimiter(title, "."), "roads");
    std::string spaced = "parcel 01.shp";
    EXPECT_EQ(leftOfDelimiter(spaced, "."), "parcel 01");
}

TEST(DroppedFile, OwnFolderAndTheNameWithoutItsExtension) {
    const struct {
        const char* path;
        bool valid;
        const char* folder;
        const char* base;
    } cases[] = {
        {"/maps/roads.dbf", true, "/maps", "roads"},  // the extension is cut unread
        {"/maps/b/parcels.shp", true, "/maps/b", "parcels"},
        {"/thua.shp", true, "/", "thua"},
        {"/maps/a.b", false, "", ""},  // four characters: no name left
        {"roads.shp", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto dropped = droppedFile(c.path);
        ASSERT_EQ(dropped.has_value(), c.valid);
        if (!dropped) continue;
        EXPECT_EQ(dropped->folder, c.folder);
        EXPECT_EQ(dropped->baseName, c.base);
    }
}

TEST(ScaleText, RatioScaleByUnitsGroupedByTheLocale) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        int layers;
        const char* units;
        double extentWidth;
        double mapTwips;
        const char* english;
        const char* german;
    } cases[] = {
        {1, "Meters", 1000, 7200, "RATIO Scale 1 : 7,874", "RATIO Scale 1 : 7.874"},
        {1, "Feet", 20, 14400, "RATIO Scale 1 : 024", "RATIO Scale 1 : 024"},
        {1, "Decimal Degrees", 0.01, 14400, "RATIO Scale 1 : 4,322", "RATIO Scale 1 : 4.322"},
        {1, "Feet", 100000, 1440, "RATIO Scale 1 : 1,200,000", "RATIO Scale 1 : 1.200.000"},
        {1, "m", 1000, 7200, "RATIO Scale 1 : 000", "RATIO Scale 1 : 000"},  // an unknown name: factor 0
        {0, "Meters", 1000, 7200, "Scale Unknown", "Scale Unknown"},
        {2, "Unknown", 1000, 7200, "Map Units Unknown", "Map Units Unknown"},
        {1, "Meters", 1000, 0, "Scale Unknown", "Scale Unknown"},  // no width on screen: no division by zero
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(scaleText(c.layers, c.units, c.extentWidth, c.mapTwips, english), QString::fromLatin1(c.english));
        EXPECT_EQ(scaleText(c.layers, c.units, c.extentWidth, c.mapTwips, german), QString::fromLatin1(c.german));
    }
}

TEST(ScaleText, UnitNamesAreComparedExactly) {
    EXPECT_EQ(inchesPerUnit("Meters"), 39.37);
    EXPECT_EQ(inchesPerUnit("meters"), 0.0);
    EXPECT_EQ(inchesPerUnit("Feet"), 12.0);
    EXPECT_EQ(inchesPerUnit("Decimal Degrees"), 4322893.46);
}

TEST(CoordinatesText, CutTwoDecimalsAfterThePointInTheLocalesSeparator) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(coordinatesText(512.3456, 987.5, english), QStringLiteral("X:512.34 Y:987.5"));
    EXPECT_EQ(coordinatesText(120, -3.999, english), QStringLiteral("X:120 Y:-3.99"));
    EXPECT_EQ(coordinatesText(12.349, 0, english), QStringLiteral("X:12.34 Y:0"));
    // A point of a map without extent: an empty panel.
    EXPECT_EQ(
        coordinatesText(std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), english),
        QString());
    // A comma as the decimal separator: no "." to cut at, the text stays whole.
    EXPECT_EQ(coordinatesText(512.3456, 987.5, german), QStringLiteral("X:512,3456 Y:987,5"));
}

}  // namespace
}  // namespace land::lens

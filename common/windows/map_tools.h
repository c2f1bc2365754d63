#pragma once
// The arithmetic and texts of the main window's map tools, apart from the
// widgets: the toolbar keys and their mouse pointers, the zoom-out extent,
// the coordinate texts of the status bar and the identify window, the error
// test of a parcel record, the scrolling banner and the message of a
// shapefile that does not open.

#include <QString>

#include <string>
#include <string_view>

namespace land::windows {

// Toolbar keys, in button order.
inline constexpr const char* kToolKeys[] = {"Selection",   "Find",    "Identify", "Pan",
                                            "Full Extent", "Zoom in", "Zoom out"};

// The pointer a tool key gives after a redraw: 51, 52, 53, 55 for the zoom,
// pan and identify tools, 1 for "Selection", 0 for any other key.
int pointerForTask(std::string_view task);

// A rectangle in map units.
struct Bounds {
    double left = 0, bottom = 0, right = 0, top = 0;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
    bool operator==(const Bounds&) const = default;
};

// Zoom out: twice the old width and height, centred on the map point (x, y).
Bounds zoomOutExtent(const Bounds& extent, double x, double y);

// The status-bar text of one map coordinate: the number's general text, cut
// two characters after the first "." (123.4567 gives "123.45", 123 gives "123").
// Empty for a value that is not a number (a point of a map without extent).
std::string coordinateText(double value);

// The location line of the identify window: `prefix` (UTF-8), "x,y" and ")",
// both as whole numbers (rounded down) when either is above 1000, else as
// single-precision numbers, the precision of the click: at most 7 significant
// digits ("Location:  (1500,20)", "Location:  (-5.744686,7.40448)").
std::string locationText(double x, double y, std::string_view prefix = "Location:  (");

// " features found" after the count in its sign-position form (" 12"), or
// `one` for a count of 1.
QString featuresFoundText(int count, const QString& one = QStringLiteral("1 feature found"));

// Whether a parcel's data is incomplete: its SHTHUA text reads as the number 0
// or as a number past the largest double ("1e400"), or its KH2003 text is empty.
bool isErrorParcel(std::string_view shthua, std::string_view kh2003);

// The banner text rotated left by one character (one Unicode character).
QString rotateBanner(const QString& text);

// "Error opening shapefile " and `name`, and on a second line why, when a
// reason is known.
QString openingErrorText(const QString& name, const QString& reason);

}  // namespace land::windows

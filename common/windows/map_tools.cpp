/*
 * Small value rules of the map windows, each working only on its arguments: the pointer for a
 * named tool, the zoomed-out extent around a click, the texts of coordinates, of a click's
 * location and of the count of features found, the test for a parcel in error, the text of a
 * shapefile that failed to open, and a banner turned by one character.
 */
#include "common/windows/map_tools.h"

#include <charconv>
#include <cmath>

#include "common/map/widgets/map.h"
#include "common/values.h"

namespace land::windows {

// Any other task name, empty included, gives the default pointer.
int pointerForTask(std::string_view task) {
    using namespace map;
    if (task == "Zoom in") return moZoomIn;
    if (task == "Zoom out") return moZoomOut;
    if (task == "Pan") return moPan;
    if (task == "Identify") return moIdentify;
    if (task == "Selection") return moArrow;
    return moDefault;
}

// The new extent is twice as wide and high, centred on the click: a 100 by 50 extent clicked at
// (10, 20) gives (-90, -30) to (110, 70).
Bounds zoomOutExtent(const Bounds& extent, double x, double y) {
    const double w = extent.width(), h = extent.height();
    return {x - w, y - h, x + w, y + h};
}

// Decimals are cut, not rounded, to two: 12.3456 gives "12.34"; a value that is not finite gives
// an empty text.
std::string coordinateText(double value) {
    if (!std::isfinite(value)) return {};
    std::string text = NumberToText(value);
    const size_t dot = text.find('.');
    if (dot != std::string::npos && text.size() > dot + 3) text.resize(dot + 3);
    return text;
}

namespace {

// A single-precision number as the platform writes it: up to 7 significant
// digits, no trailing zeros, the exponent form below 1E-04 and from 1E+07.
std::string singleText(double value) {
    // The double is narrowed to float first; zero of either sign gives "0", and to_chars' "e"
    // becomes "E", as in "1E+07".
    const float single = static_cast<float>(value);
    if (single == 0) return "0";
    if (!std::isfinite(single)) return NumberToText(single);
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, single, std::chars_format::general, 7).ptr;
    std::string shown(text, end);
    if (const size_t e = shown.find('e'); e != std::string::npos) shown[e] = 'E';
    return shown;
}

}  // namespace

std::string locationText(double x, double y, std::string_view prefix) {
    std::string xs, ys;
    // Past 1000 on either axis both values are floored to whole numbers: (1234.7, 56.2) gives
    // "1234,56)" after the prefix; otherwise both take seven digits, (12.345678, 0.5) giving
    // "12.34568,0.5)".
    if (x > 1000 || y > 1000) {
        xs = NumberToText(std::floor(x));
        ys = NumberToText(std::floor(y));
    } else {
        xs = singleText(x);
        ys = singleText(y);
    }
    return std::string(prefix) + xs + "," + ys + ")";
}

// Examples: 0 gives " 0 features found", -1 gives "-1 features found".
QString featuresFoundText(int count, const QString& one) {
    if (count == 1) return one;
    // The sign position: a blank before a count that is not negative.
    return (count >= 0 ? QStringLiteral(" ") : QString()) + QString::number(count) + QStringLiteral(" features found");
}

// A SHTHUA whose leading number is 0 (blank or "abc" included) or infinite, or an empty KH2003,
// marks the parcel; "12a" reads as 12 and passes.
bool isErrorParcel(std::string_view shthua, std::string_view kh2003) {
    const double number = Val(shthua);
    return number == 0 || std::isinf(number) || kh2003.empty();
}

QString openingErrorText(const QString& name, const QString& reason) {
    QString text = QStringLiteral("Error opening shapefile ") + name;
    // A reason, when given, goes on its own line.
    if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
    return text;
}

// Moves the first character to the end ("abc" gives "bca"); a surrogate pair moves as one, so a
// character outside the basic plane is never split.
QString rotateBanner(const QString& text) {
    if (text.isEmpty()) return text;
    const int first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.mid(first) + text.left(first);
}

}  // namespace land::windows

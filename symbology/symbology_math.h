#pragma once
// The arithmetic of the layer properties dialog, apart from its widgets: the
// legend previews' 16-bit twips, class limits, the class count typed into a
// box, the label height slider and the land-use lookup code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace land::symbology {

// A number of twips kept as the previews keep it, a 16-bit signed integer:
// values beyond its range are held at its ends instead of wrapping.
int16_t twips16(long long twips);

// The most rows a legend preview shows (the unique-values preview's frame
// height in 16-bit twips: 180 * 180 + 300 <= 32,767); a class count is capped
// to it too.
inline constexpr int kMaxPreviewRows = 180;

// A class limit as the previews write it ("#0.00").
std::string formatLimit(double value);

// The number of classes in a class-count box's text: a whole number from 1 to
// kMaxPreviewRows (larger ones are capped); nothing for an empty text, a text
// that is not a whole number, or a number below 1.
std::optional<int> classCountFromText(std::string_view text);

// n classes of equal width between min and max: the n - 1 inner limits.
std::vector<double> equalIntervalBreaks(double min, double max, int classes);

// The elevation limits of `breakCount` limits above `floor`: a step of
// (1400 - floor) / breakCount + 1, limit i = step * i + floor.
std::vector<double> elevationBreaks(double floor, int breakCount);

// The label-height slider (1 to 1000) that shows `height` on a layer `width`
// map units wide: 1001 - height / (width / 10000), rounded and held within
// 1..1000; nothing when the layer has no width.
std::optional<int> labelHeightSlider(double height, double width);

// The land-use lookup code of a value: its first three characters once the
// blanks around it are removed (TCVN3 bytes, one byte a character).
std::string landUseLookupCode(std::string_view value);

// A rotation of the map component (degrees) as the dialog's scroll bars show
// it: 0 for 0, else 360 less it.
double shownRotation(double rotation);

}  // namespace land::symbology

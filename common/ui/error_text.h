#pragma once
// The sentence a window shows for a failure: Vietnamese words for what went
// wrong and with which file, and the user's words for its cause where the
// failure gives them. The component's own words (English: the library's, the
// system's, the database's) go to the log, never into the sentence.

#include <QString>

#include <filesystem>

#include "common/result.h"

namespace land::ui {

// "Tệp thua.dbf bị hỏng" for a failure of a known kind, with its detail in
// brackets where it has one ("Giá trị không ghi được vào tệp nha.dbf (trường
// SHBANDO quá hẹp cho số 100000)"); the message as it stands for a failure of
// kind Other (the user's sentence), its detail after a colon. A failure given
// a context by its caller ("Error opening shapefile thua.shp") has that
// context on a first line. The failure's message and reason are written to
// the log (logFailure). Empty for a success.
QString errorText(const Status& status);

// The failure's own words, its message and its technical reason, written to
// the program's log (qWarning). Nothing for a success.
void logFailure(const Status& status);

// The one-line note a window shows beside a set it opened that opened with
// something to know (GeoDataset::openingNote), naming the set's file (the
// file name of `set`); empty for none.
QString openingNoteText(OpeningNote note, const std::filesystem::path& set);

}  // namespace land::ui

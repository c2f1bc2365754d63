#pragma once
// The sentence a window shows for a failure: Vietnamese words for what went
// wrong and with which file, then the technical reason in brackets, as the
// component gave it.

#include <QString>

#include <filesystem>

#include "common/result.h"

namespace land::ui {

// "Tệp thua.dbf bị hỏng (thua.dbf is truncated: ...)" for a failure of a
// known kind; the message as it stands for a failure of kind Other (it may
// already be the user's sentence). A failure given a context by its caller
// ("Error opening shapefile thua.shp") has that context on a first line.
// Empty for a success.
QString errorText(const Status& status);

// The one-line note a window shows beside a set it opened that opened with
// something to know (GeoDataset::openingNote), naming the set's file (the
// file name of `set`); empty for none.
QString openingNoteText(OpeningNote note, const std::filesystem::path& set);

}  // namespace land::ui

#pragma once
// What both import windows share: their picker lists, and the "Chuyển đổi"
// handler (the conversion with the busy pointer and the progress bar, then
// its log in the window's message box and the closing message).

#include <QString>
#include <string_view>

#include "common/db/connection.h"

#include "landdesk/conversion/conversion_engine.h"

class QComboBox;
class QPlainTextEdit;
class QProgressBar;

namespace land::conversion {

// Converts the commune of input into target, driving progress, and shows the
// outcome: a refused run shows its reason with " Bạn phải chọn File Moren và
// Đơn vị hành chính" (refusalButtons, refusalTitle) and changes nothing in
// the window; otherwise txtErr gets the log and a message says how it ended.
// Appends a query's rows to a picker list: the text column shown (TCVN3), the
// id column as item data; nothing is picked afterwards.
Status fillList(QComboBox& list, db::Connection& cn, std::string_view sql, const db::Params& params,
                const char* textColumn, const char* idColumn);

// fillList for a choice or a pick: a file or database another program holds
// is waited for as an opening waits (db::kOpenWaitSeconds), the window
// answering, then the failure is the connection's LastFailure() Busy.
Status fillChoice(QComboBox& list, db::Connection& cn, std::string_view sql, const db::Params& params,
                  const char* textColumn, const char* idColumn);

ConversionReport runConversion(const ConversionInput& input, KoradTarget& target, QProgressBar& progress,
                               QPlainTextEdit& txtErr, int refusalButtons, const QString& refusalTitle);

}  // namespace land::conversion

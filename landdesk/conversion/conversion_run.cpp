/*
 * Runs a commune's conversion for an import window and shows how it ended, and fills the windows'
 * picker lists from queries. runConversion wraps ConvertCommune in a busy pointer, feeds its
 * progress into the bar and sends the databases' own messages to the Qt warning log. It then shows
 * one of three messages by outcome: a refusal, a failure with what was done, or completion with
 * counts of skipped steps and cut texts. fillChoice is fillList run with the connection's command
 * time-out raised to the opening wait.
 */
#include "landdesk/conversion/conversion_run.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStringList>
#include <QtGlobal>

#include "common/db/sqlite_session.h"
#include "common/other_program_wait.h"
#include "common/ui/busy_pointer.h"
#include "common/ui/dialogs.h"
#include "common/ui/tcvn_text.h"
#include "common/values.h"
#include "common/db/recordset.h"

namespace land::conversion {

Status fillList(QComboBox& list, db::Connection& cn, std::string_view sql, const db::Params& params,
                const char* textColumn, const char* idColumn) {
    auto rows = cn.Execute(sql, params);
    if (!rows) return rows.status();
    // Rows are read only while the recordset stays open, so a statement that leaves it closed adds
    // nothing and still returns success.
    for (; rows->State() == db::adStateOpen && !rows->Eof(); (void)rows->MoveNext()) {
        auto name = rows->Fields().Item(textColumn);
        auto id = rows->Fields().Item(idColumn);
        if (!name || !id) return Status::failure("missing column");
        // The id is read as a double and kept as a 64-bit integer in the item data, which the
        // pickers later read back with toLongLong.
        list.addItem(ui::fromTcvn(name->Value()->toString()), static_cast<qlonglong>(id->Value()->toDouble()));
    }
    list.setCurrentIndex(-1);  // nothing is picked until the user picks it
    return Status::success();
}

Status fillChoice(QComboBox& list, db::Connection& cn, std::string_view sql, const db::Params& params,
                  const char* textColumn, const char* idColumn) {
    const int timeout = cn.CommandTimeout();
    // The old time-out is put back whatever fillList returns, so later statements on this
    // connection keep their own time-out.
    cn.setCommandTimeout(db::kOpenWaitSeconds);
    const Status read = fillList(list, cn, sql, params, textColumn, idColumn);
    cn.setCommandTimeout(timeout);
    return read;
}

ConversionReport runConversion(const ConversionInput& input, KoradTarget& target, QProgressBar& bar,
                               QPlainTextEdit& txtErr, int refusalButtons, const QString& refusalTitle) {
    ConversionReport report;
    {
        // The busy pointer lives only as long as the conversion, so it is gone before any message
        // box opens.
        ui::BusyPointer busy;
        ConversionProgress progress;
        progress.start = [&bar](int owners) {
            bar.setRange(0, owners);
            bar.setValue(0);
            bar.setVisible(true);
        };
        progress.step = [&bar] {
            // A step never pushes the bar past the maximum that start set, so more steps than
            // owners just leave it full.
            if (bar.maximum() > bar.value()) bar.setValue(bar.value() + 1);
        };
        report = ConvertCommune(input, target, progress);
    }
    // the databases' own words: the window says each failure in Vietnamese
    for (const std::string& line : report.technical) qWarning("Conversion: %s", line.c_str());
    // the window closed during a wait: the run stopped there, not for a lock not had
    if (report.outcome == ConversionReport::Outcome::Failed && waitCancelled())
        report.error = "Cửa sổ đã được đóng trong khi chờ chương trình khác nên việc chuyển đổi dừng lại";
    using Outcome = ConversionReport::Outcome;
    if (report.outcome == Outcome::Refused) {
        // a held source is not a wrong choice: its sentence stands alone
        ui::MsgBox(QString::fromStdString(report.error) +
                       (report.held ? QString() : QStringLiteral(" Bạn phải chọn File Moren và Đơn vị hành chính")),
                   refusalButtons, refusalTitle);
        return report;
    }
    txtErr.setPlainText(ui::fromTcvn(TrimBlanks(report.log)));
    if (report.outcome == Outcome::Failed) {
        ui::MsgBox(QStringLiteral("Chuyển đổi không thành công: ") + QString::fromStdString(report.error) +
                       QStringLiteral("\n") + QString::fromStdString(report.done),
                   ui::vbOKOnly | ui::vbCritical, QStringLiteral("Thông báo"));
        return report;
    }
    QString message = QStringLiteral("Đã thực hiện xong");
    if (report.skipped > 0 || report.cut > 0) {
        QStringList said;
        if (report.skipped > 0) said << QStringLiteral("%1 bước bị bỏ qua").arg(report.skipped);
        if (report.cut > 0) said << QStringLiteral("%1 giá trị bị cắt bớt").arg(report.cut);
        message += QStringLiteral(", có ") + said.join(QStringLiteral(", ")) + QStringLiteral(" (xem Thông báo lỗi)");
    }
    ui::MsgBox(message, ui::vbOKOnly, QStringLiteral("Thông báo"));
    return report;
}

}  // namespace land::conversion

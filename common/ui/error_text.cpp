/*
 * Turns a failed Status into the sentence a window shows, and writes the failure's own words to
 * the log. A fixed table gives each ErrorKind two sentences, one naming the file and one for a
 * failure tied to no file, and sentence() picks between them. errorText logs through logFailure
 * first, then joins the sentence with the failure's detail (its own, or systemDetail of its
 * reason) and puts any caller context on a line above. openingNoteText builds the note for a set
 * that opened with something the user should know.
 */
#include "common/ui/error_text.h"

#include <QtGlobal>

#include "common/system_reason.h"

namespace land::ui {

namespace {

// The sentence of each kind: naming the file (%1), and for a failure that
// concerns no one file.
struct Words {
    // Table rows are found by this kind; a kind with no row gets no sentence.
    ErrorKind kind;
    // Holds %1 for the file name; QString::arg fills every %1, so the rows that name the file
    // twice get it in both places.
    const char* named;
    // Used when the status carries no file name.
    const char* unnamed;
};
// Searched from the front, so if a kind appeared twice only its first row would be used.
constexpr Words kWords[] = {
    {ErrorKind::Missing, "Không tìm thấy tệp %1", "Không tìm thấy dữ liệu"},
    {ErrorKind::FolderMissing, "Không tìm thấy thư mục %1", "Không tìm thấy thư mục chứa dữ liệu"},
    {ErrorKind::Unreadable, "Không đọc được tệp %1", "Không đọc được dữ liệu"},
    {ErrorKind::InUse, "Tệp %1 đang bị chương trình khác khoá: hãy đóng chương trình đó rồi mở lại tệp",
     "Dữ liệu đang bị chương trình khác khoá: hãy đóng chương trình đó rồi mở lại"},
    {ErrorKind::Damaged, "Tệp %1 bị hỏng", "Dữ liệu bị hỏng"},
    {ErrorKind::ReadOnly, "Tệp %1 chỉ được mở để đọc, không sửa được", "Dữ liệu chỉ được mở để đọc, không sửa được"},
    {ErrorKind::ChangedOnDisk, "Tệp %1 đã bị thay đổi từ khi mở: hãy mở lại tệp",
     "Dữ liệu đã bị thay đổi từ khi mở: hãy mở lại"},
    {ErrorKind::Unwritable, "Không ghi được tệp %1", "Không ghi được dữ liệu"},
    {ErrorKind::ValueRejected, "Giá trị không ghi được vào tệp %1", "Giá trị không hợp lệ"},
    {ErrorKind::Unsupported, "Tệp %1 không cho phép thao tác này", "Thao tác này không được hỗ trợ"},
    {ErrorKind::Geometry, "Không tính được hình học của tệp %1", "Không tính được hình học của các thửa"},
    {ErrorKind::JournalRefused,
     "Nhật ký %1 bên cạnh bộ tệp không phải là nhật ký của bộ tệp này nên không được thực hiện; bộ tệp được giữ "
     "nguyên như hiện có. Hãy chuyển tệp %1 sang thư mục khác rồi mở lại",
     "Nhật ký bên cạnh bộ tệp không được thực hiện; bộ tệp được giữ nguyên như hiện có"},
    {ErrorKind::JournalStale,
     "Bộ tệp đã bị thay đổi từ sau lần xử lý bị ngắt mà nhật ký %1 ghi lại, nên nhật ký không được thực hiện; bộ "
     "tệp được giữ nguyên như hiện có. Hãy kiểm tra bộ tệp, chuyển tệp %1 sang thư mục khác rồi mở lại",
     "Bộ tệp đã bị thay đổi từ sau lần xử lý bị ngắt; bộ tệp được giữ nguyên như hiện có"},
    {ErrorKind::SetBusy,
     "Chương trình khác đang thay đổi bộ tệp %1 và đã chờ quá lâu mà chưa xong; hãy thử lại khi chương trình kia "
     "làm xong",
     "Chương trình khác đang thay đổi bộ tệp và đã chờ quá lâu mà chưa xong; hãy thử lại khi chương trình kia làm "
     "xong"},
    {ErrorKind::NoLock,
     "Nơi lưu bộ tệp %1 không cho khoá tệp nên không sửa được bộ tệp ở đó; hãy chép bộ tệp vào một thư mục trên máy "
     "này rồi sửa",
     "Nơi lưu bộ tệp không cho khoá tệp nên không sửa được bộ tệp ở đó; hãy chép bộ tệp vào một thư mục trên máy "
     "này rồi sửa"},
    {ErrorKind::NotOwner,
     "Bộ tệp %1 thuộc người dùng khác trong thư mục chung chỉ cho chủ tệp thay tệp, nên không ghi được và bộ tệp được "
     "giữ nguyên; hãy nhờ chủ bộ tệp ghi, hoặc chép bộ tệp sang thư mục của mình rồi sửa",
     "Bộ tệp thuộc người dùng khác trong thư mục chung chỉ cho chủ tệp thay tệp, nên không ghi được và bộ tệp được "
     "giữ nguyên; hãy nhờ chủ bộ tệp ghi, hoặc chép bộ tệp sang thư mục của mình rồi sửa"},
    {ErrorKind::Cancelled,
     "Cửa sổ đã được đóng trong khi chờ chương trình khác dùng xong tệp %1 nên việc này không được làm; tệp được giữ "
     "nguyên",
     "Cửa sổ đã được đóng trong khi chờ chương trình khác nên việc này không được làm; dữ liệu được giữ nguyên"},
};

// Example: Damaged with "thua.dbf" fills %1 in the named sentence; Damaged with an empty file
// gives the unnamed sentence as it stands.
QString sentence(ErrorKind kind, const QString& file) {
    for (const Words& w : kWords)
        if (w.kind == kind) return file.isEmpty() ? QString::fromUtf8(w.unnamed) : QString::fromUtf8(w.named).arg(file);
    // Reached for a kind with no row, Other among them; errorText handles Other before calling
    // here.
    return {};
}

}  // namespace

// Success gives an empty text and writes nothing to the log.
QString errorText(const Status& status) {
    if (status.ok()) return {};
    logFailure(status);
    // The sentence of the kind names the file; the component's and the
    // libraries' words (English) are in the log only, and what the user needs
    // of the cause (a field, a value) follows in the user's words.
    const QString detail =
        QString::fromStdString(status.detail().empty() ? systemDetail(status.reason()) : status.detail());
    // Kind Other shows the message itself with ": detail"; any other kind shows the table sentence
    // with " (detail)". Example: ValueRejected for "nha.dbf" with the detail "SHBANDO too narrow"
    // gives the named sentence followed by " (SHBANDO too narrow)".
    QString text =
        status.kind() == ErrorKind::Other
            ? QString::fromStdString(status.error()) + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail)
            : sentence(status.kind(), QString::fromStdString(status.file())) +
                  (detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + QLatin1Char(')'));
    // The context goes on a first line of its own, above the sentence.
    if (!status.context().empty()) text = QString::fromStdString(status.context()) + QLatin1Char('\n') + text;
    return text;
}

// Writes the error message, with the reason added in brackets unless the reason is the message or
// already appears in it. Example: error "write failed" and reason "disk full" log "write failed
// (disk full)".
void logFailure(const Status& status) {
    if (status.ok()) return;
    std::string line = status.error();
    if (status.reason() != status.error() && line.find(status.reason()) == std::string::npos)
        line += " (" + status.reason() + ")";
    // The line is passed as an argument to "%s", so a '%' in a file name or message is printed as
    // it is and not read as a format.
    qWarning("%s", line.c_str());
}

// Only the file name of `set` is shown, without its folder.
QString openingNoteText(OpeningNote note, const std::filesystem::path& set) {
    const QString file = QString::fromStdString(set.filename().string());
    switch (note) {
    case OpeningNote::ShapesWithoutRecords:
        return QStringLiteral("Tệp %1 có thửa chưa có thuộc tính trong tệp .dbf").arg(file);
    case OpeningNote::LeftToItsOwner:
        return QStringLiteral("Bộ tệp %1 chỉ mở để đọc: người dùng khác ghi dở bộ tệp, chỉ người đó ghi xong được")
            .arg(file);
    // None, or a note with no case here, gives an empty text.
    case OpeningNote::None: break;
    }
    return {};
}

}  // namespace land::ui

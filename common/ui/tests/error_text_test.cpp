#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cerrno>

#include "common/system_reason.h"
#include "common/ui/error_text.h"
#include "common/ui/tests/log_lines.h"

namespace land::ui {
namespace {

// A file name as the file system spells it: UTF-8, with Vietnamese letters.
const std::string kFile = "Th\u1EEDa \u0111\u1EA5t.dbf";

TEST(ErrorText, EachKindGivesItsSentenceNamingTheFileAndLeavesTheReasonToTheLog) {
    struct Case {
        ErrorKind kind;
        QString expected;
    } cases[] = {
        {ErrorKind::Missing, QStringLiteral("Không tìm thấy tệp Thửa đất.dbf")},
        {ErrorKind::Unreadable, QStringLiteral("Không đọc được tệp Thửa đất.dbf")},
        {ErrorKind::Damaged, QStringLiteral("Tệp Thửa đất.dbf bị hỏng")},
        {ErrorKind::ReadOnly, QStringLiteral("Tệp Thửa đất.dbf chỉ được mở để đọc, không sửa được")},
        {ErrorKind::ChangedOnDisk, QStringLiteral("Tệp Thửa đất.dbf đã bị thay đổi từ khi mở: hãy mở lại tệp")},
        {ErrorKind::Unwritable, QStringLiteral("Không ghi được tệp Thửa đất.dbf")},
        {ErrorKind::ValueRejected, QStringLiteral("Giá trị không ghi được vào tệp Thửa đất.dbf")},
        {ErrorKind::Unsupported, QStringLiteral("Tệp Thửa đất.dbf không cho phép thao tác này")},
        {ErrorKind::Geometry, QStringLiteral("Không tính được hình học của tệp Thửa đất.dbf")},
        {ErrorKind::JournalRefused,
         QStringLiteral("Nhật ký Thửa đất.dbf bên cạnh bộ tệp không phải là nhật ký của bộ tệp này nên không được "
                        "thực hiện; bộ tệp được giữ nguyên như hiện có. Hãy chuyển tệp Thửa đất.dbf sang thư mục "
                        "khác rồi mở lại")},
        {ErrorKind::JournalStale,
         QStringLiteral("Bộ tệp đã bị thay đổi từ sau lần xử lý bị ngắt mà nhật ký Thửa đất.dbf ghi lại, nên nhật ký "
                        "không được thực hiện; bộ tệp được giữ nguyên như hiện có. Hãy kiểm tra bộ tệp, chuyển tệp "
                        "Thửa đất.dbf sang thư mục khác rồi mở lại")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(errorText(Status::failure(c.kind, kFile, "The English message.", "the reason")), c.expected);
    }
}

TEST(ErrorText, WithoutAFileOrAReasonTheSentenceStillStands) {
    // no file: the sentence speaks of the data; no separate reason: the message is the reason
    EXPECT_EQ(errorText(Status::failure(ErrorKind::Damaged, {}, "The table is cut short.")),
              QStringLiteral("Dữ liệu bị hỏng"));
    EXPECT_EQ(errorText(Status::failure(ErrorKind::Geometry, {}, "No intersection.")),
              QStringLiteral("Không tính được hình học của các thửa"));
}

TEST(ErrorText, AFailureOfNoKindShowsItsMessageAsItStands) {
    EXPECT_EQ(errorText(Status::failure("Không ghi được tệp r.txt")), QStringLiteral("Không ghi được tệp r.txt"));
    EXPECT_TRUE(errorText(Status::success()).isEmpty());
}

TEST(ErrorText, TheCallersContextComesFirstAndTheKindPassesThroughResults) {
    const Status inner = Status::failure(ErrorKind::Damaged, kFile, kFile + " is not a dBASE table.");
    const Result<int> passed = inner;  // as a caller returns a failure it was given
    const Status seen = passed.status().within("Error opening shapefile a.shp");
    EXPECT_EQ(seen.error(), "Error opening shapefile a.shp: " + kFile + " is not a dBASE table.");
    EXPECT_EQ(seen.kind(), ErrorKind::Damaged);
    EXPECT_EQ(seen.file(), kFile);
    EXPECT_EQ(errorText(seen), QStringLiteral("Error opening shapefile a.shp\nTệp Thửa đất.dbf bị hỏng"));
}

// A set another program changed or kept changing, a file another program
// holds, a wait the window's close ended: the officer reads one Vietnamese
// sentence, the English message and reason (a changed set's when it has none
// of its own) left to the log.
TEST(ErrorText, AFileChangedOrHeldByAnotherProgramIsSaidInOneVietnameseSentence) {
    const struct {
        ErrorKind kind;
        const char* message;
        const char* reason;
        QString expected;
    } cases[] = {
        {ErrorKind::ChangedOnDisk, "thua.shp has changed on disk since it was opened; open it again to edit it.", "",
         QStringLiteral("Tệp thua.shp đã bị thay đổi từ khi mở: hãy mở lại tệp")},
        {ErrorKind::ChangedOnDisk, "thua.shp cannot be written.", "the reason",
         QStringLiteral("Tệp thua.shp đã bị thay đổi từ khi mở: hãy mở lại tệp")},
        {ErrorKind::SetBusy,
         "The lock /d/thua.shp-lock of the set cannot be taken: another program still held it when the wait ended, "
         "after 120 seconds.",
         "The lock /d/thua.shp-lock of the set cannot be taken: another program still held it.",
         QStringLiteral("Chương trình khác đang thay đổi bộ tệp thua.shp và đã chờ quá lâu mà chưa xong; hãy thử lại "
                        "khi chương trình kia làm xong")},
        {ErrorKind::InUse, "'thua.mdb' is in use by another program, which holds it locked.", "database is locked",
         QStringLiteral("Tệp thua.shp đang bị chương trình khác khoá: hãy đóng chương trình đó rồi mở lại tệp")},
        {ErrorKind::Cancelled, "The lock cannot be taken: the window that waited for another program was closed.", "",
         QStringLiteral("Cửa sổ đã được đóng trong khi chờ chương trình khác dùng xong tệp thua.shp nên việc này không "
                        "được làm; tệp được giữ nguyên")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(errorText(Status::failure(c.kind, "thua.shp", c.message, c.reason)), c.expected);
    }
}

// A folder gone under a set (a stick pulled, a share lost) is said to be a
// folder, not a file.
TEST(ErrorText, AFolderGoneIsSaidAsAFolder) {
    const std::string folder = "/media/usb/X\u00E3 An B\u00ECnh";
    EXPECT_EQ(errorText(Status::failure(ErrorKind::FolderMissing, folder, "The English message.", "the reason")),
              QStringLiteral("Không tìm thấy thư mục /media/usb/Xã An Bình"));
}

// A set that cannot be changed where it lies (storage that cannot lock
// files, a shared folder where only the files' owner may replace them): one
// Vietnamese sentence that says what to do, the system's reason left to the
// log.
TEST(ErrorText, ASetThatCannotBeChangedWhereItLiesIsSaidInOneSentenceWithWhatToDo) {
    const struct {
        ErrorKind kind;
        QString expected;
    } cases[] = {
        {ErrorKind::NoLock,
         QStringLiteral("Nơi lưu bộ tệp thua.shp không cho khoá tệp nên không sửa được bộ tệp ở đó; hãy chép bộ tệp "
                        "vào một thư mục trên máy này rồi sửa")},
        {ErrorKind::NotOwner,
         QStringLiteral("Bộ tệp thua.shp thuộc người dùng khác trong thư mục chung chỉ cho chủ tệp thay tệp, nên "
                        "không ghi được và bộ tệp được giữ nguyên; hãy nhờ chủ bộ tệp ghi, hoặc chép bộ tệp sang "
                        "thư mục của mình rồi sửa")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(errorText(Status::failure(c.kind, "thua.shp", "The English message.", "No locks available")),
                  c.expected);
    }
}

// Every failure a window shows through errorText, with the words its
// component gives (SQLite's, GDAL's, the system's, the readers' own): the
// officer reads Vietnamese alone, naming the file and what is needed of the
// cause (a field and its value, a full disk); the English is in the log.
TEST(ErrorText, TheOfficerReadsVietnameseAndTheLogKeepsTheComponentsWords) {
    const struct {
        const char* path;
        Status failure;
        QString said;
    } cases[] = {
        {"a file another program holds (SQLite)",
         Status::failure(ErrorKind::InUse, "KoRAD.mdb", "'KoRAD.mdb' is in use by another program.",
                         "database is locked"),
         QStringLiteral("Tệp KoRAD.mdb đang bị chương trình khác khoá: hãy đóng chương trình đó rồi mở lại tệp")},
        {"a set read damaged (the readers)",
         Status::failure(ErrorKind::Damaged, "thua.dbf", "thua.dbf is truncated: it holds fewer than its 12 records.")
             .within("Error opening shapefile thua"),
         QStringLiteral("Error opening shapefile thua\nTệp thua.dbf bị hỏng")},
        {"a record GDAL did not write",
         Status::failure(ErrorKind::Unwritable, "thua.shp",
                         "/d/.thua.dbf~new-1 cannot be written: Failed to write record (GDAL: Failed to write record).",
                         "Failed to write record"),
         QStringLiteral("Không ghi được tệp thua.shp")},
        {"a full disk (the system)",
         Status::failure(ErrorKind::Unwritable, "thua.shp", "/d/thua.shp cannot be written.", systemReason(ENOSPC)),
         QStringLiteral("Không ghi được tệp thua.shp (ổ đĩa đã đầy)")},
        {"a folder without the right to write (the system)",
         Status::failure(ErrorKind::Unwritable, "thua.shp", "/d/thua.shp cannot be written.", systemReason(EACCES)),
         QStringLiteral("Không ghi được tệp thua.shp (không có quyền với tệp hay thư mục này)")},
        {"a value a field cannot take (the record set)",
         Status::failure(ErrorKind::ValueRejected, "nha.dbf", "The field SHBANDO is too narrow for 100000.")
             .withDetail("trường SHBANDO quá hẹp cho số 100000"),
         QStringLiteral("Giá trị không ghi được vào tệp nha.dbf (trường SHBANDO quá hẹp cho số 100000)")},
        {"the user's sentence with the library's reason (GDAL)",
         Status::failure(ErrorKind::Other, {}, "Không mở được bảng mẫu /p/TD.dbf.", "Unable to open /p/TD.dbf."),
         QStringLiteral("Không mở được bảng mẫu /p/TD.dbf.")},
        {"a table without the checked fields (the database check)",
         Status::failure(ErrorKind::Other, {}, "Không kiểm tra được nha.dbf", "no such column: DIENTICH")
             .withDetail("bảng không có trường DIENTICH mà việc kiểm tra cần"),
         QStringLiteral("Không kiểm tra được nha.dbf: bảng không có trường DIENTICH mà việc kiểm tra cần")},
    };
    const QRegularExpression english(
        QStringLiteral(R"(\b(the|is|in|no|of|to|by|on|such|cannot|failed|locked|truncated|unable|write|record|left|)"
                       R"(space|device|permission|denied|column|too|narrow|database|program)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const testing::LogLines log;
        const QString said = errorText(c.failure);
        EXPECT_EQ(said, c.said);
        // the caller's context ("Error opening shapefile") is the program's own first line
        const QString sentence = said.mid(said.indexOf(QLatin1Char('\n')) + 1);
        EXPECT_FALSE(english.match(sentence).hasMatch()) << sentence.toStdString();
        EXPECT_TRUE(log.joined().contains(QString::fromStdString(c.failure.error()))) << log.joined().toStdString();
        EXPECT_TRUE(log.joined().contains(QString::fromStdString(c.failure.reason()))) << log.joined().toStdString();
    }
}

}  // namespace
}  // namespace land::ui

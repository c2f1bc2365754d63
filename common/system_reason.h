#pragma once
// The system's words for an error number (errno), as a failure gives them
// after the file's name: "No space left on device", "Permission denied".

#include <cerrno>
#include <string>
#include <system_error>

namespace land {

inline std::string systemReason(int error) { return std::error_code(error, std::generic_category()).message(); }

// The user's words (Vietnamese, UTF-8) for a reason a user can act on, given
// as systemReason gives it (a full disk, no right to write, a disk that only
// reads); empty for any other reason, which stays in the log alone.
inline std::string systemDetail(const std::string& reason) {
    static const struct {
        int error;
        const char* words;
    } kKnown[] = {
        {ENOSPC, "ổ đĩa đã đầy"},
        {EDQUOT, "đã dùng hết dung lượng được cấp trên ổ đĩa"},
        {EFBIG, "tệp quá lớn"},
        {EACCES, "không có quyền với tệp hay thư mục này"},
        {EPERM, "không được phép thao tác này"},
        {EROFS, "ổ đĩa chỉ cho đọc"},
        {EIO, "lỗi đọc ghi của ổ đĩa"},
    };
    for (const auto& known : kKnown)
        if (reason == systemReason(known.error)) return known.words;
    return {};
}

}  // namespace land

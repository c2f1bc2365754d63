#include "landdesk/checks/database_check.h"

#include <cstdint>

#include "common/db/recordset.h"
#include "common/values.h"
#include "landdesk/checks/connection_module.h"
#include "landdesk/checks/file_helpers.h"

namespace land::desk {

namespace {

// The values of `names` in the current row, each as text, tab-separated
// after the running number.
Status appendRow(std::string& text, db::Recordset& rs, int64_t number, std::initializer_list<const char*> names) {
    text += "\r\n";
    text += std::to_string(number);
    for (const char* name : names) {
        auto field = rs.Fields().Item(name);
        if (!field) return field.status();
        auto value = field->Value();
        if (!value) return value.status();
        text += '\t';
        text += value->toString();
    }
    return Status::success();
}

Status appendAll(std::string& text, db::Recordset& rs, int64_t& number, std::initializer_list<const char*> names) {
    if (rs.Eof()) return Status::success();
    if (auto s = rs.MoveFirst(); !s) return s;
    for (; !rs.Eof();) {
        if (auto s = appendRow(text, rs, number, names); !s) return s;
        ++number;  // 64 bits: a report of any length keeps counting
        if (auto s = rs.MoveNext(); !s) return s;
    }
    return Status::success();
}

}  // namespace

Result<std::string> databaseCheckReport(const std::string& dbfPath, const std::string& table) {
    if (auto opened = OpenDbfConnection(dbfPath); !opened) return opened;
    db::Connection& cn = Connection().cnDbf;
    const CloseDbfAtEnd closeAtEnd;

    const std::string t = cn.QuoteName(table);
    // A table without the fields the check reads (a houses file, say) is
    // named so in a sentence of its own, not in the database's words.
    {
        auto columns = cn.Execute("SELECT * FROM " + t + " WHERE 0=1");
        if (!columns) return columns.status();
        std::string missing;
        for (const char* name : {"SHBANDO", "SHTHUA", "DIENTICH", "KH2003"})
            if (!columns->Fields().Item(name)) missing += (missing.empty() ? "" : ", ") + std::string(name);
        if (!missing.empty())
            return Status::failure("The table " + table + " lacks the fields " + missing + ".")
                .withDetail("bảng không có trường " + missing + " mà việc kiểm tra cần");
    }
    std::string text = "STT\tShbando\tShThua\tDienTich \tMDSD2003\tSoLanThuaTrung";
    db::Recordset duplicates;
    if (auto s = duplicates.Open("SELECT count(SHTHUA) AS Trung, SHBANDO, SHTHUA, DIENTICH, KH2003 FROM " + t +
                                     " GROUP BY SHBANDO, SHTHUA HAVING count(SHTHUA) > 1",
                                 cn, db::adOpenDynamic, db::adLockOptimistic);
        !s)
        return s;
    db::Recordset incomplete;
    if (auto s =
            incomplete.Open("SELECT SHBANDO, SHTHUA, DIENTICH, KH2003 FROM " + t + " WHERE SHTHUA = 0 OR KH2003 = ''",
                            cn, db::adOpenDynamic, db::adLockOptimistic);
        !s)
        return s;
    int64_t number = 0;
    if (auto s = appendAll(text, duplicates, number, {"ShBando", "SHThua", "DienTich", "KH2003", "Trung"}); !s)
        return s;
    if (auto s = appendAll(text, incomplete, number, {"ShBando", "SHThua", "DienTich", "KH2003"}); !s) return s;
    return text;
}

Result<std::string> runDatabaseCheck(const std::string& openFilePath, const std::string& openFolder,
                                     const std::string& openFileTitle) {
    if (openFileTitle.size() < 4) return Result<std::string>::failure("Không có bảng .dbf cho tệp " + openFilePath);
    const std::string table = openFileTitle.substr(0, openFileTitle.size() - 4);
    auto report = databaseCheckReport(findNoCase(openFolder, table + ".dbf"), table);
    // the table's own error (a missing field, say) does not name the file the user opened: the
    // sentence names it, with what the user needs of the cause; the table's own words go to the log
    if (!report) {
        const Status& why = report.status();
        return Status::failure(
            ErrorKind::Other, {},
            "Không kiểm tra được " + table + ".dbf" + (why.detail().empty() ? "" : ": " + why.detail()), why.error());
    }
    auto folder = GetFolder(openFilePath);
    if (!folder) return folder;
    if (auto written = WriteTextFile(report.value(), folder.value(), kDatabaseCheckReport); !written) return written;
    return folder;
}

}  // namespace land::desk

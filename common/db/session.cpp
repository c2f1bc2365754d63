#include "common/db/session.h"

namespace land::db {

Status Session::begin() { return run("BEGIN", {}).status(); }
Status Session::commit() { return run("COMMIT", {}).status(); }
void Session::rollback() { (void)run("ROLLBACK", {}); }

Status Session::insert(const std::string& table, const std::vector<std::string>& columns,
                       const std::vector<Variant>& values) {
    std::string sql = "INSERT INTO " + quoteName(table);
    if (columns.empty()) {
        sql += defaultRow();
    } else {
        std::string names, marks;
        for (const std::string& column : columns) {
            names += (names.empty() ? "" : ", ") + quoteName(column);
            marks += marks.empty() ? "?" : ", ?";
        }
        sql += " (" + names + ") VALUES (" + marks + ")";
    }
    auto done = run(sql, values);
    return done ? Status::success() : done.status();
}

}  // namespace land::db

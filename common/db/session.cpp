/*
 * Default Session behaviour built only on the back end's run: transaction statements, a row-by-row
 * runRows, and an INSERT assembled from quoted names with one "?" per column. Back ends may
 * override any of these; each passes run's failure status back unchanged.
 */
#include "common/db/session.h"

#include <algorithm>

#include "common/other_program_wait.h"

namespace land::db {

Status Session::begin() { return run("BEGIN", {}).status(); }
Status Session::commit() {
    Status committed = run("COMMIT", {}).status();
    // the database is changed: the action has begun writing, and a close no longer cancels its waits
    if (committed) actionBeganWriting();
    return committed;
}
// The outcome of ROLLBACK is discarded, so a failed rollback is not reported.
void Session::rollback() { (void)run("ROLLBACK", {}); }

Status Session::runRows(std::string_view statement, size_t rows, const Params& params) {
    if (rows == 0) return Status::success();
    // Example: 6 values for 2 rows give a width of 3, while 7 values fail here before anything
    // runs.
    if (params.size() % rows != 0) return fail(FailureKind::Statement, "The values do not make whole rows.");
    const size_t width = params.size() / rows;
    Params row(width);
    for (size_t r = 0; r < rows; ++r) {
        std::copy_n(params.begin() + static_cast<std::ptrdiff_t>(r * width), width, row.begin());
        // The first failing row stops the loop; rows already run stay run.
        if (auto done = run(statement, row); !done) return done.status();
    }
    return Status::success();
}

Status Session::insert(const std::string& table, const std::vector<std::string>& columns,
                       const std::vector<Variant>& values) {
    std::string sql = "INSERT INTO " + quoteName(table);
    // With no columns named, the back end's defaultRow supplies every value.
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

/*
 * Reads land-use codes from a tab-separated text file into LandUseCode records, converting each
 * name with utf8ToTcvn. It writes a list of them into the SQLite table Mdsd2003, dropping and
 * recreating the table inside one transaction.
 */
#include "landdesk/workspace/land_use_codes.h"

#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "common/tcvn.h"
#include "common/values.h"

namespace land::desk {

namespace {

// The deleters let unique_ptr finalize the statement and close the database on every early return.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, '\t')) parts.push_back(part);
    return parts;
}

bool readComponent(const std::string& text, int& out) {
    if (!IsNumeric(text)) return false;
    const double v = Val(text);
    // Only whole numbers 0 to 255 pass, so "12.5", "-1" and "256" are refused.
    if (v < 0 || v > 255 || v != static_cast<int>(v)) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

Result<std::vector<LandUseCode>> readLandUseCodes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Result<std::vector<LandUseCode>>::failure("cannot open " + path);
    std::vector<LandUseCode> codes;
    std::string line;
    // `number` counts every physical line, including the skipped ones, so the error names the line
    // as it stands in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        // Dropping the CR lets files with CRLF line endings read like LF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto parts = splitTabs(line);
        LandUseCode code;
        // A good line has five fields, such as "LUC\t255\t255\t0\tname"; a line with an empty name
        // has only four parts and is refused.
        if (parts.size() != 5 || parts[0].empty() || !readComponent(parts[1], code.r) ||
            !readComponent(parts[2], code.g) || !readComponent(parts[3], code.b))
            return Result<std::vector<LandUseCode>>::failure(path + ":" + std::to_string(number) + ": malformed line");
        code.KhMDSD = parts[0];
        code.TenMDSD = utf8ToTcvn(parts[4]);
        codes.push_back(std::move(code));
    }
    return codes;
}

Status writeMdsd2003(const std::string& databasePath, const std::vector<LandUseCode>& codes) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(databasePath.c_str(), &raw);
    // SQLite can hand back a handle even when the open fails, so it is wrapped before rc is
    // checked and closed in both cases.
    std::unique_ptr<sqlite3, DbCloser> db(raw);
    if (rc != SQLITE_OK) return Status::failure("cannot open " + databasePath);
    auto exec = [&](const char* sql) { return sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
    // An early return skips COMMIT, and closing the connection rolls back the open transaction, so
    // the old table survives a failed write.
    if (!exec("BEGIN") || !exec("DROP TABLE IF EXISTS Mdsd2003") ||
        !exec("CREATE TABLE Mdsd2003 (KhMDSD TEXT, TenMDSD TEXT, r INTEGER, g INTEGER, b INTEGER)"))
        return Status::failure(sqlite3_errmsg(db.get()));
    sqlite3_stmt* rawStmt = nullptr;
    if (sqlite3_prepare_v2(db.get(), "INSERT INTO Mdsd2003 VALUES (?, ?, ?, ?, ?)", -1, &rawStmt, nullptr) != SQLITE_OK)
        return Status::failure(sqlite3_errmsg(db.get()));
    // Declared after `db`, the statement is destroyed first and is finalized before the database
    // closes.
    std::unique_ptr<sqlite3_stmt, StmtCloser> insert(rawStmt);
    for (const auto& code : codes) {
        sqlite3_reset(insert.get());
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on `code`
        // outliving the step.
        sqlite3_bind_text(insert.get(), 1, code.KhMDSD.data(), static_cast<int>(code.KhMDSD.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert.get(), 2, code.TenMDSD.data(), static_cast<int>(code.TenMDSD.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int(insert.get(), 3, code.r);
        sqlite3_bind_int(insert.get(), 4, code.g);
        sqlite3_bind_int(insert.get(), 5, code.b);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) return Status::failure(sqlite3_errmsg(db.get()));
    }
    if (!exec("COMMIT")) return Status::failure(sqlite3_errmsg(db.get()));
    return Status::success();
}

}  // namespace land::desk

/*
 * Copies a KORAD file into a MariaDB server. It opens the file through the Access connection and
 * reads its schema from sqlite_master. Each table, apart from the file's own bookkeeping, is
 * dropped and recreated on the server with its types renamed and latin1 binary collation, then its
 * rows are copied; indexes are created after all tables are filled.
 */
#include "samples/korad_server.h"

#include <regex>
#include <string>
#include <vector>

#include "common/db/recordset.h"

namespace land::samples {

namespace {

// A statement of the file's schema with its Access column types in MariaDB's names.
std::string serverStatement(std::string statement) {
    // For example, Text(50) becomes VARCHAR(50); the word boundaries stop names that merely
    // contain Long or Byte from being renamed.
    statement = std::regex_replace(statement, std::regex(R"(\bText\((\d+)\))"), "VARCHAR($1)");
    statement = std::regex_replace(statement, std::regex(R"(\bLong\b)"), "INT");
    statement = std::regex_replace(statement, std::regex(R"(\bMemo\b)"), "TEXT");
    statement = std::regex_replace(statement, std::regex(R"(\bByte\b)"), "TINYINT");
    return statement;
}

Status copyTable(db::Connection& file, db::Connection& server, const std::string& table) {
    auto rows = file.Execute("SELECT * FROM " + table);
    if (!rows) return rows.status();
    // A result that is not open has no rows to copy.
    if (rows->State() != db::adStateOpen) return Status::success();
    const size_t columns = rows->Fields().Count();
    std::string names, marks;
    for (size_t i = 0; i < columns; ++i) {
        names += (i ? ", " : "") + rows->Fields().Item(i)->Name();
        // There is one placeholder per column, bound in the column order of the SELECT.
        marks += i ? ", ?" : "?";
    }
    const std::string insert = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    for (; !rows->Eof(); (void)rows->MoveNext()) {
        db::Params values;
        for (size_t i = 0; i < columns; ++i) values.push_back(rows->Fields().Item(i)->Value().value());
        if (auto done = server.Execute(insert, values); !done) return done.status();
    }
    return Status::success();
}

}  // namespace

Status copyKoradToServer(const std::filesystem::path& korad, db::Connection& server) {
    db::Connection file;
    if (Status opened = file.Open(db::AccessFile{korad.string(), ""}); !opened) return opened;
    // Sorting by type descending puts table entries before index entries.
    auto schema = file.Execute("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type DESC");
    if (!schema) return schema.status();
    struct Item {
        std::string type, name, sql;
    };
    std::vector<Item> items;
    // The schema is read in full before copyTable runs further queries on the same file.
    for (; schema->State() == db::adStateOpen && !schema->Eof(); (void)schema->MoveNext())
        items.push_back({schema->Fields().Item("type")->Value()->toString(),
                         schema->Fields().Item("name")->Value()->toString(),
                         schema->Fields().Item("sql")->Value()->toString()});
    for (const Item& item : items) {
        // The file's own bookkeeping (its password, its journal mode) is not KORAD data.
        if (item.type != "table" || item.name.starts_with("landsuite_")) continue;
        // Dropping first lets a repeated copy replace the tables of an earlier one.
        if (auto dropped = server.Execute("DROP TABLE IF EXISTS " + item.name); !dropped) return dropped.status();
        if (auto made =
                server.Execute(serverStatement(item.sql) + " ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin");
            !made)
            return made.status();
        if (Status copied = copyTable(file, server, item.name); !copied) return copied;
    }
    // The indexes are built once all rows are in, so inserts do not update them row by row.
    for (const Item& item : items)
        if (item.type == "index")
            if (auto made = server.Execute(item.sql); !made) return made.status();
    return Status::success();
}

}  // namespace land::samples

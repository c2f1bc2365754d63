// Fuzz target: a lone .dbf table opened as a database of common/db, every
// row read through a record set, each value as text, then filtered on its
// first field as the parcel checks do. Besides the sanitizers' checks:
// - a well-formed dBASE III table of text and number fields (see
//   liveRecords) opens, and gives one row per record not marked deleted
//   (a record with the deletion mark is no row, as other GIS programs have it);
// - a number reads back from its text as itself (to 15 digits).
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/db/connection.h"
#include "common/db/recordset.h"
#include "common/values.h"
#include "fuzz/checks.h"
#include "fuzz/fuzz_input.h"

namespace {

unsigned word(std::string_view b, size_t at, int bytes) {
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

// The records not marked deleted of a plain, well-formed dBASE III table: a
// version 3 header whose lengths agree with its field descriptors and the
// file's size, fields of type C or N (N at most 20 wide, its decimals within
// it) with distinct names of letters, digits and "_", every record marked
// ' ' or '*', every N cell blank or a number. Nothing for any other file.
std::optional<size_t> liveRecords(std::string_view b) {
    if (b.size() < 33 || b[0] != 0x03) return std::nullopt;
    const size_t records = word(b, 4, 4), headerLength = word(b, 8, 2), recordLength = word(b, 10, 2);
    if (headerLength < 65 || (headerLength - 33) % 32 != 0 || headerLength > b.size() || b[headerLength - 1] != 0x0D)
        return std::nullopt;
    struct Cell {
        char type;
        size_t width;
    };
    std::vector<Cell> cells;
    std::set<std::string> names;
    size_t total = 1;
    for (size_t at = 32; at + 1 < headerLength; at += 32) {
        std::string name;
        for (size_t i = 0; i < 11 && b[at + i] != '\0'; ++i)
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(b[at + i])));
        const char type = b[at + 11];
        const size_t width = static_cast<unsigned char>(b[at + 16]), decimals = static_cast<unsigned char>(b[at + 17]);
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])) || !names.insert(name).second)
            return std::nullopt;
        for (char c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return std::nullopt;
        if (width == 0 || (type != 'C' && type != 'N') || (type == 'N' && (width > 20 || decimals >= width)) ||
            (type == 'C' && decimals != 0))
            return std::nullopt;
        cells.push_back({type, width});
        total += width;
    }
    if (total != recordLength || b.size() < headerLength + records * recordLength ||
        b.size() > headerLength + records * recordLength + 1)
        return std::nullopt;
    size_t live = 0;
    for (size_t r = 0; r < records; ++r) {
        size_t at = headerLength + r * recordLength;
        if (b[at] != ' ' && b[at] != '*') return std::nullopt;
        live += b[at] == ' ';
        ++at;
        for (const Cell& cell : cells) {
            const std::string_view text = b.substr(at, cell.width);
            if (cell.type == 'N' && !land::TrimBlanks(text).empty() && !land::IsNumeric(text)) return std::nullopt;
            at += cell.width;
        }
    }
    return live;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace land;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<size_t> live = liveRecords(bytes);
    auto& scratch = fuzz::ScratchFolder::instance();
    std::filesystem::path file = scratch.fresh("thua");
    file += ".dbf";
    if (!fuzz::ScratchFolder::write(file, bytes)) return 0;
    {
        db::Connection connection;
        const Status opened = connection.Open(db::DbfTable{file.string()});
        if (live && !opened.ok()) fuzz::fail("a well-formed .dbf does not open: " + opened.error(), bytes, "");
        if (opened.ok()) {
            const std::string table = connection.QuoteName(file.stem().string());
            auto rows = connection.Execute("SELECT * FROM " + table);
            if (live && !rows.ok()) fuzz::fail("a well-formed .dbf cannot be read: " + rows.error(), bytes, "");
            if (rows.ok() && rows->State() == db::adStateOpen) {
                db::Recordset& rs = rows.value();
                if (live && rs.RecordCount() != static_cast<long>(*live))
                    fuzz::fail("a .dbf gives " + std::to_string(rs.RecordCount()) + " rows for " +
                                   std::to_string(*live) + " records not deleted",
                               bytes, "");
                const size_t count = rs.Fields().Count();
                std::optional<db::Variant> first;
                for (size_t seen = 0; !rs.Eof() && seen < 64; ++seen) {
                    for (size_t i = 0; i < count; ++i) {
                        auto field = rs.Fields().Item(i);
                        if (!field.ok()) continue;
                        auto value = field->Value();
                        if (!value.ok()) continue;
                        if (!first && i == 0) first = value.value();
                        if (value->isDouble())
                            fuzz::checkNumberText("a .dbf number as text", value->real(), value->toString());
                    }
                    if (!rs.MoveNext().ok()) break;
                }
                if (first && count > 0)
                    if (auto name = rs.Fields().Item(size_t{0}); name.ok()) (void)rs.Filter(name->Name(), *first);
            }
        }
    }
    scratch.clear();
    return 0;
}

#include "common/db/dbf_session.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <cpl_vsi.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <mutex>
#include <vector>

#include "common/dbf_cell.h"
#include "common/dbf_marks.h"
#include "common/gdal_drivers.h"
#include "common/gdal_messages.h"
#include "common/values.h"

namespace land::db {

namespace {

bool isNumber(OGRFieldType type) { return type == OFTInteger || type == OFTInteger64 || type == OFTReal; }

// A numeric column is declared without a type, so that SQLite keeps a cell
// that holds no number as the text it holds: a column of numbers would turn
// "1e400" into infinity.
std::string declaredType(const OGRFieldDefn& field) {
    switch (field.GetType()) {
    case OFTString: return field.GetWidth() > 0 ? "VARCHAR(" + std::to_string(field.GetWidth()) + ")" : "TEXT";
    default: return "";
    }
}

// The table's bytes, read once, as a file of GDAL's memory: GDAL reads the
// .dbf alone (beside a .shp it would be read only as far as that has shapes)
// and the numbers are read from the same bytes, whatever another program
// does to the file meanwhile.
class MemoryTable {
public:
    explicit MemoryTable(std::string bytes) : m_bytes(std::move(bytes)) {
        static std::atomic<unsigned> serial{0};
        m_path = "/vsimem/landdb-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + "/table.dbf";
        VSIFCloseL(
            VSIFileFromMemBuffer(m_path.c_str(), reinterpret_cast<GByte*>(m_bytes.data()), m_bytes.size(), FALSE));
    }
    ~MemoryTable() { VSIUnlink(m_path.c_str()); }
    MemoryTable(const MemoryTable&) = delete;
    MemoryTable& operator=(const MemoryTable&) = delete;
    const std::string& path() const { return m_path; }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(m_bytes.data()); }
    size_t size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
    std::string m_path;
};

// Binds a numeric cell as the value rules read it (readDbfNumber), never as
// GDAL parses it: a blank cell as 0, as the original driver gave it; one
// that holds no number as its text.
void bindNumber(sqlite3_stmt* statement, int at, std::string_view cell, OGRFieldType type) {
    const DbfNumber read = readDbfNumber(cell);
    switch (read.kind) {
    case DbfNumber::Kind::Blank:
        if (type == OFTReal)
            sqlite3_bind_double(statement, at, 0.0);
        else
            sqlite3_bind_int64(statement, at, 0);
        break;
    case DbfNumber::Kind::Whole:
        if (type != OFTReal) {
            sqlite3_bind_int64(statement, at, read.whole);
            break;
        }
        [[fallthrough]];
    case DbfNumber::Kind::Number: sqlite3_bind_double(statement, at, read.number); break;
    case DbfNumber::Kind::NoNumber:
        sqlite3_bind_text(statement, at, read.text.data(), static_cast<int>(read.text.size()), SQLITE_TRANSIENT);
        break;
    }
}

}  // namespace

Result<std::shared_ptr<DbfSession>> DbfSession::open(const std::string& path) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return Status::failure("File '" + path + "' does not exist.");
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::shared_ptr<DbfSession> session(new DbfSession(raw));
    if (rc != SQLITE_OK) return Status::failure("Out of memory for the .dbf table.");
    registerValueFunctions(raw);
    if (Status loaded = session->load(path); !loaded) return loaded;
    // Statements that would change the copy fail instead of seeming to work.
    sqlite3_exec(raw, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    return session;
}

Status DbfSession::load(const std::string& path) {
    registerGdalDrivers();
    // ENCODING= (empty) keeps the TCVN3 bytes as they are in the file.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(in ? static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)) : 0, '\0');
    if (!in || !in.seekg(0).read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return Status::failure("'" + path + "' cannot be read.");
    const MemoryTable memory(std::move(bytes));
    const auto layout = DbfLayout::of(memory.bytes(), memory.size());
    GdalMessages gdal;  // a .dbf shorter than its header says is reported only this way: reading stops early
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    const char* const options[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr dataset(
        GDALDataset::Open(memory.path().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, options));
    OGRLayer* layer = dataset ? dataset->GetLayer(0) : nullptr;
    if (!layer) return Status::failure("'" + path + "' is not a .dbf table.");

    const std::string table = quoteName(std::filesystem::path(path).stem().string());
    OGRFeatureDefn* definition = layer->GetLayerDefn();
    const int count = definition->GetFieldCount();
    std::string columns, marks;
    for (int i = 0; i < count; ++i) {
        const OGRFieldDefn& field = *definition->GetFieldDefn(i);
        columns += (i ? ", " : "") + quoteName(field.GetNameRef()) + " " + declaredType(field);
        marks += i ? ", ?" : "?";
    }
    if (count == 0) return Status::failure("'" + path + "' has no fields.");
    // The numbers are read from the fields' bytes: GDAL must see the fields the header lays out.
    if (!layout || layout->columns.size() != static_cast<size_t>(count))
        return Status::failure("'" + path + "' is damaged: its header does not lay out its fields.");
    if (auto created = run("CREATE TABLE " + table + " (" + columns + ")", {}); !created) return created.status();
    if (!EqualsNoCase(path, std::filesystem::path(path).stem().string()))
        if (auto view = run("CREATE VIEW " + quoteName(path) + " AS SELECT * FROM " + table, {}); !view)
            return view.status();

    sqlite3* db = handle();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, ("INSERT INTO " + table + " VALUES (" + marks + ")").c_str(), -1, &raw, nullptr) !=
        SQLITE_OK)
        return Status::failure(sqlite3_errmsg(db));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> insert(raw, &sqlite3_finalize);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    GIntBig read = 0;
    for (auto& feature : *layer) {
        ++read;
        const GIntBig record = feature->GetFID();
        const size_t start = layout->header + static_cast<size_t>(record) * layout->recordLength;
        if (record < 0 || start + layout->recordLength > memory.size())
            return Status::failure("'" + path + "' is damaged: record " + std::to_string(record + 1) + " is missing.");
        for (int i = 0; i < count; ++i) {
            const OGRFieldType type = definition->GetFieldDefn(i)->GetType();
            const DbfLayout::Column& column = layout->columns[static_cast<size_t>(i)];
            if (isNumber(type)) {
                bindNumber(raw, i + 1,
                           {reinterpret_cast<const char*>(memory.bytes()) + start + column.offset, column.width}, type);
                continue;
            }
            // A blank field reads as the original driver gave it: the empty text.
            const bool blank = !feature->IsFieldSetAndNotNull(i);
            if (type == OFTString)
                sqlite3_bind_text(raw, i + 1, blank ? "" : feature->GetFieldAsString(i), -1, SQLITE_TRANSIENT);
            else if (blank)
                sqlite3_bind_null(raw, i + 1);
            else
                sqlite3_bind_text(raw, i + 1, feature->GetFieldAsString(i), -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step(raw) != SQLITE_DONE) return Status::failure(sqlite3_errmsg(db));
        sqlite3_reset(raw);
    }
    // Every record the header announces, or an error: a part of the table
    // would give wrong answers without a word. A record marked deleted is not
    // a record of the table (GDAL skips it).
    auto deleted = dbfDeletedRecords(memory.bytes(), memory.size(), std::filesystem::path(path).filename().string());
    if (!deleted) return Status::failure("'" + path + "' is damaged: " + deleted.error());
    const GIntBig records = layer->GetFeatureCount(FALSE) - static_cast<GIntBig>(deleted->size());
    if (gdal.failed() || read != records)
        return Status::failure("'" + path + "' is damaged: " + std::to_string(read) + " of its " +
                               std::to_string(records) + " records could be read. " + gdal.failures());
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return Status::success();
}

Status DbfSession::insert(const std::string&, const std::vector<std::string>&, const std::vector<Variant>&) {
    return Status::failure("The .dbf table is read only.");
}

}  // namespace land::db

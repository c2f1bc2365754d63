#include "common/db/dbf_session.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "common/dbf_marks.h"
#include "common/gdal_drivers.h"
#include "common/gdal_messages.h"
#include "common/values.h"

namespace land::db {

namespace {

std::string declaredType(const OGRFieldDefn& field) {
    switch (field.GetType()) {
    case OFTInteger: return "INTEGER";
    case OFTInteger64: return "BIGINT";
    case OFTReal: return "DOUBLE";
    case OFTString: return field.GetWidth() > 0 ? "VARCHAR(" + std::to_string(field.GetWidth()) + ")" : "TEXT";
    default: return "";
    }
}

// A private folder holding one link to the table under a name of its own, so
// that GDAL reads the .dbf alone: opened where it lies, the table would be
// paired with a .shp beside it and read only as far as that has shapes.
class LoneTable {
public:
    explicit LoneTable(const std::string& path) {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "landdb-XXXXXX").string();
        if (ec) pattern = "/tmp/landdb-XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        m_folder = pattern;
        const std::filesystem::path link = m_folder / "table.dbf";
        std::filesystem::create_symlink(std::filesystem::absolute(path, ec), link, ec);
        if (!ec) m_link = link;
    }
    ~LoneTable() {
        std::error_code ec;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);  // the link, not the table
    }
    LoneTable(const LoneTable&) = delete;
    LoneTable& operator=(const LoneTable&) = delete;
    // Empty when the link could not be made.
    const std::filesystem::path& link() const { return m_link; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_link;
};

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
    const LoneTable lone(path);
    if (lone.link().empty()) return Status::failure("'" + path + "' cannot be read: no temporary folder.");
    GdalMessages gdal;  // a .dbf shorter than its header says is reported only this way: reading stops early
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    const char* const options[] = {"ENCODING=", nullptr};
    GDALDatasetUniquePtr dataset(
        GDALDataset::Open(lone.link().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, options));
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
        for (int i = 0; i < count; ++i) {
            const OGRFieldType type = definition->GetFieldDefn(i)->GetType();
            // A blank field reads as the original driver gave it: 0 or the empty text.
            const bool blank = !feature->IsFieldSetAndNotNull(i);
            switch (type) {
            case OFTInteger:
            case OFTInteger64: sqlite3_bind_int64(raw, i + 1, blank ? 0 : feature->GetFieldAsInteger64(i)); break;
            case OFTReal: sqlite3_bind_double(raw, i + 1, blank ? 0.0 : feature->GetFieldAsDouble(i)); break;
            case OFTString:
                sqlite3_bind_text(raw, i + 1, blank ? "" : feature->GetFieldAsString(i), -1, SQLITE_TRANSIENT);
                break;
            default:
                if (blank)
                    sqlite3_bind_null(raw, i + 1);
                else
                    sqlite3_bind_text(raw, i + 1, feature->GetFieldAsString(i), -1, SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(raw) != SQLITE_DONE) return Status::failure(sqlite3_errmsg(db));
        sqlite3_reset(raw);
    }
    // Every record the header announces, or an error: a part of the table
    // would give wrong answers without a word. A record marked deleted is not
    // a record of the table (GDAL skips it).
    auto deleted = dbfDeletedRecords(path);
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

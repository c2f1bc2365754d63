#include "landdesk/checks/korad_export.h"

#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "common/db/recordset.h"
#include "common/gdal_drivers.h"
#include "common/gdal_messages.h"
#include "common/map/data/geo_dataset.h"
#include "common/map/data/new_file.h"
#include "common/map/data/link_folder.h"
#include "common/map/data/set_swap.h"
#include "common/map/shapefile/dbf_cells.h"
#include "common/parcel_key.h"
#include "common/tcvn.h"
#include "common/values.h"
#include "landdesk/checks/connection_module.h"
#include "landdesk/checks/file_helpers.h"

namespace land::desk {

namespace fs = std::filesystem;

namespace {

// The values of one source row that an output record takes.
struct RowValues {
    double bdId = -1;
    std::optional<int32_t> thuaId;
    double sheet = 0;
    double parcel = 0;
    double area = 0;
    std::string landUse;
};

// A field the source's table lacks, named in the user's words; the
// database's own go to the log.
Status withoutField(const Status& missing, const char* name) {
    return Status::failure(ErrorKind::Other, {}, std::string("không có trường ") + name, missing.error());
}

// A number read from a field by the value rules: a blank cell is 0, as the
// original driver gave it; a value without a finite number (a numeric cell of
// "12x", "1e400" in any field) is a fault naming the row, the field and the value as the cell holds it,
// never a key or a cell of 0, of the digits it begins with or of infinity.
Result<double> numberOf(db::Recordset& rs, const char* name, long row) {
    auto field = rs.Fields().Item(name);
    if (!field) return withoutField(field.status(), name);
    auto value = field->Value();
    if (!value) return value.status();
    if (value->isNull() || (value->isText() && TrimBlanks(value->text()).empty())) return 0.0;
    // A text field's text is the number it begins with ("12a" is 12, as
    // before); a numeric field's cell that holds text holds no number.
    const bool textField = field->Type().kind() == db::ColumnType::Kind::Text;
    const NumberReading read = !value->isText() ? ReadNumber(value->toDouble())
                               : textField      ? ReadNumber(Val(value->text()))
                                                : ReadNumber(value->text());
    if (!read)
        return Status::failure("dòng " + std::to_string(row + 1) + ", trường " + name + " " +
                               NumberFaultText(tcvnToUtf8(value->toString()), read.fault) + ".");
    return read.number;
}

Result<RowValues> readRow(db::Recordset& rs, double code, long number) {
    RowValues row;
    auto bdId = numberOf(rs, "BdID", number);
    auto sheet = numberOf(rs, "SoTo", number);
    auto parcel = numberOf(rs, "SoThua", number);
    auto area = numberOf(rs, "DienTich", number);
    for (const auto* r : {&bdId, &sheet, &parcel, &area})
        if (!*r) return r->status();
    auto landUse = rs.Fields().Item("LoaiDat");
    if (!landUse) return withoutField(landUse.status(), "LoaiDat");
    auto use = landUse->Value();
    if (!use) return use.status();
    row.bdId = bdId.value();
    row.sheet = sheet.value();
    row.parcel = parcel.value();
    row.area = area.value();
    row.landUse = std::string(TrimBlanks(use->toString()));
    // A key outside 32 bits is left blank, never wrapped into another parcel's key.
    if (auto key = ThuaID(code, row.sheet, row.parcel)) row.thuaId = key.value();
    return row;
}

// Whether GDAL writes `value` into `field` as the number it is: a real field
// too narrow for it would take its first digits (with a warning), a 32-bit one
// the nearest end of its range (without one). A text field is widened for it.
bool fitsField(const OGRFieldDefn& field, double value) {
    switch (field.GetType()) {
    case OFTReal: {
        if (field.GetWidth() <= 0) return true;
        DbfLayout::Column column;
        column.width = static_cast<size_t>(field.GetWidth());
        column.decimals = field.GetPrecision();
        column.type = 'N';
        return map::encodeDbfCell(map::Value(value), column, map::DbfDecode::Real).has_value();
    }
    case OFTInteger: return value > INT_MIN - 1.0 && value < INT_MAX + 1.0;
    case OFTInteger64: return std::fabs(value) < 9e18;
    default: return true;
    }
}

// The output table, filled through OGR in memory (GDAL writes a .dbf record by
// record, a seek and a write each) and written to disk whole at the end.
class OutputTable {
public:
    ~OutputTable() {
        m_ds.reset();
        VSIUnlink(m_memory.c_str());
    }
    OutputTable(const OutputTable&) = delete;
    OutputTable& operator=(const OutputTable&) = delete;

    // A table starting as a copy of the template at `templ`.
    static Result<std::unique_ptr<OutputTable>> open(const fs::path& templ) {
        registerGdalDrivers();
        GByte* bytes = nullptr;
        vsi_l_offset size = 0;
        if (!VSIIngestFile(nullptr, templ.c_str(), &bytes, &size, -1) || size == 0) {
            VSIFree(bytes);
            return Status::failure("Không đọc được bảng mẫu " + templ.string());
        }
        auto table = std::unique_ptr<OutputTable>(new OutputTable);
        static std::atomic<unsigned> serial{0};
        table->m_memory =
            "/vsimem/landdesk-korad-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + "/table.dbf";
        VSIFCloseL(VSIFileFromMemBuffer(table->m_memory.c_str(), bytes, size, TRUE));  // the memory file owns the bytes
        const char* options[] = {"ENCODING=", nullptr};
        GdalMessages messages;
        GDALDatasetUniquePtr ds(
            GDALDataset::Open(table->m_memory.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, options, nullptr));
        if (!ds || ds->GetLayerCount() < 1)
            return Status::failure(ErrorKind::Other, {}, "Không mở được bảng mẫu " + templ.string() + ".",
                                   messages.text());
        table->m_layer = ds->GetLayer(0);
        table->m_ds = std::move(ds);
        const OGRFeatureDefn* defn = table->m_layer->GetLayerDefn();
        const char* names[] = {"ID", "ThuaID", "XaID", "ShBando", "SHThua", "DienTich", "KH2003"};
        for (int i = 0; i < 7; ++i) {
            table->m_columns[i] = defn->GetFieldIndex(names[i]);  // without regard to letter case
            if (table->m_columns[i] < 0)
                return Status::failure("Bảng mẫu " + templ.string() + " không có trường " + names[i] + ".");
        }
        table->m_landUseWidth = static_cast<size_t>(defn->GetFieldDefn(table->m_columns[6])->GetWidth());
        return table;
    }

    // The width of KH2003 in the template, in bytes (a TCVN3 letter is one byte).
    size_t landUseWidth() const { return m_landUseWidth; }

    // Appends the record of `row`; a land-use symbol longer than KH2003 is cut
    // to its width (GDAL would widen the template's field) and `cut` set.
    Status append(const RowValues& row, double code, long number, bool& cut) {
        const std::string record =
            "Không ghi được bản ghi " + std::to_string(number + 1) + " (BdID " + NumberToText(row.bdId) + "): ";
        // A number is never cut to its field: one that does not fit stops the export, named.
        const OGRFeatureDefn* defn = m_layer->GetLayerDefn();
        const std::pair<int, double> numbers[] = {
            {0, row.bdId}, {2, code}, {3, row.sheet}, {4, row.parcel}, {5, row.area}};
        for (const auto& [at, value] : numbers) {
            const OGRFieldDefn& field = *defn->GetFieldDefn(m_columns[at]);
            if (!fitsField(field, value))
                return Status::failure(record + "số " + NumberToText(value) + " không vừa trường " +
                                       field.GetNameRef() + " của bảng mẫu.");
        }
        GdalMessages messages;
        OGRFeatureUniquePtr f(OGRFeature::CreateFeature(m_layer->GetLayerDefn()));
        f->SetField(m_columns[0], row.bdId);
        if (row.thuaId) f->SetField(m_columns[1], *row.thuaId);
        f->SetField(m_columns[2], code);
        f->SetField(m_columns[3], row.sheet);
        f->SetField(m_columns[4], row.parcel);
        f->SetField(m_columns[5], row.area);
        cut = m_landUseWidth > 0 && row.landUse.size() > m_landUseWidth;
        f->SetField(m_columns[6], (cut ? row.landUse.substr(0, m_landUseWidth) : row.landUse).c_str());
        if (m_layer->CreateFeature(f.get()) != OGRERR_NONE || messages.failed() || messages.warned())
            return Status::failure(ErrorKind::Other, {}, record.substr(0, record.size() - 2), messages.text());
        return Status::success();
    }

    // Writes the table over the file `dbf`; the error names `name`.
    Status close(const fs::path& dbf, const std::string& name) {
        GdalMessages messages;
        const bool synced = m_layer->SyncToDisk() == OGRERR_NONE;
        m_ds.reset();
        vsi_l_offset size = 0;
        const GByte* data = VSIGetMemFileBuffer(m_memory.c_str(), &size, FALSE);
        if (!synced || !data || messages.failed() || messages.warned())
            return Status::failure(ErrorKind::Unwritable, name, "The table " + name + " cannot be made in memory.",
                                   messages.text());
        return map::writeNewFile(dbf, data, static_cast<size_t>(size), name);
    }

private:
    OutputTable() = default;
    std::string m_memory;  // the table's path in GDAL's memory files
    GDALDatasetUniquePtr m_ds;
    OGRLayer* m_layer = nullptr;
    int m_columns[7] = {};
    size_t m_landUseWidth = 0;
};

std::string withExtension(const std::string& path, const char* extension) {
    const fs::path p(path);
    return findNoCase(p.parent_path().string(), p.stem().string() + extension);
}

}  // namespace

Status writeKoradTemplate(const std::string& dbf) {
    registerGdalDrivers();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (!driver) return Status::failure("GDAL has no shapefile driver");
    GdalMessages messages;
    GDALDatasetUniquePtr ds(driver->Create(dbf.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) return Status::failure(ErrorKind::Other, {}, "Không tạo được " + dbf + ".", messages.text());
    const char* options[] = {"ENCODING=", "DBF_DATE_LAST_UPDATE=2004-01-01", nullptr};
    OGRLayer* layer = ds->CreateLayer(fs::path(dbf).stem().c_str(), nullptr, wkbNone, const_cast<char**>(options));
    if (!layer) return Status::failure(ErrorKind::Other, {}, "Không tạo được " + dbf + ".", messages.text());
    const struct {
        const char* name;
        OGRFieldType type;
        int width, precision;
    } fields[] = {
        {"ID", OFTReal, 19, 3},       {"ThuaID", OFTInteger, 11, 0}, {"XaID", OFTReal, 19, 3},
        {"ShBando", OFTReal, 19, 3},  {"SHThua", OFTReal, 19, 3},    {"DienTich", OFTReal, 19, 3},
        {"KH2003", OFTString, 20, 0},
    };
    for (const auto& f : fields) {
        OGRFieldDefn defn(f.name, f.type);
        defn.SetWidth(f.width);
        defn.SetPrecision(f.precision);
        if (layer->CreateField(&defn) != OGRERR_NONE)
            return Status::failure("Không tạo được trường " + std::string(f.name));
    }
    if (layer->SyncToDisk() != OGRERR_NONE) return Status::failure("Không ghi được " + dbf);
    return Status::success();
}

namespace {

// The identity, size and time of each file: another version of a file, or
// the same file changed, shows in one of them.
std::vector<std::array<long long, 5>> fileIdentities(const std::array<std::string, 3>& files) {
    std::vector<std::array<long long, 5>> ids;
    for (const auto& file : files) {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) st = {};
        ids.push_back({static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
                       static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                       static_cast<long long>(st.st_mtim.tv_nsec)});
    }
    return ids;
}

}  // namespace

bool isAdministrativeCode(std::string_view code) {
    code = TrimBlanks(code);
    if (!code.empty() && (code.front() == '+' || code.front() == '-')) code.remove_prefix(1);
    if (code.empty() || code.size() > 9) return false;
    for (char c : code)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

Result<KoradExportResult> exportKoradMap(const std::string& sourceShp, std::string_view codeText,
                                         const std::string& programFolder, const KoradProgress& progress) {
    const std::string code(TrimBlanks(codeText));
    if (!isAdministrativeCode(code))
        return Status::failure("Mã ĐVHC \"" + code + "\" không hợp lệ: chỉ gồm chữ số (tối đa 9), có thể có dấu.");
    const std::string set = "TD" + code;
    const double communeCode = Val(code);
    const std::string shp(TrimBlanks(sourceShp));
    const std::string templ = findNoCase(findNoCase(programFolder, "DATA"), "TD.dbf");

    // The source must open as Landdesk opens it (GDAL reads a truncated .shp
    // without a word) before anything is copied.
    if (auto source = map::GeoDataset::openShapefile(shp); !source)
        return source.status().within("Error opening shapefile " + shp);

    // The new files go beside the set's files (those its links point to) and
    // are swapped in whole; a swap stopped earlier is finished first.
    const fs::path setShp = findNoCase(programFolder, set + ".shp");
    if (auto s = map::finishSetSwap(setShp); !s) return s;
    std::vector<fs::path> targets;
    for (const char* ext : {".shp", ".shx", ".dbf"}) targets.push_back(findNoCase(programFolder, set + ext));
    auto reserved = map::FreshFiles::reserve(setShp, targets);
    if (!reserved) return reserved.status();
    const map::FreshFiles& fresh = reserved.value();
    // The source is read whole, as an opening reads it: its three files are
    // copied (its table into a private folder, to be read from there) while
    // no change of the source comes between, or again after one.
    auto copies = map::LinkFolder::create();
    if (!copies) return copies.status();
    const std::string sourceDbf = (copies.value()->folder() / fs::path(withExtension(shp, ".dbf")).filename()).string();
    const std::array<std::string, 3> sourceFiles{shp, withExtension(shp, ".shx"), withExtension(shp, ".dbf")};
    const auto copySource = [&]() -> Result<bool> {
        const auto before = fileIdentities(sourceFiles);
        if (auto s = map::copyToNewFile(shp, fresh[0].fresh, set + ".shp"); !s) return s;
        if (auto s = map::copyToNewFile(sourceFiles[1], fresh[1].fresh, set + ".shx"); !s) return s;
        map::passedSwapStep("copied " + fresh[1].target.filename().string());
        std::error_code failed;
        fs::copy_file(sourceFiles[2], sourceDbf, fs::copy_options::overwrite_existing, failed);
        if (failed)
            return Status::failure(ErrorKind::Unreadable, sourceFiles[2], "Cannot copy " + sourceFiles[2] + ".",
                                   failed.message());
        return fileIdentities(sourceFiles) == before;
    };
    // a source that is the target itself is held already, by the reservation
    const Status copied =
        map::setSwapLock(shp) == map::setSwapLock(setShp) ? copySource().status() : map::readSetWhole(shp, copySource);
    if (!copied) return copied;
    std::error_code ec;
    const auto shxSize = fs::file_size(fresh[1].fresh, ec);
    if (progress.setRange) progress.setRange(ec || shxSize < 100 ? 0 : static_cast<long>((shxSize - 100) / 8));

    auto table = OutputTable::open(templ);
    if (!table) return table.status();
    if (auto s = OpenDbfConnection(sourceDbf); !s) return s;
    db::Connection& cn = Connection().cnDbf;
    const CloseDbfAtEnd closeAtEnd;
    db::Recordset source;
    if (auto s = source.Open("SELECT * FROM " + cn.QuoteName(fs::path(sourceDbf).stem().string()), cn,
                             db::adOpenDynamic, db::adLockOptimistic);
        !s)
        return s;

    KoradExportResult result;
    RowValues previous;  // BdID -1: no run yet
    result.landUseWidth = static_cast<long>(table.value()->landUseWidth());
    const auto write = [&](const RowValues& row) -> Status {
        bool cut = false;
        if (auto s = table.value()->append(row, communeCode, result.records, cut); !s) return s;
        ++result.records;
        if (!row.thuaId) ++result.withoutKey;
        // Written as it stands: KORAD files rely on the key's arithmetic.
        if (row.thuaId && !ThuaIDInPlace(row.sheet, row.parcel)) ++result.outsidePlace;
        if (cut) ++result.landUseCut;
        return Status::success();
    };
    for (long read = 0; source.State() == db::adStateOpen && !source.Eof(); ++read) {
        auto row = readRow(source, communeCode, read);
        if (!row)
            return Status::failure(ErrorKind::Other, {}, "Bảng " + sourceFiles[2] + ": " + row.error(),
                                   row.status().reason());
        if (row->bdId != previous.bdId && previous.bdId != -1) {
            if (progress.setValue) progress.setValue(previous.bdId);
            if (auto s = write(previous); !s) return s;
        }
        previous = std::move(row).value();
        if (auto s = source.MoveNext(); !s) return s;
    }
    if (previous.bdId != -1)
        if (auto s = write(previous); !s) return s;
    if (auto s = table.value()->close(fresh[2].fresh, set + ".dbf"); !s) return s;

    // The new set must open as Landdesk opens it before it replaces anything.
    auto links = map::LinkFolder::create();
    if (!links) return links.status();
    for (size_t i = 0; i < 3; ++i)
        if (auto made = links.value()->link(fresh[i].fresh, set + fresh[i].target.extension().string()); !made)
            return made.status();
    if (auto check = map::GeoDataset::openShapefile(links.value()->folder() / (set + ".shp")); !check)
        return check.status().within("Error opening shapefile " + set + ".shp");
    if (auto s = map::swapSetFiles(setShp, std::move(reserved).value()); !s) return s;
    return result;
}

}  // namespace land::desk

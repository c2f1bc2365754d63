/*
 * Finds a shapefile's .shx and .dbf beside its .shp regardless of letter case, and checks the
 * three files' headers and sizes against one another before the records are read.
 * ShapefileFiles::check returns the paths, the shape type, the record counts and where the .shx
 * places each record. ShxAgreement then takes the .shp's bytes, read later, and compares each
 * record header with those places. A reader either calls agrees record by record during its own
 * pass, calling refusal on the first mismatch and checkEnd at the end, or calls checkAll to run
 * the same steps at once.
 */
#include "common/map/shapefile/shapefile_files.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "common/dbf_marks.h"
#include "common/values.h"

namespace land::map {

namespace {

// The headers mix byte orders. The file code, the file length and the .shx entries are read
// big-endian, while the version and the shape type are read little-endian.
uint32_t bigEndian(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint32_t littleEndian(const unsigned char* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}

std::string nameOf(const std::filesystem::path& p) { return p.filename().string(); }

// The first n bytes of a file (fewer when it is shorter).
Result<std::vector<unsigned char>> readHead(const std::filesystem::path& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::failure(ErrorKind::Unreadable, nameOf(path), "Cannot read " + nameOf(path) + ".");
    // The vector is cut to what was actually read, so a short file gives a short head and each
    // caller checks its size.
    std::vector<unsigned char> bytes(n);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

bool knownShapeType(uint32_t code) {
    // Codes above 28 (a multipoint with measures) are rejected before narrowing to int. Below
    // that, only 0 or one of the four kinds in plain, Z or M form passes, so 2 or 7 fail.
    if (code > kShpMultiPoint + kShpM) return false;
    const int t = static_cast<int>(code);
    return t == kShpNull || isShpKind(t, kShpPoint) || isShpKind(t, kShpArc) || isShpKind(t, kShpPolygon) ||
           isShpKind(t, kShpMultiPoint);
}

// The checks common to the .shp and .shx headers.
Status checkMainHeader(const std::filesystem::path& path, const std::vector<unsigned char>& head, uintmax_t size) {
    // An empty file gets its own message rather than "not a shapefile".
    if (size == 0) return Status::failure(ErrorKind::Damaged, nameOf(path), nameOf(path) + " is empty.");
    // Offset 0 holds the file code 9994, offset 28 the version 1000, and offset 32 the shape type.
    // A file shorter than the 100-byte header also fails here.
    if (size < 100 || head.size() < 100 || bigEndian(head.data()) != 9994 || littleEndian(head.data() + 28) != 1000 ||
        !knownShapeType(littleEndian(head.data() + 32)))
        return Status::failure(ErrorKind::Damaged, nameOf(path), nameOf(path) + " is not a shapefile.");
    // The header's length counts 16-bit words, so it is doubled into bytes. A file longer than
    // this passes (padding); a shorter one is truncated.
    const uintmax_t declared = uintmax_t{bigEndian(head.data() + 24)} * 2;
    if (declared > size)
        return Status::failure(ErrorKind::Damaged, nameOf(path),
                               nameOf(path) + " is truncated: it holds " + std::to_string(size) + " bytes of " +
                                   std::to_string(declared) + ".");
    return Status::success();
}

}  // namespace

std::optional<std::filesystem::path> findNoCase(const std::filesystem::path& folder, std::string_view name) {
    std::error_code ec;
    const std::filesystem::path exact = folder / std::string(name);
    // The exact name is tried first, so the usual case needs no directory scan.
    if (std::filesystem::exists(exact, ec)) return exact;
    std::optional<std::filesystem::path> found;
    // A listing error ends the scan with whatever was found so far. An unlistable folder gives
    // nothing.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // the first in name order, so that the choice does not hang on the directory's order
        if (EqualsNoCase(entry, name) && (!found || entry < found->filename().string())) found = it->path();
    }
    return found;
}

Result<ShapefileFiles> ShapefileFiles::check(const std::filesystem::path& shp, bool withDeletedRecords) {
    ShapefileFiles files;
    files.shp = shp;
    // A bare file name has an empty parent; "." lets the folder check and the scan work on the
    // current directory.
    const std::filesystem::path folder = shp.parent_path().empty() ? "." : shp.parent_path();
    const std::string stem = shp.stem().string();
    // a folder gone (a stick pulled, a share lost) is said of the folder, not of a file in it
    if (std::error_code gone; !std::filesystem::is_directory(folder, gone))
        return Status::failure(ErrorKind::FolderMissing, folder.string(),
                               "The folder " + folder.string() + " of " + nameOf(shp) + " is gone.",
                               gone ? gone.message() : std::string());
    // The sidecars are named from the .shp's stem, and a missing one is named in the error as it
    // was looked for.
    auto shx = findNoCase(folder, stem + ".shx");
    if (!shx)
        return Status::failure(ErrorKind::Missing, stem + ".shx",
                               "The index file " + stem + ".shx of " + nameOf(shp) + " is missing.");
    auto dbf = findNoCase(folder, stem + ".dbf");
    if (!dbf)
        return Status::failure(ErrorKind::Missing, stem + ".dbf",
                               "The attribute table " + stem + ".dbf of " + nameOf(shp) + " is missing.");
    files.shx = *shx;
    files.dbf = *dbf;

    std::error_code ec;
    const uintmax_t shpSize = std::filesystem::file_size(shp, ec);
    if (ec)
        return Status::failure(ErrorKind::Unreadable, nameOf(shp), "Cannot read " + nameOf(shp) + ".", ec.message());
    auto shpHead = readHead(shp, 100);
    if (!shpHead) return shpHead.status();
    // The .shp's declared length must fit within its size on disk. Each record the .shx places is
    // checked against that same size below.
    if (auto s = checkMainHeader(shp, shpHead.value(), shpSize); !s) return s;
    files.shapeTypeCode = static_cast<int>(littleEndian(shpHead->data() + 32));

    const uintmax_t shxSize = std::filesystem::file_size(files.shx, ec);
    if (ec)
        return Status::failure(ErrorKind::Unreadable, nameOf(files.shx), "Cannot read " + nameOf(files.shx) + ".",
                               ec.message());
    // The whole .shx is read, since its entries follow the header. Later checks use the count of
    // bytes actually read, not the size reported by the filesystem.
    auto shxBytes = readHead(files.shx, static_cast<size_t>(shxSize));
    if (!shxBytes) return shxBytes.status();
    const auto& index = shxBytes.value();
    if (auto s = checkMainHeader(files.shx, index, index.size()); !s) return s;
    // After the 100-byte header, each entry takes 8 bytes: a record offset and a content length,
    // both in 16-bit words.
    if ((index.size() - 100) % 8 != 0)
        return Status::failure(ErrorKind::Damaged, nameOf(files.shx), nameOf(files.shx) + " is truncated.");
    // For example, a 180-byte .shx indexes (180 - 100) / 8 = 10 shapes.
    files.shapes = (index.size() - 100) / 8;
    files.shapeRecords.reserve(files.shapes);
    for (size_t i = 0; i < files.shapes; ++i) {
        const unsigned char* entry = index.data() + 100 + 8 * i;
        const uintmax_t offset = uintmax_t{bigEndian(entry)} * 2;
        const uintmax_t length = uintmax_t{bigEndian(entry + 4)} * 2;
        // the .shp itself is whole (its header's length is there): the index is wrong
        if (offset < 100 || offset + 8 + length > shpSize)
            return Status::failure(ErrorKind::Damaged, nameOf(files.shx),
                                   nameOf(files.shx) + " does not match " + nameOf(shp) + ": shape " +
                                       std::to_string(i) + " lies outside the records of " + nameOf(shp) + ".");
        // Stored as the start of the content, past the record's 8-byte header, so readers slice
        // the content directly; ShxAgreement reads that header back at at - 8.
        files.shapeRecords.emplace_back(static_cast<size_t>(offset + 8), static_cast<size_t>(length));
    }

    const uintmax_t dbfSize = std::filesystem::file_size(files.dbf, ec);
    if (ec)
        return Status::failure(ErrorKind::Unreadable, nameOf(files.dbf), "Cannot read " + nameOf(files.dbf) + ".",
                               ec.message());
    if (dbfSize == 0) return Status::failure(ErrorKind::Damaged, nameOf(files.dbf), nameOf(files.dbf) + " is empty.");
    auto dbfHead = readHead(files.dbf, 32);
    if (!dbfHead) return dbfHead.status();
    const auto& dh = dbfHead.value();
    // The fixed dBASE header is 32 bytes: the record count as 32 bits at offset 4, then the header
    // length at 8 and the record length at 10, each as 16 bits little-endian.
    if (dh.size() < 32)
        return Status::failure(ErrorKind::Damaged, nameOf(files.dbf), nameOf(files.dbf) + " is not a dBASE table.");
    const uintmax_t records = littleEndian(dh.data() + 4);
    const uintmax_t headerLength = dh[8] | (unsigned{dh[9]} << 8);
    const uintmax_t recordLength = dh[10] | (unsigned{dh[11]} << 8);
    // A header shorter than 33 bytes holds no field, and a record length of 0 cannot be one. A
    // header longer than the file is refused too.
    if (headerLength < 33 || recordLength < 1 || headerLength > dbfSize)
        return Status::failure(ErrorKind::Damaged, nameOf(files.dbf), nameOf(files.dbf) + " is not a dBASE table.");
    // The operands are uintmax_t, so a 32-bit count times a 16-bit length cannot overflow.
    if (headerLength + records * recordLength > dbfSize)
        return Status::failure(
            ErrorKind::Damaged, nameOf(files.dbf),
            nameOf(files.dbf) + " is truncated: it holds fewer than its " + std::to_string(records) + " records.");
    files.dbfRecords = static_cast<size_t>(records);
    // More records than shapes is refused. Fewer is accepted, and the later shapes then find no
    // record in the table.
    if (files.dbfRecords > files.shapes)
        return Status::failure(ErrorKind::Damaged, nameOf(files.dbf),
                               nameOf(files.dbf) + " holds " + std::to_string(files.dbfRecords) + " records for the " +
                                   std::to_string(files.shapes) + " shapes of " + nameOf(shp) + ".");
    // The deleted records are read only when asked for, since reading them reads the whole table.
    if (withDeletedRecords) {
        auto deleted = dbfDeletedRecords(files.dbf);
        if (!deleted) return deleted.status();
        files.deletedRecords = std::move(deleted).value();
    }
    return files;
}

ShxAgreement::ShxAgreement(const ShapefileFiles& files, const unsigned char* shp, size_t size)
    : m_files(files), m_shp(shp), m_size(size) {
    // m_first takes the number in the first record's header, 8 bytes before its content. When that
    // content lies past the buffer, m_first stays 1 and agrees(0) fails on the bounds.
    if (!files.shapeRecords.empty() && files.shapeRecords[0].first <= size)
        m_first = word(files.shapeRecords[0].first - 8);
}

Status ShxAgreement::failure(const std::string& what) const {
    const std::string shx = nameOf(m_files.shx), shp = nameOf(m_files.shp);
    return Status::failure(ErrorKind::Damaged, shx, shx + " does not match " + shp + ": " + what + ".");
}

Status ShxAgreement::refusal(size_t record) const {
    // Repeats the tests of agrees in the same order to say which one failed: out of bounds, a
    // wrong record number, or a different length. A header of 30 words against a .shx length of 40
    // reports 60 bytes and 40.
    const auto [at, length] = m_files.shapeRecords[record];
    const std::string shape = "shape " + std::to_string(record);
    if (at + length > m_size) return failure(shape + " lies past the end of " + nameOf(m_files.shp));
    if (word(at - 8) != m_first + record) return failure(shape + " is not where " + nameOf(m_files.shx) + " puts it");
    return failure(shape + " is " + std::to_string(uint64_t{word(at - 4)} * 2) + " bytes long in " +
                   nameOf(m_files.shp) + " and " + std::to_string(length) + " in " + nameOf(m_files.shx));
}

Status ShxAgreement::checkEnd() const {
    // within the length the .shp's header gives: writers may pad past it
    if (m_size < 100) return Status::success();  // no record either: nothing to index
    // The limit is the smaller of the buffer size and the header's declared length in bytes.
    const size_t limit = std::min<uint64_t>(m_size, uint64_t{word(24)} * 2);
    // There is no room for another 8-byte record header, so nothing lies past.
    if (m_end + 8 > limit) return Status::success();
    // With a first number of 1 and 10 shapes, a header numbered 11 at m_end whose content fits is
    // a shape the .shx does not index.
    const bool record = word(m_end) == m_first + m_files.shapes && m_end + 8 + uint64_t{word(m_end + 4)} * 2 <= limit;
    if (!record) return Status::success();
    return failure(nameOf(m_files.shp) + " holds shapes past the " + std::to_string(m_files.shapes) + " it indexes");
}

Status ShxAgreement::checkAll() {
    // Every record goes through agrees before checkEnd, which needs m_end to cover them all.
    for (size_t record = 0; record < m_files.shapes; ++record)
        if (!agrees(record)) return refusal(record);
    return checkEnd();
}

}  // namespace land::map

/*
 * Writes a report through a C stream held by a unique_ptr that closes it. create opens the file
 * with "wb" and writes the header; writeLine joins fields with tabs for writeRaw, which puts CR LF
 * before or after the line by its ending; every write goes through put. close releases the stream,
 * after which put and close fail. Each failure is Unwritable, names the file without its folder
 * and carries the system's reason.
 */
#include "common/report_file.h"

#include <cerrno>

#include "common/system_reason.h"

namespace land {

namespace {
// A failure of the report's file, naming it, with the system's reason.
Status systemError(const std::string& what, const std::string& path) {
    const std::string why = systemReason(errno);
    const size_t slash = path.find_last_of("/\\");
    return Status::failure(ErrorKind::Unwritable, slash == std::string::npos ? path : path.substr(slash + 1),
                           what + " " + path + ": " + why, why);
}
}  // namespace

Result<ReportFile> ReportFile::create(const std::string& path, LineEnding ending, std::string_view header) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return systemError("cannot create", path);
    ReportFile report(path, ending, file);
    if (Status s = report.put(header); !s) return s;
    // Only this ending closes the header here; the other gets its CR LF from the first data line,
    // so its last line ends without one.
    if (ending == LineEnding::AfterEveryLine)
        if (Status s = report.put("\r\n"); !s) return s;
    return report;
}

Status ReportFile::put(std::string_view bytes) {
    if (!m_file) return Status::failure("report " + m_path + " is closed");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file.get()) != bytes.size())
        return systemError("cannot write", m_path);
    return Status::success();
}

Status ReportFile::writeRaw(std::string_view line) {
    if (m_ending == LineEnding::BeforeEachDataLine) {
        if (Status s = put("\r\n"); !s) return s;
        return put(line);
    }
    if (Status s = put(line); !s) return s;
    return put("\r\n");
}

Status ReportFile::writeLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '\t';
        line += fields[i];
    }
    return writeRaw(line);
}

Status ReportFile::close() {
    if (!m_file) return Status::failure("report " + m_path + " is closed");
    std::FILE* file = m_file.release();
    const bool flushed = std::fflush(file) == 0;
    // fclose may change errno, so fflush's is kept to name the first failure.
    const int savedErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) {
        errno = flushed ? errno : savedErrno;
        return systemError("cannot write", m_path);
    }
    return Status::success();
}

std::string reportPathBeside(std::string_view examinedFile, std::string_view name) {
    const size_t slash = examinedFile.find_last_of("/\\");
    // For example "C:\data\a.shp" and "r.txt" give "C:\data\r.txt".
    if (slash == std::string_view::npos) return std::string(name);
    return std::string(examinedFile.substr(0, slash + 1)) + std::string(name);
}

}  // namespace land

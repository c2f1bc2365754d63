#pragma once
// A report: tab-separated TCVN3 text under a header line, created afresh in the
// folder of the examined file. Landdesk's reports put CR LF before each data
// line and none after the last; the batch tools end every line with CR LF.
// Bytes are written as given, never converted.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace land {

enum class LineEnding {
    BeforeEachDataLine,  // header, then CR LF + line for each data line
    AfterEveryLine,      // every line, the last too, followed by CR LF
};

class ReportFile {
public:
    // Creates (or truncates) the file and writes the header line. Fails when the
    // file cannot be created or written.
    static Result<ReportFile> create(const std::string& path, LineEnding ending, std::string_view header);

    // One data line: the fields joined with tabs.
    Status writeLine(const std::vector<std::string>& fields);
    // One data line given whole.
    Status writeRaw(std::string_view line);
    // Flushes and closes; a report is complete only when this succeeds.
    Status close();

    const std::string& path() const { return m_path; }

private:
    struct Closer {
        void operator()(std::FILE* f) const {
            if (f) std::fclose(f);
        }
    };
    ReportFile(std::string path, LineEnding ending, std::FILE* file)
        : m_path(std::move(path)), m_ending(ending), m_file(file) {}
    Status put(std::string_view bytes);

    std::string m_path;
    LineEnding m_ending;
    std::unique_ptr<std::FILE, Closer> m_file;
};

// The path of a report named `name` in the folder of `examinedFile` (the part
// before its last "/" or "\"), or `name` alone when the path has no folder.
std::string reportPathBeside(std::string_view examinedFile, std::string_view name);

}  // namespace land

#pragma once
// GDAL reports some failures, and every value cut short on writing, only as
// messages to its error handler: GdalMessages collects them while it lives,
// and gdalWriteFailure turns them into a writer's failure. Header only, for
// the files that use GDAL (landcommon does not link it).

#include <cpl_error.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/system_reason.h"

namespace land {

// Collects the failures and warnings GDAL raises on this thread from its
// construction to its destruction (the handler of the enclosing scope is set
// back then). Debug messages are left out.
class GdalMessages {
public:
    GdalMessages() {
        errno = 0;  // systemError() counts from here
        CPLPushErrorHandlerEx(&GdalMessages::handler, this);
    }
    ~GdalMessages() { CPLPopErrorHandler(); }
    GdalMessages(const GdalMessages&) = delete;
    GdalMessages& operator=(const GdalMessages&) = delete;

    bool failed() const { return !m_failures.empty(); }
    // The first failure's message; empty when none came.
    std::string firstFailure() const { return m_failures.empty() ? std::string() : m_failures.front(); }
    // How many failures came.
    size_t failureCount() const { return m_failures.size(); }
    // The system's error number at the first failure (errno as GDAL's file
    // calls left it: a full disk, no permission), or 0. Only meaningful when
    // the caller cleared errno before the GDAL call that failed.
    int systemError() const { return m_systemError; }
    bool warned() const { return !m_warnings.empty(); }
    // The failures' messages, joined by spaces.
    std::string failures() const { return joined({&m_failures}); }
    // Every message, the failures first, joined by spaces.
    std::string text() const { return joined({&m_failures, &m_warnings}); }

private:
    static void CPL_STDCALL handler(CPLErr level, CPLErrorNum, const char* message) {
        auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
        if (level >= CE_Failure) {
            // GDAL's file layer reports a failed write without its errno: the
            // reason is kept from the moment the first failure is raised
            if (self->m_failures.empty()) self->m_systemError = errno;
            self->m_failures.emplace_back(message ? message : "");
        } else if (level == CE_Warning)
            self->m_warnings.emplace_back(message ? message : "");
    }
    static std::string joined(std::initializer_list<const std::vector<std::string>*> lists) {
        std::string out;
        for (const auto* list : lists)
            for (const auto& m : *list) out += (out.empty() ? "" : " ") + m;
        return out;
    }

    std::vector<std::string> m_failures;
    std::vector<std::string> m_warnings;
    int m_systemError = 0;
};

// The failure of writing `file` through GDAL, named for `title`: in one line,
// the system's reason when GDAL's first failure came from a failed file call
// (a full disk, no permission, a read-only disk), else GDAL's first message;
// the count of GDAL's further messages goes to the English message only.
inline Status gdalWriteFailure(const std::string& title, const std::filesystem::path& file,
                               const GdalMessages& messages) {
    std::string reason;
    switch (messages.systemError()) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EACCES:
    case EPERM:
    case EROFS:
    case EIO: reason = systemReason(messages.systemError()); break;
    default: reason = messages.failed() ? messages.firstFailure() : messages.text();
    }
    if (reason.empty()) reason = "the writer gave no reason";
    std::string message = file.string() + " cannot be written: " + reason;
    if (messages.failed()) message += " (GDAL: " + messages.firstFailure();
    if (messages.failureCount() > 1) message += ", and " + std::to_string(messages.failureCount() - 1) + " more";
    if (messages.failed()) message += ")";
    return Status::failure(ErrorKind::Unwritable, title, message + ".", reason);
}

}  // namespace land

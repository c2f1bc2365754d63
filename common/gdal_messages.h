#pragma once
// GDAL reports some failures, and every value cut short on writing, only as
// messages to its error handler: GdalMessages collects them while it lives.
// Header only, for the libraries that use GDAL (landcommon does not link it).

#include <cpl_error.h>

#include <cerrno>
#include <string>
#include <vector>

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

}  // namespace land

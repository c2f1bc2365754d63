#pragma once
// Runs a cleanup when the scope is left, on every path, unless dismissed
// first: for steps that leave something to undo until the last one succeeds.

#include <utility>

namespace land {

template <class F>
class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(F cleanup) : m_cleanup(std::move(cleanup)) {}
    ~ScopeGuard() {
        if (m_armed) m_cleanup();
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    // The work succeeded: nothing is to be undone.
    void dismiss() { m_armed = false; }

private:
    F m_cleanup;
    bool m_armed = true;
};

}  // namespace land

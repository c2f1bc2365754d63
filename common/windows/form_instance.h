#pragma once
// A program-wide window: one instance, loaded (created) when first used and
// again after it was closed, unloaded by closing it. The windows delete
// themselves on close (Qt::WA_DeleteOnClose), so a closed window is simply
// gone and the next use starts afresh.

#include <QPointer>
#include <QWidget>

#include <utility>

namespace land::windows {

template <class W>
class FormInstance {
public:
    // The loaded window, created with `args` when it is not loaded. The window
    // owns itself; the instance only watches it.
    template <class... A>
    W& load(A&&... args) {
        if (!m_window) {
            m_window = new W(std::forward<A>(args)...);
            m_window->setAttribute(Qt::WA_DeleteOnClose);
            m_justLoaded = true;
        }
        return *m_window;
    }
    // Whether the last load() created the window (its Load handler is due).
    bool takeJustLoaded() { return std::exchange(m_justLoaded, false); }

    W* get() const { return m_window.data(); }
    bool loaded() const { return !m_window.isNull(); }
    // Unloads the window when it is loaded; nothing otherwise.
    void unload() {
        if (m_window) {
            m_window->close();
            delete m_window.data();
        }
    }

private:
    QPointer<W> m_window;
    bool m_justLoaded = false;
};

}  // namespace land::windows

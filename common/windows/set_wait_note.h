#pragma once
// While a window's thread waits for a file another program holds (a
// shapefile set's change, or an opening that meets one), the window keeps
// answering (common/ui/answering_wait.h: it paints and its timers run, the
// user's input is dropped, a close cancels the wait and follows it) and its
// status bar says what it waits for.

#include <functional>
#include <memory>

class QString;

class QStatusBar;

namespace land::ui {
class AnsweringWait;
}

namespace land::windows {

// The Vietnamese note shown while the wait lasts; %1 is the file's name.
inline constexpr const char* kSetWaitNote = "Chương trình khác đang thay đổi tệp %1, xin chờ...";

// Installed for the thread that makes it (a main window's, on its
// construction) until it goes. The bar is not owned and may go first; its
// window is the one that answers. `alsoShow`, when given, is told the note
// too (and an empty text when the wait ends), for another window of the
// program the user may be looking at meanwhile.
class SetWaitNote {
public:
    explicit SetWaitNote(QStatusBar* bar, std::function<void(const QString& note)> alsoShow = {});
    ~SetWaitNote();
    SetWaitNote(const SetWaitNote&) = delete;
    SetWaitNote& operator=(const SetWaitNote&) = delete;

private:
    std::unique_ptr<ui::AnsweringWait> m_wait;
};

}  // namespace land::windows

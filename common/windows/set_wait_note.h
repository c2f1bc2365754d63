#pragma once
// While a window's thread waits for another program's change of a shapefile
// set (its commit, or an opening that meets one), the window keeps painting
// and its timers run, and its status bar says what it waits for. The user's
// clicks and keys wait with it, so nothing the window starts runs on top of
// the wait; they are taken when the wait ends.

class QStatusBar;

namespace land::windows {

// The Vietnamese note shown while the wait lasts; %1 is the set's file name.
inline constexpr const char* kSetWaitNote = "Chương trình khác đang thay đổi tệp %1, xin chờ...";

// Installed for the thread that makes it (a main window's, on its
// construction) until it goes. The bar is not owned and may go first.
class SetWaitNote {
public:
    explicit SetWaitNote(QStatusBar* bar);
    ~SetWaitNote();
    SetWaitNote(const SetWaitNote&) = delete;
    SetWaitNote& operator=(const SetWaitNote&) = delete;
};

}  // namespace land::windows

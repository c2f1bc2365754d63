#pragma once
// For tests of a window closed while it waits for another program: a timer
// of 50 ms that closes the window at its first tick on which the window says
// that it waits, and counts its ticks before and after the close (a window
// that answers lets its timers tick). Header only: its users link Qt.

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace land::testing {

class CloseWhenWaiting {
public:
    // `waiting`: whether the window says that it waits; `close` closes it;
    // `afterClose`, when given, is called at each later tick with their count.
    CloseWhenWaiting(std::function<bool()> waiting, std::function<void()> close,
                     std::function<void(int ticksAfterClose)> afterClose = {}) {
        QObject::connect(
            &m_timer, &QTimer::timeout,
            [this, waiting = std::move(waiting), close = std::move(close), afterClose = std::move(afterClose)] {
                ++ticks;
                if (closed) {
                    ++ticksAfterClose;
                    if (afterClose) afterClose(ticksAfterClose);
                    return;
                }
                if (!waiting()) return;
                closed = true;
                close();
            });
        m_timer.start(50);
    }
    CloseWhenWaiting(const CloseWhenWaiting&) = delete;
    CloseWhenWaiting& operator=(const CloseWhenWaiting&) = delete;

    void stop() { m_timer.stop(); }

    int ticks = 0;
    int ticksAfterClose = 0;
    bool closed = false;

private:
    QTimer m_timer;
};

}  // namespace land::testing

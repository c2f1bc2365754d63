#pragma once
// What a test of a window's wait for another program watches: a button on
// the window that counts its clicks (a click made during the wait must be
// dropped, one made after it taken) and a timer that ticks every 50 ms while
// the wait runs (the window answers), calling back at each tick. Header-only:
// for tests of windows, which link Qt's widgets and test library.

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace land::testing {

class WaitProbe {
public:
    // A button labelled `label` on `window`, which owns it, and the timer,
    // started at once: each tick is counted, then `onTick` is called.
    WaitProbe(QWidget* window, const QString& label, std::function<void(WaitProbe&)> onTick)
        : button(new QPushButton(label, window)) {
        button->setGeometry(300, 300, 120, 30);
        button->show();
        QObject::connect(button, &QPushButton::clicked, [this] { ++pressed; });
        QObject::connect(&m_timer, &QTimer::timeout, [this, onTick = std::move(onTick)] {
            ++ticks;
            onTick(*this);
        });
        m_timer.start(50);
    }
    WaitProbe(const WaitProbe&) = delete;
    WaitProbe& operator=(const WaitProbe&) = delete;

    void stop() { m_timer.stop(); }
    // A click on the button, as the user makes it.
    void click() { QTest::mouseClick(button, Qt::LeftButton); }

    QPushButton* const button;
    int ticks = 0;
    int pressed = 0;

private:
    QTimer m_timer;
};

}  // namespace land::testing

#pragma once
// What a program writes to its log (qWarning and the rest of Qt's messages)
// while a LogLines lives, for a test to read.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace land::ui::testing {

class LogLines {
public:
    LogLines() {
        lines().clear();
        m_before =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) { lines() << line; });
    }
    ~LogLines() { qInstallMessageHandler(m_before); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    QString joined() const { return lines().join(QLatin1Char('\n')); }

private:
    static QStringList& lines() {
        static QStringList written;
        return written;
    }
    QtMessageHandler m_before = nullptr;
};

}  // namespace land::ui::testing

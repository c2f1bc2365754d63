#include "landdesk/workspace/main_module.h"

#include <QCoreApplication>

namespace land::desk {

MainModule& Main() {
    static MainModule state;
    return state;
}

std::string programFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

}  // namespace land::desk

#include "landdesk/workspace/main_module.h"

#include <QCoreApplication>

namespace land::desk {

MainModule& Main() {
    // Never destroyed: the layers and shapes it holds must not outlive the map
    // component's own program-wide objects at exit.
    static MainModule* state = new MainModule;
    return *state;
}

std::string programFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

}  // namespace land::desk

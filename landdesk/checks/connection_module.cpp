#include "landdesk/checks/connection_module.h"

namespace land::desk {

ConnectionModule& Connection() {
    // Never destroyed, like the rest of the program's state (see Main()).
    static ConnectionModule* connections = new ConnectionModule;
    return *connections;
}

Status OpenMdbConnection(const std::string& path) {
    db::Connection& cn = Connection().cnData;
    if (cn.State() != db::adStateClosed) cn.Close();
    cn.setCursorLocation(db::adUseClient);
    return cn.Open(db::AccessFile{path, ""});
}

Status OpenDbfConnection(const std::string& source) {
    db::Connection& cn = Connection().cnDbf;
    if (cn.State() != db::adStateClosed) cn.Close();
    return cn.Open(db::DbfTable{source});
}

}  // namespace land::desk

#pragma once
// A MariaDB server of one test's own, in a temporary folder on a Unix socket,
// so that the test can stop and resume its process (SIGSTOP, SIGCONT): a
// server that stops answering without closing its connections.

#include <sys/types.h>

#include <optional>
#include <string>

#include "common/db/connection.h"
#include "common/testing/temp_dir.h"

namespace land::conversion::testing {

class PrivateServer {
public:
    // Starts the server and makes the database "korad"; false with why() when
    // the server is not installed or does not start. `settings`: lines added
    // to the server's [mysqld] settings ("name=value\n").
    bool start(const std::string& settings = {});
    const std::string& why() const { return m_why; }
    ~PrivateServer();

    // root on the socket, database "korad".
    db::MariaDbServer server() const;
    void pause();   // SIGSTOP: the process keeps its sockets and answers nothing
    void resume();  // SIGCONT

private:
    std::optional<::land::testing::TempDir> m_dir;
    pid_t m_pid = -1;
    std::string m_why;
};

}  // namespace land::conversion::testing

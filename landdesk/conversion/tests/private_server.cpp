/*
 * Runs a throwaway MariaDB server for one test and stops it again. start finds the installer and
 * daemon programs in fixed system folders, writes a my.cnf in a fresh temporary folder, fills the
 * data folder, then forks and runs the daemon on a Unix socket only (skip-networking). It polls
 * that socket as root until a connection opens or the child ends, then makes the latin1 "korad"
 * database; each false return leaves its reason in m_why. server() needs the folder that start
 * creates, and the destructor wakes and ends the kept process.
 */
#include "landdesk/conversion/tests/private_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/db/recordset.h"

namespace land::conversion::testing {

namespace {

// Takes each name in turn through all four folders before the next name, so "mariadb-install-db"
// anywhere wins over "mysql_install_db"; empty when neither exists.
std::string found(std::initializer_list<const char*> names) {
    for (const char* name : names)
        for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/usr/local/sbin/", "/usr/local/bin/"})
            if (std::filesystem::exists(std::string(folder) + name)) return std::string(folder) + name;
    return {};
}

}  // namespace

bool PrivateServer::start(const std::string& settings) {
    const std::string installer = found({"mariadb-install-db", "mysql_install_db"});
    const std::string daemon = found({"mariadbd", "mysqld"});
    if (installer.empty() || daemon.empty()) {
        m_why = "mariadbd is not installed";
        return false;
    }
    m_dir.emplace();
    const std::string config = m_dir->file("my.cnf");
    // Table names are stored lower case and compared by byte; the caller's `settings` go last,
    // inside the same [mysqld] group.
    std::ofstream(config) << "[mysqld]\n"
                          << "datadir=" << m_dir->file("data") << "\n"
                          << "socket=" << m_dir->file("mysqld.sock") << "\n"
                          << "pid-file=" << m_dir->file("mysqld.pid") << "\n"
                          << "skip-networking\nlower_case_table_names=1\ncharacter-set-server=latin1\n"
                          << "collation-server=latin1_bin\ninnodb_buffer_pool_size=32M\n"
                          << "log-error=" << m_dir->file("error.log") << "\n"
                          << settings;
    // mysqld refuses to run as root unless told --user=root, so the installer and the daemon both
    // get it under a root test run.
    const std::string asRoot = geteuid() == 0 ? " --user=root" : "";
    // The "normal" root method lets root log in with its empty password over the socket, as the
    // probe below and server() do.
    const std::string install = installer + " --defaults-file=" + config + asRoot +
                                " --auth-root-authentication-method=normal --skip-test-db >" +
                                m_dir->file("install.log") + " 2>&1";
    if (std::system(install.c_str()) != 0) {
        m_why = "mariadb-install-db failed";
        return false;
    }
    // The child becomes the daemon; the parent keeps its pid for waitpid, pause, resume and the
    // destructor.
    m_pid = fork();
    if (m_pid == 0) {
        // The server's own messages go to its error log, not into the test's output.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        const std::string defaults = "--defaults-file=" + config;
        if (geteuid() == 0)
            execl(daemon.c_str(), daemon.c_str(), defaults.c_str(), "--user=root", nullptr);
        else
            execl(daemon.c_str(), daemon.c_str(), defaults.c_str(), nullptr);
        // Reached only when execl fails; _exit leaves the parent's exit handlers and buffers
        // alone.
        _exit(127);
    }
    // Tried until the server answers or its process ends; the bound of tries
    // only keeps a server that hangs in its start from hanging the test.
    db::Connection admin;
    // At most 600 rounds of a 200 ms sleep, about two minutes plus the time of each failed open.
    for (int tries = 0; tries < 600; ++tries) {
        if (admin.Open(db::MariaDbServer{"localhost", "", "root", "", 0, m_dir->file("mysqld.sock")})) break;
        int status = 0;
        // WNOHANG returns the pid only if the child has already ended; zeroing m_pid keeps the
        // destructor from signalling or waiting for it.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            m_why = "the private server ended in its start";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The loop ends either with the connection open or with its tries used up; a failed CREATE
    // DATABASE counts as not started too.
    if (admin.State() != db::adStateOpen ||
        !admin.Execute("CREATE DATABASE korad CHARACTER SET latin1 COLLATE latin1_bin")) {
        m_why = "the private server did not start";
        return false;
    }
    return true;
}

PrivateServer::~PrivateServer() {
    if (m_pid > 0) {
        // SIGCONT comes first so a server stopped by pause() can act on SIGTERM; the blocking
        // waitpid then reaps it.
        kill(m_pid, SIGCONT);
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

db::MariaDbServer PrivateServer::server() const {
    // Port 0 since the connection goes through the socket.
    return db::MariaDbServer{"localhost", "korad", "root", "", 0, m_dir->file("mysqld.sock")};
}

void PrivateServer::pause() { kill(m_pid, SIGSTOP); }
void PrivateServer::resume() { kill(m_pid, SIGCONT); }

}  // namespace land::conversion::testing

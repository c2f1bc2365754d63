#pragma once
// The MariaDB back end: the MySQL land database through MariaDB Connector/C,
// with the connection character set latin1 so that TCVN3 bytes pass
// unchanged, and every statement prepared with its values bound. A lock
// another client holds (a row, or a table it locked) is waited for through
// the one wait for another program (common/other_program_wait.h): the server
// is told not to wait, and the statement is tried again about every 20 ms
// within the command time-out and the action's bound, the window answering.

#include <functional>
#include <memory>
#include <string>

#include "common/db/connection.h"
#include "common/db/session.h"

typedef struct st_mysql MYSQL;
typedef struct st_mysql_stmt MYSQL_STMT;

namespace land::db {

class MariaSession : public Session {
public:
    // Connects with the server's values as they stand; the password is only
    // handed to the client library and not kept.
    // timeout: seconds to wait for the server to answer (each read or write
    // on the connection); a server that stops answering fails the statement
    // as a lost connection rather than holding the program. It is also the
    // first command time-out: how long a statement waits for another
    // client's lock, changed later by setCommandTimeout.
    static Result<std::shared_ptr<MariaSession>> open(const MariaDbServer& server, int timeout = 30);

    ~MariaSession() override;

    bool isOpen() const override { return m_mysql != nullptr; }
    void close() override;
    Result<RowSet> run(std::string_view statement, const Params& params) override;
    // A MariaDB server takes an array of rows in one call; a MySQL server
    // does not, and runRows then runs one statement per row.
    bool runsRowArrays() const override { return m_rowArrays; }
    Status runRows(std::string_view statement, size_t rows, const Params& params) override;
    std::string quoteName(std::string_view name) const override;

protected:
    std::string defaultRow() const override;

private:
    explicit MariaSession(MYSQL* mysql) : m_mysql(mysql) {}

    struct StatementCloser {
        void operator()(MYSQL_STMT* stmt) const;
    };
    using Statement = StatementCache<MYSQL_STMT, StatementCloser>::Owned;

    Result<MYSQL_STMT*> prepared(std::string_view statement);
    // Runs `call` on stmt (a preparation or an execution, 0 when done), and
    // again while another client's lock stops it, until the wait for another
    // program ends; then the failure is Busy, with why.
    Status waitingFor(MYSQL_STMT* stmt, const std::function<int()>& call);
    Status statementFailure(MYSQL_STMT* stmt) const;
    Status connectionFailure() const;

    MYSQL* m_mysql = nullptr;
    bool m_rowArrays = false;
    // Whether lock waits are this program's: the server was told not to wait.
    // Not where the server rolls back the whole transaction at a lock wait's
    // end (innodb_rollback_on_timeout): a statement tried again would then
    // write outside it, so the server waits as it is set to.
    bool m_waitsHere = false;
    std::string m_name;  // the database, as a wait names it
    StatementCache<MYSQL_STMT, StatementCloser> m_statements;
};

}  // namespace land::db

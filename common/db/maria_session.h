#pragma once
// The MariaDB back end: the MySQL land database through MariaDB Connector/C,
// with the connection character set latin1 so that TCVN3 bytes pass
// unchanged, and every statement prepared with its values bound.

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
    // as a lost connection rather than holding the program.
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
    Status statementFailure(MYSQL_STMT* stmt) const;
    Status connectionFailure() const;

    MYSQL* m_mysql = nullptr;
    bool m_rowArrays = false;
    StatementCache<MYSQL_STMT, StatementCloser> m_statements;
};

}  // namespace land::db

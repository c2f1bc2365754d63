#pragma once
// A connection to one database: an "Access" file (a SQLite file standing in
// for it), the MySQL land database on a MariaDB server, or one .dbf table.
// The back end is chosen by what is opened. Statements take their values as
// bound parameters ("?" placeholders), never inside the statement text, one
// statement per call. A DELETE or UPDATE that Access runs through joins is
// written with its rows chosen by a subquery over the same joins
// ("DELETE FROM Nha WHERE ThuaID IN (SELECT ThuaID FROM Thua WHERE XaID = ?)"),
// a form that both SQLite and MariaDB run.

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "common/db/session.h"
#include "common/db/variant.h"
#include "common/result.h"

namespace land::db {

class Recordset;

// An "Access" database file. password is its database password (empty for a
// file without one). The file must exist: it is never created.
struct AccessFile {
    std::string path;
    std::string password;
};

// A database on a MariaDB (MySQL) server. Each value is passed to the server
// as it is, so no character in one of them can change another. port 0 is the
// default port; a socket, when given, is used in place of host and port on
// the local machine. The password is only handed to the server: it is never
// logged, shown or kept.
struct MariaDbServer {
    std::string host;
    std::string database;
    std::string user;
    std::string password;
    unsigned port = 0;
    std::string socket;
};

// One .dbf table, opened on its own path. Its bytes are read as they stand
// (no recoding). It is reachable in statements under its file title (the name
// without folder and extension), quoted with QuoteName. Blank numeric fields
// read as 0 and blank text fields as the empty text. Read only.
struct DbfTable {
    std::string path;
};

using DataSource = std::variant<AccessFile, MariaDbServer, DbfTable>;

enum CursorLocationEnum { adUseServer = 2, adUseClient = 3 };
enum ObjectStateEnum { adStateClosed = 0, adStateOpen = 1 };

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the connection; fails when it is open already (Close first) or
    // when the database cannot be opened.
    Status Open(const DataSource& source);
    // Closes the connection; record sets opened on it keep their rows but
    // can no longer write.
    void Close();
    // adStateOpen while open, adStateClosed otherwise.
    int State() const;

    // Runs one statement. A statement that yields rows gives an open,
    // read-only record set over them; any other gives a closed record set.
    Result<Recordset> Execute(std::string_view statement, const Params& params = {});

    // Runs one statement and gives its rows as read, for a caller that walks
    // them once without a record set.
    Result<RowSet> Rows(std::string_view statement, const Params& params = {});

    // Runs a statement of one row's placeholders (an INSERT of one row) for
    // each of rows rows of params, one row after another. ExecutesRowArrays
    // tells whether the database takes them in one call; where it does not, a
    // caller with many rows does better with one statement of many rows.
    bool ExecutesRowArrays() const;
    Status ExecuteRows(std::string_view statement, size_t rows, const Params& params);

    // A transaction over the following statements. BeginTrans takes the write
    // lock at once, waiting up to CommandTimeout for another user to give it
    // up; CommitTrans fails, and undoes the transaction, when the database can
    // no longer keep it (a file deleted or moved since it was opened).
    Status BeginTrans();
    Status CommitTrans();
    void RollbackTrans();

    // How long a statement waits for a lock held by another user or for the
    // server's answer before it fails, in seconds (30 by default). A server
    // connection takes it when it opens; a file connection at once.
    int CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds);

    // The kind of the last failure of a statement on this connection (None
    // after a statement that succeeded).
    FailureKind LastFailure() const;

    // Whether the database could only be opened for reading (a read-only file
    // or storage): every write to it fails.
    bool ReadOnly() const;

    // Kept for callers that set it; every record set is a client-side snapshot.
    CursorLocationEnum CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(CursorLocationEnum location) { m_cursorLocation = location; }

    // A table or column name quoted for this connection's SQL (a .dbf table's
    // file title, a name holding a quote or a ";").
    std::string QuoteName(std::string_view name) const;

private:
    friend class Recordset;
    std::shared_ptr<Session> m_session;
    CursorLocationEnum m_cursorLocation = adUseServer;
    int m_commandTimeout = 30;
};

}  // namespace land::db

/*
 * Opens a Session for whichever DataSource alternative is given, with std::visit choosing the back
 * end by overload, then forwards statements, transactions, timeouts and name quoting to that
 * session. State() is derived from the held session, and every statement method checks it first,
 * so statements only run after a successful Open. Execute hands the session to each Recordset it
 * fills, so Close closes the session explicitly rather than only dropping the pointer.
 */
#include "common/db/connection.h"

#include "common/db/dbf_session.h"
#include "common/db/maria_session.h"
#include "common/db/recordset.h"
#include "common/db/sqlite_session.h"

namespace land::db {

Connection::Connection() = default;

// Close closes the session itself, not just this reference, because record sets filled by Execute
// share it.
Connection::~Connection() { Close(); }

namespace {

// Turns a Result holding a concrete session pointer into one holding the base Session pointer,
// passing a failure status through unchanged.
template <class S>
Result<std::shared_ptr<Session>> widen(Result<std::shared_ptr<S>> opened) {
    if (!opened) return opened.status();
    return std::shared_ptr<Session>(std::move(opened).value());
}

// The back end for what is opened.
Result<std::shared_ptr<Session>> openSession(const AccessFile& file, int timeout) {
    return widen(SqliteSession::openFile(file.path, file.password, timeout));
}
Result<std::shared_ptr<Session>> openSession(const MariaDbServer& server, int timeout) {
    return widen(MariaSession::open(server, timeout));
}
// The timeout is ignored here: a .dbf table is loaded into memory once at open, so it never waits
// on a lock or a server.
Result<std::shared_ptr<Session>> openSession(const DbfTable& table, int) { return widen(DbfSession::open(table.path)); }

}  // namespace

Status Connection::Open(const DataSource& source) {
    if (State() == adStateOpen) return Status::failure("Operation is not allowed when the object is open.");
    // The timeout passed is m_commandTimeout as it stands now, so a setCommandTimeout call made
    // before Open reaches a server session when it opens.
    auto opened = std::visit([this](const auto& target) { return openSession(target, m_commandTimeout); }, source);
    if (!opened) return opened.status();
    // m_session changes only on success; a failed Open leaves it as it was.
    m_session = std::move(opened).value();
    return Status::success();
}

void Connection::Close() {
    if (m_session) m_session->close();
    m_session.reset();
}

// Both a session and its own isOpen are required, so a session closed from its side reads as
// adStateClosed and Open may run again.
int Connection::State() const { return m_session && m_session->isOpen() ? adStateOpen : adStateClosed; }

Result<Recordset> Connection::Execute(std::string_view statement, const Params& params) {
    if (State() != adStateOpen) return Status::failure("Operation is not allowed when the object is closed.");
    auto rows = m_session->run(statement, params);
    if (!rows) return rows.status();
    Recordset recordset;
    // A statement without result columns, such as an UPDATE, leaves the record set default-built,
    // which is the closed record set the header describes.
    if (!rows->columns.empty()) recordset.take(m_session, std::move(rows).value(), adLockReadOnly);
    return recordset;
}

Result<RowSet> Connection::Rows(std::string_view statement, const Params& params) {
    if (State() != adStateOpen) return Status::failure("Operation is not allowed when the object is closed.");
    return m_session->run(statement, params);
}

bool Connection::ExecutesRowArrays() const { return State() == adStateOpen && m_session->runsRowArrays(); }

Status Connection::ExecuteRows(std::string_view statement, size_t rows, const Params& params) {
    if (State() != adStateOpen) return Status::failure("Operation is not allowed when the object is closed.");
    return m_session->runRows(statement, rows, params);
}

Status Connection::BeginTrans() {
    if (State() != adStateOpen) return Status::failure("Operation is not allowed when the object is closed.");
    return m_session->begin();
}

Status Connection::CommitTrans() {
    if (State() != adStateOpen) return Status::failure("Operation is not allowed when the object is closed.");
    return m_session->commit();
}

// Unlike BeginTrans and CommitTrans, this does nothing on a closed connection instead of failing,
// so error paths can call it unconditionally.
void Connection::RollbackTrans() {
    if (State() == adStateOpen) m_session->rollback();
}

void Connection::setCommandTimeout(int seconds) {
    m_commandTimeout = seconds;
    // The value is kept even with no session, so the next Open passes it on.
    if (m_session) m_session->setCommandTimeout(seconds);
}

bool Connection::ReadOnly() const { return m_session && m_session->readOnly(); }

FailureKind Connection::LastFailure() const { return m_session ? m_session->lastFailure() : FailureKind::None; }

std::string Connection::QuoteName(std::string_view name) const {
    // With no session, names are quoted with double quotes through quoteIdentifier.
    return m_session ? m_session->quoteName(name) : quoteIdentifier(name, '"');
}

}  // namespace land::db

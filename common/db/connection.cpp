#include "common/db/connection.h"

#include "common/db/maria_session.h"
#include "common/db/recordset.h"
#include "common/db/sqlite_session.h"

namespace land::db {

Connection::Connection() = default;

Connection::~Connection() { Close(); }

Status Connection::Open(const DataSource& source) {
    if (State() == adStateOpen) return Status::failure("Operation is not allowed when the object is open.");
    Result<std::shared_ptr<Session>> opened = std::visit(
        [](const auto& target) -> Result<std::shared_ptr<Session>> {
            using T = std::decay_t<decltype(target)>;
            if constexpr (std::is_same_v<T, AccessFile>) {
                auto session = SqliteSession::openFile(target.path, target.password);
                if (!session) return session.status();
                return std::shared_ptr<Session>(std::move(session).value());
            } else if constexpr (std::is_same_v<T, MariaDbServer>) {
                auto session = MariaSession::open(target);
                if (!session) return session.status();
                return std::shared_ptr<Session>(std::move(session).value());
            } else {
                return Status::failure("This kind of database is not available.");
            }
        },
        source);
    if (!opened) return opened.status();
    m_session = std::move(opened).value();
    return Status::success();
}

void Connection::Close() {
    if (m_session) m_session->close();
    m_session.reset();
}

int Connection::State() const { return m_session && m_session->isOpen() ? adStateOpen : adStateClosed; }

Result<Recordset> Connection::Execute(std::string_view statement, const Params& params) {
    if (State() != adStateOpen) return Status::failure("Operation is not allowed when the object is closed.");
    auto rows = m_session->run(statement, params);
    if (!rows) return rows.status();
    Recordset recordset;
    if (!rows->columns.empty()) recordset.take(m_session, std::move(rows).value(), adLockReadOnly);
    return recordset;
}

std::string Connection::QuoteName(std::string_view name) const {
    return m_session ? m_session->quoteName(name) : quoteIdentifier(name, '"');
}

}  // namespace land::db

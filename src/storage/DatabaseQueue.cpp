/*
 * Implements the steps around an access: swapping a read-only connection for a writable one, and
 * tying a stop token to the connection.
 */
#include "DatabaseQueue.h"

namespace tavlen {

namespace {

// Throws before the callback is registered; on a stopped token, std::stop_callback would run
// interrupt() at once.
const std::stop_token& requireNotStopped(const std::stop_token& token)
{
    if (token.stop_requested()) {
        throw CancelledError();
    }
    return token;
}

} // namespace

DatabaseQueue::DatabaseQueue(SerialExecutor& executor,
                             std::unique_ptr<SqliteConnection> connection,
                             std::atomic<std::uint64_t>& writeCount,
                             WritingOpener reopenForWriting)
    : m_executor(executor)
    , m_connection(std::move(connection))
    , m_writeCount(writeCount)
    , m_reopenForWriting(std::move(reopenForWriting))
{}

DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::openForWritingNow()
{
    if (m_reopenForWriting && m_connection->isReadOnly()) {
        // If the opener throws, the old connection stays in place for reads.
        m_connection = m_reopenForWriting();
    }
}

DatabaseQueue::InterruptScope::InterruptScope(SqliteConnection& connection, const std::stop_token& token)
    : m_clear{connection}
    , m_callback(requireNotStopped(token), Interrupt{&connection})
{}

} // namespace tavlen

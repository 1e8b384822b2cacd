#include "SqliteReadCompanions.h"

#include <sqlite3.h>

namespace tavlen {

namespace {

SqliteConfiguration companionConfiguration()
{
    SqliteConfiguration configuration;
    configuration.readOnly = true;
    configuration.foreignKeys = false; // nothing is written
    // A companion that had to wait for the shared lock would wait for a writer that waits for the first
    // connection's access to end: it gives up at once instead.
    configuration.busyTimeout = std::chrono::milliseconds(0);
    // A companion reads its run once, in order: past the b-trees' upper pages, a page is seldom read again. A larger
    // cache only allocates more fresh memory to fill, which costs more than reading a page again: with 8 MiB, runs of
    // a year of checks took as long, with 32 MiB twice as long.
    configuration.preparationStatements = {"PRAGMA query_only = ON", "PRAGMA cache_size = -1024"};
    return configuration;
}

} // namespace

SqliteReadCompanions::Companion::Companion(const std::filesystem::path& file)
    : connection(file, companionConfiguration())
{
    transaction.emplace(connection, SqliteTransaction::Kind::readOnly);
    connection.execute("PRAGMA schema_version"); // takes the shared lock now
}

SqliteReadCompanions::SqliteReadCompanions(const SqliteConnection& connection,
                                           std::size_t count,
                                           const std::stop_token& token)
{
    const std::filesystem::path file = connection.filePath();
    if (file.empty()) {
        throw SqliteError(SQLITE_CANTOPEN, "a database without a file has no companions");
    }
    m_companions.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_companions.push_back(std::make_unique<Companion>(file));
    }
    m_interrupt.emplace(token, Interrupt{&m_companions});
}

SqliteReadCompanions::~SqliteReadCompanions() = default;

void SqliteReadCompanions::Interrupt::operator()() const noexcept
{
    for (const std::unique_ptr<Companion>& companion : *companions) {
        companion->connection.interrupt();
    }
}

} // namespace tavlen

#pragma once

#include "SqliteConnection.h"
#include "SqliteTransaction.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace tavlen {

// Read-only connections to the file of a connection that is inside a read access, for reading parts of one result
// on several threads (one connection per thread). Each holds a read transaction of its own, with the file's shared
// lock taken at once: while the first connection's access holds that lock too no write can commit, so they all see
// what it sees. A stop request interrupts them all.
class SqliteReadCompanions
{
public:
    // Opens count of them. Throws SqliteError when the file cannot be opened for reading or its shared lock is not
    // free at once (another process waiting to commit a write).
    SqliteReadCompanions(const SqliteConnection& connection, std::size_t count, const std::stop_token& token);
    ~SqliteReadCompanions();
    SqliteReadCompanions(const SqliteReadCompanions&) = delete;
    SqliteReadCompanions& operator=(const SqliteReadCompanions&) = delete;

    std::size_t size() const { return m_companions.size(); }

    SqliteConnection& operator[](std::size_t index) { return m_companions[index]->connection; }

private:
    struct Companion
    {
        explicit Companion(const std::filesystem::path& file);

        SqliteConnection connection;
        std::optional<SqliteTransaction> transaction; // ends before the connection closes
    };

    struct Interrupt
    {
        std::vector<std::unique_ptr<Companion>>* companions;

        void operator()() const noexcept;
    };

    std::vector<std::unique_ptr<Companion>> m_companions;
    // Declared last so it goes first, while the connections it interrupts are still open.
    std::optional<std::stop_callback<Interrupt>> m_interrupt;
};

} // namespace tavlen

#include "BoundedWait.h"
#include "FileModesObeyed.h"
#include "MonitorDatabase.h"
#include "MonitorStoreError.h"
#include "SQLiteMonitorRepository.h"
#include "TemporaryDirectory.h"
#include "VirtualTime.h"
#include "WorkspaceModes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tavlen {
namespace {

using std::filesystem::perms;

template <class T> T finish(QCoro::Task<T> task)
{
    return test::waitBounded(std::move(task), std::chrono::seconds(60));
}

template <class T> std::optional<MonitorStoreError> failureOf(QCoro::Task<T> task)
{
    try {
        finish(std::move(task));
    } catch (const MonitorStoreError& error) {
        return error;
    }
    return std::nullopt;
}

std::vector<std::string> namesOf(const std::vector<Monitor>& monitors)
{
    std::vector<std::string> names;
    for (const Monitor& monitor : monitors) {
        names.push_back(monitor.name);
    }
    return names;
}

// A workspace the user may not write, as a file restored with the wrong mode or a folder made read-only leaves it,
// still shows its monitors; saving fails with a sentence that names the data folder, and works again once the
// modes are put right, with the same database and no restart. Without its folder's write permission SQLite cannot
// create the rollback journal a write needs; reading needs none.
TEST(ReadOnlyWorkspaceTest, readsGoOnWritesFailUntilTheWorkspaceCanBeWrittenAgain)
{
    struct Case
    {
        const char* name;
        perms folder;
        perms file;
    };

    const Case cases[] = {
        {"the file 0400", perms::owner_all, perms::owner_read},
        {"the folder 0500", perms::owner_read | perms::owner_exec, perms::owner_read | perms::owner_write},
        {"both", perms::owner_read | perms::owner_exec, perms::owner_read},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const test::TemporaryDirectory directory;
        const std::filesystem::path file = directory / "org.tavlen.Tavlen" / "Tavlen.sqlite";
        test::VirtualTime time;
        {
            MonitorDatabase writable(file);
            SQLiteMonitorRepository monitors(writable, time);
            finish(monitors.create(Uuid::random(), "Prices"));
        }

        test::WorkspaceModes modes(file, row.folder, row.file);
        std::optional<MonitorDatabase> database;
        {
            // Root passes every mode check: its executor's thread, started here, is held to them as the owner is.
            const test::FileModesObeyed asOwner;
            database.emplace(file);
        }
        SQLiteMonitorRepository monitors(*database, time);
        EXPECT_EQ(namesOf(finish(monitors.monitors())), std::vector<std::string>{"Prices"});

        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::optional<MonitorStoreError> failure = failureOf(monitors.create(Uuid::random(), "Rent"));
            ASSERT_EQ(failure, MonitorStoreError::readOnly());
            EXPECT_NE(failure->errorDescription().find("the data folder (usually ~/.local/share) cannot be written"),
                      std::string::npos)
                << failure->errorDescription();
        }
        EXPECT_EQ(namesOf(finish(monitors.monitors())), std::vector<std::string>{"Prices"});

        modes.restore();
        time.setDate(time.date().addingSeconds(60)); // the list is in the order of creation
        finish(monitors.create(Uuid::random(), "Rent"));
        EXPECT_EQ(namesOf(finish(monitors.monitors())), (std::vector<std::string>{"Prices", "Rent"}));
        database.reset();
        MonitorDatabase reopened(file);
        EXPECT_EQ(namesOf(finish(SQLiteMonitorRepository(reopened, time).monitors())),
                  (std::vector<std::string>{"Prices", "Rent"}));
    }
}

// A new workspace where its folder cannot be written has no schema to read: the first access fails as read-only,
// and the next one, once the folder can be written, creates it.
TEST(ReadOnlyWorkspaceTest, anEmptyFileThatCannotBeWrittenFailsAsReadOnlyUntilItCanBe)
{
    const test::TemporaryDirectory directory;
    const std::filesystem::path file = directory / "Tavlen.sqlite";
    std::ofstream(file).close();
    test::VirtualTime time;
    test::WorkspaceModes modes(file, perms::owner_read | perms::owner_exec, perms::owner_read);
    std::optional<MonitorDatabase> database;
    {
        const test::FileModesObeyed asOwner;
        database.emplace(file);
    }
    SQLiteMonitorRepository monitors(*database, time);
    EXPECT_EQ(failureOf(monitors.monitors()), MonitorStoreError::readOnly());

    modes.restore();
    EXPECT_EQ(finish(monitors.monitors()), std::vector<Monitor>{});
}

} // namespace
} // namespace tavlen

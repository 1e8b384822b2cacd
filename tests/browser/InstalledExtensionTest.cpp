/*
 * Checks the built extension folder against the list of its files, first as built and then on
 * damaged copies. Both tests take the names from listedFiles and learn what
 * requireInstalledExtension decided through failureOf. The first test shows that the list equals
 * what is on disk; the second relies on that list to choose what to remove.
 */
#include "InstalledExtension.h"

#include "BridgeFailure.h"
#include "BrowserClientText.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace tavlen {
namespace {

namespace fs = std::filesystem;

const fs::path builtResources = fs::path(TAVLEN_BUNDLE_DIR) / "Resources";

// The message requireInstalledExtension failed with; empty when it passed.
std::string failureOf(const fs::path& folder)
{
    try {
        requireInstalledExtension(folder);
    } catch (const BridgeFailure& failure) {
        // Only a BridgeFailure becomes text; another exception escapes and fails the test.
        return failure.message();
    }
    return {};
}

std::set<std::string> listedFiles()
{
    std::ifstream list(builtResources / "extension-files.txt");
    std::set<std::string> names;
    for (std::string name; std::getline(list, name);) {
        if (!name.empty()) {
            names.insert(name);
        }
    }
    return names;
}

TEST(InstalledExtension, theBuildListsEveryFileOfTheExtensionItShipsAndTheCopyIsWhole)
{
    std::set<std::string> shipped;
    for (const auto& entry : fs::recursive_directory_iterator(builtResources / "extension")) {
        if (entry.is_regular_file()) {
            // Names are taken relative to the extension folder, the form the list is compared in.
            shipped.insert(fs::relative(entry.path(), builtResources / "extension").string());
        }
    }
    EXPECT_TRUE(shipped.contains("manifest.json"));
    EXPECT_TRUE(shipped.contains("page-tree.js"));
    EXPECT_EQ(listedFiles(), shipped);
    EXPECT_EQ(failureOf(builtResources / "extension"), "");
}

// A copy of the built Resources, damaged in one way.
TEST(InstalledExtension, aCopyMissingAFileTheFolderOrItsListIsDamaged)
{
    const std::string damaged(browser_text::extensionMissing);
    std::vector<fs::path> removals{"extension", "extension-files.txt"};
    for (const std::string& name : listedFiles()) {
        removals.push_back(fs::path("extension") / name);
    }
    for (const fs::path& removed : removals) {
        SCOPED_TRACE(removed.string());
        // Each removal gets a fresh copy, so one damage cannot hide behind another.
        test::TemporaryDirectory copy;
        fs::copy(builtResources, copy / "Resources", fs::copy_options::recursive);
        fs::remove_all(copy / "Resources" / removed);
        EXPECT_EQ(failureOf(copy / "Resources" / "extension"), damaged);
        // True for files directly in the extension folder; the folder itself and the list have an
        // empty parent path and skip this step.
        if (removed.parent_path() == "extension") {
            // A folder in the file's place is no better.
            fs::create_directory(copy / "Resources" / removed);
            EXPECT_EQ(failureOf(copy / "Resources" / "extension"), damaged);
        }
    }
}

} // namespace
} // namespace tavlen

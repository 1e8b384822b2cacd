/*
 * Checks the extension's folder, then the list beside it, then each file on that list, and throws
 * at the first one missing.
 */
#include "InstalledExtension.h"

#include "BridgeFailure.h"
#include "BrowserClientText.h"
#include "BrowserLog.h"

#include <fstream>
#include <string>
#include <system_error>

namespace tavlen {

namespace {

[[noreturn]] void reportMissing(const std::filesystem::path& path)
{
    qCWarning(browserLog, "Tavlen's installation is damaged: %s is missing", path.c_str());
    throw BridgeFailure(browser_text::extensionMissing);
}

} // namespace

void requireInstalledExtension(const std::filesystem::path& folder)
{
    // Passed to both checks below, so a path that cannot be examined counts as missing instead of
    // throwing filesystem_error.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        reportMissing(folder);
    }
    // Resources/extension gives Resources/extension-files.txt. The folder must come without a
    // trailing slash, which would leave filename() empty.
    const std::filesystem::path listPath = folder.parent_path() / (folder.filename().string() + "-files.txt");
    std::ifstream list(listPath);
    if (!list) {
        reportMissing(listPath);
    }
    for (std::string name; std::getline(list, name);) {
        if (name.empty()) {
            continue;
        }
        const std::filesystem::path file = folder / name;
        if (!std::filesystem::is_regular_file(file, error)) {
            reportMissing(file);
        }
    }
}

} // namespace tavlen

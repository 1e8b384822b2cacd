/*
 * Copies the whole extension first and lays the tests' seams.js over it last, as the other order
 * would bring the extension's own back; files left by an earlier call are overwritten.
 */
#include "SeamedExtension.h"

#include "ChromiumProcess.h"

namespace tavlen::test {

namespace fs = std::filesystem;

fs::path seamedExtension(const fs::path& directory)
{
    const fs::path copy = directory / "extension";
    fs::create_directories(copy);
    fs::copy(ChromiumProcess::extensionDirectory(),
             copy,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(TAVLEN_SOURCE_DIR) / "tests" / "e2e" / "extension-seams.js",
                  copy / "seams.js",
                  fs::copy_options::overwrite_existing);
    return copy;
}

} // namespace tavlen::test

#pragma once

#include <filesystem>

namespace tavlen {

// Throws BridgeFailure browser_text::extensionMissing, and logs what is missing, when the bundle's copy of Tavlen's
// extension (folder, normally Resources/extension) is not whole: a file that the list beside it names
// (extension-files.txt, one path a line, written by the build as it copies the extension) is not a regular file
// in it, or the list is missing. Chrome loads the extension unpacked from there and keeps running it after its
// files are gone, failing only when it next reads one, in the middle of a check.
void requireInstalledExtension(const std::filesystem::path& folder);

} // namespace tavlen

#pragma once

#include <filesystem>

namespace tavlen::test {

// A copy of the extension the tests load (ChromiumProcess::extensionDirectory()) in directory/extension, whose
// seams.js is replaced by the tests' tests/e2e/extension-seams.js: a check's page address then says at which stage
// Chrome ends it and how (its tab, its window, the debugging bar's Cancel), or how many tab closes Chrome refuses.
// The extension keeps its identifier, which its manifest's key gives. Returns the copy's folder, for
// TAVLEN_EXTENSION.
std::filesystem::path seamedExtension(const std::filesystem::path& directory);

} // namespace tavlen::test

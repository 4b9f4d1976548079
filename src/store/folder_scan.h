#pragma once
// The stored documents present in a data folder, for rebuilding a list file that was lost.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zova::store {

// Stems of the regular files in `folder` whose name ends in `extension` (compared exactly,
// e.g. ".Json" or ".mac") and whose stem is a plain file stem, sorted by byte value. Stored
// identifiers are creation times, so this is also the order in which they were made.
std::vector<std::string> file_stems_with_extension(const std::filesystem::path& folder,
                                                   std::string_view extension);

}  // namespace zova::store

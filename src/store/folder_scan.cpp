/*
 * Lists a folder's matching files by filtering each entry on type, extension and stem, then sorts,
 * since directory iteration has no defined order.
 */
#include "store/folder_scan.h"

#include <algorithm>
#include <system_error>

#include "store/names.h"

namespace zova::store {
namespace fs = std::filesystem;

std::vector<std::string> file_stems_with_extension(const fs::path& folder,
                                                   std::string_view extension) {
  std::vector<std::string> stems;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list; an error midway ends the scan with the
  // stems found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    const std::string name = it->path().filename().string();
    // Equal sizes are skipped too: a file named just ".mac" would have an empty stem.
    if (name.size() <= extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
      continue;
    }
    std::string stem = name.substr(0, name.size() - extension.size());
    if (is_plain_file_stem(stem)) stems.push_back(std::move(stem));
  }
  std::sort(stems.begin(), stems.end());
  return stems;
}

}  // namespace zova::store

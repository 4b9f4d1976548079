// Arbitrary bytes as an update server's reply: the parser for hexadecimal and decimal rows, the
// file-name reduction of the server's name, and the last-check record reader.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/debug_sink.h"
#include "update/update_check.h"
#include "update/update_page.h"
#include "update/update_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  std::vector<zova::UpdateTarget> rows = zova::fresh_update_targets();
  rows[zova::kUpdateRowKeyboard].present = 0x0102;
  rows[zova::kUpdateRowApplication].present = 102;
  for (const zova::UpdateTarget& row : rows) {
    const zova::UpdateResult result = zova::parse_update_reply(row, reply);
    const std::string stem = zova::safe_file_stem(result.name);
    if (stem.empty() || stem.find('/') != std::string::npos ||
        stem.find("..") != std::string::npos || stem.front() == '.') {
      __builtin_trap();
    }
  }
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("zova-fuzz-updatetime-" + std::to_string(getpid()) + ".config");
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reply.data(), static_cast<long>(reply.size()));
  (void)zova::read_last_check_date(file);
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  // An unreadable reply writes debug lines; the process's ring would keep up to its capacity of
  // them, which libFuzzer counts as growth (and checks for leaks after every such run).
  zova::clear_debug_lines();
  return 0;
}

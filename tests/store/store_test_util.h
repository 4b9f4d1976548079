#pragma once
// Temporary folders and small file helpers for the store tests.

#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/atomic_file.h"
#include "store/json_file.h"

namespace zova::testing {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("zova-store-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline Json::Value json(const std::string& text) {
  Json::Value v = store::parse_json(text);
  EXPECT_FALSE(v.isNull()) << "test JSON does not parse: " << text;
  return v;
}

inline void write_json(const std::filesystem::path& path, const std::string& text) {
  write_text(path, store::styled_text(json(text)));
}

// Fails every atomic write while alive, after the temporary file is complete (as if the process
// stopped right before the rename).
class FailWritesBeforeRename {
 public:
  FailWritesBeforeRename() {
    zova::set_before_rename_hook_for_testing([](const std::filesystem::path&) { return false; });
  }
  ~FailWritesBeforeRename() { zova::set_before_rename_hook_for_testing({}); }
};

// Files in a folder (names only), to check that no temporary file is left behind.
inline std::vector<std::string> file_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zova::testing

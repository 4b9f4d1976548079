#pragma once
// The user's program settings (what a Windows build keeps under the registry key
// "SOFTWARE\AT42 ZOVA"): an INI file "settings.ini" in the config folder. Reading never creates
// anything; the file and its folder are created on the first write.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zova {

class SettingsStore {
 public:
  // The store in config_dir(); tests point ZOVA_CONFIG_HOME at a temporary folder.
  SettingsStore();

  std::optional<int64_t> read_number(std::string_view name) const;
  std::optional<std::string> read_text(std::string_view name) const;

  // False when the value could not be stored (folder not creatable, file not writable).
  bool write_number(std::string_view name, int64_t value);
  bool write_text(std::string_view name, std::string_view value);

  std::string file_path() const { return file_; }

 private:
  std::string file_;
};

}  // namespace zova

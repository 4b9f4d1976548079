#include "platform/paths.h"

#include <cstdlib>
#include <system_error>

namespace zova {
namespace fs = std::filesystem;
namespace {

fs::path env_path(const char* name) {
  const char* value = std::getenv(name);
  return (value && *value) ? fs::path(value) : fs::path();
}

fs::path home_dir() {
  fs::path home = env_path("HOME");
  return home.empty() ? fs::path("/tmp") : home;
}

// The override if set, else the XDG variable, else the fallback below $HOME.
fs::path root_from(const char* override_var, const char* xdg_var, const char* home_relative) {
  fs::path root = env_path(override_var);
  if (root.empty()) root = env_path(xdg_var);
  if (root.empty()) root = home_dir() / home_relative;
  return root;
}

fs::path created(const fs::path& dir) {
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  return dir;
}

}  // namespace

fs::path program_dir() {
  fs::path dir = env_path("ZOVA_PROGRAM_DIR");
  if (!dir.empty()) return dir;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

fs::path default_data_dir() {
  return program_dir() / "DefaultData";
}

fs::path skin_dir() {
  return program_dir() / "skin";
}

fs::path product_data_dir() {
  return created(root_from("ZOVA_DATA_HOME", "XDG_DATA_HOME", ".local/share") /
                 std::string(kProductName));
}

fs::path user_data_dir(std::string_view kind) {
  return created(product_data_dir() / std::string(kind));
}

fs::path config_dir() {
  return root_from("ZOVA_CONFIG_HOME", "XDG_CONFIG_HOME", ".config") / std::string(kProductName);
}

fs::path cache_dir() {
  return created(root_from("ZOVA_CACHE_HOME", "XDG_CACHE_HOME", ".cache") /
                 std::string(kProductName));
}

fs::path runtime_dir() {
  fs::path dir = env_path("ZOVA_RUNTIME_DIR");
  if (dir.empty()) dir = env_path("XDG_RUNTIME_DIR");
  if (dir.empty()) dir = fs::temp_directory_path();
  return dir;
}

}  // namespace zova

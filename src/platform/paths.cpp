/*
 * Works out each folder afresh from the environment on every call, so a changed variable takes
 * effect at the next call. The data, settings and cache folders first look at one process-wide
 * demo flag, and when it is set they move below the runtime folder. The runtime folder itself does
 * not depend on that flag.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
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

std::atomic<bool> g_demo_folders{false};

// Kept apart from cache_dir() because private_runtime_dir() needs it: in demo mode cache_dir()
// asks for demo_root(), which asks for runtime_dir(), and going through it would recurse without
// end.
fs::path user_cache_dir() {
  return root_from("ZOVA_CACHE_HOME", "XDG_CACHE_HOME", ".cache") / std::string(kProductName);
}

// Returns the path even when the folder could not be made; the failure then shows when the caller
// uses it.
fs::path created(const fs::path& dir) {
  std::error_code ignored;
  fs::create_directories(dir, ignored);
  return dir;
}

fs::path private_runtime_dir() {
  // A folder of this user only: another user's lock and socket never meet ours there. A folder
  // of that name that someone else made (or opened to others) is not used.
  const fs::path dir = fs::temp_directory_path() / ("AT42-ZOVA-" + std::to_string(getuid()));
  ::mkdir(dir.c_str(), 0700);
  struct stat st {};
  // The result of mkdir is not needed, as the folder usually exists from an earlier start; these
  // tests decide. lstat does not follow links, so a symbolic link fails the directory test. Mode
  // 0700 passes, while 0750 leaves 050 under the mask and sends us to the cache folder.
  if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
      (st.st_mode & 077) == 0) {
    return dir;
  }
  return created(user_cache_dir() / "runtime");
}

}  // namespace

fs::path shipped_data_dir(const fs::path& exe_dir) {
  std::error_code ec;
  if (fs::is_directory(exe_dir / "skin", ec)) return exe_dir;
  // From /usr/bin this gives /usr/share/at42-zova. The ".." is resolved on the text alone, without
  // following links.
  const fs::path installed = (exe_dir / kInstalledDataFromBin).lexically_normal();
  if (fs::is_directory(installed / "skin", ec)) return installed;
  return exe_dir;
}

fs::path program_dir() {
  fs::path dir = env_path("ZOVA_PROGRAM_DIR");
  if (!dir.empty()) return dir;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return shipped_data_dir(ec ? fs::current_path() : exe.parent_path());
}

fs::path default_data_dir() {
  return program_dir() / "DefaultData";
}

fs::path skin_dir() {
  return program_dir() / "skin";
}

fs::path product_data_dir() {
  if (demo_folders_in_use()) return created(demo_root() / "data");
  return created(root_from("ZOVA_DATA_HOME", "XDG_DATA_HOME", ".local/share") /
                 std::string(kProductName));
}

fs::path user_data_dir(std::string_view kind) {
  return created(product_data_dir() / std::string(kind));
}

fs::path config_dir() {
  if (demo_folders_in_use()) return demo_root() / "config";
  return root_from("ZOVA_CONFIG_HOME", "XDG_CONFIG_HOME", ".config") / std::string(kProductName);
}

fs::path cache_dir() {
  return created(demo_folders_in_use() ? demo_root() / "cache" : user_cache_dir());
}

fs::path runtime_dir() {
  fs::path dir = env_path("ZOVA_RUNTIME_DIR");
  if (dir.empty()) dir = env_path("XDG_RUNTIME_DIR");
  if (dir.empty()) dir = private_runtime_dir();
  return dir;
}

// Nothing here clears the flag again. Paths handed out earlier do not change, so this must be
// called before anything stores one.
void use_demo_folders() {
  g_demo_folders = true;
}

bool demo_folders_in_use() {
  return g_demo_folders;
}

fs::path demo_root() {
  return runtime_dir() / (std::string(kProductName) + " demo");
}

}  // namespace zova

/*
 * Turns starting at login on and off by writing or deleting one desktop entry, and reads that
 * entry back to tell which applies. No state is held in memory: each call works out the path again
 * from the environment, so the file on disk is the only record. The program path goes through two
 * layers of escaping before it becomes part of the entry's text.
 */
#include "platform/autostart.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/atomic_file.h"

namespace zova {
namespace fs = std::filesystem;

namespace {

fs::path config_home() {
  for (const char* name : {"ZOVA_CONFIG_HOME", "XDG_CONFIG_HOME"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so the next name in the list gets its turn.
    if (value && *value) return value;
  }
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".config";
}

// A desktop-entry Exec argument: quoted when it holds anything but plain characters, with the
// characters the format reserves inside quotes escaped, and "%" doubled (it starts field codes).
std::string exec_argument(const std::string& text) {
  // An empty argument starts as not plain, so it comes out as a pair of quotes instead of
  // vanishing.
  bool plain = !text.empty();
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
    plain = plain && ok;
  }
  std::string out;
  if (!plain) out += '"';
  for (char c : text) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (!plain && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (!plain) out += '"';
  // The desktop-entry string escape: a backslash in the value is written twice.
  std::string escaped;
  // Runs after the quoting, so backslashes added there are doubled too: /opt/a$b first becomes
  // "/opt/a\$b" and then "/opt/a\\$b".
  for (char c : out) {
    escaped += c;
    if (c == '\\') escaped += '\\';
  }
  return escaped;
}

}  // namespace

fs::path autostart_entry_path() {
  return config_home() / "autostart" / "org.at42.zova.desktop";
}

std::string autostart_entry_text(const fs::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=AT42 ZOVA\n"
         "Comment=Applies the device settings at login\n"
         "Exec=" +
         exec_argument(program.string()) +
         "\n"
         "Icon=org.at42.zova\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool autostart_enabled() {
  std::ifstream in(autostart_entry_path());
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line == "Hidden=true") return false;
  }
  return true;
}

bool set_autostart(bool on, const fs::path& program) {
  const fs::path path = autostart_entry_path();
  std::error_code ec;
  if (!on) {
    fs::remove(path, ec);
    // Judged by whether the file is gone, not by what remove reported, so switching off an entry
    // that never existed succeeds.
    return !fs::exists(path, ec);
  }
  // The error is not looked at here: without the folder the write below fails and returns false.
  fs::create_directories(path.parent_path(), ec);
  return write_file_atomic(path, autostart_entry_text(program));
}

fs::path running_program() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path("zova") : exe;
}

}  // namespace zova

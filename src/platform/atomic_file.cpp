/*
 * Replaces a file in one step: the bytes go to a temporary file beside the target, are flushed,
 * and are then renamed over it. A failure before or at the rename leaves the old file in place.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace zova {
namespace fs = std::filesystem;
namespace {

std::mutex g_hook_mutex;
BeforeRenameHook g_before_rename;

bool run_before_rename_hook(const fs::path& target) {
  BeforeRenameHook hook;
  {
    std::lock_guard lock(g_hook_mutex);
    // Copied under the lock but called outside it, so a hook may itself set another hook without
    // deadlock.
    hook = g_before_rename;
  }
  return !hook || hook(target);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept only part of the bytes, so the loop continues with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool write_file_atomic(const fs::path& path, std::string_view bytes) {
  if (path.empty() || !path.has_filename()) return false;
  fs::path folder = path.parent_path();
  // The temporary file shares the target's folder because rename cannot cross file systems.
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  fs::path temp(name.data());

  // Keep the permissions of the file being replaced; new files get rw-r--r--.
  struct stat old {};
  mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
  // close stands first so that the descriptor is released even after an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  ok = ok && run_before_rename_hook(path);
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place, so a failure here does not change the result.
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

void set_before_rename_hook_for_testing(BeforeRenameHook hook) {
  std::lock_guard lock(g_hook_mutex);
  g_before_rename = std::move(hook);
}

}  // namespace zova

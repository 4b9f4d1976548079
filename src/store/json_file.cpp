/*
 * Moves whole files between disk and jsoncpp values. Reads go through read_file_bytes, which turns
 * a failure into an empty optional, and parse_json, which turns bad text into null, so callers
 * test the value rather than catch errors. Writes and copies end in write_file_atomic. The
 * functions share no state and can be called in any order.
 */
#include "store/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>

#include "platform/atomic_file.h"
#include "platform/debug_sink.h"

namespace zova::store {
namespace fs = std::filesystem;

std::optional<std::string> read_file_bytes(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // errno is saved at once because the logging call below may change it.
  int open_error = fd < 0 ? errno : 0;
  debug_line("readjsonFile 错误吗：：" + std::to_string(open_error));
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // A directory also opens read-only, so the type check is what turns it away; the size check
  // refuses a large file before any byte is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) > kMaxDocumentBytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked again here because the file can grow after fstat.
    if (text.size() > kMaxDocumentBytes) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return text;
}

Json::Value parse_json(std::string_view text) {
  if (text.empty()) return Json::Value();
  Json::Value root;
  try {
    Json::Reader reader;
    // The reader stops at its nesting limit by throwing; any throw means "not a document".
    if (!reader.parse(text.data(), text.data() + text.size(), root, true)) return Json::Value();
  } catch (const std::exception&) {
    return Json::Value();
  }
  return root;
}

Json::Value read_json_file(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return Json::Value();
  // parse_json would also give null for an empty text; this branch only adds the path to the log.
  if (bytes->empty()) {
    debug_line(path.string());
    return Json::Value();
  }
  return parse_json(*bytes);
}

std::string styled_text(const Json::Value& value) {
  Json::StyledWriter writer;
  std::string text = writer.write(value);
  text += '\n';
  return text;
}

bool write_json_file(const fs::path& path, const Json::Value& value) {
  return write_file_atomic(path, styled_text(value));
}

bool copy_file_atomic(const fs::path& from, const fs::path& to) {
  auto bytes = read_file_bytes(from);
  if (!bytes) return false;
  return write_file_atomic(to, *bytes);
}

void keep_broken_copy(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return;
  fs::path backup = path;
  backup += ".broken";
  if (copy_file_atomic(path, backup)) {
    debug_line("unreadable document kept as " + backup.string());
  }
}

}  // namespace zova::store

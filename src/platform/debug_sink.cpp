/*
 * Puts each diagnostic line into one shared, bounded ring and also prints it when the environment
 * asks for that. Writing, reading and clearing take the same mutex, so lines from several threads
 * keep one order in both places.
 */
#include "platform/debug_sink.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace zova {
namespace {

struct DebugRing {
  std::mutex mutex;
  std::deque<std::string> lines;
};

DebugRing& ring() {
  static DebugRing instance;
  return instance;
}

bool to_stderr() {
  // Read once, at the first line written; later changes to the variable have no effect.
  static const bool enabled = std::getenv("ZOVA_DEBUG") != nullptr;
  return enabled;
}

}  // namespace

void debug_line(std::string_view line) {
  DebugRing& r = ring();
  std::lock_guard lock(r.mutex);
  if (to_stderr()) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
  r.lines.emplace_back(line);
  while (r.lines.size() > kDebugRingCapacity) r.lines.pop_front();
}

std::vector<std::string> debug_lines() {
  DebugRing& r = ring();
  std::lock_guard lock(r.mutex);
  return {r.lines.begin(), r.lines.end()};
}

void clear_debug_lines() {
  DebugRing& r = ring();
  std::lock_guard lock(r.mutex);
  r.lines.clear();
}

}  // namespace zova

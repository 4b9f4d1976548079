#pragma once
// The one debug output of the program. Lines go to stderr when ZOVA_DEBUG is set in the
// environment; otherwise they are kept in a bounded in-memory ring that tests can read.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zova {

// Writes one diagnostic line (without its line end).
void debug_line(std::string_view line);

// The lines currently held in the ring, oldest first.
std::vector<std::string> debug_lines();

// Empties the ring (tests call it before the action they observe).
void clear_debug_lines();

// The ring keeps at most this many lines; older ones are dropped.
inline constexpr std::size_t kDebugRingCapacity = 4096;

}  // namespace zova

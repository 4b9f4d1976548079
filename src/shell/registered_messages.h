#pragma once
// Registered window messages: a process-wide table that gives every message name a number in
// the range of registered messages (0xC000..0xFFFF), the same number for the same name for the
// life of the process. Messages from other programs arrive by name and are posted to the main
// window under their number. Qt-free.

#include <cstdint>
#include <string>
#include <string_view>

namespace zova::shell {

inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr uint32_t kLastRegisteredMessage = 0xFFFF;

// The number of a message name (registered on first use); 0 when the table is full or the name
// is empty.
uint32_t RegisterWindowMessage(std::string_view name);
// The name of a registered number; empty for any other number.
std::string RegisteredMessageName(uint32_t id);

}  // namespace zova::shell

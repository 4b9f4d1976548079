#pragma once
// Messages exchanged with other programs of the same user over the local socket: the registered
// message name, two numbers and an optional data block (the copy-data block).
//
// Frame on the wire, little-endian: u32 payload length, then u16 name length, name (UTF-8),
// i64 wParam, i64 lParam, u32 data length, data.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zova {

struct LocalMessage {
  std::string name;
  int64_t wparam = 0;
  int64_t lparam = 0;
  std::vector<uint8_t> data;

  bool operator==(const LocalMessage&) const = default;
};

// Peers announce themselves under a window title with this message name (title in the data).
inline constexpr const char* kRegisterPeerMessage = "ZOVA_REGISTER_PEER";
// A copy-data block: wParam the sender, lParam the data kind, data the block.
inline constexpr const char* kCopyDataMessage = "WM_COPYDATA";

// Limits that keep a hostile peer from making us allocate without bound.
inline constexpr uint32_t kMaxMessageName = 256;
inline constexpr uint32_t kMaxMessageData = 64 * 1024;

std::vector<uint8_t> encode_local_message(const LocalMessage& message);

enum class DecodeStatus { complete, need_more, malformed };

// Takes one frame from the front of `buffer` when it is complete (the bytes are removed).
// A malformed frame (too long, bad lengths) leaves `buffer` untouched and returns malformed:
// the connection should be dropped.
DecodeStatus decode_local_message(std::vector<uint8_t>& buffer, LocalMessage& message);

// Messages that only our own input hook may produce; never accepted from another program.
bool is_input_hook_message(const std::string& name);

}  // namespace zova

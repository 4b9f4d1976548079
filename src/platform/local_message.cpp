/*
 * Converts messages to and from length-prefixed frames. The encoder builds one whole frame; the
 * decoder works on a buffer that the caller keeps filling, and takes one frame from its front per
 * call. A caller therefore repeats the call until it no longer returns complete, since one read
 * may bring several frames or part of one.
 */
#include "platform/local_message.h"

#include <string_view>

namespace zova {
namespace {

// The payload bytes present even with an empty name and no data, 22 in all. A 2-byte name with 3
// bytes of data gives a payload of 27 and a frame of 31.
constexpr size_t kFixedPart = 2 + 8 + 8 + 4;  // name length, wParam, lParam, data length

void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t get(const uint8_t* in, int bytes) {
  uint64_t value = 0;
  // The cast comes before the shift because a byte would otherwise be promoted to int, too narrow
  // for shifts up to 56.
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
  return value;
}

}  // namespace

std::vector<uint8_t> encode_local_message(const LocalMessage& message) {
  std::vector<uint8_t> out;
  const size_t payload = kFixedPart + message.name.size() + message.data.size();
  out.reserve(4 + payload);
  put(out, payload, 4);
  put(out, message.name.size(), 2);
  out.insert(out.end(), message.name.begin(), message.name.end());
  put(out, static_cast<uint64_t>(message.wparam), 8);
  put(out, static_cast<uint64_t>(message.lparam), 8);
  put(out, message.data.size(), 4);
  out.insert(out.end(), message.data.begin(), message.data.end());
  return out;
}

DecodeStatus decode_local_message(std::vector<uint8_t>& buffer, LocalMessage& message) {
  if (buffer.size() < 4) return DecodeStatus::need_more;
  const uint64_t payload = get(buffer.data(), 4);
  // Checked before waiting for the rest, so an oversized length is refused at once instead of
  // letting the buffer grow towards it.
  if (payload < kFixedPart || payload > kFixedPart + kMaxMessageName + kMaxMessageData) {
    return DecodeStatus::malformed;
  }
  if (buffer.size() < 4 + payload) return DecodeStatus::need_more;

  const uint8_t* p = buffer.data() + 4;
  const uint64_t name_length = get(p, 2);
  // Once this holds, both numbers and the data length lie inside the payload, so the reads after
  // the name stay within the buffer.
  if (name_length > kMaxMessageName || kFixedPart + name_length > payload) {
    return DecodeStatus::malformed;
  }
  const uint8_t* after_name = p + 2 + name_length;
  const uint64_t data_length = get(after_name + 16, 4);
  if (kFixedPart + name_length + data_length != payload) return DecodeStatus::malformed;

  message.name.assign(reinterpret_cast<const char*>(p + 2), name_length);
  message.wparam = static_cast<int64_t>(get(after_name, 8));
  message.lparam = static_cast<int64_t>(get(after_name + 8, 8));
  message.data.assign(after_name + 20, after_name + 20 + data_length);
  // Must come last: p and after_name point into the buffer, and erasing moves its bytes.
  buffer.erase(buffer.begin(), buffer.begin() + 4 + static_cast<ptrdiff_t>(payload));
  return DecodeStatus::complete;
}

bool is_input_hook_message(const std::string& name) {
  std::string_view n = name;
  return n.starts_with("WM_HOOK_KEY_") || n.starts_with("WM_HOOK_MOU_") ||
         n.starts_with("UWM_MOUSE");
}

}  // namespace zova

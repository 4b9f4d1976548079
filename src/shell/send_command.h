#pragma once
// The arguments of `zova --send NAME WPARAM LPARAM [--as TITLE]`, checked before anything is
// sent: NAME is one of the short names (identifier, update, lighting-control, device-list) or a
// message the running instance accepts; WPARAM is an unsigned and LPARAM a signed 64-bit number,
// decimal or 0x-prefixed hexadecimal. Qt-free.

#include <string>
#include <string_view>
#include <vector>

#include "platform/local_message.h"

namespace zova::shell {

struct SendCommand {
  LocalMessage message;
  std::string peer_title;  // empty: send without registering for replies
};

// Fills `command`, or returns false with a one-line reason in `error`.
bool parse_send_arguments(const std::vector<std::string>& arguments, SendCommand& command,
                          std::string& error);

// A decimal or 0x-prefixed hexadecimal number that fits an unsigned (`is_signed` false, stored
// as its 64 bits) or signed 64-bit value; a leading "-" only when signed. False when it is not a
// number or does not fit.
bool parse_message_number(std::string_view text, bool is_signed, int64_t& value);

}  // namespace zova::shell

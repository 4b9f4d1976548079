/*
 * Turns the words after --send into a checked LocalMessage and an optional reply title.
 * parse_send_arguments first separates the --as title from the three positional words, then checks
 * the name, the two numbers and the title in that order, stopping at the first problem. On failure
 * `command` may already be partly filled, so it is usable only after a true result.
 */
#include "shell/send_command.h"

#include <charconv>
#include <limits>

#include "shell/program_messages.h"

namespace zova::shell {

namespace {

// Any other text passes through unchanged, so full message names work as well; whether the name is
// acceptable is decided later.
std::string full_name(const std::string& name) {
  if (name == "identifier") return kSoftwareIdentifierMessage;
  if (name == "update") return kUpdateNoticeMessage;
  if (name == "lighting-control") return kLightingControlMessage;
  if (name == "device-list") return kDeviceListQueryMessage;
  return name;
}

}  // namespace

bool parse_message_number(std::string_view text, bool is_signed, int64_t& value) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) {
    if (!is_signed) return false;
    text.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" is too short for this branch; it is read as decimal, stops at the "x" and is
  // refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars takes no sign of its own here, so "--5" and "0x-5" are refused.
  if (text.empty() || text.front() == '-' || text.front() == '+') return false;
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // The error code catches overflow and missing digits, the end pointer catches trailing text such
  // as "12a".
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  constexpr uint64_t kSignedMax = std::numeric_limits<int64_t>::max();
  if (!is_signed) {
    // The largest value, 18446744073709551615, is thus stored as -1.
    value = static_cast<int64_t>(magnitude);  // the 64 bits as they stand
    return true;
  }
  if (negative) {
    // The negative range reaches one further than the positive one. For that last magnitude,
    // 9223372036854775808, negating after the cast would overflow, so the minimum is stored
    // directly.
    if (magnitude > kSignedMax + 1) return false;
    value = magnitude == kSignedMax + 1 ? std::numeric_limits<int64_t>::min()
                                        : -static_cast<int64_t>(magnitude);
    return true;
  }
  if (magnitude > kSignedMax) return false;
  value = static_cast<int64_t>(magnitude);
  return true;
}

bool parse_send_arguments(const std::vector<std::string>& arguments, SendCommand& command,
                          std::string& error) {
  std::vector<std::string> plain;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // The option may stand anywhere among the words. The word after it is taken as the title
    // whatever it looks like, and a repeated --as replaces the earlier title.
    if (arguments[i] != "--as") {
      plain.push_back(arguments[i]);
    } else if (i + 1 < arguments.size()) {
      command.peer_title = arguments[++i];
    } else {
      error = "--as needs a title";
      return false;
    }
  }
  if (plain.size() != 3) {
    error = "--send takes NAME WPARAM LPARAM [--as TITLE]";
    return false;
  }
  LocalMessage& message = command.message;
  message.name = full_name(plain[0]);
  if (message.name.size() > kMaxMessageName) {
    error = "message name longer than " + std::to_string(kMaxMessageName) + " bytes";
    return false;
  }
  // Tested before the general list so that these names get their own reason instead of "unknown
  // message name".
  if (is_input_hook_message(message.name)) {
    error = message.name + " is only sent by the program's own input hook";
    return false;
  }
  if (!is_accepted_program_message(message.name)) {
    error = "unknown message name " + plain[0] +
            " (identifier, update, lighting-control, device-list or a full message name)";
    return false;
  }
  if (!parse_message_number(plain[1], false, message.wparam)) {
    error = "WPARAM " + plain[1] + " is not a number from 0 to 18446744073709551615";
    return false;
  }
  if (!parse_message_number(plain[2], true, message.lparam)) {
    error =
        "LPARAM " + plain[2] + " is not a number from -9223372036854775808 to 9223372036854775807";
    return false;
  }
  // Catches an empty title given on purpose: --as "" makes five arguments against three plain
  // ones. Without this the empty title would silently mean sending without replies.
  if (command.peer_title.empty() && arguments.size() > plain.size()) {
    error = "--as needs a title";
    return false;
  }
  if (command.peer_title.size() > kMaxMessageData) {
    error = "title longer than " + std::to_string(kMaxMessageData) + " bytes";
    return false;
  }
  return true;
}

}  // namespace zova::shell

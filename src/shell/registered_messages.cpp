/*
 * Hands out message numbers in order of first registration and looks them up in both directions.
 * One mutex guards the map and the name list, which grow together and never shrink.
 */
#include "shell/registered_messages.h"

#include <map>
#include <mutex>
#include <vector>

namespace zova::shell {

namespace {

struct Table {
  std::mutex mutex;
  std::map<std::string, uint32_t, std::less<>> ids;
  std::vector<std::string> names;  // index = id - kFirstRegisteredMessage
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

uint32_t RegisterWindowMessage(std::string_view name) {
  if (name.empty()) return 0;
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
  // Full once 16384 names exist (0xFFFF - 0xC000 is 16383); a name already known was returned
  // above.
  if (t.names.size() > kLastRegisteredMessage - kFirstRegisteredMessage) return 0;
  const uint32_t id = kFirstRegisteredMessage + static_cast<uint32_t>(t.names.size());
  t.names.emplace_back(name);
  t.ids.emplace(std::string(name), id);
  return id;
}

std::string RegisteredMessageName(uint32_t id) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  // Tested first, since the unsigned subtraction below would wrap.
  if (id < kFirstRegisteredMessage) return {};
  const size_t index = id - kFirstRegisteredMessage;
  return index < t.names.size() ? t.names[index] : std::string();
}

}  // namespace zova::shell

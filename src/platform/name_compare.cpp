/*
 * Compares names byte by byte, folding only A to Z, so the result does not depend on the locale.
 * The index parser builds on the prefix test and then reads the remaining digits.
 */
#include "platform/name_compare.h"

#include <limits>

namespace zova {
namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && EqualsNoCase(name.substr(0, prefix.size()), prefix);
}

std::optional<int> ParseFamilyIndex(std::string_view name, std::string_view prefix) {
  if (!StartsWithNoCase(name, prefix)) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  if (rest.empty()) return std::nullopt;
  long long value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value never gets far past the int range and the long long
    // cannot overflow, however long the run. Leading zeros are accepted: "007" gives 7.
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return static_cast<int>(value);
}

}  // namespace zova

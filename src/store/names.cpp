/*
 * Makes and checks the names used for macros and their files. Comparisons walk UTF-8 text through
 * next_code_point and fold_case; name_taken builds on them to find clashes, which
 * first_free_numbered_name avoids by counting up. Identifiers are formatted from the clock, and
 * g_last_id_ms, guarded by g_id_mutex, keeps them moving forward between calls.
 */
#include "store/names.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace zova::store {
namespace {

// Decodes one UTF-8 code point at text[i] and advances i; malformed bytes decode as themselves.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (extra == 0 || i + extra >= text.size()) {
    ++i;
    return c;
  }
  // The mask drops the length bits of the lead byte. For C3 89, 0xC3 & 0x1F is 3, and (3 << 6) | 9
  // gives 0xC9.
  char32_t cp = c & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    unsigned char cc = static_cast<unsigned char>(text[i + k]);
    if ((cc & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is decoded on its own
      // next.
      ++i;
      return c;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += extra + 1;
  return cp;
}

char32_t fold_case(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  // Must precede the Latin Extended-A branch, whose even-to-odd rule would turn 0x178 into 0x179.
  if (cp == 0x178) return 0xFF;                                     // Ÿ
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;     // Latin-1
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;  // Greek
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;                 // Cyrillic
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;                 // Cyrillic Ѐ..Џ
  if (cp >= 0x100 && cp <= 0x17F && cp != 0x130 && cp != 0x131 && cp != 0x138 && cp != 0x149 &&
      cp != 0x17F) {  // Latin Extended-A
    // In these ranges the uppercase letter is odd (0x139 to 0x13A); in the rest it is even (0x100
    // to 0x101).
    bool odd_upper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if (odd_upper) return (cp % 2 == 1) ? cp + 1 : cp;
    return (cp % 2 == 0) ? cp + 1 : cp;
  }
  return cp;
}

bool is_space_code_point(char32_t cp) {
  return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0xA0 || cp == 0x3000 || cp == 0x2002 ||
         cp == 0x2003 || cp == 0x2009 || cp == 0xFEFF;
}

std::mutex g_id_mutex;
std::int64_t g_last_id_ms = 0;

}  // namespace

std::string format_timestamp_identifier(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  auto ms_since_epoch = duration_cast<milliseconds>(when.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms_since_epoch / 1000);
  int millis = static_cast<int>(ms_since_epoch % 1000);
  // Division truncates toward zero, so times before the epoch need a borrow: -1 ms becomes second
  // -1 and 999 ms.
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%d_%02d_%02d_%02d_%02d_%02d_%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return text;
}

std::string new_timestamp_identifier() {
  using namespace std::chrono;
  std::int64_t now_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  std::int64_t chosen;
  {
    std::lock_guard lock(g_id_mutex);
    // When the clock stands still or goes back, the last value plus one is used: with 1000 stored
    // and 990 now, the result is 1001.
    chosen = now_ms > g_last_id_ms ? now_ms : g_last_id_ms + 1;
    g_last_id_ms = chosen;
  }
  return format_timestamp_identifier(system_clock::time_point(milliseconds(chosen)));
}

bool is_plain_file_stem(std::string_view name) {
  if (name.empty() || name.size() > 200 || name == ".") return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char ch : name) {
    // Without the unsigned cast, UTF-8 bytes above 0x7F could be negative and be refused as
    // control characters.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '/' || ch == '\\' || ch == ':') return false;
  }
  return true;
}

bool names_equal_ignoring_case(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (fold_case(next_code_point(a, i)) != fold_case(next_code_point(b, j))) return false;
  }
  // Both texts must be used up, or "ab" would equal "abc".
  return i == a.size() && j == b.size();
}

bool is_blank_name(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size()) {
    if (!is_space_code_point(next_code_point(name, i))) return false;
  }
  return true;
}

bool name_taken(const std::vector<std::string>& names, std::string_view name, std::ptrdiff_t skip) {
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (static_cast<std::ptrdiff_t>(k) == skip) continue;
    if (names_equal_ignoring_case(names[k], name)) return true;
  }
  return false;
}

std::string first_free_numbered_name(const std::vector<std::string>& names,
                                     std::string_view prefix) {
  // Gaps are filled: with macro_1 and macro_3 taken, the result is macro_2.
  for (int n = 1;; ++n) {
    std::string candidate = std::string(prefix) + std::to_string(n);
    if (!name_taken(names, candidate)) return candidate;
  }
}

std::string base_name_without_extension(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.find_last_of('.');
  // A leading dot is kept as part of the name: ".mac" stays whole, while "b.tar.mac" gives
  // "b.tar".
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  return std::string(file);
}

}  // namespace zova::store

#pragma once
// Identifiers and names of stored profiles and macros.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zova::store {

// Formats a local time as "%d_%02d_%02d_%02d_%02d_%02d_%03d" (year, month, day, hour, minute,
// second, millisecond), for example "2024_03_07_09_05_41_007".
std::string format_timestamp_identifier(std::chrono::system_clock::time_point when);

// A new identifier from the current local time. Identifiers made by this process never repeat:
// a call within the millisecond of the previous one (or after the clock stepped back) takes the
// next millisecond after the last identifier made.
std::string new_timestamp_identifier();

// True when `name` can be used as the stem of a file in a data folder: not empty, at most 200
// bytes, no path separator, no "..", no drive colon, no control character, not "." alone.
bool is_plain_file_stem(std::string_view name);

// Case-insensitive equality of two UTF-8 names (ASCII, Latin-1, Greek and Cyrillic letters).
bool names_equal_ignoring_case(std::string_view a, std::string_view b);

// True when `name` is empty or made only of white space (ASCII, no-break and ideographic space).
bool is_blank_name(std::string_view name);

// True when any of `names` equals `name` ignoring case; `skip` (if valid) is not compared.
bool name_taken(const std::vector<std::string>& names, std::string_view name,
                std::ptrdiff_t skip = -1);

// `prefix` followed by the smallest number from 1 up that gives a name not taken
// (prefix "profile" or "macro_").
std::string first_free_numbered_name(const std::vector<std::string>& names,
                                     std::string_view prefix);

// The file name of a path without its folder and extension ("C:\x\Game.json" -> "Game").
// Both '/' and '\\' count as folder separators.
std::string base_name_without_extension(std::string_view path);

}  // namespace zova::store

#pragma once
// Name comparisons shared by the whole program: control, header and file names are compared
// without regard to ASCII case, and a control family is a prefix followed by a decimal index
// ("DPI_slider_" + n).

#include <optional>
#include <string_view>

namespace zova {

// True when a and b are equal ignoring the case of ASCII letters (other bytes compare exactly).
bool EqualsNoCase(std::string_view a, std::string_view b);

// True when name starts with prefix, ignoring ASCII case.
bool StartsWithNoCase(std::string_view name, std::string_view prefix);

// The index of a family member: name must be prefix (ASCII case ignored) followed by a non-empty
// run of decimal digits and nothing else, and the number must fit in an int. Otherwise nothing:
// "DPI_slider_" , "DPI_slider_x", "DPI_slider_1a", "DPI_slider_-1" are not members.
std::optional<int> ParseFamilyIndex(std::string_view name, std::string_view prefix);

}  // namespace zova

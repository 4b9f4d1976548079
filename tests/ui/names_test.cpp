/*
 * Checks the helpers for control names: comparing them without regard to ASCII case, and reading
 * the number after a family prefix.
 */
#include <gtest/gtest.h>

#include "ui/control_names.h"

namespace zova::ui {
namespace {

TEST(ControlNames, EqualityIgnoresAsciiCaseOnly) {
  EXPECT_TRUE(EqualsNoCase("closebtn", "CloseBtn"));
  EXPECT_TRUE(EqualsNoCase("", ""));
  EXPECT_FALSE(EqualsNoCase("closebtn", "closebtn_"));
  EXPECT_FALSE(EqualsNoCase("key_1", "key_2"));
  EXPECT_FALSE(EqualsNoCase("\xC3\xA4", "\xC3\x84"));  // non-ASCII letters compare exactly
  EXPECT_TRUE(StartsWithNoCase("DPI_slider_3", "dpi_SLIDER_"));
  // A name shorter than the prefix has to give false.
  EXPECT_FALSE(StartsWithNoCase("DPI", "DPI_slider_"));
}

// Everything after the prefix must be digits that fit an int. Leading zeros are allowed, so "007"
// gives 7, and the prefix only counts at the start of the name. The optional keeps index 0 apart
// from no index.
TEST(ControlNames, FamilyIndexNeedsANonEmptyDecimalRest) {
  struct Case {
    const char* name;
    const char* prefix;
    std::optional<int> index;
  } cases[] = {
      {"DPI_slider_0", "DPI_slider_", 0},
      {"dpi_slider_12", "DPI_slider_", 12},
      {"DPI_SLIDER_007", "DPI_slider_", 7},
      {"key_2147483647", "key_", 2147483647},
      {"key_2147483648", "key_", std::nullopt},  // does not fit
      {"DPI_slider_", "DPI_slider_", std::nullopt},
      {"DPI_slider_x", "DPI_slider_", std::nullopt},
      {"DPI_slider_1a", "DPI_slider_", std::nullopt},
      {"DPI_slider_-1", "DPI_slider_", std::nullopt},
      {"DPI_slider_ 1", "DPI_slider_", std::nullopt},
      {"kavor_DPI_slider_1", "DPI_slider_", std::nullopt},
      {"key", "key_", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFamilyIndex(c.name, c.prefix), c.index) << c.name;
}

}  // namespace
}  // namespace zova::ui

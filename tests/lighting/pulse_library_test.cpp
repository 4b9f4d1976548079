// The sound server's client is opened when first needed: a missing or incomplete library gives
// no table (and a debug line), the real one a table whose functions work.

#include "lighting/pulse_library.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/debug_sink.h"

namespace zova::lighting {
namespace {

bool a_debug_line_names(const std::string& text) {
  for (const std::string& line : debug_lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(PulseLibrary, AMissingOrIncompleteLibraryGivesNoTable) {
  const struct {
    const char* client;
    const char* simple;
    const char* named;  // the library a debug line must name
  } cases[] = {
      {"libzova-no-such-client.so.0", kPulseSimpleSoname, "libzova-no-such-client.so.0"},
      {kPulseSoname, "libzova-no-such-simple.so.0", "libzova-no-such-simple.so.0"},
      {"libc.so.6", kPulseSimpleSoname, "libc.so.6 lacks pa_"},  // opens, has none of them
  };
  for (const auto& c : cases) {
    clear_debug_lines();
    EXPECT_FALSE(load_pulse_library(c.client, c.simple).has_value()) << c.client << " " << c.simple;
    EXPECT_TRUE(a_debug_line_names(c.named)) << c.named;
  }
}

TEST(PulseLibrary, TheRealClientsFunctionsWorkThroughTheTable) {
  const PulseLibrary* pulse = pulse_library();
  ASSERT_NE(pulse, nullptr);
  EXPECT_EQ(pulse_library(), pulse);  // opened once
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = 48000;
  spec.channels = 2;
  EXPECT_NE(pulse->sample_spec_valid(&spec), 0);
  spec.channels = 0;  // no channels is no valid format
  EXPECT_EQ(pulse->sample_spec_valid(&spec), 0);
  pa_cvolume volume{};
  ASSERT_NE(pulse->cvolume_set(&volume, 2, PA_VOLUME_NORM), nullptr);
  EXPECT_EQ(volume.channels, 2);
  EXPECT_EQ(volume.values[1], PA_VOLUME_NORM);
}

}  // namespace
}  // namespace zova::lighting

// The headset's audio controls against a PulseAudio server started with pulse_headset.pa: a
// headset sink and source carrying the headset's USB ids, and another microphone without them.
// What the server holds afterwards is read back with pactl. The tests named "Locked" run against
// a server that refuses to load modules.

#include "models/headset/pulse_headset_audio.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace zova::models {
namespace {

constexpr std::uint16_t kVendor = 0x0C76;
constexpr std::uint16_t kProduct = 0x1630;

// The output of a pactl command.
std::string pactl(const std::string& arguments) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pactl " + arguments).c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 256> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) out += chunk.data();
  return out;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The loopback modules loaded now (lines of "pactl list short modules").
std::string loopbacks() {
  std::string lines;
  const std::string all = pactl("list short modules");
  size_t start = 0;
  while (start < all.size()) {
    const size_t end = all.find('\n', start);
    const std::string line = all.substr(start, end - start);
    if (has(line, "module-loopback")) lines += line + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST(PulseHeadsetAudioServer, MicrophoneLevelAndMuteReachTheHeadsetSourceOnly) {
  PulseHeadsetAudio audio(kVendor, kProduct);
  EXPECT_TRUE(audio.microphone_level(0.5f));
  EXPECT_TRUE(audio.last_applied());
  // Half of the normal volume (65536) on every channel of the headset's source.
  EXPECT_TRUE(has(pactl("get-source-volume zova_headset_mic"), "32768 /"));
  EXPECT_FALSE(has(pactl("get-source-volume zova_headset_mic"), "65536 /"));
  EXPECT_TRUE(has(pactl("get-source-volume zova_other_mic"), "65536 /"));

  EXPECT_TRUE(audio.microphone_mute(true));
  EXPECT_TRUE(has(pactl("get-source-mute zova_headset_mic"), "yes"));
  EXPECT_TRUE(has(pactl("get-source-mute zova_other_mic"), "no"));
  EXPECT_TRUE(audio.microphone_mute(false));
  EXPECT_TRUE(has(pactl("get-source-mute zova_headset_mic"), "no"));
}

TEST(PulseHeadsetAudioServer, MonitoringIsALoopbackFromTheHeadsetSourceToItsSink) {
  PulseHeadsetAudio audio(kVendor, kProduct);
  ASSERT_TRUE(loopbacks().empty());
  EXPECT_TRUE(audio.monitoring(true, 0.25f));
  EXPECT_TRUE(audio.last_applied());
  std::string modules = loopbacks();
  EXPECT_TRUE(has(modules, "source=zova_headset_mic sink=zova_headset ")) << modules;
  EXPECT_TRUE(has(pactl("list sink-inputs"), "16384 /"));  // a quarter of 65536

  // A new level changes the stream's volume; the loopback stays the same one.
  EXPECT_TRUE(audio.monitoring(true, 0.75f));
  EXPECT_EQ(loopbacks(), modules);
  EXPECT_TRUE(has(pactl("list sink-inputs"), "49152 /"));

  EXPECT_TRUE(audio.monitoring(false, 0.75f));
  EXPECT_TRUE(loopbacks().empty());
  EXPECT_TRUE(audio.monitoring(false, 0.75f));  // already off: nothing to do
  EXPECT_TRUE(audio.last_applied());
}

TEST(PulseHeadsetAudioServer, AHeadsetTheServerDoesNotKnowChangesNothing) {
  PulseHeadsetAudio other(kVendor, 0x9999);
  EXPECT_TRUE(other.microphone_level(0.1f));
  EXPECT_FALSE(other.last_applied());
  EXPECT_TRUE(other.monitoring(true, 0.5f));
  EXPECT_FALSE(other.last_applied());
  EXPECT_TRUE(loopbacks().empty());
  EXPECT_TRUE(has(pactl("get-source-volume zova_other_mic"), "65536 /"));
}

TEST(PulseHeadsetAudioServer, LockedServerRefusesMonitoring) {
  // The server has the headset but loads no modules: switching monitoring on is refused.
  PulseHeadsetAudio audio(kVendor, kProduct);
  EXPECT_FALSE(audio.monitoring(true, 0.5f));
  EXPECT_FALSE(audio.last_applied());
  EXPECT_TRUE(loopbacks().empty());
  EXPECT_TRUE(audio.monitoring(false, 0.5f));  // off needs nothing loaded
}

}  // namespace
}  // namespace zova::models

/*
 * Checks how a device hook turns keyboard and mouse events into named messages for a target, and
 * whether it swallows a key or passes it on. No system hook is involved: a fake backend exposes
 * the installed sinks through a shared log, and the tests call those sinks directly. Install must
 * therefore come before any event. Results are read from three places: the returned verdict, the
 * messages recorded by the target, and the install and remove state in the log.
 */
#include "input/device_hook.h"

#include <gtest/gtest.h>

#include <memory>

#include "input/fake_hook_backend.h"

namespace zova::input {
namespace {

using testing::BackendLog;
using testing::FakeHookBackend;
using testing::RecordingTarget;

class DeviceHookTest : public ::testing::Test {
 protected:
  // Plays the system's part by calling the sink that Install left in the log. If there is none,
  // the expectation fails and kPassOn is returned, so an empty sink is never called.
  KeyVerdict Key(std::uint32_t message, std::uint32_t vk, std::uint32_t scan, std::uint32_t flags) {
    KeyboardRecord record;
    record.vk_code = vk;
    record.scan_code = scan;
    record.flags = flags;
    EXPECT_TRUE(log.key_sink) << "no keyboard hook installed";
    return log.key_sink ? log.key_sink(message, record) : KeyVerdict::kPassOn;
  }
  // Declared before hook because the fake backend reports into it, even while the hook is being
  // destroyed; members are destroyed in reverse order, so log outlives hook.
  BackendLog log;
  CDeviceHook hook{std::make_unique<FakeHookBackend>(log)};
  RecordingTarget target;
};

TEST_F(DeviceHookTest, SingleKeyModeSendsKeyDownWithRecordAndSwallowsIt) {
  ASSERT_TRUE(hook.Install(0, kModeSingleKey, &target, true, true));
  EXPECT_EQ(Key(kMsgKeyDown, 0x41, 0x1E, 0), KeyVerdict::kSwallow);
  // Stops the test here if nothing was sent, since the lines below index the first message.
  ASSERT_EQ(target.sent.size(), 1u);
  EXPECT_EQ(target.sent[0].name, "WM_HOOK_KEY_SINGLEKEY_MSG");
  EXPECT_EQ(target.sent[0].wparam, kMsgKeyDown);
  EXPECT_EQ(target.sent[0].key.scan_code, 0x1Eu);
  EXPECT_EQ(target.sent[0].key.vk_code, 0x41u);
}

TEST_F(DeviceHookTest, LockKeysAreReportedAndPassedOn) {
  ASSERT_TRUE(hook.Install(0, kModeSingleKey, &target, true, true));
  struct Case {
    std::uint32_t vk;
    std::uint32_t scan;
    std::uint32_t flags;
    KeyVerdict verdict;
  };
  // Scan code 0x45 appears twice with opposite verdicts, so the scan code alone cannot decide:
  // virtual key 0x90 is passed on, while 0x13 is swallowed.
  const Case cases[] = {
      {0x14, 0x3A, 0, KeyVerdict::kPassOn},   // Caps Lock
      {0x90, 0x45, 1, KeyVerdict::kPassOn},   // Num Lock
      {0x91, 0x46, 0, KeyVerdict::kPassOn},   // Scroll Lock
      {0x13, 0x45, 0, KeyVerdict::kSwallow},  // Pause shares Num Lock's scan code
      {0x20, 0x39, 0, KeyVerdict::kSwallow},  // Space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Key(kMsgKeyDown, c.vk, c.scan, c.flags), c.verdict) << "vk " << c.vk;
  }
  EXPECT_EQ(target.sent.size(), std::size(cases));  // every key is still reported
}

TEST_F(DeviceHookTest, RemoveTwiceIsHarmless) {
  ASSERT_TRUE(hook.Install(0, kModeSingleKey, &target, true, true));
  EXPECT_TRUE(hook.Remove());
  EXPECT_FALSE(log.keyboard);
  EXPECT_FALSE(log.mouse);
  // The second call returns false and must not reach the backend again, so the remove count below
  // stays at 1.
  EXPECT_FALSE(hook.Remove());
  EXPECT_EQ(log.keyboard_removes, 1);
  EXPECT_FALSE(hook.keyboard_installed());
}

TEST_F(DeviceHookTest, RecordingReplacesKeyCapture) {
  ASSERT_TRUE(hook.Install(0, kModeSingleKey, &target, true, true));
  ASSERT_TRUE(hook.Install(0, kModeMacro, &target, true, true));
  // The old keyboard hook went before the new one came: one at a time.
  EXPECT_EQ(log.keyboard_installs, 2);
  EXPECT_EQ(log.keyboard_removes, 1);
  Key(kMsgKeyDown, 0x41, 0x1E, 0);
  // Exactly one message, under the macro name, shows that the single-key mode no longer reports
  // the key.
  ASSERT_EQ(target.sent.size(), 1u);
  EXPECT_EQ(target.sent[0].name, "WM_HOOK_KEY_KBMACRO_MSG");
  EXPECT_EQ(hook.mode(), kModeMacro);
}

TEST_F(DeviceHookTest, MouseButtonsInInsertBeforeMode) {
  ASSERT_TRUE(hook.Install(0, kModeMacroPrevious, &target, true, true));
  ASSERT_TRUE(log.mouse_sink);
  MouseRecord record;
  record.x = 100;
  record.y = 200;
  log.mouse_sink(kMsgRButtonDown, record);
  log.mouse_sink(kMsgMouseMove, record);  // not a button: not sent
  ASSERT_EQ(target.sent.size(), 1u);
  EXPECT_EQ(target.sent[0].name, "WM_HOOK_KEY_MSMACROPREVIOUS_MSG");
  EXPECT_EQ(target.sent[0].wparam, kMsgRButtonDown);
  EXPECT_EQ(target.sent[0].mouse.x, 100);
  EXPECT_EQ(target.sent[0].mouse.y, 200);
}

// The mouse sink is called even in this mode, so the silence comes from how the hook treats the
// event, not from a hook that was left out.
TEST_F(DeviceHookTest, MouseIsSilentInKeyCaptureMode) {
  ASSERT_TRUE(hook.Install(0, kModeSingleKey, &target, true, true));
  log.mouse_sink(kMsgLButtonDown, MouseRecord{});
  EXPECT_TRUE(target.sent.empty());
}

// A refused keyboard hook makes the whole Install fail: it returns false and leaves neither hook
// in place.
TEST_F(DeviceHookTest, FailedKeyboardHookInstallsNoMouseHook) {
  log.refuse_keyboard = true;
  EXPECT_FALSE(hook.Install(0, kModeMacro, &target, true, true));
  EXPECT_FALSE(log.mouse);
  EXPECT_FALSE(hook.keyboard_installed());
}

TEST_F(DeviceHookTest, DestroyingTheHookRemovesEverything) {
  {
    // A second hook on the same log. The fixture's own hook is never installed in this test, so
    // the flags checked after the scope can only have been cleared by this one's destructor.
    CDeviceHook scoped(std::make_unique<FakeHookBackend>(log));
    ASSERT_TRUE(scoped.Install(0, kModeMacro, &target, true, true));
  }
  EXPECT_FALSE(log.keyboard);
  EXPECT_FALSE(log.mouse);
}

TEST(HookMessages, EveryModeHasItsMessage) {
  struct Case {
    int mode;
    std::string_view key;
    std::string_view mouse;
  };
  // Each mode with messages is a single bit. Combined bits match nothing, so 3 (1 and 2 together)
  // gives two empty names, as does 64, a single bit without a message. For 256, 512 and 1024 the
  // keyboard lookup returns the MOU names and the mouse lookup returns nothing.
  const Case cases[] = {
      {1, "WM_HOOK_KEY_SINGLEKEY_MSG", ""},
      {2, "WM_HOOK_KEY_HITKEY_MSG", ""},
      {4, "WM_HOOK_KEY_KBMACRO_MSG", "WM_HOOK_KEY_MSMACRO_MSG"},
      {8, "WM_HOOK_KEY_KBMACROPREVIOUS_MSG", "WM_HOOK_KEY_MSMACROPREVIOUS_MSG"},
      {16, "WM_HOOK_KEY_KBMACROLATER_MSG", "WM_HOOK_KEY_MSMACROLATER_MSG"},
      {32, "WM_HOOK_KEY_KBMACROSINGLE_MSG", "WM_HOOK_KEY_MSMACROSINGLE_MSG"},
      {256, "WM_HOOK_MOU_SINGLEKEY_MSG", ""},
      {512, "WM_HOOK_MOU_HITKEY_MSG", ""},
      {1024, "WM_HOOK_MOU_KBMACRO_MSG", ""},
      {3, "", ""},
      {64, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyboard_hook_message(c.mode), c.key) << c.mode;
    EXPECT_EQ(mouse_hook_message(c.mode), c.mouse) << c.mode;
  }
}

}  // namespace
}  // namespace zova::input

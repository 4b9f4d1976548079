// The synchronised-lighting thread over device objects: it animates only the open, flagged
// devices, takes the group's effect from their records, and rests while nobody is flagged.

#include "lighting/sync_light_thread.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "device/catalogue.h"
#include "lighting/fake_time.h"
#include "platform/debug_sink.h"

namespace zova::test {
namespace {

using namespace std::chrono_literals;

// Drives the thread's pass() by hand on a fake clock and reads the result back from the frame
// entries of the devices. A Member is a device whose command channel is merely marked open, and
// flagged or not, with a light record at brightness 4, speed 4 and colour 10/20/30. The tests hand
// the device addresses over once, make a first pass, move the clock and pass again. The last test
// instead runs the thread's body on a real Worker.
struct Member {
  Member(int kind, int leds, int mode, bool flagged) {
    device.set_kind(kind);
    device.set_led_count(leds);
    LightEffectRecord r;
    r[light_record::kMode] = static_cast<std::uint8_t>(mode);
    r[light_record::kBrightness] = 4;
    r[light_record::kSpeed] = 4;
    r[light_record::kRed] = 10;
    r[light_record::kGreen] = 20;
    r[light_record::kBlue] = 30;
    device.SetLightInfo(r);
    device.command_channel().set_open(true);
    device.command_channel().set_synchronised_lighting(flagged);
  }
  // Members are declared after the thread object and so are destroyed before it, while it still
  // has their addresses; no test may call pass() once a Member is gone.
  ~Member() { device.command_channel().set_open(false); }
  CVornixUSBDevice device;
};

TEST(SyncLightThread, RestsWhileNoOpenDeviceIsFlagged) {
  FakeClock clock;
  lighting::SyncLightThread thread(clock);
  // The two devices fail one condition each: the pad is open but not flagged, the headset is
  // flagged but closed below.
  Member pad(kDeviceMousePad, 15, 3, false);
  Member closed(kDeviceHeadset, 13, 3, true);
  closed.device.command_channel().set_open(false);
  thread.set_devices({&pad.device, &closed.device});
  EXPECT_EQ(thread.pass(), lighting::SyncLightThread::kIdleWait);
  // 100 ms is well past a tick, so a pass that animated either device would have left a non-zero
  // entry.
  clock.advance_ms(100);
  thread.pass();
  EXPECT_EQ(pad.device.get_frame_entry(0), 0u);
  EXPECT_EQ(closed.device.get_frame_entry(0), 0u);
}

TEST(SyncLightThread, OnlyAHeadsetFlaggedStillAnimates) {
  FakeClock clock;
  lighting::SyncLightThread thread(clock);
  Member keyboard(kDeviceKeyboard, 170, 6, false);
  Member headset(kDeviceHeadset, 13, 3, true);  // the headset's static
  thread.set_devices({&keyboard.device, &headset.device});
  const auto wait = thread.pass();
  EXPECT_GE(wait, 1ms);
  EXPECT_LE(wait, 16ms);  // until the next tick
  clock.advance_us(lighting::kTickMicros);
  thread.pass();
  // LED 12 is the last of the 13, so the colour must have reached the end of the frame.
  EXPECT_EQ(unpack_frame_entry(headset.device.get_frame_entry(12)), (FrameEntry{10, 20, 30, 255}));
  EXPECT_EQ(keyboard.device.get_frame_entry(0), 0u);
}

TEST(SyncLightThread, EveryFlaggedDeviceGetsTheSameEntry) {
  FakeClock clock;
  lighting::SyncLightThread thread(clock);
  Member keyboard(kDeviceKeyboard, 170, 4, true);  // keyboard spectrum leads the group
  Member mouse(kDeviceMouse, 15, 1, true);
  Member pad(kDeviceMousePad, 15, 1, true);
  thread.set_devices({&keyboard.device, &mouse.device, &pad.device});
  // This pass comes before any time has gone by; the three ticks in the loop then bring the wheel
  // to position 3.
  thread.pass();
  for (int i = 0; i < 3; ++i) {
    clock.advance_us(lighting::kTickMicros);
    thread.pass();
  }
  const FrameEntry third{255, 7, 0, 255};  // wheel position 3
  EXPECT_EQ(unpack_frame_entry(keyboard.device.get_frame_entry(169)), third);
  EXPECT_EQ(unpack_frame_entry(mouse.device.get_frame_entry(14)), third);
  EXPECT_EQ(unpack_frame_entry(pad.device.get_frame_entry(0)), third);
}

TEST(SyncLightThread, WorkerStopsAndWritesItsExitLine) {
  lighting::SyncLightThread thread;
  Worker worker;
  // The debug lines outlive a single test, so they are emptied first and the exit line found below
  // must come from this worker.
  clear_debug_lines();
  ASSERT_TRUE(worker.start(thread.body()));
  EXPECT_TRUE(worker.stop(1000ms));
  const auto lines = debug_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "同步灯光线程设定退出"), lines.end());
}

}  // namespace
}  // namespace zova::test

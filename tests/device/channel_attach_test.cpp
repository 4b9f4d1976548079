// Attaching the command channel to a connection and detaching it, without a window: the open
// flag, the 2.4G mode and chunk size follow the connection; a failed attach leaves the channel
// closed with the mode it had and says why.

#include <gtest/gtest.h>

#include "device/command_channel.h"
#include "sim_device_fixture.h"

namespace zova {
namespace {

class ChannelAttachTest : public test::SimDevices {
 protected:
  void SetUp() override {
    SimDevices::SetUp();
    keyboard_ = sim::make_sim_keyboard();
    ASSERT_TRUE(sim::plug_wired(*bus_, keyboard_));
    ASSERT_TRUE(sim::plug_receiver(*bus_, keyboard_));
  }
  void TearDown() override {
    channel_.detach();
    SimDevices::TearDown();
  }
  sim::SimDevice keyboard_;
  CCommandChannel channel_;
};

TEST_F(ChannelAttachTest, ConnectionSetsOpenFlagModeAndChunk) {
  using Role = CCommandChannel::Role;
  struct Case {
    Role role;
    bool set_mode;
    bool mode_24g;
    uint8_t chunk;
  };
  const Case cases[] = {{Role::kWired, true, false, 56},
                        {Role::kReceiver, true, true, 24},
                        {Role::kWired, true, false, 56},
                        {Role::kReceiver, false, false, 56}};  // mode kept as it was
  for (const Case& c : cases) {
    const std::string p =
        path(c.role == Role::kReceiver ? keyboard_.receiver_name() : keyboard_.wired_name(), 4);
    ASSERT_FALSE(p.empty());
    ASSERT_TRUE(channel_.attach(p, c.role, {.set_mode = c.set_mode}));
    EXPECT_TRUE(channel_.is_open());
    EXPECT_EQ(channel_.is_24g_mode(), c.mode_24g);
    EXPECT_EQ(channel_.chunk_size(), c.chunk);
    EXPECT_EQ(channel_.last_attach_error(), HidOpenError::none);
    // The connection answers.
    EXPECT_EQ(channel_.BeginConfig(), kResultOk);
  }
  channel_.detach();
  EXPECT_FALSE(channel_.is_open());
  EXPECT_FALSE(channel_.wired_interface().is_open());
  EXPECT_FALSE(channel_.receiver_interface().is_open());
  EXPECT_EQ(channel_.BeginConfig(), 0);  // closed: nothing goes out
}

TEST_F(ChannelAttachTest, FailedAttachLeavesTheChannelClosedAndTheModeUnchanged) {
  ASSERT_TRUE(
      channel_.attach(path(keyboard_.receiver_name(), 4), CCommandChannel::Role::kReceiver));
  ASSERT_TRUE(channel_.is_24g_mode());
  // Going to the cable, which is gone.
  const std::string cable = path(keyboard_.wired_name(), 4);
  bus_->unplug(keyboard_.wired_name());
  EXPECT_FALSE(channel_.attach(cable, CCommandChannel::Role::kWired));
  EXPECT_FALSE(channel_.is_open());
  EXPECT_TRUE(channel_.is_24g_mode());
  EXPECT_EQ(channel_.chunk_size(), 24);
  EXPECT_NE(channel_.last_attach_error(), HidOpenError::none);
  EXPECT_FALSE(channel_.attach("", CCommandChannel::Role::kWired));
  EXPECT_EQ(channel_.last_attach_error(), HidOpenError::not_found);
}

}  // namespace
}  // namespace zova

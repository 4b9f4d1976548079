// One HID path seen as discovery, the listing and the update check see it: the identity from the
// path and the opened interface, which then claims its catalogue row.

#include "device/interface_probe.h"

#include <gtest/gtest.h>

#include "sim_device_fixture.h"

namespace zova {
namespace {

class InterfaceProbeTest : public test::SimDevices {
 protected:
  void SetUp() override {
    SimDevices::SetUp();
    keyboard_ = sim::make_sim_keyboard();
    ASSERT_TRUE(sim::plug_wired(*bus_, keyboard_));
  }
  sim::SimDevice keyboard_;
};

TEST_F(InterfaceProbeTest, CommandAndNotificationCollectionsClaimTheirRows) {
  struct Case {
    int collection;
    uint16_t usage_page, usage;
    int row;  // the keyboard's command row and its notification row
  };
  for (const Case& c : {Case{4, 0xFF1C, 0x92, 0}, Case{3, 0x000C, 0x01, 1}}) {
    const std::string p = path(keyboard_.wired_name(), c.collection);
    ASSERT_FALSE(p.empty());
    const InterfaceProbe probe = probe_interface(p);
    EXPECT_TRUE(probe.candidate);
    ASSERT_TRUE(probe.opened);
    EXPECT_EQ(probe.identity.vendor_id, kVendorAt42);
    EXPECT_EQ(probe.identity.product_id, 0x5055);
    EXPECT_EQ(probe.identity.interface_number, 1);
    EXPECT_EQ(probe.identity.collection, c.collection);
    EXPECT_EQ(probe.identity.usage_page, c.usage_page);
    EXPECT_EQ(probe.identity.usage, c.usage);
    std::vector<HidCatalogueRecord> table = hid_catalogue();
    EXPECT_EQ(claim_row(table, probe.identity, p), c.row);
  }
}

TEST_F(InterfaceProbeTest, PathsThatAreNotOursOrAreGone) {
  // Not a catalogue path: not opened unless asked to.
  const std::string foreign = "sim:other#vid_1234&pid_0001&mi_00&col01";
  EXPECT_FALSE(probe_interface(foreign).candidate);
  EXPECT_FALSE(probe_interface(foreign).opened);
  // A catalogue path that is gone: tried, and the reason kept.
  const std::string p = path(keyboard_.wired_name(), 4);
  bus_->unplug(keyboard_.wired_name());
  const InterfaceProbe gone = probe_interface(p);
  EXPECT_TRUE(gone.candidate);
  EXPECT_FALSE(gone.opened);
  EXPECT_NE(gone.error, HidOpenError::none);
}

}  // namespace
}  // namespace zova

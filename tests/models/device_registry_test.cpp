// The registry of device classes: one row per kind, each page element name leads to its kind,
// and the device object made for a kind carries that kind.

#include "models/device_registry.h"

#include <gtest/gtest.h>

#include <set>

namespace zova::models {
namespace {

TEST(DeviceRegistry, EveryKindHasOneRowAndItsDevice) {
  struct Case {
    const char* element;
    int kind;
  };
  const Case cases[] = {{"VornixKeyboardDevice", 1},
                        {"VornixMouseDevice", 2},
                        {"VornixMousePadDevice", 3},
                        {"VornixRI6533Device", 7}};
  std::set<int> kinds;
  for (const DeviceClassRow& row : device_classes()) EXPECT_TRUE(kinds.insert(row.kind).second);
  EXPECT_EQ(kinds.size(), std::size(cases));
  for (const Case& c : cases) {
    EXPECT_EQ(device_kind_of_element(c.element), c.kind) << c.element;
    std::unique_ptr<CVornixUSBDevice> device = make_device(c.kind);
    ASSERT_NE(device, nullptr) << c.kind;
    EXPECT_EQ(device->kind(), c.kind);
  }
}

TEST(DeviceRegistry, OtherNamesAndKinds) {
  EXPECT_EQ(device_kind_of_element("vornixkeyboarddevice"), 1);  // case ignored
  EXPECT_EQ(device_kind_of_element("VornixUSBDevice"), 0);
  EXPECT_EQ(device_kind_of_element(""), 0);
  EXPECT_EQ(make_device(0), nullptr);
  EXPECT_EQ(make_device(9), nullptr);  // the receiver types are no kinds of their own
}

}  // namespace
}  // namespace zova::models

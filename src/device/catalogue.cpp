/*
 * Holds the constant device tables and the linear searches over them. A path's four numbers are
 * first screened with find_candidate; once the interface is open and its usage known, claim_row
 * marks a row in a caller's own copy of the catalogue and release_row frees it again. Searches
 * return row positions, and the catalogue's partner column stores them too, so row order is part
 * of the data. The functions that change a table take no lock, so callers sharing a copy must
 * serialise access themselves.
 */
#include "device/catalogue.h"

namespace zova {

namespace {

// The arguments follow the table's columns, not the record's field order. The present flag and
// path keep their defaults, so a fresh copy of the catalogue has every row free to claim.
HidCatalogueRecord row(uint16_t vid, uint16_t pid, uint16_t interface_number, uint16_t collection,
                       uint16_t type, uint16_t role, uint16_t usage_page, uint16_t usage,
                       uint16_t switchable, uint16_t partner) {
  HidCatalogueRecord r;
  r.vendor_id = vid;
  r.product_id = pid;
  r.interface_number = interface_number;
  r.collection = collection;
  r.type = type;
  r.role = role;
  r.usage_page = usage_page;
  r.usage = usage;
  r.switchable = switchable;
  r.partner = partner;
  return r;
}

// Leaves out type, role and the run-time fields, so a claimed row still matches; claim_row checks
// for that itself.
bool same_identity(const HidCatalogueRecord& r, const HidInterfaceIdentity& id) {
  return r.vendor_id == id.vendor_id && r.product_id == id.product_id &&
         r.collection == id.collection && r.interface_number == id.interface_number &&
         r.usage_page == id.usage_page && r.usage == id.usage;
}

constexpr const char* kTabLayout = "XML\\CustomControlXML\\DeviceOption.xml";
constexpr const char* kTabHeader = "tab_header_device";
constexpr const char* kPowerSwitch = "device_power_switch";

}  // namespace

// The partner column counts rows from 0: wired keyboard rows 0 and 1 point to receiver rows 2 and
// 3, and those point back. Inserting or moving a row means renumbering it, and kHidCatalogueRows
// must be kept in step by hand. Partner 0 is also a real row, so read it only where the switch
// column is 1.
const std::vector<HidCatalogueRecord>& hid_catalogue() {
  static const std::vector<HidCatalogueRecord> table = {
      // vendor, product, interface, collection, type, role, usage page, usage, switch, partner
      row(kVendorAt42, 0x5055, 1, 4, kDeviceKeyboard, kRolePrimary, 0xFF1C, 0x92, 1, 2),
      row(kVendorAt42, 0x5055, 1, 3, kDeviceKeyboard, kRoleSecondary, 0x000C, 0x01, 1, 3),
      row(kVendorAt42, 0x50EC, 1, 4, kDeviceKeyboardReceiver, kRolePrimary, 0xFF1C, 0x92, 1, 0),
      row(kVendorAt42, 0x50EC, 1, 3, kDeviceKeyboardReceiver, kRoleSecondary, 0x000C, 0x01, 1, 1),
      row(kVendorAt42, 0x50EF, 1, 4, kDeviceMouse, kRolePrimary, 0xFF1C, 0x92, 1, 6),
      row(kVendorAt42, 0x50EF, 1, 3, kDeviceMouse, kRoleSecondary, 0x000C, 0x01, 1, 7),
      row(kVendorAt42, 0x221D, 1, 4, kDeviceMouseReceiver, kRolePrimary, 0xFF1C, 0x92, 1, 4),
      row(kVendorAt42, 0x221D, 1, 3, kDeviceMouseReceiver, kRoleSecondary, 0x000C, 0x01, 1, 5),
      row(kVendorAt42, 0x1004, 1, 4, kDeviceMousePad, kRolePrimary, 0xFF1C, 0x92, 0, 0),
      row(kVendorAt42, 0x1004, 1, 3, kDeviceMousePad, kRoleSecondary, 0x000C, 0x01, 0, 0),
      row(kVendorHeadset, 0x1630, 3, 0, kDeviceHeadset, kRolePrimary, 0x000C, 0x01, 0, 0),
  };
  return table;
}

// Lists only wired, primary interfaces. The model index is not the row position: the mouse is row
// 0 with index 1, the keyboard row 1 with index 0.
const std::array<DeviceKindRow, kDeviceKindRows>& device_kind_table() {
  static const std::array<DeviceKindRow, kDeviceKindRows> table = {{
      {kTabLayout, kTabHeader, kPowerSwitch, "mouse", 1, kVendorAt42, 0x50EF, kDeviceMouse,
       kRolePrimary},
      {kTabLayout, kTabHeader, kPowerSwitch, "keyboard", 0, kVendorAt42, 0x5055, kDeviceKeyboard,
       kRolePrimary},
      {kTabLayout, kTabHeader, kPowerSwitch, "MousePad", 2, kVendorAt42, 0x1004, kDeviceMousePad,
       kRolePrimary},
      {kTabLayout, kTabHeader, kPowerSwitch, "HD", 3, kVendorHeadset, 0x1630, kDeviceHeadset,
       kRolePrimary},
  }};
  return table;
}

// Rows pair with device_kind_table by position alone, so both tables must be reordered together.
// Row 1, the keyboard, has 170 LEDs and 170 keys.
const std::array<DevicePageRow, kDeviceKindRows>& device_page_table() {
  static const std::array<DevicePageRow, kDeviceKindRows> table = {{
      {15, 11, 1, -1, "XML\\DeviceXml\\mousedevice.xml", "kavor_light"},
      {170, 170, 0, -1, "XML\\DeviceXml\\keyboarddevice.xml", "kavor_light"},
      {15, 0, 0, -1, "XML\\DeviceXml\\mousepaddevice.xml", "kavor_light"},
      {13, 0, 0, -1, "XML\\DeviceXml\\ri6533device.xml", "kavor_light"},
  }};
  return table;
}

const std::array<UpdateTargetRow, 4>& update_target_table() {
  static const std::array<UpdateTargetRow, 4> table = {{
      {1, 1, 0, "KAVOR", "RB40T01C", "MS", "MS", ""},
      {1, 1, 0, "KAVOR", "RB40T02C", "ZA42 ZUZOZURE", "ZA42 ZUZOZURE", ""},
      {2, 1, 0, "KAVOR", "RB40T03C_1", "Q60", "Q60", ""},
      {0, 1, 0, "KAVOR", "ALL", "Gaming device", "AP", "V0100"},
  }};
  return table;
}

// Usage page and usage are left out because they are known only after opening, so a hit is not yet
// a full match. Collection comes before interface here, the reverse of row(), and swapped
// arguments would still compile.
bool find_candidate(uint16_t vendor_id, uint16_t product_id, uint16_t collection,
                    uint16_t interface_number) {
  for (const HidCatalogueRecord& r : hid_catalogue()) {
    if (r.vendor_id == vendor_id && r.product_id == product_id && r.collection == collection &&
        r.interface_number == interface_number) {
      return true;
    }
  }
  return false;
}

// For example, product 0x50EC with the keyboard receiver type and the secondary role gives row 3.
int find_interface_row(uint16_t vendor_id, uint16_t product_id, uint16_t type, uint16_t role) {
  const auto& table = hid_catalogue();
  for (size_t i = 0; i < table.size(); ++i) {
    const HidCatalogueRecord& r = table[i];
    if (r.vendor_id == vendor_id && r.product_id == product_id && r.type == type &&
        r.role == role) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A receiver gives -1 even in its primary role. Going through its partner works: the mouse
// receiver's catalogue row 6 points to row 4, whose values find kind row 0.
int find_kind_row(uint16_t vendor_id, uint16_t product_id, uint16_t type, uint16_t role) {
  const auto& table = device_kind_table();
  for (size_t i = 0; i < table.size(); ++i) {
    const DeviceKindRow& r = table[i];
    if (r.vendor_id == vendor_id && r.product_id == product_id && r.type == type &&
        r.role == role) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int find_matching_row(const std::vector<HidCatalogueRecord>& table,
                      const HidInterfaceIdentity& id) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (same_identity(table[i], id)) return static_cast<int>(i);
  }
  return -1;
}

int claim_row(std::vector<HidCatalogueRecord>& table, const HidInterfaceIdentity& id,
              std::string_view path) {
  for (size_t i = 0; i < table.size(); ++i) {
    HidCatalogueRecord& r = table[i];
    // Both run-time fields must be clear. The catalogue has one row per identity, so a second
    // identical device gets -1 until the first is released.
    if (!same_identity(r, id) || r.present != 0 || !r.device_path.empty()) continue;
    r.present = 1;
    r.device_path.assign(path);
    return static_cast<int>(i);
  }
  return -1;
}

void release_row(std::vector<HidCatalogueRecord>& table, int row) {
  // Accepts the -1 of a failed claim, and the sign test must come before the cast. The row is
  // reset rather than erased, which keeps other row numbers and partners valid.
  if (row < 0 || static_cast<size_t>(row) >= table.size()) return;
  table[static_cast<size_t>(row)].present = 0;
  table[static_cast<size_t>(row)].device_path.clear();
}

uint16_t kind_of_type(uint16_t type) {
  switch (type) {
    case kDeviceKeyboard:
    case kDeviceKeyboardReceiver:
      return kDeviceKeyboard;
    case kDeviceMouse:
    case kDeviceMouseReceiver:
      return kDeviceMouse;
    case kDeviceMousePad:
      return kDeviceMousePad;
    case kDeviceHeadset:
      return kDeviceHeadset;
    // Codes without a case, such as 4, 5 and 8, end here, so a new device type must be added
    // above.
    default:
      return kDeviceNone;
  }
}

bool is_receiver_type(uint16_t type) {
  // Keep in step with the receiver cases in kind_of_type.
  return type == kDeviceKeyboardReceiver || type == kDeviceMouseReceiver;
}

const char* device_type_description(uint16_t type) {
  switch (type) {
    case kDeviceKeyboard:
      return "keyboard";
    case kDeviceKeyboardReceiver:
      return "keyboard (2.4G receiver)";
    case kDeviceMouse:
      return "mouse";
    case kDeviceMouseReceiver:
      return "mouse (2.4G receiver)";
    case kDeviceMousePad:
      return "mouse pad";
    case kDeviceHeadset:
      return "headset";
    default:
      return "unknown";
  }
}

}  // namespace zova

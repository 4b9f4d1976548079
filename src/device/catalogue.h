#pragma once
// The fixed tables that name every device the suite supports: the HID catalogue (which
// interfaces of which USB devices are ours and what they are), the device kinds (one per device
// page), the device pages (layout, key and LED counts) and the update targets. Qt-free.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zova {

// Device types: the codes of the HID catalogue, the kind table and the device objects. A device
// object's kind is one of 1, 2, 3 and 7 (kind_of_type), or kDeviceNone for the bare base object.
enum DeviceType : uint16_t {
  kDeviceNone = 0,
  kDeviceKeyboard = 1,
  kDeviceMouse = 2,
  kDeviceMousePad = 3,
  kDeviceMouseReceiver = 6,
  kDeviceHeadset = 7,
  kDeviceKeyboardReceiver = 9,
};

inline constexpr uint16_t kRolePrimary = 0;       // the interface the device page is built on
inline constexpr uint16_t kRoleSecondary = 0xFF;  // the notification interface

inline constexpr uint16_t kVendorAt42 = 0x320F;
inline constexpr uint16_t kVendorHeadset = 0x0C76;

// One HID interface of interest. The last three fields change at run time in the main window's
// copy of the catalogue.
struct HidCatalogueRecord {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t interface_number = 0;  // as after "&mi_" in a device path
  uint16_t collection = 0;        // as after "&col" in a device path, 0 when absent
  uint16_t type = 0;
  uint16_t role = 0;
  uint16_t present = 0;
  uint16_t usage_page = 0;
  uint16_t usage = 0;
  uint16_t switchable = 0;  // exists both wired and through a 2.4G receiver
  uint16_t partner = 0;     // row of the same interface on the other connection
  std::string device_path;
};

struct DeviceKindRow {
  const char* tab_layout;
  const char* tab_header_control;
  const char* power_switch_control;
  const char* kind_name;  // also the per-kind data folder
  int model_index;
  uint16_t vendor_id;
  uint16_t product_id;
  uint16_t type;
  uint16_t role;
};

struct DevicePageRow {
  int led_count;
  int key_count;
  int power_status;  // 1: the device reports power and wireless status
  int logo_led;      // -1: none
  const char* page_layout;
  const char* light_list_name;
};

struct UpdateTargetRow {
  int number;
  int flag;
  int present;
  const char* vendor;
  const char* model_code;
  const char* name;
  const char* second_name;
  const char* version;
};

inline constexpr size_t kHidCatalogueRows = 11;
inline constexpr size_t kDeviceKindRows = 4;

// The tables, process-wide constants.
const std::vector<HidCatalogueRecord>& hid_catalogue();
const std::array<DeviceKindRow, kDeviceKindRows>& device_kind_table();
const std::array<DevicePageRow, kDeviceKindRows>& device_page_table();
const std::array<UpdateTargetRow, 4>& update_target_table();

// True when some catalogue row has these four values (checked on a path before opening).
bool find_candidate(uint16_t vendor_id, uint16_t product_id, uint16_t collection,
                    uint16_t interface_number);
// First catalogue row with these four values, or -1.
int find_interface_row(uint16_t vendor_id, uint16_t product_id, uint16_t type, uint16_t role);
// First device-kind row with these four values, or -1 (secondary interfaces have none).
int find_kind_row(uint16_t vendor_id, uint16_t product_id, uint16_t type, uint16_t role);

// The identity of an interface as discovery sees it: path fields plus what the opened interface
// reported (attributes and the collection's usage).
struct HidInterfaceIdentity {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t interface_number = 0;
  uint16_t collection = 0;
  uint16_t usage_page = 0;
  uint16_t usage = 0;
};

// First row of `table` whose six identity values equal `id`, or -1.
int find_matching_row(const std::vector<HidCatalogueRecord>& table, const HidInterfaceIdentity& id);
// The claim rule: the first row with the same six values that is not present and has an empty
// path gets present = 1 and the path. Returns its index, or -1 when every such row is taken.
int claim_row(std::vector<HidCatalogueRecord>& table, const HidInterfaceIdentity& id,
              std::string_view path);
// Frees a claimed row (the interface went away).
void release_row(std::vector<HidCatalogueRecord>& table, int row);

// Types 1 and 9 are keyboards, 2 and 6 mice, 3 the mouse pad, 7 the headset: the device kind
// (1, 2, 3 or 7) that owns a type, 0 for an unknown type.
uint16_t kind_of_type(uint16_t type);
// Types 9 and 6: the keyboard or mouse reached through its 2.4G receiver.
bool is_receiver_type(uint16_t type);
// "keyboard", "keyboard (2.4G receiver)", "mouse", ... for listings; "unknown" otherwise.
const char* device_type_description(uint16_t type);

}  // namespace zova

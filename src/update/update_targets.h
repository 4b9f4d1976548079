#pragma once
// The update targets: the identity of every device kind with firmware and of the application
// as the update server knows them, and how the present versions fill them in.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zova {

struct UpdateTarget {
  int32_t number = 0;    // non-zero: versions in hexadecimal; 0 (the application): decimal
  int32_t flag = 1;      // -1 for a device reached through its receiver
  uint32_t present = 0;  // installed version; 0: not on this machine, no row
  std::string vendor;
  std::string model_code;
  std::string name;
  std::string second_name;  // the name shown in the list
  std::string version;      // shown as the installed version of a decimal row before its check
};

// Rows of the table, in order.
inline constexpr int kUpdateRowMouse = 0;
inline constexpr int kUpdateRowKeyboard = 1;
inline constexpr int kUpdateRowMousePad = 2;
inline constexpr int kUpdateRowApplication = 3;
inline constexpr int kUpdateRowCount = 4;

// A fresh copy of the catalogue's update-target table (Present 0 everywhere).
std::vector<UpdateTarget> fresh_update_targets();

// One device as the main window sees it: which update row its kind has, whether its command
// channel is open, whether that channel goes through the 2.4G receiver, and the version number
// from the HID attributes of the interface in use (the receiver's when through the receiver).
struct PresentDevice {
  int kind_row = -1;  // kUpdateRowMouse, kUpdateRowKeyboard or kUpdateRowMousePad
  uint16_t version = 0;
  bool channel_open = false;
  bool via_receiver = false;
  bool linked = false;  // through the receiver: a device answers behind it
};

// Fills Present (and Flag -1 for linked receiver devices) of the table's rows from the devices,
// and the application row's Present and shown version from `application_version`. Returns all
// rows; the caller lists only those with Present != 0.
std::vector<UpdateTarget> fill_update_targets(const std::vector<PresentDevice>& devices,
                                              uint32_t application_version);

// The rows with Present != 0, in table order.
std::vector<UpdateTarget> present_targets(const std::vector<UpdateTarget>& rows);

// "1.0.2" -> 102: every "." removed, then read as a decimal number (0 when none is there).
uint32_t dotted_version_number(std::string_view text);

// This build's version in that form.
uint32_t installed_application_version();

// How a decimal version number is shown: 102 -> "V102".
std::string decimal_version_text(uint32_t version);

// This build's version as the About window, the update list and `zova --version` show it.
std::string installed_application_version_text();

// Vendor, Number, Model code, Name and Flag joined by "_", the numbers in decimal.
std::string application_key(const UpdateTarget& row);

// "app_key=<key>&version=<Present>" (hexadecimal for rows with a Number, else decimal),
// followed by its terminating zero byte, which is counted in the body's length.
std::string update_request_body(const UpdateTarget& row);

}  // namespace zova

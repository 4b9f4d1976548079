/*
 * Builds the rows sent to the update server and turns versions into the forms it and the list use.
 * A fresh copy of the catalogue table is filled from the present devices and the application
 * version, then rows with version 0 are dropped. Each remaining row yields its key and request
 * body.
 */
#include "update/update_targets.h"

#include <cctype>
#include <cstdio>

#include "device/catalogue.h"

#ifndef ZOVA_VERSION
// This fallback reads as 0, and present_targets drops a row whose version is 0.
#define ZOVA_VERSION "0.0.0"
#endif

namespace zova {

std::vector<UpdateTarget> fresh_update_targets() {
  std::vector<UpdateTarget> rows;
  for (const UpdateTargetRow& source : update_target_table()) {
    UpdateTarget row;
    row.number = source.number;
    row.flag = source.flag;
    row.present = static_cast<uint32_t>(source.present);
    row.vendor = source.vendor;
    row.model_code = source.model_code;
    row.name = source.name;
    row.second_name = source.second_name;
    row.version = source.version;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<UpdateTarget> fill_update_targets(const std::vector<PresentDevice>& devices,
                                              uint32_t application_version) {
  std::vector<UpdateTarget> rows = fresh_update_targets();
  for (const PresentDevice& device : devices) {
    // The upper bound keeps a device from overwriting the application row, which is filled
    // separately below.
    if (device.kind_row < 0 || device.kind_row >= kUpdateRowApplication) continue;
    if (!device.channel_open) continue;
    UpdateTarget& row = rows[static_cast<size_t>(device.kind_row)];
    if (!device.via_receiver) {
      // Wired devices overwrite without a check and set the flag back to 1, so wired wins
      // whichever comes first in the list.
      row.present = device.version;
      row.flag = 1;
    } else if (device.linked) {
      // A wired device of the same kind wins over the receiver.
      if (row.present != 0 && row.flag != -1) continue;
      row.present = device.version;
      row.flag = -1;
    }
  }
  // The table's version text is a placeholder: the row shows the version that is running.
  rows[kUpdateRowApplication].present = application_version;
  rows[kUpdateRowApplication].version = decimal_version_text(application_version);
  return rows;
}

std::vector<UpdateTarget> present_targets(const std::vector<UpdateTarget>& rows) {
  std::vector<UpdateTarget> listed;
  for (const UpdateTarget& row : rows) {
    if (row.present != 0) listed.push_back(row);
  }
  return listed;
}

uint32_t dotted_version_number(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    // Dots are skipped and digits appended: "1.0.2" goes 1, 10, 102. Any other character ends the
    // number, so "1.2-x" gives 12.
    if (c == '.') continue;
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit value cannot wrap; a number beyond 32 bits gives 0.
    if (value > 0xFFFFFFFFull) return 0;
  }
  return static_cast<uint32_t>(value);
}

uint32_t installed_application_version() {
  return dotted_version_number(ZOVA_VERSION);
}

std::string decimal_version_text(uint32_t version) {
  return "V" + std::to_string(version);
}

std::string installed_application_version_text() {
  return decimal_version_text(installed_application_version());
}

std::string application_key(const UpdateTarget& row) {
  return row.vendor + "_" + std::to_string(row.number) + "_" + row.model_code + "_" + row.name +
         "_" + std::to_string(row.flag);
}

std::string update_request_body(const UpdateTarget& row) {
  char version[16];
  // A present value of 258 is sent as "102" for a device row and as "258" for the application. Ten
  // digits at most fit the buffer.
  std::snprintf(version, sizeof version, row.number != 0 ? "%x" : "%u", row.present);
  std::string body = "app_key=" + application_key(row) + "&version=" + version;
  // Appended explicitly because size() does not count a std::string's own terminator.
  body.push_back('\0');
  return body;
}

}  // namespace zova

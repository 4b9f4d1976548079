#pragma once
// The main window's copy of the HID catalogue. The discovery thread claims and releases rows;
// the user-interface thread reads them in its arrival and loss handlers and in the connection
// switch. Every access goes through one lock, so both sides see whole rows.

#include <mutex>
#include <string>
#include <vector>

#include "device/catalogue.h"

namespace zova {

class DeviceTable {
 public:
  DeviceTable();

  size_t size() const;
  HidCatalogueRecord row(int index) const;
  std::vector<HidCatalogueRecord> snapshot() const;

  // True when every row is present or has a path (nothing left to look for).
  bool complete() const;
  // The claim rule: first free row with the interface's six identity values; -1 when none.
  int claim(const HidInterfaceIdentity& identity, const std::string& path);
  void release(int index);
  // Rows currently claimed, with their paths.
  std::vector<std::pair<int, std::string>> present_rows() const;

 private:
  mutable std::mutex mutex_;
  std::vector<HidCatalogueRecord> rows_;
};

}  // namespace zova

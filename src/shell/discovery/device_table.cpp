/*
 * Guards the catalogue rows with one mutex and hands out copies, so no caller holds a reference
 * into the table. The lock covers a single call: a row may change between two of them. As
 * std::mutex is not recursive, a method here must not call another while it holds the lock.
 */
#include "shell/discovery/device_table.h"

namespace zova {

DeviceTable::DeviceTable() : rows_(hid_catalogue()) {}

size_t DeviceTable::size() const {
  std::lock_guard lock(mutex_);
  return rows_.size();
}

HidCatalogueRecord DeviceTable::row(int index) const {
  std::lock_guard lock(mutex_);
  // An index out of range, such as the -1 of a failed claim, gives a default record.
  if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return {};
  return rows_[static_cast<size_t>(index)];
}

std::vector<HidCatalogueRecord> DeviceTable::snapshot() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

bool DeviceTable::complete() const {
  std::lock_guard lock(mutex_);
  for (const HidCatalogueRecord& r : rows_) {
    if (!r.present && r.device_path.empty()) return false;
  }
  return true;
}

int DeviceTable::claim(const HidInterfaceIdentity& identity, const std::string& path) {
  std::lock_guard lock(mutex_);
  return claim_row(rows_, identity, path);
}

void DeviceTable::release(int index) {
  std::lock_guard lock(mutex_);
  release_row(rows_, index);
}

std::vector<std::pair<int, std::string>> DeviceTable::present_rows() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<int, std::string>> rows;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].present) rows.emplace_back(static_cast<int>(i), rows_[i].device_path);
  }
  return rows;
}

}  // namespace zova

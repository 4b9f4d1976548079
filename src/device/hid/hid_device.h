#pragma once
// CHidDevice: one HID interface (a top-level collection). The same object serves as a list of
// interface paths produced by an enumeration and as one open interface.
//
// Result conventions: read_report/write_report return 1 on success and 0 otherwise; the other
// operations return bool. Nothing is logged here.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/hid/hid_backend.h"
#include "device/hid/hid_node.h"
#include "device/hid/report_descriptor.h"

namespace zova {

struct HidCaps {
  uint16_t usage = 0;
  uint16_t usage_page = 0;
  uint16_t input_report_byte_length = 0;
  uint16_t output_report_byte_length = 0;
  uint16_t feature_report_byte_length = 0;
  uint16_t number_input_button_caps = 0;
  uint16_t number_input_value_caps = 0;
  uint16_t number_output_button_caps = 0;
  uint16_t number_output_value_caps = 0;
  uint16_t number_feature_button_caps = 0;
  uint16_t number_feature_value_caps = 0;
};

// One decoded input item: a button cap or one usage of a value cap.
struct HidDataItem {
  bool is_button = false;
  uint16_t usage_page = 0;
  int32_t status = 0;  // 0: success
  uint8_t report_id = 0;
  bool is_set = false;
  // button data
  uint16_t usage_min = 0;
  uint16_t usage_max = 0;
  uint32_t max_usage_count = 0;
  std::vector<uint16_t> usages;  // max_usage_count entries; a 0 ends the list
  // value data
  uint16_t usage = 0;
  uint32_t raw_value = 0;
  int32_t scaled_value = 0;
};

class CHidDevice {
 public:
  CHidDevice() = default;
  ~CHidDevice();
  CHidDevice(const CHidDevice&) = delete;
  CHidDevice& operator=(const CHidDevice&) = delete;

  // --- path list ---
  bool enumerate();
  // The path at the cursor (then advances), or nullptr when the list is empty or exhausted.
  const std::string* next_path();
  void free_paths();
  size_t path_count() const { return paths_.size(); }

  // --- one open interface ---
  bool open(std::string_view path, bool read_access, bool write_access, bool overlapped,
            bool exclusive);
  // Wakes a pending read and write, then closes. Safe on a closed object and from another
  // thread than the one reading; the abort stays in force until the next open.
  void close();
  bool is_open() const;
  // Why the last open failed (none after a successful open).
  HidOpenError last_open_error() const { return last_open_error_; }

  // `milliseconds` may be kHidInfinite. Reports carry the report id in byte 0 (0 when the
  // interface has no ids). Reads take the reports of this collection's ids from this open's own
  // queue, which the interface's reader fills continuously (the oldest goes when it is full).
  // Writes wait at most `milliseconds` for the report to leave, even when the kernel call
  // blocks longer; close() wakes both at once.
  int read_report(uint8_t* buffer, uint32_t length, uint32_t* byte_count, int milliseconds);
  int write_report(const uint8_t* buffer, uint32_t length, uint32_t* byte_count, int milliseconds);
  bool unpack_input(const uint8_t* report, uint32_t length);
  // The headset's lights: an output report of its own length (a shorter one is zero-padded). It
  // takes the interrupt pipe like any write, with the same bounded wait.
  bool set_output_report(const uint8_t* buffer, uint32_t length,
                         int milliseconds = kSetOutputReportTimeoutMs);
  static constexpr int kSetOutputReportTimeoutMs = 1000;
  // Output reports in order as one batch, waiting at most `milliseconds` for all of them; the
  // first that fails (or is not one of this collection's) ends it. Returns how many went out.
  size_t set_output_reports(std::span<const std::span<const uint8_t>> reports, int milliseconds);
  // The same batch handed to the interface's writer without waiting; the caller ends it (null
  // when the interface is closed or not writable). Reports after one the collection does not know
  // are not in it.
  std::unique_ptr<HidWriteBatch> post_output_reports(
      std::span<const std::span<const uint8_t>> reports);

  // Reports of the interface whose id belongs to none of its collections, dropped (0 when
  // closed); reports this open's queue dropped because it was full.
  uint64_t unrouted_reports() const;
  uint64_t overflowed_reports() const;

  const std::string& device_path() const { return device_path_; }
  const HidCaps& caps() const { return caps_; }
  const HidAttributes& attributes() const { return attributes_; }
  const std::vector<HidDataItem>& input_items() const { return input_items_; }
  uint32_t interface_number() const { return interface_number_; }
  uint32_t collection_number() const { return collection_number_; }
  // The parsed top-level collection of the open interface (nullptr when never opened).
  const hid::TopLevelCollection* collection() const;

  // --- path field helpers: hexadecimal after the marker, case-insensitive, low 16 bits, 0 when
  // the marker is absent ---
  static uint16_t path_vendor_id(std::string_view path);   // "vid_"
  static uint16_t path_product_id(std::string_view path);  // "pid_"
  static uint16_t path_interface(std::string_view path);   // "&mi_"
  static uint16_t path_collection(std::string_view path);  // "&col"

 private:
  // Implementation state; the implementation may add members here.
  std::vector<std::string> paths_;
  size_t cursor_ = 0;
  bool read_access_ = false;
  bool write_access_ = false;
  bool overlapped_ = false;
  bool exclusive_ = false;
  mutable std::mutex connection_mutex_;
  std::string device_path_;
  HidCaps caps_;
  HidAttributes attributes_;
  std::vector<HidDataItem> input_items_;
  uint32_t interface_number_ = 0;
  uint32_t collection_number_ = 0;
  HidOpenError last_open_error_ = HidOpenError::none;

  // What one open holds; shared with a thread that reads while another closes.
  struct OpenState;
  std::shared_ptr<OpenState> state_;  // null when closed; guarded by connection_mutex_
  // The parse of the last opened interface; kept after close so a late reader never sees it go.
  std::shared_ptr<const hid::ReportDescriptor> descriptor_;
  size_t collection_index_ = 0;
  std::shared_ptr<OpenState> snapshot() const;
  void drop_connection();
};

}  // namespace zova

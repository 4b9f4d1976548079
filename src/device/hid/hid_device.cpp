#include "device/hid/hid_device.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace zova {

namespace {

// Bounds on what one interface may make us allocate for decoded input items.
constexpr size_t kMaxInputItems = 8192;
constexpr uint32_t kMaxUsageListLength = 4096;

// Uses the first occurrence of the marker and stops at the first character that is not a hex
// digit: "&mi_02&col01" with "&mi_" gives 2. A marker with no digits after it gives 0, the same as
// no marker.
uint16_t path_field(std::string_view path, std::string_view marker) {
  if (path.size() < marker.size()) return 0;
  for (size_t i = 0; i + marker.size() <= path.size(); ++i) {
    bool match = true;
    for (size_t k = 0; k < marker.size(); ++k) {
      // The character functions are undefined for negative values, hence the conversion to
      // unsigned char.
      const auto a = static_cast<unsigned char>(path[i + k]);
      const auto b = static_cast<unsigned char>(marker[k]);
      if (std::tolower(a) != std::tolower(b)) {
        match = false;
        break;
      }
    }
    if (!match) continue;
    // Hexadecimal digits after the marker, saturating like a 32-bit strtoul; low 16 bits kept.
    uint64_t value = 0;
    for (size_t k = i + marker.size(); k < path.size(); ++k) {
      const auto c = static_cast<unsigned char>(path[k]);
      if (!std::isxdigit(c)) break;
      const uint64_t digit = std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10;
      // Saturates at each digit, so a long run cannot overflow the 64-bit value: "123456789"
      // reaches 0xFFFFFFFF at its ninth digit and returns 0xFFFF.
      value = std::min<uint64_t>(value * 16 + digit, 0xFFFFFFFFull);
    }
    return static_cast<uint16_t>(value & 0xFFFF);
  }
  return 0;
}

// Works on a copy of the list, and the returned reference keeps the backend alive even if the list
// is replaced meanwhile. The first backend that claims the path wins.
std::shared_ptr<HidBackend> backend_for(std::string_view path) {
  for (const auto& backend : hid_backends()) {
    if (backend && backend->owns(path)) return backend;
  }
  return nullptr;
}

}  // namespace

// Members are destroyed in reverse order, so the queue goes before this reference to its node.
struct CHidDevice::OpenState {
  std::shared_ptr<HidNode> node;
  std::unique_ptr<HidCollectionQueue> queue;  // this collection's reports, this open's writes
  size_t collection_index = 0;
  bool read_access = false;
  bool write_access = false;

  // The index is not checked here; open() validates it before it builds a state. The reference is
  // valid as long as the state holds the node.
  const hid::TopLevelCollection& collection() const {
    return node->descriptor()->collections[collection_index];
  }
};

CHidDevice::~CHidDevice() {
  close();
}

// --- path list ---

bool CHidDevice::enumerate() {
  // The old list goes first and the new one is stored only when every backend has succeeded, so a
  // failure leaves an empty list and not a partial one.
  paths_.clear();
  cursor_ = 0;
  std::vector<std::string> found;
  for (const auto& backend : hid_backends()) {
    if (!backend) continue;
    if (!backend->enumerate(found)) {
      paths_.clear();
      return false;
    }
  }
  paths_ = std::move(found);
  return true;
}

// The pointer refers into the list, so it is valid only until the next enumerate() or
// free_paths().
const std::string* CHidDevice::next_path() {
  if (cursor_ >= paths_.size()) return nullptr;
  return &paths_[cursor_++];
}

void CHidDevice::free_paths() {
  paths_.clear();
  paths_.shrink_to_fit();
  cursor_ = 0;
}

// --- open / close ---

std::shared_ptr<CHidDevice::OpenState> CHidDevice::snapshot() const {
  std::lock_guard<std::mutex> lock(connection_mutex_);
  return state_;
}

// The state is taken out under the lock, but the abort and the possible destruction happen after
// it is released, so other callers of the mutex do not wait for them. It does not wait for the
// woken calls to return.
void CHidDevice::drop_connection() {
  std::shared_ptr<OpenState> old;
  {
    std::lock_guard<std::mutex> lock(connection_mutex_);
    old = std::move(state_);
    state_.reset();
  }
  // Wakes a read and a write that wait on it; they hold their own reference, so the queue (and
  // with the last queue the node) goes when the last of them returns.
  if (old) old->queue->abort();
}

void CHidDevice::close() {
  drop_connection();
}

bool CHidDevice::is_open() const {
  std::lock_guard<std::mutex> lock(connection_mutex_);
  return state_ != nullptr;
}

// Reads the kept parse and not the open state, so it still answers after close(). A failed open
// leaves it null, because open() resets the parse first.
const hid::TopLevelCollection* CHidDevice::collection() const {
  if (!descriptor_ || collection_index_ >= descriptor_->collections.size()) return nullptr;
  return &descriptor_->collections[collection_index_];
}

bool CHidDevice::open(std::string_view path, bool read_access, bool write_access, bool overlapped,
                      bool exclusive) {
  // The previous connection and all that was derived from it go before anything can fail, so a
  // failed open leaves the object closed, with no stale capabilities or items.
  drop_connection();
  read_access_ = read_access;
  write_access_ = write_access;
  overlapped_ = overlapped;
  exclusive_ = exclusive;
  device_path_.assign(path);
  caps_ = HidCaps{};
  attributes_ = HidAttributes{};
  input_items_.clear();
  descriptor_.reset();
  collection_index_ = 0;
  interface_number_ = 0;
  collection_number_ = 0;
  last_open_error_ = HidOpenError::none;

  const auto backend = backend_for(path);
  if (!backend) {
    last_open_error_ = HidOpenError::not_found;
    return false;
  }
  HidOpenError error = HidOpenError::none;
  std::shared_ptr<HidNode> node =
      HidNode::open(backend, path, read_access, write_access, exclusive, error);
  if (!node) {
    // A failure without a reason becomes io_error, so that `none` never accompanies a failed open
    // here.
    last_open_error_ = error == HidOpenError::none ? HidOpenError::io_error : error;
    return false;
  }
  const std::shared_ptr<const hid::ReportDescriptor>& descriptor = node->descriptor();
  // Collections are numbered from 1 in descriptor order; a path without "&col" names the only one.
  const uint16_t number = path_collection(path);
  // Both 0 and 1 select index 0, and 2 selects index 1. The check below also refuses a descriptor
  // without collections.
  const size_t index = number == 0 ? 0 : number - 1u;
  if (index >= descriptor->collections.size()) {
    last_open_error_ = HidOpenError::not_found;
    return false;
  }

  auto state = std::make_shared<OpenState>();
  state->node = node;
  state->queue = node->subscribe(index);
  state->collection_index = index;
  state->read_access = read_access;
  state->write_access = write_access;

  const hid::TopLevelCollection& tlc = state->collection();
  attributes_ = node->attributes();
  caps_.usage = tlc.usage;
  caps_.usage_page = tlc.usage_page;
  caps_.input_report_byte_length = tlc.input_report_byte_length;
  caps_.output_report_byte_length = tlc.output_report_byte_length;
  caps_.feature_report_byte_length = tlc.feature_report_byte_length;
  auto count = [&](hid::ReportType type, bool buttons) {
    size_t n = 0;
    for (const hid::HidCap& cap : tlc.caps[static_cast<size_t>(type)])
      n += cap.is_button == buttons;
    // Counts are capped at 0xFFFF so that a larger one does not wrap to a small number.
    return static_cast<uint16_t>(std::min<size_t>(n, 0xFFFF));
  };
  caps_.number_input_button_caps = count(hid::ReportType::input, true);
  caps_.number_input_value_caps = count(hid::ReportType::input, false);
  caps_.number_output_button_caps = count(hid::ReportType::output, true);
  caps_.number_output_value_caps = count(hid::ReportType::output, false);
  caps_.number_feature_button_caps = count(hid::ReportType::feature, true);
  caps_.number_feature_value_caps = count(hid::ReportType::feature, false);

  // Input data items: one per button cap, then one per usage of every value cap.
  for (const hid::HidCap& cap : tlc.button_caps(hid::ReportType::input)) {
    if (input_items_.size() >= kMaxInputItems) break;
    HidDataItem item;
    item.is_button = true;
    item.usage_page = cap.usage_page;
    item.status = hid::kHidStatusSuccess;
    item.report_id = cap.report_id;
    item.usage_min = cap.usage_min;
    item.usage_max = cap.usage_max;
    // The list is sized once here, and unpack_input() fills it in place without growing it. The
    // limit depends on the usage page alone, so button items of one page share the same count.
    item.max_usage_count = std::min(
        tlc.max_usage_list_length(hid::ReportType::input, cap.usage_page), kMaxUsageListLength);
    item.usages.assign(item.max_usage_count, 0);
    input_items_.push_back(std::move(item));
  }
  for (const hid::HidCap& cap : tlc.value_caps(hid::ReportType::input)) {
    // The wider counter lets a range that ends at 0xFFFF finish, where a 16-bit one would wrap to
    // 0. A cap covering usages 0x30 to 0x31 yields two items.
    for (uint32_t usage = cap.usage_min; usage <= cap.usage_max; ++usage) {
      if (input_items_.size() >= kMaxInputItems) break;
      HidDataItem item;
      item.is_button = false;
      item.usage_page = cap.usage_page;
      item.status = hid::kHidStatusSuccess;
      item.report_id = cap.report_id;
      item.usage = static_cast<uint16_t>(usage);
      input_items_.push_back(std::move(item));
    }
  }
  interface_number_ = path_interface(path);
  collection_number_ = number;
  descriptor_ = descriptor;
  collection_index_ = index;

  // Published last, so a thread that obtains this state finds it complete.
  std::lock_guard<std::mutex> lock(connection_mutex_);
  state_ = std::move(state);
  return true;
}

// --- reports ---

int CHidDevice::read_report(uint8_t* buffer, uint32_t length, uint32_t* byte_count,
                            int milliseconds) {
  if (byte_count) *byte_count = 0;
  const auto state = snapshot();
  if (!state || !buffer || !state->read_access) return 0;
  const uint32_t report_length = state->collection().input_report_byte_length;
  // Checked before the queue is read, so a buffer that is too small does not use up a report.
  if (report_length == 0 || length < report_length) return 0;
  std::vector<uint8_t> report;
  if (state->queue->read(report, milliseconds) != HidIoStatus::ok || report.empty()) return 0;
  // The id byte, then the report cut or zero-padded to the collection's input length.
  const size_t copied = std::min<size_t>(report.size(), report_length);
  // With an input length of 8, a 5-byte report is followed by 3 zero bytes and the count returned
  // is 8.
  std::memcpy(buffer, report.data(), copied);
  std::memset(buffer + copied, 0, report_length - copied);
  if (byte_count) *byte_count = report_length;
  return 1;
}

int CHidDevice::write_report(const uint8_t* buffer, uint32_t length, uint32_t* byte_count,
                             int milliseconds) {
  if (byte_count) *byte_count = 0;
  const auto state = snapshot();
  if (!state || !buffer || !state->write_access) return 0;
  const hid::TopLevelCollection& tlc = state->collection();
  const uint32_t report_length = tlc.output_report_byte_length;
  // The caller's buffer must cover the collection's longest output report, even when the chosen
  // report is shorter.
  if (report_length == 0 || length < report_length) return 0;
  // The report goes out at its own size, which is shorter than the collection's longest output
  // report when the collection has several.
  const uint32_t own_length = tlc.report_length(hid::ReportType::output, buffer[0]);
  // Refuses an id that has no output report or belongs to another collection before anything
  // reaches the queue.
  if (own_length == 0 || !tlc.has_report_id(buffer[0])) return 0;
  if (state->queue->write(buffer, own_length, milliseconds) != HidIoStatus::ok) return 0;
  // Reports the collection's full length, not the bytes sent: with a longest report of 64 and an
  // own length of 8, 8 bytes go out and the count is 64.
  if (byte_count) *byte_count = report_length;
  return 1;
}

bool CHidDevice::set_output_report(const uint8_t* buffer, uint32_t length, int milliseconds) {
  if (!buffer || length == 0) return false;
  const std::span<const uint8_t> one[] = {{buffer, length}};
  return set_output_reports(one, milliseconds) == 1;
}

size_t CHidDevice::set_output_reports(std::span<const std::span<const uint8_t>> reports,
                                      int milliseconds) {
  const std::unique_ptr<HidWriteBatch> batch = post_output_reports(reports);
  size_t sent = 0;
  if (batch) batch->end(milliseconds, sent);
  return sent;
}

std::unique_ptr<HidWriteBatch> CHidDevice::post_output_reports(
    std::span<const std::span<const uint8_t>> reports) {
  const auto state = snapshot();
  if (!state || !state->write_access) return nullptr;
  const hid::TopLevelCollection& tlc = state->collection();
  std::vector<std::vector<uint8_t>> padded;
  for (const std::span<const uint8_t> report : reports) {
    // A report the collection does not know ends the batch before it.
    if (report.empty() || !tlc.has_report_id(report[0])) break;
    const uint32_t own_length = tlc.report_length(hid::ReportType::output, report[0]);
    if (own_length == 0) break;
    // A shorter report is zero-padded to its own length.
    std::vector<uint8_t>& out = padded.emplace_back(own_length, 0);
    std::memcpy(out.data(), report.data(), std::min<size_t>(report.size(), own_length));
  }
  return state->queue->post_output_reports(std::move(padded));
}

uint64_t CHidDevice::unrouted_reports() const {
  const auto state = snapshot();
  return state ? state->node->unrouted_reports() : 0;
}

uint64_t CHidDevice::overflowed_reports() const {
  const auto state = snapshot();
  return state ? state->queue->overflowed() : 0;
}

// Items of other report ids keep the values of earlier reports, and a report that matches no item
// still returns true. It changes the item list without a lock, so it must not run alongside open()
// or a reader of input_items().
bool CHidDevice::unpack_input(const uint8_t* report, uint32_t length) {
  const hid::TopLevelCollection* tlc = collection();
  if (!tlc || !report || length == 0) return false;
  const uint8_t id = report[0];
  // The usages that are on, asked once per usage page: every button item of a page shares them.
  struct PageUsages {
    uint16_t page;
    int32_t status;
    std::vector<uint16_t> on;
  };
  std::vector<PageUsages> pages;
  for (HidDataItem& item : input_items_) {
    if (item.report_id != id) continue;
    if (item.is_button) {
      auto it = std::find_if(pages.begin(), pages.end(),
                             [&](const PageUsages& p) { return p.page == item.usage_page; });
      if (it == pages.end()) {
        PageUsages fresh{item.usage_page, 0, {}};
        fresh.status = tlc->get_usages(hid::ReportType::input, item.usage_page, report, length,
                                       fresh.on, item.max_usage_count);
        pages.push_back(std::move(fresh));
        // push_back may move the elements, so the iterator is taken again.
        it = pages.end() - 1;
      }
      item.status = it->status;
      // Clears the previous report's usages and leaves the 0 that ends a list which is not full.
      std::fill(item.usages.begin(), item.usages.end(), 0);
      size_t kept = 0;
      for (uint16_t usage : it->on) {
        // The page's list covers all its button items, so each takes its own range: with 1, 3 and
        // 9 on, an item for 1 to 8 stores 1 and 3.
        if (usage < item.usage_min || usage > item.usage_max) continue;
        if (kept >= item.usages.size()) break;
        item.usages[kept++] = usage;
      }
    } else {
      uint32_t raw = 0;
      const int32_t status = tlc->get_usage_value(hid::ReportType::input, item.usage_page, 0,
                                                  item.usage, report, length, raw);
      item.status = status;
      // A value that cannot be read ends the decoding: items before it are already updated, later
      // ones are not. A button failure, or a failure to scale below, is left in the item's status
      // and decoding goes on.
      if (status != hid::kHidStatusSuccess) return false;
      item.raw_value = raw;
      int32_t scaled = 0;
      item.status = tlc->get_scaled_usage_value(hid::ReportType::input, item.usage_page, 0,
                                                item.usage, report, length, scaled);
      item.scaled_value = scaled;
    }
    item.is_set = true;
  }
  return true;
}

// --- path helpers ---

uint16_t CHidDevice::path_vendor_id(std::string_view path) {
  return path_field(path, "vid_");
}
uint16_t CHidDevice::path_product_id(std::string_view path) {
  return path_field(path, "pid_");
}
uint16_t CHidDevice::path_interface(std::string_view path) {
  return path_field(path, "&mi_");
}
// The result 0 makes open() take the first collection.
uint16_t CHidDevice::path_collection(std::string_view path) {
  return path_field(path, "&col");
}

}  // namespace zova

/*
 * Walks a HID report descriptor item by item and builds, per top-level collection, the
 * capabilities and report lengths that the decoding methods read later. Global items update a
 * state that lasts until changed or popped, local items gather usages for the next main item, and
 * a main item combines both into link collections or capabilities. Bit positions come from running
 * totals per collection, report type and report id, which finish() turns into byte lengths after
 * the last item. Decoding uses only the finished collection: get_usages() reads buttons,
 * get_usage_value() and get_scaled_usage_value() read the other fields.
 */
#include "device/hid/report_descriptor.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

namespace zova::hid {

namespace {

// Values that stay in force from one main item to the next; push and pop copy the whole struct,
// report id included. Both readings of each maximum are kept because the matching minimum decides
// between them, and that minimum may arrive later.
struct GlobalState {
  uint16_t usage_page = 0;
  int64_t logical_min = 0;
  int64_t logical_max_signed = 0;
  int64_t logical_max_unsigned = 0;
  int64_t physical_min = 0;
  int64_t physical_max_signed = 0;
  int64_t physical_max_unsigned = 0;
  int32_t unit_exponent = 0;
  uint32_t unit = 0;
  uint32_t report_size = 0;
  uint32_t report_count = 0;
  uint8_t report_id = 0;
};

// One usage or one range. A range takes a single entry however many usages it spans, and a single
// usage has min equal to max.
struct UsageEntry {
  bool explicit_page = false;  // a 4-byte usage item carries its own page
  uint16_t page = 0;
  uint16_t min = 0;
  uint16_t max = 0;
  bool is_range = false;
};

// Usages collected for the next main item. A usage minimum waits in pending_min until its maximum
// arrives or the main item turns it into a single usage.
struct LocalState {
  std::vector<UsageEntry> usages;
  bool have_pending_min = false;
  UsageEntry pending_min;
  int delimiter_depth = 0;
  int delimiter_sets = 0;  // usage sets opened inside the current delimiter
};

// Saturates instead of wrapping: an unsigned maximum of 0xFFFFFFFF becomes 2147483647 in the
// capability, not -1.
int32_t clamp32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// State for one pass over one descriptor. bits_ and fields_ grow in step with out_.collections, so
// their last entries belong to the newest top-level collection, and an empty node_stack_ means
// that no collection is open.
class Parser {
 public:
  Parser(const uint8_t* data, size_t size, ReportDescriptor& out)
      : data_(data), size_(size), out_(out) {}

  bool run(std::string& error) {
    if (size_ == 0) return fail(error, 0, "empty descriptor");
    if (size_ > kMaxDescriptorBytes) return fail(error, 0, "descriptor larger than 16 KiB");
    size_t pos = 0;
    size_t items = 0;
    while (pos < size_) {
      if (++items > kMaxItems) return fail(error, pos, "too many items");
      // The prefix packs size code, type and tag from the low bits up: 0x75 gives size code 1,
      // type 1 (global) and tag 7 (report size), so the bytes 75 08 set the report size to 8.
      const uint8_t prefix = data_[pos];
      if (prefix == 0xFE) {  // long item: size, tag, data; no defined long items, skip it
        // The three header bytes must be present before the length byte is read; the second check
        // then covers the data that this length announces.
        if (pos + 3 > size_) return fail(error, pos, "truncated long item");
        const size_t len = data_[pos + 1];
        if (pos + 3 + len > size_) return fail(error, pos, "truncated long item");
        pos += 3 + len;
        continue;
      }
      static constexpr size_t kSizes[4] = {0, 1, 2, 4};
      const size_t len = kSizes[prefix & 3];
      if (pos + 1 + len > size_) return fail(error, pos, "truncated item");
      uint32_t u = 0;
      for (size_t i = 0; i < len; ++i) u |= static_cast<uint32_t>(data_[pos + 1 + i]) << (8 * i);
      // The data is kept in both readings because the item decides which one applies: the single
      // byte 0xFF is 255 in u and -1 in s. An item without data gives 0 in both.
      int64_t s = u;
      if (len == 1) s = static_cast<int8_t>(u);
      if (len == 2) s = static_cast<int16_t>(u);
      if (len == 4) s = static_cast<int32_t>(u);
      const uint8_t type = (prefix >> 2) & 3;
      const uint8_t tag = prefix >> 4;
      const char* why = nullptr;
      switch (type) {
        case 0:
          why = main_item(tag, u);
          break;
        case 1:
          why = global_item(tag, u, s, len);
          break;
        case 2:
          why = local_item(tag, u, len);
          break;
        default:
          break;  // reserved item type: skipped
      }
      if (why) return fail(error, pos, why);
      pos += 1 + len;
    }
    if (!node_stack_.empty()) return fail(error, size_, "collection not closed");
    if (out_.collections.empty()) return fail(error, size_, "no top-level collection");
    finish();
    return true;
  }

 private:
  // Also clears the output, so a caller never sees half-built collections after an error. Every
  // error exit of run() goes through here.
  bool fail(std::string& error, size_t pos, const char* why) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s at byte %zu", why, pos);
    error = buffer;
    out_ = ReportDescriptor{};
    return false;
  }

  const char* global_item(uint8_t tag, uint32_t u, int64_t s, size_t len) {
    switch (tag) {
      case 0:
        global_.usage_page = static_cast<uint16_t>(u);
        break;
      case 1:
        global_.logical_min = s;
        break;
      case 2:
        global_.logical_max_signed = s;
        global_.logical_max_unsigned = u;
        break;
      case 3:
        global_.physical_min = s;
        break;
      case 4:
        global_.physical_max_signed = s;
        global_.physical_max_unsigned = u;
        break;
      case 5:
        // The exponent is a 4-bit two's complement nibble in practice.
        global_.unit_exponent = (len == 1 && u <= 0x0F) ? ((u & 8) ? int32_t(u) - 16 : int32_t(u))
                                                        : static_cast<int32_t>(s);
        break;
      case 6:
        global_.unit = u;
        break;
      case 7:
        // The limits on report size and report count let both fit the 16-bit fields of HidCap that
        // data_item() narrows them to.
        if (u > 1024) return "report size above 1024 bits";
        global_.report_size = u;
        break;
      case 8:
        if (u == 0 || u > 255) return "invalid report id";
        global_.report_id = static_cast<uint8_t>(u);
        out_.uses_report_ids = true;
        break;
      case 9:
        if (u > 65535) return "report count above 65535";
        global_.report_count = u;
        break;
      case 10:
        if (global_stack_.size() >= kMaxGlobalStackDepth) return "push nested too deep";
        global_stack_.push_back(global_);
        break;
      case 11:
        if (global_stack_.empty()) return "pop without push";
        global_ = global_stack_.back();
        global_stack_.pop_back();
        break;
      default:
        break;
    }
    return nullptr;
  }

  const char* local_item(uint8_t tag, uint32_t u, size_t len) {
    // Inside a delimiter only the first usage set counts; the others are aliases.
    const bool alias = local_.delimiter_depth > 0 && local_.delimiter_sets >= 1;
    switch (tag) {
      case 0: {  // usage
        // The counter rises for each usage and each completed range inside a delimiter, so the
        // first is stored and later ones are dropped without an error.
        if (local_.delimiter_depth > 0 && ++local_.delimiter_sets > 1) break;
        if (local_.usages.size() >= kMaxUsagesPerMainItem) return "too many usages";
        UsageEntry e;
        e.explicit_page = len == 4;
        e.page = static_cast<uint16_t>(u >> 16);
        e.min = e.max = static_cast<uint16_t>(u);
        local_.usages.push_back(e);
        break;
      }
      case 1:  // usage minimum
        // A minimum does not raise the counter, since its maximum will; it only has to be ignored
        // once a set has been taken.
        if (alias) break;
        local_.have_pending_min = true;
        local_.pending_min.explicit_page = len == 4;
        local_.pending_min.page = static_cast<uint16_t>(u >> 16);
        local_.pending_min.min = static_cast<uint16_t>(u);
        break;
      case 2: {  // usage maximum
        if (local_.delimiter_depth > 0 && ++local_.delimiter_sets > 1) break;
        if (local_.usages.size() >= kMaxUsagesPerMainItem) return "too many usages";
        // With a pending minimum, the range takes its page from that minimum and the page part of
        // the maximum is ignored. Without one, the range starts at usage 0. Reversed bounds are
        // swapped, so max - min cannot go negative later.
        UsageEntry e = local_.pending_min;
        if (!local_.have_pending_min) {
          e = UsageEntry{};
          e.explicit_page = len == 4;
          e.page = static_cast<uint16_t>(u >> 16);
        }
        e.max = static_cast<uint16_t>(u);
        if (e.max < e.min) std::swap(e.min, e.max);
        e.is_range = true;
        local_.have_pending_min = false;
        local_.usages.push_back(e);
        break;
      }
      case 10:  // delimiter
        if (u == 1) {
          local_.delimiter_depth = 1;
          local_.delimiter_sets = 0;
        } else {
          local_.delimiter_depth = 0;
        }
        break;
      default:
        break;  // designators and strings are not needed
    }
    return nullptr;
  }

  const char* main_item(uint8_t tag, uint32_t u) {
    const char* why = nullptr;
    switch (tag) {
      case 8:
        why = data_item(ReportType::input, u);
        break;
      case 9:
        why = data_item(ReportType::output, u);
        break;
      case 11:
        why = data_item(ReportType::feature, u);
        break;
      case 10:
        why = begin_collection(static_cast<uint8_t>(u));
        break;
      case 12:
        if (node_stack_.empty()) return "end collection without collection";
        node_stack_.pop_back();
        break;
      default:
        break;
    }
    // Runs for failed and unknown main items too, so usages never carry over to the item that
    // follows.
    reset_local();
    return why;
  }

  // The local items end with every main item. The usage list keeps its room for the next one, so
  // a long descriptor does not allocate per item.
  void reset_local() {
    local_.usages.clear();
    local_.have_pending_min = false;
    local_.pending_min = UsageEntry{};
    local_.delimiter_depth = 0;
    local_.delimiter_sets = 0;
  }

  // A usage without its own page takes the usage page in force at the main item.
  void resolve_pages() {
    if (local_.have_pending_min) {  // a minimum without maximum counts as a single usage
      UsageEntry e = local_.pending_min;
      e.max = e.min;
      local_.usages.push_back(e);
      local_.have_pending_min = false;
    }
    // Pages are filled in here and not when the usage arrives, because a usage page item may still
    // come between the two: usage 0x30 followed by usage page 9 ends up on page 9.
    for (UsageEntry& e : local_.usages) {
      if (!e.explicit_page) e.page = global_.usage_page;
    }
  }

  const char* begin_collection(uint8_t type) {
    resolve_pages();
    uint16_t page = global_.usage_page;
    uint16_t usage = 0;
    // Only the first usage names the collection, and a range gives its minimum. Without usages the
    // collection gets usage 0 on the current page.
    if (!local_.usages.empty()) {
      page = local_.usages.front().page;
      usage = local_.usages.front().min;
    }
    if (node_stack_.size() >= kMaxCollectionDepth) return "collections nested too deep";
    // Nothing is open, so this starts a top-level collection. The three per-collection lists must
    // grow together, and index 0 goes on the stack because the collection is its own first link
    // node.
    if (node_stack_.empty()) {
      if (out_.collections.size() >= kMaxTopLevelCollections)
        return "too many top-level collections";
      TopLevelCollection tlc;
      tlc.usage_page = page;
      tlc.usage = usage;
      LinkCollection node;
      node.usage_page = page;
      node.usage = usage;
      node.collection_type = type;
      tlc.link_collections.push_back(node);
      out_.collections.push_back(std::move(tlc));
      bits_.emplace_back();
      fields_.push_back(0);
      node_stack_.push_back(0);
      return nullptr;
    }
    TopLevelCollection& tlc = out_.collections.back();
    if (tlc.link_collections.size() >= 65535) return "too many collections";
    LinkCollection node;
    node.usage_page = page;
    node.usage = usage;
    node.collection_type = type;
    node.parent = node_stack_.back();
    // Counts direct children only. The parent is reached by index, since the push_back below may
    // move the nodes.
    tlc.link_collections[node.parent].number_of_children++;
    tlc.link_collections.push_back(node);
    node_stack_.push_back(static_cast<uint16_t>(tlc.link_collections.size() - 1));
    return nullptr;
  }

  const char* data_item(ReportType type, uint32_t flags) {
    resolve_pages();
    if (node_stack_.empty()) return nullptr;  // outside every collection: belongs to nothing
    TopLevelCollection& tlc = out_.collections.back();
    const uint64_t item_bits =
        static_cast<uint64_t>(global_.report_size) * static_cast<uint64_t>(global_.report_count);
    uint32_t& report_bits = bits_.back()[{static_cast<uint8_t>(type), global_.report_id}];
    // Checked in 64 bits before the total is raised, so the narrowing cast below cannot lose bits
    // and positions stay within the report limit.
    if (report_bits + item_bits > kMaxReportBits) return "report longer than 4096 bytes";
    const uint32_t position = report_bits;
    // Room is taken before the padding test below, so padding still shifts what follows: eight
    // 1-bit fields and 8 constant bits put the next field of the same report at bit 16.
    report_bits += static_cast<uint32_t>(item_bits);

    // A constant item that names usages is described like a data item (the Windows parser gives
    // it capabilities too); only one without usages is padding, which takes room and nothing else.
    const bool constant = flags & 1;
    if (item_bits == 0 || (constant && local_.usages.empty())) return nullptr;
    const bool is_array = !(flags & 2);
    // Arrays are always buttons, because their fields select usages. A variable item is a button
    // only when its fields are one bit wide; an 8-bit axis is a value.
    const bool is_button = is_array || global_.report_size == 1;

    HidCap base;
    base.report_type = type;
    base.is_button = is_button;
    base.is_array = is_array;
    base.is_absolute = !(flags & 4);
    base.has_null = flags & 0x40;
    base.main_flags = flags;
    base.report_id = global_.report_id;
    base.bit_size = static_cast<uint16_t>(global_.report_size);
    base.link_collection = node_stack_.back();
    base.link_usage_page = tlc.link_collections[base.link_collection].usage_page;
    base.link_usage = tlc.link_collections[base.link_collection].usage;
    base.logical_min = clamp32(global_.logical_min);
    // The maximum is read as unsigned only when its signed reading falls below a non-negative
    // minimum. Minimum 0 with the one-byte maximum 0xFF gives 255, while minimum -127 with 0x7F
    // keeps 127. The physical range follows the same rule.
    base.logical_max =
        clamp32(global_.logical_min >= 0 && global_.logical_max_signed < global_.logical_min
                    ? global_.logical_max_unsigned
                    : global_.logical_max_signed);
    base.physical_min = clamp32(global_.physical_min);
    base.physical_max =
        clamp32(global_.physical_min >= 0 && global_.physical_max_signed < global_.physical_min
                    ? global_.physical_max_unsigned
                    : global_.physical_max_signed);
    base.units = global_.unit;
    base.unit_exponent = global_.unit_exponent;

    std::vector<UsageEntry>& usages = local_.usages;  // cleared after this main item anyway
    // Fields without a usage still get one capability, with usage 0 on the current page.
    // get_usages() later skips usage 0, so such buttons are never reported as on.
    if (usages.empty()) {
      UsageEntry none;
      none.page = global_.usage_page;
      usages.push_back(none);
    }

    // Fields go to the usages in order; the last usage takes every remaining field. The
    // capabilities go straight to the collection's list, which is sized for them once: a copy
    // through a buffer of its own would double the largest allocation of a parse (an item of 512
    // usages already takes over 128 KiB, where the allocator starts to map and unmap pages).
    std::vector<HidCap>& caps = tlc.caps[static_cast<size_t>(type)];
    const size_t first = caps.size();
    caps.reserve(first + usages.size());
    const uint32_t count = global_.report_count;
    uint32_t field = 0;
    uint32_t array_index = 0;
    for (size_t i = 0; i < usages.size(); ++i) {
      const UsageEntry& e = usages[i];
      const bool last = i + 1 == usages.size();
      HidCap cap = base;
      cap.usage_page = e.page;
      cap.usage_min = e.min;
      cap.usage_max = e.max;
      cap.is_range = e.is_range;
      if (is_array) {
        // Every usage of an array shares all its fields, so count and position repeat and only the
        // first index differs. With the range 4 to 10 followed by usage 0x20, the first indices
        // are 0 and 7.
        cap.report_count = static_cast<uint16_t>(count);
        cap.bit_position = position;
        cap.array_first_index = array_index;
        array_index += static_cast<uint32_t>(e.max - e.min) + 1;
      } else {
        if (field >= count) break;  // more usages than fields: the rest name nothing
        const uint32_t span = e.is_range ? static_cast<uint32_t>(e.max - e.min) + 1 : 1;
        // With 5 fields and 3 single usages the shares are 1, 1 and 3. A last range may also get
        // more fields than it has usages, so readers must check usage_max.
        const uint32_t take = last ? count - field : std::min(span, count - field);
        cap.report_count = static_cast<uint16_t>(take);
        cap.bit_position = position + field * global_.report_size;
        field += take;
      }
      caps.push_back(cap);
    }
    if (tlc.caps[0].size() + tlc.caps[1].size() + tlc.caps[2].size() > kMaxCapsPerCollection) {
      return "too many capabilities";
    }
    // The class driver lists the capabilities of one main item last usage first.
    std::reverse(caps.begin() + static_cast<std::ptrdiff_t>(first), caps.end());
    size_t& fields = fields_.back();
    // Only the capabilities just added are summed; earlier items of the collection are already in
    // the running total.
    for (size_t i = first; i < caps.size(); ++i) fields += caps[i].report_count;
    if (fields > kMaxFieldsPerCollection) return "too many fields";
    return nullptr;
  }

  void finish() {
    uint32_t max_length = 0;
    for (size_t c = 0; c < out_.collections.size(); ++c) {
      TopLevelCollection& tlc = out_.collections[c];
      uint32_t lengths[kReportTypeCount] = {0, 0, 0};
      for (const auto& [key, bits] : bits_[c]) {
        // A data item of zero size or count still creates a map entry. Skipping it keeps an empty
        // report from getting a length of one byte for its id.
        if (bits == 0) continue;
        ReportSize size;
        size.type = static_cast<ReportType>(key.first);
        size.report_id = key.second;
        size.bits = bits;
        tlc.report_sizes.push_back(size);
        lengths[key.first] = std::max(lengths[key.first], size.byte_length());
        if (out_.uses_report_ids) tlc.report_ids.push_back(key.second);
      }
      // The map is ordered by type first, so ids can repeat and run backwards: input 1 and 2 plus
      // feature 1 arrive as 1, 2, 1 and become 1, 2. has_report_id() relies on the ascending order
      // for its binary search.
      std::sort(tlc.report_ids.begin(), tlc.report_ids.end());
      tlc.report_ids.erase(std::unique(tlc.report_ids.begin(), tlc.report_ids.end()),
                           tlc.report_ids.end());
      // The narrowing loses nothing: the limit of 32768 bits per report gives at most 4097 bytes
      // with the id byte.
      tlc.input_report_byte_length = static_cast<uint16_t>(lengths[0]);
      tlc.output_report_byte_length = static_cast<uint16_t>(lengths[1]);
      tlc.feature_report_byte_length = static_cast<uint16_t>(lengths[2]);
      for (uint32_t l : lengths) max_length = std::max(max_length, l);
    }
    out_.max_report_length = max_length;
  }

  const uint8_t* data_;
  size_t size_;
  ReportDescriptor& out_;
  GlobalState global_;
  std::vector<GlobalState> global_stack_;
  LocalState local_;
  std::vector<uint16_t> node_stack_;  // link collection indices of the open collections
  // Per top-level collection: bits per (report type, report id).
  std::vector<std::map<std::pair<uint8_t, uint8_t>, uint32_t>> bits_;
  std::vector<size_t> fields_;  // per top-level collection
};

// Reads the low bits as two's complement: 0xFF with 8 bits gives 255 - 256 = -1, and 0x7F stays
// 127. The caller passes a value with no bits set above that width, as extract_bits() delivers it.
int64_t sign_extend(uint32_t value, uint32_t bits) {
  if (bits == 0 || bits >= 32) return static_cast<int32_t>(value);
  const uint32_t sign = 1u << (bits - 1);
  return (value & sign) ? static_cast<int64_t>(value) - (int64_t(1) << bits) : int64_t(value);
}

}  // namespace

const char* report_type_name(ReportType type) {
  switch (type) {
    case ReportType::input:
      return "input";
    case ReportType::output:
      return "output";
    case ReportType::feature:
      return "feature";
  }
  return "?";
}

bool extract_bits(const uint8_t* data, size_t size, uint32_t bit_position, uint32_t count,
                  uint32_t& value) {
  value = 0;
  if (count == 0 || count > 32) return false;
  // The sum is taken in 64 bits, since a large position plus count could wrap in 32 bits and pass
  // the test.
  if (static_cast<uint64_t>(bit_position) + count > static_cast<uint64_t>(size) * 8) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // Bits are numbered from the lowest bit of byte 0, and the first bit read becomes bit 0 of the
    // result. Position 12 with count 4 returns the high half of byte 1.
    const uint32_t bit = bit_position + i;
    if (data[bit / 8] & (1u << (bit % 8))) value |= 1u << i;
  }
  return true;
}

uint16_t TopLevelCollection::report_byte_length(ReportType type) const {
  switch (type) {
    case ReportType::input:
      return input_report_byte_length;
    case ReportType::output:
      return output_report_byte_length;
    case ReportType::feature:
      return feature_report_byte_length;
  }
  return 0;
}

std::vector<HidCap> TopLevelCollection::button_caps(ReportType type) const {
  std::vector<HidCap> result;
  for (const HidCap& cap : caps[static_cast<size_t>(type)]) {
    if (cap.is_button) result.push_back(cap);
  }
  return result;
}

std::vector<HidCap> TopLevelCollection::value_caps(ReportType type) const {
  std::vector<HidCap> result;
  for (const HidCap& cap : caps[static_cast<size_t>(type)]) {
    if (!cap.is_button) result.push_back(cap);
  }
  return result;
}

bool TopLevelCollection::has_report_id(uint8_t id) const {
  // Without listed ids only 0 matches, the value that byte 0 carries for unnumbered reports.
  if (report_ids.empty()) return id == 0;
  return std::binary_search(report_ids.begin(), report_ids.end(), id);
}

uint32_t TopLevelCollection::report_length(ReportType type, uint8_t report_id) const {
  for (const ReportSize& size : report_sizes) {
    if (size.type == type && size.report_id == report_id) return size.byte_length();
  }
  return 0;
}

// Page 0 sums over every page. Capabilities of one array item each add the fields they share, so
// the result is an upper bound that can be used to size a usage list.
uint32_t TopLevelCollection::max_usage_list_length(ReportType type, uint16_t page) const {
  uint32_t total = 0;
  for (const HidCap& cap : caps[static_cast<size_t>(type)]) {
    if (cap.is_button && (page == 0 || cap.usage_page == page)) total += cap.report_count;
  }
  return total;
}

// Status depends on how far the search got: no button capability on the page, one on the page but
// not in this report id, or success, which includes an empty list when nothing is on. When the
// list is full, the entries found so far stay in it.
int32_t TopLevelCollection::get_usages(ReportType type, uint16_t page, const uint8_t* report,
                                       size_t length, std::vector<uint16_t>& usages,
                                       size_t max_count) const {
  usages.clear();
  if (static_cast<size_t>(type) >= kReportTypeCount) return kHidStatusInvalidReportType;
  if (report == nullptr || length == 0) return kHidStatusInvalidReportLength;
  const uint8_t id = report[0];
  const uint32_t needed = report_length(type, id);
  // A length of 0 means that this id has no report of the type. The search then goes on, so that
  // the caller learns whether the page or the id is the mismatch.
  if (needed != 0 && length < needed) return kHidStatusInvalidReportLength;
  const uint8_t* data = report + 1;
  const size_t data_size = length - 1;
  bool page_found = false;
  bool id_found = false;
  for (const HidCap& cap : caps[static_cast<size_t>(type)]) {
    if (!cap.is_button || cap.usage_page != page) continue;
    page_found = true;
    if (cap.report_id != id) continue;
    id_found = true;
    for (uint32_t f = 0; f < cap.report_count; ++f) {
      uint32_t value = 0;
      if (!extract_bits(data, data_size, cap.bit_position + f * cap.bit_size, cap.bit_size,
                        value)) {
        return kHidStatusInvalidReportLength;
      }
      uint32_t on_usage = 0;
      if (cap.is_array) {
        // The field is sign-extended only if the logical minimum is negative; otherwise an 8-bit
        // 0xFF must stay 255 to compare correctly with the maximum.
        const int64_t v = cap.logical_min < 0 ? sign_extend(value, cap.bit_size) : int64_t(value);
        if (v < cap.logical_min || v > cap.logical_max) continue;
        const int64_t index = v - cap.logical_min;
        // Turns the item-wide index into an offset within this capability. With logical minimum 0
        // and first index 7, the value 7 gives offset 0 and therefore usage_min; smaller values
        // belong to another capability of the item.
        const int64_t within = index - static_cast<int64_t>(cap.array_first_index);
        if (within < 0 || within > int64_t(cap.usage_max) - int64_t(cap.usage_min)) continue;
        on_usage = static_cast<uint32_t>(cap.usage_min + within);
      } else {
        if (value == 0) continue;
        // Each field of a range stands for the next usage, while all fields of a single usage
        // report that same usage, which can then appear more than once.
        on_usage = cap.is_range ? cap.usage_min + f : cap.usage_min;
        if (on_usage > cap.usage_max) continue;  // fields past the range are padding
      }
      if (on_usage == 0) continue;  // usage 0 means "no control"
      if (usages.size() >= max_count) return kHidStatusBufferTooSmall;
      usages.push_back(static_cast<uint16_t>(on_usage));
    }
  }
  if (!page_found) return kHidStatusUsageNotFound;
  if (!id_found) return kHidStatusIncompatibleReportId;
  return kHidStatusSuccess;
}

namespace {

// The value capability holding a usage, preferring one of the report's id.
int32_t find_value_field(const TopLevelCollection& tlc, ReportType type, uint16_t page,
                         uint16_t link_collection, uint16_t usage_id, uint8_t report_id,
                         const HidCap*& found, uint32_t& field) {
  // On success, found points into the collection's own list, so it is valid only while that list
  // is unchanged. Only value capabilities are considered; a usage that exists solely as a button
  // counts as not found.
  if (static_cast<size_t>(type) >= kReportTypeCount) return kHidStatusInvalidReportType;
  bool other_id = false;
  for (const HidCap& cap : tlc.caps[static_cast<size_t>(type)]) {
    if (cap.is_button || cap.usage_page != page) continue;
    if (link_collection != 0 && cap.link_collection != link_collection) continue;
    if (usage_id < cap.usage_min || usage_id > cap.usage_max) continue;
    const uint32_t index = cap.is_range ? static_cast<uint32_t>(usage_id - cap.usage_min) : 0;
    // The range names this usage but has no field for it, as when a range of 6 usages gets only 2
    // fields. A later capability may still hold it.
    if (index >= cap.report_count) continue;
    if (cap.report_id != report_id) {
      // Remembered instead of returned, because a later capability may hold the same usage under
      // the wanted id.
      other_id = true;
      continue;
    }
    found = &cap;
    field = index;
    return kHidStatusSuccess;
  }
  return other_id ? kHidStatusIncompatibleReportId : kHidStatusUsageNotFound;
}

}  // namespace

int32_t TopLevelCollection::get_usage_value(ReportType type, uint16_t page,
                                            uint16_t link_collection, uint16_t usage_id,
                                            const uint8_t* report, size_t length,
                                            uint32_t& value) const {
  value = 0;
  if (report == nullptr || length == 0) return kHidStatusInvalidReportLength;
  const HidCap* cap = nullptr;
  uint32_t field = 0;
  // Byte 0 of the report selects the id, so the same usage can resolve to different capabilities
  // in different reports.
  const int32_t status =
      find_value_field(*this, type, page, link_collection, usage_id, report[0], cap, field);
  if (status != kHidStatusSuccess) return status;
  const uint32_t needed = report_length(type, report[0]);
  if (length < needed) return kHidStatusInvalidReportLength;
  if (!extract_bits(report + 1, length - 1, cap->bit_position + field * cap->bit_size,
                    cap->bit_size, value)) {
    return kHidStatusInvalidReportLength;
  }
  return kHidStatusSuccess;
}

// Looks up the capability for its ranges and lets get_usage_value() repeat the lookup to read the
// field. Both use the same arguments, so they land on the same capability. The output stays 0 on
// every status other than success.
int32_t TopLevelCollection::get_scaled_usage_value(ReportType type, uint16_t page,
                                                   uint16_t link_collection, uint16_t usage_id,
                                                   const uint8_t* report, size_t length,
                                                   int32_t& value) const {
  value = 0;
  if (report == nullptr || length == 0) return kHidStatusInvalidReportLength;
  const HidCap* cap = nullptr;
  uint32_t field = 0;
  int32_t status =
      find_value_field(*this, type, page, link_collection, usage_id, report[0], cap, field);
  if (status != kHidStatusSuccess) return status;
  uint32_t raw = 0;
  status = get_usage_value(type, page, link_collection, usage_id, report, length, raw);
  if (status != kHidStatusSuccess) return status;
  const int64_t lmin = cap->logical_min;
  const int64_t lmax = cap->logical_max;
  int64_t pmin = cap->physical_min;
  int64_t pmax = cap->physical_max;
  // A physical range of 0 to 0 counts as not given; using the logical range instead makes the
  // scaling below return the logical value itself.
  if (pmin == 0 && pmax == 0) {
    pmin = lmin;
    pmax = lmax;
  }
  // Rejecting empty and reversed ranges also keeps the division below from dividing by zero.
  if (lmax <= lmin || pmax <= pmin) return kHidStatusBadLogPhyValues;
  const int64_t v = lmin < 0 ? sign_extend(raw, cap->bit_size) : int64_t(raw);
  // A 4-bit field with logical range 0 to 7 that holds 8 is reported as null if its main item has
  // the null flag, and as out of range otherwise.
  if (v < lmin || v > lmax) return cap->has_null ? kHidStatusNull : kHidStatusValueOutOfRange;
  // Multiplies before dividing, so the fraction is lost only at the end: logical 0 to 255,
  // physical 0 to 100 and value 128 give 12800 / 255 = 50.
  value = clamp32(pmin + (v - lmin) * (pmax - pmin) / (lmax - lmin));
  return kHidStatusSuccess;
}

bool parse_report_descriptor(const uint8_t* data, size_t size, ReportDescriptor& out,
                             std::string* error) {
  out = ReportDescriptor{};
  std::string why;
  // A null pointer is treated as an empty descriptor, so it ends in the ordinary "empty
  // descriptor" error whatever size was passed.
  if (data == nullptr) size = 0;
  Parser parser(data, size, out);
  const bool ok = parser.run(why);
  if (error) *error = ok ? std::string() : why;
  return ok;
}

}  // namespace zova::hid

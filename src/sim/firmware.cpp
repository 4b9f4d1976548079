/*
 * Answers command reports from memory areas the way a device would, for use behind simulated
 * interfaces. DeviceFirmware::handle checks and records a report, lets apply run it against the
 * areas, then lays any forced failure over the status and seals the reply. One mutex guards all of
 * this state: public methods take it, while load and apply rely on their caller holding it, except
 * in the constructor. ReceiverFirmware stands in front of a device and answers by itself when the
 * link is down or only the link is asked about.
 */
#include "sim/firmware.h"

#include <algorithm>
#include <cstring>

namespace zova::sim {

namespace {

// Bounds the record of received reports; beyond it the oldest are dropped.
constexpr size_t kReceivedCap = 4096;

// Reads or writes `length` bytes at `offset` of `area`; false when they do not lie inside it.
bool area_read(const std::vector<uint8_t>& area, size_t offset, size_t length, uint8_t* out) {
  // Comparing with the remaining space avoids a sum that could wrap, and the offset test must come
  // first so that the subtraction cannot. In an area of 1024 bytes, offset 1020 with length 8 is
  // refused because only 4 bytes remain.
  if (offset > area.size() || length > area.size() - offset) return false;
  std::memcpy(out, area.data() + offset, length);
  return true;
}

bool area_write(std::vector<uint8_t>& area, size_t offset, size_t length, const uint8_t* in) {
  // A write that does not fit changes nothing; it is never cut short.
  if (offset > area.size() || length > area.size() - offset) return false;
  std::memcpy(area.data() + offset, in, length);
  return true;
}

// A write of the device information that only marks a never-configured device as configured:
// byte 7 goes from 0 to 1 and every other byte stays.
bool first_use_mark(const std::array<uint8_t, kDeviceInfoSize>& info, size_t offset, size_t length,
                    const uint8_t* in) {
  constexpr size_t kFirstUse = 7;
  // The range must lie inside the information and include byte 7. Both a one-byte write of 1 at
  // offset 7 and a write of 8 bytes from offset 0 that repeats the first seven can qualify.
  if (info[kFirstUse] != 0 || offset > kFirstUse || length > info.size() - offset ||
      offset + length <= kFirstUse)
    return false;
  for (size_t i = 0; i < length; ++i) {
    const size_t at = offset + i;
    if (in[i] != (at == kFirstUse ? 1 : info[at])) return false;
  }
  return true;
}

// Returns exactly `size` bytes: shorter input is filled up with zeros, longer input is cut.
std::vector<uint8_t> padded(const std::vector<uint8_t>& bytes, size_t size) {
  std::vector<uint8_t> out(size, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), size), out.begin());
  return out;
}

}  // namespace

DeviceFirmware::DeviceFirmware(FirmwareImage image) : factory_(std::move(image)) {
  load(factory_);
}

// Puts the areas, status and mode flags back to the image. Counters, recorded reports and a
// pending forced failure are left alone, so they survive a factory reset.
void DeviceFirmware::load(const FirmwareImage& image) {
  model_ = image.model;
  info_ = image.device_info;
  parameters_ = image.parameter_memory;
  // Without this an image that brings no parameter memory would refuse every profile access and
  // have no active slot byte.
  if (parameters_.empty()) parameters_.assign(1024, 0);
  key_map_ = padded(image.key_map, kKeyMapMax);
  key_map2_ = key_map_;
  led_index_ = padded(image.led_index, kKeyMapMax);
  key_colours_.assign(image.key_colour_pages * kKeyColourPageStride, 0);
  // Byte 6 of the device information counts blocks of 128 bytes, so 8 gives 1024 bytes. The size
  // is fixed here: changing that byte later does not resize the area.
  macro_area_.assign(static_cast<size_t>(image.device_info[6]) * 128, 0);
  shoot_area_.assign(image.shoot_area_size, 0);
  light_frame_.assign(kLightFrameSize, 0);
  status_ = image.status;
  host_lighting_ = false;
  in_config_ = false;
}

void DeviceFirmware::factory_reset() {
  std::lock_guard<std::mutex> guard(mutex_);
  load(factory_);
}

bool DeviceFirmware::handle(const uint8_t* report, size_t length, CommandReport& reply) {
  // False means no reply at all, and `reply` is left untouched. A longer report is accepted, but
  // only its first kCommandReportSize bytes are used.
  if (report == nullptr || length < kCommandReportSize || report[0] != kCommandReportId) {
    return false;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  CommandReport in{};
  std::memcpy(in.data(), report, kCommandReportSize);
  // Recorded before the checksum is tested, so damaged reports show up in received() too.
  if (recording_) {
    received_.push_back(in);
    if (received_.size() > kReceivedCap) received_.pop_front();
  }
  reply.fill(0);
  reply[0] = kCommandReportId;
  // Code, length and the two offset bytes are echoed, so the sender can match the reply to its
  // command.
  reply[3] = in[3];
  reply[4] = in[4];
  reply[5] = in[5];
  reply[6] = in[6];
  uint8_t status = apply(in.data(), reply);
  // The command has already been applied by now, so a forced failure changes only the reported
  // status and the areas keep the effect. Only matching commands use up the counts: with skip 1
  // and count 2 the first match passes, the next two fail and the fourth passes again.
  if (forced_count_ > 0 && (!forced_code_ || static_cast<uint8_t>(*forced_code_) == in[3])) {
    if (forced_skip_ > 0) {
      --forced_skip_;
    } else {
      status = forced_status_;
      --forced_count_;
    }
  }
  reply[kReplyStatusByte] = status;
  seal_command_report(reply.data());
  return true;
}

uint8_t DeviceFirmware::apply(const uint8_t* in, CommandReport& reply) {
  // A bad checksum gets its own status and touches nothing; a bad length, a bad range and an
  // unknown code share the other one.
  if (!command_checksum_ok(in)) return kStatusFailureFF;
  const size_t length = in[4];
  // The offset is sent low byte first: 0x10 then 0x02 gives 0x0210, which is 528.
  const size_t offset = static_cast<size_t>(in[5]) | (static_cast<size_t>(in[6]) << 8);
  // Keeps the copies below inside the data part of the report and the reply.
  if (length > kCommandDataMax) return kStatusFailureFE;
  const uint8_t* data = in + kCommandDataOffset;
  uint8_t* out = reply.data() + kCommandDataOffset;
  // A working copy as a vector, because the area helpers take no array; it goes back into info_
  // only when a write succeeds.
  std::vector<uint8_t> info(info_.begin(), info_.end());
  // Counts configuration writes made outside a begin/end pair, without refusing them. This runs
  // before the range checks, so a write that is then rejected still counts, and before info_
  // changes, because first_use_mark needs the old bytes.
  switch (static_cast<CommandCode>(in[3])) {
    case CommandCode::WriteDeviceInfo:
      if (!in_config_ && !first_use_mark(info_, offset, length, data)) ++writes_outside_config_;
      break;
    case CommandCode::WriteProfileData:
    case CommandCode::WriteKeyMap:
    case CommandCode::WriteKeyMap2:
    case CommandCode::WriteMacroData:
    case CommandCode::WriteShootData:
      if (!in_config_) ++writes_outside_config_;
      break;
    default:
      break;
  }
  bool ok = true;
  switch (static_cast<CommandCode>(in[3])) {
    case CommandCode::BeginConfig:
      // A plain flag, not a depth: after two begins, a single end closes the configuration.
      in_config_ = true;
      ++begin_count_;
      break;
    case CommandCode::EndConfig:
      in_config_ = false;
      ++end_count_;
      break;
    case CommandCode::ReadDeviceInfo:
      ok = area_read(info, offset, length, out);
      break;
    case CommandCode::WriteDeviceInfo:
      ok = area_write(info, offset, length, data);
      if (ok) std::copy(info.begin(), info.end(), info_.begin());
      break;
    case CommandCode::ReadProfileData:
      ok = area_read(parameters_, offset, length, out);
      break;
    case CommandCode::WriteProfileData:
      ok = area_write(parameters_, offset, length, data);
      break;
    case CommandCode::ReadKeyMap:
      ok = area_read(key_map_, offset, length, out);
      break;
    case CommandCode::WriteKeyMap:
      ok = area_write(key_map_, offset, length, data);
      break;
    case CommandCode::WriteKeyMap2:
      ok = area_write(key_map2_, offset, length, data);
      break;
    case CommandCode::ReadKeyLedIndex:
      ok = area_read(led_index_, offset, length, out);
      break;
    case CommandCode::ReadKeyColors:
      ok = area_read(key_colours_, offset, length, out);
      break;
    case CommandCode::WriteKeyColors:
      ok = area_write(key_colours_, offset, length, data);
      break;
    case CommandCode::WriteLightFrame:
      ok = area_write(light_frame_, offset, length, data);
      // Only frames that fitted are counted.
      if (ok) ++light_frame_reports_;
      break;
    case CommandCode::WriteMacroData:
      ok = area_write(macro_area_, offset, length, data);
      break;
    case CommandCode::WriteShootData:
      ok = area_write(shoot_area_, offset, length, data);
      break;
    case CommandCode::ReadStatus: {
      // The status block, followed by zeros up to what one reply can hold.
      std::vector<uint8_t> status(kCommandDataMax, 0);
      // Relies on kStatusAreaSize being no larger than kCommandDataMax.
      std::copy(status_.begin(), status_.end(), status.begin());
      ok = area_read(status, offset, length, out);
      break;
    }
    case CommandCode::StartHostLighting:
      host_lighting_ = true;
      break;
    case CommandCode::QueryLink:
      out[0] = 0xFF;  // a device on its own cable is always "linked"
      break;
    default:
      ok = false;
      break;
  }
  return ok ? 0 : kStatusFailureFE;
}

// The getters from here on return copies taken under the lock, so a test can examine them while
// another thread keeps sending commands. Two separate calls may still see different moments.
std::array<uint8_t, kDeviceInfoSize> DeviceFirmware::device_info() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return info_;
}
std::vector<uint8_t> DeviceFirmware::parameter_memory() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return parameters_;
}
std::vector<uint8_t> DeviceFirmware::key_map() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return key_map_;
}
std::vector<uint8_t> DeviceFirmware::key_map2() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return key_map2_;
}
std::vector<uint8_t> DeviceFirmware::led_index() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return led_index_;
}
std::vector<uint8_t> DeviceFirmware::key_colours() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return key_colours_;
}
std::vector<uint8_t> DeviceFirmware::macro_area() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return macro_area_;
}
std::vector<uint8_t> DeviceFirmware::shoot_area() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return shoot_area_;
}
std::vector<uint8_t> DeviceFirmware::light_frame() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return light_frame_;
}
std::array<uint8_t, kStatusAreaSize> DeviceFirmware::status() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return status_;
}
bool DeviceFirmware::host_lighting() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return host_lighting_;
}
bool DeviceFirmware::in_config() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return in_config_;
}
int DeviceFirmware::begin_count() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return begin_count_;
}
int DeviceFirmware::end_count() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return end_count_;
}
int DeviceFirmware::writes_outside_config() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return writes_outside_config_;
}
uint32_t DeviceFirmware::light_frame_reports() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return light_frame_reports_;
}
uint8_t DeviceFirmware::active_slot() const {
  std::lock_guard<std::mutex> guard(mutex_);
  // The active slot is byte 0 of the parameter memory, so a WriteProfileData command that covers
  // offset 0 changes it as well.
  return parameters_.empty() ? 0 : parameters_[0];
}
size_t DeviceFirmware::positions() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return info_[5];
}

void DeviceFirmware::set_status(const std::array<uint8_t, kStatusAreaSize>& status) {
  std::lock_guard<std::mutex> guard(mutex_);
  status_ = status;
}
void DeviceFirmware::set_active_slot(uint8_t slot) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!parameters_.empty()) parameters_[0] = slot;
}
// Changes the memory directly, without a command: nothing is recorded or counted as a write
// outside configuration. Bytes that do not fit are dropped as a whole, with no sign to the caller.
void DeviceFirmware::write_parameter_memory(size_t offset, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> guard(mutex_);
  area_write(parameters_, offset, bytes.size(), bytes.data());
}
void DeviceFirmware::set_device_info(const std::array<uint8_t, kDeviceInfoSize>& info) {
  std::lock_guard<std::mutex> guard(mutex_);
  info_ = info;
}
// Changes the first key map only; key_map2_ keeps its contents.
void DeviceFirmware::write_key_map(size_t offset, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> guard(mutex_);
  area_write(key_map_, offset, bytes.size(), bytes.data());
}
// Replaces a forced failure that is still pending, and a count of 0 cancels it. Without a code
// every command matches.
void DeviceFirmware::fail_next(uint8_t status, int count, std::optional<CommandCode> code,
                               int skip) {
  std::lock_guard<std::mutex> guard(mutex_);
  forced_status_ = status;
  forced_count_ = count;
  forced_code_ = code;
  forced_skip_ = skip;
}
std::vector<CommandReport> DeviceFirmware::received() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return {received_.begin(), received_.end()};
}
void DeviceFirmware::clear_received() {
  std::lock_guard<std::mutex> guard(mutex_);
  received_.clear();
}
void DeviceFirmware::set_recording(bool on) {
  std::lock_guard<std::mutex> guard(mutex_);
  recording_ = on;
  // Switching off also discards what was recorded, so received() has to be read first.
  if (!on) received_.clear();
}

bool ReceiverFirmware::handle(const uint8_t* report, size_t length, CommandReport& reply) {
  // The same test as in the device, needed here because the receiver reads the code byte and may
  // answer without passing the report on.
  if (report == nullptr || length < kCommandReportSize || report[0] != kCommandReportId) {
    return false;
  }
  const uint8_t code = report[3];
  if (!linked_.load()) {
    // Nothing on the other side of the radio link: the receiver answers every command itself.
    reply.fill(0);
    reply[0] = kCommandReportId;
    // This code replaces the one that was sent, even for QueryLink, and the length and offset
    // bytes stay zero. The device behind the receiver sees nothing, so its record and counters do
    // not change.
    reply[3] = kNoLinkReplyCode;
    seal_command_report(reply.data());
    return true;
  }
  // Answered here while linked, so the query is not recorded by the device and cannot meet a
  // forced failure. Its checksum is not tested either.
  if (code == static_cast<uint8_t>(CommandCode::QueryLink)) {
    reply.fill(0);
    reply[0] = kCommandReportId;
    reply[3] = code;
    reply[kCommandDataOffset] = 0xFF;
    seal_command_report(reply.data());
    return true;
  }
  return device_->handle(report, length, reply);
}

}  // namespace zova::sim

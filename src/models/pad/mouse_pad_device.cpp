/*
 * Keeps the pad's settings as one block in the light record's terms and converts it to and from
 * device bytes around each transfer. Light edits enter through ReloadLighting, SendSettings
 * converts the block and writes it to a slot, and resynchronise replaces it with what the pad
 * holds. block_slot_ tells which slot the pad's own bytes came from, and SendSettings reads the
 * target slot first when it differs. Both conversions look modes up in mode_codes_, so
 * load_name_lists or set_mode_codes has to fill it beforehand.
 */
#include "models/pad/mouse_pad_device.h"

#include <algorithm>

#include "device/command_report.h"
#include "lighting/mode_list.h"
#include "lighting/settings_block.h"
#include "models/pad/status_poll.h"
#include "store/json_file.h"

namespace zova::models {
namespace {

namespace lr = light_record;

// Stored block bytes that carry the light record.
constexpr std::size_t kMode = 1;
constexpr std::size_t kBrightness = 2;
constexpr std::size_t kSpeed = 3;
constexpr std::size_t kDirection = 4;
constexpr std::size_t kMultiColour = 5;
constexpr std::size_t kRed = 6;

// Its own inverse, so both directions share it: level 1 becomes 3, and 3 becomes 1 again. A value
// above 4 wraps within the byte (5 gives 255) and still converts back.
uint8_t reversed_speed(uint8_t speed) {
  return static_cast<uint8_t>(4 - speed);
}

uint16_t slot_offset(int slot) {
  return static_cast<uint16_t>(static_cast<std::size_t>(slot) * kPadSlotStride);
}

}  // namespace

PadSettingsBlock pad_bytes_from_stored(const PadSettingsBlock& stored,
                                       const std::vector<int>& mode_codes) {
  LightEffectRecord record;
  record[lr::kMode] = stored[kMode];
  record[lr::kBrightness] = stored[kBrightness];
  record[lr::kSpeed] = stored[kSpeed];
  record[lr::kMultiColour] = stored[kMultiColour];
  record[lr::kRed] = stored[kRed];
  record[lr::kGreen] = stored[kRed + 1];
  record[lr::kBlue] = stored[kRed + 2];
  PadSettingsBlock bytes = stored;
  lighting::write_light_bytes(kDeviceMousePad, record, mode_codes, stored[0], bytes);
  // The pad takes 4 − speed even for a level the editor never offers.
  bytes[kSpeed] = reversed_speed(stored[kSpeed]);
  return bytes;
}

PadSettingsBlock pad_stored_from_bytes(const PadSettingsBlock& bytes,
                                       const std::vector<int>& mode_codes) {
  PadSettingsBlock stored = bytes;
  const auto known = std::find(mode_codes.begin(), mode_codes.end(), bytes[kMode]);
  // With codes {3, 7, 9}, a 7 read from the pad is stored as index 1.
  if (known != mode_codes.end()) stored[kMode] = static_cast<uint8_t>(known - mode_codes.begin());
  stored[kSpeed] = reversed_speed(bytes[kSpeed]);
  return stored;
}

CVornixMousePadDevice::~CVornixMousePadDevice() {
  // The threads must end while the members still exist: the notification reader writes
  // count_0x404_, which is destroyed after this body.
  stop_threads();
}

int CVornixMousePadDevice::ReloadLighting() {
  const LightEffectRecord record = light_record();
  stored_[kMode] = record[lr::kMode];
  stored_[kBrightness] = record[lr::kBrightness];
  stored_[kSpeed] = record[lr::kSpeed];
  stored_[kMultiColour] = record[lr::kMultiColour];
  stored_[kRed] = record[lr::kRed];
  stored_[kRed + 1] = record[lr::kGreen];
  stored_[kRed + 2] = record[lr::kBlue];
  return CVornixUSBDevice::ReloadLighting();
}

void CVornixMousePadDevice::device_opened() {
  // A list that is already filled, for instance through set_mode_codes, is kept when the device
  // opens again.
  if (mode_codes_.empty()) load_name_lists();
  if (channel_.is_open()) {
    channel_.BeginConfig();
    channel_.ReadDeviceInfo(device_info_.data());
    channel_.EndConfig();
  }
  CVornixUSBDevice::device_opened();
}

int CVornixMousePadDevice::read_slot_block(int slot, PadSettingsBlock& out) {
  std::array<uint8_t, kPadBlockReadSize> read{};
  const int result = channel_.ReadProfileData(read.data(), read.size(), slot_offset(slot));
  // A failed read leaves out untouched.
  if (result == kResultOk) std::copy_n(read.begin(), kPadBlockSize, out.begin());
  return result;
}

void CVornixMousePadDevice::keep_own_bytes(const PadSettingsBlock& read, int slot) {
  stored_[0] = read[0];
  stored_[kDirection] = read[kDirection];
  // Bytes 1-3 and 5-8 are left alone, so light edits not yet sent survive the read.
  std::copy(read.begin() + 9, read.end(), stored_.begin() + 9);
  block_slot_ = slot;
}

void CVornixMousePadDevice::resynchronise() {
  if (!channel_.is_open()) return;
  uint8_t slot = 0;
  // No member changes until both reads have succeeded, so a failure keeps the block and its slot
  // numbers in step.
  if (channel_.ReadProfileData(&slot, 1, 0) != kResultOk) return;
  PadSettingsBlock read{};
  if (read_slot_block(slot, read) != kResultOk) return;
  stored_ = pad_stored_from_bytes(read, mode_codes_);
  block_slot_ = slot;
  active_slot_ = slot;
  if (IDevicePage* p = page()) p->post_window_message(kMsgDeviceSlot, slot, 0);
}

void CVornixMousePadDevice::on_pad_notification(int code) {
  if (code == 0x404) count_0x404_.store((count_0x404_.load() + 1) % 4);
}

void CVornixMousePadDevice::status_poll() {
  poll_status_block(*this);
}

int CVornixMousePadDevice::SendSettings(int slot, uint8_t /*byte0*/, int /*a*/, int /*b*/,
                                        int /*c*/) {
  if (slot < 0 || !channel_.is_open()) return kResultNoReply;
  channel_.BeginConfig();
  int result = kResultOk;
  // With a block from slot 0 and a send to slot 2, the pad's own bytes are first fetched from
  // offset 128. Further sends to slot 2 skip this read.
  if (block_slot_ != slot) {
    PadSettingsBlock read{};
    result = read_slot_block(slot, read);
    if (result == kResultOk) keep_own_bytes(read, slot);
  }
  if (result == kResultOk) {
    const PadSettingsBlock bytes = pad_bytes_from_stored(stored_, mode_codes_);
    result = channel_.WriteProfileData(bytes.data(), bytes.size(), slot_offset(slot));
  }
  channel_.EndConfig();
  return result;
}

void CVornixMousePadDevice::load_name_lists() {
  lighting::ModeList modes;
  if (lighting::load_mode_list(default_data_folder() / lighting::kModeListFile, get_model_index(),
                               modes)) {
    // A failed load keeps the previous codes.
    mode_codes_ = std::move(modes.codes);
  }
  macro_names_.clear();
  const Json::Value index = store::read_json_file(user_folder() / kPadMacroIndexFile);
  if (!index.isObject() || !index["MacroInfo"].isArray()) return;
  for (const Json::Value& entry : index["MacroInfo"]) {
    const bool named = entry.isObject() && entry["MacroName"].isString();
    // An unnamed entry still adds an empty string, so list positions match the file's entries.
    macro_names_.push_back(named ? entry["MacroName"].asString() : std::string());
  }
}

}  // namespace zova::models

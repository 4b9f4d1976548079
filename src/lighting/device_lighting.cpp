/*
 * Carries light settings between a profile and a device object and keeps the two copies of each
 * record in step. Loading runs from the profile to the device and ends in ReloadLighting; edits
 * are written to the device and then to the profile. Custom key colours are worked on in the
 * device's frame: a group is copied into it, edits change it, and uploads and stores both read it
 * back. Data goes out through the device's command channel, and the writes built here need that
 * channel to be open.
 */
#include "lighting/device_lighting.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "device/command_report.h"
#include "lighting/key_colours.h"
#include "lighting/settings_block.h"

namespace zova::lighting {
namespace {

namespace lr = light_record;

// The keyboard needs the derived class because the custom group methods find it with dynamic_cast;
// with the basic class they do nothing or report group 0.
std::shared_ptr<CBasicProfiledata> make_profile(int kind) {
  if (kind == kDeviceKeyboard) return std::make_shared<CKeyboardProfiledata>();
  return std::make_shared<CBasicProfiledata>();
}

}  // namespace

// The device is held by reference and must outlive this object. Its kind must already be known
// here, since it selects the fallback profile.
CDeviceLighting::CDeviceLighting(CVornixUSBDevice& device,
                                 std::shared_ptr<CBasicProfiledata> profile)
    : device_(device), profile_(profile ? std::move(profile) : make_profile(device.kind())) {}

// SendSettings takes the mode codes from this list, so it has to be loaded before a settings block
// is built here.
bool CDeviceLighting::LoadModes(const std::filesystem::path& default_data_folder) {
  return load_mode_list(default_data_folder / kModeListFile, device_.get_model_index(), modes_);
}

void CDeviceLighting::LoadProfile(const std::filesystem::path& document,
                                  const std::filesystem::path& default_document) {
  // Both paths are in place before the load, so the factory document can serve as the fallback.
  profile_->SetDefaultPath(default_document);
  profile_->SetProfilePath(document);
  profile_->LoadProfile(document);
  // The audio record goes in before ReloadLighting so that the refreshed effects find it in the
  // device.
  device_.set_audio_light_record(profile_->GetAudioLightInfo());
  ReloadLighting();
}

void CDeviceLighting::SetAudioLightInfo(const AudioLightRecord& record) {
  device_.set_audio_light_record(record);
  profile_->SetAudioLightInfo(record);
}

// Neither refreshes the effects nor touches last_mode_, so a later ReloadLighting still notices a
// mode change made here.
void CDeviceLighting::SetLightInfo(const LightEffectRecord& record) {
  device_.SetLightInfo(record);
  profile_->SetLightInfo(record);
}

int CDeviceLighting::ReloadLighting() {
  const LightEffectRecord record = profile_->GetLightInfo();
  device_.SetLightInfo(record);
  const int mode = record[lr::kMode];
  // last_mode_ starts at -1, which no mode byte equals, so the first reload clears the state. In
  // the keyboard's custom mode each reload clears it, even with the mode unchanged.
  if (mode != last_mode_ || (kind() == kDeviceKeyboard && mode == kCustomColourMode))
    device_.clear_effect_state();
  last_mode_ = mode;
  return device_.ReloadLighting();
}

int CDeviceLighting::SendSettings(int slot, std::uint8_t byte0) {
  // Such a device handles the slot itself, and block_ keeps its earlier contents.
  if (device_.owns_settings_block()) return device_.send_light_settings(slot, byte0);
  const SettingsBlockShape shape = settings_block_shape(kind());
  if (shape.size == 0 || slot < 0) return kResultNoReply;
  block_.resize(shape.size);
  // The block is built before the channel is tested, so settings_block() shows the current bytes
  // even with the device closed.
  write_light_bytes(kind(), GetLightInfo(), modes_.codes, byte0, block_);
  CCommandChannel& channel = device_.command_channel();
  if (!channel.is_open()) return kResultNoReply;
  const auto offset = static_cast<std::uint16_t>(static_cast<std::size_t>(slot) * shape.stride);
  channel.BeginConfig();
  const int result = channel.WriteProfileData(block_.data(), block_.size(), offset);
  // Runs after a failed write too, so BeginConfig is always paired.
  channel.EndConfig();
  return result;
}

// ---------------------------------------------------------------- keyboard custom colours

int CDeviceLighting::frame_length() const {
  // A negative count becomes 0, which leaves the loops over the frame empty.
  return std::clamp(device_.led_count(), 0, static_cast<int>(kMaxFrameEntries));
}

int CDeviceLighting::custom_group() const {
  auto* keyboard = dynamic_cast<CKeyboardProfiledata*>(profile_.get());
  return keyboard ? keyboard->GetCustomGroup() : 0;
}

// Only the choice is saved; the frame keeps the old group's colours until LoadCustomGroup runs.
// The limit of 255 matches the one-byte group of key_colour_offset.
void CDeviceLighting::SelectCustomGroup(int group) {
  if (group < 0 || group > 255) return;
  if (auto* keyboard = dynamic_cast<CKeyboardProfiledata*>(profile_.get())) {
    keyboard->SetCustomGroup(group);
    profile_->SaveProfile();
  }
}

void CDeviceLighting::LoadCustomGroup() {
  auto* keyboard = dynamic_cast<CKeyboardProfiledata*>(profile_.get());
  if (!keyboard) return;
  const std::vector<CustomColour> colours =
      keyboard->GetCustomColours(keyboard->GetCustomGroup(), frame_length());
  // Stops at the shorter of the two, so keys without a stored colour keep what the frame had.
  for (size_t i = 0; i < colours.size() && i < static_cast<size_t>(frame_length()); ++i) {
    const CustomColour& c = colours[i];
    device_.set_frame_entry(static_cast<int>(i), pack_frame_entry({c.red, c.green, c.blue, 255}));
  }
  UploadCustomColours();
}

void CDeviceLighting::StoreCustomGroup() {
  auto* keyboard = dynamic_cast<CKeyboardProfiledata*>(profile_.get());
  if (!keyboard) return;
  std::vector<CustomColour> colours;
  for (int i = 0; i < frame_length(); ++i) {
    const FrameEntry e = unpack_frame_entry(device_.get_frame_entry(i));
    // The level is dropped: LoadCustomGroup puts 255 back, and the running custom mode sets it
    // from the record's brightness.
    colours.push_back({e.red, e.green, e.blue, 0});
  }
  keyboard->SetCustomColours(colours, keyboard->GetCustomGroup());
  profile_->SaveProfile();
}

void CDeviceLighting::FillCustomColours(bool bright) {
  const LightEffectRecord r = GetLightInfo();
  const FrameEntry colour =
      bright ? FrameEntry{r[lr::kRed], r[lr::kGreen], r[lr::kBlue], 255} : FrameEntry{0, 0, 0, 255};
  // Keys from 126 upwards keep their colours, but the store below still saves them with the rest
  // of the frame.
  const int keys = std::min(frame_length(), kFillKeyLimit);
  for (int i = 0; i < keys; ++i) device_.set_frame_entry(i, pack_frame_entry(colour));
  UploadCustomColours();
  StoreCustomGroup();
}

bool CDeviceLighting::SetKeyColour(int key) {
  return SetKeyColours({key});
}

// Indices outside the frame are skipped and the others still apply. True means that the frame and
// the profile changed; the result of the upload is not passed on.
bool CDeviceLighting::SetKeyColours(const std::vector<int>& keys) {
  const LightEffectRecord r = GetLightInfo();
  if (kind() != kDeviceKeyboard || r[lr::kMode] != kCustomColourMode) return false;
  const std::uint32_t colour = pack_frame_entry({r[lr::kRed], r[lr::kGreen], r[lr::kBlue], 255});
  bool changed = false;
  for (int key : keys) {
    if (key < 0 || key >= frame_length()) continue;
    device_.set_frame_entry(key, colour);
    changed = true;
  }
  if (!changed) return false;
  StoreCustomGroup();
  // The mode was tested at the top, so the upload need not test it again.
  UploadCustomColours(false);
  return true;
}

int CDeviceLighting::UploadCustomColours(bool check_mode) {
  if (kind() != kDeviceKeyboard) return kResultNoReply;
  if (check_mode && GetLightInfo()[lr::kMode] != kCustomColourMode) return kResultNoReply;
  std::vector<std::uint32_t> frame;
  frame.reserve(static_cast<std::size_t>(frame_length()));
  for (int i = 0; i < frame_length(); ++i) frame.push_back(device_.get_frame_entry(i));
  const KeyColourPage page = build_key_colour_page(frame, device_.led_map(), device_.led_count());
  CCommandChannel& channel = device_.command_channel();
  if (!channel.is_open()) return kResultNoReply;  // nothing to send to, nothing to wait for
  const int result = channel.WriteKeyColors(page.bytes.data(), page.length, custom_group(),
                                            static_cast<int>(kKeyColourPageSize));
  // Blocks the calling thread for 200 ms before the failure code is returned.
  if (result != kResultOk)
    std::this_thread::sleep_for(std::chrono::milliseconds(kKeyColourRetryPauseMs));
  return result;
}

}  // namespace zova::lighting

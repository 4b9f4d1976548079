#include "models/headset/ri6533_device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "lighting/mode_list.h"
#include "models/headset/pulse_headset_audio.h"
#include "platform/debug_sink.h"
#include "platform/name_compare.h"

namespace zova::models {

using namespace headset_field;

// Row n - 1 holds the gains of built-in preset n, one column per band, so preset 5 is the flat row
// of zeros. on_eq_preset indexes it directly, so the row order must match the numbering of the
// page's options.
const std::array<std::array<int, kEqBands>, 12> kEqPresetGains = {{
    {7, 11, 2, -3, -1, 4, 9, 12, 9, 5},
    {7, 11, 6, -3, -11, -1, 6, 13, 6, 13},
    {10, 4, 0, -3, -4, -3, -2, -1, 0, 0},
    {2, 1, -2, -3, -5, -7, 0, 4, 9, 8},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {7, 14, -13, -6, -1, 8, 13, 7, 2, 6},
    {14, 10, 4, 0, -4, -3, -1, 1, 2, 3},
    {2, 1, -2, -3, -5, -1, 7, 11, 15, 13},
    {8, 2, -4, -8, 1, 3, 8, 11, 14, 16},
    {-3, 4, 10, 0, -11, 3, 9, 13, 6, 0},
    {18, 14, 8, 2, -3, -6, -1, 2, 5, 6},
    {2, 1, -2, -4, -8, 4, 12, 16, 18, 15},
}};

namespace {

constexpr std::size_t kStatusBytes = 6;
// The light settings block: 21 bytes, read back as 34 bytes with a 33-byte profile stride.
constexpr std::size_t kLightBlockBytes = 21;
constexpr std::size_t kLightReadBytes = 34;
// Distance between two profiles in the device's data: profile 2 starts at offset 2 * 33 = 66.
constexpr int kLightReadStride = 33;
// The speaker is the first active render endpoint of these types, in this order of preference.
constexpr std::int32_t kSpeakerTypes[] = {1, 12, 7, 4};
// The highest index in kCapabilityItems is 6, so a list of seven items is the shortest that can be
// indexed without running past its end. Raise this if a later item is ever picked.
constexpr std::size_t kFeatureItems = 7;
constexpr std::size_t kCapabilityItems[] = {0, 4, 6};
// Goes into buffer B as the channel of a volume property, to address all channels at once instead
// of one by its number.
constexpr int kAllChannels = -1;
constexpr const char* kEffectProperties[] = {
    "Enable_RFX_GFX",
    "RFX_ENVIRONMENT",
    "RFX_ROOMSIZE",
};
constexpr const char* kMicrophoneProperties[] = {
    "MuteControl",           "VolumeScalarControl", "AAVolumeControl",      "AAMuteControl",
    "AAVolumeScalarControl", "Enable_MAGICVOICE",   "MagicVoice_Selection",
};

ConfBuffer channel_buffer(int channel) {
  return conf_int_buffer(channel);
}

// Buffer B of "VirtualSurroundEffectControl": {4, -1, 0}.
ConfBuffer surround_buffer() {
  // The buffer starts zeroed, so everything after the three copied words stays 0.
  ConfBuffer b{};
  const std::int32_t words[3] = {4, -1, 0};
  std::memcpy(b.data(), words, sizeof words);
  return b;
}

// Bands count from 0 in this class and from 1 in the property names: band 0 is "EQ_Slider1", band
// 9 is "EQ_Slider10".
std::string band_property(int band) {
  return "EQ_Slider" + std::to_string(band + 1);
}

// Widens char by char without decoding, which is right for plain ASCII such as the property names
// used here, but not for multi-byte UTF-8.
std::u16string wide(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

// Leaves value untouched when the text does not start with a number, so a caller's default
// survives. Leading blanks and trailing text are accepted: " 12 dB" gives 12.
bool parse_int(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str()) return false;
  value = static_cast<int>(parsed);
  return true;
}

// A level in the chip's range as 0..100.
int percent_of(int value, const std::array<int, 3>& range) {
  // With a range of -10 to 30 the span is 40, so a value of 0 gives 10 * 100 / 40 = 25. The
  // division drops the fraction, an empty or reversed range gives 0 instead of dividing by zero,
  // and values outside the range are held at 0 or 100.
  const int span = range[1] - range[0];
  if (span <= 0) return 0;
  return std::clamp((value - range[0]) * 100 / span, 0, 100);
}

}  // namespace

// The threads must end here, because this class's members are destroyed as soon as the body
// returns, before the base destructor runs.
CVornixRI6533Device::~CVornixRI6533Device() {
  stop_threads();
}

// ------------------------------------------------------------------ set-up

void CVornixRI6533Device::device_opened() {
  // The chip's configuration layer is set up when the headset is first reached.
  if (!library_set_up_ && !device_name().empty()) load_library();
  CVornixUSBDevice::device_opened();
  if (!profile_loaded_ && !profile_id().empty()) {
    load_current_profile();
    apply_profile_to_page();
  }
  adopt_light_settings();
}

void CVornixRI6533Device::resynchronise() {
  adopt_light_settings();
}

// Builds the real library for this headset and hands it to the overload below. The audio sink
// finds the headset by its USB vendor and product, so none is attached when the vendor is 0.
void CVornixRI6533Device::load_library() {
  auto library = std::make_unique<OsConfLib>(headset_chip(), user_folder() / "osConfLib.json");
  const HidCatalogueRecord& usb = catalogue_record();
  if (usb.vendor_id != 0)
    library->set_audio_sink(std::make_unique<PulseHeadsetAudio>(usb.vendor_id, usb.product_id));
  load_library(std::move(library));
}

// Takes ownership of the library and runs the set-up in a fixed order: endpoints first, since each
// property call needs a device record, then capabilities, then missing values, and only then the
// chip's state. A failed ConfLibInit is reported but does not stop the set-up.
void CVornixRI6533Device::load_library(std::unique_ptr<OsConfLib> library) {
  // Set before the null check, so that a missing library also counts as set up and build_page does
  // not try again.
  library_set_up_ = true;
  library_ = std::move(library);
  if (!library_) return;
  if (library_->ConfLibInit() != kConfOk) message(kMsgConfInitFailed);
  library_->CreateDeviceList();
  int renders = 0;
  library_->GetDeviceCount(kConfRender, &renders);
  // Without a render endpoint the set-up ends here, and the microphone is not looked for either.
  if (renders <= 0) return;
  choose_endpoints();
  if (has_speaker_) read_capabilities(speaker_, speaker_caps_);
  if (has_microphone_) read_capabilities(microphone_, mic_caps_);
  // initialise_effects may write many properties in a row; the batch lets the library store them
  // together instead of one by one.
  library_->begin_batch();
  initialise_effects();
  library_->end_batch();
  read_chip_state();
  if (!library_->restore_monitoring()) debug_line("the sound server refused the monitoring");
}

// Picks the one speaker and the one microphone that later property calls address. If either is not
// found, its flag stays false and its capabilities are not read.
void CVornixRI6533Device::choose_endpoints() {
  std::vector<ConfDeviceRecord> renders;
  int count = 0;
  library_->GetDeviceCount(kConfRender, &count);
  for (int i = 0; i < count; ++i) {
    ConfDeviceRecord r;
    if (library_->GetDeviceById(kConfRender, i, &r) == kConfOk) renders.push_back(r);
  }
  // The type is the outer loop, so preference beats position: an active endpoint of type 1 at the
  // end of the list wins over one of type 12 at the start.
  for (std::int32_t type : kSpeakerTypes) {
    const auto it = std::find_if(renders.begin(), renders.end(),
                                 [type](const auto& r) { return r.type == type && r.state == 1; });
    if (it == renders.end()) continue;
    speaker_ = *it;
    has_speaker_ = true;
    break;
  }
  library_->GetDeviceCount(kConfCapture, &count);
  // Stops at the first capture endpoint of the microphone type.
  for (int i = 0; i < count && !has_microphone_; ++i) {
    ConfDeviceRecord r;
    if (library_->GetDeviceById(kConfCapture, i, &r) != kConfOk) continue;
    if (r.type != kConfTypeMicrophone) continue;
    microphone_ = r;
    has_microphone_ = true;
  }
}

// The feature text is a comma-separated list, of which items 0, 4 and 6 become caps[0], caps[1]
// and caps[2]: "1,0,0,0,5,0,3" gives {1, 5, 3}. An item that is not a number counts as 0. A failed
// property read leaves the text empty, which ends in the same message as a list that is too short,
// with caps unchanged.
void CVornixRI6533Device::read_capabilities(const ConfDeviceRecord& device,
                                            std::array<std::int32_t, 3>& caps) {
  std::string text;
  read_property(device, "GetSupportFeature", text);
  std::vector<std::string> items;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');) items.push_back(item);
  if (items.size() < kFeatureItems) {
    message(kMsgFeatureListFailed);
    return;
  }
  for (std::size_t i = 0; i < caps.size(); ++i) {
    int value = 0;
    parse_int(items[kCapabilityItems[i]], value);
    caps[i] = value;
  }
}

// Gives each property the page depends on a value: one that can be read is kept, one that cannot
// is written as 0. It has to run before read_chip_state, which reads several of the same
// properties back.
void CVornixRI6533Device::initialise_effects() {
  // Surround: of its three switches only the first acts, through the virtual surround effect.
  const ConfBuffer surround = surround_buffer();
  for (const char* name : {"XearSurrHP_Enable", "XearSurrHP_Room", "XearSurrHP_Mode"}) {
    if (std::string_view(name) != "XearSurrHP_Enable") continue;
    read_or_zero(speaker_, "VirtualSurroundEffectControl", &surround);
  }
  read_or_zero(microphone_, "Enable_ENC_LFX");
  const ConfBuffer all = channel_buffer(kAllChannels);
  read_or_zero(microphone_, "VolumeControl", &all);
  read_or_zero(speaker_, "Enable_EQ_GFX");
  for (int b = 0; b < kEqBands; ++b) read_or_zero(speaker_, band_property(b));
  for (const char* name : kEffectProperties) read_or_zero(speaker_, name);
  for (const char* name : kMicrophoneProperties) read_or_zero(microphone_, name);
}

// Copies the chip's state into the fields and gains_. The ranges are read before the levels
// because percent_of needs them, and a read that fails leaves the earlier value in place.
void CVornixRI6533Device::read_chip_state() {
  int value = 0;
  if (read_int(microphone_, "GetMinVol", value)) mic_range_[0] = value;
  if (read_int(microphone_, "GetMaxVol", value)) mic_range_[1] = value;
  if (read_int(microphone_, "GetVolStep", value)) mic_range_[2] = value;
  const ConfBuffer all = channel_buffer(kAllChannels);
  if (read_int(microphone_, "VolumeControl", value, &all))
    set_field(kMicLevel, percent_of(value, mic_range_));
  // The chip reports muted while the field means switched on, so 0 becomes 1 and any other value
  // becomes 0.
  if (read_int(microphone_, "MuteControl", value)) set_field(kMicOn, value == 0 ? 1 : 0);
  // The maximum serves as the test for a monitoring control: if it cannot be read, the monitoring
  // range, level and switch are all left alone.
  if (read_int(microphone_, "GetAAMaxVol", value)) {
    monitor_range_[1] = value;
    if (read_int(microphone_, "GetAAMinVol", value)) monitor_range_[0] = value;
    if (read_int(microphone_, "GetAAVolStep", value)) monitor_range_[2] = value;
    const ConfBuffer channel0 = channel_buffer(0);
    if (read_int(microphone_, "AAVolumeControl", value, &channel0))
      set_field(kMonitorLevel, percent_of(value, monitor_range_));
    if (read_int(microphone_, "AAMuteControl", value)) set_field(kMonitorOn, value == 0 ? 1 : 0);
  }
  for (int b = 0; b < kEqBands; ++b) {
    if (read_int(speaker_, band_property(b), value)) gains_[static_cast<std::size_t>(b)] = value;
  }
  // The voice changer exists only where the microphone says so.
  if ((mic_caps_[0] & kConfMagicVoiceFeature) == 0) return;
  if (read_int(microphone_, "Enable_MAGICVOICE", value)) set_field(kMagicEnable, value != 0);
  // The chip counts voices from 0 and the field from 1, so a selection of 0 is type 1. The clamp
  // keeps an unexpected value within the types the page offers.
  if (read_int(microphone_, "MagicVoice_Selection", value))
    set_field(kMagicType, std::clamp(value + 1, 1, kMagicTypes));
}

// The text goes to the debug output in any case; the box appears only while there is a page.
void CVornixRI6533Device::message(std::string_view text) {
  debug_line(std::string(text));
  if (IDevicePage* p = page()) p->message_box(text, IDevicePage::MessageButtons::kOk);
}

// ------------------------------------------------------------------ library calls

bool CVornixRI6533Device::read_property(const ConfDeviceRecord& device, std::string_view name,
                                        std::string& text, const ConfBuffer* b) {
  // A record with id 0 stands for no endpoint, so the call fails here without reaching the
  // library. The final 0 passed to PropertyControl makes it a read, where the write helpers pass
  // 1. The caller's text changes only on success.
  if (!library_ || device.id == 0) return false;
  ConfBuffer a{};
  ConfBuffer b_copy{};
  if (b != nullptr) b_copy = *b;
  if (library_->PropertyControl(device, wide(name), &a, b != nullptr ? &b_copy : nullptr, 0) !=
      kConfOk)
    return false;
  text = conf_buffer_text(a);
  return true;
}

// Fails both when the property cannot be read and when its text is not a number; in either case
// value keeps what it held.
bool CVornixRI6533Device::read_int(const ConfDeviceRecord& device, std::string_view name,
                                   int& value, const ConfBuffer* b) {
  std::string text;
  return read_property(device, name, text, b) && parse_int(text, value);
}

// The result matters to the callers that put a control back: false means the library is absent,
// there is no endpoint, or the write was refused.
bool CVornixRI6533Device::write_int(const ConfDeviceRecord& device, std::string_view name,
                                    int value, const ConfBuffer* b) {
  if (!library_ || device.id == 0) return false;
  ConfBuffer a = conf_int_buffer(value);
  return library_->PropertyControl(device, wide(name), &a, b, 1) == kConfOk;
}

bool CVornixRI6533Device::write_float(const ConfDeviceRecord& device, std::string_view name,
                                      float value, const ConfBuffer* b) {
  if (!library_ || device.id == 0) return false;
  ConfBuffer a = conf_float_buffer(value);
  return library_->PropertyControl(device, wide(name), &a, b, 1) == kConfOk;
}

// A readable property is never overwritten, so calling this again does not reset a setting. The
// same buffer B goes to the read and the write, so both address the same channel or effect.
void CVornixRI6533Device::read_or_zero(const ConfDeviceRecord& device, std::string_view name,
                                       const ConfBuffer* b) {
  std::string text;
  if (!read_property(device, name, text, b)) write_int(device, name, 0, b);
}

// ------------------------------------------------------------------ profile

std::string CVornixRI6533Device::get_profile_path() const {
  // An empty path means no profile is selected, and load_current_profile then returns -1 without
  // touching anything.
  if (profile_id().empty()) return {};
  return (user_folder() / (profile_id() + ".Json")).string();
}

// Loads the profile and fills gains_ from one of three sources: the selected named user preset,
// the unnamed user gains when no valid name is selected, or the built-in preset. settings_ is
// replaced first, because the choice goes by the loaded equaliser type.
int CVornixRI6533Device::load_current_profile() {
  const std::string path = get_profile_path();
  if (path.empty()) return -1;
  profile_->SetProfilePath(path);
  profile_->SetDefaultPath(default_data_folder() / (kind_name() + ".Json"));
  profile_->LoadProfile(path);
  settings_ = profile_->GetHeadsetSettings();
  names_ = profile_->GetUserPresetNames();
  std::vector<int> gains;
  if (field(kEqType) == kUserEqPreset) {
    const int selected = field(kUserPreset);
    gains = selected >= 0 && selected < static_cast<int>(names_.size())
                ? profile_->GetUserPresetGains(selected)
                : profile_->GetUnnamedPresetGains();
  } else {
    gains = profile_->GetPresetGains(field(kEqType));
  }
  // A stored list may have the wrong length: with eight gains, bands 8 and 9 become 0, and extra
  // entries are ignored.
  for (std::size_t b = 0; b < gains_.size(); ++b) gains_[b] = b < gains.size() ? gains[b] : 0;
  profile_loaded_ = true;
  return 0;
}

// Shows the loaded values on the page and writes no chip property itself.
void CVornixRI6533Device::apply_profile_to_page() {
  magic().set_enabled(field(kMagicEnable) != 0);
  magic().select_type(field(kMagicType));
  CVoice6533ControlUI v = voice();
  v.set_mic_switch(field(kMicOn) != 0);
  v.set_mic_level(field(kMicLevel));
  v.set_monitor_switch(field(kMonitorOn) != 0);
  v.set_monitor_level(field(kMonitorLevel));
  for (int b = 0; b < kEqBands; ++b) v.set_band(b, gains_[static_cast<std::size_t>(b)]);
  v.select_eq_option(field(kEqType));
  v.enable_user_presets(field(kEqType) == kUserEqPreset);
  show_names(field(kUserPreset));
}

// Without a path the settings still reach the profile object, but nothing is written to disk.
void CVornixRI6533Device::save_profile() {
  profile_->SetHeadsetSettings(settings_);
  if (!profile_->ProfilePath().empty()) profile_->SaveHeadsetSections();
}

void CVornixRI6533Device::store_and_save() {
  save_profile();
}

// The list is refilled before the selection is made, as the index refers to the new names. With
// three names, 0 to 2 select an entry and anything else clears the selection.
void CVornixRI6533Device::show_names(int selected) {
  CVoice6533ControlUI v = voice();
  v.fill_names(names_);
  v.select_name(selected >= 0 && selected < static_cast<int>(names_.size()) ? selected : -1);
}

// ------------------------------------------------------------------ power

void CVornixRI6533Device::status_poll() {
  // The status block is read only in 2.4G mode over an open channel. If the read fails, the page
  // keeps the status it last showed.
  if (!channel_.is_open() || !channel_.is_24g_mode()) return;
  std::vector<std::uint8_t> block(kStatusBytes);
  if (channel_.ReadStatus(block.data(), block.size(), 0) != kResultOk) return;
  if (IDevicePage* p = page()) p->show_power_status(block);
}

// ------------------------------------------------------------------ light settings

bool CVornixRI6533Device::read_light_settings(const std::vector<int>& codes,
                                              std::vector<std::uint8_t>& block,
                                              LightEffectRecord& record) {
  // Two reads are needed: the first byte of the data names the active profile, and that index
  // gives the offset of its block. block and record change only after both have succeeded.
  std::uint8_t index = 0;
  if (channel_.ReadProfileData(&index, 1, 0) != kResultOk) return false;
  std::array<std::uint8_t, kLightReadBytes> read{};
  const auto offset = static_cast<std::uint16_t>(index * kLightReadStride);
  if (channel_.ReadProfileData(read.data(), read.size(), offset) != kResultOk) return false;
  block.assign(read.begin(), read.begin() + kLightBlockBytes);
  // The device stores a mode code, while the record stores its position in the model's list: with
  // codes {0, 5, 9}, a 5 becomes 1. A code not in the list falls back to position 0.
  const auto code = std::find(codes.begin(), codes.end(), static_cast<int>(read[1]));
  record[light_record::kMode] =
      static_cast<std::uint8_t>(code == codes.end() ? 0 : code - codes.begin());
  record[light_record::kBrightness] = read[2];
  // Speed runs the opposite way in the record: a device value of 1 becomes 3, and 4 or more
  // becomes 0. Without the limit, a larger value would go negative and wrap round in the byte.
  record[light_record::kSpeed] = static_cast<std::uint8_t>(4 - std::min<int>(read[3], 4));
  record[light_record::kMultiColour] = read[5];
  record[light_record::kRed] = read[6];
  record[light_record::kGreen] = read[7];
  record[light_record::kBlue] = read[8];
  return true;
}

// Makes the device's own light settings the current ones, in memory, in the profile and on the
// page. If the read fails, all of them stay as they were.
bool CVornixRI6533Device::adopt_light_settings() {
  lighting::ModeList modes;
  lighting::load_mode_list(default_data_folder() / lighting::kModeListFile, get_model_index(),
                           modes);
  // Starts from the current record, so that parts the device read does not fill keep their values.
  LightEffectRecord record = light_record();
  if (!read_light_settings(modes.codes, light_block_, record)) return false;
  SetLightInfo(record);
  ReloadLighting();
  profile_->SetLightInfo(record);
  if (!profile_->ProfilePath().empty()) profile_->SaveProfile();
  if (IDevicePage* p = page()) p->show_light_records();
  return true;
}

// ------------------------------------------------------------------ page events

bool CVornixRI6533Device::handle_page_event(std::string_view type, std::string_view name) {
  IDevicePage* p = page();
  // A type option acts when it becomes selected (its neighbour's clearing is no event).
  auto selected_family = [p, name](std::string_view prefix, int last) {
    // There are three outcomes: -1 for a name outside the family, so the next branch is tried; 0
    // for a member that is not selected, which is consumed without action; and the option's number
    // when it is selected.
    const int n = ParseFamilyIndex(name, prefix).value_or(-1);
    if (n < 1 || n > last) return -1;
    return p != nullptr && p->option_selected(name) ? n : 0;
  };
  if (EqualsNoCase(type, "selectchanged")) {
    if (EqualsNoCase(name, "magic_enable_option")) {
      on_magic_switch();
    } else if (EqualsNoCase(name, "6533_MicIn_option")) {
      on_mic_mute_switch();
    } else if (EqualsNoCase(name, "6533_MicMoniter_option")) {
      on_monitor_mute_switch();
    } else if (const int n = selected_family("magic_option_", kMagicTypes); n >= 0) {
      if (n > 0) on_magic_type(n);
    } else if (const int e = selected_family("6533_eq_option_", kEqPresetCount); e >= 0) {
      if (e > 0) on_eq_preset(e);
    } else {
      return false;
    }
    return true;
  }
  if (EqualsNoCase(type, "valuechanged")) {
    if (EqualsNoCase(name, "6533_MicIn_slider")) {
      on_mic_level(voice().mic_level());
    } else if (EqualsNoCase(name, "6533_MicMoniter_slider")) {
      on_monitor_level(voice().monitor_level());
    } else if (const int b = ParseFamilyIndex(name, "6533_eq_hz_slider_").value_or(-1);
               b >= 0 && b < kEqBands) {
      // Slider names count from 0, unlike the option names, so the number is the band index as it
      // stands.
      on_band_gain(b);
    } else {
      return false;
    }
    return true;
  }
  if (EqualsNoCase(type, "itemselect") && EqualsNoCase(name, "custom_eq_name_combo")) {
    // With no entry selected the index is out of range, and apply_user_preset ignores it.
    apply_user_preset(voice().selected_name());
    return true;
  }
  if (EqualsNoCase(type, "click")) {
    if (EqualsNoCase(name, "hs_EQ_btn_save")) {
      save_user_preset();
    } else if (EqualsNoCase(name, "hs_EQ_btn_delete")) {
      delete_user_preset();
    } else {
      return false;
    }
    return true;
  }
  return false;
}

void CVornixRI6533Device::on_magic_switch() {
  const bool on = magic().enabled();
  write_int(microphone_, "Enable_MAGICVOICE", on ? 1 : 0);
  // Switching the voice changer on turns the microphone echo off; switching it off again does not
  // bring the echo back.
  if (on) write_int(microphone_, "Enable_MICECHO", 0);
  set_field(kMagicEnable, on ? 1 : 0);
  store_and_save();
}

void CVornixRI6533Device::on_magic_type(int n) {
  if (n < 1 || n > kMagicTypes) return;
  // The chip's selection counts from 0: type 3 is written as 2. read_chip_state adds the 1 back.
  write_int(microphone_, "MagicVoice_Selection", n - 1);
  set_field(kMagicType, n);
  magic().select_type(n);
  store_and_save();
}

// The new state is the opposite of the stored field, not what the page's switch shows, so each
// event toggles once. The field is changed and saved only after the chip has accepted the write.
void CVornixRI6533Device::on_mic_mute_switch() {
  const bool was_muted = field(kMicOn) == 0;
  const bool muted = !was_muted;
  voice().set_mic_switch(!muted);
  if (!write_int(microphone_, "MuteControl", muted ? 1 : 0)) {
    voice().set_mic_switch(!was_muted);  // the chip kept its state: so does the switch
    return;
  }
  set_field(kMicOn, muted ? 0 : 1);
  store_and_save();
}

// Works like on_mic_mute_switch for the monitoring: a refused write restores the switch and leaves
// the field and the profile alone.
void CVornixRI6533Device::on_monitor_mute_switch() {
  const bool was_muted = field(kMonitorOn) == 0;
  const bool muted = !was_muted;
  voice().set_monitor_switch(!muted);
  if (!write_int(microphone_, "AAMuteControl", muted ? 1 : 0)) {
    voice().set_monitor_switch(!was_muted);
    return;
  }
  set_field(kMonitorOn, muted ? 0 : 1);
  store_and_save();
}

void CVornixRI6533Device::on_mic_level(int level) {
  level = std::clamp(level, 0, 100);
  const ConfBuffer all = channel_buffer(kAllChannels);
  // The chip takes the level as a fraction, so 45 is written as 0.45. If the write fails, the
  // slider goes back to the last stored level.
  if (!write_float(microphone_, "VolumeScalarControl", static_cast<float>(level) / 100.0f, &all)) {
    voice().set_mic_level(field(kMicLevel));
    return;
  }
  int chip_level = 0;
  // This read only feeds the debug line; the stored value is the page's level, not the chip's.
  if (read_int(microphone_, "VolumeControl", chip_level, &all))
    debug_line("VolumeControl " + std::to_string(chip_level));
  set_field(kMicLevel, level);
  store_and_save();
}

void CVornixRI6533Device::on_monitor_level(int level) {
  level = std::clamp(level, 0, 100);
  // Channel 0 is also the one read_chip_state takes the monitoring level from.
  const ConfBuffer channel0 = channel_buffer(0);
  if (!write_float(microphone_, "AAVolumeScalarControl", static_cast<float>(level) / 100.0f,
                   &channel0)) {
    voice().set_monitor_level(field(kMonitorLevel));
    return;
  }
  const ConfBuffer channel1 = channel_buffer(1);
  int chip_level = 0;
  if (read_int(microphone_, "AAVolumeControl", chip_level, &channel1))
    debug_line("AAVolumeControl " + std::to_string(chip_level));
  set_field(kMonitorLevel, level);
  store_and_save();
}

// Moving a band while a built-in preset is active turns the current gains into an unnamed user
// preset, with type kUserEqPreset and selection -1. If a named preset is selected it stays
// selected, but its stored gains change only through save_user_preset.
void CVornixRI6533Device::on_band_gain(int band) {
  if (band < 0 || band >= kEqBands) return;
  if (field(kEqType) != kUserEqPreset) {
    set_field(kEqType, kUserEqPreset);
    set_field(kUserPreset, -1);
    voice().select_eq_option(kUserEqPreset);
    voice().select_name(-1);
    voice().enable_user_presets(true);
  }
  const int gain = voice().band(band);
  gains_[static_cast<std::size_t>(band)] = gain;
  write_int(speaker_, band_property(band), gain);
  // The moved bands are kept as the user preset's own gains until saved under a name.
  profile_->SetUnnamedPresetGains(std::vector<int>(gains_.begin(), gains_.end()));
  store_and_save();
}

// Brings the page's sliders, gains_ and the chip to the same gains. The equaliser type and the
// preset selection are not touched and the profile is not saved, so the callers do that. Without a
// library the page and gains_ are still updated.
void CVornixRI6533Device::apply_gains(const Gains& gains) {
  if (library_) library_->begin_batch();  // eleven properties, one save of the chip's state
  write_int(speaker_, "Enable_EQ_GFX", 1);
  for (int b = 0; b < kEqBands; ++b) {
    const int gain = gains[static_cast<std::size_t>(b)];
    voice().set_band(b, gain);
    gains_[static_cast<std::size_t>(b)] = gain;
    write_int(speaker_, band_property(b), gain);
  }
  if (library_ && !library_->end_batch()) debug_line("cannot store the equaliser of the headset");
}

// The user option is handled first because it has no row in kEqPresetGains; its gains come from
// the profile.
void CVornixRI6533Device::on_eq_preset(int n) {
  if (n == kUserEqPreset) {
    set_field(kEqType, kUserEqPreset);
    voice().select_eq_option(n);
    voice().enable_user_presets(true);
    const int selected = field(kUserPreset);
    if (selected >= 0 && selected < static_cast<int>(names_.size())) {
      // apply_user_preset saves the profile itself, which also stores the type set above, so
      // returning here loses nothing.
      apply_user_preset(selected);
      return;
    }
    // Starts as zeros, so a stored list shorter than the number of bands leaves the remaining ones
    // flat.
    Gains gains{};
    const std::vector<int> stored = profile_->GetUnnamedPresetGains();
    std::copy_n(stored.begin(), std::min(stored.size(), gains.size()), gains.begin());
    apply_gains(gains);
    store_and_save();
    return;
  }
  if (n < 1 || n > 12) return;
  apply_gains(kEqPresetGains[static_cast<std::size_t>(n - 1)]);
  set_field(kEqType, n);
  voice().select_eq_option(n);
  voice().enable_user_presets(false);
  store_and_save();
}

// Applies a named preset and remembers it as selected. The equaliser type is left as it is, so a
// caller that changes the type must set it first for the save here to include it.
void CVornixRI6533Device::apply_user_preset(int index) {
  if (index < 0 || index >= static_cast<int>(names_.size())) return;
  const std::vector<int> stored = profile_->GetUserPresetGains(index);
  Gains gains{};
  std::copy_n(stored.begin(), std::min(stored.size(), gains.size()), gains.begin());
  apply_gains(gains);
  set_field(kUserPreset, index);
  store_and_save();
}

// An empty name box overwrites the selected preset, and a filled one adds a new preset. Adding is
// refused when the list is full or the name exists in any letter case, so "bass" is rejected
// beside "Bass". A refusal shows a message and saves nothing.
bool CVornixRI6533Device::save_user_preset() {
  const std::string name = voice().name_edit();
  const std::vector<int> gains(gains_.begin(), gains_.end());
  bool saved = false;
  if (name.empty()) {
    const int selected = field(kUserPreset);
    if (selected >= 0 && selected < static_cast<int>(names_.size())) {
      profile_->SetUserPresetGains(selected, gains);
      saved = true;
    }
  } else if (static_cast<int>(names_.size()) < kMaxUserPresets &&
             std::none_of(names_.begin(), names_.end(),
                          [&name](const std::string& n) { return EqualsNoCase(n, name); })) {
    names_.push_back(name);
    const int index = static_cast<int>(names_.size()) - 1;
    profile_->SetUserPresetNames(names_);
    profile_->SetUserPresetGains(index, gains);
    set_field(kUserPreset, index);
    show_names(index);
    saved = true;
  }
  if (!saved) {
    message(kMsgUserPresetNotSaved);
    return false;
  }
  store_and_save();
  return true;
}

// Gains are stored by index, so they must move along with the names. Deleting index 1 of four
// copies the gains of 2 to 1 and of 3 to 2, using the count taken before the name is erased.
void CVornixRI6533Device::delete_user_preset() {
  const int selected = field(kUserPreset);
  const int count = static_cast<int>(names_.size());
  if (selected < 0 || selected >= count) return;
  // The gains follow their names down one place.
  for (int i = selected; i + 1 < count; ++i)
    profile_->SetUserPresetGains(i, profile_->GetUserPresetGains(i + 1));
  names_.erase(names_.begin() + selected);
  profile_->SetUserPresetNames(names_);
  // With no user preset left, the equaliser falls back to built-in preset 1, and the list of names
  // is switched off.
  if (names_.empty()) {
    set_field(kEqType, 1);
    set_field(kUserPreset, -1);
    show_names(-1);
    const std::vector<int> row = profile_->GetPresetGains(1);
    Gains gains{};
    std::copy_n(row.begin(), std::min(row.size(), gains.size()), gains.begin());
    apply_gains(gains);
    voice().select_eq_option(1);
    voice().enable_user_presets(false);
    store_and_save();
    return;
  }
  // Selects the preset that moved into the free place, or the new last one: deleting index 2 of
  // three selects 1.
  const int next = std::min(selected, static_cast<int>(names_.size()) - 1);
  show_names(next);
  // This also saves the profile, including the shortened list of names.
  apply_user_preset(next);
}

}  // namespace zova::models

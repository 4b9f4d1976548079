/*
 * Keeps three copies of a keyboard's state in step: the user's profile document, the working
 * members (key slots, settings, light record) and the keyboard's own memory. Opening reads the
 * layout first, because the key and LED maps built from it are needed to place custom colours and
 * key assignments. The profile is loaded next, and the block held by the keyboard is then laid
 * over it and saved. Edits travel the other way: member, profile, saved document, page, and last
 * the keyboard. SendSettings takes its values from the profile, so a change must be stored there
 * before it is sent.
 */
#include "models/keyboard/keyboard_device.h"

#include <algorithm>

#include "device/command_report.h"
#include "lighting/key_colours.h"
#include "lighting/settings_block.h"
#include "models/keyboard/keyboard_key_table.h"
#include "models/shared/key_map.h"
#include "models/shared/macro_block.h"
#include "platform/name_compare.h"
#include "store/macro_store.h"

namespace zova::models {
namespace {

namespace lr = light_record;

// Marks a key index that has no position or LED. The position count is a single byte, so positions
// end at 254 at the latest and 255 stays free.
constexpr std::uint8_t kNoPosition = 255;
constexpr KeyMapShape kShape{kNoPosition, kKeyboardAssignableKeys};
// Compared with the mode in the light record, not with a device code from the mode list.
constexpr std::uint8_t kCustomColourMode = 20;
// This and the next two constants are offsets into the device information bytes.
constexpr std::size_t kFirstUseByte = 7;
constexpr std::size_t kPositionsByte = 5;
constexpr std::size_t kMacroMemoryByte = 6;
// The macro memory byte counts units of this size: a value of 32 gives 32 × 128 = 4096 bytes.
constexpr std::size_t kMacroMemoryUnit = 128;
// Also the number of polling rate choices; both option groups are numbered 0 to 3.
constexpr int kDelayChoices = 4;
constexpr int kDelayStepMs = 250;

constexpr const char* kMsgDeviceWriteFailed = "message_text_device_write_failed";

// A choice outside 0-3 counts as the first.
int choice_of(int value) {
  // The records may hold a number outside the group, for example 7; it becomes 0, so one option of
  // the group is still shown selected.
  return value >= 0 && value < kDelayChoices ? value : 0;
}

// Keeps the lowest eight bits without clamping: 256 becomes 0 and -1 becomes 255. Callers that
// need a limit apply it first.
std::uint8_t low(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

CVornixKeyboardDevice::CVornixKeyboardDevice()
    : profile_(std::make_shared<CKeyboardProfiledata>()) {
  // Sized once, so the reader and light threads never see the maps reallocated.
  position_map().assign(kKeyboardKeyIndices, kNoPosition);
  // With every entry at 255, a lookup made before the layout has been read finds no key and no
  // LED.
  led_map().assign(kKeyboardKeyIndices, kNoPosition);
}

CVornixKeyboardDevice::~CVornixKeyboardDevice() {
  // Threads must end here, while this class's members and its notification override still exist;
  // by the time the base destructor runs they are gone.
  stop_threads();
}

std::filesystem::path CVornixKeyboardDevice::default_document() const {
  // A device without a kind name falls back to keyboard.Json.
  const std::string kind = kind_name().empty() ? std::string("keyboard") : kind_name();
  return default_data_folder() / (kind + ".Json");
}

std::optional<KeyboardSettings> CVornixKeyboardDevice::factory_settings() const {
  // Uses a separate profile object, so reading the factory values leaves the current profile
  // untouched.
  CKeyboardProfiledata factory;
  factory.SetDefaultPath(default_document());
  if (factory.LoadProfile(default_document()).isNull()) return std::nullopt;
  return factory.GetKeyboardSettings();
}

std::string CVornixKeyboardDevice::get_profile_path() const {
  // An empty path tells load_current_profile to read the default document instead.
  if (profile_id().empty()) return {};
  return (user_folder() / (profile_id() + ".Json")).string();
}

// ------------------------------------------------------------------ opening

void CVornixKeyboardDevice::device_opened() {
  // The order matters: adopt_device_settings needs the LED map from the layout and writes into the
  // loaded profile, and the page is filled only once both sources are merged.
  if (channel_.is_open()) read_layout();
  load_current_profile();
  adopt_device_settings();
  apply_profile_to_page();
  CVornixUSBDevice::device_opened();
  if (channel_.is_open() && device_info_[kFirstUseByte] == 0) {
    // A keyboard this system never configured: mark it, outside any configuration sequence.
    device_info_[kFirstUseByte] = 1;
    // If the write fails the byte goes back to 0, so the message below reports the keyboard as
    // still unmarked.
    if (channel_.WriteDeviceInfo(device_info_.data()) != kResultOk) device_info_[kFirstUseByte] = 0;
  }
  if (IDevicePage* p = page())
    p->post_window_message(kMsgDeviceFirstUse, device_info_[kFirstUseByte], 0);
}

void CVornixKeyboardDevice::read_layout() {
  // The reads are chained through ok, so the first failure skips the rest, yet EndConfig is
  // reached on every path.
  channel_.BeginConfig();
  bool ok = channel_.ReadDeviceInfo(device_info_.data()) == kResultOk;
  const std::size_t positions = device_info_[kPositionsByte];
  // A layout longer than the maps is not read; the configuration still ends.
  ok = ok && channel_.set_key_map_length(static_cast<std::uint32_t>(3 * positions));
  // Read into local buffers and moved to the members only after both tables arrived, so a
  // half-read layout never replaces a good one.
  std::vector<std::uint8_t> factory(kKeyboardMapBytes, 0);
  std::vector<std::uint8_t> leds(kKeyboardMapBytes, 0);
  ok = ok && channel_.ReadKeyMap(factory.data()) == kResultOk &&
       channel_.ReadKeyLedIndex(leds.data()) == kResultOk;
  channel_.EndConfig();
  if (!ok) return;
  factory_map_ = std::move(factory);
  led_table_ = std::move(leds);
  build_maps(positions);
}

void CVornixKeyboardDevice::build_maps(std::size_t positions) {
  const auto& table = keyboard_key_table();
  const std::vector<std::uint8_t> keys =
      build_position_map(factory_map_, static_cast<int>(positions), table, kNoPosition);
  // The LED map is derived from the position map just built, so the two must be made in this
  // order.
  const std::vector<std::uint8_t> leds = build_led_map(keys, led_table_, kNoPosition);
  // Copied into the existing storage instead of assigned, which could reallocate it under the
  // reader and light threads.
  std::copy(keys.begin(), keys.end(), position_map().begin());
  std::copy(leds.begin(), leds.end(), led_map().begin());
}

// ------------------------------------------------------------------ profile

int CVornixKeyboardDevice::load_current_profile() {
  load_name_lists();
  profile_->SetDefaultPath(default_document());
  const std::string path = get_profile_path();
  profile_->SetProfilePath(path);
  profile_->SetLightListPath(user_folder() / (light_list_name() + ".config"));
  // Without a profile id the default document supplies the values.
  profile_->LoadProfile(path.empty() ? default_document() : std::filesystem::path(path));
  if (!light_list_name().empty()) profile_->LoadLightList(profile_->LightListPath());
  // The working copies are refreshed from the profile from here on; later edits change a copy and
  // then write it back.
  slots_ = profile_->GetKeyList();
  SetLightInfo(profile_->GetLightInfo());
  set_audio_light_record(profile_->GetAudioLightInfo());
  ReloadLighting();
  settings_ = profile_->GetKeyboardSettings();
  return 1;
}

void CVornixKeyboardDevice::save_profile() {
  profile_->SaveProfile();
}

void CVornixKeyboardDevice::adopt_device_settings() {
  if (channel_.is_open()) {
    // Byte 0 of the profile data names the active slot, whose block starts at slot × 33: slot 2 is
    // read from offset 66. The members change only when both reads succeed, so slot and block
    // always belong together.
    std::uint8_t slot = 0;
    std::array<std::uint8_t, kKeyboardBlockSize> block{};
    if (channel_.ReadProfileData(&slot, 1, 0) == kResultOk &&
        channel_.ReadProfileData(block.data(), block.size(),
                                 static_cast<std::uint16_t>(slot * kKeyboardBlockStride)) ==
            kResultOk) {
      active_slot_ = slot;
      stored_block_ = block;
    }
  }
  // The keyboard stores a mode code, while the light record holds the code's index in the mode
  // list: with codes 5, 9, 12 a stored 9 becomes 1. A code not in the list is left as it is.
  const auto code = std::find(modes_.codes.begin(), modes_.codes.end(), int{stored_block_[1]});
  if (code != modes_.codes.end())
    stored_block_[1] = static_cast<std::uint8_t>(code - modes_.codes.begin());
  stored_block_[16] = 0;

  LightEffectRecord record = light_record();
  const std::uint8_t old_mode = record[lr::kMode];
  // The host-driven marker is no mode of its own, so the record keeps the mode it had.
  if (stored_block_[1] != lighting::kHostDrivenMarker) record[lr::kMode] = stored_block_[1];
  record[lr::kBrightness] = stored_block_[2];
  // The device counts speed the other way round: 1 becomes 3 and 4 becomes 0. Limiting it to 4
  // first keeps a larger byte, such as 7, from wrapping to 253.
  record[lr::kSpeed] = low(4 - std::min<int>(stored_block_[3], 4));
  record[lr::kDirection] = stored_block_[4];
  record[lr::kMultiColour] = stored_block_[5];
  record[lr::kRed] = stored_block_[6];
  record[lr::kGreen] = stored_block_[7];
  record[lr::kBlue] = stored_block_[8];
  record[lr::kPresetColour] = stored_block_[18];
  record[lr::kCustomGroup] = stored_block_[25];
  SetLightInfo(record);
  profile_->SetLightInfo(record);
  if (record[lr::kMode] != old_mode || record[lr::kMode] == kCustomColourMode) {
    clear_effect_state();
  } else {
    ReloadLighting();
  }
  if (record[lr::kMode] == kCustomColourMode && channel_.is_open()) {
    // The keyboard keeps the custom group's colours: they replace the profile's.
    const std::uint8_t group = record[lr::kCustomGroup];
    std::array<std::uint8_t, lighting::kKeyColourPageSize> colours{};
    if (channel_.ReadKeyColors(colours.data(), colours.size(), group,
                               static_cast<int>(lighting::kKeyColourPageSize)) == kResultOk) {
      std::vector<CustomColour> keys(kKeyboardKeyIndices);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        // Each LED takes three bytes in the page, so LED 10 uses bytes 30 to 32. A key whose LED
        // number lies beyond the page is skipped and keeps its default entry.
        const std::size_t led = led_map()[i];
        if (led >= lighting::kKeyColourLeds) continue;
        keys[i] = {colours[3 * led], colours[3 * led + 1], colours[3 * led + 2], 0};
      }
      profile_->SetCustomGroup(group);
      profile_->SetCustomColours(keys, group);
    }
  }
  // Only these three flags come from the keyboard; polling rate and key repeat keep the profile's
  // values. SendSettings writes the flags to the same bytes, 19 to 21.
  settings_.key6_flag = stored_block_[20];
  settings_.win_flag = stored_block_[21];
  settings_.w_flag = stored_block_[19];
  profile_->SetKeyboardSettings(settings_);
  profile_->SaveProfile();
}

void CVornixKeyboardDevice::load_name_lists() {
  lighting::load_mode_list(default_data_folder() / lighting::kModeListFile, get_model_index(),
                           modes_);
  // The macro store is read again on each call, so names added or removed since the last one are
  // picked up.
  CMacroStore store(user_folder());
  store.Load();
  macro_names_ = store.Names();
}

void CVornixKeyboardDevice::apply_profile_to_page() {
  load_name_lists();
  refresh_key_labels();
  if (IDevicePage* p = page()) p->show_light_records();
  apply_settings_controls();
}

std::string CVornixKeyboardDevice::language_text(std::string_view key) {
  IDevicePage* p = page();
  if (p == nullptr) return std::string(key);
  // The page is used as the translator: the key is set as the text of a helper control and the
  // resulting text is read back. Without a page the key itself is returned.
  p->set_edit_text("text_test", key);
  return p->edit_text("text_test");
}

void CVornixKeyboardDevice::apply_settings_controls() {
  IDevicePage* p = page();
  if (p == nullptr) return;
  p->set_option(kWinLockOption, settings_.win_flag != 0);
  p->set_option(kWFlagOption, settings_.w_flag != 0);
  p->set_option(kKey6Option, settings_.key6_flag != 0);
  p->set_slider(kRepeatRateSlider, settings_.repeat);
  const int delay = choice_of(settings_.repeat_delay);
  const int polling = choice_of(settings_.polling_rate);
  for (int n = 0; n < kDelayChoices; ++n) {
    p->set_option(std::string(kRepeatDelayCheck) + std::to_string(n), n == delay);
    p->set_option(std::string(kPollingRateOption) + std::to_string(n), n == polling);
  }
  // The choices are steps of 250 ms starting at one step, so choice 0 shows 250ms and choice 2
  // shows 750ms.
  p->set_edit_text(
      "repeat_delay_time_label1",
      language_text("Repeat_Delay_Time") + std::to_string(kDelayStepMs * (delay + 1)) + "ms");
  p->set_edit_text(kRepeatInputEdit, "");
  p->set_edit_tip(kRepeatInputEdit, language_text("Repeat_input_text"));
}

void CVornixKeyboardDevice::refresh_key_labels() {
  if (IDevicePage* p = page()) p->show_key_labels(slots_, macro_names_);
}

// ------------------------------------------------------------------ settings block

int CVornixKeyboardDevice::SendSettings(int slot, std::uint8_t byte0, int /*a*/, int /*b*/,
                                        int /*c*/) {
  // Works on a copy of the block last read, so bytes not set below go back to the keyboard
  // unchanged and the stored block stays as it was.
  std::array<std::uint8_t, kKeyboardBlockSize> block = stored_block_;
  const KeyboardSettings s = profile_->GetKeyboardSettings();
  lighting::write_light_bytes(kDeviceKeyboard, profile_->GetLightInfo(), modes_.codes, byte0,
                              block);
  block[19] = low(s.w_flag);
  block[20] = low(s.key6_flag);
  block[21] = low(s.win_flag);
  block[22] = low(s.polling_rate);
  // A negative slot would turn into a huge unsigned offset, so it is refused before anything is
  // sent.
  if (!channel_.is_open() || slot < 0) return kResultNoReply;
  channel_.BeginConfig();
  const int result = channel_.WriteProfileData(
      block.data(), block.size(),
      static_cast<std::uint16_t>(static_cast<std::size_t>(slot) * kKeyboardBlockStride));
  channel_.EndConfig();
  return result;
}

// ------------------------------------------------------------------ key map and macros

int CVornixKeyboardDevice::macro_count() const {
  CMacroStore store(user_folder());
  store.Load();
  return store.Count();
}

std::vector<int> CVornixKeyboardDevice::list_used_macros() {
  return models::list_used_macros(slots_, position_map(), kShape, macro_count());
}

int CVornixKeyboardDevice::write_key_map(int page_index, const std::vector<KeySlot>& slots) {
  if (!channel_.is_open()) return kResultNoReply;
  channel_.ReadDeviceInfo(device_info_.data());
  // Each position has a three-byte entry: 100 positions make a map of 300 bytes.
  const std::size_t length = 3 * std::size_t{device_info_[kPositionsByte]};
  const std::vector<std::uint8_t> map =
      build_key_map(factory_map_, length, slots, position_map(), kShape, macro_count());
  // The buffer handed over is always 512 bytes; a shorter map is padded with zeros and a longer
  // one is cut off.
  std::vector<std::uint8_t> full(kKeyboardMapBytes, 0);
  std::copy_n(map.begin(), std::min(map.size(), full.size()), full.begin());
  channel_.BeginConfig();
  const int result = channel_.WriteKeyMap(full.data(), page_index);
  channel_.EndConfig();
  return report_write(result, kMsgDeviceWriteFailed);
}

int CVornixKeyboardDevice::write_current_key_map(int page_index) {
  return write_key_map(page_index, slots_);
}

int CVornixKeyboardDevice::download_macros(const std::vector<int>& macro_indices) {
  // Without the keyboard there is no capacity to check against and nothing to send.
  if (!channel_.is_open() || macro_indices.empty()) return 0;
  channel_.ReadDeviceInfo(device_info_.data());
  CMacroStore store(user_folder());
  if (!store.Load() && store.Count() == 0) return 0;
  std::vector<MacroEventList> macros;
  macros.reserve(macro_indices.size());
  for (int index : macro_indices) macros.push_back(store.ReadEvents(index));
  // The planner gets the keyboard's capacity in bytes. An empty block means there is nothing to
  // send, and its own result is passed on.
  const MacroDownload plan =
      plan_macro_download(macros, device_info_[kMacroMemoryByte] * kMacroMemoryUnit);
  if (plan.block.empty()) return plan.result;
  channel_.BeginConfig();
  const int result = channel_.WriteMacroData(plan.block.data(), plan.block.size());
  channel_.EndConfig();
  // Here 0 means success and -1 failure, unlike the key map and settings writes, which return the
  // channel's result code.
  return result == kResultOk ? 0 : -1;
}

void CVornixKeyboardDevice::check_macro_references() {
  load_name_lists();
  bool changed = false;
  for (KeySlot& slot : slots_) {
    // For a macro key param1 is the macro's index: with three macros left, indices 0 to 2 stay and
    // a key pointing at 3 is reset.
    if (!is_macro_category(slot.current.category) || slot.current.param1 < macro_names_.size())
      continue;
    // The factory assignment is copied over the current one, so the key index is saved first and
    // put back afterwards.
    const std::uint16_t index = slot.current.key_index;
    slot.current = slot.factory;
    slot.current.key_index = index;
    changed = true;
  }
  if (!changed) return;
  profile_->SetKeyList(slots_);
  profile_->SaveProfile();
  refresh_key_labels();
}

KeySlot CVornixKeyboardDevice::key_slot(int key_index) const {
  // An index outside the list gives a default slot, so callers may ask before a profile is loaded.
  if (key_index < 0 || static_cast<std::size_t>(key_index) >= slots_.size()) return {};
  return slots_[static_cast<std::size_t>(key_index)];
}

// Updates memory, the saved profile and the labels only; the keyboard gets the change when a key
// map is written.
void CVornixKeyboardDevice::assign_key(int key_index, const KeySlot& slot) {
  if (key_index < 0 || static_cast<std::size_t>(key_index) >= slots_.size()) return;
  slots_[static_cast<std::size_t>(key_index)] = slot;
  profile_->SetKeyList(slots_);
  profile_->SaveProfile();
  refresh_key_labels();
}

void CVornixKeyboardDevice::reset_to_factory_profile() {
  // Loads into the shared profile object, so its other holders see the factory values too. Nothing
  // is sent here; restore_factory_profile does that afterwards.
  profile_->LoadProfile(default_document());
  slots_ = profile_->GetKeyList();
  SetLightInfo(profile_->GetLightInfo());
  set_audio_light_record(profile_->GetAudioLightInfo());
  ReloadLighting();
  settings_ = profile_->GetKeyboardSettings();
  profile_->SaveProfile();
  apply_profile_to_page();
}

int CVornixKeyboardDevice::restore_factory_profile() {
  // A missing or broken factory document must not empty the user's profile.
  if (!factory_settings()) return -1;
  reset_to_factory_profile();
  // A failed key map write is shown by write_key_map itself, so its result is not needed here.
  // Both writes can therefore show a message.
  write_current_key_map(0);
  return report_write(SendSettings(0, 0, 0, 0, 0), kMsgDeviceWriteFailed);
}

// ------------------------------------------------------------------ keyboard settings

void CVornixKeyboardDevice::set_keyboard_settings(const KeyboardSettings& settings) {
  settings_ = settings;
  profile_->SetKeyboardSettings(settings_);
  profile_->SaveProfile();
}

bool CVornixKeyboardDevice::reset_repeat_settings() {
  const std::optional<KeyboardSettings> factory = factory_settings();
  if (!factory) return false;
  KeyboardSettings s = settings_;
  s.repeat = factory->repeat;
  s.repeat_delay = factory->repeat_delay;
  set_keyboard_settings(s);
  apply_settings_controls();
  return true;
}

int CVornixKeyboardDevice::settings_control_changed(std::string_view name, int value) {
  KeyboardSettings s = settings_;
  const auto family = [name](std::string_view prefix) {
    return ParseFamilyIndex(name, prefix).value_or(-1);
  };
  // Cleared for key repeat rate and delay, which have no byte in the settings block.
  bool send = true;
  // Of a group of options only the one that became selected counts.
  if (const int n = family(kPollingRateOption); n >= 0 && n < kDelayChoices && value != 0) {
    s.polling_rate = static_cast<std::uint16_t>(n);
  } else if (const int d = family(kRepeatDelayCheck); d >= 0 && d < kDelayChoices && value != 0) {
    s.repeat_delay = static_cast<std::uint16_t>(d);
    send = false;
  } else if (EqualsNoCase(name, kRepeatRateSlider)) {
    // The record's field has 16 bits, so 70000 is stored as 65535 and a negative value as 0.
    s.repeat = static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
    send = false;
  } else if (EqualsNoCase(name, kKey6Option)) {
    s.key6_flag = value != 0 ? 1 : 0;
  } else if (EqualsNoCase(name, kWFlagOption)) {
    s.w_flag = value != 0 ? 1 : 0;
  } else if (EqualsNoCase(name, kWinLockOption)) {
    s.win_flag = value != 0 ? 1 : 0;
  } else {
    return 0;
  }
  // Must come before SendSettings, which reads the profile rather than this local copy.
  set_keyboard_settings(s);
  apply_settings_controls();
  if (!send) return kResultOk;
  return report_write(SendSettings(0, 0, 0, 0, 0), kMsgDeviceWriteFailed);
}

int CVornixKeyboardDevice::report_write(int result, std::string_view what) {
  // A closed device also gives a result other than kResultOk; that case stays silent and only a
  // write that was really tried is shown.
  if (result != kResultOk && channel_.is_open()) {
    if (IDevicePage* p = page()) p->message_box(what, IDevicePage::MessageButtons::kOk);
  }
  return result;
}

// ------------------------------------------------------------------ status and notifications

int CVornixKeyboardDevice::link_check() {
  // The checks stop at the first failure, so the link is queried only in 2.4 GHz mode.
  return channel_.is_open() && channel_.is_24g_mode() && channel_.QueryLink() ? 1 : 0;
}

void CVornixKeyboardDevice::status_poll() {
  if (!channel_.is_open() || window_hidden() || !channel_.QueryLink()) return;
  std::vector<std::uint8_t> status(kStatusBlockSize, 0);
  if (channel_.ReadStatus(status.data(), status.size(), 0) != kResultOk) return;
  // This byte of the reply is replaced by the connection mode as the channel knows it.
  status[3] = channel_.is_24g_mode() ? 1 : 0;
  IDevicePage* p = page();
  if (p == nullptr) return;
  p->show_power_status(status);
  p->post_window_message(kMsgDeviceStatusEvent, status[4], 0);
}

void CVornixKeyboardDevice::resynchronise() {
  // Only this notification reloads the profile and clears the key marks; after any other, the
  // block is simply read again.
  if (last_notification() == 0x402) {
    if (IDevicePage* p = page()) p->refresh_profile_list();
    load_current_profile();
    if (IDevicePage* p = page()) {
      for (int id : key_buttons()) {
        if (id >= 0) p->set_key_marks(id, {});
      }
    }
  }
  adopt_device_settings();
  apply_profile_to_page();
}

void CVornixKeyboardDevice::on_keyboard_notification(int code) {
  if (code == 0x404) {
    // Counts round from 3 back to 0.
    count_0x404_.store((count_0x404_.load() + 1) % 4);
    return;
  }
  if (code < 0x1000 || code > 0x11FF) return;
  IDevicePage* p = page();
  if (p == nullptr) return;
  // The page and the stored block belong to the user-interface thread.
  p->post_to_ui([this, code] {
    // The lowest four bits are the slot. From 0x1100 on, the next four go into byte 17: 0x1123
    // selects slot 3 and stores 2, while 0x1005 selects slot 5 and leaves the byte alone.
    active_slot_ = code & 0xF;
    if (code >= 0x1100) stored_block_[17] = low((code >> 4) & 0xF);
    apply_profile_to_page();
  });
}

}  // namespace zova::models

/*
 * Connects a mouse's profile document with the mouse itself. Opening reads the device layout,
 * loads the profile into working copies (key slots, stages, settings), takes over the settings the
 * mouse reports and then fills the page. Edits change a working copy and the profile together, and
 * the write methods build a block from those copies and send it between BeginConfig and EndConfig,
 * asking for the link again before each step. The active slot is atomic because notifications
 * store it from the reader thread, while the rest of their work is posted to the user-interface
 * thread.
 */
#include "models/mouse/mouse_device.h"

#include <algorithm>
#include <array>

#include "device/catalogue.h"
#include "lighting/mode_list.h"
#include "models/shared/macro_block.h"
#include "platform/debug_sink.h"
#include "store/macro_store.h"
#include "store/shoot_store.h"

namespace zova::models {
namespace {

// Factory action (category, parameter 1, parameter 2) of each key index: the row that finds the
// key's position in the mouse's factory key map.
constexpr std::array<KeyAction, kMouseKeyCount> kMouseKeyTable = {{
    {0x10, 0x01, 0x00},  // left button
    {0x10, 0x02, 0x00},  // right button
    {0x10, 0x04, 0x00},  // middle button
    {0x10, 0x10, 0x00},  // forward
    {0x10, 0x08, 0x00},  // back
    {0x13, 0x01, 0x00},  // DPI up
    {0x13, 0x02, 0x00},  // DPI down
    {0x13, 0x03, 0x00},  // DPI cycle
    {0xA0, 0x1B, 0x00},
    {0x16, 0x90, 0x01},  // DPI shift
    {0x14, 0x78, 0x02},  // fire key
}};

constexpr const char* kMouseDefaultDocument = "mouse.Json";
constexpr const char* kProfileExtension = ".Json";
constexpr std::uint32_t kStatusMessage = 0xD01;
// status_poll writes byte 3 and reads byte 4, so the block may not be shorter than 5 bytes.
constexpr std::size_t kStatusSize = 6;

}  // namespace

// The map has its full 512 bytes from the start, so building a key map before any successful read
// works on zeros and not on an empty vector.
CVornixMouseDevice::CVornixMouseDevice() : factory_key_map_(512, 0) {}

CVornixMouseDevice::~CVornixMouseDevice() {
  // The threads call the overrides of this class: they stop before its members go.
  stop_threads();
}

bool CVornixMouseDevice::linked() {
  return channel_.QueryLink();
}

// ---------------------------------------------------------------- opening

bool CVornixMouseDevice::read_device_layout() {
  // Both reads go into local buffers, so a failed read leaves the layout held so far as it was.
  std::array<std::uint8_t, kDeviceInfoSize> info{};
  std::vector<std::uint8_t> map(512, 0);
  channel_.BeginConfig();
  // The order matters: the key count in info[5] comes from the first read, and the map length must
  // be set from it before ReadKeyMap, which is given no length. At three bytes per key, 11 keys
  // make 33 bytes. The first failure skips the remaining calls.
  bool ok = channel_.ReadDeviceInfo(info.data()) == kResultOk &&
            channel_.set_key_map_length(3u * info[5]) &&
            channel_.ReadKeyMap(map.data()) == kResultOk;
  // The configuration sequence is closed even after a failed read, so the mouse does not stay
  // waiting for the rest of it.
  channel_.EndConfig();
  if (!ok) {
    debug_line("读取鼠标设备信息失败");
    return false;
  }
  device_info_ = info;
  factory_key_map_ = std::move(map);
  dpi_ = dpi_params(device_info_);
  // Comes last because it uses the device information and the factory map stored just above.
  build_position_map();
  return true;
}

void CVornixMouseDevice::build_position_map() {
  const int positions = device_info_[5];
  std::vector<std::uint8_t> map =
      models::build_position_map(factory_key_map_, positions, kMouseKeyTable, kNoMousePosition);
  // Key indices the device counts beyond the mouse's own keys have no position either.
  if (static_cast<int>(map.size()) < positions)
    map.resize(static_cast<std::size_t>(positions), kNoMousePosition);
  position_map() = std::move(map);
}

KeyMapShape CVornixMouseDevice::key_map_shape() {
  KeyMapShape shape;
  shape.no_position = kNoMousePosition;
  // Every index in the position map counts as assignable, including the padded ones; those are
  // told apart by the no_position value.
  shape.assignable_keys = static_cast<int>(position_map().size());
  return shape;
}

// Loads the macro store anew on each call, so the count follows the files and not macro_names_.
int CVornixMouseDevice::macro_count() const {
  CMacroStore macros(user_folder());
  macros.Load();
  return macros.Count();
}

// The order matters. The layout supplies the DPI limits for the ranges, and the profile load
// supplies the mode codes that adopt_device_settings needs to translate the light mode. The page
// is filled once both sources are merged. With a closed channel or a failed read the remaining
// steps still run, and the page then shows the profile's own values.
void CVornixMouseDevice::device_opened() {
  if (channel_.is_open() && linked()) read_device_layout();
  set_dpi_ranges();
  load_current_profile();
  adopt_device_settings();
  apply_profile_to_page();
  CVornixUSBDevice::device_opened();
}

// Does not load the profile again, so the working copies of keys, stages and pointer settings stay
// as they are.
void CVornixMouseDevice::resynchronise() {
  adopt_device_settings();
  apply_profile_to_page();
}

int CVornixMouseDevice::adopt_device_settings() {
  if (!channel_.is_open() || !linked()) return 0;
  std::uint8_t slot = 0;
  // The byte at offset 0 names the active slot. The block of slot n starts at n * 128, so slot 2
  // is read from offset 256.
  if (channel_.ReadProfileData(&slot, 1, 0) != kResultOk) return 0;
  MouseBlock block{};
  const auto offset = static_cast<std::uint16_t>(slot * kMouseBlockStride);
  if (channel_.ReadProfileData(block.data(), block.size(), offset) != kResultOk) return 0;
  block[0] = slot;
  // The mouse reports a mode code, while the light record holds the position of that code in
  // mode_codes_. With codes {0, 5, 9}, a reported 5 becomes 1. A code that is not in the list is
  // kept unchanged.
  const auto code = std::find(mode_codes_.begin(), mode_codes_.end(), block[1]);
  if (code != mode_codes_.end()) block[1] = static_cast<std::uint8_t>(code - mode_codes_.begin());
  block[9] = 0;
  stored_block_ = block;
  active_slot_.store(slot);

  // Starts from the current record, so fields the mouse's block does not supply keep their values.
  LightEffectRecord record = light_record();
  const std::uint8_t old_mode = record[light_record::kMode];
  record[light_record::kMode] = block[1];
  record[light_record::kBrightness] = block[2];
  // The mouse counts speed the other way round: 1 becomes 3 and 0 becomes 4. Limiting the value to
  // 4 first keeps the difference from going negative and wrapping in the byte.
  record[light_record::kSpeed] = static_cast<std::uint8_t>(4 - std::min<int>(block[3], 4));
  record[light_record::kMultiColour] = block[5];
  record[light_record::kRed] = block[6];
  record[light_record::kGreen] = block[7];
  record[light_record::kBlue] = block[8];
  CVornixUSBDevice::SetLightInfo(record);
  // Clears the effect state on entering the host mode, not on every resynchronisation while that
  // mode is already on. This is why the old mode is saved before the record is changed.
  if (old_mode != kHostLightMode && record[light_record::kMode] == kHostLightMode)
    clear_effect_state();
  profile_->SetActiveStage(block[mouse_block::kActiveStage]);
  profile_->SetLightInfo(record);
  // Saved at once, so a later load of the profile starts from the light and stage the mouse was
  // using.
  profile_->SaveProfile();
  return 1;
}

// Runs before the page is filled, so the sliders have their limits when show_stage sets their
// values.
void CVornixMouseDevice::set_dpi_ranges() {
  IDevicePage* p = page();
  if (!p) return;
  for (int i = 0; i < kMouseStageCount; ++i) {
    const std::string n = std::to_string(i);
    p->set_range("DPI_slider_" + n, 0, dpi_.steps);
    p->set_range("DPI_edit_" + n, 0, dpi_.steps * dpi_.step);
  }
}

// ---------------------------------------------------------------- profile

void CVornixMouseDevice::compute_file_paths() {
  profile_->SetProfilePath(get_profile_path());
  profile_->SetDefaultPath(default_data_folder() / kMouseDefaultDocument);
  profile_->SetEntryIndex(0);
}

std::string CVornixMouseDevice::get_profile_path() const {
  // The empty path makes load_current_profile fall back to the default document.
  if (profile_id().empty()) return {};
  return (user_folder() / (profile_id() + kProfileExtension)).string();
}

int CVornixMouseDevice::load_current_profile() {
  compute_file_paths();
  lighting::ModeList modes;
  // A mode list that cannot be loaded leaves the previous codes in place.
  if (lighting::load_mode_list(default_data_folder() / lighting::kModeListFile, get_model_index(),
                               modes))
    mode_codes_ = modes.codes;
  const std::filesystem::path path = profile_->ProfilePath();
  profile_->LoadProfile(path.empty() ? profile_->DefaultPath() : path);
  // From here on the class works on copies of the document's lists. Code that changes one must
  // also hand it back through the matching profile setter, or the next save loses the change.
  key_slots_ = profile_->GetKeyList();
  ReloadLighting();
  stages_ = profile_->GetDpiStages();
  settings_ = profile_->GetMouseSettings();
  return 1;
}

int CVornixMouseDevice::ReloadLighting() {
  // The document's light record replaces the device's before the base reloads, so an edit that has
  // not reached the document is lost here.
  CVornixUSBDevice::SetLightInfo(profile_->GetLightInfo());
  return CVornixUSBDevice::ReloadLighting();
}

void CVornixMouseDevice::save_profile() {
  // The light editor changes the device's record: it goes into the document with every save, so
  // a later reload of the lighting finds the edit.
  profile_->SetLightInfo(light_record());
  profile_->SaveProfile();
}

void CVornixMouseDevice::load_name_lists() {
  CMacroStore macros(user_folder());
  macros.Load();
  macro_names_ = macros.Names();
}

void CVornixMouseDevice::switch_view(int view) {
  CVornixUSBDevice::switch_view(view);
  // Hidden after the base has switched the view, so nothing the base shows during that call brings
  // it back.
  if (IDevicePage* p = page()) p->set_control_visible("device_tishi_info", false);
}

// Neither calls save_profile nor sends anything; the page handlers do both through
// store_stages_and_send.
void CVornixMouseDevice::set_dpi_stages(const std::vector<DpiStage>& stages) {
  stages_ = stages;
  profile_->SetDpiStages(stages_);
}

void CVornixMouseDevice::set_active_stage(int stage) {
  profile_->SetActiveStage(stage);
}

void CVornixMouseDevice::set_mouse_settings(const MouseSettings& settings) {
  settings_ = settings;
  profile_->SetMouseSettings(settings_);
}

// ---------------------------------------------------------------- settings block

void CVornixMouseDevice::set_screen_size(int width, int height) {
  screen_width_ = width;
  screen_height_ = height;
}

int CVornixMouseDevice::send_page_settings() {
  return send_light_settings(0, 0);
}

int CVornixMouseDevice::send_light_settings(int slot, uint8_t byte0) {
  return SendSettings(slot, byte0, 1, screen_width_, screen_height_);
}

// Collects the light record, the working copies and the profile's active stage into one block, so
// any single edit resends all settings. The block is built before the channel is looked at. A
// closed channel counts as success because there is nothing to send to, whereas a mouse that is
// not linked gives kResultNoReply.
int CVornixMouseDevice::SendSettings(int slot, uint8_t byte0, int third, int width, int height) {
  MouseBlockInput in;
  in.light = light_record();
  in.mode_codes = mode_codes_;
  in.byte0 = byte0;
  in.polling = settings_.polling_index;
  in.active_stage = profile_->GetActiveStage();
  in.stages = stages_;
  in.third = third;
  in.width = width;
  in.height = height;
  in.corrections = profile_->GetCorrections();
  const MouseBlock block = build_mouse_block(in);
  if (!channel_.is_open()) return kResultOk;
  if (!linked()) return kResultNoReply;
  channel_.BeginConfig();
  if (!linked()) return kResultNoReply;
  // The slots lie 128 bytes apart but a block has 71, so the write leaves the other 57 bytes of
  // the slot alone.
  channel_.WriteProfileData(block.data(), block.size(),
                            static_cast<std::uint16_t>(slot * static_cast<int>(kMouseBlockStride)));
  if (!linked()) return kResultNoReply;
  channel_.EndConfig();
  return kResultOk;
}

// ---------------------------------------------------------------- status, link, notifications

void CVornixMouseDevice::status_poll() {
  if (!channel_.is_open() || !linked()) return;
  std::vector<std::uint8_t> block(kStatusSize, 0);
  if (channel_.ReadStatus(block.data(), block.size(), 0) != kResultOk) return;
  // Byte 3 is replaced with the kind of connection (1 for 2.4G) before the page gets the block.
  block[3] = channel_.is_24g_mode() ? 1 : 0;
  if (IDevicePage* p = page()) {
    p->show_power_status(block);
    p->post_window_message(kStatusMessage, block[4], 0);
  }
}

// 1 needs an open channel, the 2.4G mode and a linked mouse together, so a mouse on its cable
// gives 0 here although linked() is true for it.
int CVornixMouseDevice::link_check() {
  return channel_.is_open() && channel_.is_24g_mode() && channel_.QueryLink() ? 1 : 0;
}

// Codes 0x1000-0x10FF carry a slot; 0x1100-0x11FF carry a slot and a stage. 0x1123 means slot 3
// and stage 2, while 0x1003 means slot 3 and leaves the stage at -1. Codes outside both ranges go
// to the base class.
void CVornixMouseDevice::on_mouse_notification(int code, bool wired_0x403) {
  if (code < 0x1000 || code > 0x11FF) {
    CVornixUSBDevice::on_mouse_notification(code, wired_0x403);
    return;
  }
  active_slot_.store(code & 0xF);
  const int stage = code >= 0x1100 ? (code >> 4) & 0xF : -1;
  IDevicePage* p = page();
  if (!p) return;
  // The stage is captured by value because this handler has returned by the time the posted work
  // runs. The profile and the page are touched inside the posted work alone, which keeps them on
  // the user-interface thread.
  p->post_to_ui([this, stage] {
    if (stage >= 0) {
      // The mouse switched its stage itself: the profile follows, so the next settings write
      // sends the stage the mouse is on.
      stored_block_[mouse_block::kActiveStage] = static_cast<std::uint8_t>(stage);
      profile_->SetActiveStage(stage);
      save_profile();
    }
    apply_profile_to_page();
  });
}

// ---------------------------------------------------------------- shooting patterns

std::vector<std::uint8_t> CVornixMouseDevice::shoot_block() const {
  return build_shoot_block(CShootStore(user_folder(), default_data_folder()))
      .value_or(std::vector<std::uint8_t>{});
}

int CVornixMouseDevice::download_shoot_patterns() {
  if (channel_.is_open() && linked()) channel_.ReadDeviceInfo(device_info_.data());
  // The block is made before BeginConfig, so pattern files that give no block leave the mouse
  // without an opened sequence.
  const std::vector<std::uint8_t> block = shoot_block();
  if (block.empty() || !channel_.is_open()) return kResultNoReply;
  if (!linked()) return kResultNoReply;
  channel_.BeginConfig();
  if (!linked()) return kResultNoReply;
  channel_.WriteShootData(block.data(), block.size());
  if (!linked()) return kResultNoReply;
  channel_.EndConfig();
  return kResultOk;
}

// ---------------------------------------------------------------- key map and macros

std::vector<int> CVornixMouseDevice::list_used_macros() {
  return models::list_used_macros(key_slots_, position_map(), key_map_shape(), macro_count());
}

int CVornixMouseDevice::write_key_map(int page, const std::vector<KeySlot>& slots) {
  // Refused before the channel is used, so a wrong page number gives the same result with or
  // without a mouse.
  if (page != 0) return kResultBadKeyMapPage;
  if (!channel_.is_open() || !linked()) return kResultNoReply;
  // The key count is read again because it decides the length of the map built next.
  channel_.ReadDeviceInfo(device_info_.data());
  const std::size_t length = 3u * device_info_[5];
  const std::vector<std::uint8_t> map = build_key_map(
      factory_key_map_, length, slots, position_map(), key_map_shape(), macro_count());
  if (!linked()) return kResultNoReply;
  channel_.BeginConfig();
  if (!linked()) return kResultNoReply;
  // WriteKeyMap is given no length, so the map must cover the length set in read_device_layout,
  // which uses the same three bytes per key.
  channel_.WriteKeyMap(map.data(), page);
  if (!linked()) return kResultNoReply;
  channel_.EndConfig();
  return kResultOk;
}

int CVornixMouseDevice::write_current_key_map(int page) {
  return write_key_map(page, key_slots_);
}

// The results differ from those of the other writes: here 0 is the good outcome and -1 a lost
// mouse. With a closed channel the plan is still made, so macros that are too long are reported
// without a device.
int CVornixMouseDevice::download_macros(const std::vector<int>& macro_indices) {
  if (channel_.is_open()) {
    if (!linked()) return 0;
    channel_.ReadDeviceInfo(device_info_.data());
  }
  CMacroStore macros(user_folder());
  if (!macros.Load() || macro_indices.empty()) return 0;
  std::vector<MacroEventList> lists;
  for (int index : macro_indices) lists.push_back(macros.ReadEvents(index));
  const MacroDownload plan =
      plan_macro_download(lists, static_cast<std::size_t>(device_info_[6]) * 128);
  // Returns before BeginConfig when the macros do not fit, so the mouse is not given part of a
  // set.
  if (plan.result != 0 || plan.block.empty() || !channel_.is_open()) return plan.result;
  if (!linked()) return -1;
  channel_.BeginConfig();
  if (!linked()) return -1;
  channel_.WriteMacroData(plan.block.data(), plan.block.size());
  if (!linked()) return -1;
  channel_.EndConfig();
  return 0;
}

void CVornixMouseDevice::check_macro_references() {
  load_name_lists();
  const auto names = static_cast<int>(macro_names_.size());
  bool changed = false;
  for (KeySlot& slot : key_slots_) {
    // A macro key holds the macro's index in param1. With three names, index 2 is kept and index 3
    // sends the key back to its factory action.
    if (!is_macro_category(slot.current.category) || slot.current.param1 < names) continue;
    slot.current = slot.factory;
    changed = true;
  }
  if (!changed) return;
  // The repaired list goes into the document in memory; this method does not call save_profile.
  profile_->SetKeyList(key_slots_);
  if (IDevicePage* p = page()) p->show_key_labels(key_slots_, macro_names_);
}

void CVornixMouseDevice::reset_to_factory_profile() {
  profile_->LoadProfile(profile_->DefaultPath());
  // The working copies are refreshed before the page is filled, because the page is drawn from
  // them and not from the document.
  key_slots_ = profile_->GetKeyList();
  ReloadLighting();
  stages_ = profile_->GetDpiStages();
  settings_ = profile_->GetMouseSettings();
  profile_->SaveProfile();
  apply_profile_to_page();
}

// ---------------------------------------------------------------- key slots

KeySlot CVornixMouseDevice::key_slot(int key_index) const {
  // An index outside the list gives a default slot, so callers need no range check of their own.
  if (key_index < 0 || static_cast<std::size_t>(key_index) >= key_slots_.size()) return {};
  return key_slots_[static_cast<std::size_t>(key_index)];
}

// Stores, saves and relabels the key but does not send it; write_current_key_map does that. An
// index outside the list is ignored.
void CVornixMouseDevice::assign_key(int key_index, const KeySlot& slot) {
  if (key_index < 0 || static_cast<std::size_t>(key_index) >= key_slots_.size()) return;
  key_slots_[static_cast<std::size_t>(key_index)] = slot;
  profile_->SetKeyList(key_slots_);
  save_profile();
  if (IDevicePage* p = page()) p->show_key_labels(key_slots_, macro_names_);
}

}  // namespace zova::models

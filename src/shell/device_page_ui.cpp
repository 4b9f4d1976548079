/*
 * Runs one device's page: it creates the device object, passes profile, lighting and
 * keyboard-setting events on to it, and lets the device reach the page's widgets by name or by
 * index. Set-up comes in stages: load_profiles picks the active profile, prepare_lighting builds
 * the lighting from it, and init_profile_area and init_lighting join both to their controls once
 * these are there. Preparing and building are stored functions that run once, when first needed.
 * Preview colours are gathered in a list of changed keys and painted no faster than the screen
 * refreshes.
 */
#include "shell/device_page_ui.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QColor>
#include <QLineEdit>
#include <QMetaObject>
#include <QScreen>
#include <mutex>
#include <utility>

#include "input/key_set_control_ui.h"
#include "models/device_registry.h"
#include "models/keyboard/keyboard_device.h"
#include "models/profile_owner.h"
#include "platform/debug_sink.h"
#include "platform/paths.h"
#include "shell/device_option.h"
#include "shell/device_power.h"
#include "shell/dialogs/msg_wnd.h"
#include "shell/pages/device_profile_ui.h"
#include "shell/routing/shell_routing.h"
#include "store/profile_list.h"
#include "ui/controls.h"
#include "ui/notify.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/window.h"
#include "widgets/control_math.h"
#include "widgets/key_button.h"
#include "widgets/select_panel.h"

namespace zova::shell {

namespace {

// Guards g_factory, which SetDeviceFactory replaces and MakeDevice copies.
std::mutex g_factory_mutex;
DeviceFactory g_factory;

// Messages of the profile switch: some macros could not be written (the switch goes on), and
// writing the macros failed (format with the result; the switch stops).
constexpr const char* kMsgMacrosNotWritten = "message_text_7";
constexpr const char* kMsgMacroWriteFailed = "message_text_16";

// A screen that does not tell its refresh rate is taken to show 60 frames a second.
constexpr qreal kFallbackRefreshRate = 60;

}  // namespace

// Returns the factory that was in place, so a caller can put it back later. An empty factory makes
// MakeDevice use the built-in models again. Both moves happen under one lock, so MakeDevice cannot
// copy the half-replaced state between them.
DeviceFactory SetDeviceFactory(DeviceFactory factory) {
  std::lock_guard<std::mutex> lock(g_factory_mutex);
  DeviceFactory previous = std::move(g_factory);
  g_factory = std::move(factory);
  return previous;
}

// Never returns null. The installed factory is asked first, then models::make_device, and a plain
// CVornixUSBDevice is the last resort. The other methods rely on this and use device_ without
// testing it.
std::unique_ptr<CVornixUSBDevice> MakeDevice(int kind) {
  DeviceFactory factory;
  {
    // Only the copy is made under the lock. The factory runs outside it, so one that itself calls
    // MakeDevice or SetDeviceFactory does not block on this non-recursive mutex.
    std::lock_guard<std::mutex> lock(g_factory_mutex);
    factory = g_factory;
  }
  std::unique_ptr<CVornixUSBDevice> device = factory ? factory(kind) : nullptr;
  if (device) {
    device->set_kind(kind);
    return device;
  }
  device = models::make_device(kind);
  // The move is needed: device is a named variable here, and a unique_ptr cannot be copied into
  // the result of the conditional.
  return device ? std::move(device) : std::make_unique<CVornixUSBDevice>();
}

int DevicePageKind(const QString& element_name) {
  return models::device_kind_of_element(element_name.toStdString());
}

CDevicePageUI::CDevicePageUI(int kind, QWidget* parent)
    : QWidget(parent), kind_(kind), device_(MakeDevice(kind)) {
  device_->set_page(this);
  // The owning window is looked up when a message is shown, not now, because the page may not be
  // inside a window during construction. Without a window the message uses 96 dpi, the unscaled
  // size.
  message_box_ = [this](const QString& text, bool text_is_key, int buttons) {
    const ui::WindowImplBase* window = ui::WindowImplBase::OwnerOf(this);
    return show_message(this, QString(), text, window ? window->GetDPI() : 96, text_is_key,
                        buttons);
  };
}

// Threads and channels are stopped while the page's members still exist. Only then is the page
// pointer taken from the device, so the device cannot reach a page that is being destroyed.
CDevicePageUI::~CDevicePageUI() {
  tear_down();
  device_->set_page(nullptr);
}

// May be called any number of times: the stored function runs on the first call, and later calls
// find it empty. The flag is set even when there is nothing to run, because build_controls reads
// it to learn whether the device came first.
void CDevicePageUI::prepare_device() {
  device_prepared_ = true;
  if (!device_preparer_) return;
  // Taken first: preparing may ask for it again.
  const std::function<void()> prepare = std::exchange(device_preparer_, nullptr);
  prepare();
}

// Two orders are possible. If the controls are built first, this prepares the device and builds,
// and nothing has to be shown again. If a posted device task ran first, the device may already
// hold state the new controls have not seen, so it is applied after the build. A second call
// returns at once.
void CDevicePageUI::build_controls() {
  if (!controls_builder_) return;
  // Read before prepare_device, which sets the flag; read afterwards it would be true in both
  // cases.
  const bool device_first = device_prepared_;
  prepare_device();
  // Taken first: building may ask for the controls again.
  const std::function<void()> build = std::exchange(controls_builder_, nullptr);
  build();
  if (!device_first) return;
  // The device opened before its controls were there: they show its state now, and its light
  // preview is published again for the new key buttons.
  device_->apply_profile_to_page();
  if (tab_) tab_->publish_lights_again();
}

// Must run before prepare_lighting and init_profile_area, which use what it stores. A list that
// cannot be written is only logged, and the active profile is still taken from it. The active
// document is kept in its own member because init_profile_area later gives the list away.
void CDevicePageUI::load_profiles(const std::filesystem::path& folder, int device_type,
                                  const std::filesystem::path& default_document) {
  profiles_ = std::make_unique<CProfileList>(folder, device_type, default_document);
  device_type_ = device_type;
  if (!profiles_->Load()) debug_line("profile list could not be written");
  device_->set_profile_id(profiles_->ActiveIdentifier());
  default_document_ = default_document;
  active_document_ = profiles_->ActiveDocument();
}

// Gives the profile list to the profile area, which owns it from then on. profiles_ is null
// afterwards, so a second call does nothing, and refresh_profile_list can tell by it who holds the
// list. The change callback is in place before Init hands over the list.
void CDevicePageUI::init_profile_area() {
  auto* area = findChild<CDeviceProfileUI*>();
  if (!area || !profiles_) return;
  area->SetOptionTabScope(this);
  area->SetActiveProfileChanged([this](const ProfileChange& change) { apply_profile(change); });
  area->Init(std::move(profiles_), device_type_);
}

// Works once, without the editor control: the light page starts with no editor and joins the
// group, so a device can be lit before its controls are built. With no active document, only the
// modes are loaded and no profile.
void CDevicePageUI::prepare_lighting(const std::filesystem::path& default_data_folder,
                                     lighting::LightingGroup& group) {
  if (light_page_) return;
  // A device that does not implement IProfileOwner gets a null profile object.
  const auto* owner = dynamic_cast<const models::IProfileOwner*>(device_.get());
  lighting_ = std::make_unique<lighting::CDeviceLighting>(
      *device_, owner ? owner->profile_object() : nullptr);
  lighting_->LoadModes(default_data_folder);
  if (!active_document_.empty()) lighting_->LoadProfile(active_document_, default_document_);
  light_page_ = std::make_unique<lighting::CLightPage>(nullptr, *lighting_);
  group.Add(light_page_.get());
}

// Joins the editor to the light page made by prepare_lighting, so it does nothing before that
// call, and nothing again once an editor is set. ShowDevice comes last, when the colour picker and
// the same-mode permission are in place.
void CDevicePageUI::init_lighting(const std::filesystem::path& default_data_folder) {
  auto* editor = findChild<lighting::CLightControlUI*>();
  if (!editor || !light_page_ || light_page_->editor()) return;
  light_page_->SetEditor(editor);
  // The colour button beside R, G and B opens the colour picker over this window.
  light_page_->set_colour_picker([this, default_data_folder](std::uint32_t colour) {
    return lighting::pick_colour(qobject_cast<ui::WindowImplBase*>(window()), colour,
                                 product_data_dir(), default_data_folder);
  });
  // The pad and headset pages offer synchronised lighting from their own editor too.
  if (kind_ == kDeviceMousePad || kind_ == kDeviceHeadset) editor->SetSameModePermission(true);
  light_page_->ShowDevice();
}

// Sorts light events by their source. A clicked key counts only while the light view is shown,
// since the same buttons also serve the key and macro views. A rubber band collects the selected
// keys. Events of other owners go to the light page by type and name.
void CDevicePageUI::route_light_event(const RouteEvent& ev) {
  if (!light_page_) return;
  if (ev.owner == RouteOwner::kKeyButton) {
    if (light_view_shown() && ev.index >= 0) light_page_->OnKeysChosen({ev.index});
  } else if (ev.owner == RouteOwner::kRubberBand) {
    std::vector<int> keys;
    for (const auto& button : buttons_) {
      if (!button || !button->GetKeySelected()) continue;
      const QString name = button->objectName();
      bool ok = false;
      // The key number follows the four characters of "key_": "key_12" gives 12 and "KEY_7" gives
      // 7. "key_fn" leaves ok false and is skipped. The prefix is tested below as well, since a
      // name such as "abcd5" would also yield a number.
      const int key = name.mid(4).toInt(&ok);
      if (name.startsWith(QLatin1String("key_"), Qt::CaseInsensitive) && ok) keys.push_back(key);
    }
    if (!keys.empty()) light_page_->OnKeysChosen(keys);
  } else {
    light_page_->HandleNotify(ev.type, ev.name);
  }
}

// Brings the device, the lighting and the page to a changed profile, in that order, and writes the
// key map last. A selection makes the profile the device's current one; any other change goes on
// only if it concerns the profile the device already runs.
void CDevicePageUI::apply_profile(const ProfileChange& change) {
  if (change.reason == ProfileChange::Reason::kSelected) {
    device_->set_profile_id(change.identifier);
  } else if (change.identifier != device_->profile_id()) {
    return;  // a reset of a profile the device does not run: nothing to send
  }
  device_->load_current_profile();
  // light_page_ needs no test of its own: prepare_lighting creates it together with lighting_.
  if (lighting_) {
    active_document_ = change.document;
    lighting_->LoadProfile(active_document_, default_document_);
    light_page_->ShowDevice();
    lighting_->SendSettings(0, 0);
  }
  device_->check_macro_references();
  if (input::CKeySetControlUI* editor = key_editor()) editor->ResetPageValues();
  device_->apply_profile_to_page();
  // The macros are written before the key map that may refer to them. If writing them fails, the
  // key map is not sent.
  if (!download_used_macros()) return;
  device_->write_current_key_map(0);
}

// Result 0 is success. -1 shows a message but still returns true, so the key map is written. Any
// other result, for example 5, is put into the message in place of "%d" and returns false, which
// stops the switch.
bool CDevicePageUI::download_used_macros() {
  const int result = device_->download_macros(device_->list_used_macros());
  if (result == -1) {
    message_box(kMsgMacrosNotWritten, MessageButtons::kOk);
  } else if (result != 0) {
    QString text = ui::CResourceManager::Instance().Text(QString::fromLatin1(kMsgMacroWriteFailed));
    text.replace(QLatin1String("%d"), QString::number(result));
    // The text is already translated and holds the number, so it is passed as plain text; it would
    // match no language key.
    message_box_(text, false, 0);
    return false;
  }
  return true;
}

// Rebuilds the toolkit's notification from the routed event, because the profile area takes its
// input in that form.
void CDevicePageUI::route_profile_event(const RouteEvent& ev) {
  auto* area = findChild<CDeviceProfileUI*>();
  if (!area) return;
  ui::TNotifyUI msg;
  msg.sType = ev.type;
  msg.pSender = ev.sender;
  msg.wParam = static_cast<std::intptr_t>(ev.wParam);
  msg.lParam = ev.lParam;
  area->HandleNotify(msg);
}

// The new value is read from the control, not from the event: a slider gives its position, any
// other control its selected state as 0 or 1. Devices that are not keyboards ignore the event.
void CDevicePageUI::route_keyboard_settings(const RouteEvent& ev) {
  auto* keyboard = dynamic_cast<models::CVornixKeyboardDevice*>(device_.get());
  if (!keyboard) return;
  const std::string name = ev.name.toStdString();
  const bool slider = ev.type == QLatin1String(ui::kNotifyValueChanged);
  keyboard->settings_control_changed(name, slider ? slider_value(name) : option_selected(name));
}

// The repeat reset acts at once. Any other button that is routed here restores the whole factory
// profile, so the user is asked first, and an answer other than 1 leaves everything as it is.
void CDevicePageUI::route_keyboard_defaults(const RouteEvent& ev) {
  auto* keyboard = dynamic_cast<models::CVornixKeyboardDevice*>(device_.get());
  if (!keyboard) return;
  const QLatin1String reset_repeat(models::kResetRepeatButton.data(),
                                   static_cast<qsizetype>(models::kResetRepeatButton.size()));
  if (ev.name.compare(reset_repeat, Qt::CaseInsensitive) == 0) {
    keyboard->reset_repeat_settings();
    return;
  }
  if (message_box(kAskResetProfile, MessageButtons::kOkCancel) != 1) return;
  keyboard->restore_factory_profile();
  // The key editor may show a key whose slot the factory profile replaced.
  if (input::CKeySetControlUI* editor = key_editor()) editor->ResetPageValues();
}

void CDevicePageUI::refresh_texts() {
  ui::ResolveTexts(this);
  // Joined labels are no language keys: they are made again in the new language.
  if (!label_slots_.empty()) show_key_labels(label_slots_, label_macros_);
  // So are the keyboard's delay label and the tip of its repeat test edit.
  if (auto* keyboard = dynamic_cast<models::CVornixKeyboardDevice*>(device_.get()))
    keyboard->apply_settings_controls();
}

// Threads are stopped before the channels are closed, because they may still be using them.
void CDevicePageUI::tear_down() {
  device_->stop_threads();
  device_->command_channel().close_all();  // takes the channel's I/O lock itself
}

// Gives the key buttons their ids: a button's id is its position in buttons_, so the third one
// found gets id 2. The methods that take a key id index buttons_ with it. The caller's vector is
// appended to, not cleared. Without a panel this returns false and the earlier buttons stay.
bool CDevicePageUI::select_panel_buttons(std::vector<Button>& buttons) {
  QWidget* panel = nullptr;
  for (QWidget* child : findChildren<QWidget*>()) {
    if (ui::GetClassOf(child) == QLatin1String("SelectPanel")) {
      panel = child;
      break;
    }
  }
  if (!panel) return false;
  // Stays null if the widget has the class name but is not a CSelectPanelUI; repaint_changed_keys
  // then updates the keys one by one.
  key_panel_ = qobject_cast<widgets::CSelectPanelUI*>(panel);
  buttons_.clear();
  // These lists hold ids of the old buttons and must go with them: repaint_changed_keys uses the
  // ids without a range check.
  changed_keys_.clear();
  key_changed_.clear();
  for (QWidget* child : panel->findChildren<QWidget*>()) {
    auto* key = qobject_cast<widgets::CDeviceKeyButtonUI*>(child);
    if (!key) continue;
    buttons.push_back({key->objectName().toStdString(), static_cast<int>(buttons_.size())});
    buttons_.emplace_back(key);
  }
  return true;
}

void CDevicePageUI::set_button_colour(int id, uint8_t r, uint8_t g, uint8_t b, uint8_t level) {
  set_button_preview(id, widgets::PackKeyLightColor(r, g, b), level, true);
}

void CDevicePageUI::hide_button_preview(int id) {
  set_button_preview(id, 0, 0, false);
}

// Stores the preview and queues the key, but paints nothing itself. The flag in key_changed_ keeps
// an id from being queued twice: if key 5 changes colour three times before the next repaint, it
// is in changed_keys_ once and is painted with the last colour.
void CDevicePageUI::set_button_preview(int id, std::uint32_t colour, int level, bool shown) {
  if (id < 0 || static_cast<size_t>(id) >= buttons_.size() || !buttons_[id]) return;
  if (!buttons_[id]->SetLightPreview(colour, level, shown)) return;
  if (key_changed_.size() < buttons_.size()) key_changed_.resize(buttons_.size(), false);
  if (key_changed_[static_cast<size_t>(id)]) return;
  key_changed_[static_cast<size_t>(id)] = true;
  changed_keys_.push_back(id);
}

// Changes made while the page is hidden or its window is minimised stay queued, and are painted by
// a later repaint once the page can be seen.
bool CDevicePageUI::repaint_pending() const {
  return !changed_keys_.empty() && isVisible() && !window()->isMinimized();
}

// Paints the queued keys at most once per screen frame. At 60 Hz a frame lasts 16,666,666 ns: a
// call 10 ms after the last repaint returns and keeps the queue, and one at 20 ms paints
// everything gathered since. The caller must therefore call again while repaint_pending() is true.
void CDevicePageUI::repaint_changed_keys() {
  if (!repaint_pending()) return;
  const QScreen* shown_on = screen();
  const qreal rate = shown_on ? shown_on->refreshRate() : 0;
  const qint64 frame_ns = static_cast<qint64>(1e9 / (rate >= 1 ? rate : kFallbackRefreshRate));
  if (last_repaint_.isValid() && last_repaint_.nsecsElapsed() < frame_ns) return;
  last_repaint_.start();
  repainted_keys_.clear();
  for (const int id : changed_keys_) {
    // The flag is cleared even if the button is gone, so flags and queue stay in step when the
    // queue is emptied below.
    key_changed_[static_cast<size_t>(id)] = false;
    if (widgets::CDeviceKeyButtonUI* key = buttons_[static_cast<size_t>(id)])
      repainted_keys_.push_back(key);
  }
  changed_keys_.clear();
  // The panel repaints keys that fill an area together as that area.
  if (key_panel_) {
    key_panel_->RepaintKeys(repainted_keys_);
  } else {
    for (widgets::CDeviceKeyButtonUI* key : repainted_keys_) key->update();
  }
}

// Visibility is judged relative to the page: a key counts as visible even while the whole page is
// hidden, but not when something between it and the page, such as an unselected tab page, is
// hidden.
bool CDevicePageUI::button_preview_visible(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= buttons_.size() || !buttons_[id]) return false;
  return buttons_[id]->isVisibleTo(const_cast<CDevicePageUI*>(this));
}

// Returns a handle for select_tab_page: the first layout found gets 0, the next 1. A missing
// layout gives -1, which select_tab_page ignores, so callers need not test it. Asking twice for
// one name gives two handles to the same layout.
int CDevicePageUI::find_tab_layout(std::string_view name) {
  QWidget* layout =
      ui::WindowImplBase::FindSubControlByName(this, QString::fromUtf8(name.data(), name.size()));
  if (!layout) return -1;
  tab_layouts_.emplace_back(layout);
  return static_cast<int>(tab_layouts_.size()) - 1;
}

void CDevicePageUI::select_tab_page(int layout, int page) {
  if (layout < 0 || static_cast<size_t>(layout) >= tab_layouts_.size()) return;
  ui::SelectItem(tab_layouts_[layout], page, false);
}

// Without a tab the request is dropped, not kept for later; wake_light_publisher does the same.
void CDevicePageUI::start_tab_timer(int timer_id, int milliseconds) {
  if (tab_) tab_->start_timer(timer_id, milliseconds);
}

void CDevicePageUI::wake_light_publisher() {
  if (tab_) tab_->wake_light_publisher();
}

void CDevicePageUI::show_power_layout(bool visible) {
  if (power_) power_->show_power_layout(visible);
}

// A page that is not inside a window drops the message.
void CDevicePageUI::post_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (ui::WindowImplBase* window = ui::WindowImplBase::OwnerOf(this)) {
    window->PostMessage(message, wparam, lparam);
  }
}

// Lets device threads run work on the page's thread. The queued connection also delays a task
// posted from the UI thread itself: the caller goes on first, and the task runs from the event
// loop.
void CDevicePageUI::post_to_ui(std::function<void()> task) {
  // Dropped by Qt when the page is gone before the task runs. A device's task may reach for the
  // page's lighting and profile, so they are there first.
  QMetaObject::invokeMethod(
      this,
      [this, task = std::move(task)] {
        prepare_device();
        task();
      },
      Qt::QueuedConnection);
}

// ---------------------------------------------------------------- named controls and the rest

QWidget* CDevicePageUI::control(std::string_view name) const {
  return ui::WindowImplBase::FindSubControlByName(
      this, QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// Saves searching the widget tree on repeated calls. The slot is a QPointer, so it becomes null
// when the widget is destroyed and the next call searches again. A control that was not found is
// looked for each time.
QWidget* CDevicePageUI::kept_control(QPointer<QWidget>& slot, std::string_view name) const {
  if (!slot) slot = control(name);
  return slot;
}

// Null for an id out of range and for a button that has been destroyed, so callers must test the
// result.
widgets::CDeviceKeyButtonUI* CDevicePageUI::key_button(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= buttons_.size()) return nullptr;
  return buttons_[static_cast<size_t>(id)].data();
}

void CDevicePageUI::set_key_marks(int id, const KeyMarks& marks) {
  if (widgets::CDeviceKeyButtonUI* key = key_button(id)) {
    key->SetKeySetImageFlag(marks.set);
    key->SetKeyUnsetImageFlag(marks.unset);
    key->SetCurrentKey(marks.current);
  }
}

void CDevicePageUI::set_key_label(int id, std::string_view text) {
  if (widgets::CDeviceKeyButtonUI* key = key_button(id))
    ui::SetText(key, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

bool CDevicePageUI::light_view_shown() const {
  // The light view is the first page of the function switch and, where the page has one, of the
  // key function switch inside it (its other pages are the key and macro views).
  QWidget* functions = kept_control(function_switch_, "device_function_switch");
  QWidget* key_functions = kept_control(key_function_switch_, "device_key_function_switch");
  // Without a function switch the answer is false; without the inner switch, the outer one alone
  // decides.
  return isVisible() && functions && ui::GetCurSel(functions) == 0 &&
         (!key_functions || ui::GetCurSel(key_functions) == 0);
}

void CDevicePageUI::show_light_records() {
  if (light_page_) light_page_->ShowDevice();
}

void CDevicePageUI::set_slider(std::string_view name, int value) {
  if (auto* slider = qobject_cast<QAbstractSlider*>(control(name))) ui::SetValue(slider, value);
}

// -1 stands for a missing control or one that is not a slider.
int CDevicePageUI::slider_value(std::string_view name) const {
  auto* slider = qobject_cast<QAbstractSlider*>(control(name));
  return slider ? slider->value() : -1;
}

void CDevicePageUI::set_option(std::string_view name, bool selected) {
  if (auto* option = qobject_cast<QAbstractButton*>(control(name)))
    ui::SetSelected(option, selected, false);
}

bool CDevicePageUI::option_selected(std::string_view name) const {
  QWidget* option = control(name);
  return option && ui::IsSelected(option);
}

// The old items are removed first, so filling the list again does not double it. An empty vector
// leaves the combo empty.
void CDevicePageUI::set_combo_items(std::string_view name, const std::vector<std::string>& items) {
  QWidget* combo = control(name);
  if (!combo) return;
  ui::RemoveAllItems(combo);
  for (const std::string& item : items) ui::AddItem(combo, QString::fromStdString(item));
}

void CDevicePageUI::set_combo_index(std::string_view name, int index) {
  if (QWidget* combo = control(name)) ui::SelectItem(combo, index, false);
}

int CDevicePageUI::combo_index(std::string_view name) const {
  QWidget* combo = control(name);
  return combo ? ui::GetCurSel(combo) : -1;
}

void CDevicePageUI::set_edit_text(std::string_view name, std::string_view text) {
  if (QWidget* edit = control(name))
    ui::SetText(edit, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// A missing control and an empty edit both give an empty string.
std::string CDevicePageUI::edit_text(std::string_view name) const {
  QWidget* edit = control(name);
  return edit ? ui::GetText(edit).toStdString() : std::string();
}

void CDevicePageUI::set_edit_tip(std::string_view name, std::string_view text) {
  if (QWidget* edit = control(name))
    ui::SetTipText(edit, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void CDevicePageUI::set_control_visible(std::string_view name, bool visible) {
  if (QWidget* w = control(name)) w->setVisible(visible);
}

void CDevicePageUI::set_control_enabled(std::string_view name, bool enabled) {
  if (QWidget* w = control(name)) w->setEnabled(enabled);
}

// Serves both kinds of control under one call: a slider gets the range, and an edit also accepts
// only numbers within it. Other controls, and a missing one, are left alone because both casts
// give null.
void CDevicePageUI::set_range(std::string_view name, int minimum, int maximum) {
  QWidget* w = control(name);
  if (auto* slider = qobject_cast<QAbstractSlider*>(w)) ui::SetRange(slider, minimum, maximum);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) ui::SetNumberOnly(edit, true, minimum, maximum);
}

void CDevicePageUI::set_slider_thumb(std::string_view name, std::string_view image) {
  // The thumb image is the slider's fore image in the layer's looks.
  if (QWidget* w = control(name))
    ui::SetForeImage(w, QString::fromUtf8(image.data(), static_cast<qsizetype>(image.size())));
}

void CDevicePageUI::set_control_colour(std::string_view name, uint8_t r, uint8_t g, uint8_t b) {
  if (QWidget* w = control(name)) ui::SetBkColor(w, QColor(r, g, b));
}

// A missing control counts as having no pages, while named_tab_page answers -1 for it, since 0 is
// a valid page there.
int CDevicePageUI::tab_page_count(std::string_view name) const {
  QWidget* w = control(name);
  return w ? ui::GetCount(w) : 0;
}

int CDevicePageUI::named_tab_page(std::string_view name) const {
  QWidget* w = control(name);
  return w ? ui::GetCurSel(w) : -1;
}

void CDevicePageUI::select_named_tab_page(std::string_view name, int page) {
  if (QWidget* w = control(name)) ui::SelectItem(w, page, false);
}

void CDevicePageUI::show_power_status(const std::vector<uint8_t>& block) {
  if (power_) power_->show_status(block.data(), block.size());
}

// Before init_profile_area the page still holds the list and loads it itself; afterwards the
// profile area owns it and reloads it.
void CDevicePageUI::refresh_profile_list() {
  if (profiles_) {
    profiles_->Load();
  } else if (auto* area = findChild<CDeviceProfileUI*>()) {
    area->Reload();
  }
}

// Takes either a language key or finished text: a string the resources know, such as
// "message_text_7", is passed as a key, and any other is shown as it stands. The result is that of
// message_box_; route_keyboard_defaults takes 1 as consent.
int CDevicePageUI::message_box(std::string_view text_or_key, MessageButtons buttons) {
  const QString text =
      QString::fromUtf8(text_or_key.data(), static_cast<qsizetype>(text_or_key.size()));
  const bool is_key = ui::CResourceManager::Instance().HasText(text);
  return message_box_(text, is_key, buttons == MessageButtons::kOkCancel ? 1 : 0);
}

}  // namespace zova::shell

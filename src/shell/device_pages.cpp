// The main window's device pages: creating the page of a device kind (power control, tab and the
// page with its device object), preparing what its device needs to open (the active profile and
// the lighting) and building the page's controls. A page's controls are most of the program's
// start-up work and memory, and a user sees one page at a time: a page builds its controls when
// it is first selected. A connected device opens and runs without them.

#include <QLayout>
#include <QPointer>
#include <string>
#include <utility>

#include "device/usb_device.h"
#include "models/headset/ri6533_device.h"
#include "platform/debug_sink.h"
#include "platform/paths.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/device_power.h"
#include "shell/main_wnd.h"
#include "shell/mouse_page.h"
#include "ui/builder.h"
#include "ui/controls.h"

namespace zova::shell {
namespace {

constexpr const char* kPowerLayout = "XML\\CustomControlXML\\MpDevicePower.xml";

void tell_page_not_built(const DeviceKindRow& kind) {
  debug_line(std::string("cannot build the page of ") + kind.kind_name);
}

}  // namespace

bool CMainWnd::create_page(int kind_row, int role) {
  (void)role;
  if (kind_row < 0 || kind_row >= static_cast<int>(kDeviceKindRows)) return false;
  const DeviceKindRow& kind = device_kind_table()[static_cast<size_t>(kind_row)];
  const DevicePageRow& page_row = device_page_table()[static_cast<size_t>(kind_row)];
  if (!device_switch_ || !power_switch_ || !select_layout_) return false;
  // The page's root element names its device class; its controls come later.
  const int page_kind =
      DevicePageKind(ui::LayoutRootClass(QString::fromLatin1(page_row.page_layout)));
  QWidget* power_tree = BuildLayout(QString::fromLatin1(kPowerLayout), power_switch_);
  QWidget* tab_tree = BuildLayout(QString::fromLatin1(kind.tab_layout), select_layout_);
  auto* power = qobject_cast<CMpDevicePowerUI*>(power_tree);
  auto* tab = qobject_cast<CDeviceOptionUI*>(tab_tree);
  if (!power || !tab || page_kind == 0) {
    tell_page_not_built(kind);
    delete power_tree;
    delete tab_tree;
    return false;
  }
  ui::AddChild(power_switch_, power);
  AttachControl(power);
  power->set_kind(kind.type, 0);
  power_controls_.push_back(power);

  auto* page = new CDevicePageUI(page_kind, device_switch_);
  CVornixUSBDevice* device = page->device();
  page->set_power(power);
  device->set_device_name(page_row.page_layout);
  device->set_key_count(page_row.key_count);
  device->set_led_count(page_row.led_count);
  device->set_selector_index(kind_row);
  device->set_kind_name(kind.kind_name);
  const int catalogue_row =
      find_interface_row(kind.vendor_id, kind.product_id, kind.type, kind.role);
  if (catalogue_row >= 0) device->set_catalogue_record(table_.row(catalogue_row));
  device->set_model_index(kind.model_index);
  device->set_light_list_name(page_row.light_list_name);
  if (kind_of_type(kind.type) == kDeviceMouse) device->set_logo_led(page_row.logo_led);
  // A keyboard's light mode decides whether the screen is sampled for its screen colour.
  if (kind_of_type(kind.type) == kDeviceKeyboard) {
    device->set_light_record_observer([this] {
      if (music_) music_->follow_screen_colour_mode();
    });
  }
  device->set_host_light_control(host_light_control_);
  ui::AddChild(device_switch_, page);
  device->set_power_status(page_row.power_status != 0);
  devices_[static_cast<size_t>(kind_row)].push_back(device);
  update_sync_light_devices();

  ui::AddChild(select_layout_, tab);
  AttachControl(tab);
  tab->bind(page, power, ui::GetChildCount(device_switch_) - 1,
            ui::GetChildCount(power_switch_) - 1);
  tab->set_header_name(QString::fromLatin1(kind.tab_header_control));
  tab->set_kind_name(QString::fromLatin1(kind.kind_name));
  tab->set_device_type(kind.type, kind.role, 0);
  tab->set_shown(false);
  tab->set_timers_ignored([this] { return routing_->Drops(ui::kMsgTimer); });
  tabs_.push_back(tab);

  QPointer<CDevicePageUI> guarded(page);
  page->set_device_preparer([this, guarded, kind_row] {
    if (guarded) prepare_page_device(guarded, kind_row);
  });
  page->set_controls_builder([this, guarded, kind_row] {
    if (guarded) build_page_controls(guarded, kind_row);
  });
  return true;
}

void CMainWnd::prepare_page_device(CDevicePageUI* page, int kind_row) {
  const DeviceKindRow& kind = device_kind_table()[static_cast<size_t>(kind_row)];
  page->load_profiles(user_data_dir(kind.kind_name), kind.type,
                      default_data_dir() / (std::string(kind.kind_name) + ".Json"));
  page->prepare_lighting(default_data_dir(), light_group_);
}

void CMainWnd::build_page_controls(CDevicePageUI* page, int kind_row) {
  const DeviceKindRow& kind = device_kind_table()[static_cast<size_t>(kind_row)];
  const DevicePageRow& page_row = device_page_table()[static_cast<size_t>(kind_row)];
  // Built without a parent: the page stays where it is in the device switch.
  page_being_built_ = page;
  QWidget* tree = BuildLayout(QString::fromLatin1(page_row.page_layout), nullptr);
  page_being_built_ = nullptr;
  if (tree != page) {
    tell_page_not_built(kind);
    delete tree;
    return;
  }
  AttachControl(page);
  // Laid out once while hidden: layouts never laid out keep the sizes they first worked out, so a
  // later display scale would leave this page asking the window for its old size.
  if (QLayout* layout = page->layout()) layout->activate();
  CVornixUSBDevice* device = page->device();
  device->build_page();
  page->init_key_editor();
  page->init_profile_area();
  page->init_lighting(default_data_dir());
  init_macro_page(page, kind.kind_name);
  InitMousePage(*page, *routing_, kind_row);
  register_page_owners(page, kind_row);
}

QWidget* CMainWnd::page_being_built(int page_kind) {
  if (!page_being_built_ || page_being_built_->kind() != page_kind) return nullptr;
  return std::exchange(page_being_built_, nullptr);
}

void CMainWnd::register_page_owners(CDevicePageUI* page, int kind_row) {
  // The page of a kind owns the events of its controls; the device class issues add theirs.
  QPointer<CDevicePageUI> guarded(page);
  routing_->SetOwner(RouteOwner::kProfiles, kind_row, [guarded](const RouteEvent& ev) {
    if (guarded) guarded->route_profile_event(ev);
  });
  for (RouteOwner owner :
       {RouteOwner::kLighting, RouteOwner::kLightColorPicker, RouteOwner::kLightColorPreset,
        RouteOwner::kMusicColorPicker, RouteOwner::kMusicColorPreset, RouteOwner::kRubberBand}) {
    routing_->SetOwner(owner, kind_row, [guarded](const RouteEvent& ev) {
      if (guarded) guarded->route_light_event(ev);
    });
  }
  // The polling rate options of the keyboard and the mouse share their names and route to the
  // mouse-settings owner: on the keyboard page it hands them to the keyboard. The mouse page
  // registers the mouse's own handler for its row.
  if (page->kind() == kDeviceKeyboard) {
    for (RouteOwner owner : {RouteOwner::kKeyboardSettings, RouteOwner::kMouseSettings}) {
      routing_->SetOwner(owner, kind_row, [guarded](const RouteEvent& ev) {
        if (guarded) guarded->route_keyboard_settings(ev);
      });
    }
    routing_->SetOwner(RouteOwner::kKeyboardDefaults, kind_row, [guarded](const RouteEvent& ev) {
      if (guarded) guarded->route_keyboard_defaults(ev);
    });
  }
  // A key click serves the light editor in the light view and the key editor in the key view.
  routing_->SetOwner(RouteOwner::kKeyButton, kind_row, [guarded](const RouteEvent& ev) {
    if (!guarded) return;
    guarded->route_light_event(ev);
    guarded->route_key_button(ev);
  });
  routing_->SetOwner(RouteOwner::kKeyAssignment, kind_row, [this, guarded](const RouteEvent& ev) {
    if (!guarded) return;
    if (ev.type == QLatin1String("killfocus") &&
        ev.name.compare(QLatin1String("keyset_keyboard_text_edit"), Qt::CaseInsensitive) == 0) {
      routing_->StopKeyCapture();
    }
    guarded->route_key_event(ev);
  });
  // The headset's audio controls go to its device object.
  if (auto* headset = dynamic_cast<models::CVornixRI6533Device*>(page->device())) {
    routing_->SetOwner(RouteOwner::kHeadset, kind_row, [guarded, headset](const RouteEvent& ev) {
      if (guarded) headset->handle_page_event(ev.type.toStdString(), ev.name.toStdString());
    });
  }
}

}  // namespace zova::shell

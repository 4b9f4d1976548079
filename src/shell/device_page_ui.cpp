#include "shell/device_page_ui.h"

#include <QMetaObject>
#include <mutex>

#include "shell/device_option.h"
#include "shell/device_power.h"
#include "store/ui/device_profile_ui.h"
#include "ui/controls.h"
#include "ui/window.h"
#include "widgets/control_math.h"
#include "widgets/key_button.h"

namespace zova::shell {

namespace {

std::mutex g_factory_mutex;
DeviceFactory g_factory;

}  // namespace

DeviceFactory SetDeviceFactory(DeviceFactory factory) {
  std::lock_guard<std::mutex> lock(g_factory_mutex);
  DeviceFactory previous = std::move(g_factory);
  g_factory = std::move(factory);
  return previous;
}

std::unique_ptr<CVornixUSBDevice> MakeDevice(int kind) {
  DeviceFactory factory;
  {
    std::lock_guard<std::mutex> lock(g_factory_mutex);
    factory = g_factory;
  }
  std::unique_ptr<CVornixUSBDevice> device = factory ? factory(kind) : nullptr;
  if (!device) device = std::make_unique<CVornixUSBDevice>();
  device->set_kind(kind);
  return device;
}

int DevicePageKind(const QString& element_name) {
  static const struct {
    const char* name;
    int kind;
  } kPages[] = {{"VornixKeyboardDevice", kDeviceKeyboard},
                {"VornixMouseDevice", kDeviceMouse},
                {"VornixMousePadDevice", kDeviceMousePad},
                {"VornixRI6533Device", kDeviceHeadset}};
  for (const auto& page : kPages) {
    if (element_name.compare(QLatin1String(page.name), Qt::CaseInsensitive) == 0) return page.kind;
  }
  return 0;
}

CDevicePageUI::CDevicePageUI(int kind, QWidget* parent)
    : QWidget(parent), kind_(kind), device_(MakeDevice(kind)) {
  device_->set_page(this);
}

CDevicePageUI::~CDevicePageUI() {
  tear_down();
  device_->set_page(nullptr);
}

void CDevicePageUI::init_profile_area(const std::filesystem::path& folder, int device_type,
                                      const std::filesystem::path& default_document) {
  auto* area = findChild<CDeviceProfileUI*>();
  if (!area) return;
  area->SetOptionTabScope(this);
  area->SetActiveProfileChanged([this](const ProfileChange&) {
    device_->load_current_profile();
    device_->apply_profile_to_page();
  });
  area->Init(folder, device_type, default_document);
}

void CDevicePageUI::tear_down() {
  device_->stop_threads();
  device_->command_channel().close_all();  // takes the channel's I/O lock itself
}

bool CDevicePageUI::select_panel_buttons(std::vector<Button>& buttons) {
  QWidget* panel = nullptr;
  for (QWidget* child : findChildren<QWidget*>()) {
    if (ui::GetClassOf(child) == QLatin1String("SelectPanel")) {
      panel = child;
      break;
    }
  }
  if (!panel) return false;
  buttons_.clear();
  for (QWidget* child : panel->findChildren<QWidget*>()) {
    auto* key = qobject_cast<widgets::CDeviceKeyButtonUI*>(child);
    if (!key) continue;
    buttons.push_back({key->objectName().toStdString(), static_cast<int>(buttons_.size())});
    buttons_.emplace_back(key);
  }
  return true;
}

void CDevicePageUI::set_button_colour(int id, uint8_t r, uint8_t g, uint8_t b, uint8_t level) {
  if (id < 0 || static_cast<size_t>(id) >= buttons_.size() || !buttons_[id]) return;
  buttons_[id]->SetLightPreview(widgets::PackKeyLightColor(r, g, b), level, true);
}

bool CDevicePageUI::button_preview_visible(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= buttons_.size() || !buttons_[id]) return false;
  return buttons_[id]->IsLightShown();
}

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

void CDevicePageUI::start_tab_timer(int timer_id, int milliseconds) {
  if (tab_) tab_->start_timer(timer_id, milliseconds);
}

void CDevicePageUI::show_power_layout(bool visible) {
  if (power_) power_->show_power_layout(visible);
}

void CDevicePageUI::post_window_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (ui::WindowImplBase* window = ui::WindowImplBase::OwnerOf(this)) {
    window->PostMessage(message, wparam, lparam);
  }
}

void CDevicePageUI::post_to_ui(std::function<void()> task) {
  // Dropped by Qt when the page is gone before the task runs.
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

}  // namespace zova::shell

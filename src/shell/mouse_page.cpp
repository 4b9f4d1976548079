#include "shell/mouse_page.h"

#include <QAbstractSlider>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

#include "input/shoot_control_ui.h"
#include "lighting/colour_select_wnd.h"
#include "lighting/editor_rules.h"
#include "models/mouse/mouse_device.h"
#include "platform/paths.h"
#include "shell/device_page_ui.h"
#include "shell/routing/shell_routing.h"
#include "ui/controls.h"
#include "ui/window.h"

namespace zova::shell {
namespace {

models::CVornixMouseDevice* MouseOf(CDevicePageUI* page) {
  return page ? dynamic_cast<models::CVornixMouseDevice*>(page->device()) : nullptr;
}

// The integer a settings control carries: a check's or option's state, a slider's value.
int ControlValue(QWidget* sender) {
  if (auto* slider = qobject_cast<QAbstractSlider*>(sender)) return slider->value();
  if (sender) return ui::IsSelected(sender) ? 1 : 0;
  return 0;
}

std::filesystem::path ChooseShootFile(QWidget* parent, bool save) {
  const QString filter = QString::fromLatin1(kShootFilterName);
  const QString file = save ? QFileDialog::getSaveFileName(parent, QString(), QString(), filter)
                            : QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
  return file.isEmpty() ? std::filesystem::path() : std::filesystem::path(file.toStdString());
}

void PickStageColour(CDevicePageUI& page, models::CVornixMouseDevice& mouse, int stage) {
  const std::vector<DpiStage> stages = mouse.dpi_stages();
  std::uint32_t colour = 0;
  if (stage < static_cast<int>(stages.size())) {
    const DpiStage& s = stages[static_cast<size_t>(stage)];
    colour = lighting::colour_word(s.red, s.green, s.blue);
  }
  const lighting::ColourChoice choice =
      lighting::pick_colour(qobject_cast<ui::WindowImplBase*>(page.window()), colour,
                            product_data_dir(), default_data_dir());
  if (choice.result < 1) return;
  mouse.set_stage_colour(stage, lighting::red_of(choice.colour), lighting::green_of(choice.colour),
                         lighting::blue_of(choice.colour));
}

void RouteSetting(CDevicePageUI* page, const RouteEvent& ev) {
  models::CVornixMouseDevice* mouse = MouseOf(page);
  if (!mouse) return;
  const QString text =
      qobject_cast<QLineEdit*>(ev.sender) ? qobject_cast<QLineEdit*>(ev.sender)->text() : QString();
  // An option of a group tells when it is cleared too: only a selected option acts.
  if (ev.type == QLatin1String("selectchanged") &&
      (ev.name.startsWith("DPI_select_check_", Qt::CaseInsensitive) ||
       ev.name.startsWith("mouse_device_seting_option_", Qt::CaseInsensitive))) {
    if (!ui::IsSelected(ev.sender)) return;
  }
  mouse->route_setting(ev.name.toStdString(), ControlValue(ev.sender), text.toStdString());
}

void ShowLiveDpi(CDevicePageUI* page, const RouteEvent& ev) {
  models::CVornixMouseDevice* mouse = MouseOf(page);
  if (!mouse || ev.index < 0) return;
  // While the thumb moves, the edit shows the resolution it would give.
  page->set_edit_text("DPI_edit_" + std::to_string(ev.index),
                      std::to_string(models::dpi_display(ControlValue(ev.sender), mouse->dpi())));
}

}  // namespace

void InitMousePage(CDevicePageUI& page, ShellRouting& routing, int kind_row) {
  models::CVornixMouseDevice* mouse = MouseOf(&page);
  if (!mouse) return;
  if (QScreen* screen = QGuiApplication::primaryScreen())
    mouse->set_screen_size(screen->geometry().width(), screen->geometry().height());
  QPointer<CDevicePageUI> guarded(&page);
  routing.SetOwner(RouteOwner::kMouseSettings, kind_row, [guarded](const RouteEvent& ev) {
    if (guarded) RouteSetting(guarded, ev);
  });
  routing.SetOwner(RouteOwner::kDpiLiveValue, kind_row, [guarded](const RouteEvent& ev) {
    if (guarded) ShowLiveDpi(guarded, ev);
  });
  routing.SetOwner(RouteOwner::kDpiStageColor, kind_row, [guarded](const RouteEvent& ev) {
    models::CVornixMouseDevice* m = MouseOf(guarded);
    if (m && ev.index >= 0) PickStageColour(*guarded, *m, ev.index);
  });
  auto* shoot = page.findChild<input::CShootControlUI*>();
  if (!shoot) return;
  shoot->SetFileChooser([guarded](bool save) { return ChooseShootFile(guarded, save); });
  shoot->SetDownload([guarded] {
    if (models::CVornixMouseDevice* m = MouseOf(guarded)) m->download_shoot_patterns();
  });
  shoot->Bind(mouse->user_folder(), mouse->default_data_folder());
  routing.SetOwner(RouteOwner::kShootPatterns, kind_row, [guarded](const RouteEvent& ev) {
    if (!guarded) return;
    if (auto* s = guarded->findChild<input::CShootControlUI*>()) s->Route(ev.name);
  });
}

}  // namespace zova::shell

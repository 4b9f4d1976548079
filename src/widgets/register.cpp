/*
 * Gives the control factory a creator for each listed widget class, so that controls can be built
 * from a name at run time; RegisterControls must therefore run before a layout that uses them is
 * built.
 */
#include "widgets/register.h"

#include "ui/builder.h"
#include "widgets/audio_record.h"
#include "widgets/chart_view.h"
#include "widgets/circle_progress.h"
#include "widgets/image_buttons.h"
#include "widgets/key_button.h"
#include "widgets/select_panel.h"
#include "widgets/wnd_ui.h"

namespace zova::widgets {
namespace {
template <typename T>
void Regist(const char* name) {
  // T must be constructible from a QWidget*. The lambda captures nothing, so it stays usable after
  // Regist returns.
  ui::CControlFactory::Instance().RegistControl(QString::fromLatin1(name),
                                                [](QWidget* parent) { return new T(parent); });
}
}  // namespace

void RegisterControls() {
  Regist<CCircleProgressUI>("CCircleProgressUI");
  Regist<CWndUI>("CWndUI");
  Regist<CSelectPanelUI>("CSelectPanelUI");
  Regist<CDeviceKeyButtonUI>("CDeviceKeyButtonUI");
  Regist<CHandImgButtonUI>("CHandImgButtonUI");
  Regist<CHandImgSelectButtonUI>("CHandImgSelectButtonUI");
  Regist<CRedioMacroButtonUI>("CRedioMacroButtonUI");
  Regist<CAudioRecordUI>("CAudioRecordUI");
  Regist<CChartViewUI>("CChartViewUI");
}

}  // namespace zova::widgets

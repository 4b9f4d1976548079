#pragma once
// The light handlers of one device page: every notification of the light editor's controls, the
// key buttons clicked or rubber-banded while the light view is shown, and synchronised lighting
// across the pages of a LightingGroup. Each edit goes through the same pipeline: the editor shows
// the value, the device leaves synchronised lighting, the record changes, the profile is saved,
// the lighting reloaded and the settings written.

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "lighting/audio_light_page.h"
#include "lighting/colour_select_wnd.h"
#include "lighting/device_lighting.h"
#include "lighting/light_control_ui.h"

namespace zova::lighting {

class LightingGroup;

class CLightPage {
 public:
  CLightPage(CLightControlUI* editor, CDeviceLighting& lighting);
  ~CLightPage();
  CLightPage(const CLightPage&) = delete;
  CLightPage& operator=(const CLightPage&) = delete;

  CLightControlUI* editor() const { return editor_.data(); }
  // The editor comes with the page's controls, which may be built after the device opened: until
  // then the page applies records to the device and shows nothing.
  void SetEditor(CLightControlUI* editor);
  CDeviceLighting& lighting() const { return lighting_; }
  void set_group(LightingGroup* group) { group_ = group; }
  // The picker the colour buttons open (light colour and music colour); a choice with result 1
  // becomes the colour.
  void set_colour_picker(const ColourPicker& picker) {
    picker_ = picker;
    audio_.set_colour_picker(picker);
  }

  // Fills the editor's mode list and shows the device's light and audio light records (page
  // built, profile loaded).
  void ShowDevice();
  // A notification of the editor's controls (type and control name), its music controls
  // included; false when it is not one of them.
  bool HandleNotify(const QString& type, const QString& name);
  // A key button clicked, or the keys of a rubber band, while the light view is shown.
  void OnKeysChosen(const std::vector<int>& keys);
  // Synchronised lighting: shows and applies a common effect's record on this device.
  void JoinCommonEffect(int mode, const LightEffectRecord& shared);

 private:
  using Change = std::function<void(LightEffectRecord&)>;
  // Steps 2..5 of the pipeline; `leave_sync` false keeps the device in synchronised lighting.
  void Commit(const Change& change, bool leave_sync = true);
  void OnColourEdit(char channel);
  void OnColourWord(std::uint32_t word, bool from_swatch);
  void OnCustomGroup(int group);

  QPointer<CLightControlUI> editor_;
  CDeviceLighting& lighting_;
  LightingGroup* group_ = nullptr;
  ColourPicker picker_;
  CAudioLightPage audio_;
};

// The light pages of every open device, for synchronised lighting.
class LightingGroup {
 public:
  LightingGroup() = default;
  ~LightingGroup();
  LightingGroup(const LightingGroup&) = delete;
  LightingGroup& operator=(const LightingGroup&) = delete;
  void Add(CLightPage* page);
  void Remove(CLightPage* page);
  // Maps the page's record to a common effect and applies it to every page, keyboards first,
  // then mice, mouse pads and headsets. False (nothing changes) when the mode has none.
  bool SameMode(const CLightPage& from);

 private:
  std::vector<CLightPage*> pages_;
};

}  // namespace zova::lighting

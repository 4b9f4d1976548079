#pragma once
// The music controls of a device's light editor: the audio mode combo, the multi-colour check,
// the foreground/background choice, the R/G/B edits, the palette, the swatches, the colour
// button and the button that blackens the background. Each change reads the editor into the
// audio light record, sets it on the device and in the profile, saves the profile, reloads the
// lighting and shows the record again.

#include <QPointer>
#include <QString>
#include <optional>

#include "lighting/colour_select_wnd.h"
#include "lighting/device_lighting.h"
#include "lighting/light_control_ui.h"

namespace zova::lighting {

class CAudioLightPage {
 public:
  CAudioLightPage(CLightControlUI* editor, CDeviceLighting& lighting);
  void SetEditor(CLightControlUI* editor) { editor_ = editor; }

  // Shows the device's audio light record; false (nothing shown) when a control is missing.
  bool ShowRecord();
  // A notification of the music controls; false when it is not one of them.
  bool HandleNotify(const QString& type, const QString& name);
  // The picker "deng_audiocolordp_btn" opens with the colour of the edited side; a choice
  // (result 1) goes to that side, anything else keeps the record as it is.
  void set_colour_picker(ColourPicker picker) { picker_ = std::move(picker); }

 private:
  // The record as the editor says (see the .cpp); nullopt when a control is missing.
  std::optional<AudioLightRecord> Read(bool with_colour_button) const;
  void Store(const AudioLightRecord& record);
  // The colour goes to the side the editor edits; the multi-colour flag is dropped
  // always when `clear_multi_always`, otherwise when a foreground colour changes.
  void StoreColour(std::uint32_t word, bool clear_multi_always);
  void OnColourEdit(int channel);

  QPointer<CLightControlUI> editor_;
  CDeviceLighting& lighting_;
  ColourPicker picker_;
};

}  // namespace zova::lighting

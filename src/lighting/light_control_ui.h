#pragma once
// CLightControlUI: the light editor of a device page, a horizontal layout holding the page's
// light controls (its layout is XML\CustomControlXML\LightControl.xml). It shows a light effect
// record and switches which control groups are enabled and shown by the device kind and mode.
// It finds each control by name on first use and caches it; a missing control makes its setter
// do nothing and its getter return the default (-1 for combos, 0 for sliders and checks, an
// empty text for edits, 0xFF000000 for the palette).

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "records/device_records.h"
#include "ui/control.h"

namespace zova::lighting {

class CLightControlUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  static constexpr const char* kClassName = "CLightControlUI";
  static constexpr int kItemHeight = 30;

  explicit CLightControlUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("LightControl"); }

  void SetKind(int kind);
  int Kind() const { return kind_; }
  // Whether "deng_same_mode" may show on the pad and headset; re-runs the layout switch.
  void SetSameModePermission(bool allowed);
  bool SameModePermission() const { return same_mode_allowed_; }

  // Replaces the mode combo's items (language keys, hidden where `visible` says so) and sets
  // the sliders' maximum.
  void FillModeList(const std::vector<std::string>& names, const std::vector<bool>& visible,
                    int max_brightness, int max_speed);
  // Shows every byte of the record the editor has a control for, and switches the layout.
  void ShowRecord(const LightEffectRecord& record);
  // Resets the editor, then enables and shows the groups of `mode` for the kind.
  void SwitchLayout(int mode);

  // Getters.
  int GetSelectedMode() const;
  int GetSelectedCustomGroup() const;
  int GetPresetColour() const;
  int GetBrightness() const;
  int GetSpeed() const;
  QString GetColourText(char channel) const;  // 'R', 'G' or 'B'
  std::uint32_t GetPaletteColour() const;
  bool GetMultiColour() const;
  bool GetDirectionLeft() const;
  // Colour word of swatch "color_option_" + n, 0 when it does not exist.
  std::uint32_t GetSwatchColour(int n) const;

  // Setters.
  void SetSelectedMode(int mode);
  void SelectCustomGroup(int group);
  void SetPresetColour(int index);
  void SetBrightness(int level);
  void SetSpeed(int level);
  void SetColourText(char channel, const QString& text);
  void SetColourTexts(std::uint32_t colour_word);
  void SetPaletteColour(std::uint32_t colour_word);
  void SetColourButton(std::uint32_t colour_word);
  void SetMultiColour(bool on);
  void SetDirectionLeft(bool left);

  // A control of the editor by name (cached), nullptr when the layout has none.
  QWidget* Find(const char* name) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Once, before the editor is first used: page sizing of the colour area and swatch colours.
  void FinishLayout();
  void Enable(const char* name, bool on);
  void Show(const char* name, bool on);

  mutable QHash<QString, QPointer<QWidget>> cache_;
  int kind_ = 0;
  bool same_mode_allowed_ = false;
  bool layout_finished_ = false;
};

// Registers the class with the control factory (once per process is enough).
void RegisterLightControl();

}  // namespace zova::lighting

#pragma once
// CColorSelectWnd (class "ColorSelectWnd", layout "PalletDialog.xml"): a small modal window in
// which the user picks one colour on the palette, from 20 preset swatches, from 20 colours
// collected earlier, or by typing R, G and B. The preset choice and the collected colours are
// kept in the colour option document (colour_options.h).

#include <QString>
#include <cstdint>
#include <functional>

#include "lighting/colour_options.h"
#include "ui/window.h"

namespace zova::lighting {

class CColorSelectWnd : public ui::WindowImplBase {
 public:
  static constexpr int kDefaultPreset = 4;

  explicit CColorSelectWnd(ColourOptionStore store);
  ~CColorSelectWnd() override;
  QString GetSkinFile() const override { return QStringLiteral("PalletDialog.xml"); }
  QString GetWindowClassName() const override { return QStringLiteral("ColorSelectWnd"); }
  void InitWindow() override;
  void Notify(ui::TNotifyUI& msg) override;
  std::intptr_t HandleMessage(const ui::TMessage& msg, bool& handled) override;

  // The preview, the palette, the current colour and the edits take `colour`.
  void SetColour(std::uint32_t colour);
  std::uint32_t Colour() const { return current_; }
  // 1 closed by OK, 0 by close or later, 2 OK without a palette; -1 while open.
  int Result() const { return result_; }
  int PresetSelection() const { return preset_selection_; }
  int CollectedSelection() const { return collected_selection_; }
  bool SevenColour() const { return seven_colour_; }

  // The window that is open, or nullptr.
  static CColorSelectWnd* Current();

 private:
  void ApplyCurrentColour();
  void ShowComponents(std::uint32_t colour);
  void OnEditsDone();
  void SetSevenColour(bool on);
  void SavePresets();
  void SaveCollected();
  void Finish(int result);
  QWidget* Swatch(const char* prefix, int n) const;

  ColourOptionStore store_;
  std::uint32_t current_ = 0xFF000000u;
  int preset_selection_ = kDefaultPreset;
  int collected_selection_ = -1;
  bool seven_colour_ = false;
  int result_ = -1;
};

struct ColourChoice {
  int result = 0;  // as CColorSelectWnd::Result
  std::uint32_t colour = 0;
};

// Opens a colour picker with the opener's colour and returns the user's choice (the editors'
// colour buttons; tests give one that answers without a window).
using ColourPicker = std::function<ColourChoice(std::uint32_t colour)>;

// Opens the picker modally over `main_window` at its display scale with the opener's colour and
// the seven-colour choice hidden; the colour option document is "color_option_info.config" in
// the user folder, with its default in the default data folder.
ColourChoice pick_colour(ui::WindowImplBase* main_window, std::uint32_t colour,
                         const std::filesystem::path& user_folder,
                         const std::filesystem::path& default_data_folder);

}  // namespace zova::lighting

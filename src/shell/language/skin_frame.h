#pragma once
// The skin chooser (class "UISkinFrame", title "skinframe", layout "skin.xml"): a small pop-up
// below the "skinbtn" button with background images and colours. A choice is broadcast through
// the skin observer; an image choice is recorded in main.ini ("SKINIMAGE": FLAGS, IMAGE).
// It closes as soon as it loses the focus.

#include <QPointer>
#include <QString>
#include <functional>

#include "shell/language/skin_observer.h"
#include "ui/window.h"

namespace zova::shell {

inline constexpr const char* kDefaultBackground = "common/background.png";

class CSkinFrame : public ui::WindowImplBase {
 public:
  CSkinFrame();
  ~CSkinFrame() override;

  QString GetSkinFile() const override { return QStringLiteral("skin.xml"); }
  QString GetWindowClassName() const override { return QStringLiteral("UISkinFrame"); }
  void InitWindow() override;
  void Notify(ui::TNotifyUI& msg) override;
  std::intptr_t HandleMessage(const ui::TMessage& msg, bool& handled) override;

  // Opens the chooser below `skin_button` (right edges aligned), top-most, without taking the
  // activation from the main window. Replaces a chooser that is open.
  static CSkinFrame* Open(QWidget* skin_button);
  static CSkinFrame* Current();

  // The picture dialog of "skin_Custom"; tests replace it. Returns the chosen file, empty when
  // cancelled.
  using PictureChooser = std::function<QString(QWidget* parent)>;
  static void SetPictureChooser(PictureChooser chooser);

 protected:
  bool event(QEvent* e) override;
};

// Applies a skin change to a window's "root": a colour sets the background colour and clears
// the image; an image clears the colour and sets the image.
void ApplySkinToRoot(ui::WindowImplBase* window, const SkinChangedParam& param);

}  // namespace zova::shell

#pragma once
// Common base of our button controls: a QPushButton whose background comes from the style sheet
// or from status images ("normalimage", "hotimage", "pushedimage", "focusedimage",
// "disabledimage" attributes), with room for extra image layers between the background and the
// text.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/control.h"

class QStylePainter;

namespace zova::widgets {

// A layout colour: "#RRGGBB", "#AARRGGBB", "0xAARRGGBB" or "AARRGGBB"; invalid otherwise.
QColor ParseLayoutColor(const QString& text);

// `font` made smaller, down to 6 pixels, until every line of `text` is at most `width` pixels
// wide ("Menu" on a small key); `font` itself when the text fits already.
QFont FitTextFont(const QFont& font, const QString& text, int width);

// A drawn layer of a button kept between paints while the look it was drawn for (state, size,
// display ratio, text) stays the same; a style, palette or font change drops it.
struct KeptButtonLayer {
  QPixmap pixmap;
  QStyle::State state;
  int features = 0;
  QSize size;
  qreal ratio = 0;
  QString text;
  // True when the layer must be drawn again: the pixmap is then cleared and ready for it.
  bool Restart(const QStyleOptionButton& option, const QSize& widget_size, qreal device_ratio);
};

// What a button's style option is made of that may change without an event to the button (Qt's
// setters of text, pressed and checked only repaint): while these stay equal and no event but
// paints came (hover, mouse, focus, style, palette, font, ...), the option initStyleOption gave
// is still the one it would give.
struct ButtonLookInputs {
  bool hover = false;
  bool down = false;
  bool checked = false;
  bool flat = false;
  bool default_button = false;
  bool auto_default = false;
  bool focus_change = false;  // the window shows keyboard focus
  QString text;
  bool operator==(const ButtonLookInputs& other) const = default;
};

class CButtonBaseUI : public QPushButton, public ui::IControlUI {
  Q_OBJECT
 public:
  explicit CButtonBaseUI(QWidget* parent = nullptr);
  bool SetAttribute(const QString& name, const QString& value) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Layers drawn over the status image and under the text.
  virtual void PaintLayers(QPainter& painter) { (void)painter; }
  // Sends a notification of ours through the window that holds the button.
  void NotifyWindow(const char* type);
  // The button's style option, as initStyleOption gives it. Kept between paints: the style sheet
  // answers the option's icon size by matching its rules again, and a light preview repaints a
  // hundred keys many times a second in the same look. A button with an icon or a menu (whose
  // size or opening Qt may change without telling the button) gets a new one every time.
  const QStyleOptionButton& StyleOption();

 private:
  void PaintStatus(QPainter& painter);
  // The skin's background and border. Drawn through the style sheet it costs more than the rest
  // of the button (rounded borders), and a light preview repaints its buttons many times a
  // second with the same bevel: it is drawn once per state and size and kept.
  void PaintBevel(QPainter& painter, const QStyleOptionButton& option);
  // The text, kept the same way: a keyboard preview repaints a hundred labels per frame.
  void PaintLabel(QPainter& painter, const QStyleOptionButton& option);
  void DrawLabel(QStylePainter& painter, const QStyleOptionButton& option);
  ButtonLookInputs LookInputs() const;
  QString normal_image_, hot_image_, pushed_image_, focused_image_, disabled_image_;
  KeptButtonLayer bevel_, label_;
  QStyleOptionButton option_;
  ButtonLookInputs option_inputs_;
  bool option_kept_ = false;
};

}  // namespace zova::widgets

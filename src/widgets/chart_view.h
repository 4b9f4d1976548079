#pragma once
// CChartViewUI ("ChartView"): a small chart of named values. Attribute "view" selects "pie" or
// "histpgram" (bars). Bars may be drawn with "pillarimage" ("pillarimagewidth" pixels wide) over a
// "shadowimage" strip ("shadowimageheight" pixels high) along the bottom; "showtext" writes each
// item's text under its bar or beside its slice ("showhtml" lets the text carry simple markup);
// "font" names the text's font (a family, optionally ",<pixel size>").

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <vector>

#include "ui/control.h"

namespace zova::widgets {

class CChartViewUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  enum class View { kPie, kHistogram };
  struct Item {
    QString text;
    double value = 0;
    QColor colour;
  };

  explicit CChartViewUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("ChartView"); }
  bool SetAttribute(const QString& name, const QString& value) override;

  void AddItem(const QString& text, double value, QColor colour = {});
  void RemoveAll();
  const std::vector<Item>& Items() const { return items_; }
  View GetView() const { return view_; }
  bool ShowText() const { return show_text_; }
  bool ShowHtml() const { return show_html_; }
  // Bar i's rectangle in histogram view (empty when there is no such bar).
  QRect BarRect(int i) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintPie(class QPainter& p);
  void PaintBars(class QPainter& p);
  void PaintText(class QPainter& p, const QRect& box, const QString& text);
  double MaxValue() const;

  std::vector<Item> items_;
  View view_ = View::kHistogram;
  QPixmap shadow_image_;
  int shadow_height_ = 0;
  QPixmap pillar_image_;
  int pillar_width_ = 0;
  bool show_text_ = true;
  bool show_html_ = false;
  QFont text_font_;
};

}  // namespace zova::widgets

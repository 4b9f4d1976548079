// Our own controls in a window built from a layout, on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ui/render.h"
#include "ui/resources.h"
#include "ui/window.h"
#include "widgets/button_base.h"
#include "widgets/circle_progress.h"
#include "widgets/image_buttons.h"
#include "widgets/key_button.h"
#include "widgets/register.h"
#include "widgets/select_panel.h"
#include "widgets/wnd_ui.h"

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace zova::widgets {

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')';
}

namespace {

class TestWnd : public ui::WindowImplBase {
 public:
  QString GetSkinFile() const override { return QStringLiteral("XML_WIDGETS"); }
  void Notify(ui::TNotifyUI& msg) override {
    static const QStringList kIgnored{QStringLiteral("windowinit"), QStringLiteral("windowsize"),
                                      QStringLiteral("setfocus"), QStringLiteral("killfocus")};
    if (!kIgnored.contains(msg.sType)) {
      notes.append(msg.sType + u' ' + ui::SenderName(msg));
    }
  }
  QStringList notes;
};

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

// A left-button drag through the given points (press at the first, release at the last).
void Drag(QWidget* w, std::initializer_list<QPoint> points) {
  const QPoint* p = points.begin();
  Send(w, QEvent::MouseButtonPress, *p, Qt::LeftButton);
  for (++p; p != points.end(); ++p) Send(w, QEvent::MouseMove, *p, Qt::LeftButton);
  Send(w, QEvent::MouseButtonRelease, *(points.end() - 1), Qt::NoButton);
}

// The test skin's images and layouts.
bool UseTestSkin() {
  const char* src = std::getenv("ZOVA_SOURCE_DIR");
  auto& res = ui::CResourceManager::Instance();
  res.Reset();
  res.SetResourcePath(QString::fromLocal8Bit(src ? src : ".") +
                      QStringLiteral("/tests/widgets/skin"));
  return res.LoadResource();
}

class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseTestSkin());
    RegisterControls();
    ASSERT_TRUE(wnd.Create(nullptr, QStringLiteral("widgets")));
    wnd.ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wnd));
    panel = wnd.FindControl<CSelectPanelUI>(QStringLiteral("device_key_light"));
    ASSERT_NE(panel, nullptr);
    for (const char* n : {"key_0", "key_1", "key_2", "nested_key"}) {
      keys.push_back(wnd.FindControl<CDeviceKeyButtonUI>(QString::fromLatin1(n)));
      ASSERT_NE(keys.back(), nullptr) << n;
    }
    wnd.notes.clear();
  }
  std::vector<bool> Selected() const {
    std::vector<bool> out;
    for (auto* k : keys) out.push_back(k->GetKeySelected());
    return out;
  }
  TestWnd wnd;
  CSelectPanelUI* panel = nullptr;
  std::vector<CDeviceKeyButtonUI*> keys;
};

// ---- selection panel

TEST_F(WidgetsTest, DragSelectsTouchedKeysAndClearsTheOthers) {
  keys[2]->SetKeySelected(true);  // outside the coming drag: cleared
  keys[3]->SetKeySelected(true);  // not a direct child of the panel: left alone
  auto* label = wnd.FindControl<QLabel>(QStringLiteral("panel_label"));
  const QRect label_geometry = label->geometry();
  Drag(panel, {QPoint(5, 5), QPoint(30, 20), QPoint(60, 30)});  // covers key_0 partly
  EXPECT_EQ(Selected(), (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(wnd.notes, QStringList{QStringLiteral("click_select_end device_key_light")});
  EXPECT_EQ(panel->GetSelectionRect(), (Rect{5, 5, 60, 30}));
  EXPECT_EQ(label->geometry(), label_geometry);
  EXPECT_EQ(label->text(), QStringLiteral("label"));
  EXPECT_FALSE(panel->IsArmed());
  EXPECT_FALSE(panel->IsSelecting());
}

TEST_F(WidgetsTest, DragFromBottomRightToTopLeftSelectsToo) {
  Drag(panel, {QPoint(230, 120), QPoint(120, 40), QPoint(90, 45)});  // key_1 corner, not key_2
  EXPECT_EQ(Selected(), (std::vector<bool>{false, true, false, false}));
}

TEST_F(WidgetsTest, EmptyOrMissingRectangleSelectsNothingButStillEnds) {
  keys[0]->SetKeySelected(true);
  // Away and back to the start point: an empty rectangle.
  Drag(panel, {QPoint(20, 60), QPoint(120, 120), QPoint(20, 60)});
  EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(wnd.notes, QStringList{QStringLiteral("click_select_end device_key_light")});
  // A drag over empty area only.
  keys[1]->SetKeySelected(true);
  wnd.notes.clear();
  Drag(panel, {QPoint(5, 60), QPoint(80, 90)});
  EXPECT_EQ(Selected(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(wnd.notes, QStringList{QStringLiteral("click_select_end device_key_light")});
}

TEST_F(WidgetsTest, PressAndReleaseWithoutMoveSelectsNothingAndSendsNothing) {
  keys[0]->SetKeySelected(true);
  Drag(panel, {QPoint(5, 5)});
  EXPECT_EQ(Selected(), (std::vector<bool>{true, false, false, false}));
  EXPECT_TRUE(wnd.notes.isEmpty());
  // A disabled panel does not arm.
  panel->setEnabled(false);
  Drag(panel, {QPoint(5, 5), QPoint(200, 190)});
  EXPECT_TRUE(wnd.notes.isEmpty());
  EXPECT_EQ(Selected(), (std::vector<bool>{true, false, false, false}));
}

// ---- key button

TEST_F(WidgetsTest, KeyButtonAttributesFlagsAndDoubleClick) {
  CDeviceKeyButtonUI* key = keys[0];
  EXPECT_EQ(key->GetClass(), QStringLiteral("DeviceKeyButton"));
  EXPECT_EQ(key->GetLightImage(), QStringLiteral("big.svg"));
  EXPECT_TRUE(key->SetAttribute(QStringLiteral("KeySetImage"), QStringLiteral("small.svg")));
  EXPECT_EQ(key->GetKeySetImage(), QStringLiteral("small.svg"));
  EXPECT_TRUE(key->SetAttribute(QStringLiteral("keyunsetimage"), QStringLiteral("big.svg")));
  EXPECT_TRUE(key->SetAttribute(QStringLiteral("gmnametextcolor"), QStringLiteral("FF00FF")));
  EXPECT_FALSE(key->SetAttribute(QStringLiteral("nonsense"), QStringLiteral("1")));
  // Defaults, then a light from a frame entry.
  EXPECT_EQ(key->GetLightColor(), 255u);
  EXPECT_EQ(key->GetLightLevel(), 200);
  EXPECT_FALSE(key->IsLightShown());
  key->SetLightPreview(PackKeyLightColor(255, 128, 0), 128, true);
  EXPECT_EQ(key->GetPreviewColor(), QColor(127, 64, 0));
  // The lit key shows its LED colour: the light image (big.svg) is filled with it.
  EXPECT_EQ(key->grab().toImage().pixel(20, 20), QColor(127, 64, 0).rgb());
  // The set image (small.svg, opaque) is the top layer.
  key->SetKeyUnsetImageFlag(true);
  key->SetKeySetImageFlag(true);
  key->SetCurrentKey(true);
  EXPECT_TRUE(key->GetKeySetImageFlag() && key->GetKeyUnsetImageFlag() && key->GetCurrentKey());
  EXPECT_EQ(key->grab().toImage().pixel(20, 20), QColor(0x99, 0x33, 0x66).rgb());
  key->SetKeySetImageFlag(false);  // the unset image (big.svg, no light) shows through
  EXPECT_EQ(key->grab().toImage().pixel(20, 20), QColor(0x33, 0x66, 0x99).rgb());
  // Hidden light preview: the status background only.
  key->SetKeyUnsetImageFlag(false);
  key->SetLightPreview(PackKeyLightColor(255, 128, 0), 128, false);
  EXPECT_NE(key->grab().toImage().pixel(20, 20), QColor(127, 64, 0).rgb());

  QTest::mouseDClick(key, Qt::LeftButton);
  EXPECT_TRUE(wnd.notes.contains(QStringLiteral("dbclick key_0")))
      << wnd.notes.join(u',').toStdString();
  key->setEnabled(false);
  wnd.notes.clear();
  QTest::mouseDClick(key, Qt::LeftButton);
  EXPECT_TRUE(wnd.notes.isEmpty());
}

// The lit shape is kept between paints: every new colour, size and image must still show.
TEST_F(WidgetsTest, LitKeyTakesEachNewColourSizeAndImage) {
  CDeviceKeyButtonUI* key = keys[0];
  // led.svg: its left half is opaque, its right half transparent.
  ASSERT_TRUE(key->SetAttribute(QStringLiteral("lightimage"), QStringLiteral("led.svg")));
  const auto at = [key](double fx) {
    const QImage image = key->grab().toImage();
    return image.pixel(static_cast<int>(image.width() * fx), image.height() / 2);
  };
  struct Case {
    int r, g, b, level;
    QColor shown;  // each component × level / 256
  };
  const Case cases[] = {{200, 100, 50, 128, QColor(100, 50, 25)},
                        {0, 255, 0, 128, QColor(0, 127, 0)},
                        {255, 255, 255, 64, QColor(63, 63, 63)},
                        {200, 100, 50, 128, QColor(100, 50, 25)}};
  for (const Case& c : cases) {
    key->SetLightPreview(PackKeyLightColor(c.r, c.g, c.b), c.level, true);
    EXPECT_EQ(at(0.25), c.shown.rgb()) << c.r << "," << c.g << "," << c.b;
    EXPECT_NE(at(0.75), c.shown.rgb());
  }
  // A wider key scales the shape again: the lit half grows with it.
  key->resize(key->width() * 2, key->height());
  EXPECT_EQ(at(0.4), QColor(100, 50, 25).rgb());
  EXPECT_NE(at(0.6), QColor(100, 50, 25).rgb());
  // Another image (opaque all over) is lit everywhere.
  ASSERT_TRUE(key->SetAttribute(QStringLiteral("lightimage"), QStringLiteral("big.svg")));
  EXPECT_EQ(at(0.75), QColor(100, 50, 25).rgb());
}

TEST_F(WidgetsTest, KeyBackgroundFollowsItsStyleStateAndSize) {
  CDeviceKeyButtonUI* key = keys[1];
  key->setCheckable(true);
  key->setStyleSheet(QStringLiteral(
      "zova--widgets--CDeviceKeyButtonUI { background-color: #102030; border: none; }"
      "zova--widgets--CDeviceKeyButtonUI:checked { background-color: #405060; }"
      "zova--widgets--CDeviceKeyButtonUI:disabled { background-color: #708090; }"));
  const auto corner = [key] { return key->grab().toImage().pixel(1, 1); };
  EXPECT_EQ(corner(), QColor(0x10, 0x20, 0x30).rgb());
  key->setChecked(true);
  EXPECT_EQ(corner(), QColor(0x40, 0x50, 0x60).rgb());
  key->setChecked(false);
  EXPECT_EQ(corner(), QColor(0x10, 0x20, 0x30).rgb());
  key->setEnabled(false);
  EXPECT_EQ(corner(), QColor(0x70, 0x80, 0x90).rgb());
  key->setEnabled(true);
  // A new sheet with the same state shows at once.
  key->setStyleSheet(QStringLiteral(
      "zova--widgets--CDeviceKeyButtonUI { background-color: #A0B0C0; border: none; }"));
  EXPECT_EQ(corner(), QColor(0xA0, 0xB0, 0xC0).rgb());
  // A larger key is filled to its new corner.
  key->resize(key->width() + 30, key->height() + 20);
  const QImage grown = key->grab().toImage();
  EXPECT_EQ(grown.pixel(grown.width() - 2, grown.height() - 2), QColor(0xA0, 0xB0, 0xC0).rgb());
}

// ---- ring

TEST_F(WidgetsTest, RingFillsClockwiseFromTheBottom) {
  auto* ring = wnd.FindControl<CCircleProgressUI>(QStringLiteral("ring"));
  ASSERT_NE(ring, nullptr);
  ring->setRange(0, 100);
  const QRgb blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0), white = qRgb(255, 255, 255);
  auto at = [&](int x, int y) { return ring->grab().toImage().pixel(x, y) & 0xFFFFFF; };
  const QPoint left(4, 50), right(95, 50), centre(50, 50), top(50, 4);
  ring->setValue(0);
  EXPECT_EQ(ring->GetSweep(), 0);
  EXPECT_EQ(at(left.x(), left.y()), blue & 0xFFFFFF);
  EXPECT_EQ(at(right.x(), right.y()), blue & 0xFFFFFF);
  EXPECT_EQ(at(centre.x(), centre.y()), white & 0xFFFFFF);
  ring->setValue(50);
  EXPECT_EQ(ring->GetSweep(), 180);
  EXPECT_EQ(at(left.x(), left.y()), green & 0xFFFFFF);  // bottom -> left -> top
  EXPECT_EQ(at(right.x(), right.y()), blue & 0xFFFFFF);
  ring->setValue(100);
  EXPECT_EQ(ring->GetSweep(), 360);
  EXPECT_EQ(at(right.x(), right.y()), green & 0xFFFFFF);
  EXPECT_EQ(at(top.x(), top.y()), green & 0xFFFFFF);
  EXPECT_EQ(at(centre.x(), centre.y()), white & 0xFFFFFF);
}

// ---- image buttons

TEST_F(WidgetsTest, PanningStopsAtTheImageEdges) {
  auto* pan = wnd.FindControl<CHandImgSelectButtonUI>(QStringLiteral("pan_btn"));
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->GetImageSize(), QSize(400, 300));
  EXPECT_EQ(pan->GetImageWindow(), (Rect{0, 0, 100, 80}));
  EXPECT_EQ(pan->cursor().shape(), Qt::SizeAllCursor);
  Drag(pan, {QPoint(10, 10), QPoint(60, 40)});  // right and down at the left and top edges
  EXPECT_EQ(pan->GetImageWindow(), (Rect{0, 0, 100, 80}));
  Drag(pan, {QPoint(90, 70), QPoint(40, 50)});  // left 50, up 20
  EXPECT_EQ(pan->GetImageWindow(), (Rect{50, 20, 150, 100}));
  EXPECT_EQ(pan->GetShownDescription(), QStringLiteral("file='big.svg' source='50,20,150,100'"));
  Drag(pan, {QPoint(99, 79), QPoint(-500, -500)});  // far past the right and bottom edges
  EXPECT_EQ(pan->GetImageWindow(), (Rect{300, 220, 400, 300}));
  Drag(pan, {QPoint(0, 0), QPoint(20, 30), QPoint(900, 900)});  // back past the left and top
  EXPECT_EQ(pan->GetImageWindow(), (Rect{0, 0, 100, 80}));
  EXPECT_FALSE(pan->IsHeld());
  EXPECT_FALSE(pan->isDown());
  EXPECT_FALSE(wnd.notes.contains(QStringLiteral("click pan_btn")));  // panning never clicks

  // An image that cannot be loaded changes nothing; setting the image again resets the window.
  Drag(pan, {QPoint(90, 70), QPoint(40, 50)});
  pan->SetAttribute(QStringLiteral("handimage"), QStringLiteral("missing.png"));
  EXPECT_EQ(pan->GetImageWindow(), (Rect{50, 20, 150, 100}));
  pan->SetAttribute(QStringLiteral("HandImage"), QStringLiteral("big.svg"));
  EXPECT_EQ(pan->GetImageWindow(), (Rect{0, 0, 100, 80}));
  EXPECT_EQ(pan->GetShownDescription(), QStringLiteral("file='big.svg' source='0,0,100,80'"));
  // Cursor names: a known one applies, an unknown one leaves the cursor.
  pan->SetAttribute(QStringLiteral("cursor"), QStringLiteral("hand"));
  EXPECT_EQ(pan->cursor().shape(), Qt::PointingHandCursor);
  pan->SetAttribute(QStringLiteral("cursor"), QStringLiteral("sparkles"));
  EXPECT_EQ(pan->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(WidgetsTest, AnImageNoLargerThanTheControlDoesNotPan) {
  auto* pan = wnd.FindControl<CHandImgSelectButtonUI>(QStringLiteral("pan_small"));
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->GetShownDescription(), QStringLiteral("small.svg"));
  Drag(pan, {QPoint(50, 40), QPoint(0, 0)});
  Drag(pan, {QPoint(50, 40), QPoint(99, 79)});
  EXPECT_EQ(pan->GetImageWindow(), (Rect{0, 0, 100, 80}));
}

TEST_F(WidgetsTest, HandImageButtonNotifiesHoverAndClick) {
  auto* button = wnd.FindControl<CHandImgButtonUI>(QStringLiteral("hand_btn"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetHandImage(), QStringLiteral("small.svg"));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(button->mapToGlobal(QPoint(5, 5))));
  QApplication::sendEvent(button, &enter);
  QTest::mouseClick(button, Qt::LeftButton);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(button, &leave);
  EXPECT_EQ(wnd.notes,
            (QStringList{QStringLiteral("msenter hand_btn"), QStringLiteral("click hand_btn"),
                         QStringLiteral("msleave hand_btn")}));
  // A press released outside does not click.
  wnd.notes.clear();
  Drag(button, {QPoint(5, 5), QPoint(300, 300)});
  EXPECT_TRUE(wnd.notes.isEmpty());
  // Disabled: no hover notifications.
  button->setEnabled(false);
  QApplication::sendEvent(button, &enter);
  EXPECT_TRUE(wnd.notes.isEmpty());
}

TEST_F(WidgetsTest, OtherControlsKeepTheirAttributesAndHostAWindow) {
  auto* redio = wnd.FindControl<CRedioMacroButtonUI>(QStringLiteral("macro_btn_starredio"));
  ASSERT_NE(redio, nullptr);
  EXPECT_EQ(redio->GetRedioImage(), QStringLiteral("small.svg"));
  EXPECT_EQ(redio->GetClass(), QStringLiteral("RedioMacroButton"));

  auto* host = wnd.FindControl<CWndUI>(QStringLiteral("host"));
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->GetClass(), QStringLiteral("Wnd"));
  EXPECT_EQ(host->GetAttached(), nullptr);
  auto* hosted = new QLabel(&wnd);
  host->Attach(hosted);
  EXPECT_EQ(hosted->geometry(), QRect(host->mapTo(&wnd, QPoint(0, 0)), host->size()));
  EXPECT_TRUE(hosted->isVisible());
  host->move(330, 210);
  EXPECT_EQ(hosted->geometry(), QRect(host->mapTo(&wnd, QPoint(0, 0)), host->size()));
  host->hide();
  EXPECT_FALSE(hosted->isVisible());
}

// A key's label that is wider than the key is drawn in a smaller font, so it is never cut.
TEST(KeyLabels, FitTheirKeys) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  font.setBold(true);
  struct Case {
    const char* text;
    int width;
  };
  for (const Case& c : {Case{"Menu", 24}, Case{"PrtSc", 24}, Case{"Pause\nBreak", 30},
                        Case{"Ctrl", 60}, Case{"Fn", 24}}) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    const QFont fitted = FitTextFont(font, text, c.width);
    const QFontMetrics metrics(fitted);
    for (const QString& line : text.split(QLatin1Char('\n')))
      EXPECT_LE(metrics.horizontalAdvance(line), c.width);
    // A label that fits keeps the skin's size; one that does not is only as small as needed.
    if (QFontMetrics(font).horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0)) <= c.width &&
        !text.contains(QLatin1Char('\n'))) {
      EXPECT_EQ(fitted.pixelSize(), 11);
    } else {
      EXPECT_LT(fitted.pixelSize(), 11);
      QFont one_larger = fitted;
      one_larger.setPixelSize(fitted.pixelSize() + 1);
      int widest = 0;
      for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, QFontMetrics(one_larger).horizontalAdvance(line));
      EXPECT_GT(widest, c.width);
    }
  }
  EXPECT_EQ(FitTextFont(font, QString(), 10), font);
}

// The style sheet's font must not win over the fitted one: the painted label stays inside the key.
// The columns a key's green label covers in a fresh paint: first and last, -1 when none.
std::pair<int, int> LabelColumns(CDeviceKeyButtonUI& key) {
  const QImage image = key.grab().toImage();
  int left = image.width();
  int right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGreen(image.pixel(x, y)) > 96) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  return {left, right};
}

TEST(KeyLabels, PaintedInsideAStyledKey) {
  CDeviceKeyButtonUI key;
  key.setStyleSheet(
      QStringLiteral("zova--widgets--CDeviceKeyButtonUI { background: #000000; "
                     "border: 1px solid #000000; padding: 0px; font-size: 11px; "
                     "font-weight: 600; color: #00FF00; }"));
  key.setText(QStringLiteral("Ins"));
  key.resize(60, 24);
  ASSERT_GE(LabelColumns(key).second, 0) << "no label painted";
  // The fitted label is kept between paints: a longer text, then a narrower key, are fitted
  // again.
  for (const auto& [text, width] :
       {std::pair{QStringLiteral("Insert"), 60}, std::pair{QStringLiteral("Insert"), 30}}) {
    key.setText(text);
    key.resize(width, 24);
    const auto [left, right] = LabelColumns(key);
    ASSERT_GE(right, 0) << "no label painted";
    EXPECT_GE(left, 1) << text.toStdString() << " in " << width;
    EXPECT_LE(right, width - 2) << text.toStdString() << " in " << width;
  }
}

// Counts the paint events a widget receives.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* watched) { watched->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

// A key whose light changes is repainted over the panel's own opaque backdrop: the containers
// behind the panel are not painted again, and the panel's rounded corners still show them. A
// translucent panel gets no backdrop, so what lies behind it is painted as before.
TEST(SelectPanel, AChangingKeyLeavesTheContainersBehindItUnpainted) {
  struct Row {
    const char* background;
    bool opaque;
    QColor top;  // the panel's colour beside the key, above and below its middle
    QColor bottom;
  };
  const QColor dark(0x10, 0x20, 0x30);
  const QColor light(0x40, 0x50, 0x60);
  const Row rows[] = {
      {"#102030", true, dark, dark},
      {"qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #102030, stop:0.5 #102030, "
       "stop:0.51 #405060, stop:1 #405060)",
       true, dark, light},
      {"rgba(16, 32, 48, 128)", false, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.background);
    QWidget card;
    card.setObjectName(QStringLiteral("card"));
    card.setAttribute(Qt::WA_StyledBackground);
    card.setStyleSheet(
        QStringLiteral("QWidget#card { background-color: #FF0000; } "
                       "zova--widgets--CSelectPanelUI { background: %1; border-radius: 10px; }")
            .arg(QLatin1String(row.background)));
    card.resize(200, 120);
    auto* panel = new CSelectPanelUI(&card);
    panel->setGeometry(20, 20, 160, 80);
    auto* key = new CDeviceKeyButtonUI(panel);
    key->setGeometry(60, 30, 20, 20);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    QTest::qWait(50);
    PaintCount card_paints(&card);
    PaintCount panel_paints(panel);
    PaintCount key_paints(key);
    key->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return key_paints.count > 0; }, 2000));
    EXPECT_EQ(card_paints.count == 0, row.opaque);
    EXPECT_EQ(panel_paints.count == 0, row.opaque);
    if (!row.opaque) continue;
    const QImage shot = card.grab().toImage();
    EXPECT_EQ(shot.pixelColor(21, 21), QColor(0xFF, 0x00, 0x00)) << "the rounded corner";
    EXPECT_EQ(shot.pixelColor(30, 30), row.top) << "the panel beside the key, above";
    EXPECT_EQ(shot.pixelColor(30, 90), row.bottom) << "the panel beside the key, below";
  }
}

// A picture that lies under the keys (a label with a style sheet image) is drawn once per paint,
// also where a key was repainted, and follows a new style sheet and a new size.
TEST(SelectPanel, APictureUnderTheKeysIsDrawnOnceAndFollowsStyleAndSize) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // 40 x 20: the left half half-transparent red, the right half clear.
  const auto write_picture = [&](const QString& name, const QColor& colour) {
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) picture.setPixelColor(x, y, colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(picture.save(path));
    return path;
  };
  const QString red = write_picture(QStringLiteral("red.png"), QColor(255, 0, 0, 128));
  const QString green = write_picture(QStringLiteral("green.png"), QColor(0, 255, 0));
  const auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
  };

  QWidget card;
  card.resize(200, 120);
  auto* panel = new CSelectPanelUI(&card);
  panel->setStyleSheet(QStringLiteral("zova--widgets--CSelectPanelUI { background: #0000FF; }"));
  panel->setGeometry(20, 20, 160, 80);
  auto* art = new QLabel(panel);
  art->setObjectName(QStringLiteral("art"));
  art->setStyleSheet(QStringLiteral("QLabel#art { image: url(%1); }").arg(red));
  art->setGeometry(0, 0, 160, 80);
  auto* key = new CDeviceKeyButtonUI(panel);
  key->setGeometry(62, 32, 8, 8);
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  // Centred: the picture covers (60, 30) to (100, 50), its red half up to x = 80. Red at half
  // strength over blue, drawn once; twice would be redder.
  const QColor once(128, 0, 127);
  QImage shot = panel->grab().toImage();
  EXPECT_TRUE(near(shot.pixelColor(75, 45), once)) << shot.pixelColor(75, 45).name().toStdString();
  EXPECT_EQ(shot.pixelColor(90, 45), QColor(0, 0, 255)) << "the clear half";

  PaintCount key_paints(key);
  key->update();
  ASSERT_TRUE(QTest::qWaitFor([&] { return key_paints.count > 0; }, 2000));
  shot = panel->grab().toImage();
  EXPECT_TRUE(near(shot.pixelColor(75, 45), once)) << "beside the repainted key";

  art->setStyleSheet(QStringLiteral("QLabel#art { image: url(%1); }").arg(green));
  shot = panel->grab().toImage();
  EXPECT_EQ(shot.pixelColor(75, 45), QColor(0, 255, 0)) << "the new style sheet's picture";

  art->setGeometry(0, 0, 100, 40);  // the picture now covers (30, 10) to (70, 30)
  shot = panel->grab().toImage();
  EXPECT_EQ(shot.pixelColor(35, 15), QColor(0, 255, 0)) << "the picture at the new size";
  EXPECT_EQ(shot.pixelColor(75, 45), QColor(0, 0, 255)) << "nothing left where it was";

  // A label's own text is still painted, over the kept look.
  art->setStyleSheet(
      QStringLiteral("QLabel#art { image: url(%1); color: #FFFFFF; font-size: 30px; }").arg(green));
  art->setText(QStringLiteral("IIII"));
  art->setAlignment(Qt::AlignCenter);
  shot = panel->grab().toImage();
  bool text_seen = false;
  for (int x = 0; x < 100; ++x) text_seen = text_seen || shot.pixelColor(x, 20) == Qt::white;
  EXPECT_TRUE(text_seen) << "no text across the label's middle";
}

// ---- the light preview's repaints

// A key that counts the style options it is given, and shows the one it paints with.
class OptionCountingKey : public CDeviceKeyButtonUI {
 public:
  using CDeviceKeyButtonUI::CDeviceKeyButtonUI;
  QStyleOptionButton Kept() { return StyleOption(); }
  QStyleOptionButton Fresh() const {
    QStyleOptionButton option;
    CDeviceKeyButtonUI::initStyleOption(&option);
    return option;
  }
  mutable int options = 0;

 protected:
  void initStyleOption(QStyleOptionButton* option) const override {
    ++options;
    CDeviceKeyButtonUI::initStyleOption(option);
  }
};

constexpr const char* kKeySheet =
    "zova--widgets--CDeviceKeyButtonUI { background-color: #1F232D; border: 1px solid #2C3240; "
    "border-radius: 6px; padding: 0px; font-size: 11px; color: #FFFFFF; }"
    "zova--widgets--CDeviceKeyButtonUI:hover { border-color: #8A93A6; }"
    "zova--widgets--CDeviceKeyButtonUI:pressed { background-color: #2A3040; }"
    "zova--widgets--CDeviceKeyButtonUI:checked { background-color: #405060; }"
    "zova--widgets--CDeviceKeyButtonUI:flat { background-color: #603020; }"
    "zova--widgets--CDeviceKeyButtonUI:disabled { color: #5D6577; }";

// A key keeps its style option between paints; whatever changes the option (even through Qt's
// setters, which tell the key nothing) gives a new one, and the key paints as a new key in the
// same state would. A change of light alone makes no new option.
TEST_F(WidgetsTest, AKeptStyleOptionFollowsEveryChangeOfLook) {
  struct Change {
    const char* what;
    // Applied to the key; `other` is a second window of the test.
    void (*apply)(CDeviceKeyButtonUI& key, QWidget& other);
    bool new_option;
  };
  const Change changes[] = {
      {"light",
       [](CDeviceKeyButtonUI& k, QWidget&) {
         k.SetLightPreview(PackKeyLightColor(0, 255, 0), 128, true);
       },
       false},
      {"pointer over it",
       [](CDeviceKeyButtonUI& k, QWidget&) {
         QTest::mouseMove(&k, QPoint(15, 15));
         QTest::qWait(20);
       },
       true},
      {"under the pointer, untold",
       [](CDeviceKeyButtonUI& k, QWidget&) { k.setAttribute(Qt::WA_UnderMouse); }, true},
      {"pressed", [](CDeviceKeyButtonUI& k, QWidget&) { k.setDown(true); }, true},
      {"checked",
       [](CDeviceKeyButtonUI& k, QWidget&) {
         k.setCheckable(true);
         k.setChecked(true);
       },
       true},
      {"text", [](CDeviceKeyButtonUI& k, QWidget&) { k.setText(QStringLiteral("Esc")); }, true},
      {"flat", [](CDeviceKeyButtonUI& k, QWidget&) { k.setFlat(true); }, true},
      {"default", [](CDeviceKeyButtonUI& k, QWidget&) { k.setDefault(true); }, true},
      {"disabled", [](CDeviceKeyButtonUI& k, QWidget&) { k.setEnabled(false); }, true},
      {"window inactive",
       [](CDeviceKeyButtonUI&, QWidget& other) {
         other.show();
         other.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
       },
       true},
      {"size", [](CDeviceKeyButtonUI& k, QWidget&) { k.resize(44, 30); }, true},
      {"direction", [](CDeviceKeyButtonUI& k, QWidget&) { k.setLayoutDirection(Qt::RightToLeft); },
       true},
      {"font",
       [](CDeviceKeyButtonUI& k, QWidget&) {
         QFont f = k.font();
         f.setPixelSize(17);
         k.setFont(f);
       },
       true},
      {"palette",
       [](CDeviceKeyButtonUI& k, QWidget&) {
         QPalette p = k.palette();
         p.setColor(QPalette::ButtonText, Qt::yellow);
         k.setPalette(p);
       },
       true},
      {"style sheet",
       [](CDeviceKeyButtonUI& k, QWidget&) {
         k.setStyleSheet(QStringLiteral(
             "zova--widgets--CDeviceKeyButtonUI { background-color: #0A0B0C; border: none; }"));
       },
       true},
  };
  wnd.hide();  // the pointer's window is the card's alone
  QWidget card;
  card.setStyleSheet(QString::fromLatin1(kKeySheet));
  card.resize(200, 100);
  QWidget other;
  other.setGeometry(300, 300, 20, 20);
  const auto make = [&card] {
    auto* key = new OptionCountingKey(&card);
    key->SetAttribute(QStringLiteral("lightimage"), QStringLiteral("led.svg"));
    key->setText(QStringLiteral("K"));
    key->setGeometry(10, 10, 30, 30);
    key->SetLightPreview(PackKeyLightColor(255, 0, 0), 200, true);
    key->show();
    QApplication::processEvents();  // what showing the key brings
    return key;
  };
  card.show();
  card.activateWindow();  // a key shows the mouse over it only in the active window
  ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    OptionCountingKey* kept = make();
    kept->grab();  // the first paint makes the option that is kept
    const int before = kept->options;
    change.apply(*kept, other);
    const QImage painted = kept->grab().toImage();
    EXPECT_EQ(kept->options > before, change.new_option);
    // The option painted with is the one the key's present state gives.
    const QStyleOptionButton option = kept->Kept();
    const QStyleOptionButton fresh = kept->Fresh();
    EXPECT_EQ(option.state, fresh.state);
    EXPECT_EQ(option.features, fresh.features);
    EXPECT_EQ(option.text, fresh.text);
    EXPECT_EQ(option.rect, fresh.rect);
    EXPECT_EQ(option.direction, fresh.direction);
    EXPECT_EQ(option.palette, fresh.palette);
    EXPECT_EQ(option.fontMetrics.height(), fresh.fontMetrics.height());
    delete kept;
    QTest::mouseMove(&card, QPoint(190, 90));  // away from where the next key comes
    card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    // And the key paints as a key made in that state, which has kept nothing yet.
    OptionCountingKey* made = make();
    change.apply(*made, other);
    EXPECT_EQ(painted, made->grab().toImage());
    delete made;
    QTest::mouseMove(&card, QPoint(190, 90));
    card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
  }
}

// Keys of one light image and size lit alike share one filling of the shape, and each still
// shows its own colour when they differ.
TEST_F(WidgetsTest, KeysLitAlikeShareOneFilling) {
  QImage first(40, 40, QImage::Format_ARGB32_Premultiplied);
  QImage second(first.size(), first.format());
  QImage other(first.size(), first.format());
  ui::CTintedImage a, b, c;
  const auto draw = [](ui::CTintedImage& tint, QImage& image, const char* file, QColor colour) {
    image.fill(Qt::black);
    QPainter painter(&image);
    EXPECT_TRUE(tint.Draw(painter, image.rect(), QString::fromLatin1(file), colour));
  };
  // led.svg: its left half opaque, its right half clear.
  const QColor red(200, 0, 0);
  const QColor green(0, 150, 0);
  draw(a, first, "led.svg", red);
  draw(b, second, "led.svg", red);
  EXPECT_EQ(a.FillingKey(), b.FillingKey());
  EXPECT_EQ(first.pixelColor(10, 20), red);
  EXPECT_EQ(second.pixelColor(10, 20), red);
  EXPECT_EQ(second.pixelColor(30, 20), QColor(Qt::black));
  // One of them changes: it takes its own filling, the other keeps its colour.
  draw(b, second, "led.svg", green);
  draw(a, first, "led.svg", red);
  EXPECT_NE(a.FillingKey(), b.FillingKey());
  EXPECT_EQ(first.pixelColor(10, 20), red);
  EXPECT_EQ(second.pixelColor(10, 20), green);
  // Back alike in the other's colour: shared again.
  draw(a, first, "led.svg", green);
  EXPECT_EQ(a.FillingKey(), b.FillingKey());
  EXPECT_EQ(first.pixelColor(10, 20), green);
  // Another image in the same colour is a shape of its own: big.svg is opaque all over.
  draw(c, other, "big.svg", green);
  EXPECT_NE(c.FillingKey(), a.FillingKey());
  EXPECT_EQ(other.pixelColor(30, 20), green);
}

// The paint events a widget receives, with their regions.
class PaintRegions : public QObject {
 public:
  explicit PaintRegions(QWidget* watched) { watched->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
  std::vector<QRegion> regions;
};

// A panel of keys over a picture label, in the skin's look, shown on the screen.
struct KeyPanel {
  QWidget card;
  CSelectPanelUI* panel = nullptr;
  QLabel* art = nullptr;
  std::vector<CDeviceKeyButtonUI*> keys;
  // The keys' corners: x of each column, y of each row, in the panel.
  KeyPanel(const std::vector<int>& columns, const std::vector<int>& rows, int size) {
    card.setStyleSheet(QString::fromLatin1(kKeySheet) +
                       QStringLiteral("zova--widgets--CSelectPanelUI { background-color: #12151B; "
                                      "border-radius: 10px; }"
                                      "QLabel#art { background-color: rgba(200, 40, 90, 60); }"));
    card.resize(260, 140);
    panel = new CSelectPanelUI(&card);
    panel->setGeometry(10, 10, 240, 120);
    art = new QLabel(panel);
    art->setObjectName(QStringLiteral("art"));
    art->setGeometry(0, 0, 240, 120);
    for (const int y : rows) {
      for (const int x : columns) {
        auto* key = new CDeviceKeyButtonUI(panel);
        key->SetAttribute(QStringLiteral("lightimage"), QStringLiteral("led.svg"));
        key->setText(QString::number(keys.size()));
        key->setGeometry(x, y, size, size);
        keys.push_back(key);
      }
    }
    card.show();
  }
  // Every key of `lit` in a colour of its own at `level`.
  void light(const std::vector<CDeviceKeyButtonUI*>& lit, int level) {
    for (size_t i = 0; i < lit.size(); ++i) {
      lit[i]->SetLightPreview(PackKeyLightColor(255, static_cast<int>(30 * i) % 256, 90), level,
                              true);
    }
  }
  QImage screen() { return card.screen()->grabWindow(card.winId()).toImage(); }
};

// Keys that fill the rectangle around them, with no other key or control inside it, repaint as
// that one rectangle (the picture under them is repainted once, over it); otherwise each key
// repaints alone and a key whose light did not change is not repainted.
TEST(SelectPanel, KeysThatFillTheirAreaRepaintAsOneRectangle) {
  struct Case {
    const char* what;
    std::vector<int> changed;  // of the 3 x 2 keys, row by row
    bool control_inside;       // a push button lies between the keys
    bool one_rectangle;
  };
  const Case cases[] = {
      {"every key", {0, 1, 2, 3, 4, 5}, false, true},
      {"one row", {3, 4, 5}, false, true},
      {"a key left out inside", {0, 2, 3, 4, 5}, false, false},
      {"two far apart", {0, 5}, false, false},
      {"a control inside", {0, 1, 2, 3, 4, 5}, true, false},
      {"one key", {4}, false, false},
  };
  ASSERT_TRUE(UseTestSkin());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 30-pixel keys 2 pixels apart, clear of the panel's rounded corners.
    KeyPanel shown({40, 72, 104}, {30, 62}, 30);
    if (c.control_inside) {
      auto* button = new QPushButton(shown.panel);
      button->setGeometry(70, 60, 4, 4);
      button->show();
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.card));
    QTest::qWait(20);
    PaintRegions art(shown.art);
    std::vector<std::unique_ptr<PaintRegions>> key_paints;
    for (CDeviceKeyButtonUI* key : shown.keys)
      key_paints.push_back(std::make_unique<PaintRegions>(key));
    std::vector<CDeviceKeyButtonUI*> changed;
    QRegion keys_region;
    QRect around;
    for (const int i : c.changed) {
      changed.push_back(shown.keys[static_cast<size_t>(i)]);
      keys_region += changed.back()->geometry();
      around |= changed.back()->geometry();
    }
    shown.light(changed, 150);
    shown.panel->RepaintKeys(changed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !art.regions.empty(); }, 2000));
    QTest::qWait(20);
    ASSERT_EQ(art.regions.size(), 1u) << "one repaint";
    EXPECT_EQ(art.regions[0], c.one_rectangle ? QRegion(around) : keys_region);
    for (size_t i = 0; i < shown.keys.size(); ++i) {
      const bool was_changed =
          std::find(c.changed.begin(), c.changed.end(), static_cast<int>(i)) != c.changed.end();
      EXPECT_EQ(key_paints[i]->regions.size(), was_changed ? 1u : 0u) << "key " << i;
    }
  }
}

// What a repaint of the changed keys leaves on the screen is what a repaint of the whole window
// shows: the keys' new lights over the picture and the panel, the gaps between them unchanged,
// also for keys at the panel's edge, beside its opaque middle.
TEST(SelectPanel, ARepaintOfChangedKeysShowsWhatAWholeRepaintShows) {
  struct Case {
    const char* what;
    std::vector<int> columns, rows;
    int size;
  };
  const Case cases[] = {
      {"keys side by side", {40, 72, 104, 136}, {30, 62}, 30},
      {"keys at the panel's edge", {0, 28}, {20, 48, 76}, 28},
      {"keys far apart", {10, 150}, {10, 80}, 20},
  };
  ASSERT_TRUE(UseTestSkin());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyPanel shown(c.columns, c.rows, c.size);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.card));
    for (const int level : {40, 200, 90}) {
      shown.light(shown.keys, level);
      shown.panel->RepaintKeys(shown.keys);
      QTest::qWait(30);
      const QImage repainted = shown.screen();
      shown.card.repaint();
      const QImage whole = shown.screen();
      ASSERT_EQ(repainted.size(), whole.size());
      EXPECT_TRUE(repainted == whole) << "level " << level;
    }
    // The keys show their lights: led.svg's opaque left half, at the key's middle height.
    const QImage image = shown.screen();
    const QPoint lit = shown.keys[0]->mapTo(&shown.card, QPoint(c.size / 4, c.size / 2));
    EXPECT_EQ(image.pixelColor(lit), QColor(89, 0, 31));  // (255, 0, 90) at 90 / 256
  }
}

TEST(CursorNames, EveryNameOfTheTableMaps) {
  for (const char* name : {"arrow", "ibeam", "wait", "cross", "uparrow", "size", "icon", "sizenwse",
                           "sizenesw", "sizewe", "sizens", "sizeall", "no", "hand"}) {
    EXPECT_TRUE(CursorFromName(QString::fromLatin1(name)).has_value()) << name;
  }
  EXPECT_EQ(CursorFromName(QStringLiteral("HAND")), Qt::PointingHandCursor);
  EXPECT_FALSE(CursorFromName(QStringLiteral("pointer")).has_value());
}

}  // namespace
}  // namespace zova::widgets

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The music settings window on the offscreen platform: tabs, sliders and names edit the four
// styles, OK hands them over, the meter shows a spectrum and the chart the selected style; and
// the screenshot for the documentation (written when ZOVA_SCREENSHOT names a file).

#include "shell/dialogs/music_wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "ui/controls.h"
#include "ui/resources.h"
#include "widgets/audio_record.h"
#include "widgets/chart_view.h"
#include "widgets/register.h"

namespace zova {
namespace {

// The styles differ in their red, green and blue levels, so showing the wrong tab's values is
// noticed. Levels stay within 0 to 9, the range of the sliders.
store::MusicSettings sample_settings() {
  store::MusicSettings s;
  s.selected = 0;
  s.styles = {{{"Warm", 9, 3, 0}, {"Sea", 0, 5, 9}, {"Forest", 1, 9, 2}, {"Snow", 9, 9, 9}}};
  return s;
}

// Opens a real window for each test and records what its OK callback receives. The widgets need
// the QApplication created in main.
class MusicWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("ZOVA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    auto& res = ui::CResourceManager::Instance();
    // The resource manager is a singleton, so what an earlier test loaded is dropped before the
    // skin and the English texts are loaded. Both have to be in place before the window is created
    // from them.
    res.Reset();
    res.SetResourcePath(QString::fromLocal8Bit(source) + QStringLiteral("/skin"));
    ASSERT_TRUE(res.LoadResource());
    ASSERT_TRUE(res.LoadLanguage(QStringLiteral("lan_en.xml"), QStringLiteral("English")));
    widgets::RegisterControls();
    // The callback returns true to accept the settings and counts its calls, so a second hand-over
    // would show.
    window_ = std::make_unique<shell::CMusicWnd>(sample_settings(),
                                                 [this](const store::MusicSettings& s) {
                                                   accepted_ = s;
                                                   ++accepts_;
                                                   return true;
                                                 });
    ASSERT_TRUE(window_->Create(nullptr, QStringLiteral("MusicWnd")));
    window_->resize(560, 420);
    window_->ShowWindow();
    // Lets the pending show and layout events run, because later checks depend on the final sizes
    // of the chart and the meter.
    QApplication::processEvents();
  }
  template <typename T>
  T* Control(const char* name) {
    return window_->FindControl<T>(QString::fromLatin1(name));
  }
  // A missing slider gives -1, a value no slider here can have, so the comparison fails instead of
  // the test crashing on a null pointer.
  int Slider(const char* name) {
    auto* s = Control<QSlider>(name);
    return s ? s->value() : -1;
  }

  std::unique_ptr<shell::CMusicWnd> window_;
  store::MusicSettings accepted_;
  int accepts_ = 0;
};

TEST_F(MusicWndTest, TabsShowTheirStyleAndSlidersEditIt) {
  ASSERT_NE(Control<QRadioButton>("audio_select_tab1"), nullptr);
  EXPECT_TRUE(Control<QRadioButton>("audio_select_tab1")->isChecked());
  EXPECT_EQ(Control<QRadioButton>("audio_select_tab2")->text(), "Sea");
  EXPECT_EQ(Slider("audio_r_slider"), 9);
  EXPECT_EQ(Slider("audio_g_slider"), 3);
  EXPECT_EQ(Control<QSlider>("audio_b_slider")->maximum(), 9);

  // Tabs are numbered from 1 and styles from 0: the third tab selects index 2, Forest, with levels
  // 1, 9 and 2.
  QTest::mouseClick(Control<QRadioButton>("audio_select_tab3"), Qt::LeftButton);
  EXPECT_EQ(window_->settings().selected, 2);
  EXPECT_EQ(Slider("audio_r_slider"), 1);
  EXPECT_EQ(Slider("audio_g_slider"), 9);
  EXPECT_EQ(Slider("audio_b_slider"), 2);
  auto* chart = Control<widgets::CChartViewUI>("music_style_chart");
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->Items().size(), 3u);
  EXPECT_EQ(chart->Items()[1].value, 9);
  // The tallest bar reaches the top of the drawing area; a level of 1 is a ninth of it.
  EXPECT_EQ(chart->BarRect(1).top(), 0);
  // Bars scale to the largest level with integer division: at a full height of 200 a level of 1
  // out of 9 would give 22.
  EXPECT_EQ(chart->BarRect(0).height(), chart->BarRect(1).height() / 9);

  // The edit must land in the selected style alone: Forest's blue goes from 2 to 7 while Warm's
  // stays 0.
  ui::SetValue(Control<QSlider>("audio_b_slider"), 7, true);
  EXPECT_EQ(window_->settings().styles[2].blue, 7);
  EXPECT_EQ(window_->settings().styles[0].blue, 0);  // other styles untouched
}

// An empty name is stored as it is while the user is typing; the default replaces it when the
// focus leaves. It must then appear in the edit, in the settings and on the tab.
TEST_F(MusicWndTest, AnEmptyNameBecomesTheDefaultWhenTheEditLosesFocus) {
  auto* edit = Control<QLineEdit>("audio_edit_name2");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "Sea");
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(window_->settings().styles[1].name, "");
  // The event is sent straight to the edit, so the test does not depend on the offscreen platform
  // moving the focus.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(edit->text(), QString::fromUtf8("第二组"));
  EXPECT_EQ(window_->settings().styles[1].name, "第二组");
  EXPECT_EQ(Control<QRadioButton>("audio_select_tab2")->text(), QString::fromUtf8("第二组"));
}

TEST_F(MusicWndTest, OkHandsTheStylesOverAndCloses) {
  QTest::mouseClick(Control<QRadioButton>("audio_select_tab4"), Qt::LeftButton);
  ui::SetValue(Control<QSlider>("audio_r_slider"), 2, true);
  QTest::mouseClick(Control<QPushButton>("okbtn"), Qt::LeftButton);
  // Lets the close finish before the visibility is checked.
  QApplication::processEvents();
  EXPECT_EQ(accepts_, 1);
  EXPECT_EQ(accepted_.selected, 3);
  // The fourth style started as 9, 9, 9; just its red level was moved to 2, and the name and the
  // other two levels must come through unchanged.
  EXPECT_EQ(accepted_.styles[3], (store::MusicStyle{"Snow", 2, 9, 9}));
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(MusicWndTest, MeterDrawsTheSpectrum) {
  auto* meter = Control<widgets::CAudioRecordUI>("music_spectrum");
  ASSERT_NE(meter, nullptr);
  // Holds 600 values, more than the meter takes, to test the cut at 500.
  std::vector<std::int32_t> spectrum(600, 0);
  // The sine stays between 96 and 8096, below the full scale of 8192, and starts at exactly 4096,
  // half of it. The two values set afterwards test full scale and the clipping above it.
  for (std::size_t k = 0; k < spectrum.size(); ++k)
    spectrum[k] = static_cast<std::int32_t>(
        4096 + 4000 * std::sin(static_cast<double>(k) * std::numbers::pi / 40));
  spectrum[10] = 8192;
  spectrum[11] = 9000;  // above full scale: a full bar
  window_->show_spectrum(spectrum.data(), static_cast<int>(spectrum.size()));
  EXPECT_EQ(meter->Values().size(), 500u);  // no more than 500 are taken
  const int h = meter->height();
  ASSERT_GT(h, 0);
  EXPECT_EQ(meter->BarHeight(10), h);
  EXPECT_EQ(meter->BarHeight(11), h);
  EXPECT_EQ(meter->BarHeight(0), 4096 * h / 8192);
  // Index 500 was cut off, so it has no height, although the spectrum held a value there.
  EXPECT_EQ(meter->BarHeight(500), 0);
  if (const char* shot = std::getenv("ZOVA_SCREENSHOT")) {
    QApplication::processEvents();
    window_->grab().save(QString::fromLocal8Bit(shot));
  }
}

// Needs no window or skin: a bare chart starts as a histogram, and SetAttribute returns false for
// a name it does not know.
TEST(ChartView, AttributesSelectTheViewAndText) {
  widgets::CChartViewUI chart;
  EXPECT_EQ(chart.GetView(), widgets::CChartViewUI::View::kHistogram);
  EXPECT_TRUE(chart.SetAttribute(QStringLiteral("view"), QStringLiteral("pie")));
  EXPECT_EQ(chart.GetView(), widgets::CChartViewUI::View::kPie);
  EXPECT_TRUE(chart.SetAttribute(QStringLiteral("showtext"), QStringLiteral("false")));
  EXPECT_FALSE(chart.ShowText());
  EXPECT_TRUE(chart.SetAttribute(QStringLiteral("showhtml"), QStringLiteral("true")));
  EXPECT_TRUE(chart.ShowHtml());
  EXPECT_FALSE(chart.SetAttribute(QStringLiteral("colour"), QStringLiteral("red")));
  chart.AddItem(QStringLiteral("a"), 3);
  EXPECT_TRUE(chart.BarRect(0).isEmpty());  // no bars in the pie view
}

}  // namespace
}  // namespace zova

int main(int argc, char** argv) {
  // Has to exist before any widget is created. Qt takes its own options out of argc and argv
  // first, and GoogleTest then reads what is left.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

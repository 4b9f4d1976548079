// Cost of one frame of a light preview for the window thread: every lit key of a panel takes a
// new level and the panel's window paints what changed, on the offscreen platform with the
// skin's style sheet. The panels are the skin's own (their picture label and keys as the device
// layouts place them): the headset's 13 round LEDs over its picture and the keyboard's 110
// labelled keys. A breathing effect gives every key the same colour; a rainbow gives each key
// its own; a ripple changes only some keys (here every second one) in a frame.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QXmlStreamReader>
#include <vector>

#include "ui/resources.h"
#include "ui/style.h"
#include "widgets/control_math.h"
#include "widgets/key_button.h"
#include "widgets/select_panel.h"

namespace {

using namespace zova;

const QString kSkin = QStringLiteral(ZOVA_BENCH_SKIN_DIR);

// Counts the paint events the keys receive: a frame that paints nothing measures nothing.
class PaintCount : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  long count = 0;
};

// One element of a layout: its class, name, and the properties the bench uses.
struct Element {
  QString kind;
  QRect geometry;
  QSize minimum;
  QString text;
  QString style_class;
  QString light_image;
};

// The panel named `panel` of a device layout and its direct children, in layout order.
std::vector<Element> ReadPanel(const QString& layout, const QString& panel) {
  QFile file(kSkin + QStringLiteral("/XML/DeviceXml/") + layout);
  std::vector<Element> out;
  if (!file.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&file);
  int depth = 0;        // widget elements open inside the panel (the panel is 1)
  QString property;     // the property being read
  QStringList numbers;  // x, y, width, height as they come
  while (!xml.atEnd()) {
    xml.readNext();
    const QString name = xml.name().toString();
    if (xml.isStartElement()) {
      if (name == QLatin1String("widget")) {
        const auto a = xml.attributes();
        if (depth == 0 && a.value(QLatin1String("name")) == panel) {
          depth = 1;
          out.push_back({QStringLiteral("SelectPanel"), {}, {}, {}, {}, {}});
        } else if (depth > 0) {
          ++depth;
          if (depth == 2)
            out.push_back({a.value(QLatin1String("class")).toString(), {}, {}, {}, {}, {}});
        }
      } else if (depth > 0 && depth <= 2 && name == QLatin1String("property")) {
        property = xml.attributes().value(QLatin1String("name")).toString();
        numbers.clear();
      } else if (depth > 0 && depth <= 2 && !property.isEmpty() && name != QLatin1String("rect") &&
                 name != QLatin1String("size")) {
        const QString value = xml.readElementText();
        Element& e = out.back();
        if (name == QLatin1String("x") || name == QLatin1String("y") ||
            name == QLatin1String("width") || name == QLatin1String("height")) {
          numbers << value;
          if (numbers.size() == 4 && property == QLatin1String("geometry")) {
            e.geometry = QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(),
                               numbers[3].toInt());
          } else if (numbers.size() == 2 && property == QLatin1String("minimumSize")) {
            e.minimum = QSize(numbers[0].toInt(), numbers[1].toInt());
          }
        } else if (name == QLatin1String("string")) {
          if (property == QLatin1String("text")) e.text = value;
          if (property == QLatin1String("class")) e.style_class = value;
          if (property == QLatin1String("lightimage")) e.light_image = value;
        }
      }
    } else if (xml.isEndElement()) {
      if (name == QLatin1String("widget") && depth > 0) --depth;
      if (name == QLatin1String("property")) property.clear();
      if (depth == 0 && !out.empty()) break;
    }
  }
  return out;
}

struct Preview {
  QWidget window;
  widgets::CSelectPanelUI* panel = nullptr;
  std::vector<widgets::CDeviceKeyButtonUI*> keys;
  PaintCount paints;
  int level = 0;

  Preview(const QString& layout, const QString& name) {
    QFile sheet(kSkin + QStringLiteral("/style.qss"));
    if (sheet.open(QIODevice::ReadOnly)) {
      window.setStyleSheet(ui::PrepareStyleSheet(QString::fromUtf8(sheet.readAll()), 1.0, kSkin));
    }
    panel = new widgets::CSelectPanelUI(&window);
    for (const Element& e : ReadPanel(layout, name)) {
      QWidget* w = panel;
      if (e.kind == QLatin1String("SelectPanel")) {
        panel->setGeometry(QRect(QPoint(20, 20), e.minimum));
        window.resize(e.minimum + QSize(40, 40));
        continue;
      }
      if (e.kind == QLatin1String("QLabel")) {
        auto* label = new QLabel(e.text, panel);
        w = label;
      } else if (e.kind == QLatin1String("DeviceKeyButton")) {
        auto* key = new widgets::CDeviceKeyButtonUI(panel);
        key->SetAttribute(QStringLiteral("lightimage"), e.light_image);
        key->setText(e.text);
        key->installEventFilter(&paints);
        keys.push_back(key);
        w = key;
      } else {
        continue;
      }
      if (!e.style_class.isEmpty()) w->setProperty("class", e.style_class);
      w->setGeometry(e.geometry);
    }
    window.show();
    frame();
  }
  enum class Effect { kBreathing, kRainbow, kRipple };
  // What the page does for a frame of the effect: the changed keys take their light and are
  // repainted.
  void frame(Effect effect = Effect::kBreathing) {
    level = (level + 1) % 256;
    changed.clear();
    for (size_t i = 0; i < keys.size(); ++i) {
      if (effect == Effect::kRipple && i % 2 != static_cast<size_t>(level) % 2) continue;
      const int blue = effect == Effect::kBreathing ? 64 : static_cast<int>(i) * 2;
      keys[i]->SetLightPreview(widgets::PackKeyLightColor(255, 64, blue), level, true);
      changed.push_back(keys[i]);
    }
    panel->RepaintKeys(changed);
    QApplication::processEvents();
  }
  std::vector<widgets::CDeviceKeyButtonUI*> changed;
};

void RunFrames(benchmark::State& state, const QString& layout, const QString& panel,
               Preview::Effect effect) {
  Preview preview(layout, panel);
  if (preview.keys.empty()) {
    state.SkipWithError("no keys in the layout");
    return;
  }
  const long before = preview.paints.count;
  for (auto _ : state) preview.frame(effect);
  const long painted = preview.paints.count - before;
  if (painted < static_cast<long>(state.iterations())) state.SkipWithError("no key was painted");
  state.counters["keys"] = static_cast<double>(preview.keys.size());
}

void BM_HeadsetBreathingFrame(benchmark::State& state) {
  RunFrames(state, QStringLiteral("ri6533device.ui"), QStringLiteral("headset_device_key_light"),
            Preview::Effect::kBreathing);
}
BENCHMARK(BM_HeadsetBreathingFrame);

void BM_KeyboardBreathingFrame(benchmark::State& state) {
  RunFrames(state, QStringLiteral("keyboarddevice.ui"), QStringLiteral("device_key_light"),
            Preview::Effect::kBreathing);
}
BENCHMARK(BM_KeyboardBreathingFrame);

void BM_KeyboardRainbowFrame(benchmark::State& state) {
  RunFrames(state, QStringLiteral("keyboarddevice.ui"), QStringLiteral("device_key_light"),
            Preview::Effect::kRainbow);
}
BENCHMARK(BM_KeyboardRainbowFrame);

void BM_KeyboardRippleFrame(benchmark::State& state) {
  RunFrames(state, QStringLiteral("keyboarddevice.ui"), QStringLiteral("device_key_light"),
            Preview::Effect::kRipple);
}
BENCHMARK(BM_KeyboardRippleFrame);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ui::CResourceManager::Instance().SetResourcePath(kSkin);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

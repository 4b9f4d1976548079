// Cost of one tick of a device tab's light-frame timer (every 10 ms by cable): with an unchanged
// frame the tick should cost next to nothing; with one changed key it publishes the frame and
// repaints that key only. A page of 170 light keys on the offscreen platform, its device's
// channel open to a simulated keyboard.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "device/hid/hid_backend.h"
#include "records/device_records.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "sim/firmware_interface.h"
#include "widgets/key_button.h"
#include "widgets/select_panel.h"

namespace {

using namespace zova;

constexpr int kLeds = 170;

struct Rig {
  std::shared_ptr<sim::SimBus> bus = std::make_shared<sim::SimBus>();
  sim::SimDevice keyboard = sim::make_sim_keyboard();
  QWidget window;
  shell::CDevicePageUI* page = nullptr;
  shell::CDeviceOptionUI* tab = nullptr;
  CVornixUSBDevice* device = nullptr;

  Rig() {
    set_hid_backends({bus});
    sim::plug_wired(*bus, keyboard);
    keyboard.firmware->set_recording(false);
    shell::SetDeviceFactory([](int) { return std::make_unique<CVornixUSBDevice>(); });
    page = new shell::CDevicePageUI(1, &window);
    auto* panel = new widgets::CSelectPanelUI(page);
    for (int i = 0; i < kLeds; ++i) {
      auto* key = new widgets::CDeviceKeyButtonUI(panel);
      key->setObjectName(QString("light_%1").arg(i));
      key->setGeometry(10 * (i % 20), 10 * (i / 20), 10, 10);
    }
    tab = new shell::CDeviceOptionUI(&window);
    auto* option = new QPushButton(tab);
    option->setObjectName("device_select");
    option->setCheckable(true);
    option->setChecked(true);
    tab->bind(page, nullptr, 0, 0);
    device = page->device();
    device->set_device_name("bench");
    device->set_led_count(kLeds);
    device->build_page();
    device->set_window_active(true);
    open_channel();
    window.resize(400, 200);
    window.show();
    tick();
    QApplication::processEvents();
  }
  void open_channel() {
    std::vector<std::string> paths;
    bus->enumerate(paths);
    const std::string head = "sim:" + keyboard.wired_name() + "#";
    for (const auto& p : paths) {
      if (p.rfind(head, 0) == 0 && CHidDevice::path_collection(p) == 4) {
        device->command_channel().wired_interface().open(p, true, true, true, false);
      }
    }
    device->command_channel().set_open(true);
    device->command_channel().set_mode(1);
  }
  void tick() { tab->OnTimer(shell::kTimerLightFrame); }
  ~Rig() {
    device->command_channel().close_all();
    delete tab;
    delete page;
    shell::SetDeviceFactory({});
    set_hid_backends({});
  }
};

void BM_TickUnchangedFrame(benchmark::State& state) {
  Rig rig;
  rig.tick();  // the tick after the last change: from here on the frame is unchanged
  for (auto _ : state) {
    rig.tick();
    QApplication::processEvents();  // whatever the tick left to paint
  }
}
BENCHMARK(BM_TickUnchangedFrame);

void BM_TickOneChangedKey(benchmark::State& state) {
  Rig rig;
  uint8_t level = 0;
  for (auto _ : state) {
    rig.device->set_frame_entry(7, pack_frame_entry({0xFF, 0x40, 0x00, ++level}));
    rig.tick();
    QApplication::processEvents();  // the key's repaint
  }
}
BENCHMARK(BM_TickOneChangedKey);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

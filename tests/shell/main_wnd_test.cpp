// The real main window on the offscreen platform against the simulated bus: discovery, device
// pages and tabs, the cable/receiver switch, messages of other programs, second instance and
// shutdown.

#include "shell/main_wnd.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QLocalSocket>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "device/catalogue.h"
#include "device/command_report.h"
#include "device/hid/hid_backend.h"
#include "device/usb_device.h"
#include "input/macro_control_ui.h"
#include "platform/debug_sink.h"
#include "platform/instance_lock.h"
#include "platform/local_message.h"
#include "platform/message_endpoint.h"
#include "shell/demo_control.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/device_power.h"
#include "shell/gui_main.h"
#include "shell/instance.h"
#include "shell/main_wnd_fixture.h"
#include "shell/messages/window_messages.h"
#include "shell/program_messages.h"
#include "shell/registered_messages.h"
#include "shell/routing/route_table.h"
#include "sim/firmware_interface.h"
#include "ui/resources.h"
#include "ui/texts.h"

namespace zova::shell {
namespace {

// Stands in for the device classes of the kinds: counts what the tab timers call, and checks
// the link through the receiver as the keyboard and mouse do.
class CountingDevice : public CVornixUSBDevice {
 public:
  void device_opened() override { ++opened; }
  void status_poll() override { ++polls; }
  void resynchronise() override { ++resyncs; }
  int link_check() override {
    ++link_checks;
    if (kind() != kDeviceKeyboard && kind() != kDeviceMouse) return 1;
    CCommandChannel& c = command_channel();
    return c.is_open() && c.is_24g_mode() && c.QueryLink() ? 1 : 0;
  }
  std::atomic<int> opened{0};
  std::atomic<int> polls{0};
  std::atomic<int> resyncs{0};
  std::atomic<int> link_checks{0};
};

bool has_line(const std::string& text) {
  const auto lines = debug_lines();
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

int count_command(const sim::DeviceFirmware& firmware, CommandCode code) {
  int n = 0;
  for (const CommandReport& r : firmware.received()) {
    if (r[3] == static_cast<uint8_t>(code)) ++n;
  }
  return n;
}

class MainWndTest : public MainWndFixture {
 protected:
  void SetUp() override {
    clear_debug_lines();
    Prepare([](int) { return std::make_unique<CountingDevice>(); });
  }

  CDeviceOptionUI* Tab(int kind_row) const {
    for (CDeviceOptionUI* tab : window_->tabs()) {
      if (tab->device() && tab->device()->selector_index() == kind_row) return tab;
    }
    return nullptr;
  }
  CountingDevice* Device(int kind_row) const {
    CDeviceOptionUI* tab = Tab(kind_row);
    return tab ? dynamic_cast<CountingDevice*>(tab->device()) : nullptr;
  }
  bool Shown(int kind_row) const {
    CDeviceOptionUI* tab = Tab(kind_row);
    return tab && tab->shown();
  }

  static constexpr int kMouse = 0, kKeyboard = 1, kMousePad = 2, kHeadset = 3;
};

TEST_F(MainWndTest, StartsWithNothingAndShowsTheOverlayAfterTheFirstPass) {
  Start();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("AT42 ZOVA"));
  EXPECT_TRUE(window_->overlay_visible());
  EXPECT_EQ(window_->count_visible().second, 0);
  // Pages of mouse, keyboard and mouse pad exist from window init; the headset's only on arrival.
  ASSERT_EQ(window_->tabs().size(), 3u);
  EXPECT_EQ(window_->devices(kMouse).size(), 1u);
  EXPECT_EQ(window_->devices(kKeyboard).size(), 1u);
  EXPECT_EQ(window_->devices(kMousePad).size(), 1u);
  EXPECT_TRUE(window_->devices(kHeadset).empty());
  EXPECT_TRUE(window_->worker_running(CMainWnd::kDiscoverySlot));
  // Every tab's look follows its type.
  EXPECT_EQ(Tab(kKeyboard)->image_stem(), QStringLiteral("kb_device"));
  EXPECT_EQ(Tab(kMouse)->image_stem(), QStringLiteral("ms_device"));
  EXPECT_EQ(Tab(kMousePad)->image_stem(), QStringLiteral("hard_mp_device"));
  EXPECT_EQ(ui::GetTextKey(Tab(kKeyboard)->option()->parentWidget()) == QString(), true);
  EXPECT_EQ(Tab(kKeyboard)->option()->toolTip().isEmpty(), false);
  EXPECT_EQ(ui::GetTextKey(Tab(kKeyboard)->option()), QStringLiteral("kb_device_tab_text"));
}

TEST_F(MainWndTest, PlugAndUnplugEachKindShowsAndHidesItsTab) {
  Start();
  struct Case {
    const char* command;
    int kind_row;
    const char* added;
  } cases[] = {{"keyboard", kKeyboard, "添加一个键盘设备"},
               {"mousepad", kMousePad, "添加一个鼠标垫设备"},
               {"headset", kHeadset, "添加一个鼠标垫设备"},
               {"mouse", kMouse, "添加一个鼠标设备"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    clear_debug_lines();
    demo_->apply(std::string("+") + c.command);
    ASSERT_TRUE(wait_until([&] { return Shown(c.kind_row); }, 2000));
    EXPECT_TRUE(has_line(c.added));
    EXPECT_FALSE(window_->overlay_visible());
    CountingDevice* device = Device(c.kind_row);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->command_channel().is_open());
    // "device opened" comes from timer 1001 about 500 ms after the attach, not at once.
    EXPECT_EQ(device->opened.load(), 0);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(wait_until([&] { return device->opened.load() == 1; }, 2000));
    EXPECT_GE(clock.elapsed(), 300);
    demo_->apply(std::string("-") + c.command);
    ASSERT_TRUE(wait_until([&] { return !Shown(c.kind_row); }, 2000));
    EXPECT_FALSE(device->command_channel().is_open());
    // The page stays for the next time.
    EXPECT_NE(Tab(c.kind_row), nullptr);
    EXPECT_TRUE(window_->overlay_visible());
  }
  EXPECT_EQ(window_->tabs().size(), 4u);
}

TEST_F(MainWndTest, UnplugKeepsTheOverlayHiddenWhileAnotherDeviceRemains) {
  demo_->apply("+keyboard");
  demo_->apply("+mousepad");
  Start();
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard) && Shown(kMousePad); }, 2000));
  EXPECT_FALSE(window_->overlay_visible());
  demo_->apply("-keyboard");
  ASSERT_TRUE(wait_until([&] { return !Shown(kKeyboard); }, 2000));
  EXPECT_FALSE(window_->overlay_visible());
  EXPECT_EQ(window_->selected_tab(), 2);  // the mouse pad's tab took over the selection
  demo_->apply("-mousepad");
  ASSERT_TRUE(wait_until([&] { return window_->overlay_visible(); }, 2000));
}

TEST_F(MainWndTest, KeyboardMovesBetweenReceiverAndCableOnOnePage) {
  Start();
  sim::DeviceFirmware& firmware = *demo_->keyboard().firmware;
  demo_->apply("+keyboard-receiver");
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard); }, 3000));
  CountingDevice* device = Device(kKeyboard);
  CCommandChannel& channel = device->command_channel();
  EXPECT_TRUE(channel.is_24g_mode());
  EXPECT_EQ(channel.chunk_size(), CCommandChannel::kReceiverChunk);
  ASSERT_TRUE(wait_until([&] { return device->opened.load() >= 1; }, 2000));

  // Cable in: the same page moves to the cable.
  const size_t tabs = window_->tabs().size();
  demo_->apply("+keyboard");
  ASSERT_TRUE(wait_until([&] { return !channel.is_24g_mode(); }, 2000));
  EXPECT_EQ(channel.chunk_size(), CCommandChannel::kWiredChunk);
  EXPECT_TRUE(channel.is_open());
  EXPECT_EQ(window_->tabs().size(), tabs);
  EXPECT_TRUE(Shown(kKeyboard));

  // Cable out: back to the receiver, which is told to configure.
  firmware.clear_received();
  const int begins = firmware.begin_count();
  demo_->apply("-keyboard");
  ASSERT_TRUE(wait_until([&] { return channel.is_24g_mode(); }, 2000));
  EXPECT_EQ(channel.chunk_size(), CCommandChannel::kReceiverChunk);
  EXPECT_TRUE(channel.is_open());
  EXPECT_GT(firmware.begin_count(), begins);
  EXPECT_GE(count_command(firmware, CommandCode::BeginConfig), 1);
  EXPECT_EQ(window_->tabs().size(), tabs);
  EXPECT_TRUE(Shown(kKeyboard));
}

// Each device page's power control says how the device is connected, and follows a change.
TEST_F(MainWndTest, ConnectionIndicatorShowsCableOrReceiver) {
  Start();
  // The label's language key ("link_cable_text": "USB cable", "link_receiver_text": "2.4G
  // receiver"), empty while hidden.
  const auto link_text = [&](int kind) -> QString {
    CDeviceOptionUI* tab = Tab(kind);
    QWidget* label = tab && tab->power() ? ui::WindowImplBase::FindSubControlByName(
                                               tab->power(), QStringLiteral("device_link_text"))
                                         : nullptr;
    if (!label) return QStringLiteral("<missing>");
    return label->isHidden() ? QString() : ui::GetTextKey(label);
  };
  struct Case {
    const char* plug;
    int kind;
    const char* text;
  };
  const Case cables[] = {{"+keyboard", kKeyboard, "link_cable_text"},
                         {"+mouse", kMouse, "link_cable_text"},
                         {"+mousepad", kMousePad, "link_cable_text"},
                         {"+headset", kHeadset, "link_cable_text"}};
  for (const Case& c : cables) {
    SCOPED_TRACE(c.plug);
    demo_->apply(c.plug);
    ASSERT_TRUE(wait_until([&] { return Shown(c.kind) && link_text(c.kind) == c.text; }, 3000))
        << link_text(c.kind).toStdString();
    EXPECT_EQ(Tab(c.kind)->power()->link(), DeviceLink::kCable);
  }
  // The keyboard's cable out: its receiver takes over, and the page says so; cable back in.
  demo_->apply("+keyboard-receiver");
  demo_->apply("-keyboard");
  ASSERT_TRUE(wait_until([&] { return link_text(kKeyboard) == "link_receiver_text"; }, 3000))
      << link_text(kKeyboard).toStdString();
  EXPECT_EQ(Tab(kKeyboard)->power()->link(), DeviceLink::kReceiver);
  demo_->apply("+keyboard");
  ASSERT_TRUE(wait_until([&] { return link_text(kKeyboard) == "link_cable_text"; }, 3000))
      << link_text(kKeyboard).toStdString();
  // Gone: nothing is claimed.
  demo_->apply("-mousepad");
  ASSERT_TRUE(wait_until([&] { return !Shown(kMousePad); }, 3000));
  EXPECT_EQ(Tab(kMousePad)->power()->link(), DeviceLink::kNone);
  EXPECT_EQ(link_text(kMousePad), QString());
}

TEST_F(MainWndTest, MouseGoingToItsReceiverPollsTheLinkFirst) {
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "linked" : "not linked");
    demo_->apply("+mouse");
    demo_->apply("+mouse-receiver");
    demo_->apply(linked ? "+mouse-link" : "-mouse-link");
    if (!window_) Start();
    CountingDevice* device = Device(kMouse);
    ASSERT_TRUE(wait_until(
        [&] {
          return Shown(kMouse) && device->command_channel().is_open() &&
                 !device->command_channel().is_24g_mode();
        },
        2000));
    const uint32_t seen = demo_->mouse().receiver->reports_seen();
    const int polls = device->polls.load();
    clear_debug_lines();
    demo_->apply("-mouse");
    ASSERT_TRUE(wait_until([&] { return device->command_channel().is_24g_mode(); }, 4000));
    // The device reports its power: the receiver is asked for the link (up to 25 more times
    // while it answers "not linked"), then the status is polled.
    int failures = 0;
    for (const std::string& line : debug_lines()) failures += line == "获取2.4G模式失败";
    EXPECT_EQ(failures, linked ? 0 : 25);
    EXPECT_TRUE(has_line("获取2"));
    EXPECT_GE(demo_->mouse().receiver->reports_seen(), seen + (linked ? 1u : 26u));
    EXPECT_GT(device->polls.load(), polls);
    demo_->apply("-mouse-receiver");
    ASSERT_TRUE(wait_until([&] { return !Shown(kMouse); }, 2000));
  }
}

TEST_F(MainWndTest, ReceiverWithoutLinkedDeviceKeepsTheTabHiddenAndRetries) {
  Start();
  demo_->apply("-keyboard-link");
  demo_->apply("+keyboard-receiver");
  CDeviceOptionUI* tab = Tab(kKeyboard);
  CountingDevice* device = Device(kKeyboard);
  ASSERT_TRUE(wait_until([&] { return device->command_channel().is_open(); }, 2000));
  ASSERT_TRUE(wait_until([&] { return tab->link_failures() >= 1; }, 2000));
  EXPECT_FALSE(Shown(kKeyboard));
  EXPECT_EQ(device->opened.load(), 0);
  EXPECT_TRUE(tab->timer_running(kTimerConnect));
  // Asked again every 3000 ms.
  const int checks = device->link_checks.load();
  pump(1500);
  EXPECT_EQ(device->link_checks.load(), checks);
  ASSERT_TRUE(wait_until([&] { return device->link_checks.load() > checks; }, 2500));
  EXPECT_FALSE(Shown(kKeyboard));
  // The link comes up: the tab shows at the next try and the device is opened.
  demo_->apply("+keyboard-link");
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard) && device->opened.load() == 1; }, 4000));
}

TEST_F(MainWndTest, LostReceiverKeepsItsTabHiddenWhileTheLinkWatchRuns) {
  // The plain device object answers every link check with "linked", as before the device
  // classes take over: the link watch must stop with the receiver, not show the tab again.
  SetDeviceFactory({});
  Start();
  demo_->apply("+keyboard-receiver");
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard); }, 3000));
  ASSERT_TRUE(wait_until([&] { return Tab(kKeyboard)->timer_running(kTimerLinkWatch); }, 1000));
  demo_->apply("-keyboard-receiver");
  ASSERT_TRUE(wait_until([&] { return !Shown(kKeyboard); }, 2000));
  pump(3500);
  EXPECT_FALSE(Shown(kKeyboard));
  EXPECT_TRUE(window_->overlay_visible());
  EXPECT_FALSE(window_->FindControl(QStringLiteral("device_power_switch"))->isVisible());
}

TEST_F(MainWndTest, NotificationInterfaceBeforeCommandInterfaceMakesNoSecondPage) {
  Start();
  // The notification collection (col03) is listed before the command collection (col04).
  demo_->apply("+keyboard");
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard); }, 2000));
  pump(200);
  EXPECT_EQ(window_->tabs().size(), 3u);
  EXPECT_EQ(window_->devices(kKeyboard).size(), 1u);
  CountingDevice* device = Device(kKeyboard);
  EXPECT_TRUE(device->notification_channel().is_open());
  EXPECT_TRUE(device->reader_running(false));
  EXPECT_TRUE(device->command_channel().is_open());
  // A sync request on the notification interface reaches the tab's timer 1002.
  demo_->keyboard().notify(0x401, true, false);
  ASSERT_TRUE(wait_until([&] { return device->resyncs.load() == 1; }, 2000));
}

TEST_F(MainWndTest, SecondIdenticalKeyboardIsIgnored) {
  demo_->apply("+keyboard");
  Start();
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard); }, 2000));
  const std::string path = window_->device_table().row(0).device_path;
  sim::SimDevice second = sim::make_sim_keyboard();
  ASSERT_TRUE(demo_->bus().plug("keyboard2-if1", second.wired));
  clear_debug_lines();
  zova::shell::pump(500);
  EXPECT_FALSE(has_line("添加一个键盘设备"));
  EXPECT_EQ(window_->tabs().size(), 3u);
  EXPECT_EQ(window_->device_table().row(0).device_path, path);
  EXPECT_EQ(second.firmware->received().size(), 0u);
  // The first keyboard going away frees its row; the second one is then taken.
  demo_->apply("-keyboard");
  ASSERT_TRUE(wait_until(
      [&] {
        return window_->device_table().row(0).device_path.find("keyboard2") != std::string::npos &&
               Shown(kKeyboard);
      },
      3000));
}

TEST_F(MainWndTest, CommandInterfaceThatCannotOpenKeepsItsRowAndIsToldOnce) {
  Start();
  DeviceTable& table = window_->device_table();
  HidInterfaceIdentity id{kVendorAt42, 0x1004, 1, 4, 0xFF1C, 0x92};
  const int row = table.claim(id, "sim:gone#vid_320f&pid_1004&mi_01&col04");
  ASSERT_EQ(row, 8);
  clear_debug_lines();
  window_->hide();
  window_->device_arrived(row);
  // Kept claimed, so discovery does not offer it again at every pass.
  EXPECT_EQ(table.row(row).present, 1);
  EXPECT_FALSE(Shown(kMousePad));
  EXPECT_FALSE(window_->isVisible());  // not brought to the front for a failed attach
  int told = 0;
  for (const std::string& line : debug_lines())
    told += line.find("for commands") != std::string::npos;
  EXPECT_EQ(told, 1);
  // That path is gone: discovery gives the row back, and the real pad is then taken.
  demo_->apply("+mousepad");
  ASSERT_TRUE(wait_until([&] { return Shown(kMousePad); }, 2000));
}

// Our interfaces may be looked at but not opened for writing (a rule that grants read only).
class ReadOnlyBackend : public HidBackend {
 public:
  explicit ReadOnlyBackend(HidBackend& bus) : bus_(bus) {}
  bool owns(std::string_view path) const override { return path.rfind("ro:", 0) == 0; }
  bool enumerate(std::vector<std::string>& paths) override {
    std::vector<std::string> all;
    if (!bus_.enumerate(all)) return false;
    for (const std::string& p : all) paths.push_back("ro:" + p.substr(4));  // "sim:" → "ro:"
    return true;
  }
  std::unique_ptr<HidConnection> open(std::string_view path, bool read, bool write, bool exclusive,
                                      HidOpenError& error) override {
    if (write) {
      if (path.find("col04") != std::string_view::npos) ++write_opens;  // command collections
      error = HidOpenError::permission_denied;
      return nullptr;
    }
    return bus_.open("sim:" + std::string(path.substr(3)), read, write, exclusive, error);
  }
  std::atomic<int> write_opens{0};

 private:
  HidBackend& bus_;
};

TEST_F(MainWndTest, DeviceThatOpensOnlyForReadingIsNotClaimedAgainAndAgain) {
  auto read_only = std::make_shared<ReadOnlyBackend>(demo_->bus());
  set_hid_backends({read_only});
  demo_->apply("+mousepad");
  Start();
  ASSERT_TRUE(wait_until([&] { return read_only->write_opens.load() >= 1; }, 3000));
  pump(600);  // six passes of discovery
  EXPECT_EQ(read_only->write_opens.load(), 1);
  EXPECT_FALSE(Shown(kMousePad));
  EXPECT_TRUE(window_->permission_problem());
}

// A machine where one of our interfaces is there but may not be opened (no udev rule yet).
class DeniedBackend : public HidBackend {
 public:
  bool owns(std::string_view path) const override { return path.rfind("denied:", 0) == 0; }
  bool enumerate(std::vector<std::string>& paths) override {
    paths.push_back("denied:0#vid_320f&pid_1004&mi_01&col04");
    return true;
  }
  std::unique_ptr<HidConnection> open(std::string_view, bool, bool, bool,
                                      HidOpenError& error) override {
    ++opens;
    error = HidOpenError::permission_denied;
    return nullptr;
  }
  std::atomic<int> opens{0};
};

TEST_F(MainWndTest, MissingPermissionIsToldOnceAndShownInTheOverlay) {
  auto denied = std::make_shared<DeniedBackend>();
  set_hid_backends({std::shared_ptr<HidBackend>(&demo_->bus(), [](HidBackend*) {}), denied});
  Start();
  QWidget* hint = window_->FindControl(QStringLiteral("nodevice_permission_text"));
  ASSERT_NE(hint, nullptr);
  ASSERT_TRUE(wait_until([&] { return window_->permission_problem() && hint->isVisible(); }, 2000));
  EXPECT_TRUE(window_->overlay_visible());
  // Tried again on later passes, told once.
  const int opens = denied->opens.load();
  ASSERT_TRUE(wait_until([&] { return denied->opens.load() > opens + 2; }, 2000));
  int told = 0;
  for (const std::string& line : debug_lines())
    told += line.find("install the udev rules") != std::string::npos &&
            line.rfind("no permission", 0) == 0;
  EXPECT_EQ(told, 1);
  // A device that can be opened still comes up beside it.
  demo_->apply("+keyboard");
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard); }, 2000));
  EXPECT_FALSE(window_->overlay_visible());
}

TEST_F(MainWndTest, DeviceMessagesAreAcceptedAndTheFirstUseFlagRefreshesTheOverlay) {
  demo_->apply("+keyboard");
  Start();
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard); }, 2000));
  CountingDevice* device = Device(kKeyboard);
  ASSERT_FALSE(window_->overlay_visible());
  window_->SendMessage(kMsgDeviceSlot, 2, 0);
  window_->SendMessage(kMsgDeviceEvent, 4, 0);
  EXPECT_FALSE(window_->overlay_visible());
  // A keyboard whose device information says "not set up" keeps the overlay up.
  device->device_info()[7] = 5;
  window_->SendMessage(kMsgDeviceFirstUse, 5, 0);
  EXPECT_TRUE(window_->overlay_visible());
  device->device_info()[7] = 1;
  window_->SendMessage(kMsgRefreshOverlay, 0, 0);
  EXPECT_FALSE(window_->overlay_visible());
}

TEST_F(MainWndTest, LightingControlRequestOnlyWithWParamOne) {
  demo_->apply("+keyboard");
  Start();
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard); }, 2000));
  QWidget* status = window_->FindControl(QStringLiteral("control_light_status"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(ui::GetTextKey(status), QStringLiteral("控制灯光"));
  const uint32_t id = RegisterWindowMessage(kLightingControlMessage);
  window_->deliver_local_message({kLightingControlMessage, 2, 0, {}});
  pump(50);
  EXPECT_TRUE(window_->host_light_control());
  EXPECT_EQ(ui::GetTextKey(status), QStringLiteral("控制灯光"));
  window_->SendMessage(id, 1, 0);
  EXPECT_FALSE(window_->host_light_control());
  EXPECT_EQ(ui::GetTextKey(status), QStringLiteral("不控制灯光"));
  EXPECT_FALSE(Device(kKeyboard)->host_light_control());
  EXPECT_FALSE(Device(kMouse)->host_light_control());
  window_->SendMessage(id, 1, 1);
  EXPECT_TRUE(window_->host_light_control());
  EXPECT_EQ(ui::GetTextKey(status), QStringLiteral("控制灯光"));
  EXPECT_TRUE(Device(kKeyboard)->host_light_control());
}

// A peer on the local socket: registers under a title and collects what it receives.
struct Peer {
  QLocalSocket socket;
  std::vector<uint8_t> buffer;
  std::vector<LocalMessage> received;
  bool Connect(const QString& path, const std::string& title) {
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000)) return false;
    Send({kRegisterPeerMessage, 0, 0, std::vector<uint8_t>(title.begin(), title.end())});
    return true;
  }
  void Send(const LocalMessage& m) {
    const auto bytes = encode_local_message(m);
    socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    socket.flush();
  }
  void Read() {
    const QByteArray bytes = socket.readAll();
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    LocalMessage m;
    while (decode_local_message(buffer, m) == DecodeStatus::complete) received.push_back(m);
  }
};

TEST_F(MainWndTest, DeviceListQueryIsAnsweredToThePeerTitledRiduRozo) {
  MessageEndpoint endpoint;
  const QString path = runtime_.path() + QStringLiteral("/test.socket");
  ASSERT_TRUE(endpoint.listen(path));
  endpoint.set_handler([this](const LocalMessage& m) { window_->deliver_local_message(m); });
  Peer other;
  ASSERT_TRUE(other.Connect(path, "SomeoneElse"));
  zova::shell::pump(100);
  Start(&endpoint);
  Peer peer;
  ASSERT_TRUE(peer.Connect(path, kDeviceListPeerTitle));
  zova::shell::pump(100);
  peer.Send({kDeviceListQueryMessage, 0, 0, {}});
  ASSERT_TRUE(wait_until(
      [&] {
        peer.Read();
        return !peer.received.empty();
      },
      3000));
  const LocalMessage& reply = peer.received.front();
  EXPECT_EQ(reply.name, kCopyDataMessage);
  EXPECT_EQ(reply.lparam, kDeviceListDataKind);
  ASSERT_EQ(reply.data.size(), kDeviceListReplySize);
  const uint32_t head[] = {2,      3, 0,      2,      4, 0x320F, 0x50EF, 2, 0x320F,
                           0x5055, 1, 0x320F, 0x1004, 3, 0x0C76, 0x1630, 7};
  for (size_t i = 0; i < std::size(head); ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= uint32_t(reply.data[i * 4 + b]) << (8 * b);
    EXPECT_EQ(v, head[i]) << "number " << i;
  }
  EXPECT_TRUE(
      std::all_of(reply.data.begin() + 68, reply.data.end(), [](uint8_t b) { return b == 0; }));
  // The other peer got the lighting-owner announcement of window init, not the reply.
  other.Read();
  ASSERT_FALSE(other.received.empty());
  EXPECT_EQ(other.received.front().name, kLightingOwnerMessage);
  EXPECT_EQ(other.received.front().wparam, 1);
  EXPECT_EQ(other.received.front().lparam, 1);
  for (const LocalMessage& m : other.received) EXPECT_NE(m.name, kCopyDataMessage);
  window_->exit_program();
  delete window_;
  window_ = nullptr;
}

TEST_F(MainWndTest, LightingOwnershipIsAnnouncedAtInitAndOnTheUsersToggleOnly) {
  MessageEndpoint endpoint;
  const QString path = runtime_.path() + QStringLiteral("/light.socket");
  ASSERT_TRUE(endpoint.listen(path));
  endpoint.set_handler([this](const LocalMessage& m) { window_->deliver_local_message(m); });
  Peer other;
  ASSERT_TRUE(other.Connect(path, "SomeoneElse"));
  zova::shell::pump(100);
  Start(&endpoint);
  auto announcements = [&] {
    other.Read();
    std::vector<int64_t> lparams;
    for (const LocalMessage& m : other.received)
      if (m.name == kLightingOwnerMessage) lparams.push_back(m.lparam);
    return lparams;
  };
  ASSERT_TRUE(wait_until([&] { return announcements().size() == 1; }, 2000));
  EXPECT_EQ(announcements(), std::vector<int64_t>{1});
  // Another program's requests switch the lighting but are not announced back; only lParam 0
  // and 1 are requests.
  other.Send({kLightingControlMessage, 1, 0, {}});
  ASSERT_TRUE(wait_until([&] { return !window_->host_light_control(); }, 2000));
  other.Send({kLightingControlMessage, 1, 2, {}});
  pump(200);
  EXPECT_FALSE(window_->host_light_control());
  other.Send({kLightingControlMessage, 1, 1, {}});
  ASSERT_TRUE(wait_until([&] { return window_->host_light_control(); }, 2000));
  pump(100);
  EXPECT_EQ(announcements(), std::vector<int64_t>{1});
  // The user's toggle is announced with the new state.
  QPushButton button;
  button.setObjectName(QStringLiteral("control_light_status"));
  ui::TNotifyUI click;
  click.sType = QStringLiteral("click");
  click.pSender = &button;
  window_->Notify(click);
  EXPECT_FALSE(window_->host_light_control());
  ASSERT_TRUE(wait_until([&] { return announcements().size() == 2; }, 2000));
  EXPECT_EQ(announcements(), (std::vector<int64_t>{1, 0}));
  window_->exit_program();
  delete window_;
  window_ = nullptr;
}

TEST_F(MainWndTest, MessagesOfOtherProgramsAreLimitedToTheKnownNames) {
  Start();
  window_->hide();
  // An unknown name and an input-hook name change nothing.
  window_->deliver_local_message({"SOMETHING_ELSE", 0, 1, {}});
  window_->deliver_local_message({"WM_HOOK_KEY_SINGLEKEY_MSG", 0, 1, {}});
  zova::shell::pump(100);
  EXPECT_FALSE(window_->isVisible());
  // The software identifier of a second start shows the window.
  clear_debug_lines();
  window_->deliver_local_message({kSoftwareIdentifierMessage, 0, 1, {}});
  ASSERT_TRUE(wait_until([&] { return window_->isVisible(); }, 1000));
  const auto lines = debug_lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("软件标示 ", 0) == 0 && l.find("，0d1d") != std::string::npos;
  }));
}

TEST_F(MainWndTest, SecondInstanceHandsOverAndExitsZero) {
  const QByteArray binary = qgetenv("ZOVA_BINARY");
  if (binary.isEmpty()) GTEST_SKIP() << "ZOVA_BINARY not set";
  SingleInstance first;
  ASSERT_TRUE(first.is_first());
  MessageEndpoint endpoint;
  ASSERT_TRUE(endpoint.listen());
  endpoint.set_handler([this](const LocalMessage& m) { window_->deliver_local_message(m); });
  Start(&endpoint);
  window_->close_to_tray();
  ASSERT_TRUE(!window_->isVisible() || window_->isMinimized());
  QProcess second;
  second.start(QString::fromUtf8(binary), {QStringLiteral("--demo")});
  ASSERT_TRUE(second.waitForStarted(5000));
  ASSERT_TRUE(wait_until([&] { return second.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  ASSERT_TRUE(wait_until([&] { return window_->isVisible() && !window_->isMinimized(); }, 2000));
  // zova --send reaches the running instance too; with nothing running it says so.
  QProcess send;
  send.start(QString::fromUtf8(binary),
             {QStringLiteral("--send"), QStringLiteral("lighting-control"), QStringLiteral("1"),
              QStringLiteral("0")});
  ASSERT_TRUE(send.waitForStarted(5000));
  ASSERT_TRUE(wait_until([&] { return send.state() == QProcess::NotRunning; }, 5000));
  EXPECT_EQ(send.exitCode(), 0);
  ASSERT_TRUE(wait_until([&] { return !window_->host_light_control(); }, 2000));
  window_->exit_program();
  delete window_;
  window_ = nullptr;
}

TEST_F(MainWndTest, GameMessagesSelectAModeOfTheCurrentDeviceWithinItsList) {
  demo_->apply("+keyboard");
  Start();
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard); }, 2000));
  CDevicePageUI* page = window_->tabs()[static_cast<size_t>(window_->selected_tab())]->page();
  ASSERT_NE(page, nullptr);
  // The lighting editor's mode list of the page.
  auto* modes = ui::WindowImplBase::FindSubControlByName<QComboBox>(
      page, QStringLiteral("light_combo_modeSelect"));
  ASSERT_NE(modes, nullptr);
  const int count = modes->count();
  ASSERT_GT(count, 3);
  modes->setCurrentIndex(0);
  struct Case {
    const char* name;
    int64_t wparam;
    int64_t lparam;
    int expected;
  };
  const Case cases[] = {
      {"Game_Start", 1, 2, 2}, {"Game_End", 0, 1, 1},    {"Game_Kill", 2, count, 1},
      {"Game_Death", 3, 0, 1}, {"Game_Start", 0, -1, 1}, {"Game_Death", 2, 0, 0},
  };
  for (const Case& c : cases) {
    window_->deliver_local_message({c.name, c.wparam, c.lparam, {}});
    pump(50);
    EXPECT_EQ(modes->currentIndex(), c.expected) << c.name << " " << c.wparam << " " << c.lparam;
  }
  EXPECT_TRUE(window_->HasTimer(nullptr, kTimerGameMessage));
}

TEST_F(MainWndTest, RecordingHoldsThePageUntilItsTabIsLost) {
  demo_->apply("+keyboard");
  demo_->apply("+mousepad");
  Start();
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard) && Shown(kMousePad); }, 2000));
  std::vector<QString> boxes;
  window_->routing().SetMessageBox([&](const QString& key) {
    boxes.push_back(key);
    return 1;
  });
  ASSERT_TRUE(window_->select_kind(kKeyboard));
  CDevicePageUI* page = window_->tabs()[static_cast<size_t>(window_->selected_tab())]->page();
  auto* macro = page->findChild<input::CMacroControlUI*>();
  ASSERT_NE(macro, nullptr) << "the keyboard page has no macro page";
  ASSERT_TRUE(macro->AddMacro());
  QWidget* selector = window_->FindControl(QStringLiteral("device_select_layout"));
  QWidget* profiles = CMainWnd::FindSubControlByName(page, QStringLiteral("device_profile_area"));
  ASSERT_NE(selector, nullptr);
  ASSERT_NE(profiles, nullptr);
  auto click = [&](const char* name) {
    ui::TNotifyUI n;
    n.sType = QStringLiteral("click");
    n.pSender = CMainWnd::FindSubControlByName(page, QString::fromLatin1(name));
    ASSERT_NE(n.pSender, nullptr) << name;
    window_->Notify(n);
  };
  click("macro_btn_starredio");
  EXPECT_TRUE(window_->hook_on());
  EXPECT_TRUE(macro->recording());
  EXPECT_FALSE(selector->isEnabled());
  EXPECT_FALSE(profiles->isEnabled());
  // No global hook on this display: capture stays in the window, and the user is told so.
  EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("message_text_hook_window_only")});
  // A key the hook reports reaches the page's action list.
  input::KeyboardRecord a;
  a.scan_code = 0x1E;
  window_->SendHookMessage("WM_HOOK_KEY_KBMACRO_MSG", input::kMsgKeyDown,
                           reinterpret_cast<std::intptr_t>(&a));
  ASSERT_EQ(macro->actions().count(), 1);
  EXPECT_EQ(macro->actions().rows()[0].name_key, "keyboard_key_A");
  click("macro_btn_stopredio");
  EXPECT_FALSE(window_->hook_on());
  EXPECT_TRUE(selector->isEnabled());
  EXPECT_TRUE(profiles->isEnabled());
  // Recording again, then the page loses the tab: the hook goes and the recording ends.
  click("macro_btn_starredio");
  ASSERT_TRUE(window_->hook_on());
  ASSERT_TRUE(window_->select_kind(kMousePad));
  EXPECT_FALSE(window_->hook_on());
  EXPECT_FALSE(macro->recording());
  EXPECT_TRUE(selector->isEnabled());
  EXPECT_EQ(boxes.size(), 1u);  // told once
}

TEST_F(MainWndTest, MacroLibraryButtonsAndActionRowsAreRouted) {
  demo_->apply("+keyboard");
  Start();
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard); }, 2000));
  std::vector<QString> boxes;
  window_->routing().SetMessageBox([&](const QString& key) {
    boxes.push_back(key);
    return 1;
  });
  ASSERT_TRUE(window_->select_kind(kKeyboard));
  CDevicePageUI* page = window_->tabs()[static_cast<size_t>(window_->selected_tab())]->page();
  auto* macro = page->findChild<input::CMacroControlUI*>();
  ASSERT_NE(macro, nullptr);
  const int before = macro->store()->Count();
  ASSERT_TRUE(macro->AddMacro());
  ASSERT_TRUE(macro->InsertMenuAction("left_click"));
  auto notify = [&](const char* type, QWidget* sender) {
    ui::TNotifyUI n;
    n.sType = QString::fromLatin1(type);
    n.pSender = sender;
    window_->Notify(n);
  };
  // Activating an action row starts replacing its key through the hook.
  auto* actions =
      CMainWnd::FindSubControlByName<QListWidget>(page, QStringLiteral("macro_action_list"));
  ASSERT_NE(actions, nullptr);
  ASSERT_EQ(actions->count(), 2);
  notify("itemactivate", actions->itemWidget(actions->item(1)));
  EXPECT_TRUE(macro->recording());
  EXPECT_TRUE(window_->hook_on());
  notify("click", CMainWnd::FindSubControlByName(page, QStringLiteral("macro_btn_stopredio")));
  EXPECT_FALSE(window_->hook_on());
  // The delete button asks, then the macro is gone from the library.
  boxes.clear();
  notify("click", CMainWnd::FindSubControlByName(page, QStringLiteral("macro_btn_name_sub")));
  EXPECT_EQ(macro->store()->Count(), before);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.front(), QStringLiteral("message_text_4"));
}

TEST_F(MainWndTest, SendGameStartReachesTheRouting) {
  const QByteArray binary = qgetenv("ZOVA_BINARY");
  if (binary.isEmpty()) GTEST_SKIP() << "ZOVA_BINARY not set";
  SingleInstance first;
  ASSERT_TRUE(first.is_first());
  MessageEndpoint endpoint;
  ASSERT_TRUE(endpoint.listen());
  endpoint.set_handler([this](const LocalMessage& m) { window_->deliver_local_message(m); });
  Start(&endpoint);
  ASSERT_FALSE(window_->HasTimer(nullptr, kTimerGameMessage));
  QProcess send;
  send.start(QString::fromUtf8(binary), {QStringLiteral("--send"), QStringLiteral("Game_Start"),
                                         QStringLiteral("1"), QStringLiteral("3")});
  ASSERT_TRUE(send.waitForStarted(5000));
  ASSERT_TRUE(wait_until([&] { return send.state() == QProcess::NotRunning; }, 5000));
  EXPECT_EQ(send.exitCode(), 0);
  EXPECT_TRUE(wait_until([&] { return window_->HasTimer(nullptr, kTimerGameMessage); }, 2000));
}

TEST_F(MainWndTest, CloseWithoutATrayEndsTheProgramCleanly) {
  demo_->apply("+keyboard");
  Start();
  ASSERT_TRUE(wait_until([&] { return Shown(kKeyboard); }, 2000));
  // The offscreen desktop has no tray: nothing could bring a hidden window back.
  ASSERT_FALSE(window_->tray().IsVisible());
  clear_debug_lines();
  QElapsedTimer clock;
  clock.start();
  window_->close();  // the title bar's close
  EXPECT_LT(clock.elapsed(), 1500);
  // Ended, as the menu's exit ends it: destroyed, the workers stopped within their bound.
  EXPECT_TRUE(has_line("退出测试"));
  EXPECT_TRUE(has_line("所有对象处于激发状态"));
  EXPECT_TRUE(has_line("抓取设备线程设定退出"));
  EXPECT_FALSE(window_->worker_running(CMainWnd::kDiscoverySlot));
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(MainWndTest, ShutdownDoesNotWaitForAWorkerBlockedInASend) {
  Start();
  // A worker that keeps sending to the window, which does not run its loop meanwhile.
  std::atomic<int> sends{0};
  ASSERT_TRUE(window_->start_worker(5, [&](const ManualResetEvent& stop) {
    while (!stop.is_set()) {
      window_->SendMessage(kMsgRefreshOverlay, 0, 0);
      ++sends;
    }
  }));
  QThread::msleep(50);  // the worker now waits inside SendMessage
  QElapsedTimer clock;
  clock.start();
  window_->exit_program();
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_FALSE(window_->worker_running(5));
  EXPECT_TRUE(has_line("所有对象处于激发状态"));
  EXPECT_FALSE(has_line("所有对象处于非激发状态，超时"));
}

TEST_F(MainWndTest, StuckWorkerIsLeftBehindWithinTheBound) {
  Start();
  auto release = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(window_->start_worker(3, [release](const ManualResetEvent&) {
    while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }));
  QElapsedTimer clock;
  clock.start();
  window_->exit_program();
  const qint64 took = clock.elapsed();
  EXPECT_GE(took, 900);
  EXPECT_LT(took, 2500);
  EXPECT_TRUE(has_line("所有对象处于非激发状态，超时"));
  release->store(true);
}

TEST(RegisteredMessages, SameNameSameNumberInTheRegisteredRange) {
  const uint32_t a = RegisterWindowMessage("AMBER CRANE T42");
  EXPECT_GE(a, kFirstRegisteredMessage);
  EXPECT_EQ(RegisterWindowMessage("AMBER CRANE T42"), a);
  EXPECT_NE(RegisterWindowMessage("{4695579F-999A-41d4-9FAF-EFFCE93EBF18}"), a);
  EXPECT_EQ(RegisteredMessageName(a), "AMBER CRANE T42");
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisteredMessageName(0x0C12), "");
}

TEST(DemoControlTest, CommandsPlugUnplugAndLink) {
  DemoControl demo;
  EXPECT_TRUE(demo.bus().is_plugged("keyboard-if1"));
  EXPECT_TRUE(demo.bus().is_plugged("mouse-receiver-if1"));
  EXPECT_FALSE(demo.bus().is_plugged("mouse-if1"));
  EXPECT_EQ(demo.apply("keyboard"), "keyboard cable out");
  EXPECT_EQ(demo.apply("keyboard"), "keyboard cable in");
  EXPECT_EQ(demo.apply("+keyboard"), "keyboard cable in");
  EXPECT_EQ(demo.apply("-mouse-link"), "mouse not linked");
  EXPECT_FALSE(demo.mouse().link->linked());
  EXPECT_EQ(demo.apply("none"), "every demo device out");
  EXPECT_TRUE(demo.bus().plugged_names().empty());
  EXPECT_EQ(demo.apply("toaster"), "");
  EXPECT_EQ(demo.apply(""), "");
}

// Stands in for a device class whose status poll reads the device's status block: records how
// long each poll took and what the read returned.
class StatusReadingDevice : public CVornixUSBDevice {
 public:
  void status_poll() override {
    QElapsedTimer clock;
    clock.start();
    uint8_t status[8] = {};
    last_result = command_channel().ReadStatus(status, sizeof status, 0);
    last_ms = clock.elapsed();
    ++polls;
  }
  std::atomic<int> polls{0};
  std::atomic<int> last_result{0};
  std::atomic<qint64> last_ms{-1};
};

class StalledCommandTest : public MainWndFixture {
 protected:
  void SetUp() override {
    clear_debug_lines();
    Prepare([](int) { return std::make_unique<StatusReadingDevice>(); });
  }
  static constexpr int kKeyboardRow = 1;
  CDeviceOptionUI* KeyboardTab() const {
    for (CDeviceOptionUI* tab : window_->tabs()) {
      if (tab->device() && tab->device()->selector_index() == kKeyboardRow) return tab;
    }
    return nullptr;
  }
  // Runs one status poll the way the tab's timer does and waits for it to finish.
  bool PollOnce(CDeviceOptionUI* tab, StatusReadingDevice* device, int wait_ms) {
    const int before = device->polls.load();
    tab->start_timer(kTimerStatusPoll, 0);
    return wait_until([&] { return device->polls.load() > before; }, wait_ms);
  }
};

// The largest pause between two consecutive ticks, counting the first from time 0.
qint64 LongestGap(const std::vector<qint64>& ticks) {
  qint64 longest = 0, previous = 0;
  for (const qint64 t : ticks) {
    longest = std::max(longest, t - previous);
    previous = t;
  }
  return longest;
}

TEST_F(StalledCommandTest, StalledWriteReturnsWithinItsTimeOutWhileTheWindowKeepsTurning) {
  // A write may take the whole channel time-out; the margin covers scheduling on a busy machine.
  constexpr qint64 kWriteTimeoutMs = CCommandChannel::kWiredTimeoutMs;
  constexpr qint64 kMarginMs = 300;
  constexpr int kTickMs = 100;
  demo_->apply("+keyboard");
  Start();
  ASSERT_TRUE(wait_until([&] { return KeyboardTab() && KeyboardTab()->shown(); }, 3000));
  CDeviceOptionUI* tab = KeyboardTab();
  auto* device = dynamic_cast<StatusReadingDevice*>(tab->device());
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(wait_until([&] { return device->command_channel().is_open(); }, 2000));
  sim::SimDevice& keyboard = demo_->keyboard();

  // A timer on the window's thread: the gaps between its ticks show whether the loop turned.
  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> ticks;
  QTimer ticker;
  ticker.setInterval(kTickMs);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(clock.elapsed()); });
  ticker.start();
  pump(2 * kTickMs);

  keyboard.wired->set_stalled(true);
  // Should the write not be bounded, the window's thread would wait for the stall to end: a
  // watchdog ends it late so that the test fails on the timings instead of hanging.
  std::promise<void> finished;
  std::thread watchdog([&keyboard, done = finished.get_future()] {
    if (done.wait_for(std::chrono::milliseconds(4 * kWriteTimeoutMs)) ==
        std::future_status::timeout) {
      keyboard.wired->set_stalled(false);
    }
  });
  const bool polled = PollOnce(tab, device, static_cast<int>(3 * kWriteTimeoutMs));
  pump(3 * kTickMs);
  finished.set_value();
  watchdog.join();
  ticker.stop();
  ASSERT_TRUE(polled);

  EXPECT_EQ(device->last_result.load(), kResultWriteFailed);
  EXPECT_GE(device->last_ms.load(), kWriteTimeoutMs - 10);  // it did wait on the stalled write
  EXPECT_LT(device->last_ms.load(), kWriteTimeoutMs + kMarginMs);
  // The loop stood still only while the poll waited: at most one time-out plus one tick period.
  EXPECT_LT(LongestGap(ticks), kWriteTimeoutMs + kTickMs + kMarginMs);
  RecordProperty("stalled_poll_ms", std::to_string(device->last_ms.load()));
  RecordProperty("longest_tick_gap_ms", std::to_string(LongestGap(ticks)));

  // Once the stall ends the device answers again on the same connection.
  keyboard.wired->set_stalled(false);
  ASSERT_TRUE(PollOnce(tab, device, static_cast<int>(3 * kWriteTimeoutMs)));
  EXPECT_EQ(device->last_result.load(), kResultOk);
  EXPECT_LT(device->last_ms.load(), kWriteTimeoutMs);
  EXPECT_GE(count_command(*keyboard.firmware, CommandCode::ReadStatus), 2);
}

TEST(DeviceOptionLook, ImageStemByType) {
  EXPECT_EQ(DeviceImageStem(1, 0), "kb_device");
  EXPECT_EQ(DeviceImageStem(2, 0), "ms_device");
  EXPECT_EQ(DeviceImageStem(3, 0), "hard_mp_device");
  EXPECT_EQ(DeviceImageStem(3, 1), "soft_mp_device");
  EXPECT_EQ(DeviceImageStem(4, 0), "hd_device");
  EXPECT_EQ(DeviceImageStem(7, 0), "hd_device");
  EXPECT_EQ(DeviceImageStem(5, 0), "hub_device");
  EXPECT_EQ(DeviceImageStem(9, 0), "unknow_device");
}

}  // namespace
}  // namespace zova::shell

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // as the program does: peers may leave while we write
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  zova::shell::PrepareResources();
  zova::ui::CResourceManager::Instance().LoadLanguage(QStringLiteral("lan_cn.xml"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

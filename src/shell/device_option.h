#pragma once
// CDeviceOptionUI ("DeviceOption"): the selector tab of one device page. It shows the device's
// icon and name, carries the page's device object, and runs the device's timers:
//   1001 connection (link check through the receiver, then "device opened"),
//   1000 light frame publishing (10 ms by cable, 50 ms through the receiver),
//   1002 re-synchronise, 1005 status poll, 1007 link watch through the receiver.
// Built from the tab layout; its children are "device_select" (the selectable option),
// "synchro_device_select", "device_select_name" and "unknow_device_name_text".

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "device/usb_device.h"
#include "ui/control.h"

namespace zova {
class CVornixUSBDevice;
}

namespace zova::shell {

// How long a light publisher woken by a frame change waits before it publishes: 0 (at once) when
// the last publication (none: nullopt) is at least a period old, else the rest of the period, so
// frames stay a period apart. While the tab's timers are suspended a whole period: its ticks do
// nothing then, and the timer must not spin.
int LightWakeDelayMs(std::optional<int64_t> since_last_ms, int period_ms, bool suspended);

class CDevicePageUI;
class CMpDevicePowerUI;

inline constexpr int kTimerLightFrame = kLightFrameTimerId;
inline constexpr int kTimerConnect = 1001;
inline constexpr int kTimerStatusPoll = 1005;
inline constexpr int kTimerLinkWatch = 1007;
// 1002 (re-synchronise) is the device's kResyncTimerId: the device arms it.
// The link-failure counter wraps at this count.
inline constexpr int kLinkFailureWrap = 20;

// The image stem of a device type: 1 "kb_device", 2 "ms_device", 3 "hard_mp_device" (or
// "soft_mp_device" with a non-zero variant), 4 and 7 "hd_device", 5 "hub_device", else
// "unknow_device".
QString DeviceImageStem(int type, int variant);

class CDeviceOptionUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  explicit CDeviceOptionUI(QWidget* parent = nullptr);
  QString GetClass() const override { return QStringLiteral("DeviceOption"); }
  bool OnTimer(int id) override;

  // Binding made by the main window when it creates the page.
  void bind(CDevicePageUI* page, CMpDevicePowerUI* power, int switch_index, int power_index);
  void set_header_name(const QString& name) { header_name_ = name; }
  const QString& header_name() const { return header_name_; }
  void set_kind_name(const QString& name) { kind_name_ = name; }
  const QString& kind_name() const { return kind_name_; }
  // Sets the look: icon images and tool tip key by type (see DeviceImageStem).
  void set_device_type(int type, int role, int variant = 0);
  int device_type() const { return type_; }
  int role() const { return role_; }

  CVornixUSBDevice* device() const;
  CDevicePageUI* page() const { return page_; }
  CMpDevicePowerUI* power() const { return power_; }
  int switch_index() const { return switch_index_; }
  int power_index() const { return power_index_; }
  QAbstractButton* option() const { return option_; }
  QAbstractButton* synchro_option() const { return synchro_; }
  QString image_stem() const { return stem_; }

  bool shown() const { return shown_; }
  void set_shown(bool shown);
  bool is_selected() const;
  void set_selected(bool selected);
  int link_failures() const { return link_failures_; }

  // Set by the main window: true while the tab's timers are ignored (suspended). A timer that
  // fires then does nothing and keeps running, so it acts again after the resume.
  void set_timers_ignored(std::function<bool()> ignored) { timers_ignored_ = std::move(ignored); }

  // Starts (or restarts) one of the tab's timers.
  void start_timer(int id, int milliseconds);
  void stop_timer(int id);
  bool timer_running(int id) const;

  // The device's light frame changed while its light-frame timer rested: published now when the
  // last publication is a period old, else by the timer when the period is over, so frames stay
  // a period apart. Waking to publish, rather than to start the timer, saves a wake-up a change.
  void wake_light_publisher();
  // Publishes the frame even when it did not change (new key buttons show nothing yet).
  void publish_lights_again();

 private:
  void on_connect();
  void on_light_frame();
  // Stops the light-frame timer when nothing is left to publish or paint; false when it must go on.
  bool may_rest(bool shown, uint64_t generation);
  void on_status_poll();
  void on_link_watch();
  // 0xD03 to the main window: show (1) or hide (0) this device's tab.
  void send_link(bool linked);
  // Tells the device whether this tab is selected (its preview shows only then).
  void tell_selection();
  bool channel_open() const;
  bool in_24g_mode() const;

  // Page and power control live in the same window as the tab, for as long as it.
  CDevicePageUI* page_ = nullptr;
  CMpDevicePowerUI* power_ = nullptr;
  QPointer<QAbstractButton> option_;
  QPointer<QAbstractButton> synchro_;
  QPointer<QWidget> name_label_;
  QPointer<QWidget> unknown_label_;
  QString header_name_;
  QString kind_name_;
  QString stem_;
  int switch_index_ = -1;
  int power_index_ = -1;
  int type_ = 0;
  int role_ = 0;
  bool shown_ = false;
  int link_failures_ = 0;
  // The frame generation the last light-frame tick published (none yet: the first tick publishes).
  std::optional<uint64_t> published_generation_;
  QElapsedTimer last_publication_;
  bool children_found_ = false;
  std::function<bool()> timers_ignored_;
  void find_children();
};

}  // namespace zova::shell

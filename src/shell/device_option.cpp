/*
 * Runs the tab of one device: picks its images and texts by device type and drives the attached
 * device from timers that arrive through OnTimer(). The connect timer opens the device, then
 * starts the light frame timer and, where they apply, the status poll and link watch timers; these
 * go on only while the channel is open. The light frame timer also rests when nothing changes,
 * until wake_light_publisher() resumes publishing. Link changes go to the owning window as
 * messages. The timers belong to that window too, so without one, starting or stopping them does
 * nothing.
 */
#include "shell/device_option.h"

#include <QAbstractButton>
#include <algorithm>

#include "device/usb_device.h"
#include "shell/device_page_ui.h"
#include "shell/device_power.h"
#include "shell/messages/window_messages.h"
#include "ui/controls.h"
#include "ui/texts.h"
#include "ui/window.h"

namespace zova::shell {

// The stem is the base of both image paths and text keys. The variant matters for type 3 alone:
// type 3 with variant 0 gives "hard_mp_device", from which set_device_type() builds
// "common/device_ico/hard_mp_device_normal.png".
QString DeviceImageStem(int type, int variant) {
  switch (type) {
    case 1:
      return QStringLiteral("kb_device");
    case 2:
      return QStringLiteral("ms_device");
    case 3:
      return variant != 0 ? QStringLiteral("soft_mp_device") : QStringLiteral("hard_mp_device");
    case 4:
    case 7:
      return QStringLiteral("hd_device");
    case 5:
      return QStringLiteral("hub_device");
    default:
      return QStringLiteral("unknow_device");
  }
}

CDeviceOptionUI::CDeviceOptionUI(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground, true);
}

void CDeviceOptionUI::find_children() {
  // Several methods call this, and a second pass would connect the toggle twice. The lookup is not
  // repeated even when a child was not found, so the children must exist before the first call.
  if (children_found_) return;
  children_found_ = true;
  option_ = ui::WindowImplBase::FindSubControlByName<QAbstractButton>(this, "device_select");
  synchro_ =
      ui::WindowImplBase::FindSubControlByName<QAbstractButton>(this, "synchro_device_select");
  name_label_ = ui::WindowImplBase::FindSubControlByName(this, "device_select_name");
  unknown_label_ = ui::WindowImplBase::FindSubControlByName(this, "unknow_device_name_text");
  // The device previews only while its tab is selected.
  if (option_) connect(option_, &QAbstractButton::toggled, this, [this] { tell_selection(); });
}

void CDeviceOptionUI::tell_selection() {
  if (CVornixUSBDevice* d = device()) d->set_tab_selected(is_selected());
}

void CDeviceOptionUI::bind(CDevicePageUI* page, CMpDevicePowerUI* power, int switch_index,
                           int power_index) {
  find_children();
  page_ = page;
  power_ = power;
  switch_index_ = switch_index;
  power_index_ = power_index;
  if (page) page->set_tab(this);
  // The toggle connection reports later changes only, so the present selection is passed on here,
  // after page_ is set because device() goes through it.
  tell_selection();
}

void CDeviceOptionUI::set_device_type(int type, int role, int variant) {
  find_children();
  type_ = type;
  role_ = role;
  stem_ = DeviceImageStem(type, variant);
  const QString base = QStringLiteral("common/device_ico/") + stem_;
  if (option_) {
    ui::SetOptionImages(option_, base + QStringLiteral("_normal.png"),
                        base + QStringLiteral("_selected.png"));
    ui::SetToolTip(option_, stem_ + QStringLiteral("_name_text"));
    ui::SetText(option_, stem_ + QStringLiteral("_tab_text"));
  }
  if (synchro_) {
    ui::SetOptionImages(synchro_, base + QStringLiteral("_synchro_normal.png"),
                        base + QStringLiteral("_synchro_selected.png"));
  }
  if (name_label_) ui::SetText(name_label_, stem_ + QStringLiteral("_name_text"));
  if (unknown_label_) unknown_label_->setVisible(stem_ == QLatin1String("unknow_device"));
}

CVornixUSBDevice* CDeviceOptionUI::device() const {
  return page_ ? page_->device() : nullptr;
}

void CDeviceOptionUI::set_shown(bool shown) {
  shown_ = shown;
  setVisible(shown);
}

bool CDeviceOptionUI::is_selected() const {
  return option_ && option_->isChecked();
}

void CDeviceOptionUI::set_selected(bool selected) {
  find_children();
  if (option_) ui::SetSelected(option_, selected, false);
}

void CDeviceOptionUI::start_timer(int id, int milliseconds) {
  if (ui::WindowImplBase* window = ui::WindowImplBase::OwnerOf(this)) {
    window->SetTimer(this, id, milliseconds);
  }
}

void CDeviceOptionUI::stop_timer(int id) {
  if (ui::WindowImplBase* window = ui::WindowImplBase::OwnerOf(this)) window->KillTimer(this, id);
}

bool CDeviceOptionUI::timer_running(int id) const {
  const ui::WindowImplBase* window = ui::WindowImplBase::OwnerOf(this);
  return window && window->HasTimer(const_cast<CDeviceOptionUI*>(this), id);
}

bool CDeviceOptionUI::channel_open() const {
  CVornixUSBDevice* d = device();
  return d && d->command_channel().is_open();
}

bool CDeviceOptionUI::in_24g_mode() const {
  CVornixUSBDevice* d = device();
  return d && d->command_channel().is_24g_mode();
}

void CDeviceOptionUI::send_link(bool linked) {
  CVornixUSBDevice* d = device();
  ui::WindowImplBase* window = ui::WindowImplBase::OwnerOf(this);
  if (!d || !window) return;
  window->SendMessage(kMsgLinkChanged, static_cast<uintptr_t>(d->selector_index()), linked ? 1 : 0);
}

bool CDeviceOptionUI::OnTimer(int id) {
  const bool ours = id == kTimerConnect || id == kTimerLightFrame || id == kResyncTimerId ||
                    id == kTimerStatusPoll || id == kTimerLinkWatch;
  // Reports the tick as handled but leaves before the switch, so the timer is not stopped and the
  // work is merely skipped for this tick.
  if (ours && timers_ignored_ && timers_ignored_()) return true;
  // The device's timers act on its profile and lighting.
  if (ours && page_) page_->prepare_device();
  switch (id) {
    case kTimerConnect:
      // Stopped before the work, because on_connect() may start the same timer again for a retry;
      // stopping it afterwards would cancel that retry.
      stop_timer(id);
      on_connect();
      return true;
    case kTimerLightFrame:
      // Not stopped first: on_light_frame restarts it in place, so a tick allocates nothing.
      on_light_frame();
      return true;
    case kResyncTimerId:
      stop_timer(id);
      if (CVornixUSBDevice* d = device()) d->resynchronise();
      return true;
    case kTimerStatusPoll:
      stop_timer(id);
      on_status_poll();
      return true;
    case kTimerLinkWatch:
      stop_timer(id);
      on_link_watch();
      return true;
    default:
      return false;
  }
}

void CDeviceOptionUI::on_connect() {
  CVornixUSBDevice* d = device();
  // The device went away before the timer fired: nothing to open.
  if (!d || !channel_open()) return;
  const bool receiver = in_24g_mode();
  if (receiver) {
    // A receiver can be present while its device is out of reach. The device is then not opened, a
    // shown tab is reported as unlinked, and the link is tried again after 3 seconds.
    if (d->link_check() != 1) {
      link_failures_ = (link_failures_ + 1) % kLinkFailureWrap;
      if (shown_) send_link(false);
      start_timer(kTimerConnect, 3000);
      return;
    }
    send_link(true);
  }
  d->device_opened();
  tell_selection();
  link_failures_ = 0;
  // Forgets the last published generation, so the first tick publishes even if the device's
  // generation number has not moved.
  published_generation_.reset();
  start_timer(kTimerLightFrame, 5);
  if (d->status_polled() && channel_open()) start_timer(kTimerStatusPoll, 50);
  if (receiver) start_timer(kTimerLinkWatch, 2000);
}

// Spaces publications at least one period apart. With a period of 30 ms, a wake 10 ms after the
// last one waits 20 ms, and one after 40 ms, or with no earlier publication, gets 0. A negative
// elapsed time counts as 0. While suspended the answer is the whole period, whatever has elapsed.
int LightWakeDelayMs(std::optional<int64_t> since_last_ms, int period_ms, bool suspended) {
  if (suspended) return period_ms;
  if (!since_last_ms || *since_last_ms >= period_ms) return 0;
  return static_cast<int>(period_ms - std::max<int64_t>(*since_last_ms, 0));
}

void CDeviceOptionUI::wake_light_publisher() {
  CVornixUSBDevice* d = device();
  if (!d) return;
  std::optional<int64_t> since;
  if (last_publication_.isValid()) since = last_publication_.elapsed();
  const int delay =
      LightWakeDelayMs(since, d->light_frame_period_ms(), timers_ignored_ && timers_ignored_());
  if (delay > 0) {
    start_timer(kTimerLightFrame, delay);
    return;
  }
  on_light_frame();
}

void CDeviceOptionUI::publish_lights_again() {
  // Without the reset, on_light_frame() could find the generation unchanged and rest instead of
  // publishing.
  published_generation_.reset();
  wake_light_publisher();
}

void CDeviceOptionUI::on_light_frame() {
  CVornixUSBDevice* d = device();
  // A closed channel publishes nothing; attaching the device starts the timer again.
  if (!d || !channel_open()) {
    stop_timer(kTimerLightFrame);
    return;
  }
  // Nothing changed since the last tick and no frame is streamed: the timer rests until the
  // device reports a change (a new frame entry, effect, light control or window activation).
  const uint64_t generation = d->frame_generation();
  // Keys the page left for the next screen frame keep the timer going until they are painted.
  const bool shown = is_selected() && d->window_active() && page_;
  // may_rest() stops the timer when it agrees, so it is asked last, once the generation is known
  // to match.
  if (published_generation_ == generation && may_rest(shown, generation)) return;
  // Stores the number read before publishing. A change that arrives during publication leaves the
  // device's generation different from it, so the next tick publishes again.
  published_generation_ = generation;
  last_publication_.start();
  d->publish_light_frame();
  // Only the keys whose preview changed are repainted: an unchanged frame paints nothing.
  if (shown) page_->repaint_changed_keys();
  // A frame that did not change while it was published needs no tick to find that out.
  if (d->frame_generation() == generation && may_rest(shown, generation)) return;
  if (channel_open()) {
    start_timer(kTimerLightFrame, d->light_frame_period_ms());
  } else {
    stop_timer(kTimerLightFrame);
  }
}

// Needs an attached device, and a page when `shown` is true; on_light_frame() has checked both.
// Pending repaints are looked at first, so the device is not asked to rest while keys still wait
// to be painted. If the device refuses, the timer is left as it is.
bool CDeviceOptionUI::may_rest(bool shown, uint64_t generation) {
  if (shown && page_->repaint_pending()) return false;
  if (!device()->rest_publisher(generation)) return false;
  stop_timer(kTimerLightFrame);
  return true;
}

void CDeviceOptionUI::on_status_poll() {
  CVornixUSBDevice* d = device();
  if (!d) return;
  d->status_poll();
  if (d->status_polled() && channel_open()) start_timer(kTimerStatusPoll, 5000);
}

void CDeviceOptionUI::on_link_watch() {
  CVornixUSBDevice* d = device();
  // Only while the receiver is attached: a lost device keeps its tab hidden.
  if (!d || !in_24g_mode() || !channel_open()) return;
  // A message goes out only when the link differs from shown_, so a steady link sends nothing. On
  // a regained link the status is polled at once, as the next poll timer may be up to 5 seconds
  // away.
  const bool linked = d->link_check() == 1;
  if (linked && !shown_) {
    send_link(true);
    if (d->status_polled()) d->status_poll();
  } else if (!linked && shown_) {
    send_link(false);
  }
  if (in_24g_mode() && channel_open()) start_timer(kTimerLinkWatch, 3000);
}

}  // namespace zova::shell

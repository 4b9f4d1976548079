/*
 * Polls the device status once: the raw block is read over the command channel, corrected by
 * prepare_status_block, then passed to the page.
 */
#include "models/pad/status_poll.h"

#include <algorithm>
#include <vector>

#include "device/command_report.h"

namespace zova::models {

StatusBlock prepare_status_block(StatusBlock raw, bool through_receiver) {
  raw[kStatusBattery] = std::min<uint8_t>(raw[kStatusBattery], 100);
  raw[kStatusReceiver] = through_receiver ? 1 : 0;
  return raw;
}

int poll_status_block(CVornixUSBDevice& device) {
  CCommandChannel& channel = device.command_channel();
  if (!channel.is_open()) return kResultNoReply;
  StatusBlock raw{};
  const int result = channel.ReadStatus(raw.data(), raw.size(), 0);
  if (result != kResultOk) return result;
  const StatusBlock block = prepare_status_block(raw, channel.is_24g_mode());
  // Without a page the block is dropped, yet the caller still gets the successful read result.
  if (IDevicePage* page = device.page()) {
    page->show_power_status(std::vector<uint8_t>(block.begin(), block.end()));
    page->post_window_message(kMsgDeviceEvent, block[kStatusEvent], 0);
  }
  return result;
}

}  // namespace zova::models

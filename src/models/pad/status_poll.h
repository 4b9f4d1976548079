#pragma once
// The status poll of the devices that are always reached by their own cable (mouse pad,
// headset): one ReadStatus of the 6-byte status block, shown by the page's power control and
// reported to the main window.

#include <array>
#include <cstddef>
#include <cstdint>

#include "device/usb_device.h"

namespace zova::models {

inline constexpr std::size_t kStatusBlockSize = 6;
using StatusBlock = std::array<uint8_t, kStatusBlockSize>;

// Status block bytes.
inline constexpr std::size_t kStatusBattery = 0;   // percent
inline constexpr std::size_t kStatusCharging = 1;  // 0, 1 or 2
inline constexpr std::size_t kStatusReceiver = 3;  // 1 through the 2.4G receiver, else 0
inline constexpr std::size_t kStatusEvent = 4;     // passed on to the main window
inline constexpr std::size_t kStatusPhone = 5;     // mouse pad: phone on the charger

// The block as the power control gets it: the receiver byte says how the device is reached now
// (`through_receiver`), and a battery level above 100 reads as 100.
StatusBlock prepare_status_block(StatusBlock raw, bool through_receiver);

// When the device is open: reads the status block at offset 0 and, on success, hands the
// prepared block to the page's power control and sends the main window kMsgDeviceEvent with the
// event byte. Returns ReadStatus's result code (kResultNoReply when the device is not open).
// User-interface thread.
int poll_status_block(CVornixUSBDevice& device);

}  // namespace zova::models

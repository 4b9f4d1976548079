#pragma once
// The messages the program exchanges with other programs, by their registered names, and the
// device-list reply it sends to the peer titled "RiduRozo".

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zova {

inline constexpr const char* kSoftwareIdentifierMessage = "AMBER CRANE T42";
inline constexpr const char* kUpdateNoticeMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}";
inline constexpr const char* kLightingOwnerMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
inline constexpr const char* kLightingControlMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}";
inline constexpr const char* kDeviceListQueryMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}";
inline constexpr const char* kMusicSliderMessage = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";

// True for the registered messages other programs may send the running instance; it drops
// every other name.
bool is_accepted_program_message(std::string_view name);

// The window title of the peer that receives the device-list reply.
inline constexpr const char* kDeviceListPeerTitle = "RiduRozo";
// Data kind of the device-list copy-data block.
inline constexpr int kDeviceListDataKind = 5;
inline constexpr size_t kDeviceListReplySize = 1024;

// Little-endian 32-bit numbers: 2, 3, 0, 2, the number of device kinds, then per kind its
// vendor id, product id and device type; the rest zero.
std::vector<uint8_t> device_list_reply();

}  // namespace zova

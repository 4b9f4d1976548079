/*
 * Decides by name which messages from other programs are let in, and builds the fixed-size
 * device-list answer from the device kind table.
 */
#include "shell/program_messages.h"

#include "device/catalogue.h"
#include "shell/routing/route_table.h"

namespace zova {
namespace {

void put_u32(std::vector<uint8_t>& out, size_t& offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  offset += 4;
}

}  // namespace

bool is_accepted_program_message(std::string_view name) {
  for (const char* accepted : {kSoftwareIdentifierMessage, kUpdateNoticeMessage,
                               kLightingControlMessage, kDeviceListQueryMessage}) {
    if (name == accepted) return true;
  }
  // Of the input hook names this admits just the four game events, such as "Game_Start".
  return shell::is_game_message(name);
}

std::vector<uint8_t> device_list_reply() {
  // Sized up front because put_u32 writes in place and never grows the vector: 20 header bytes
  // plus 12 per kind, so 1024 bytes hold up to 83 kinds.
  std::vector<uint8_t> reply(kDeviceListReplySize, 0);
  size_t offset = 0;
  for (uint32_t header : {2u, 3u, 0u, 2u}) put_u32(reply, offset, header);
  const auto& kinds = device_kind_table();
  put_u32(reply, offset, static_cast<uint32_t>(kinds.size()));
  for (const DeviceKindRow& kind : kinds) {
    put_u32(reply, offset, kind.vendor_id);
    put_u32(reply, offset, kind.product_id);
    put_u32(reply, offset, kind.type);
  }
  return reply;
}

}  // namespace zova

// Arbitrary device replies to the command channel: every reply the channel reads comes from the
// input (each report sent gets two 64-byte replies, so no read ever waits), and every command
// operation must end with a result code, never reading or writing outside its buffers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "device/command_channel.h"
#include "device/hid/hid_backend.h"
#include "platform/debug_sink.h"
#include "sim/sim_bus.h"
#include "sim/sim_descriptors.h"

namespace {

using namespace zova;

// Turns the fuzz input into a stream of device replies. data_ and position_ change together under
// mutex_, so a reply never pairs an old read position with newly loaded bytes.
class ReplayInterface : public sim::SimHidInterface {
 public:
  ReplayInterface() : SimHidInterface(sim::control_interface_layout(0x5055)) {}
  void load(const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> guard(mutex_);
    data_.assign(data, data + size);
    position_ = 0;
  }

 protected:
  // Uses up to 126 input bytes per report sent, 63 for each reply. With 70 bytes loaded, the first
  // reply takes 63 and the second takes 7 followed by zeros; after that, replies are zeros behind
  // the fixed first byte, so an exhausted input still gets answers.
  void on_output_report(const std::vector<uint8_t>&) override {
    for (int i = 0; i < 2; ++i) {
      std::vector<uint8_t> reply(64, 0);
      {
        // This scope ends before send_input_report, so the reply is delivered without mutex_ held.
        std::lock_guard<std::mutex> guard(mutex_);
        for (size_t j = 1; j < reply.size() && position_ < data_.size(); ++j) {
          reply[j] = data_[position_++];
        }
      }
      // Byte 0 is fixed and costs no input, which is why the copy above starts at index 1.
      reply[0] = 0x04;
      send_input_report(std::move(reply));
    }
  }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};

struct Rig {
  std::shared_ptr<sim::SimBus> bus = std::make_shared<sim::SimBus>();
  std::shared_ptr<ReplayInterface> device = std::make_shared<ReplayInterface>();
  Rig() {
    bus->plug("fuzz", device);
    set_hid_backends({bus});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first run and reused by later ones; load() replaces the bytes and rewinds the
  // position for each input.
  static Rig rig;
  // Two bytes steer the run: bit 0 of the first picks the interface and mode, the second sets the
  // key map length. The rest become replies.
  if (size < 2) return 0;
  rig.device->load(data + 2, size - 2);
  CCommandChannel channel;
  const bool receiver = (data[0] & 1) != 0;
  CHidDevice& device = receiver ? channel.receiver_interface() : channel.wired_interface();
  if (!device.open("sim:fuzz#vid_320f&pid_5055&mi_01&col04", true, true, true, false)) return 0;
  channel.set_open(true);
  channel.set_mode(receiver ? 2 : 1);
  // Covers lengths from 0 to 765, in multiples of three.
  channel.set_key_map_length(static_cast<uint32_t>(data[1]) * 3);
  std::array<uint8_t, kDeviceInfoSize> info{};
  std::array<uint8_t, 512> map{};
  std::array<uint8_t, 100> status{};
  std::array<uint8_t, 200> profile{};
  channel.ReadDeviceInfo(info.data());
  channel.ReadKeyMap(map.data());
  channel.ReadKeyLedIndex(map.data());
  channel.ReadStatus(status.data(), status.size(), 0);
  channel.ReadProfileData(profile.data(), profile.size(), 66);
  channel.QueryLink();
  channel.close_all();
  clear_debug_lines();
  return 0;
}

// Cost of our side of one command exchange and of a chunked write, against simulated devices
// that answer at once. A full-speed USB interrupt endpoint moves one report per millisecond, so
// everything here should stay far below 1 ms per report.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "device/command_channel.h"
#include "device/hid/hid_backend.h"
#include "platform/debug_sink.h"
#include "sim/firmware_interface.h"

namespace {

using namespace zova;

// Sets up a keyboard plugged in both by cable and by receiver, then opens just the connection
// under test, so both variants enumerate the same bus. The backend must be installed before the
// open and stay installed until the channel is closed.
struct Rig {
  std::shared_ptr<sim::SimBus> bus = std::make_shared<sim::SimBus>();
  sim::SimDevice keyboard = sim::make_sim_keyboard();
  CCommandChannel channel;

  explicit Rig(bool receiver) {
    set_hid_backends({bus});
    sim::plug_wired(*bus, keyboard);
    sim::plug_receiver(*bus, keyboard);
    keyboard.firmware->set_recording(false);
    std::vector<std::string> paths;
    bus->enumerate(paths);
    // The closing "#" makes the name match whole, so a longer name with the same start is not
    // taken.
    const std::string head =
        "sim:" + (receiver ? keyboard.receiver_name() : keyboard.wired_name()) + "#";
    for (const auto& p : paths) {
      if (p.rfind(head, 0) == 0 && CHidDevice::path_collection(p) == 4) {
        CHidDevice& device = receiver ? channel.receiver_interface() : channel.wired_interface();
        device.open(p, true, true, true, false);
      }
    }
    channel.set_open(true);
    channel.set_mode(receiver ? 2 : 1);
  }
  ~Rig() {
    // Close first, while the backend that opened the interface is still installed.
    channel.close_all();
    set_hid_backends({});
  }
};

void BM_LoggedExchange(benchmark::State& state) {
  Rig rig(false);
  const CommandReport report = make_command_report(CommandCode::BeginConfig, 0, 0);
  CommandReport reply{};
  for (auto _ : state) {
    const int result =
        rig.channel.exchange(report.data(), report.size(), reply.data(), reply.size(), nullptr);
    if (result != kResultOk) state.SkipWithError("exchange failed");
  }
  // Clearing once after the loop keeps it out of the timing; BM_ChunkedWrite512 clears in each
  // iteration and so includes it.
  clear_debug_lines();
}
BENCHMARK(BM_LoggedExchange);

void BM_QuietExchange(benchmark::State& state) {
  Rig rig(false);
  const CommandReport report = make_command_report(CommandCode::WriteLightFrame, 0, 0);
  CommandReport reply{};
  for (auto _ : state) {
    const int result = rig.channel.exchange_quiet(report.data(), report.size(), reply.data(),
                                                  reply.size(), nullptr);
    if (result != kResultOk) state.SkipWithError("exchange failed");
  }
}
BENCHMARK(BM_QuietExchange);

void BM_ChunkedWrite512(benchmark::State& state) {
  const bool receiver = state.range(0) != 0;
  Rig rig(receiver);
  std::vector<uint8_t> data(512);
  // The cast wraps, so the bytes run 0 to 255 twice: index 256 holds 0 again.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  for (auto _ : state) {
    if (rig.channel.WriteKeyColors(data.data(), data.size(), 0, 512) != kResultOk) {
      state.SkipWithError("write failed");
    }
    clear_debug_lines();
  }
  // The counts are fixed text, not measured. They hold for 512 bytes only: 10 reports means the
  // fullest carries at least 52 bytes, 22 means at least 24.
  state.SetLabel(receiver ? "receiver, 22 reports" : "wired, 10 reports");
}
BENCHMARK(BM_ChunkedWrite512)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

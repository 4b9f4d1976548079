// Cost of one pass of the discovery thread with the demo's devices present, on average: while the
// backends see no change (one pass in ten still looks, as ten passes a second do on a backend
// that counts its changes but cannot wake the thread), against passes that all look (enumerate
// for the missing rows and open every present path again), as every pass does on a backend that
// cannot watch. A thread whose backends can wake it passes only for a change and for its look
// once a second: about one looking pass a second.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/hid/hid_backend.h"
#include "shell/discovery/device_discovery.h"
#include "sim/demo_devices.h"

namespace {

using namespace zova;

// The bus as a backend that cannot tell its changes.
class BlindBackend : public HidBackend {
 public:
  explicit BlindBackend(std::shared_ptr<sim::SimBus> bus) : bus_(std::move(bus)) {}
  bool owns(std::string_view path) const override { return bus_->owns(path); }
  bool enumerate(std::vector<std::string>& paths) override { return bus_->enumerate(paths); }
  std::unique_ptr<HidConnection> open(std::string_view path, bool read_access, bool write_access,
                                      bool exclusive, HidOpenError& error) override {
    return bus_->open(path, read_access, write_access, exclusive, error);
  }

 private:
  std::shared_ptr<sim::SimBus> bus_;
};

void run_passes(benchmark::State& state, bool watched) {
  auto bus = std::make_shared<sim::SimBus>();
  sim::plug_demo_devices(*bus);
  if (watched) {
    set_hid_backends({bus});
  } else {
    set_hid_backends({std::make_shared<BlindBackend>(bus)});
  }
  DeviceTable table;
  DeviceDiscovery discovery(table, {});
  discovery.pass();  // the first pass claims the rows
  for (auto _ : state) discovery.pass();
  state.counters["present_rows"] = static_cast<double>(table.present_rows().size());
  set_hid_backends({});
}

void BM_QuietPass(benchmark::State& state) {
  run_passes(state, true);
}
BENCHMARK(BM_QuietPass);

void BM_LookingPass(benchmark::State& state) {
  run_passes(state, false);
}
BENCHMARK(BM_LookingPass);

}  // namespace

BENCHMARK_MAIN();

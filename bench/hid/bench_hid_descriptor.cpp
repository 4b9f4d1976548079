// Cost of parsing report descriptors (done at every open and every enumeration of a hidraw
// node) and of decoding one input report (done for every notification).

#include <benchmark/benchmark.h>

#include <vector>

#include "device/hid/hid_device.h"
#include "device/hid/report_descriptor.h"
#include "sim/sim_bus.h"
#include "sim/sim_descriptors.h"

namespace {

void BM_ParseControlInterface(benchmark::State& state) {
  const auto bytes = zova::sim::control_interface_descriptor();
  for (auto _ : state) {
    zova::hid::ReportDescriptor d;
    benchmark::DoNotOptimize(zova::hid::parse_report_descriptor(bytes, d));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseControlInterface);

void BM_ParseLargestAllowed(benchmark::State& state) {
  // A vendor collection with many single usages, like large audio interfaces have.
  std::vector<uint8_t> bytes = {0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01};
  for (int i = 0; i < 1000; ++i) bytes.insert(bytes.end(), {0x09, 0x02});
  bytes.insert(bytes.end(),
               {0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x96, 0xE8, 0x03, 0x81, 0x02, 0xC0});
  for (auto _ : state) {
    zova::hid::ReportDescriptor d;
    benchmark::DoNotOptimize(zova::hid::parse_report_descriptor(bytes, d));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseLargestAllowed);

// One input item of `state.range(0)` single usages, 8 bits each: the cost per parse should grow
// with the usage count, without a step where buffers outgrow the allocator's small-block pool.
void BM_ParseUsages(benchmark::State& state) {
  const auto usages = static_cast<int>(state.range(0));
  std::vector<uint8_t> bytes = {0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01};
  for (int i = 0; i < usages; ++i) bytes.insert(bytes.end(), {0x0A, uint8_t(i), uint8_t(i >> 8)});
  bytes.insert(bytes.end(), {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x96, uint8_t(usages),
                             uint8_t(usages >> 8), 0x81, 0x02, 0xC0});
  for (auto _ : state) {
    zova::hid::ReportDescriptor d;
    benchmark::DoNotOptimize(zova::hid::parse_report_descriptor(bytes, d));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * usages);
}
BENCHMARK(BM_ParseUsages)->Arg(64)->Arg(256)->Arg(480)->Arg(512)->Arg(544)->Arg(1024);

void BM_UnpackNotification(benchmark::State& state) {
  auto bus = std::make_shared<zova::sim::SimBus>();
  zova::set_hid_backends({bus});
  bus->plug("kb", std::make_shared<zova::sim::SimHidInterface>(
                      zova::sim::control_interface_layout(0x5055)));
  zova::CHidDevice dev;
  if (!dev.open("sim:kb#vid_320f&pid_5055&mi_01&col03", true, false, true, false)) {
    state.SkipWithError("open failed");
    return;
  }
  const uint8_t report[3] = {0x03, 0x01, 0x04};
  for (auto _ : state) benchmark::DoNotOptimize(dev.unpack_input(report, sizeof report));
}
BENCHMARK(BM_UnpackNotification);

}  // namespace

BENCHMARK_MAIN();

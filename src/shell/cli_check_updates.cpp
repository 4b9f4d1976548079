// zova --check-updates: the settings window's update check without a window. Lists the present
// devices and the application with their installed versions, asks the update server which are
// newer and prints one line per row: name, installed version, new version ("-" when none),
// state. With --demo the simulated devices are checked against a loopback demo server (unless
// ZOVA_UPDATE_URL names another loopback address); nothing else is contacted. Nothing is
// downloaded.

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "device/hid/hid_backend.h"
#include "shell/cli.h"
#include "sim/firmware_interface.h"
#include "sim/sim_bus.h"
#include "update/update_check.h"
#include "update/update_devices.h"
#include "update/update_options.h"
#include "update/update_page.h"
#include "update/update_targets.h"

namespace zova {

int run_check_updates(const CliArgs& args) {
  if (!args.rest.empty()) {
    std::fprintf(stderr, "usage: zova [--demo] --check-updates\n");
    return 2;
  }

  std::shared_ptr<sim::SimBus> bus;
  std::unique_ptr<sim::DemoFirmware> demo_devices;
  if (args.demo) {
    bus = std::make_shared<sim::SimBus>();
    demo_devices = std::make_unique<sim::DemoFirmware>(sim::plug_demo_firmware(*bus));
    set_hid_backends({bus});
    set_demo_update_server(true);
  }
  const UpdateCheckOptions options = update_check_options();
  if (options.base_url.empty()) {
    std::fprintf(stderr, "zova: the demo update server could not start\n");
    return 1;
  }

  const std::vector<UpdateTarget> rows = present_targets(
      fill_update_targets(present_devices_from_hid(), installed_application_version()));

  UpdatePageModel model(update_time_config_path());
  model.init_last_check();
  std::atomic<bool> stop{false};
  const int failures = run_update_check(rows, options, stop,
                                        [&model](const UpdateCheckEvent& e) { model.apply(e); });

  for (const UpdateListRow& row : model.rows()) {
    const UpdateResult& r = row.result;
    std::printf("%s\t%s\t%s\t%d %s\n", r.name.c_str(), r.installed_text.c_str(),
                r.new_version_text.empty() ? "-" : r.new_version_text.c_str(), r.state,
                row_state_look(r.state).text_key);
  }
  const auto english = [](std::string_view key) -> std::string {
    if (key == "HaveUpdateInfoText") return "updates found";
    if (key == "NoUpdateInfoText") return "the update server could not be reached";
    if (key == "UpdateIsLastText") return "everything is current, last checked ";
    return std::string(key);
  };
  std::fprintf(stderr, "zova: %s (%s), %d of %zu rows could not be checked\n",
               model.status_text(english).c_str(), update_check_url(options.base_url).c_str(),
               failures, rows.size());
  return !rows.empty() && static_cast<size_t>(failures) < rows.size() ? 0 : 1;
}

}  // namespace zova

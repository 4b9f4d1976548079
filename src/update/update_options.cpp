/*
 * Builds the options of an update check from a process-wide demo flag, the environment and the
 * stored setting. The flag is read on each call, so it has to be set before the first options are
 * built.
 */
#include "update/update_options.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/settings_store.h"
#include "update/demo_update_service.h"
#include "update/win_http_client.h"

namespace zova {
namespace {

std::atomic<bool> g_demo{false};

std::string environment_url() {
  const char* env = std::getenv("ZOVA_UPDATE_URL");
  // An unset variable gives a null pointer, from which a std::string must not be built.
  return env ? std::string(env) : std::string();
}

}  // namespace

void set_demo_update_server(bool demo) {
  g_demo.store(demo);
}

bool demo_update_server() {
  return g_demo.load();
}

UpdateCheckOptions update_check_options() {
  UpdateCheckOptions options;
  if (!demo_update_server()) {
    const std::optional<std::string> setting = SettingsStore().read_text("UPDATE_URL");
    options.base_url = update_base_url(setting.value_or(std::string()));
    return options;
  }
  options.loopback_only = true;
  const std::string env = environment_url();
  options.base_url = is_loopback_url(env) ? update_base_url() : demo_update_base_url();
  return options;
}

}  // namespace zova

#include "device/hid/hid_backend.h"

#include <mutex>

namespace zova {

namespace {

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::shared_ptr<HidBackend>>& registry() {
  static std::vector<std::shared_ptr<HidBackend>> backends = {hidraw_backend()};
  return backends;
}

}  // namespace

void set_hid_backends(std::vector<std::shared_ptr<HidBackend>> backends) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  registry() = std::move(backends);
}

std::vector<std::shared_ptr<HidBackend>> hid_backends() {
  std::lock_guard<std::mutex> lock(registry_mutex());
  return registry();
}

}  // namespace zova

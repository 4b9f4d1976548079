#include "device/hid/hid_backend.h"

#include <mutex>

namespace zova {

namespace {

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Bumped by every replacement of the list, so a new list never repeats an old count.
uint64_t g_replacements = 0;

std::vector<std::shared_ptr<HidBackend>>& registry() {
  static std::vector<std::shared_ptr<HidBackend>> backends = {hidraw_backend()};
  return backends;
}

}  // namespace

void set_hid_backends(std::vector<std::shared_ptr<HidBackend>> backends) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  registry() = std::move(backends);
  ++g_replacements;
}

std::vector<std::shared_ptr<HidBackend>> hid_backends() {
  std::lock_guard<std::mutex> lock(registry_mutex());
  return registry();
}

std::optional<uint64_t> hid_change_count() {
  uint64_t replacements = 0;
  std::vector<std::shared_ptr<HidBackend>> backends;
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    replacements = g_replacements;
    backends = registry();
  }
  // Every part only grows, so the sum changes whenever one of them does.
  uint64_t sum = replacements;
  for (const std::shared_ptr<HidBackend>& backend : backends) {
    const std::optional<uint64_t> count = backend->change_count();
    if (!count) return std::nullopt;
    sum += *count;
  }
  return sum;
}

}  // namespace zova

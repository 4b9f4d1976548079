#pragma once
// A headset object on a page without a display: the page keeps its named controls in maps, the
// chip's configuration layer records every property call, and the user data lives in a
// temporary folder (the factory profile comes from the repository's DefaultData).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/device_page.h"
#include "models/headset/ri6533_device.h"

namespace zova::models::test {

inline std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

class FakePage : public IDevicePage {
 public:
  bool select_panel_buttons(std::vector<Button>&) override { return false; }
  void set_button_colour(int, uint8_t, uint8_t, uint8_t, uint8_t) override {}
  bool button_preview_visible(int) const override { return false; }
  int find_tab_layout(std::string_view) override { return -1; }
  void select_tab_page(int, int) override {}
  void start_tab_timer(int, int) override {}
  void wake_light_publisher() override {}
  void show_power_layout(bool) override {}
  void post_window_message(uint32_t, uintptr_t, intptr_t) override {}
  void post_to_ui(std::function<void()> task) override { task(); }

  void set_slider(std::string_view name, int value) override { sliders[lower(name)] = value; }
  int slider_value(std::string_view name) const override {
    const auto it = sliders.find(lower(name));
    return it == sliders.end() ? -1 : it->second;
  }
  void set_option(std::string_view name, bool selected) override {
    options[lower(name)] = selected;
  }
  bool option_selected(std::string_view name) const override {
    const auto it = options.find(lower(name));
    return it != options.end() && it->second;
  }
  void set_combo_items(std::string_view name, const std::vector<std::string>& items) override {
    combo_items[lower(name)] = items;
    combo_indices[lower(name)] = -1;
  }
  void set_combo_index(std::string_view name, int index) override {
    combo_indices[lower(name)] = index;
  }
  int combo_index(std::string_view name) const override {
    const auto it = combo_indices.find(lower(name));
    return it == combo_indices.end() ? -1 : it->second;
  }
  void set_edit_text(std::string_view name, std::string_view text) override {
    edits[lower(name)] = std::string(text);
  }
  std::string edit_text(std::string_view name) const override {
    const auto it = edits.find(lower(name));
    return it == edits.end() ? std::string() : it->second;
  }
  void set_control_enabled(std::string_view name, bool enabled) override {
    enabled_[lower(name)] = enabled;
  }
  bool control_enabled(std::string_view name) const {
    const auto it = enabled_.find(lower(name));
    return it != enabled_.end() && it->second;
  }
  void show_power_status(const std::vector<uint8_t>& block) override {
    power_blocks.push_back(block);
  }
  int message_box(std::string_view text, MessageButtons) override {
    messages.emplace_back(text);
    return 1;
  }

  // The user changes a control: the control shows the new state, then the event is routed.
  void user_option(CVornixRI6533Device& d, const std::string& name, bool selected) {
    set_option(name, selected);
    d.handle_page_event("selectchanged", name);
  }
  void user_slider(CVornixRI6533Device& d, const std::string& name, int value) {
    set_slider(name, value);
    d.handle_page_event("valuechanged", name);
  }

  std::map<std::string, int> sliders;
  std::map<std::string, bool> options;
  std::map<std::string, std::vector<std::string>> combo_items;
  std::map<std::string, int> combo_indices;
  std::map<std::string, std::string> edits;
  std::map<std::string, bool> enabled_;
  std::vector<std::vector<uint8_t>> power_blocks;
  std::vector<std::string> messages;
};

// The configuration layer with every property call recorded (name, read/write, the first 32 bits
// of buffers A and B) before it is carried out.
class RecordingConfLib : public OsConfLib {
 public:
  struct Call {
    ConfDeviceRecord device;
    std::string name;
    int read_write = 0;
    std::array<std::uint8_t, 4> a{};
    bool has_b = false;
    std::int32_t b = 0;
    int result = 0;
  };
  using OsConfLib::OsConfLib;

  int PropertyControl(ConfDeviceRecord device, std::u16string_view property, ConfBuffer* a,
                      const ConfBuffer* b, int read_write) override {
    Call call;
    call.device = device;
    for (char16_t c : property) call.name.push_back(static_cast<char>(c));
    call.read_write = read_write;
    if (a != nullptr) std::memcpy(call.a.data(), a->data(), 4);
    if (b != nullptr) {
      call.has_b = true;
      std::memcpy(&call.b, b->data(), 4);
    }
    call.result = OsConfLib::PropertyControl(device, property, a, b, read_write);
    calls.push_back(call);
    return call.result;
  }

  // The writes of a property, in order.
  std::vector<Call> writes(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.read_write == 1 && c.name == name) out.push_back(c);
    return out;
  }
  // The value a read of the property gives now (text), or "-" when the read fails.
  std::string value(const ConfDeviceRecord& device, const std::string& name) {
    ConfBuffer a{};
    const std::u16string wide(name.begin(), name.end());
    if (OsConfLib::PropertyControl(device, wide, &a, nullptr, 0) != kConfOk) return "-";
    return conf_buffer_text(a);
  }

  std::vector<Call> calls;
};

inline std::int32_t as_int(const std::array<std::uint8_t, 4>& bytes) {
  std::int32_t v = 0;
  std::memcpy(&v, bytes.data(), 4);
  return v;
}

inline float as_float(const std::array<std::uint8_t, 4>& bytes) {
  float v = 0;
  std::memcpy(&v, bytes.data(), 4);
  return v;
}

class HeadsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("zova-headset-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    setenv("ZOVA_DATA_HOME", (root_ / "data").c_str(), 1);
    const std::filesystem::path source =
        std::filesystem::path(ZOVA_TEST_FIXTURES_DIR).parent_path().parent_path();
    setenv("ZOVA_PROGRAM_DIR", source.c_str(), 1);
  }
  void TearDown() override {
    devices_.clear();
    unsetenv("ZOVA_DATA_HOME");
    unsetenv("ZOVA_PROGRAM_DIR");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // A headset as the program sets it up: its page, its chip layer (state in the user folder),
  // profile "profile1" loaded and shown. Each call is a fresh start of the program.
  CVornixRI6533Device& start(ConfChipDescription chip = headset_chip()) {
    auto device = std::make_unique<CVornixRI6533Device>();
    device->set_kind(kDeviceHeadset);
    device->set_kind_name("HD");
    device->set_device_name("headset");
    device->set_page(&page_);
    device->set_profile_id("profile1");
    auto lib = std::make_unique<RecordingConfLib>(std::move(chip),
                                                  device->user_folder() / "osConfLib.json");
    lib_ = lib.get();
    device->load_library(std::move(lib));
    device->load_current_profile();
    device->apply_profile_to_page();
    devices_.push_back(std::move(device));
    return *devices_.back();
  }

  std::filesystem::path root_;
  FakePage page_;
  RecordingConfLib* lib_ = nullptr;
  std::vector<std::unique_ptr<CVornixRI6533Device>> devices_;
};

}  // namespace zova::models::test

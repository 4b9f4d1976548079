/*
 * Setters store what the device shows in public maps keyed by control name, and getters read the
 * same maps, so a test can check what the device wrote or fill in beforehand what it will read.
 * Posted tasks take another path: they wait in a queue until the test calls run_posted, which runs
 * them on the calling thread. The mutex covers that queue alone, so the maps and lists must not be
 * read while another thread may still be changing them.
 */
#pragma once
// A page without a display for the mouse tests: it keeps what the device shows on named controls
// and queues the tasks the device posts to the user-interface thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_page.h"

namespace zova::test {

class MouseTestPage : public IDevicePage {
 public:
  bool select_panel_buttons(std::vector<Button>& buttons) override {
    buttons.clear();
    return false;
  }
  void set_button_colour(int, uint8_t, uint8_t, uint8_t, uint8_t) override {}
  bool button_preview_visible(int) const override { return false; }
  int find_tab_layout(std::string_view) override { return -1; }
  void select_tab_page(int, int) override {}
  // No timer runs here. The test sees the id and must itself call whatever the timer would have
  // triggered.
  void start_tab_timer(int timer_id, int) override { timers.push_back(timer_id); }
  void wake_light_publisher() override {}
  void show_power_layout(bool) override {}
  void post_window_message(uint32_t message, uintptr_t wparam, intptr_t) override {
    messages.emplace_back(message, wparam);
  }
  void post_to_ui(std::function<void()> task) override {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    posted_.notify_all();
  }
  // Waits up to `timeout` for a posted task and runs every queued one; false when none came.
  bool run_posted(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
    // The queue is swapped into a local list and run after the lock is released. A task that posts
    // another task would otherwise lock the same non-recursive mutex twice, and its new task now
    // waits for the next call.
    std::deque<std::function<void()>> tasks;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The predicate returns at once when a task was queued before the call, and it ignores
      // spurious wake-ups.
      if (!posted_.wait_for(lock, timeout, [this] { return !tasks_.empty(); })) return false;
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
    return true;
  }

  void show_key_labels(const std::vector<KeySlot>& slots,
                       const std::vector<std::string>&) override {
    labelled_slots = slots;
    // Counts refreshes, so a test can tell a repeated one with equal slots from none at all.
    ++label_refreshes;
  }
  void set_slider(std::string_view name, int value) override { sliders[std::string(name)] = value; }
  int slider_value(std::string_view name) const override {
    auto it = sliders.find(std::string(name));
    // A slider never set reads -1, which keeps it apart from one set to 0.
    return it == sliders.end() ? -1 : it->second;
  }
  void set_option(std::string_view name, bool selected) override {
    options[std::string(name)] = selected;
  }
  bool option_selected(std::string_view name) const override {
    auto it = options.find(std::string(name));
    return it != options.end() && it->second;
  }
  void set_edit_text(std::string_view name, std::string_view text) override {
    edits[std::string(name)] = std::string(text);
  }
  std::string edit_text(std::string_view name) const override {
    auto it = edits.find(std::string(name));
    return it == edits.end() ? std::string() : it->second;
  }
  void set_control_enabled(std::string_view name, bool enabled) override {
    enabled_[std::string(name)] = enabled;
  }
  // Controls never disabled count as enabled.
  bool enabled(const std::string& name) const {
    auto it = enabled_.find(name);
    return it == enabled_.end() || it->second;
  }
  void set_control_visible(std::string_view name, bool visible) override {
    visible_[std::string(name)] = visible;
  }
  void set_range(std::string_view name, int minimum, int maximum) override {
    ranges[std::string(name)] = {minimum, maximum};
  }
  void set_slider_thumb(std::string_view name, std::string_view image) override {
    thumbs[std::string(name)] = std::string(image);
  }
  void set_control_colour(std::string_view name, uint8_t r, uint8_t g, uint8_t b) override {
    colours[std::string(name)] = {r, g, b};
  }
  int tab_page_count(std::string_view name) const override {
    // A test can set settings_pages to 0 to make this layout look absent, and named_tab_page then
    // gives -1.
    return name == "mouse_device_seting_layout" ? settings_pages : 0;
  }
  // A tab layout nobody switched yet shows its first page.
  int named_tab_page(std::string_view name) const override {
    if (tab_page_count(name) == 0) return -1;
    auto it = tab_pages.find(std::string(name));
    return it == tab_pages.end() ? 0 : it->second;
  }
  void select_named_tab_page(std::string_view name, int page) override {
    // The page is stored without a check against the page count, so a test sees exactly what was
    // asked for.
    tab_pages[std::string(name)] = page;
  }
  void show_power_status(const std::vector<uint8_t>& block) override { power = block; }

  std::map<std::string, int> sliders;
  std::map<std::string, bool> options;
  std::map<std::string, std::string> edits;
  std::map<std::string, std::pair<int, int>> ranges;
  std::map<std::string, std::string> thumbs;
  std::map<std::string, std::vector<int>> colours;
  std::map<std::string, int> tab_pages;
  // Read directly by tests, so a control whose visibility was never set has no entry here.
  std::map<std::string, bool> visible_;
  std::vector<std::pair<uint32_t, uintptr_t>> messages;
  std::vector<int> timers;
  std::vector<uint8_t> power;
  std::vector<KeySlot> labelled_slots;
  int label_refreshes = 0;
  int settings_pages = 3;

 private:
  std::map<std::string, bool> enabled_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace zova::test

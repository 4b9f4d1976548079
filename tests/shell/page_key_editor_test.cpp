// The key editor on the keyboard and mouse pages of the real main window, driving a device that
// keeps its key slots in memory: what a key click shows, what each edit stores under the key,
// key capture through the hook's message, the labels, and writing to the device.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "input/device_hook.h"
#include "input/key_set_control_ui.h"
#include "input/key_tables.h"
#include "input/keyboard_keys.h"
#include "shell/device_option.h"
#include "shell/device_page_ui.h"
#include "shell/main_wnd_fixture.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "widgets/key_button.h"

namespace zova::shell {
namespace {

KeySlot slot_of(std::uint32_t current, std::uint32_t factory) {
  return {KeyActionRecord::from_assignment(0, current),
          KeyActionRecord::from_assignment(0, factory)};
}

// A device with key slots in memory that counts what the page asks of it.
class FakeKeyDevice : public CVornixUSBDevice {
 public:
  std::vector<KeySlot> slots_ = std::vector<KeySlot>(16, slot_of(0x200004, 0x200004));
  std::vector<std::pair<int, KeySlot>> assigned;
  std::vector<std::string> macros = {"walk", "run"};
  int downloads = 0;
  int writes = 0;
  int saves = 0;
  int download_result = 0;

  KeySlot key_slot(int key) const override {
    return key >= 0 && key < static_cast<int>(slots_.size()) ? slots_[static_cast<size_t>(key)]
                                                             : KeySlot{};
  }
  void assign_key(int key, const KeySlot& slot) override {
    slots_[static_cast<size_t>(key)] = slot;
    assigned.emplace_back(key, slot);
    if (page()) page()->show_key_labels(slots_, macros);
  }
  std::vector<int> list_used_macros() override { return {0}; }
  int download_macros(const std::vector<int>&) override {
    ++downloads;
    return download_result;
  }
  int write_current_key_map(int) override {
    ++writes;
    return 0;
  }
  void save_profile() override { ++saves; }
};

class PageKeyEditorTest : public MainWndFixture {
 protected:
  void SetUp() override {
    Prepare([](int kind) -> std::unique_ptr<CVornixUSBDevice> {
      if (kind == kDeviceKeyboard || kind == kDeviceMouse) return std::make_unique<FakeKeyDevice>();
      return nullptr;
    });
    Start();
  }
  CDevicePageUI* Page(int kind) const {
    for (CDeviceOptionUI* tab : window_->tabs()) {
      if (tab->page() && tab->page()->kind() == kind) return tab->page();
    }
    return nullptr;
  }
  FakeKeyDevice& Device(int kind) const {
    return *static_cast<FakeKeyDevice*>(Page(kind)->device());
  }
  template <typename T = QWidget>
  T* Control(int kind, const char* name) const {
    return Page(kind)->findChild<T*>(QString::fromLatin1(name));
  }
  void Notify(int kind, const char* name, const char* type, std::intptr_t w_param = 0) {
    QWidget* control = Control(kind, name);
    ASSERT_NE(control, nullptr) << name;
    window_->SendNotify(control, QString::fromLatin1(type), w_param);
  }
  // Opens the key view and clicks key `key` of the picture.
  void ChooseKey(int kind, int key) {
    Page(kind)->device()->switch_view(2);
    const std::string name = "key_" + std::to_string(key);
    Notify(kind, name.c_str(), "click");
  }
  // Picks the function row of `page` as the user would.
  void ChoosePage(int kind, int page) {
    auto* editor = Page(kind)->key_editor();
    Control<QComboBox>(kind, "keyset_function_combo")->setCurrentIndex(editor->RowOfPage(page));
    Notify(kind, "keyset_function_combo", "itemselect");
  }
  QString Edit(int kind, const char* name) const { return Control<QLineEdit>(kind, name)->text(); }
  static QString Text(const char* key) {
    return ui::CResourceManager::Instance().Text(QString::fromLatin1(key));
  }
};

TEST_F(PageKeyEditorTest, KeyboardOffersNoDpiOrGunPage) {
  for (int kind : {kDeviceKeyboard, kDeviceMouse}) {
    SCOPED_TRACE(kind);
    auto* combo = Control<QComboBox>(kind, "keyset_function_combo");
    ASSERT_NE(combo, nullptr);
    auto* view = qobject_cast<QListView*>(combo->view());
    auto* editor = Page(kind)->key_editor();
    const bool keyboard = kind == kDeviceKeyboard;
    EXPECT_EQ(view->isRowHidden(editor->RowOfPage(4)), keyboard);
    EXPECT_EQ(view->isRowHidden(editor->RowOfPage(10)), keyboard);
    EXPECT_FALSE(view->isRowHidden(editor->RowOfPage(6)));
  }
}

// Only the page of the chosen function asks for room: a short page never takes the width of the
// widest one, so the editor fits its panel without a horizontal scroll bar.
TEST_F(PageKeyEditorTest, EditorFitsItsPanel) {
  demo_->apply("+keyboard");
  ASSERT_TRUE(wait_until(
      [&] { return window_->select_kind(DemoControl::shown_kind_row("show-keyboard")); }, 5000));
  Page(kDeviceKeyboard)->device()->switch_view(2);
  auto* scroll = Control<QScrollArea>(kDeviceKeyboard, "keyset_control_scroll");
  ASSERT_NE(scroll, nullptr);
  ASSERT_TRUE(wait_until([&] { return scroll->isVisible(); }, 5000));
  pump(100);
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
}

TEST_F(PageKeyEditorTest, KeyClickShowsItsRecordAndEditsStoreUnderIt) {
  const int kind = kDeviceMouse;
  Device(kind).slots_[3] = slot_of(0x1235FD, 0x100100);
  ChooseKey(kind, 3);
  EXPECT_EQ(Page(kind)->device()->selected_key(), 3);
  EXPECT_EQ(Page(kind)->key_editor()->CurrentPage(), 3);
  EXPECT_EQ(Edit(kind, "keyset_mousewheel_delay_edit"), "3");
  EXPECT_EQ(Edit(kind, "keyset_mousewheel_speed_edit"), "5");
  EXPECT_EQ(Edit(kind, "keyset_mousewheel_num_edit"), "3");
  EXPECT_EQ(Control<QComboBox>(kind, "keyset_mousewheel_combo")->currentIndex(), 1);

  // Rapid fire: chosen with the reset values, then an interval below 10.
  ChoosePage(kind, 5);
  ASSERT_FALSE(Device(kind).assigned.empty());
  EXPECT_EQ(Device(kind).assigned.back().first, 3);
  EXPECT_EQ(Device(kind).assigned.back().second.current.assignment(), 0x143202);
  Control<QLineEdit>(kind, "keyset_mousefire_interval_edit")->setText("7");
  Notify(kind, "keyset_mousefire_interval_edit", "killfocus");
  EXPECT_EQ(Device(kind).slots_[3].current.assignment(), 0x140A02);
  EXPECT_EQ(Device(kind).slots_[3].factory.assignment(), 0x100100);
  EXPECT_EQ(Edit(kind, "keyset_mousefire_interval_edit"), "10");

  // Cancel shows the stored record again and disables the actions.
  Control<QLineEdit>(kind, "keyset_mousefire_num_edit")->setText("9");
  Notify(kind, "key_butt_keycancel", "click");
  EXPECT_EQ(Edit(kind, "keyset_mousefire_num_edit"), "2");
  EXPECT_FALSE(Control(kind, "key_butt_keysave")->isEnabled());

  // A macro with the play-mode list handled by the key editor.
  ChoosePage(kind, 9);
  Control<QComboBox>(kind, "keyset_macro_combo")->setCurrentIndex(1);
  Control<QComboBox>(kind, "keyset_macro_over_combo")->setCurrentIndex(4);
  Notify(kind, "keyset_macro_over_combo", "itemselect");
  EXPECT_FALSE(Control(kind, "keyset_macro_cycle_layout")->isHidden());
  EXPECT_EQ(Device(kind).slots_[3].current.assignment(), 0x710101);
  EXPECT_TRUE(Control(kind, "key_butt_keysave")->isEnabled());
}

TEST_F(PageKeyEditorTest, ClicksOutsideTheKeyViewChooseNoKey) {
  const int kind = kDeviceKeyboard;
  Page(kind)->device()->switch_view(1);  // the light view
  Notify(kind, "key_4", "click");
  EXPECT_NE(Page(kind)->device()->selected_key(), 4);
  EXPECT_TRUE(Device(kind).assigned.empty());
}

TEST_F(PageKeyEditorTest, CaptureOfRightShiftSavesShiftAndReleasesRepeatNothing) {
  const int kind = kDeviceKeyboard;
  // The hook's messages go to the page of the selected tab.
  for (size_t i = 0; i < window_->tabs().size(); ++i) {
    if (window_->tabs()[i]->page() == Page(kind))
      window_->show_tab(static_cast<int>(i), true, true);
  }
  ASSERT_EQ(window_->tabs()[static_cast<size_t>(window_->selected_tab())]->page(), Page(kind));
  ChooseKey(kind, 2);
  ChoosePage(kind, 6);
  EXPECT_FALSE(Control(kind, "key_fictitious_keyboard")->isHidden());
  const size_t before = Device(kind).assigned.size();

  input::KeyboardRecord shift;
  shift.scan_code = 0x36;
  shift.flags = input::kKeyFlagExtended;
  shift.vk_code = 0xA1;
  window_->SendHookMessage("WM_HOOK_KEY_SINGLEKEY_MSG", input::kMsgKeyDown,
                           reinterpret_cast<std::intptr_t>(&shift));
  ASSERT_EQ(Device(kind).assigned.size(), before + 1);
  EXPECT_EQ(Device(kind).slots_[2].current.assignment(), 0x200200);
  EXPECT_TRUE(Control<QAbstractButton>(kind, "key_ComBox_check_2")->isChecked());
  window_->SendHookMessage("WM_HOOK_KEY_SINGLEKEY_MSG", input::kMsgKeyUp,
                           reinterpret_cast<std::intptr_t>(&shift));
  EXPECT_EQ(Device(kind).assigned.size(), before + 1);

  input::KeyboardRecord a;
  a.scan_code = 0x1E;
  window_->SendHookMessage("WM_HOOK_KEY_SINGLEKEY_MSG", input::kMsgKeyDown,
                           reinterpret_cast<std::intptr_t>(&a));
  EXPECT_EQ(Device(kind).slots_[2].current.assignment(), 0x200204);
  EXPECT_EQ(Edit(kind, "keyset_keyboard_text_edit"), Text("keyboard_key_A"));
}

TEST_F(PageKeyEditorTest, LabelsFollowTheSlots) {
  const int kind = kDeviceKeyboard;
  FakeKeyDevice& device = Device(kind);
  // What key 5 shows in the layout, before any label.
  const QString layout_text = ui::GetText(Control(kind, "key_5"));
  ASSERT_FALSE(layout_text.isEmpty());
  device.slots_[0] = slot_of(0x200104, 0x200004);
  device.slots_[1] = slot_of(0xA01B00, 0x200004);
  device.slots_[2] = slot_of(0x000000, 0x200004);
  device.slots_[3] = slot_of(0x700100, 0x200004);
  Page(kind)->show_key_labels(device.slots_, device.macros);
  EXPECT_EQ(ui::GetText(Control(kind, "key_0")),
            Text("keyboard_key_LCtrl") + "+" + Text("keyboard_key_A"));
  EXPECT_EQ(ui::GetText(Control(kind, "key_1")), Text("keyboard_key_GM"));
  EXPECT_EQ(ui::GetText(Control(kind, "key_2")), Text("com_key_nothing"));
  EXPECT_EQ(ui::GetText(Control(kind, "key_3")), "run");
  // Keys that left their factory function are marked; a key on its factory function is not.
  auto* changed = Control<widgets::CDeviceKeyButtonUI>(kind, "key_0");
  auto* factory = Control<widgets::CDeviceKeyButtonUI>(kind, "key_4");
  ASSERT_TRUE(changed && factory);
  EXPECT_TRUE(changed->GetKeySetImageFlag());
  EXPECT_FALSE(factory->GetKeySetImageFlag());
  device.slots_[0] = slot_of(0x200004, 0x200004);
  Page(kind)->show_key_labels(device.slots_, device.macros);
  EXPECT_FALSE(changed->GetKeySetImageFlag());
  // A record whose lookup fails clears the label back to the layout's text.
  device.slots_[5] = slot_of(0x30FFFF, 0x200004);
  Page(kind)->show_key_labels(device.slots_, device.macros);
  EXPECT_EQ(ui::GetText(Control(kind, "key_5")), layout_text);
  device.slots_[5] = slot_of(0x400200, 0x200004);
  Page(kind)->show_key_labels(device.slots_, device.macros);
  EXPECT_EQ(ui::GetText(Control(kind, "key_5")), Text("system_sleep"));
  device.slots_[5] = slot_of(0x30FFFF, 0x200004);
  Page(kind)->show_key_labels(device.slots_, device.macros);
  EXPECT_EQ(ui::GetText(Control(kind, "key_5")), layout_text);
  // The editor's macro list follows the names.
  EXPECT_EQ(Control<QComboBox>(kind, "keyset_macro_combo")->count(), 2);
}

TEST_F(PageKeyEditorTest, WritingToTheDeviceAndItsResults) {
  const int kind = kDeviceKeyboard;
  FakeKeyDevice& device = Device(kind);
  std::vector<QString> messages;
  Page(kind)->set_message_box([&](const QString& text, bool, int) {
    messages.push_back(text);
    return 1;
  });
  struct Case {
    int result;
    int writes;
    const char* message;
  };
  const Case cases[] = {{0, 1, nullptr}, {-1, 1, "message_text_7"}, {14, 0, "message_text_16"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    messages.clear();
    device.download_result = c.result;
    const int downloads = device.downloads, writes = device.writes, saves = device.saves;
    Notify(kind, "key_butt_prosave", "click");
    EXPECT_EQ(device.downloads, downloads + 1);
    EXPECT_EQ(device.writes, writes + c.writes);
    EXPECT_EQ(device.saves, saves + c.writes);
    if (!c.message) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      // The plain message goes by its key; the failure's text is formatted with the result.
      QString expected = QString::fromLatin1(c.message);
      if (c.result > 0) expected = Text(c.message).replace("%d", QString::number(c.result));
      EXPECT_EQ(messages[0], expected);
    }
  }
  // The keyboard's default button stores the factory record and writes at once.
  device.download_result = 0;
  device.slots_[6] = slot_of(0x30CD00, 0x200029);
  ChooseKey(kind, 6);
  const int writes = device.writes;
  Notify(kind, "key_butt_keydefalut", "click");
  EXPECT_EQ(device.slots_[6].current.assignment(), 0x200029);
  EXPECT_EQ(device.writes, writes + 1);
}

// The item role in which the controls keep the language key of a list item.
constexpr int kItemKeyRole = Qt::UserRole + 100;

TEST_F(PageKeyEditorTest, EveryNameKeyHasATextInBothLanguages) {
  std::vector<std::string> keys;
  for (int row = 0; row < input::kKeyboardKeyRows; ++row)
    keys.push_back(input::keyboard_key_name(row));
  for (auto table : {input::mouse_button_rows(), input::dpi_action_rows(), input::system_rows(),
                     input::media_rows(), input::shortcut_rows(), input::shortcut_function_rows(),
                     input::special_function_rows()}) {
    for (const input::CodeRow& row : table) keys.emplace_back(row.name_key);
  }
  for (const char* name : input::gun_names()) keys.emplace_back(name);
  for (const char* key : {"mouse_key_left_Swing", "mouse_key_right_Swing", "mouse_key_up_Swing",
                          "mouse_key_down_Swing", "mouse_key_fire_key"})
    keys.emplace_back(key);
  // The editor's own lists.
  for (int kind : {kDeviceKeyboard, kDeviceMouse}) {
    for (auto* combo : Page(kind)->key_editor()->findChildren<QComboBox*>()) {
      if (combo->objectName() == QLatin1String("keyset_macro_combo")) continue;
      for (int row = 0; row < combo->count(); ++row)
        keys.push_back(combo->itemData(row, kItemKeyRole).toString().toStdString());
    }
  }
  auto& res = ui::CResourceManager::Instance();
  for (const char* language : {"lan_cn.xml", "lan_en.xml"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(res.LoadLanguage(QString::fromLatin1(language)));
    for (const std::string& key : keys) {
      EXPECT_TRUE(res.HasText(QString::fromStdString(key))) << key;
    }
  }
}

}  // namespace
}  // namespace zova::shell

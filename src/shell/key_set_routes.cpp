// The device page's part of key assignment: the key editor's events, the key chosen on the
// device picture, key capture, and the labels of the keys.

#include <QString>

#include "input/device_hook.h"
#include "input/key_labels.h"
#include "input/key_set_control_ui.h"
#include "platform/name_compare.h"
#include "shell/device_page_ui.h"
#include "shell/routing/shell_routing.h"
#include "ui/notify.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "widgets/key_button.h"

namespace zova::shell {
namespace {

constexpr const char* kKeyPrefix = "key_";
constexpr const char* kModifierPrefix = "key_ComBox_check_";

bool named(const RouteEvent& ev, const char* name) {
  return ev.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Handed to label_text as its lookup, so a name key becomes text through the resource manager.
std::string name_text(const std::string& name_key) {
  return ui::CResourceManager::Instance().Text(QString::fromStdString(name_key)).toStdString();
}

}  // namespace

// Searched among the page's descendants on each call instead of being cached. The result is null
// when the page holds no editor, so callers have to check it.
input::CKeySetControlUI* CDevicePageUI::key_editor() const {
  return findChild<input::CKeySetControlUI*>();
}

void CDevicePageUI::init_key_editor() {
  input::CKeySetControlUI* editor = key_editor();
  if (!editor) return;
  editor->BindControls();
  editor->SetDeviceType(kind_);
}

// Edits from the controls and from key capture both end here. Writing to the device is a separate
// step, write_keys, which key_butt_prosave starts, and key_butt_keydefalut too on a keyboard.
void CDevicePageUI::save_key(const KeySlot& slot) {
  const int key = device_->selected_key();
  if (key < 0) return;  // no key chosen yet: nothing to store it under
  device_->assign_key(key, slot);
  if (input::CKeySetControlUI* editor = key_editor()) editor->EnableActions(true);
}

void CDevicePageUI::write_keys() {
  // The macros go first: if their download fails, neither the key map is written nor the profile
  // saved.
  if (!download_used_macros()) return;
  device_->write_current_key_map(0);
  device_->save_profile();
}

// Branches that return have done all their work. The others fall through to the last line, which
// builds a record from the editor's controls and saves it. Item selections get there whichever
// control sent them; the two named combos only need an extra editor update first.
void CDevicePageUI::route_key_event(const RouteEvent& ev) {
  input::CKeySetControlUI* editor = key_editor();
  if (!editor) return;
  const QString& type = ev.type;
  if (type == QLatin1String(ui::kNotifyItemSelect)) {
    if (named(ev, "keyset_function_combo")) editor->FunctionSelected();
    if (named(ev, "keyset_macro_over_combo")) editor->PlayModeSelected();
  } else if (type == QLatin1String("killfocus")) {
    // Leaving the key text ends key capture (the main window's part); it saves nothing.
    if (named(ev, "keyset_keyboard_text_edit")) return;
  } else if (type == QLatin1String(ui::kNotifySelectChanged)) {
    const auto n = ParseFamilyIndex(ev.name.toStdString(), kModifierPrefix);
    // A wParam of 0 is ignored, so only the nonzero notification of a modifier choice leads to a
    // save.
    if (!n || ev.wParam == 0) return;
    editor->SelectModifierChoice(*n);
  } else if (named(ev, "key_butt_keycancel")) {
    editor->ShowCurrent();
    editor->EnableActions(false);
    return;
  } else if (named(ev, "key_butt_prosave")) {
    write_keys();
    return;
  } else if (named(ev, "key_butt_keydefalut")) {
    editor->ShowDefault();
    // On a keyboard the default is stored and written at once. For other kinds it is only shown,
    // and the enabled actions let the user save it.
    if (kind_ == input::kKeyboardType) {
      save_key(editor->BuildRecord());
      write_keys();
    }
    editor->EnableActions(true);
    return;
  } else if (!named(ev, "key_butt_keysave")) {
    // key_butt_keysave has no branch of its own: it is the one remaining name that passes this
    // test and reaches the save below.
    return;
  }
  save_key(editor->BuildRecord());
}

void CDevicePageUI::route_key_button(const RouteEvent& ev) {
  input::CKeySetControlUI* editor = key_editor();
  // The key view: the editor's function page is the one the page's tabs show.
  if (!editor || ev.index < 0 || !editor->isVisibleTo(this)) return;
  // save_key stores under the device's selected key, so the selection has to change together with
  // the slot shown in the editor. Otherwise the next edit would land on the previous key.
  device_->select_key(ev.index);
  editor->SetSlot(device_->key_slot(ev.index));
}

void CDevicePageUI::route_key_capture(std::uint32_t message, const input::KeyboardRecord& record) {
  input::CKeySetControlUI* editor = key_editor();
  if (!editor) return;
  if (const std::optional<KeySlot> slot = editor->CaptureKey(message, record)) save_key(*slot);
}

void CDevicePageUI::show_key_labels(const std::vector<KeySlot>& key_slots,
                                    const std::vector<std::string>& macro_names) {
  label_slots_ = key_slots;
  label_macros_ = macro_names;
  if (input::CKeySetControlUI* editor = key_editor();
      editor && editor->macro_names() != macro_names) {
    editor->FillMacroList(macro_names);
  }
  // These are the buttons' texts before any label is written below, kept as the fallback for an
  // empty label. They are read again only when the number of buttons changes; reading them on each
  // call would pick up labels set earlier.
  if (layout_labels_.size() != buttons_.size()) {
    layout_labels_.clear();
    for (const auto& button : buttons_) layout_labels_.push_back(ui::GetTextKey(button.data()));
  }
  for (size_t id = 0; id < buttons_.size(); ++id) {
    widgets::CDeviceKeyButtonUI* button = buttons_[id].data();
    if (!button) continue;
    const auto key = ParseFamilyIndex(button->objectName().toStdString(), kKeyPrefix);
    // The slot comes from the number in the button's name, not from its position in buttons_:
    // key_12 takes slot 12. Buttons without such a number, or with one past the end of key_slots,
    // are skipped.
    if (!key || static_cast<size_t>(*key) >= key_slots.size()) continue;
    const KeySlot& slot = key_slots[static_cast<size_t>(*key)];
    // A key that no longer does its factory function is marked on the picture.
    button->SetKeySetImageFlag(!slot.current.same_function(slot.factory));
    const input::KeyLabel label = input::key_label(slot.current, kind_, macro_names);
    // kKeep leaves text and tooltip alone, but the changed-key mark above has already been
    // updated.
    if (label.kind == input::KeyLabel::Kind::kKeep) continue;
    const std::string text = input::label_text(label, name_text);
    // An empty text brings back the layout's own label and clears the tooltip.
    const QString shown = text.empty() ? layout_labels_[id] : QString::fromStdString(text);
    ui::SetText(button, shown);
    ui::SetToolTip(button, text.empty() ? QString() : shown);
  }
}

}  // namespace zova::shell

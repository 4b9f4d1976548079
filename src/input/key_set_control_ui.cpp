/*
 * Keeps the key editor's widgets and one KeySlot in step with the rule functions of
 * key_editor_rules.h. The operations that apply those rules copy the widgets into a KeyEditorView,
 * let a rule function work on the copy and write it back, so the rules never touch a widget.
 * BindControls must run first, because it finds the widgets and fills the lists. SetSlot then
 * supplies the slot that ShowRecord displays and that BuildRecord and CaptureKey update. Writing
 * back does not change the selected page, so ShowRecord switches the function list and the tab
 * itself.
 */
#include "input/key_set_control_ui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QStackedWidget>

#include "input/key_labels.h"
#include "input/key_tables.h"
#include "ui/builder.h"
#include "ui/controls.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace zova::input {
namespace {

constexpr int kMacroRowHeight = 30;
// The first index is 0 for tilt and 1 for wheel; the second is the direction row held in
// KeyEditorView, so the order within a pair carries meaning.
constexpr const char* kDirectionKeys[2][2] = {{"keyset_left_text", "keyset_right_text"},
                                              {"keyset_up_text", "keyset_down_text"}};

std::string name_text(const std::string& name_key) {
  return ui::CResourceManager::Instance().Text(QString::fromStdString(name_key)).toStdString();
}

// Rows are added in table order, so a list's row number is also the index into its code table.
void fill(QComboBox* combo, std::span<const CodeRow> rows) {
  for (const CodeRow& row : rows) ui::AddItem(combo, QString::fromLatin1(row.name_key));
}

// Selects a row without telling anyone; a row outside the list selects none.
void select_row(QComboBox* combo, int row) {
  if (!combo) return;
  if (row >= 0 && row < combo->count()) {
    ui::SelectItem(combo, row, false);
    return;
  }
  // Clearing the selection would emit the combo's change signals, so they are blocked for this
  // call.
  const QSignalBlocker quiet(combo);
  combo->setCurrentIndex(-1);
}

// A missing combo reads the same as one with nothing selected: -1.
int row_of(const QComboBox* combo) {
  return combo ? combo->currentIndex() : -1;
}

std::string text_of(const QLineEdit* edit) {
  return edit ? edit->text().toStdString() : std::string();
}

// An equal text is not set again, because QLineEdit::setText moves the cursor to the end and drops
// the undo history even when nothing changes.
void set_text(QLineEdit* edit, const std::string& text) {
  const QString value = QString::fromStdString(text);
  if (!edit || edit->text() == value) return;
  const QSignalBlocker quiet(edit);
  edit->setText(value);
}

void set_shown(QWidget* control, bool shown) {
  if (control) control->setVisible(shown);
}

// Tests the widget's own hidden flag. isVisible() would also be false while a parent is hidden,
// and WriteView would then hide the control for good.
bool is_shown(const QWidget* control) {
  return control && !control->isHidden();
}

}  // namespace

CKeySetControlUI::CKeySetControlUI(QWidget* parent) : QWidget(parent) {}

CKeySetControlUI::~CKeySetControlUI() = default;

QWidget* CKeySetControlUI::Find(const char* name) const {
  return ui::WindowImplBase::FindSubControlByName(const_cast<CKeySetControlUI*>(this),
                                                  QString::fromLatin1(name));
}

void CKeySetControlUI::BindControls() {
  auto combo = [this](const char* name) { return qobject_cast<QComboBox*>(Find(name)); };
  auto edit = [this](const char* name) { return qobject_cast<QLineEdit*>(Find(name)); };
  layout_ = Find("keyset_layout");
  tabs_ = Find("function_switch_tablayout");
  ui::SizeToShownPage(qobject_cast<QStackedWidget*>(tabs_));
  keyboard_button_ = Find("key_fictitious_keyboard");
  cycle_layout_ = Find("keyset_macro_cycle_layout");
  function_ = combo("keyset_function_combo");
  mouse_button_ = combo("keyset_mousekey_combo");
  tilt_direction_ = combo("keyset_mouseswing_combo");
  wheel_direction_ = combo("keyset_mousewheel_combo");
  dpi_ = combo("keyset_mousedpi_combo");
  media_ = combo("keyset_media_combo");
  system_ = combo("keyset_system_combo");
  macro_ = combo("keyset_macro_combo");
  play_mode_ = combo("keyset_macro_over_combo");
  gun_ = combo("keyset_gunkey_combo");
  shortcut_ = combo("keyset_combokey_combo");
  tilt_delay_ = edit("keyset_mouseswing_delay_edit");
  tilt_speed_ = edit("keyset_mouseswing_speed_edit");
  tilt_count_ = edit("keyset_mouseswing_num_edit");
  wheel_delay_ = edit("keyset_mousewheel_delay_edit");
  wheel_speed_ = edit("keyset_mousewheel_speed_edit");
  wheel_count_ = edit("keyset_mousewheel_num_edit");
  fire_interval_ = edit("keyset_mousefire_interval_edit");
  fire_count_ = edit("keyset_mousefire_num_edit");
  key_text_ = edit("keyset_keyboard_text_edit");
  macro_cycle_ = edit("keyset_macro_cycle_edit");
  // The number ending each control name is the modifier choice itself, so key_ComBox_check_2 is
  // Shift.
  for (int i = 0; i < kModifierChoices; ++i) {
    const std::string name = "key_ComBox_check_" + std::to_string(i);
    modifiers_[static_cast<size_t>(i)] = qobject_cast<QAbstractButton*>(Find(name.c_str()));
  }
  actions_ = {Find("key_butt_keysave"), Find("key_butt_keycancel"), Find("key_butt_prosave")};

  // An already filled function list means all the lists were filled before; a second call then
  // only finds the controls again and resets them.
  if (function_ && function_->count() == 0) {
    // Each row carries its page number as user data, which PageOfRow reads back, so the other code
    // need not assume that row and page are equal.
    for (int page = 0; page < kPageCount; ++page) {
      ui::AddItem(function_, QStringLiteral("keyset_function_%1_text").arg(page),
                  QString::number(page));
    }
    fill(mouse_button_, mouse_button_rows());
    fill(dpi_, dpi_action_rows());
    fill(media_, media_rows());
    fill(system_, system_rows());
    fill(shortcut_, shortcut_rows());
    for (const char* name : gun_names()) ui::AddItem(gun_, QString::fromLatin1(name));
    for (const char* name : kDirectionKeys[0])
      ui::AddItem(tilt_direction_, QString::fromLatin1(name));
    for (const char* name : kDirectionKeys[1])
      ui::AddItem(wheel_direction_, QString::fromLatin1(name));
    // The bound is inclusive: modes 0 to 4 make five rows, the last being the repeating one.
    for (int mode = 0; mode <= kMacroRepeatRow; ++mode)
      ui::AddItem(play_mode_, QStringLiteral("keyset_play_mode_%1_text").arg(mode));
  }
  // Has to follow the filling, since select_row selects nothing when the wanted row does not exist
  // yet.
  ResetPageValues();
  select_row(function_, RowOfPage(kPageDefault));
  ui::SelectItem(tabs_, kPageDefault, false);
  set_shown(keyboard_button_, false);
  set_shown(cycle_layout_, false);
}

void CKeySetControlUI::SetDeviceType(int type) {
  device_type_ = type;
  auto* view = function_ ? qobject_cast<QListView*>(function_->view()) : nullptr;
  if (!view) return;
  // Rows are hidden and not removed, so row numbers stay the same for both device types and
  // RowOfPage still finds a hidden page. Any type other than keyboard shows all rows again.
  for (int row = 0; row < function_->count(); ++row) {
    const int page = PageOfRow(row);
    view->setRowHidden(row, type == kKeyboardType && (page == kPageDpi || page == kPageGun));
  }
}

void CKeySetControlUI::FillMacroList(const std::vector<std::string>& names) {
  if (!macro_) return;
  // Clearing and refilling would otherwise report selection changes that no user made.
  const QSignalBlocker quiet(macro_);
  macro_->clear();
  for (const std::string& name : names) {
    macro_->addItem(QString::fromStdString(name));
    macro_->setItemData(macro_->count() - 1, QSize(0, kMacroRowHeight), Qt::SizeHintRole);
  }
  // Qt selects the first item added to an empty combo, so the selection is taken back here.
  macro_->setCurrentIndex(-1);
}

std::vector<std::string> CKeySetControlUI::macro_names() const {
  std::vector<std::string> names;
  for (int row = 0; macro_ && row < macro_->count(); ++row)
    names.push_back(macro_->itemText(row).toStdString());
  return names;
}

void CKeySetControlUI::SetSlot(const KeySlot& slot) {
  slot_ = slot;
  ShowRecord(slot_.current);
}

// Shows the factory record without making it the current one; slot_.current changes here only if
// show_record had to alter the record. A later BuildRecord picks up what is shown.
void CKeySetControlUI::ShowDefault() {
  ShowRecord(slot_.factory);
}

void CKeySetControlUI::ShowCurrent() {
  ShowRecord(slot_.current);
}

void CKeySetControlUI::ShowRecord(const KeyActionRecord& record) {
  // Starts from the present controls so that values the record says nothing about survive the
  // write back.
  KeyEditorView view = ReadView();
  const KeyActionRecord shown = show_record(view, record, slot_, name_text);
  // A keyboard record naming no known key loses its parameters in the editor.
  if (!shown.same_function(record)) slot_.current = shown;
  // A record without a page, or whose page is not in the list, gives -1. The editor area is then
  // hidden, and the function list and tab stay where they were.
  const int row = view.page >= 0 ? RowOfPage(view.page) : -1;
  view.editor_shown = row >= 0;
  if (row >= 0) {
    select_row(function_, row);
    ui::SelectItem(tabs_, view.page, false);
  }
  WriteView(view);
}

KeySlot CKeySetControlUI::BuildRecord() {
  KeyEditorView view = ReadView();
  // The result becomes the start of the next build, which keeps the key index and extra byte.
  slot_.current = build_record(view, slot_);
  // Needed because build_record may raise an interval that is too low, and the edit must show the
  // value really used.
  WriteView(view);
  return slot_;
}

void CKeySetControlUI::ResetPageValues() {
  KeyEditorView view = ReadView();
  reset_page_values(view);
  WriteView(view);
}

void CKeySetControlUI::SelectModifierChoice(int n) {
  // Clearing all options first keeps the choice single; -1 or any number outside 0 to 4 leaves
  // none selected.
  for (QAbstractButton* option : modifiers_) ui::SetSelected(option, false, false);
  if (n >= 0 && n < kModifierChoices)
    ui::SetSelected(modifiers_[static_cast<size_t>(n)], true, false);
}

int CKeySetControlUI::SelectedModifierChoice() const {
  for (int i = 0; i < kModifierChoices; ++i) {
    if (ui::IsSelected(modifiers_[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

void CKeySetControlUI::SetKeyText(const QString& text) {
  set_text(key_text_, text.toStdString());
}

void CKeySetControlUI::EnableActions(bool enabled) {
  for (QWidget* action : actions_) {
    if (action) action->setEnabled(enabled);
  }
}

// Returns -1 for a row outside the list. The ok flag matters because toInt gives 0 on failure,
// which would pass for kPageDefault.
int CKeySetControlUI::PageOfRow(int row) const {
  if (!function_ || row < 0 || row >= function_->count()) return -1;
  const QString user_data = ui::GetItemData(function_, row).toString();
  bool ok = false;
  const int page = user_data.toInt(&ok);
  return ok ? page : -1;
}

int CKeySetControlUI::RowOfPage(int page) const {
  for (int row = 0; function_ && row < function_->count(); ++row) {
    if (PageOfRow(row) == page) return row;
  }
  return -1;
}

int CKeySetControlUI::CurrentPage() const {
  return PageOfRow(row_of(function_));
}

void CKeySetControlUI::FunctionSelected() {
  const int page = CurrentPage();
  ui::SelectItem(tabs_, page, false);
  // Only the controls are emptied; slot_.current keeps its assignment until a record is built or
  // captured.
  if (page == kPageKeyboard) {
    SetKeyText(QString());
    SelectModifierChoice(-1);
  }
  set_shown(keyboard_button_, page == kPageKeyboard);
}

void CKeySetControlUI::PlayModeSelected() {
  set_shown(cycle_layout_, row_of(play_mode_) == kMacroRepeatRow);
}

std::optional<KeySlot> CKeySetControlUI::CaptureKey(std::uint32_t message,
                                                    const KeyboardRecord& record) {
  // The release of a key would only repeat what its press assigned.
  if (message != kMsgKeyDown && message != kMsgSysKeyDown) return std::nullopt;
  KeyEditorView view = ReadView();
  // The extended flag tells apart keys that share a scan code, such as left and right Ctrl.
  const std::optional<KeyActionRecord> built =
      capture_key(view, slot_, record.scan_code, (record.flags & kKeyFlagExtended) != 0, name_text);
  // For a key outside the capture rows, the view is dropped before it is written, so controls and
  // slot stay unchanged.
  if (!built) return std::nullopt;
  WriteView(view);
  slot_.current = *built;
  return slot_;
}

// Missing combos read as -1 and missing edits as empty text, which replace the view's own defaults
// of row 0.
KeyEditorView CKeySetControlUI::ReadView() const {
  KeyEditorView view;
  view.page = CurrentPage();
  view.mouse_button = row_of(mouse_button_);
  view.dpi_action = row_of(dpi_);
  view.media = row_of(media_);
  view.system = row_of(system_);
  view.shortcut = row_of(shortcut_);
  view.gun = row_of(gun_);
  view.tilt_direction = row_of(tilt_direction_);
  view.tilt_delay = text_of(tilt_delay_);
  view.tilt_speed = text_of(tilt_speed_);
  view.tilt_count = text_of(tilt_count_);
  view.wheel_direction = row_of(wheel_direction_);
  view.wheel_delay = text_of(wheel_delay_);
  view.wheel_speed = text_of(wheel_speed_);
  view.wheel_count = text_of(wheel_count_);
  view.fire_interval = text_of(fire_interval_);
  view.fire_count = text_of(fire_count_);
  view.modifier_choice = SelectedModifierChoice();
  view.key_text = text_of(key_text_);
  view.macro = row_of(macro_);
  view.macro_count = macro_ ? macro_->count() : 0;
  view.macro_mode = row_of(play_mode_);
  view.macro_cycle = text_of(macro_cycle_);
  view.editor_shown = is_shown(layout_);
  view.keyboard_button_shown = is_shown(keyboard_button_);
  view.cycle_shown = is_shown(cycle_layout_);
  return view;
}

// Leaves out page and macro_count: ShowRecord selects the page, and the count belongs to the macro
// list. Rows and texts are set without signals, so visibility is written from the view too and
// does not depend on FunctionSelected or PlayModeSelected running.
void CKeySetControlUI::WriteView(const KeyEditorView& view) {
  select_row(mouse_button_, view.mouse_button);
  select_row(dpi_, view.dpi_action);
  select_row(media_, view.media);
  select_row(system_, view.system);
  select_row(shortcut_, view.shortcut);
  select_row(gun_, view.gun);
  select_row(tilt_direction_, view.tilt_direction);
  set_text(tilt_delay_, view.tilt_delay);
  set_text(tilt_speed_, view.tilt_speed);
  set_text(tilt_count_, view.tilt_count);
  select_row(wheel_direction_, view.wheel_direction);
  set_text(wheel_delay_, view.wheel_delay);
  set_text(wheel_speed_, view.wheel_speed);
  set_text(wheel_count_, view.wheel_count);
  set_text(fire_interval_, view.fire_interval);
  set_text(fire_count_, view.fire_count);
  SelectModifierChoice(view.modifier_choice);
  set_text(key_text_, view.key_text);
  select_row(macro_, view.macro);
  select_row(play_mode_, view.macro_mode);
  set_text(macro_cycle_, view.macro_cycle);
  set_shown(layout_, view.editor_shown);
  set_shown(keyboard_button_, view.keyboard_button_shown);
  set_shown(cycle_layout_, view.cycle_shown);
}

// Must run before a layout naming this class is built. The new editor is handed its parent, which
// owns it in the usual Qt way.
void RegisterKeySetControl() {
  ui::CControlFactory::Instance().RegistControl(
      QString::fromLatin1(CKeySetControlUI::kClassName),
      [](QWidget* parent) -> QWidget* { return new CKeySetControlUI(parent); });
}

}  // namespace zova::input

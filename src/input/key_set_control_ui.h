#pragma once
// CKeySetControlUI: the key assignment editor of a keyboard or mouse page. It shows the record
// of the key selected on the device picture on one of its function pages and builds the new
// record from them; the page hands the result to the device. The rules are those of
// key_editor_rules.h: this class only moves values between them and its controls.

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/device_hook.h"
#include "input/key_editor_rules.h"
#include "records/device_records.h"
#include "ui/control.h"

class QComboBox;
class QLineEdit;
class QAbstractButton;

namespace zova::input {

class CKeySetControlUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  static constexpr const char* kClassName = "CKeySetControlUI";
  explicit CKeySetControlUI(QWidget* parent = nullptr);
  ~CKeySetControlUI() override;

  QString GetClass() const override { return QStringLiteral("KeySetControl"); }

  // Finds the editor's controls by name and fills the lists that come from the code tables.
  // Called once, when the device page is built.
  void BindControls();
  // 1 keyboard, 2 mouse. A keyboard has no DPI and no gun key page.
  void SetDeviceType(int type);
  int device_type() const { return device_type_; }
  // The macro list, in macro-list order (a row is a macro index); no row is selected.
  void FillMacroList(const std::vector<std::string>& names);
  std::vector<std::string> macro_names() const;

  // The selected key's slot: kept, and its current record shown.
  void SetSlot(const KeySlot& slot);
  const KeySlot& slot() const { return slot_; }
  void ShowDefault();
  void ShowCurrent();
  // The slot made from the selected page (new current record, same factory record).
  KeySlot BuildRecord();
  void ResetPageValues();

  void SelectModifierChoice(int n);
  int SelectedModifierChoice() const;
  void SetKeyText(const QString& text);
  void EnableActions(bool enabled);

  // Rows of the function list and pages, through the rows' user data; -1 when none.
  int PageOfRow(int row) const;
  int RowOfPage(int page) const;
  int CurrentPage() const;

  // A function row was chosen: its page is shown (the keyboard page starts empty).
  void FunctionSelected();
  // A play mode was chosen: the repeat count is shown for the repeating mode only.
  void PlayModeSelected();
  // A key event of key capture: the slot to save when it is the press of a keyboard key.
  std::optional<KeySlot> CaptureKey(std::uint32_t message, const KeyboardRecord& record);

 private:
  KeyEditorView ReadView() const;
  void WriteView(const KeyEditorView& view);
  void ShowRecord(const KeyActionRecord& record);
  QWidget* Find(const char* name) const;

  int device_type_ = 0;
  KeySlot slot_;
  QWidget* layout_ = nullptr;
  QWidget* tabs_ = nullptr;
  QWidget* keyboard_button_ = nullptr;
  QWidget* cycle_layout_ = nullptr;
  QComboBox* function_ = nullptr;
  QComboBox* mouse_button_ = nullptr;
  QComboBox* tilt_direction_ = nullptr;
  QComboBox* wheel_direction_ = nullptr;
  QComboBox* dpi_ = nullptr;
  QComboBox* media_ = nullptr;
  QComboBox* system_ = nullptr;
  QComboBox* macro_ = nullptr;
  QComboBox* play_mode_ = nullptr;
  QComboBox* gun_ = nullptr;
  QComboBox* shortcut_ = nullptr;
  QLineEdit* tilt_delay_ = nullptr;
  QLineEdit* tilt_speed_ = nullptr;
  QLineEdit* tilt_count_ = nullptr;
  QLineEdit* wheel_delay_ = nullptr;
  QLineEdit* wheel_speed_ = nullptr;
  QLineEdit* wheel_count_ = nullptr;
  QLineEdit* fire_interval_ = nullptr;
  QLineEdit* fire_count_ = nullptr;
  QLineEdit* key_text_ = nullptr;
  QLineEdit* macro_cycle_ = nullptr;
  std::array<QAbstractButton*, kModifierChoices> modifiers_{};
  std::array<QWidget*, 3> actions_{};
};

// Makes the layout builder create the editor for its class name.
void RegisterKeySetControl();

}  // namespace zova::input

#pragma once
// CMacroControlUI: the macro page of a keyboard or mouse. It shows the device's macro library
// ("macro_name_list"), the actions of the open macro ("macro_action_list", one "macro_action"
// row each: name label, action label, delay edit "macro_delay") and carries out the recording
// and editing operations on them; the action list and its rules are MacroActionList, the files
// CMacroStore. The owner (the main window) routes the page's events here, installs the input
// hook while a recording runs and hands the hook's events to KeyEvent / MouseEvent.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "input/device_hook.h"
#include "input/macro_actions.h"
#include "store/macro_store.h"
#include "ui/control.h"

class QListWidget;

namespace zova::input {

class CMacroControlUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  static constexpr const char* kClassName = "CMacroControlUI";
  explicit CMacroControlUI(QWidget* parent = nullptr);
  ~CMacroControlUI() override;

  QString GetClass() const override { return QStringLiteral("MacroControl"); }

  // ---- seams
  // Shows a message (language key) to the user.
  void SetMessageBox(std::function<void(const QString& key)> box) { message_box_ = std::move(box); }
  // The millisecond tick counter (tests set their own clock).
  void SetTickSource(std::function<std::uint32_t()> tick) { tick_ = std::move(tick); }
  // Called after a macro was saved (the device downloads the macros its keys use).
  void SetSavedCallback(std::function<void()> saved) { saved_ = std::move(saved); }

  // ---- library
  // The device's data folder: loads the macro list and opens the first macro.
  void SetFolder(const std::filesystem::path& folder);
  CMacroStore* store() { return store_.get(); }
  // Opens the macro of a row of the macro list (-1: none).
  void OpenMacro(int row);
  // Adds a macro (message on refusal); the new one is opened.
  bool AddMacro();
  // Renames the selected macro to the name edit's text (message on refusal).
  bool RenameMacro();
  // Writes the action list into the selected macro's file; false when refused or failed.
  bool SaveMacro();

  // ---- recording
  bool FixedDelayOption() const;
  void StartRecording(TimeMode mode);
  void StopRecording();
  bool recording() const { return recording_; }
  void KeyEvent(Placement placement, std::uint32_t message, const KeyboardRecord& record);
  void MouseEvent(Placement placement, std::uint32_t message, const MouseRecord& record);

  // ---- editing (each followed by saving the macro, as the page's buttons and menu do)
  // A mouse button action from the menu ("left_down", "right_click", ...); false for another
  // name.
  bool InsertMenuAction(const std::string& item);
  // A pointer move from the four insert buttons (kMoveLeft ... kMoveDown).
  void InsertMove(int direction);
  // "macro_btn_up", "macro_btn_down", "macro_btn_uptop", "macro_btn_downbottom",
  // "macro_btn_delete", "macro_btn_deleteall"; false for another name.
  bool ListOperation(const std::string& button);

  const MacroActionList& actions() const { return actions_; }
  MacroActionList& actions() { return actions_; }
  // Rebuilds the rows of macro_action_list from the action list.
  void ShowRows();

 private:
  QWidget* Find(const char* name) const;
  QListWidget* ActionList() const;
  QWidget* MakeRow(const MacroActionList::Row& row, int index);
  void SetRecordingLook(bool idle);
  void EnableMacroControls(bool enabled);
  void SelectionChanged(int row);
  void ScrollToSelection();
  ScreenRect StopButtonRect() const;
  void Tell(const std::string& key);
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::unique_ptr<CMacroStore> store_;
  MacroActionList actions_;
  bool recording_ = false;
  bool list_connected_ = false;
  std::function<void(const QString&)> message_box_;
  std::function<std::uint32_t()> tick_;
  std::function<void()> saved_;
};

// Registers "CMacroControlUI" with the control factory.
void RegisterMacroControl();

}  // namespace zova::input

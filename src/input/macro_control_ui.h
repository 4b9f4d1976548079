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
#include <optional>
#include <string>
#include <vector>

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
  // Asks a question (language key); true when the user agrees.
  void SetQuestionBox(std::function<bool(const QString& key)> ask) { ask_ = std::move(ask); }
  // Chooses a macro file to read (save false) or to write (save true); empty when cancelled.
  using FileChooser = std::function<std::filesystem::path(bool save)>;
  void SetFileChooser(FileChooser choose) { choose_file_ = std::move(choose); }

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
  // Deletes the selected macro once the user agreed (asked a second time when a key of the
  // current profile runs it). Keys that ran it get their default action back and keys of later
  // macros follow them down one place, in the current profile's document and in the others.
  // Empty when nothing was deleted.
  std::optional<MacroDeleteOutcome> DeleteMacro(
      const std::filesystem::path& current_profile,
      const std::vector<std::filesystem::path>& other_profiles);
  // Adds a macro from a file the user chooses; a file that is not a macro changes nothing and
  // the user is told. The new macro is opened.
  bool ImportMacro();
  // Writes the selected macro's saved file to a file the user chooses.
  bool ExportMacro();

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
  bool Ask(const char* key);
  void FillNames();
  std::filesystem::path ChooseFile(bool save);
  void ActivateRow(QWidget* row);
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::unique_ptr<CMacroStore> store_;
  MacroActionList actions_;
  bool recording_ = false;
  bool list_connected_ = false;
  std::function<void(const QString&)> message_box_;
  std::function<std::uint32_t()> tick_;
  std::function<void()> saved_;
  std::function<bool(const QString&)> ask_;
  FileChooser choose_file_;
};

// Messages of the library buttons beyond the store's own keys.
// The file chosen for an import is not a macro file: nothing was added.
inline constexpr const char* kMsgMacroNotMacro = "message_text_macro_not_macro";
// Export: the selected macro has never been saved, so there is no file to write.
inline constexpr const char* kMsgMacroNothingToExport = "message_text_macro_nothing_to_export";
// A macro or profile file could not be written: nothing changed.
inline constexpr const char* kMsgMacroWriteFailed = "message_text_macro_write_failed";

// True when `path` holds a macro file: a JSON object whose "Events" is an array of objects.
bool is_macro_file(const std::filesystem::path& path);

// Registers "CMacroControlUI" with the control factory.
void RegisterMacroControl();

}  // namespace zova::input

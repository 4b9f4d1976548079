#pragma once
// CDeviceProfileUI: the profile area of a device page. It shows the device's profiles in
// "device_profile_combo" (the active one selected) and the selected name in
// "device_profile_name_edit", and carries out what the user asks with the buttons of its layout
// ("XML\CustomControlXML\DeviceProfile.xml"):
//   device_add_btn                add a profile (after confirmation); it becomes active
//   device_copy_btn               copy the selected profile (after confirmation)
//   device_sub_btn                delete the selected profile (after confirmation); the one
//                                 before it becomes active
//   device_reset_btn              restore the selected profile to the factory profile (after
//                                 confirmation); the owner reloads and resends it
//   device_profile_edit_save_btn  rename the selected profile to the name edit's text
//   device_import_btn             add a profile from a file chosen in the open dialog
//   device_export_btn             write the selected profile to a file chosen in the save dialog
//   profile_fun_spread_btn        show or hide the row of profile actions
// A choice in the combo becomes active 400 ms after the last choice, so scrolling through the
// list applies only the profile the user stops at.
//
// The owning window routes the notifications of these controls to HandleNotify(). Whenever the
// active profile changes (choice, add, delete) or its document is replaced (reset), the control
// calls the owner's callback so the device page can reload the document and send it.
// Every refusal and failure is shown through the message box with its message key.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "store/profile_list.h"
#include "ui/control.h"

class QComboBox;
class QLineEdit;
class QTimer;

namespace zova {

namespace ui {
struct TNotifyUI;
}

class IProfileFileDialog;
class IProfileMessageBox;

// Messages of the profile area beyond the list's own keys.
// A profile file could not be written (full disk, no permission): nothing changed.
inline constexpr const char* kMsgProfileWriteFailed = "message_text_profile_write_failed";
// The file chosen for an import is not a profile document.
inline constexpr const char* kMsgProfileNotProfile = "message_text_profile_not_profile";
// Export: the selected profile's document is missing or unreadable, so there is nothing to write.
inline constexpr const char* kMsgProfileMissing = "message_text_profile_missing";
// Delete refused: a device keeps at least one profile.
inline constexpr const char* kMsgProfileLastOne = "message_text_profile_last";

struct ProfileChange {
  enum class Reason {
    kSelected,  // another profile became active
    kReset,     // the active profile's document was replaced by the factory profile
  };
  Reason reason = Reason::kSelected;
  int index = -1;
  std::string name;
  std::string identifier;
  std::filesystem::path document;  // the profile's document to load
};

class CDeviceProfileUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  static constexpr const char* kClassName = "CDeviceProfileUI";

  explicit CDeviceProfileUI(QWidget* parent = nullptr);
  ~CDeviceProfileUI() override;

  QString GetClass() const override { return QStringLiteral("DeviceProfile"); }

  // Takes the device's loaded profile list (its page loads it, creating it with "profile1" in a
  // new folder, before the controls are built), fills the combo, selects the active profile and
  // sets the option tabs of the device type (the catalogue's type).
  void Init(std::unique_ptr<CProfileList> list, int device_type);

  // Reads the profile list file again (after the device changed it) and shows it; the active
  // profile stays as the file says. False when it could not be read or written.
  bool Reload();
  // The dialogs used (defaults: QtProfileFileDialog, ShellProfileMessageBox).
  void SetFileDialog(std::shared_ptr<IProfileFileDialog> dialog);
  void SetMessageBox(std::shared_ptr<IProfileMessageBox> box);
  // Called whenever the active profile changes or is reset.
  void SetActiveProfileChanged(std::function<void(const ProfileChange&)> callback);
  // Where the option tabs ("cursor_Op_tab", ...) are looked up; default: the owning window.
  void SetOptionTabScope(QWidget* scope);

  // Handles a notification of one of this control's children. False when it is not one of them.
  bool HandleNotify(const ui::TNotifyUI& msg);

  // User actions (what the buttons do, with confirmation and messages).
  void OnAdd();
  void OnCopy();
  void OnDelete();
  void OnRename();
  void OnReset();
  void OnImport();
  void OnExport();
  void OnSpread();
  // A row chosen in the combo; applied once the choice has rested for 400 ms.
  void OnComboSelect(int index);

  // Operations without confirmation; the combo and name edit follow the list.
  bool Select(int index);
  ProfileOpResult Add();
  ProfileOpResult Copy();
  ProfileOpResult Delete();
  ProfileOpResult Rename(const QString& name);
  ProfileOpResult Reset();
  ProfileOpResult Import(const std::filesystem::path& path);
  ProfileOpResult Export(const std::filesystem::path& path);

  int GetSelectedIndex() const;
  QString GetNameEditText() const;
  void SetNameEditText(const QString& text);
  // The active profile: identifier and document path (empty before Init).
  std::string ActiveIdentifier() const;
  std::filesystem::path ActiveDocument() const;
  const CProfileList* List() const { return list_.get(); }
  bool SelectionPending() const { return delay_.Pending(); }

  QComboBox* Combo() const;
  QLineEdit* NameEdit() const;

 private:
  void FillCombo();
  void ShowSelection();
  void ApplyOptionTabs();
  // The timer fired: applies the choice once it has rested long enough.
  void OnSelectionTimer();
  // Applies a pending choice at once (before any button acts on "the selected profile").
  void FlushPendingSelection();
  // Makes `index` active and tells the owner.
  void Activate(int index, ProfileChange::Reason reason);
  // Shows the message of a result (its own key, or the write failure message).
  void ShowResult(const ProfileOpResult& result);
  bool Ask(const char* key);
  QWidget* DialogParent();

  std::unique_ptr<CProfileList> list_;
  int device_type_ = 0;
  std::shared_ptr<IProfileFileDialog> file_dialog_;
  std::shared_ptr<IProfileMessageBox> message_box_;
  std::function<void(const ProfileChange&)> on_change_;
  QPointer<QWidget> tab_scope_;
  ProfileSelectionDelay delay_;
  QTimer* timer_ = nullptr;
};

// Registers "CDeviceProfileUI" with the control factory, so layouts may use the element
// "DeviceProfile" (or "CDeviceProfileUI").
void RegisterDeviceProfileControl();

}  // namespace zova

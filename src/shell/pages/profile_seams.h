#pragma once
// The two dialogs the profile area opens, behind small interfaces so that the control can be
// driven without a user: the file dialog of import and export, and the message box.

#include <QString>
#include <filesystem>
#include <optional>

class QWidget;

namespace zova {

// Chooses the file of a profile import or export.
class IProfileFileDialog {
 public:
  virtual ~IProfileFileDialog() = default;
  // An existing file to read, or nothing when the user cancelled.
  virtual std::optional<std::filesystem::path> GetOpenPath(QWidget* parent,
                                                           const QString& filter) = 0;
  // A file to write (offered as `suggested_name`), or nothing when the user cancelled.
  virtual std::optional<std::filesystem::path> GetSavePath(QWidget* parent, const QString& filter,
                                                           const QString& suggested_name) = 0;
};

// QFileDialog with the filter given ("Profile Files(*.json)"); a file saved without an extension
// gets ".json".
class QtProfileFileDialog : public IProfileFileDialog {
 public:
  std::optional<std::filesystem::path> GetOpenPath(QWidget* parent, const QString& filter) override;
  std::optional<std::filesystem::path> GetSavePath(QWidget* parent, const QString& filter,
                                                   const QString& suggested_name) override;
};

// Asks or tells the user through a message key ("message_text_27").
class IProfileMessageBox {
 public:
  virtual ~IProfileMessageBox() = default;
  // buttons 0: confirm only; 1: confirm and cancel. Returns 1 when confirmed, 0 otherwise.
  virtual int Show(QWidget* parent, const QString& message_key, int buttons) = 0;
};

// The program's message box, at the display scale of the window that holds `parent`.
class ShellProfileMessageBox : public IProfileMessageBox {
 public:
  int Show(QWidget* parent, const QString& message_key, int buttons) override;
};

// A path chosen in a dialog as a file system path (the file name bytes of the local system).
std::filesystem::path path_from_dialog(const QString& path);

}  // namespace zova

/*
 * Runs the Qt file dialogs and the message box behind the profile interfaces. Both path getters
 * build a dialog for one call, run it modally and turn the first selected name into a file system
 * path; a cancel, an empty selection and an empty name end alike in nullopt. The message box first
 * finds the display scale of the parent's window, then passes on the answer of show_message.
 */
#include "shell/pages/profile_seams.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "shell/dialogs/msg_wnd.h"
#include "ui/look.h"
#include "ui/window.h"

namespace zova {

std::filesystem::path path_from_dialog(const QString& path) {
  // The name goes through bytes in Qt's file name encoding, which toStdString copies, so the path
  // keeps no reference to the QString.
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::optional<std::filesystem::path> QtProfileFileDialog::GetOpenPath(QWidget* parent,
                                                                      const QString& filter) {
  QFileDialog dialog(parent, QString(), QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  ui::PrepareFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString path = dialog.selectedFiles().constFirst();
  if (path.isEmpty()) return std::nullopt;
  return path_from_dialog(path);
}

std::optional<std::filesystem::path> QtProfileFileDialog::GetSavePath(
    QWidget* parent, const QString& filter, const QString& suggested_name) {
  QFileDialog dialog(parent, QString(), QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("json"));
  ui::PrepareFileDialog(dialog);
  if (!suggested_name.isEmpty()) dialog.selectFile(suggested_name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString path = dialog.selectedFiles().constFirst();
  if (path.isEmpty()) return std::nullopt;
  return path_from_dialog(path);
}

int ShellProfileMessageBox::Show(QWidget* parent, const QString& message_key, int buttons) {
  const ui::WindowImplBase* window = parent ? ui::WindowImplBase::OwnerOf(parent) : nullptr;
  // Without a parent or an owning window the box gets 96 DPI, the unscaled value.
  const int dpi = window ? window->GetDPI() : 96;
  return shell::show_message(parent, QString(), message_key, dpi, true, buttons);
}

}  // namespace zova

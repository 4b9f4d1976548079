#pragma once
// CShootControlUI: the shooting page of a mouse. The user picks one of the four guns and one of
// its 30 shots and edits that shot's horizontal and vertical pointer move and its delay; the
// values live in the mouse's pattern files (CShootStore). The main window routes the page's
// events here (Route) and opens the file dialogs through the chooser seam.

#include <QPointer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "store/shoot_store.h"
#include "ui/control.h"

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace zova::input {

class CShootControlUI : public QWidget, public ui::IControlUI {
  Q_OBJECT
 public:
  static constexpr const char* kClassName = "CShootControlUI";
  explicit CShootControlUI(QWidget* parent = nullptr);
  ~CShootControlUI() override;

  QString GetClass() const override { return QStringLiteral("ShootControl"); }

  // ---- seams
  // Chooses a pattern file to read (save false) or to write (save true); empty when cancelled.
  using FileChooser = std::function<std::filesystem::path(bool save)>;
  void SetFileChooser(FileChooser choose) { choose_file_ = std::move(choose); }
  // Sends the four patterns to the mouse (the save button).
  void SetDownload(std::function<void()> download) { download_ = std::move(download); }

  // Finds the controls, makes sure the four pattern files exist, then shows gun 0, shot 0.
  void Bind(const std::filesystem::path& folder, const std::filesystem::path& default_folder);
  // True when every control was found.
  bool bound() const { return bound_; }
  CShootStore* store() const { return store_.get(); }

  int gun() const { return gun_; }
  int shot() const { return shot_; }
  // Both clamp; a direction changed on the shown shot and not yet saved is saved first.
  void SelectGun(int n);
  void SelectShot(int n);
  void PreviousShot() { SelectShot(shot_ - 1); }
  void NextShot() { SelectShot(shot_ + 1); }
  // Fills the checks and edits from the file.
  void ShowShot();
  // Writes the checks and edits into the file.
  bool SaveShot();
  // A direction check changed: its text follows (nothing is saved).
  void DirectionChanged(bool horizontal);
  // Reset, import and export of the selected gun's file; after reset and import the shot is
  // shown again. A file that is not a pattern file is not imported.
  bool Reset();
  bool Import(const std::filesystem::path& path);
  bool Export(const std::filesystem::path& path) const;

  // One routed event of the page, by control name. False when it is not the page's.
  bool Route(const QString& name);

 private:
  void ShowDirectionText();
  // Saves the shown shot when a direction changed without an edit.
  void SavePendingDirection();

  std::unique_ptr<CShootStore> store_;
  FileChooser choose_file_;
  std::function<void()> download_;
  int gun_ = 0;
  int shot_ = -1;
  bool bound_ = false;
  bool direction_pending_ = false;
  std::array<QPointer<QAbstractButton>, kGunCount> gun_options_;
  std::array<QPointer<QAbstractButton>, kShotsPerGun> shot_options_;
  QPointer<QWidget> gun_images_;
  QPointer<QLabel> index_label_;
  QPointer<QAbstractButton> x_check_;
  QPointer<QAbstractButton> y_check_;
  QPointer<QLineEdit> x_edit_;
  QPointer<QLineEdit> y_edit_;
  QPointer<QLineEdit> delay_edit_;
};

// Registers "CShootControlUI" with the control factory.
void RegisterShootControl();

}  // namespace zova::input

#pragma once
// CSetWnd (class "SetWnd", layout "setwnd.ui"): the settings window. It lists the present
// devices and the application with their installed versions, checks them against the update
// server on its own worker, ticks the rows with newer versions, lets the user confirm them, and
// shows the progress the update notices report. The language is chosen here too.
//
// The window state lives in UpdatePageModel (Qt-free); this class shows it and routes the
// controls' notifications to it. Nothing is downloaded or run by this window.

#include <QPointer>
#include <cstdint>
#include <vector>

#include "shell/messages/window_messages.h"
#include "ui/window.h"
#include "update/update_check.h"
#include "update/update_checker.h"
#include "update/update_page.h"
#include "update/update_targets.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QCheckBox;

namespace zova {

// Messages between the settings window and the main window: the chosen language (both ways)
// and "everything current" are the main window's (shell/messages/window_messages.h); the forwarded
// update notice is the settings window's own.
using shell::kMsgClearUpdateBadge;
using shell::kMsgLanguageChanged;
inline constexpr uint32_t kMsgUpdateNotice = 0xC17;  // forwarded update notice (wParam, lParam)

// The window's size at 96 dpi.
inline constexpr int kSetWndWidth = 630;
inline constexpr int kSetWndHeight = 500;

class CSetWnd : public ui::WindowImplBase {
 public:
  // `rows`: the listed targets (Present != 0). `main_window` receives 0xC11 and 0xC16 (may be
  // nullptr). `options.base_url`: the update server (see update_base_url()).
  CSetWnd(std::vector<UpdateTarget> rows, int language_index, ui::WindowImplBase* main_window,
          UpdateCheckOptions options);
  ~CSetWnd() override;

  QString GetSkinFile() const override { return QStringLiteral("setwnd.ui"); }
  QString GetWindowClassName() const override { return QStringLiteral("SetWnd"); }
  void InitWindow() override;
  void Notify(ui::TNotifyUI& msg) override;
  std::intptr_t HandleMessage(const ui::TMessage& msg, bool& handled) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // An update notice forwarded by the main window.
  void OnUpdateNotice(std::uintptr_t w_param, std::intptr_t l_param);

  // Accepts 48, 72, 96, 120, 144, 168 and 192; anything else takes 96 (and says so).
  void SetWndDPI(int dpi);

  const UpdatePageModel& model() const { return model_; }
  int language_index() const { return language_index_; }

  // The window that is open, or nullptr.
  static CSetWnd* Current();

 private:
  struct RowControls {
    QWidget* root = nullptr;
    QCheckBox* name = nullptr;
    QLabel* old_rev = nullptr;
    QLabel* new_rev = nullptr;
    QLabel* state_text = nullptr;
    QWidget* progress = nullptr;
    QLabel* progress_value = nullptr;
    QLabel* done = nullptr;
  };

  void OnCheckEvent(const UpdateCheckEvent& event);
  void BuildRows();
  // Puts the column headers over the columns of the rows (the list's frame, padding and scroll
  // bar move the rows' columns; the headers follow the first row).
  void AlignListHeader();
  void RefreshRow(size_t index);
  void RefreshAll();
  void RefreshStatus();
  void RefreshButton();
  void StopWorkers();

  std::vector<UpdateTarget> rows_;
  int language_index_ = 0;
  QPointer<ui::WindowImplBase> main_window_;
  UpdateCheckOptions options_;
  UpdatePageModel model_;
  UpdateChecker checker_;
  std::vector<RowControls> row_controls_;
  QListWidget* list_ = nullptr;
  QComboBox* language_combo_ = nullptr;
  QStackedWidget* tab_ = nullptr;
  QPushButton* update_button_ = nullptr;
  QWidget* ring_ = nullptr;
  QLabel* status_image_ = nullptr;
  QLabel* status_text_ = nullptr;
  int ring_phase_ = 0;
  bool user_closing_ = false;  // the close comes from the user's own close button
};

// Opens the settings window modally for the main window, as the "setbtn" button, the tray menu
// and message 0xC15 do: rows from the present devices and this build's version, checked against
// the server update_check_options() names, 630 x 500 at `dpi`; near the main window's top right
// corner when `beside_setbtn`, else centred. Returns the modal result, or -1 when a settings
// window is already open.
int OpenSetWnd(ui::WindowImplBase* main_window, const std::vector<PresentDevice>& devices,
               int language_index, int dpi, bool beside_setbtn);

}  // namespace zova

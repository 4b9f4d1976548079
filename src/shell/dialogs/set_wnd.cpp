/*
 * Shows the update list and a few settings in one modal window, with the update state held in
 * model_ and the widgets repainted from it. InitWindow() starts checker_, whose worker events are
 * queued to the window's thread and reach OnCheckEvent(), which applies them to the model before
 * refreshing the rows or the status. Clicks and update notices follow the same pattern: change the
 * model, then refresh. row_controls_ runs parallel to model_.rows(), index for index, once the
 * list is built. Closing is subject to the model's consent and stops the checker.
 */
#include "shell/dialogs/set_wnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>

#include "platform/autostart.h"
#include "platform/debug_sink.h"
#include "platform/display_dpi.h"
#include "platform/paths.h"
#include "ui/builder.h"
#include "ui/caption_buttons.h"
#include "ui/controls.h"
#include "ui/notify.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tray_menu.h"
#include "update/update_options.h"
#include "widgets/circle_progress.h"

namespace zova {
namespace {

constexpr int kRingTimer = 1;
constexpr int kRowHeight = 40;
// Set by the constructor and cleared by the destructor, so it covers the window's whole lifetime,
// including the time before it is shown.
CSetWnd* g_current = nullptr;

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

// Keeps the alpha in the style sheet colour: 0xFF102030 becomes "#ff102030".
QString colour_text(uint32_t argb) {
  return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// Accepts null, so a layout that lacks a control needs no test at the call.
void set_visible(QWidget* control, bool visible) {
  if (control) control->setVisible(visible);
}

}  // namespace

CSetWnd::CSetWnd(std::vector<UpdateTarget> rows, int language_index,
                 ui::WindowImplBase* main_window, UpdateCheckOptions options)
    : rows_(std::move(rows)),
      language_index_(language_index),
      main_window_(main_window),
      options_(std::move(options)),
      model_(update_time_config_path()) {
  g_current = this;
}

CSetWnd::~CSetWnd() {
  // The checker is stopped first, while the window that its callback refers to still exists.
  StopWorkers();
  if (g_current == this) g_current = nullptr;
}

CSetWnd* CSetWnd::Current() {
  return g_current;
}

// Looks up the controls once and keeps the pointers, fills the language and autostart controls,
// and then starts the check. The control lookups come before checker_.start() because the event
// handlers work on those pointers.
void CSetWnd::InitWindow() {
  list_ = FindControl<QListWidget>(QStringLiteral("device_update_list_info"));
  language_combo_ = FindControl<QComboBox>(QStringLiteral("Language_combox_info"));
  tab_ = FindControl<QStackedWidget>(QStringLiteral("get_update_tab_layout"));
  update_button_ = FindControl<QPushButton>(QStringLiteral("update_fw_and_ap"));
  ring_ = FindControl(QStringLiteral("update_status_ring"));
  status_image_ = FindControl<QLabel>(QStringLiteral("update_status_image"));
  status_text_ = FindControl<QLabel>(QStringLiteral("Update_Status_text"));
  resize(kSetWndWidth * GetDPI() / 96, kSetWndHeight * GetDPI() / 96);

  // Languages of DefaultData/Language.config, the current one selected silently.
  const std::vector<ui::LanguageEntry> languages = ui::ReadLanguageTable(
      QString::fromStdString((default_data_dir() / "Language.config").string()));
  for (const ui::LanguageEntry& entry : languages)
    ui::AddItem(language_combo_, entry.text.isEmpty() ? entry.name : entry.text);
  // A selection that notified would reach the language branch of Notify() and send
  // kMsgLanguageChanged to the main window merely because this window opened.
  ui::SelectItem(language_combo_, language_index_, false);
  // Whether the desktop session starts the program, as its autostart entry says now.
  if (auto* autostart = FindControl<QCheckBox>(QStringLiteral("autostart_check"))) {
    ui::SetSelected(autostart, autostart_enabled(), false);
  }

  model_.init_last_check();
  QPointer<CSetWnd> self(this);
  // The model and widgets belong to the window's thread, hence the queued call. The event is
  // copied into the lambda because the call runs after the worker's callback has returned, and the
  // pointer is tested again when it runs.
  checker_.start(rows_, options_, [self](const UpdateCheckEvent& event) {
    // On the worker: hand the event to the window's thread. Delivery is withdrawn before the
    // window goes away, so `self` is alive while this runs.
    QMetaObject::invokeMethod(
        self.data(),
        [self, event] {
          if (self) self->OnCheckEvent(event);
        },
        Qt::QueuedConnection);
  });
  // Paints the status from the model now, without waiting for the first event.
  RefreshStatus();
}

// The model takes the event first, since the refreshes read from it. The kind then picks the
// amount of work: a new list rebuilds the rows, a row result repaints one row, and other kinds
// repaint them all.
void CSetWnd::OnCheckEvent(const UpdateCheckEvent& event) {
  const bool all_current = model_.apply(event);
  if (event.kind == UpdateCheckEvent::Listed) {
    BuildRows();
  } else if (event.kind == UpdateCheckEvent::RowResult) {
    // A negative index names no row; cast to size_t it would become a huge number.
    if (event.result.row_index >= 0) RefreshRow(static_cast<size_t>(event.result.row_index));
  } else {
    RefreshAll();
  }
  RefreshStatus();
  if (all_current && main_window_) main_window_->SendMessage(kMsgClearUpdateBadge);
}

// Creates one list item per model row and records its controls at the same index. The pointers in
// row_controls_ are discarded together with the old items, so none is kept from the previous list.
void CSetWnd::BuildRows() {
  if (!list_) return;
  ui::RemoveAllItems(list_);
  row_controls_.clear();
  for (size_t i = 0; i < model_.rows().size(); ++i) {
    ui::CDialogBuilder builder(this);
    QWidget* tree =
        builder.Create(QStringLiteral("XML/CustomControlXML/device_Update_list_item.ui"));
    if (!tree) {
      debug_line("SET_WND LIST ITEM ERROR " + builder.ErrorText().toStdString());
      // The empty entry holds the place of the row that could not be built. Without it the later
      // rows would shift by one, and RefreshRow(i) would paint the wrong data.
      row_controls_.push_back({});
      continue;
    }
    // Constructed with list_ as parent, the item is inserted and owned by the list;
    // setItemWidget() likewise hands the widget tree to it.
    auto* item = new QListWidgetItem(list_);
    item->setSizeHint(QSize(0, kRowHeight * GetDPI() / 96));
    list_->setItemWidget(item, tree);
    AttachControl(tree);
    RowControls row;
    row.root = tree;
    row.name = FindSubControlByName<QCheckBox>(tree, QStringLiteral("check_name_select"));
    row.old_rev = FindSubControlByName<QLabel>(tree, QStringLiteral("OldRev"));
    row.new_rev = FindSubControlByName<QLabel>(tree, QStringLiteral("updateRev"));
    row.state_text = FindSubControlByName<QLabel>(tree, QStringLiteral("update_status_text"));
    row.progress = FindSubControlByName(tree, QStringLiteral("update_status_ing"));
    row.progress_value =
        FindSubControlByName<QLabel>(tree, QStringLiteral("update_progress_value"));
    row.done = FindSubControlByName<QLabel>(tree, QStringLiteral("update_status_ok"));
    // A hidden new version keeps its place so the state column stays aligned; in the state
    // column, the last one, the text has the room of the progress and mark while they are hidden.
    if (row.new_rev) {
      QSizePolicy policy = row.new_rev->sizePolicy();
      policy.setRetainSizeWhenHidden(true);
      row.new_rev->setSizePolicy(policy);
    }
    if (row.done) {
      const QPixmap mark =
          ui::CResourceManager::Instance().GetImage(QStringLiteral("common/check.svg"));
      if (!mark.isNull()) {
        row.done->setPixmap(mark.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
      }
    }
    // The entry must be added before RefreshRow(i), which returns at once for an index beyond the
    // end of row_controls_.
    row_controls_.push_back(row);
    RefreshRow(i);
  }
  if (!row_controls_.empty() && row_controls_.front().root) {
    // The first row is the one the header is aligned to, so its moves and resizes are the ones
    // eventFilter() watches for.
    row_controls_.front().root->installEventFilter(this);
  }
  RefreshButton();
  // Delayed until control returns to the event loop, when the new rows can have been laid out.
  QTimer::singleShot(0, this, [this] { AlignListHeader(); });
}

// Sets the header's margins so that its columns start and end where those of the first row do.
// Both edges are converted to the coordinates of the header's page before they are compared,
// because the row lives inside the list's own viewport.
void CSetWnd::AlignListHeader() {
  QWidget* head_name = FindControl(QStringLiteral("update_head_name"));
  auto* head =
      GetRoot() ? GetRoot()->findChild<QLayout*>(QStringLiteral("update_head_box")) : nullptr;
  if (!head_name || !head || row_controls_.empty()) return;
  const RowControls& row = row_controls_.front();
  // Only once both are laid out: a hidden row or header has no place yet.
  if (!row.name || !row.state_text || !row.root->isVisible() || !head_name->isVisible()) return;
  // The row's children take their places now (the row may just have been resized).
  if (row.root->layout()) row.root->layout()->activate();
  QWidget* page = head_name->parentWidget();
  QWidget* state_area = row.state_text->parentWidget();
  const int left = row.name->mapTo(page, QPoint(0, 0)).x();
  const int right = state_area->mapTo(page, QPoint(state_area->width(), 0)).x();
  const QRect box = head->geometry();
  if (box.width() <= 0) return;
  QMargins margins = head->contentsMargins();
  // For a header box at x 10 with width 500, a name at 34 and a state area ending at 490 give a
  // left margin of 34 - 10 = 24 and a right margin of 510 - 490 = 20. Negative results become 0.
  margins.setLeft(std::max(0, left - box.left()));
  margins.setRight(std::max(0, box.left() + box.width() - right));
  // Setting margins triggers a new layout, so equal ones are left alone.
  if (margins != head->contentsMargins()) head->setContentsMargins(margins);
}

bool CSetWnd::eventFilter(QObject* watched, QEvent* event) {
  if (!row_controls_.empty() && watched == row_controls_.front().root &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    // After the list placed all its rows.
    QTimer::singleShot(0, this, [this] { AlignListHeader(); });
  }
  // The event is passed on in either case: the filter observes the row and does not consume
  // anything itself.
  return WindowImplBase::eventFilter(watched, event);
}

// Paints one row from the model. The index is checked against both lists because they can differ
// in length, for example before the first BuildRows(), when row_controls_ is still empty. A row
// without a root is a placeholder and is skipped.
void CSetWnd::RefreshRow(size_t index) {
  if (index >= row_controls_.size() || index >= model_.rows().size()) return;
  const UpdateListRow& row = model_.rows()[index];
  const RowControls& c = row_controls_[index];
  if (!c.root) return;
  const RowStateLook look = row_state_look(row.result.state);
  if (c.name) {
    ui::SetText(c.name, qs(row.result.name));
    ui::SetSelected(c.name, row.checked, false);
    c.name->setEnabled(row.check_enabled);
    c.name->setStyleSheet(QStringLiteral("QCheckBox { color: %1; } QCheckBox:checked { color: %2; }"
                                         " QCheckBox:disabled { color: %3; }")
                              .arg(colour_text(look.colours.text),
                                   colour_text(look.colours.selected_text),
                                   colour_text(look.colours.disabled_text)));
  }
  ui::SetText(c.old_rev, qs(row.result.installed_text));
  ui::SetText(c.new_rev, qs(row.result.new_version_text));
  set_visible(c.new_rev, !row.result.new_version_text.empty());
  ui::SetText(c.state_text, QString::fromLatin1(look.text_key));
  set_visible(c.progress, row.progress_shown);
  ui::SetText(c.progress_value, qs(row.progress_text));
  set_visible(c.done, row.done_shown);
  // The download address travels with the row as the user data of its root widget.
  ui::SetUserData(c.root, qs(row.result.download_address));
}

void CSetWnd::RefreshAll() {
  for (size_t i = 0; i < row_controls_.size(); ++i) RefreshRow(i);
  RefreshButton();
}

void CSetWnd::RefreshButton() {
  if (!update_button_) return;
  update_button_->setEnabled(model_.update_button_enabled());
  update_button_->setVisible(model_.update_button_shown());
}

// Derives the ring, image, text and tip from the model's status alone, so it can be called after
// any change, repeatedly.
void CSetWnd::RefreshStatus() {
  const PageStatusLook look = page_status_look(model_.status());
  set_visible(ring_, look.ring_shown);
  set_visible(status_image_, look.image_shown);
  if (look.ring_shown) {
    // A running timer is kept, so frequent refreshes do not restart its 80 ms interval and stall
    // the ring.
    if (!HasTimer(ring_, kRingTimer)) SetTimer(ring_, kRingTimer, 80);
  } else if (ring_) {
    KillTimer(ring_, kRingTimer);
  }
  // This status has a composed text, so the model gets a lookup function for the language keys in
  // it; the other statuses pass a single key. The view's length is passed along because a
  // string_view need not end in a zero.
  if (model_.status() == kPageCurrent) {
    // Resolved now and shown as plain text; rebuilt when the language changes.
    ui::SetText(status_text_, QString::fromStdString(model_.status_text([](std::string_view key) {
                  return ui::CResourceManager::Instance()
                      .Text(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())))
                      .toStdString();
                })));
  } else {
    ui::SetText(status_text_, QString::fromLatin1(look.text_key));
  }
  ui::SetText(FindControl(QStringLiteral("update_tishi_text")), QString::fromLatin1(look.tip_key));
}

// Can run twice for one window, first on kMsgClose and again in the destructor.
void CSetWnd::StopWorkers() {
  checker_.stop(std::chrono::milliseconds(100));
}

void CSetWnd::SetWndDPI(int dpi) {
  // A dpi outside the supported set, such as 100, is logged and replaced by 96, so the size
  // calculations work from a known scale.
  if (!is_supported_dpi(dpi)) {
    debug_line("SET_WND DPI SET ERROR");
    dpi = 96;
  }
  SetDPI(dpi);
}

// Sorts notifications by type first and by sender name second, ignoring case in the names. Timer,
// selection and language events return early; what remains is clicks.
void CSetWnd::Notify(ui::TNotifyUI& msg) {
  const QString name = ui::SenderName(msg);
  auto is = [&name](const char* wanted) {
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
  };
  if (msg.sType == QLatin1String(ui::kNotifyTimer)) {
    if (msg.pSender == ring_ && msg.wParam == kRingTimer) {
      // Steps 0, 5, up to 95 and back to 0: 20 ticks of 80 ms make one turn in about 1.6 seconds.
      ring_phase_ = (ring_phase_ + 5) % 100;
      if (auto* ring = qobject_cast<widgets::CCircleProgressUI*>(ring_)) {
        ring->setValue(ring_phase_);
      }
    }
    return;
  }
  if (msg.sType == QLatin1String(ui::kNotifySelectChanged) && is("check_name_select")) {
    for (size_t i = 0; i < row_controls_.size(); ++i) {
      // The check boxes of all rows share one name, so the row is found by comparing pointers.
      if (row_controls_[i].name == msg.pSender) {
        model_.set_row_checked(i, ui::IsSelected(msg.pSender));
      }
    }
    RefreshButton();
    return;
  }
  if (msg.sType == QLatin1String(ui::kNotifySelectChanged) && is("autostart_check")) {
    auto* autostart = qobject_cast<QCheckBox*>(msg.pSender);
    const bool on = ui::IsSelected(msg.pSender);
    // When the entry cannot be written, the box returns to its former state, so it does not show a
    // setting that was not made.
    if (!set_autostart(on, running_program()) && autostart) {
      debug_line("the autostart entry could not be changed");
      ui::SetSelected(autostart, !on, false);
    }
    return;
  }
  if (msg.sType == QLatin1String(ui::kNotifyItemSelect) && is("Language_combox_info")) {
    language_index_ = ui::GetCurSel(language_combo_);
    if (main_window_) {
      main_window_->SendMessage(kMsgLanguageChanged, static_cast<std::uintptr_t>(language_index_));
    }
    return;
  }
  if (msg.sType != QLatin1String(ui::kNotifyClick)) return;
  if (is("update_fw_and_ap")) {
    // The model decides which page follows; the tab merely shows the page it reports, here and
    // after confirm() below.
    model_.show_confirmation();
    ui::SelectItem(tab_, model_.confirmation_page(), false);
  } else if (is("update_OK_btn")) {
    model_.confirm();
    RefreshAll();
    ui::SelectItem(tab_, model_.confirmation_page(), false);
  } else if (is("set_in_update_wnd_btn")) {
    set_visible(FindControl(QStringLiteral("update_tishi_layout")), false);
    resize(kSetWndWidth * GetDPI() / 96, kSetWndHeight * GetDPI() / 96);
  } else if (is("closebtn") || is("laterbtn")) {
    if (!model_.can_close_by_user()) return;
    // Raised just around Close() so that the kMsgClose handler skips can_close(): a user's close
    // has already passed its own test, can_close_by_user().
    user_closing_ = true;
    Close();
    user_closing_ = false;
  } else if (ui::HandleSizeButton(this, msg.pSender)) {
    // minimised, maximised or restored
  } else if (is("menubtn")) {
    // The program menu: its items go to the main window (Settings, About, Exit).
    ui::CMenuWnd::ShowBelow(main_window_ ? main_window_.data() : this, QStringLiteral("menu.xml"),
                            msg.pSender);
  }
  // "homepage_btn" does nothing.
}

void CSetWnd::OnUpdateNotice(std::uintptr_t w_param, std::intptr_t l_param) {
  const bool may_close = model_.notice(static_cast<int>(w_param), l_param);
  RefreshAll();
  RefreshStatus();
  // The refreshes come first so the final state is painted. This close is not a user's, so
  // kMsgClose still asks can_close().
  if (may_close) Close();
}

// For kMsgClose, setting handled refuses the close, while leaving it false lets the close go on
// after the checker has been stopped.
std::intptr_t CSetWnd::HandleMessage(const ui::TMessage& msg, bool& handled) {
  handled = false;
  switch (msg.id) {
    case ui::kMsgClose:
      if (!user_closing_ && !model_.can_close()) {
        handled = true;  // a row waits for or runs its update
        return 0;
      }
      StopWorkers();
      return 0;
    case kMsgLanguageChanged:
      // In this status the text was resolved when it was set, so it has to be composed again in
      // the new language.
      if (model_.status() == kPageCurrent) RefreshStatus();
      update();
      handled = true;
      return 0;
    case ui::kMsgDpiChanged:
      // The new scale and the window's size at it, as the main window takes them.
      SetWndDPI(static_cast<int>(msg.wParam & 0xFFFF));
      // Comes after SetWndDPI() because GetDPI() must already return the new scale.
      resize(kSetWndWidth * GetDPI() / 96, kSetWndHeight * GetDPI() / 96);
      update();
      handled = true;
      return 0;
    case kMsgUpdateNotice:
      OnUpdateNotice(msg.wParam, msg.lParam);
      handled = true;
      return 0;
    default:
      return 0;
  }
}

// Runs the settings window to its end and returns the modal result, or -1 when one is already open
// or creation fails. The window is a local, so its destructor stops the checker and clears
// Current() on return.
int OpenSetWnd(ui::WindowImplBase* main_window, const std::vector<PresentDevice>& devices,
               int language_index, int dpi, bool beside_setbtn) {
  if (CSetWnd::Current()) return -1;
  std::vector<UpdateTarget> rows =
      present_targets(fill_update_targets(devices, installed_application_version()));
  CSetWnd window(std::move(rows), language_index, main_window, update_check_options());
  if (!window.Create(main_window, QStringLiteral("set_wnd_title"))) return -1;
  // Changing window flags hides a Qt window that is already visible, so this is done before
  // ShowModal().
  window.setWindowFlag(Qt::Tool, true);
  window.SetWndDPI(dpi);
  // The size is computed again because SetWndDPI() may have changed the scale since the window was
  // created.
  window.resize(kSetWndWidth * window.GetDPI() / 96, kSetWndHeight * window.GetDPI() / 96);
  if (beside_setbtn && main_window) {
    const double scale = window.GetDPI() / 96.0;
    // Outer edges: the right edge 30 and the top 60 scaled pixels inside the main window's.
    const QRect frame = main_window->frameGeometry();
    // QRect::right() is left + width - 1, which the + 1 in the move makes up for. With a main
    // frame at x 100 and 1000 wide at 96 dpi, right is 1099 - 30 = 1069; a frame of 600 then
    // starts at 470 and its last column is 1069.
    const int right = frame.right() - static_cast<int>(30 * scale);
    // Our frame is not known before the first show; it is decorated like the main window.
    const int frame_width = window.width() + (frame.width() - main_window->width());
    window.move(right - frame_width + 1, frame.top() + static_cast<int>(60 * scale));
  } else {
    window.CenterWindow();
  }
  return window.ShowModal();
}

}  // namespace zova

#include "ui/window.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFocusEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/debug_sink.h"
#include "ui/color_palette.h"
#include "ui/control.h"
#include "ui/control_names.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/resources.h"
#include "ui/style.h"
#include "ui/texts.h"

namespace zova::ui {
namespace {

// Shared by all windows of the process. While it is true, waiting SendMessage() calls return 0 and
// their queued deliveries skip HandleMessage().
std::atomic<bool> g_stopping{false};

constexpr const char* kSilent = "zova_silent";
constexpr const char* kBridged = "zova_bridged";
constexpr const char* kPressChecked = "zova_press_checked";
constexpr const char* kUserStep = "zova_user_step";

// A control that never had a guard has no such property; the invalid QVariant reads as false.
bool Silent(const QObject* control) {
  return control->property(kSilent).toBool();
}

bool NameIs(const QObject* o, const QString& name) {
  // The byte arrays are named locals because the string views below point into them.
  const QByteArray a = o->objectName().toUtf8();
  const QByteArray b = name.toUtf8();
  return EqualsNoCase(std::string_view(a.constData(), a.size()),
                      std::string_view(b.constData(), b.size()));
}

QWidget* FindIn(const QWidget* parent, const QString& name) {
  if (!parent || name.isEmpty()) return nullptr;
  // The parent itself is not among its children, so FindControl() tests the root separately. With
  // duplicate names the first match wins.
  for (QWidget* w : parent->findChildren<QWidget*>()) {
    if (NameIs(w, name)) return w;
  }
  return nullptr;
}

int Scaled(int v, double f) {
  // Zero and negative values pass unchanged, and so does QWIDGETSIZE_MAX, which Qt reads as "no
  // maximum". Other values are rounded and never fall to 0: 5 at 1.5 gives 7.5 and becomes 8,
  // while 1 at 0.25 stays 1.
  if (v <= 0 || v >= QWIDGETSIZE_MAX) return v;
  return std::max(1, static_cast<int>(v * f + 0.5));
}

QSize Scaled(QSize s, double f) {
  return QSize(Scaled(s.width(), f), Scaled(s.height(), f));
}

// A size the style sheet gives a control (its min-width, max-height ...) comes from the sheet,
// which is scaled with the display already: the control keeps it rather than scaling it again.
void KeepStyleSheetSizes(const QWidget* w, QSize& minimum, QSize& maximum) {
  // Qt's style sheet code sets these properties on a widget when a rule gives it that size. They
  // are internal names of Qt, one for each side and limit.
  const auto from_sheet = [w](const char* name) { return w->property(name).toBool(); };
  if (from_sheet("_q_stylesheet_minw")) minimum.setWidth(w->minimumWidth());
  if (from_sheet("_q_stylesheet_minh")) minimum.setHeight(w->minimumHeight());
  if (from_sheet("_q_stylesheet_maxw")) maximum.setWidth(w->maximumWidth());
  if (from_sheet("_q_stylesheet_maxh")) maximum.setHeight(w->maximumHeight());
}

// Scales the sizes of a control tree from the base values remembered at the first call.
void ScaleTree(QWidget* tree, double f) {
  QList<QWidget*> all = tree->findChildren<QWidget*>();
  all.prepend(tree);
  for (QWidget* w : all) {
    // A separate top-level window below the tree is skipped, but its children are still in the
    // list.
    if (w->isWindow()) continue;
    // Recorded once for each control, so a minimum width of 101 becomes 152 at 1.5 and returns to
    // exactly 101 at 1.0. A size limit the program sets after this first call is overwritten by
    // the next scaling, unless the style sheet supplies it.
    if (!w->property("zova_base_min").isValid()) {
      w->setProperty("zova_base_min", w->minimumSize());
      w->setProperty("zova_base_max", w->maximumSize());
      w->setProperty("zova_base_geom", w->geometry());
    }
    QSize minimum = Scaled(w->property("zova_base_min").toSize(), f);
    QSize maximum = Scaled(w->property("zova_base_max").toSize(), f);
    KeepStyleSheetSizes(w, minimum, maximum);
    w->setMinimumSize(minimum);
    w->setMaximumSize(maximum);
    QWidget* parent = w->parentWidget();
    // A layout would position the child itself. Without one, position and size both have to be
    // scaled: x 10 and width 80 become 15 and 120 at 1.5.
    if (parent && !parent->layout()) {  // placed by coordinates, not by a layout
      const QRect g = w->property("zova_base_geom").toRect();
      w->setGeometry(Scaled(g.x(), f), Scaled(g.y(), f), Scaled(g.width(), f),
                     Scaled(g.height(), f));
    }
    if (QLayout* layout = w->layout()) {
      if (!layout->property("zova_base_spacing").isValid()) {
        layout->setProperty("zova_base_spacing", layout->spacing());
        layout->setProperty("zova_base_margins", QVariant::fromValue(layout->contentsMargins()));
      }
      const QMargins m = layout->property("zova_base_margins").value<QMargins>();
      layout->setContentsMargins(Scaled(m.left(), f), Scaled(m.top(), f), Scaled(m.right(), f),
                                 Scaled(m.bottom(), f));
      const int spacing = layout->property("zova_base_spacing").toInt();
      // A negative spacing is no real distance: a grid layout reports -1 when its horizontal and
      // vertical spacings differ. Such a layout keeps its own values.
      if (spacing >= 0) layout->setSpacing(Scaled(spacing, f));
    }
  }
}

// The kinds of event the window's filter acts on.
bool WatchedByWindow(QEvent::Type type) {
  // A type that eventFilter() handles must also be listed here, or it never gets as far as the
  // switch there.
  switch (type) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Resize:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      return true;
    default:
      return false;
  }
}

}  // namespace

NotifyGuard::NotifyGuard(QWidget* control) : control_(control) {
  // The earlier state is kept so that guards can nest: an inner guard saves true and restores
  // true, and only the outermost one makes the control audible again.
  previous_ = control ? Silent(control) : false;
  if (control) control->setProperty(kSilent, true);
}

NotifyGuard::~NotifyGuard() {
  // The QPointer is null if the control was deleted while the guard lived.
  if (control_) control_->setProperty(kSilent, previous_);
}

// The alive flag is shared because a thread waiting in SendMessage() keeps its own reference and
// may read it after the window is gone.
WindowImplBase::WindowImplBase(QWidget* parent)
    : QWidget(parent, Qt::Window), alive_(std::make_shared<std::atomic<bool>>(true)) {}

WindowImplBase::~WindowImplBase() {
  // Waiting senders poll this flag and give up once it is false.
  alive_->store(false);
  DropAllTimers();
}

// Separate from the constructor because it calls virtuals of the derived class, GetSkinFile() and
// InitWindow(), which a base constructor cannot reach.
bool WindowImplBase::Create(QWidget* parent, const QString& title) {
  // The flags are passed along because setParent() without them would turn the window into an
  // embedded child.
  if (parent) setParent(parent, windowFlags() | Qt::Window);
  CDialogBuilder builder(this);
  root_ = builder.Create(GetSkinFile(), this);
  if (!root_) {
    debug_line("window layout failed: " + builder.ErrorText().toStdString());
    return false;
  }
  // Taken before the layout below starts to resize the root. SetDPI() later scales this size.
  base_size_ = root_->size();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(root_);
  if (root_->property("frameless").toBool()) setWindowFlag(Qt::FramelessWindowHint, true);
  setObjectName(GetWindowClassName());
  resize(base_size_);
  SetText(this, title);
  // Texts, bridges and style are in place before InitWindow(), so the derived class finds finished
  // controls there.
  AttachControl(root_);
  ApplyStyle();
  connect(&CResourceManager::Instance(), &CResourceManager::LanguageChanged, this,
          &WindowImplBase::OnLanguageChanged);
  InitWindow();
  // Runs on a later turn of the event loop, after the caller of Create() has had the chance to
  // show the window. With this as context, the call is dropped if the window is deleted first.
  QTimer::singleShot(0, this, [this] {
    initialized_ = true;
    SendNotify(root_, QString::fromLatin1(kNotifyWindowInit));
  });
  return true;
}

QWidget* WindowImplBase::FindControl(const QString& name) const {
  if (!root_ || name.isEmpty()) return nullptr;
  if (NameIs(root_, name)) return root_;
  // Pages look controls up on every event: remember hits, and check them before use (a control
  // may have been deleted, renamed or moved out of the window since).
  const QString key = name.toLower();
  const QPointer<QWidget> cached = lookup_.value(key);
  if (cached && NameIs(cached, name) && root_->isAncestorOf(cached)) return cached;
  QWidget* found = FindIn(root_, name);
  // Misses are not remembered, so looking up an absent name walks the whole tree each time.
  if (found)
    lookup_.insert(key, found);
  else
    lookup_.remove(key);
  return found;
}

QWidget* WindowImplBase::FindSubControlByName(const QWidget* parent, const QString& name) {
  return FindIn(parent, name);
}

QWidget* WindowImplBase::BuildLayout(const QString& skin, QWidget* container) {
  CDialogBuilder builder(this);
  QWidget* tree = builder.Create(skin, container);
  if (!tree) debug_line("layout failed: " + builder.ErrorText().toStdString());
  return tree;
}

void WindowImplBase::AttachControl(QWidget* tree) {
  if (!tree) return;
  lookup_.clear();  // an added control may come first in the tree
  ResolveTexts(tree);
  // Bridge() skips controls it has already seen, so a tree that holds some of them can be attached
  // again without doubling their notifications.
  Bridge(tree);
  for (QWidget* w : tree->findChildren<QWidget*>()) Bridge(w);
  // At 96 nothing is scaled and no base values are stored; the first SetDPI() records them.
  if (dpi_ != 96) ScaleTree(tree, dpi_ / 96.0);
}

WindowImplBase* WindowImplBase::OwnerOf(const QWidget* control) {
  // The search starts at the control itself, so a window is its own owner, and with nested windows
  // the nearest one wins.
  for (const QWidget* w = control; w; w = w->parentWidget()) {
    if (auto* window = qobject_cast<WindowImplBase*>(const_cast<QWidget*>(w))) return window;
  }
  return nullptr;
}

void WindowImplBase::SendNotify(QWidget* sender, const QString& type, std::intptr_t w_param,
                                std::intptr_t l_param) {
  TNotifyUI msg;
  msg.sType = type;
  msg.pSender = sender;
  msg.wParam = w_param;
  msg.lParam = l_param;
  // Notify() runs before this returns and may delete the sender. A caller that touches the control
  // afterwards has to guard it, as BridgeButton() does.
  Notify(msg);
}

QButtonGroup* WindowImplBase::GroupFor(const QString& name) {
  // A reference to the map's slot: a new name inserts a null pointer, which the assignment below
  // fills in.
  QButtonGroup*& group = groups_[name];
  if (!group) {
    group = new QButtonGroup(this);
    group->setExclusive(true);
  }
  return group;
}

// Finds out whether a click changed an option by comparing the state at the press with the state
// after the click. An unselected option stores false, ends up checked and sends "click", then
// "selectchanged" with 1. Clicking the selected option of a group stores true, stays checked and
// sends only "click".
void WindowImplBase::BridgeButton(QAbstractButton* button) {
  const QString group = button->property("group").toString();
  if (button->isCheckable() && !group.isEmpty()) {
    // Otherwise Qt would also make sibling buttons of the same parent exclusive, across the named
    // groups.
    button->setAutoExclusive(false);
    GroupFor(group)->addButton(button);
  }
  // Qt changes the checked state on release, so the old state can still be read here.
  connect(button, &QAbstractButton::pressed, this,
          [button] { button->setProperty(kPressChecked, button->isChecked()); });
  connect(button, &QAbstractButton::clicked, this, [this, button] {
    const QVariant before = button->property(kPressChecked);
    // An invalid QVariant removes the property. This comes before the silence test so that a
    // silenced click leaves no old state for the next one.
    button->setProperty(kPressChecked, QVariant());
    if (Silent(button)) return;
    // The click handler may delete the button, for example by rebuilding its page.
    QPointer<QAbstractButton> alive(button);
    SendNotify(button, QString::fromLatin1(kNotifyClick));
    if (!alive || !button->isCheckable()) return;
    if (before.isValid() && before.toBool() != button->isChecked()) {
      SendNotify(button, QString::fromLatin1(kNotifySelectChanged), button->isChecked() ? 1 : 0);
    }
  });
}

void WindowImplBase::Bridge(QWidget* control) {
  // A second pass would connect the signals again and deliver each notification twice.
  if (control->property(kBridged).toBool()) return;
  control->setProperty(kBridged, true);
  control->installEventFilter(this);
  ApplyStandardAttributes(control);
  const QString n_value = QString::fromLatin1(kNotifyValueChanged);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    BridgeButton(button);
  } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
    // Qt emits actionTriggered before the new value is applied, so the mark is set by the time
    // valueChanged arrives. setValue() triggers no action and, with no mark pending, passes
    // without a notification.
    connect(slider, &QAbstractSlider::actionTriggered, this,
            [slider](int) { slider->setProperty(kUserStep, true); });
    connect(slider, &QAbstractSlider::valueChanged, this, [this, slider, n_value](int) {
      if (Silent(slider)) return;
      if (slider->isSliderDown()) {
        SendNotify(slider, QString::fromLatin1(kNotifyMoveValueChanged));
      } else if (slider->property(kUserStep).toBool()) {
        slider->setProperty(kUserStep, false);
        SendNotify(slider, n_value);
      }
    });
    connect(slider, &QAbstractSlider::sliderReleased, this, [this, slider, n_value] {
      // Dragging triggers slider actions too. Without this reset the mark would outlast the drag
      // and the next setValue() would look like a user step.
      slider->setProperty(kUserStep, false);
      if (!Silent(slider)) SendNotify(slider, n_value);
    });
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // Qt emits activated only for a user's choice, also when the same entry is picked again.
    connect(combo, &QComboBox::activated, this, [this, combo](int index) {
      if (!Silent(combo)) SendNotify(combo, QString::fromLatin1(kNotifyItemSelect), index);
    });
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);  // a double click activates
    // The current row follows the user's keys while the list has the focus, and the user's
    // clicks while a button is down on its items.
    list->viewport()->setProperty("zova_list_viewport", true);
    list->viewport()->installEventFilter(this);
    // The row is -1 when the list has no current item.
    connect(list, &QListWidget::currentRowChanged, this, [this, list](int row) {
      if (!Silent(list) && (list->hasFocus() || list->property("zova_mouse_down").toBool())) {
        SendNotify(list, QString::fromLatin1(kNotifyItemSelect), row);
      }
    });
    connect(list, &QListWidget::itemActivated, this, [this, list](QListWidgetItem* item) {
      if (!Silent(list))
        SendNotify(list, QString::fromLatin1(kNotifyItemActivate), list->row(item));
    });
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    // Unlike textChanged, textEdited is not emitted for setText().
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
      if (!Silent(edit)) SendNotify(edit, QString::fromLatin1(kNotifyTextChanged));
    });
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    // QTextEdit has no signal for user edits alone, so the focus serves as the sign of typing. A
    // program change to a focused editor needs a NotifyGuard to stay silent.
    connect(rich, &QTextEdit::textChanged, this, [this, rich] {
      if (rich->hasFocus() && !Silent(rich)) {
        SendNotify(rich, QString::fromLatin1(kNotifyTextChanged));
      }
    });
  } else if (auto* palette = qobject_cast<CColorPaletteUI*>(control)) {
    connect(palette, &CColorPaletteUI::SelectColorChanged, this, [this, palette] {
      if (!Silent(palette)) SendNotify(palette, QString::fromLatin1(kNotifyColorChanged));
    });
  }
}

bool WindowImplBase::eventFilter(QObject* watched, QEvent* event) {
  // Every control's events pass here, paints above all: the others leave before any property
  // is looked up.
  if (!WatchedByWindow(event->type())) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w) return false;
  // An item view receives its mouse events on the viewport, so the button state is passed to the
  // list, its parent. Leaving here also keeps the viewport from sending focus notifications of its
  // own.
  if (w->property("zova_list_viewport").toBool()) {
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) {
      w->parent()->setProperty("zova_mouse_down", true);
    } else if (t == QEvent::MouseButtonRelease) {
      w->parent()->setProperty("zova_mouse_down", false);
    }
    return false;
  }
  switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      auto* fe = static_cast<QFocusEvent*>(event);
      // A pop-up menu or drop-down borrows the focus only for a while; the user has not left the
      // control.
      if (fe->reason() == Qt::PopupFocusReason || Silent(w)) break;
      const bool in = event->type() == QEvent::FocusIn;
      SendNotify(w, QString::fromLatin1(in ? kNotifySetFocus : kNotifyKillFocus));
      break;
    }
    case QEvent::Resize:
      // Sizes before "windowinit" are the layout's own; the window sees them at init.
      if (w == root_ && initialized_) SendNotify(w, QString::fromLatin1(kNotifyWindowSize));
      break;
    case QEvent::MouseButtonPress:
      if (w->property("caption").toBool() &&
          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The window system does the move where it can. Some, such as Wayland, do not let a
        // program place its own windows. The manual drag below is the fall-back.
        if (windowHandle() && windowHandle()->startSystemMove()) return true;
        dragging_ = true;
        // The distance from the window's corner to the pointer. A press at (500, 300) on a window
        // at (400, 250) gives (100, 50); a pointer at (520, 310) then puts the window at (420,
        // 260).
        drag_offset_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - pos();
        return true;
      }
      break;
    case QEvent::MouseMove:
      if (dragging_) {
        move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - drag_offset_);
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (dragging_) {
        dragging_ = false;
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

void WindowImplBase::SetTimer(QWidget* control, int id, int elapse_ms) {
  // The control is part of the key, so two controls can use the same id independently; a null
  // control stands for the window.
  const auto key = std::make_pair(static_cast<const QObject*>(control), id);
  auto it = timers_.find(key);
  if (it != timers_.end()) {
    it->second.timer->start(std::max(0, elapse_ms));  // restart: the pending one is replaced
    return;
  }
  auto* timer = new QTimer(this);
  RunningTimer& running = timers_[key];
  running.timer = timer;
  QPointer<QWidget> target(control);
  // Kept apart from the pointer: a null target alone could not tell a window timer from a control
  // that has been deleted.
  const bool window_timer = control == nullptr;
  connect(timer, &QTimer::timeout, this, [this, target, id, window_timer] {
    if (window_timer) {
      TMessage m;
      m.id = kMsgTimer;
      m.wParam = static_cast<std::uintptr_t>(id);
      Dispatch(m, nullptr);
      return;
    }
    if (!target) return;
    // A control that returns true has dealt with the tick itself, and no notification follows.
    if (auto* own = dynamic_cast<IControlUI*>(target.data()); own && own->OnTimer(id)) return;
    SendNotify(target, QString::fromLatin1(kNotifyTimer), id);
  });
  if (control) {
    // The key holds a plain address. If the entry stayed, a new control allocated at the same
    // address would inherit the timer.
    running.control_gone = connect(control, &QObject::destroyed, timer, [this, key] {
      auto found = timers_.find(key);
      if (found != timers_.end()) DropTimer(found);
    });
  }
  // A negative interval counts as 0, which fires on each turn of the event loop.
  timer->start(std::max(0, elapse_ms));
}

void WindowImplBase::KillTimer(QWidget* control, int id) {
  auto it = timers_.find(std::make_pair(static_cast<const QObject*>(control), id));
  if (it != timers_.end()) DropTimer(it);
}

void WindowImplBase::DropTimer(TimerMap::iterator it) {
  QObject::disconnect(it->second.control_gone);
  it->second.timer->stop();
  it->second.timer->deleteLater();  // may be called from inside its own timeout
  // The iterator is invalid from here on, which is why DropAllTimers() starts again from begin()
  // each time.
  timers_.erase(it);
}

void WindowImplBase::DropAllTimers() {
  while (!timers_.empty()) DropTimer(timers_.begin());
}

bool WindowImplBase::HasTimer(QWidget* control, int id) const {
  return timers_.count(std::make_pair(static_cast<const QObject*>(control), id)) != 0;
}

void WindowImplBase::Dispatch(const TMessage& msg, std::intptr_t* result) {
  bool handled = false;
  // The handled flag is dropped here, as these messages have no default action to suppress.
  // closeEvent() needs it and calls HandleMessage() directly.
  const std::intptr_t r = HandleMessage(msg, handled);
  if (result) *result = r;
}

void WindowImplBase::PostMessage(std::uint32_t id, std::uintptr_t w_param, std::intptr_t l_param,
                                 QByteArray payload) {
  TMessage msg{id, w_param, l_param, std::move(payload)};
  // Queued even when called on the window's own thread, so the handler never runs inside the
  // caller. The payload travels with the message, but a pointer passed as a number must still be
  // valid at delivery.
  QMetaObject::invokeMethod(
      this, [this, msg] { Dispatch(msg, nullptr); }, Qt::QueuedConnection);
}

std::intptr_t WindowImplBase::SendMessage(std::uint32_t id, std::uintptr_t w_param,
                                          std::intptr_t l_param, QByteArray payload) {
  TMessage msg{id, w_param, l_param, std::move(payload)};
  // Waiting for a queued call on this same thread would block the loop that has to run it.
  if (QThread::currentThread() == thread()) {
    std::intptr_t r = 0;
    Dispatch(msg, &r);
    return r;
  }
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::intptr_t result = 0;
  };
  // Shared because the sender may give up early while the queued call still has to write its
  // answer.
  auto state = std::make_shared<State>();
  std::shared_ptr<std::atomic<bool>> alive = alive_;
  if (!alive->load() || IsStopping()) return 0;
  QMetaObject::invokeMethod(
      this,
      [this, state, msg] {
        std::intptr_t r = 0;
        if (!IsStopping()) Dispatch(msg, &r);
        // Locked only after the handler has finished, so the sender can go on checking the stop
        // flags meanwhile. done is set even when the message was skipped, so that the sender
        // wakes.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->result = r;
        state->done = true;
        state->cv.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(state->mutex);
  // Neither flag signals the condition variable, hence the wait in steps of 5 ms. A returned 0 can
  // be the handler's answer or an abandoned wait; the caller cannot tell which.
  while (!state->done) {
    if (IsStopping() || !alive->load()) return 0;
    state->cv.wait_for(lock, std::chrono::milliseconds(5));
  }
  return state->result;
}

void WindowImplBase::SetStopping(bool stopping) {
  g_stopping.store(stopping);
}
bool WindowImplBase::IsStopping() {
  return g_stopping.load();
}

void WindowImplBase::ShowWindow(bool show) {
  if (show) {
    // show() alone would leave a minimised window minimised.
    if (isMinimized())
      showNormal();
    else
      QWidget::show();
    raise();
    activateWindow();
  } else {
    hide();
  }
}

int WindowImplBase::ShowModal() {
  setWindowModality(Qt::ApplicationModal);
  // Reset before showing, because a handler that runs during the show may already call Close()
  // with a result.
  modal_result_ = 0;
  ShowWindow(true);
  // If the window was closed while being shown, its closeEvent() found no loop to end, and one
  // started now would wait for a close that has already happened.
  if (!isVisible()) return modal_result_;
  QEventLoop loop;
  modal_loop_ = &loop;
  loop.exec();
  // The loop is a local object, so closeEvent() must not find its address later.
  modal_loop_ = nullptr;
  return modal_result_;
}

bool WindowImplBase::HideToTray(bool tray_icon_shown) {
  if (tray_icon_shown) {
    hide();
    return true;
  }
  showMinimized();
  return false;
}

void WindowImplBase::Close(int ret) {
  // Stored first because closeEvent() hands it to the modal loop.
  modal_result_ = ret;
  close();
}

void WindowImplBase::closeEvent(QCloseEvent* event) {
  TMessage msg;
  msg.id = kMsgClose;
  bool handled = false;
  HandleMessage(msg, handled);
  // A refused close leaves the timers and the modal loop running.
  if (handled) {
    event->ignore();
    return;
  }
  event->accept();
  // A window that is shown again has to start its timers anew.
  DropAllTimers();
  // exit() only asks the loop to end, so kMsgDestroy below is delivered before ShowModal()
  // returns.
  if (modal_loop_) modal_loop_->exit(modal_result_);
  TMessage destroy;
  destroy.id = kMsgDestroy;
  HandleMessage(destroy, handled);
}

void WindowImplBase::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    TMessage msg;
    msg.id = kMsgActivate;
    msg.wParam = isActiveWindow() ? 1 : 0;
    Dispatch(msg, nullptr);
  }
  QWidget::changeEvent(event);
}

void WindowImplBase::CenterWindow() {
  QRect area;
  if (QWidget* owner = parentWidget(); owner && owner->isVisible()) {
    area = owner->window()->frameGeometry();
  } else {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    area = screen->availableGeometry();
  }
  // The frame includes the title bar and borders, and move() places the frame's corner, so the
  // window is centred as a whole.
  QRect frame = frameGeometry();
  frame.moveCenter(area.center());
  move(frame.topLeft());
}

void WindowImplBase::SetFontFace(const QString& family) {
  font_face_ = family;
  ApplyStyle();
}

void WindowImplBase::SetDPI(int dpi) {
  // A value outside the range leaves the current scale as it is.
  if (dpi <= 0 || dpi > 960) return;
  dpi_ = dpi;
  const double f = dpi / 96.0;
  if (root_) ScaleTree(root_, f);
  ApplyStyle();
  if (layout()) layout()->activate();  // the window's minimum follows the scaled content first
  // Starts from the layout's size, not the current one: 800 by 600 becomes 1200 by 900 at 144, and
  // a size the user had dragged is lost.
  if (base_size_.isValid()) resize(Scaled(base_size_, f));
}

double WindowImplBase::ScaleOf(const QWidget* control) {
  const WindowImplBase* window = OwnerOf(control);
  return window ? window->dpi_ / 96.0 : 1.0;
}

void WindowImplBase::ApplyStyle() {
  QString file = root_ ? root_->property("stylesheet").toString() : QString();
  if (file.isEmpty()) file = QStringLiteral("style.qss");
  const QString path = CResourceManager::Instance().ResolvePath(file);
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
  QString sheet = QString::fromUtf8(f.readAll());
  if (!font_face_.isEmpty()) {
    // Last in the sheet, so it wins over the skin's general face.
    sheet += QStringLiteral("\n* { font-family: %1; }\n")
                 .arg(FontFamilyList(QStringList{font_face_} + InterfaceFaces(QString())));
  }
  const QString prepared =
      PrepareStyleSheet(sheet, dpi_ / 96.0, CResourceManager::Instance().GetResourcePath());
  // Setting the same sheet again would repolish every control of the window for nothing (the
  // display scale is applied at 96 DPI and then at the chosen one, usually also 96).
  if (prepared != styleSheet()) setStyleSheet(prepared);
}

void WindowImplBase::OnLanguageChanged() {
  // Starts at the window itself, so pages added since Create() are included.
  ResolveTexts(this);
}

}  // namespace zova::ui

#pragma once
// WindowImplBase: a window built from a skin layout, the base of every window of the program.
//
// Use:
//   class CMyWnd : public zova::ui::WindowImplBase {
//     QString GetSkinFile() const override { return "XML_MAIN"; }      // a name of res.xml
//     void InitWindow() override { ok_ = FindControl<QPushButton>("okbtn"); }
//     void Notify(zova::ui::TNotifyUI& msg) override {
//       if (msg.sType == "click" && msg.pSender == ok_) Close(1);
//     }
//     intptr_t HandleMessage(const zova::ui::TMessage& m, bool& handled) override {...}
//     QWidget* CreateControl(const QString& cls, QWidget* parent) override {...}  // own classes
//   };
//   CMyWnd* w = new CMyWnd;  w->Create(nullptr, "AT42 ZOVA");  w->CenterWindow();
//   w->ShowWindow();   // or: int ret = w->ShowModal();
//
// Create() builds the layout (see CDialogBuilder), resolves its language-key texts, applies the
// skin's style sheet at the window's display scale and calls InitWindow(). "windowinit" follows
// as the first notification once the event loop runs.
//
// Notifications: user actions on the controls of the layout reach Notify() as a type and the
// sending control (see notify.h), in the order the user produces them:
//   button: "click"; option (checkable button): "click" then "selectchanged" when its state
//   changed; slider: "movevaluechanged" while dragged, "valuechanged" on release and on page or
//   key steps; combo: "itemselect"; list: "itemselect", "itemactivate" (double click, Enter);
//   edit: "textchanged" while typing; every focusable control: "killfocus" then "setfocus";
//   colour palette: "colorchanged"; the root: "windowsize" (after "windowinit").
// Changes made by the program do not notify (Qt's setters, or the helpers of controls.h unless
// their notify flag asks for it).
// Options with the same dynamic property "group" form a group in this window: selecting one
// clears the others (silently).
//
// Pages and parts: BuildLayout(skin) builds a layout with this window as the builder callback;
// add it to a container (InsertChild of controls.h) and pass it to AttachControl() so its
// controls are bridged, their texts resolved and their sizes scaled.
//
// Timers: SetTimer(control, id, ms) / KillTimer(control, id) per control, SetTimer(id, ms) per
// window (arrives as kMsgTimer). Display scale: SetDPI(96 or 144). Interface font: SetFontFace.
//
// Messages: PostMessage() and SendMessage() may be called from any thread; HandleMessage() runs
// on the user-interface thread. A SendMessage() from another thread waits for the answer and
// returns 0 early when the window goes away or the program is stopping (SetStopping(true)).
// The window must outlive the threads that message it (stop workers before deleting it).
//
// Closing (title-bar button, Close()) first offers kMsgClose to HandleMessage: a window that
// handles it stays (the main window hides itself instead). An accepted close hides the window,
// ends ShowModal() and delivers kMsgDestroy.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "ui/builder.h"
#include "ui/messages.h"
#include "ui/notify.h"

class QButtonGroup;
class QEventLoop;
class QTimer;
class QAbstractButton;

namespace zova::ui {

class WindowImplBase : public QWidget, public IDialogBuilderCallback {
  Q_OBJECT
 public:
  explicit WindowImplBase(QWidget* parent = nullptr);
  ~WindowImplBase() override;

  // The layout: a skin name of res.xml or a file of the skin folder.
  virtual QString GetSkinFile() const = 0;
  virtual QString GetWindowClassName() const { return QStringLiteral("WindowImplBase"); }
  virtual void InitWindow() {}
  virtual void Notify(TNotifyUI& msg) { (void)msg; }
  virtual std::intptr_t HandleMessage(const TMessage& msg, bool& handled) {
    (void)msg;
    handled = false;
    return 0;
  }
  QWidget* CreateControl(const QString& class_name, QWidget* parent) override {
    (void)class_name;
    (void)parent;
    return nullptr;
  }

  // Builds the window. False (and a debug line) when the layout cannot be built.
  bool Create(QWidget* parent, const QString& title);
  QWidget* GetRoot() const { return root_; }

  // Control lookup by name, without regard to ASCII case; nullptr when missing.
  QWidget* FindControl(const QString& name) const;
  template <typename T>
  T* FindControl(const QString& name) const {
    return qobject_cast<T*>(FindControl(name));
  }
  static QWidget* FindSubControlByName(const QWidget* parent, const QString& name);
  template <typename T>
  static T* FindSubControlByName(const QWidget* parent, const QString& name) {
    return qobject_cast<T*>(FindSubControlByName(parent, name));
  }

  // Builds a layout (skin name or file) with this window as the builder callback, for a page or
  // part that the caller then adds to a container and passes to AttachControl(). nullptr when it
  // cannot be built. Built inside the container it goes to, its controls are styled once: a tree
  // moved under a styled window later is styled all over again.
  QWidget* BuildLayout(const QString& skin, QWidget* container = nullptr);
  // Bridges a control tree added after Create() (and resolves its texts).
  void AttachControl(QWidget* tree);

  // Delivers a notification to Notify() at once.
  void SendNotify(QWidget* sender, const QString& type, std::intptr_t w_param = 0,
                  std::intptr_t l_param = 0);
  // The window that owns a control (nullptr when it is not in a window of ours).
  static WindowImplBase* OwnerOf(const QWidget* control);

  // Timers. A control timer is delivered to the control's IControlUI::OnTimer, else as a "timer"
  // notification with wParam = id; a window timer as kMsgTimer with wParam = id. A timer repeats
  // until killed; starting an id again replaces the pending one.
  void SetTimer(QWidget* control, int id, int elapse_ms);
  void KillTimer(QWidget* control, int id);
  void SetTimer(int id, int elapse_ms) { SetTimer(nullptr, id, elapse_ms); }
  void KillTimer(int id) { KillTimer(nullptr, id); }
  bool HasTimer(QWidget* control, int id) const;

  // Messages (any thread).
  void PostMessage(std::uint32_t id, std::uintptr_t w_param = 0, std::intptr_t l_param = 0,
                   QByteArray payload = {});
  std::intptr_t SendMessage(std::uint32_t id, std::uintptr_t w_param = 0, std::intptr_t l_param = 0,
                            QByteArray payload = {});
  static void SetStopping(bool stopping);
  static bool IsStopping();

  // Showing and closing.
  void ShowWindow(bool show = true);
  int ShowModal();
  void Close(int ret = 0);
  // Centres the window over its visible parent window, else on its screen.
  void CenterWindow();
  // Puts the window away while the program keeps running: hidden when a tray icon can bring it
  // back, minimised otherwise (so it stays reachable from the task bar). Returns true if hidden.
  bool HideToTray(bool tray_icon_shown);

  // The interface font of the window: the family replaces the skin's default face (with the
  // installed faces as fall-back when it is missing). Empty restores the skin's face.
  void SetFontFace(const QString& family);
  QString GetFontFace() const { return font_face_; }

  // Display scale: 96 is the layout's own size; 144 scales geometry and fonts by 1.5.
  void SetDPI(int dpi);
  int GetDPI() const { return dpi_; }
  // The scale of the window that holds a control (1.0 outside our windows).
  static double ScaleOf(const QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class NotifyGuard;
  struct PendingClick {
    bool pressed = false;
    bool was_checked = false;
  };
  void Bridge(QWidget* control);
  void BridgeButton(QAbstractButton* button);
  void Dispatch(const TMessage& msg, std::intptr_t* result);
  void ApplyStyle();
  void OnLanguageChanged();
  QButtonGroup* GroupFor(const QString& name);

  QWidget* root_ = nullptr;
  mutable QHash<QString, QPointer<QWidget>> lookup_;  // lower-case name -> control
  QHash<QString, QButtonGroup*> groups_;
  // A running timer and, for a control timer, the hook that drops it when the control goes. The
  // window owns both: its destructor cuts the hooks, because the controls outlive this map
  // (QWidget deletes them after our members are gone).
  struct RunningTimer {
    QTimer* timer = nullptr;
    QMetaObject::Connection control_gone;
  };
  using TimerMap = std::map<std::pair<const QObject*, int>, RunningTimer>;
  // Stops the timer, cuts its hook and forgets it (deleted later: it may be the one firing).
  void DropTimer(TimerMap::iterator it);
  void DropAllTimers();
  TimerMap timers_;
  QEventLoop* modal_loop_ = nullptr;
  int modal_result_ = 0;
  int dpi_ = 96;
  QString font_face_;
  QSize base_size_;
  QPoint drag_offset_;
  bool dragging_ = false;
  bool initialized_ = false;  // "windowinit" was sent
  std::shared_ptr<std::atomic<bool>> alive_;
};

// While it lives, user-style notifications of one control are not delivered (the helpers of
// controls.h use it for programmatic changes without notification).
class NotifyGuard {
 public:
  explicit NotifyGuard(QWidget* control);
  ~NotifyGuard();
  NotifyGuard(const NotifyGuard&) = delete;
  NotifyGuard& operator=(const NotifyGuard&) = delete;

 private:
  QPointer<QWidget> control_;
  bool previous_;
};

}  // namespace zova::ui

#pragma once
// Tray icon and pop-up menus of a window.
//
// CTrayIcon: a left click arrives at the window as kMsgTrayIcon with lParam kTrayLeftUp, a right
// click with kTrayRightUp. Where the desktop offers no tray, IsAvailable() is false and the
// window has to stay reachable some other way (minimise instead of hiding).
//
// CMenuWnd: a pop-up menu built from a menu layout of the skin folder, for example:
//   <Menu>
//     <MenuElement name="setwnd_menu" text="setwnd_menu_text"/>
//     <Separator/>
//     <MenuElement name="more" text="more_text">
//       <MenuElement name="about_menu" text="about_menu_text" icon="common/about.png"/>
//     </MenuElement>
//     <MenuElement name="exit" text="exit_text"/>
//   </Menu>
// Texts are language keys (or plain text). The chosen item's name arrives at the window as
// kMsgMenuCommand with the name (UTF-8) as the message data.

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace zova::ui {

class WindowImplBase;

class CTrayIcon : public QObject {
  Q_OBJECT
 public:
  explicit CTrayIcon(QObject* parent = nullptr);
  ~CTrayIcon() override;

  static bool IsAvailable();
  // Shows the icon; its clicks go to window. False when no tray is available.
  bool CreateTrayIcon(WindowImplBase* window, const QIcon& icon, const QString& tooltip);
  void DeleteTrayIcon();
  bool IsVisible() const;
  void SetTooltipText(const QString& text_or_key);

 private:
  QSystemTrayIcon* icon_ = nullptr;
  QPointer<WindowImplBase> window_;
};

class CMenuWnd {
 public:
  // The menu of a layout (skin name or file), owned by parent; nullptr when it cannot be read.
  // Each action carries its item name in QAction::objectName and data().
  static QMenu* Build(const QString& skin, QWidget* parent);
  // Builds the menu, connects its items to owner and pops it up at a global position. The menu
  // deletes itself when it closes. nullptr when the layout cannot be read.
  static QMenu* Show(WindowImplBase* owner, const QString& skin, QPoint global_pos);
  // The same, popped up just below a button (a caption's menu button), aligned to its right edge.
  static QMenu* ShowBelow(WindowImplBase* owner, const QString& skin, const QWidget* anchor);
  // Connects the items of a built menu to owner (kMsgMenuCommand).
  static void Connect(QMenu* menu, WindowImplBase* owner);
};

}  // namespace zova::ui

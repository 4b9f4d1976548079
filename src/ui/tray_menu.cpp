/*
 * Provides the tray icon and the pop-up menus, and turns the user's choices in both into window
 * messages. Clicks on the icon reach the window given to CreateTrayIcon as kMsgTrayIcon. A menu is
 * built from a layout file, connected to its owner and popped up; choosing a named item posts
 * kMsgMenuCommand with that name. Texts are resolved in the current language at the moment of
 * building.
 */
#include "ui/tray_menu.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QXmlStreamReader>

#include "platform/debug_sink.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace zova::ui {

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent) {}

CTrayIcon::~CTrayIcon() {
  DeleteTrayIcon();
}

bool CTrayIcon::IsAvailable() {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

// Replaces an earlier icon. Without a system tray it returns false but keeps the hidden icon
// object, so SetTooltipText still works and IsVisible answers false.
bool CTrayIcon::CreateTrayIcon(WindowImplBase* window, const QIcon& icon, const QString& tooltip) {
  DeleteTrayIcon();
  window_ = window;
  icon_ = new QSystemTrayIcon(icon, this);
  // The key is not kept, so after a language change the tool tip needs another SetTooltipText.
  icon_->setToolTip(CResourceManager::Instance().Text(tooltip));
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (!window_) return;
    // Single and double clicks count alike; other reasons, such as a middle click, send nothing.
    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) {
      window_->SendMessage(kMsgTrayIcon, 0, kTrayLeftUp);
    } else if (r == QSystemTrayIcon::Context) {
      window_->SendMessage(kMsgTrayIcon, 0, kTrayRightUp);
    }
  });
  if (!IsAvailable()) return false;
  icon_->show();
  return true;
}

void CTrayIcon::DeleteTrayIcon() {
  if (!icon_) return;
  icon_->hide();
  delete icon_;
  // Clearing the pointer lets this be called again, as CreateTrayIcon and the destructor both do.
  // Deleting the icon also removes it from its parent's children, so it is not deleted twice.
  icon_ = nullptr;
}

bool CTrayIcon::IsVisible() const {
  return icon_ && icon_->isVisible();
}

void CTrayIcon::SetTooltipText(const QString& text_or_key) {
  if (icon_) icon_->setToolTip(CResourceManager::Instance().Text(text_or_key));
}

// Returns null when the layout is not found, is malformed or holds no Menu element. The menu
// belongs to parent, if one is given.
QMenu* CMenuWnd::Build(const QString& skin, QWidget* parent) {
  const QString path = CResourceManager::Instance().GetSkinFile(skin);
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    debug_line("menu layout not found: " + skin.toStdString());
    return nullptr;
  }
  auto& res = CResourceManager::Instance();
  QXmlStreamReader xml(&file);
  QMenu* root = nullptr;
  // These three lists work together: pending and opened_submenu grow and shrink with each
  // MenuElement, while stack also holds the root and gains a menu only when an element turns out
  // to have children.
  QList<QMenu*> stack;                  // menus by depth of MenuElement nesting
  QList<bool> opened_submenu;           // per open MenuElement: did it become a sub-menu?
  QList<QXmlStreamAttributes> pending;  // attributes of open MenuElements
  auto add_action = [&](QMenu* menu, const QXmlStreamAttributes& a) {
    const QString name = a.value(QStringLiteral("name")).toString();
    QAction* action = menu->addAction(res.Text(a.value(QStringLiteral("text")).toString()));
    action->setObjectName(name);
    action->setData(name);
    const QString icon = a.value(QStringLiteral("icon")).toString();
    if (!icon.isEmpty()) action->setIcon(QIcon(res.GetImage(icon)));
    if (a.value(QStringLiteral("enabled")) == QStringLiteral("false")) action->setEnabled(false);
  };
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (xml.name() == QStringLiteral("Menu") && !root) {
        root = new QMenu(parent);
        stack.append(root);
      } else if (!root) {
        continue;
      } else if (xml.name() == QStringLiteral("Separator")) {
        stack.last()->addSeparator();
      } else if (xml.name() == QStringLiteral("MenuElement")) {
        // A parent element becomes a sub-menu once a child element appears.
        if (!pending.isEmpty() && !opened_submenu.last()) {
          const auto& a = pending.last();
          QMenu* sub = stack.last()->addMenu(res.Text(a.value(QStringLiteral("text")).toString()));
          sub->setObjectName(a.value(QStringLiteral("name")).toString());
          stack.append(sub);
          opened_submenu.last() = true;
        }
        pending.append(xml.attributes());
        opened_submenu.append(false);
      }
    } else if (token == QXmlStreamReader::EndElement &&
               xml.name() == QStringLiteral("MenuElement") && !pending.isEmpty()) {
      // At its end an element is known to be a leaf or a parent. A parent only takes its sub-menu
      // off the stack; a leaf becomes an action in the innermost open menu.
      if (opened_submenu.last()) {
        stack.removeLast();
      } else {
        add_action(stack.last(), pending.last());
      }
      pending.removeLast();
      opened_submenu.removeLast();
    }
  }
  if (xml.hasError()) {
    debug_line("menu layout malformed: " + skin.toStdString());
    // Sub-menus and actions are children of the root and go with it.
    delete root;
    return nullptr;
  }
  return root;
}

void CMenuWnd::Connect(QMenu* menu, WindowImplBase* owner) {
  if (!menu || !owner) return;
  QPointer<WindowImplBase> target(owner);
  for (QAction* action : menu->findChildren<QAction*>()) {  // sub-menus' items too
    const QString name = action->data().toString();
    // Separators and the entries that open sub-menus carry no data, so they are skipped here along
    // with unnamed items.
    if (name.isEmpty()) continue;
    // The name is captured by value and does not depend on the action's lifetime. Connecting the
    // same menu twice would post each command twice.
    QObject::connect(action, &QAction::triggered, owner, [target, name] {
      if (target) target->PostMessage(kMsgMenuCommand, 0, 0, name.toUtf8());
    });
  }
}

QMenu* CMenuWnd::Show(WindowImplBase* owner, const QString& skin, QPoint global_pos) {
  QMenu* menu = Build(skin, owner);
  if (!menu) return nullptr;
  Connect(menu, owner);
  // popup returns at once and the menu is deleted after it closes, so callers must not keep the
  // returned pointer beyond that.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(global_pos);
  return menu;
}

QMenu* CMenuWnd::ShowBelow(WindowImplBase* owner, const QString& skin, const QWidget* anchor) {
  QMenu* menu = Build(skin, owner);
  if (!menu) return nullptr;
  Connect(menu, owner);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPoint at;
  if (anchor) {
    const QPoint bottom_right = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
    // Aligns the right edges: an anchor ending at x 300 and a menu 180 wide give x 120. The size
    // hint is meaningful here because Build has already added the items.
    at = QPoint(bottom_right.x() - menu->sizeHint().width(), bottom_right.y());
  }
  menu->popup(at);  // Qt keeps a popup on the screen
  return menu;
}

}  // namespace zova::ui

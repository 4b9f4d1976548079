#pragma once
// The layout builder: builds a control tree from a Qt Designer .ui file of the skin folder.
//
// For every element it asks, in this order:
//   1. the callback's GetPlaceholderFile(class): when it names a layout file, the element is
//      replaced by the tree built from that file (with the same callback), taking the element's
//      name and properties;
//   2. the callback's CreateControl(class): a control of the window's own;
//   3. the control factory: a class registered under the element's class name, or under
//      "C" + name + "UI" ("DeviceKeyButton" -> "CDeviceKeyButtonUI"), compared without case;
//   4. Qt's own widgets (QPushButton, QSlider, ...).
// Dynamic properties of the elements reach IControlUI::SetAttribute of our controls.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUiLoader>
#include <QWidget>
#include <functional>

namespace zova::ui {

class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  // A control of the caller's own classes for a layout element, or nullptr.
  virtual QWidget* CreateControl(const QString& class_name, QWidget* parent) = 0;
  // A layout file (skin name or path in the skin folder) that replaces the element, or empty.
  virtual QString GetPlaceholderFile(const QString& class_name) {
    (void)class_name;
    return QString();
  }
};

// Registry of our control classes by class name ("CDeviceKeyButtonUI").
class CControlFactory {
 public:
  using Creator = std::function<QWidget*(QWidget* parent)>;
  static CControlFactory& Instance();
  void RegistControl(const QString& class_name, Creator creator);
  // A new control of a registered class, or nullptr.
  QWidget* CreateControl(const QString& class_name, QWidget* parent) const;
  bool IsRegistered(const QString& class_name) const;

 private:
  QHash<QString, Creator> creators_;  // lower-case class name
};

namespace detail {

// Empties the application's library paths while QUiLoader's constructor runs (it is the next
// base of CDialogBuilder): that constructor loads every designer plugin under those paths, and
// Qt Quick's costs megabytes and tens of milliseconds. Our layouts use no designer plugins.
class DesignerPluginsHidden {
 protected:
  DesignerPluginsHidden();
  void RestoreLibraryPaths() const;

 private:
  QStringList saved_;
};

// Notes the controls that receive a dynamic property after they were styled: a layout's
// "visible" shows (and so styles) a control as it is read, before its later properties, and the
// style sheet picks controls by those ("class").
class LatePropertyWatch : public QObject {
 public:
  QList<QPointer<QWidget>> late;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace detail

// The class of a layout's root element ("VornixKeyboardDevice"), read without building anything;
// empty when the layout is missing or its text is not a layout.
QString LayoutRootClass(const QString& skin);

class CDialogBuilder : private detail::DesignerPluginsHidden, public QUiLoader {
 public:
  explicit CDialogBuilder(IDialogBuilderCallback* callback = nullptr, QObject* owner = nullptr);

  // Builds the layout of a skin name ("XML_MAIN") or a file in the skin folder. Returns the root
  // control (parented to parent when given) or nullptr; ErrorText() then says why.
  QWidget* Create(const QString& skin, QWidget* parent = nullptr);
  QString ErrorText() const { return error_; }

 protected:
  QWidget* createWidget(const QString& class_name, QWidget* parent, const QString& name) override;

 private:
  IDialogBuilderCallback* callback_;
  detail::LatePropertyWatch late_properties_;
  QString error_;
  int depth_ = 0;  // nesting of placeholder layouts, bounded against cycles
};

}  // namespace zova::ui

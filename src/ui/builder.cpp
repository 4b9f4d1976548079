#include "ui/builder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QXmlStreamReader>

#include "platform/debug_sink.h"
#include "ui/color_palette.h"
#include "ui/control.h"
#include "ui/resources.h"

namespace zova::ui {
namespace {

constexpr int kMaxPlaceholderDepth = 8;

}  // namespace

CControlFactory& CControlFactory::Instance() {
  static CControlFactory factory = [] {
    CControlFactory f;  // the standard controls that Qt has no widget for
    f.RegistControl(QStringLiteral("CColorPaletteUI"),
                    [](QWidget* parent) { return new CColorPaletteUI(parent); });
    return f;
  }();
  return factory;
}

void CControlFactory::RegistControl(const QString& class_name, Creator creator) {
  creators_.insert(class_name.toLower(), std::move(creator));
}

QWidget* CControlFactory::CreateControl(const QString& class_name, QWidget* parent) const {
  auto it = creators_.constFind(class_name.toLower());
  if (it == creators_.constEnd()) {
    it = creators_.constFind((QStringLiteral("C") + class_name + QStringLiteral("UI")).toLower());
  }
  return it == creators_.constEnd() ? nullptr : it.value()(parent);
}

bool CControlFactory::IsRegistered(const QString& class_name) const {
  return creators_.contains(class_name.toLower());
}

namespace detail {

DesignerPluginsHidden::DesignerPluginsHidden() : saved_(QCoreApplication::libraryPaths()) {
  QCoreApplication::setLibraryPaths({});
}

void DesignerPluginsHidden::RestoreLibraryPaths() const {
  QCoreApplication::setLibraryPaths(saved_);
}

}  // namespace detail

QString LayoutRootClass(const QString& skin) {
  QFile file(CResourceManager::Instance().GetSkinFile(skin));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&file);
  while (xml.readNextStartElement()) {
    if (xml.name() == QLatin1String("widget")) return xml.attributes().value("class").toString();
    // The root widget sits directly in the document element ("ui"); anything before it is skipped.
    if (xml.name() != QLatin1String("ui")) xml.skipCurrentElement();
  }
  return {};
}

CDialogBuilder::CDialogBuilder(IDialogBuilderCallback* callback, QObject* owner)
    : QUiLoader(owner), callback_(callback) {
  RestoreLibraryPaths();
  setWorkingDirectory(QDir(CResourceManager::Instance().GetResourcePath()));
}

QWidget* CDialogBuilder::Create(const QString& skin, QWidget* parent) {
  error_.clear();
  const QString path = CResourceManager::Instance().GetSkinFile(skin);
  if (path.isEmpty()) {
    error_ = QStringLiteral("layout not found: ") + skin;
    debug_line(error_.toStdString());
    return nullptr;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error_ = QStringLiteral("layout unreadable: ") + path;
    return nullptr;
  }
  QWidget* root = load(&file, parent);
  if (!root) {
    error_ = QStringLiteral("layout not built: ") + path + QStringLiteral(": ") + errorString();
    debug_line(error_.toStdString());
    return nullptr;
  }
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(root);
  for (QWidget* w : all) {
    w->removeEventFilter(&late_properties_);
    ApplyDynamicAttributes(w);
  }
  // Controls styled before all their properties were read are styled again.
  for (QWidget* w : std::as_const(late_properties_.late)) {
    if (!w) continue;
    w->style()->unpolish(w);
    w->style()->polish(w);
  }
  late_properties_.late.clear();
  return root;
}

namespace detail {

bool LatePropertyWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::DynamicPropertyChange && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->testAttribute(Qt::WA_WState_Polished) && !late.contains(w)) late.append(w);
  }
  return false;
}

}  // namespace detail

QWidget* CDialogBuilder::createWidget(const QString& class_name, QWidget* parent,
                                      const QString& name) {
  QWidget* w = nullptr;
  if (callback_) {
    const QString file = callback_->GetPlaceholderFile(class_name);
    if (!file.isEmpty()) {
      if (depth_ >= kMaxPlaceholderDepth) {
        debug_line("layout nesting too deep at " + class_name.toStdString());
        return nullptr;
      }
      CDialogBuilder nested(callback_);
      nested.depth_ = depth_ + 1;
      w = nested.Create(file, parent);
      if (!w) {
        error_ = nested.ErrorText();
        return nullptr;
      }
    }
    if (!w) w = callback_->CreateControl(class_name, parent);
  }
  if (!w) w = CControlFactory::Instance().CreateControl(class_name, parent);
  if (!w) {
    w = QUiLoader::createWidget(class_name, parent, name);
    if (!w) return nullptr;
  }
  // The loader makes the pages of a stacked widget without a parent and adds them once they are
  // complete, and a scroll area's body goes into the area's viewport only then. Built inside
  // their final container instead, their controls take the window's style as they are made;
  // moving a finished page would style every control in it a second time.
  // A root built without a parent keeps the one it has (a control handed over by the callback).
  QWidget* home = parent;
  if (auto* area = qobject_cast<QScrollArea*>(parent)) home = area->viewport();
  if (home && w->parentWidget() != home) w->setParent(home);
  w->installEventFilter(&late_properties_);
  if (!name.isEmpty()) w->setObjectName(name);
  return w;
}

}  // namespace zova::ui

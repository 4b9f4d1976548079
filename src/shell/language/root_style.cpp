/*
 * Keeps the run-time look of a window's root control in dynamic properties on the widget itself
 * and renders them into one style sheet. Each setter stores its own values and then rebuilds the
 * whole sheet from all three properties, which is how a new face leaves the background in place
 * and the reverse. The getters read those properties back and give an empty value for a null root
 * or one that was never set.
 */
#include "shell/language/root_style.h"

#include <QDir>
#include <QWidget>

#include "ui/fonts.h"
#include "ui/resources.h"
#include "ui/style.h"

namespace zova::shell {
namespace {

constexpr const char* kFace = "zova_shell_face";
constexpr const char* kBkColor = "zova_shell_bkcolor";
constexpr const char* kBkImage = "zova_shell_bkimage";

void Compose(QWidget* root) {
  QString sheet;
  const QString faces = ui::FontFamilyList(RootFace(root));
  if (!faces.isEmpty()) sheet += QStringLiteral("* { font-family: %1; }\n").arg(faces);
  QString own;
  const QColor color = RootBkColor(root);
  if (color.isValid())
    own += QStringLiteral("background-color: %1; ").arg(color.name(QColor::HexArgb));
  const QString image = RootBkImage(root);
  if (!image.isEmpty()) {
    // An absolute path is used as it is, while a relative name goes through the resource manager.
    // A name that resolves to nothing adds no image rule, so the colour rule above still applies
    // alone.
    const QString path =
        QDir::isAbsolutePath(image) ? image : ui::CResourceManager::Instance().ResolvePath(image);
    if (!path.isEmpty())
      own += QStringLiteral("border-image: url(%1) 0 0 0 0 stretch stretch; ")
                 .arg(ui::QuotedSheetString(path));
  }
  if (!own.isEmpty()) {
    // Only the root itself: an object-name selector keeps the children's own looks.
    const QString name = root->objectName().isEmpty() ? QStringLiteral("root") : root->objectName();
    sheet += QStringLiteral("#%1 { %2}\n").arg(name, own);
  }
  root->setAttribute(Qt::WA_StyledBackground, true);
  // The root holds every page: an unchanged sheet is not set again, which would repolish them.
  if (sheet != root->styleSheet()) root->setStyleSheet(sheet);
}

}  // namespace

void SetRootFace(QWidget* root, const QStringList& faces) {
  if (!root) return;
  root->setProperty(kFace, faces);
  Compose(root);
}

void SetRootBackground(QWidget* root, const QColor& color, const QString& image) {
  if (!root) return;
  root->setProperty(kBkColor, color);
  root->setProperty(kBkImage, image);
  Compose(root);
}

QStringList RootFace(const QWidget* root) {
  return root ? root->property(kFace).toStringList() : QStringList();
}

QColor RootBkColor(const QWidget* root) {
  return root ? root->property(kBkColor).value<QColor>() : QColor();
}

QString RootBkImage(const QWidget* root) {
  return root ? root->property(kBkImage).toString() : QString();
}

}  // namespace zova::shell

/*
 * Sets the application-wide style and dark palette, and prepares file dialogs to match.
 * UseProgramLook needs an existing QApplication. PrepareFileDialog takes its start folder from
 * DocumentsFolder and its size from the DPI of the window that owns the dialog.
 */
#include "ui/look.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPalette>
#include <QStandardPaths>
#include <QStyleFactory>

#include "ui/window.h"

namespace zova::ui {
namespace {

// The surfaces and texts of the skin's style sheet (skin/style.qss).
QPalette DarkPalette() {
  const QColor window(0x0F, 0x11, 0x15);
  const QColor bar(0x15, 0x18, 0x21);
  const QColor card(0x1A, 0x1E, 0x27);
  const QColor field(0x12, 0x15, 0x1B);
  const QColor button(0x23, 0x28, 0x35);
  const QColor text(0xE6, 0xE8, 0xEE);
  const QColor muted(0x5D, 0x65, 0x77);
  const QColor accent(0xFF, 0x3B, 0x5C);
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, field);
  p.setColor(QPalette::AlternateBase, card);
  p.setColor(QPalette::ToolTipBase, button);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, muted);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Highlight, accent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, accent);
  p.setColor(QPalette::Light, button.lighter(130));
  p.setColor(QPalette::Midlight, button);
  p.setColor(QPalette::Mid, bar);
  p.setColor(QPalette::Dark, window.darker(130));
  p.setColor(QPalette::Shadow, Qt::black);
  // Setting a role without a group fills all colour groups, so these Disabled overrides must come
  // after the general colours or they would be overwritten.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, muted);
  }
  p.setColor(QPalette::Disabled, QPalette::Button, card);
  return p;
}

}  // namespace

void UseProgramLook() {
  // The factory returns null when the style is not available; the current style then stays and
  // only the palette changes. QApplication takes ownership of the style.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(fusion);
  QApplication::setPalette(DarkPalette());
}

QString DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The standard location can name a folder that does not exist, so it is checked before use and
  // the home folder serves instead.
  if (!documents.isEmpty() && QDir(documents).exists()) return documents;
  return QDir::homePath();
}

void PrepareFileDialog(QFileDialog& dialog) {
  dialog.setDirectory(DocumentsFolder());
  dialog.setObjectName(QStringLiteral("file_chooser"));
  // Qt's own dialog: room for the side bar, the file list and its columns.
  const WindowImplBase* owner =
      dialog.parentWidget() ? WindowImplBase::OwnerOf(dialog.parentWidget()) : nullptr;
  const int dpi = owner ? owner->GetDPI() : 96;
  // The base size is meant for 96 DPI. At 144 it becomes 1230 by 780; multiplying before dividing
  // keeps the integer arithmetic from dropping the scale's fraction.
  dialog.resize(820 * dpi / 96, 520 * dpi / 96);
}

}  // namespace zova::ui

/*
 * Shows the skin chooser as a popup and turns clicks in it into background changes. Notify
 * broadcasts each choice as a SkinChangedParam through ObserverImpl, and ApplySkinToRoot puts such
 * a parameter on a window's root. Skin images and the reset are also written to the skin file,
 * while colours and custom pictures are only broadcast. One chooser is tracked at a time: Open
 * closes the previous one before it makes the next, and closing a frame deletes it.
 */
#include "shell/language/skin_frame.h"

#include <QEvent>
#include <QFileDialog>
#include <QStackedWidget>

#include "platform/debug_sink.h"
#include "shell/language/language_table.h"
#include "shell/language/root_style.h"
#include "ui/controls.h"
#include "ui/look.h"
#include "ui/texts.h"

namespace zova::shell {
namespace {

// The frame deletes itself on close; a QPointer then turns null, where a plain pointer would
// dangle.
QPointer<CSkinFrame> g_current;
CSkinFrame::PictureChooser g_chooser;

// An empty string means that the dialog was cancelled, and Notify then broadcasts nothing.
QString DefaultChooser(QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::ExistingFile);
  ui::PrepareFileDialog(dialog);
  dialog.setNameFilters({QStringLiteral("(*.png)"), QStringLiteral("(*.*)")});
  dialog.setDefaultSuffix(QStringLiteral("png"));
  dialog.selectFile(QStringLiteral("*.png"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

bool NameIs(const QWidget* w, const char* name) {
  return w && w->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

CSkinFrame::CSkinFrame() {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
}

CSkinFrame::~CSkinFrame() = default;

void CSkinFrame::InitWindow() {
  ui::SelectItem(FindControl(QStringLiteral("skin_tab")), 0, false);
  // Each choice shows what it gives.
  for (QWidget* w : GetRoot()->findChildren<QWidget*>()) {
    // The user data painted here is what Notify reads on a click, so the preview and the applied
    // skin come from the same value.
    if (NameIs(w, "skin_image_btn")) ui::SetBkImage(w, ui::GetUserData(w));
    if (NameIs(w, "skin_color_btn")) ui::SetBkColor(w, QColor(ui::GetUserData(w)));
  }
}

void CSkinFrame::SetPictureChooser(PictureChooser chooser) {
  g_chooser = std::move(chooser);
}

CSkinFrame* CSkinFrame::Current() {
  return g_current.data();
}

CSkinFrame* CSkinFrame::Open(QWidget* skin_button) {
  if (g_current) g_current->close();
  auto* frame = new CSkinFrame;
  if (!frame->Create(nullptr, QStringLiteral("skinframe"))) {
    // A frame that was never shown gets no close to delete it, so it is deleted by hand.
    delete frame;
    return nullptr;
  }
  g_current = frame;
  if (skin_button) {
    const QPoint bottom_right =
        skin_button->mapToGlobal(QPoint(skin_button->width(), skin_button->height()));
    // The DPI is set before the move because the position depends on the frame's width. Adding 0.5
    // rounds: a scale of 1.25 gives 120. The frame's right edge lines up with the button's: with
    // the button's corner at (1200, 40) and a width of 300, the frame goes to (900, 40).
    frame->SetDPI(static_cast<int>(ui::WindowImplBase::ScaleOf(skin_button) * 96 + 0.5));
    frame->move(bottom_right.x() - frame->width(), bottom_right.y());
  }
  frame->show();
  return frame;
}

bool CSkinFrame::event(QEvent* e) {
  // Closes as soon as it is no longer the active window (a click elsewhere).
  if (e->type() == QEvent::WindowDeactivate && isVisible()) {
    // Queued, so that the close runs after this event has been handled. With the frame as context,
    // the call is dropped if the frame is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
  }
  return ui::WindowImplBase::event(e);
}

void CSkinFrame::Notify(ui::TNotifyUI& msg) {
  if (msg.sType != QLatin1String(ui::kNotifyClick) || !msg.pSender) return;
  QWidget* sender = msg.pSender;
  auto& observer = ObserverImpl::Instance();
  if (NameIs(sender, "skin_image_btn")) {
    const QString image = ui::GetUserData(sender);
    if (image.isEmpty()) return;
    // The broadcast comes first, so a failed write to the file costs only the stored choice and
    // not the visible change.
    observer.Broadcast({false, 0, image.toStdString()});
    if (!write_skin_choice(skin_ini_path(), "1", image.toStdString()))
      debug_line("main.ini not written");
  } else if (NameIs(sender, "skin_color_btn")) {
    QColor color(ui::GetUserData(sender));
    // When the user data is no valid colour, the button's own background colour property is used
    // instead.
    if (!color.isValid()) color = sender->property("zova_bkcolor").value<QColor>();
    if (!color.isValid()) return;
    observer.Broadcast({true, static_cast<std::uint32_t>(color.rgba()), std::string()});
  } else if (NameIs(sender, "skin_color")) {
    ui::SelectItem(FindControl(QStringLiteral("skin_tab")), 1, false);
  } else if (NameIs(sender, "skin_image")) {
    ui::SelectItem(FindControl(QStringLiteral("skin_tab")), 0, false);
  } else if (NameIs(sender, "skin_reset")) {
    observer.Broadcast({false, 0, kDefaultBackground});
    if (!write_skin_choice(skin_ini_path(), "0", kDefaultBackground))
      debug_line("main.ini not written");
  } else if (NameIs(sender, "skin_Custom")) {
    // The dialog runs its own event loop, in which this frame may be deleted, so it is checked
    // before closing. Hiding it first also keeps event() from closing it when the dialog takes
    // over, as that requires a visible frame.
    QPointer<CSkinFrame> self(this);
    hide();  // the picture dialog takes the focus; the chooser has done its part
    const QString file = g_chooser ? g_chooser(nullptr) : DefaultChooser(nullptr);
    if (!file.isEmpty()) observer.Broadcast({false, 0, file.toStdString()});
    if (self) self->close();
  }
}

std::intptr_t CSkinFrame::HandleMessage(const ui::TMessage& msg, bool& handled) {
  handled = false;
  (void)msg;
  return 0;
}

void ApplySkinToRoot(ui::WindowImplBase* window, const SkinChangedParam& param) {
  if (!window) return;
  QWidget* root = window->FindControl(QStringLiteral("root"));
  if (!root) return;
  // Either kind of choice clears the other: a colour comes with an empty image, an image with an
  // invalid colour. fromRgba keeps the alpha that Notify packed with rgba().
  if (param.bColor) {
    SetRootBackground(root, QColor::fromRgba(param.bkcolor), QString());
  } else {
    SetRootBackground(root, QColor(), QString::fromStdString(param.bgimage));
  }
}

}  // namespace zova::shell

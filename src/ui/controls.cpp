/*
 * Gives pages one set of functions for Qt's buttons, sliders, lists, edits and containers,
 * choosing the behaviour by the widget's actual type. Setters that can raise Qt signals mostly
 * work under a NotifyGuard and then, if asked, send one notification through NotifyOwner. The
 * child functions share one index that counts widgets only, so GetChildAt, InsertChild and
 * RemoveChild agree on positions. Looks are stored as properties on the control, from which
 * ApplyLooks builds its style sheet.
 */
#include "ui/controls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QValidator>

#include "ui/render.h"
#include "ui/resources.h"
#include "ui/window.h"

namespace zova::ui {
namespace {

// Does nothing for a control that has no owning WindowImplBase, for example one not yet placed in
// a window.
void NotifyOwner(QWidget* control, const char* type, std::intptr_t w_param = 0) {
  if (WindowImplBase* window = WindowImplBase::OwnerOf(control)) {
    window->SendNotify(control, QString::fromLatin1(type), w_param);
  }
}

// Qt::UserRole itself holds the caller's data, so the text key and the shown text are kept under
// roles of their own.
constexpr int kKeyRole = Qt::UserRole + 100;  // same roles as texts.cpp
constexpr int kShownRole = Qt::UserRole + 101;

// Digits only; a number above the maximum cannot be typed, one below the minimum is accepted
// while typing (the page checks it when the edit loses focus).
class DigitsValidator : public QValidator {
 public:
  DigitsValidator(qint64 minimum, qint64 maximum, QObject* parent)
      : QValidator(parent), minimum_(minimum), maximum_(maximum) {}
  // With limits 10 and 500, "5" is Intermediate, "50" is Acceptable and "501" is Invalid, so the
  // last digit is refused.
  State validate(QString& input, int&) const override {
    if (input.isEmpty()) return Intermediate;
    for (QChar c : input) {
      if (c < u'0' || c > u'9') return Invalid;
    }
    bool ok = false;
    const qint64 value = input.toLongLong(&ok);
    // Conversion also fails for a number beyond 64 bits, which is refused like one above the
    // maximum.
    if (!ok || value > maximum_) return Invalid;
    return value < minimum_ ? Intermediate : Acceptable;
  }

 private:
  qint64 minimum_;
  qint64 maximum_;
};

}  // namespace

// Setting the state an option already has does nothing and sends no notification, even with notify
// set.
void SetSelected(QAbstractButton* option, bool selected, bool notify) {
  if (!option || !option->isCheckable() || option->isChecked() == selected) return;
  {
    // The inner block ends the guard's life before NotifyOwner runs.
    NotifyGuard guard(option);
    QButtonGroup* group = option->group();
    if (!selected && group && group->exclusive()) {
      // Qt ignores unchecking the checked button of an exclusive group, so exclusivity is lifted
      // for that one call.
      group->setExclusive(false);  // a group may be left with nothing selected
      option->setChecked(false);
      group->setExclusive(true);
    } else {
      option->setChecked(selected);
    }
  }
  if (notify) NotifyOwner(option, kNotifySelectChanged, selected ? 1 : 0);
}

bool IsSelected(const QWidget* option) {
  auto* button = qobject_cast<const QAbstractButton*>(option);
  return button && button->isChecked();
}

void SetValue(QAbstractSlider* slider, int value, bool notify) {
  if (!slider) return;
  {
    NotifyGuard guard(slider);
    slider->setValue(value);
  }
  // Unlike SetSelected, this notifies even when the value did not change. Qt has already limited
  // the value to the slider's range, so a receiver should read it from the slider.
  if (notify) NotifyOwner(slider, kNotifyValueChanged);
}

void SetRange(QAbstractSlider* slider, int minimum, int maximum) {
  if (!slider) return;
  NotifyGuard guard(slider);
  // A maximum below the minimum is raised to it: 10 and 5 give the range 10..10. Qt moves the
  // current value into the new range, hence the guard.
  slider->setRange(minimum, std::max(minimum, maximum));
}

// Appends to a combo box or list and returns the new item's index, or -1 for another kind of
// control. The original key is stored beside the shown text, so the item's text can be looked up
// again.
int AddItem(QWidget* control, const QString& text_or_key, const QVariant& user_data) {
  const QString shown = CResourceManager::Instance().Text(text_or_key);
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    NotifyGuard guard(combo);
    combo->addItem(shown, user_data);
    const int i = combo->count() - 1;
    combo->setItemData(i, text_or_key, kKeyRole);
    combo->setItemData(i, shown, kShownRole);
    return i;
  }
  if (auto* list = qobject_cast<QListWidget*>(control)) {
    auto* item = new QListWidgetItem(shown);
    item->setData(Qt::UserRole, user_data);
    item->setData(kKeyRole, text_or_key);
    item->setData(kShownRole, shown);
    NotifyGuard guard(list);
    list->addItem(item);
    return list->count() - 1;
  }
  return -1;
}

QVariant GetItemData(const QWidget* control, int index) {
  if (auto* combo = qobject_cast<const QComboBox*>(control)) {
    return (index >= 0 && index < combo->count()) ? combo->itemData(index) : QVariant();
  }
  if (auto* list = qobject_cast<const QListWidget*>(control)) {
    // QListWidget::item answers null for an index out of range, so no separate bounds check is
    // needed here.
    const QListWidgetItem* item = list->item(index);
    return item ? item->data(Qt::UserRole) : QVariant();
  }
  return QVariant();
}

int GetCount(const QWidget* control) {
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->count();
  if (auto* list = qobject_cast<const QListWidget*>(control)) return list->count();
  if (auto* stack = qobject_cast<const QStackedWidget*>(control)) return stack->count();
  if (auto* tabs = qobject_cast<const QTabWidget*>(control)) return tabs->count();
  return 0;
}

void RemoveAllItems(QWidget* control) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    NotifyGuard guard(combo);
    combo->clear();
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    NotifyGuard guard(list);
    list->clear();
  }
}

void EnsureVisible(QWidget* control, int index) {
  if (auto* list = qobject_cast<QListWidget*>(control)) {
    if (QListWidgetItem* item = list->item(index)) list->scrollToItem(item);
  }
}

// The result -1 means either that nothing is selected or that the control has no selection.
int GetCurSel(const QWidget* control) {
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentIndex();
  if (auto* list = qobject_cast<const QListWidget*>(control)) return list->currentRow();
  if (auto* stack = qobject_cast<const QStackedWidget*>(control)) return stack->currentIndex();
  if (auto* tabs = qobject_cast<const QTabWidget*>(control)) return tabs->currentIndex();
  return -1;
}

bool SelectItem(QWidget* control, int index, bool notify) {
  // An index of -1 is refused, so this cannot clear a selection.
  if (!control || index < 0 || index >= GetCount(control)) return false;
  // Stacks and tabs switch outside the guard and send no item notification; SizeToShownPage relies
  // on the stack's currentChanged signal.
  if (auto* stack = qobject_cast<QStackedWidget*>(control)) {
    stack->setCurrentIndex(index);
    return true;
  }
  if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
    tabs->setCurrentIndex(index);
    return true;
  }
  // Choosing the current item again succeeds without a notification.
  if (GetCurSel(control) == index) return true;
  {
    NotifyGuard guard(control);
    if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setCurrentIndex(index);
    if (auto* list = qobject_cast<QListWidget*>(control)) list->setCurrentRow(index);
  }
  if (notify) NotifyOwner(control, kNotifyItemSelect, index);
  return true;
}

void SetNumberOnly(QLineEdit* edit, bool number_only, int minimum, int maximum) {
  if (!edit) return;
  if (!number_only) {
    edit->setValidator(nullptr);
    return;
  }
  // QLineEdit does not own its validator; making the edit its parent ties their lifetimes
  // together.
  edit->setValidator(new DigitsValidator(minimum, maximum, edit));
}

void SetMaxChar(QLineEdit* edit, int max_chars) {
  if (edit) edit->setMaxLength(std::max(0, max_chars));
}

namespace {

// The direct child widgets of a plain container, in creation order.
QList<QWidget*> PlainChildren(const QWidget* container) {
  return container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

}  // namespace

// Spacers and nested layouts in a layout are not counted, which defines the index used by the
// other child functions.
int GetChildCount(const QWidget* container) {
  if (!container) return 0;
  if (auto* stack = qobject_cast<const QStackedWidget*>(container)) return stack->count();
  if (QLayout* layout = container->layout()) {
    int n = 0;
    for (int i = 0; i < layout->count(); ++i) n += layout->itemAt(i)->widget() ? 1 : 0;
    return n;
  }
  return static_cast<int>(PlainChildren(container).size());
}

QWidget* GetChildAt(const QWidget* container, int index) {
  if (!container || index < 0) return nullptr;
  if (auto* stack = qobject_cast<const QStackedWidget*>(container)) return stack->widget(index);
  if (QLayout* layout = container->layout()) {
    for (int i = 0; i < layout->count(); ++i) {
      QWidget* w = layout->itemAt(i)->widget();
      // The index drops only when a widget is passed. For widget A, a spacer and widget B, index 1
      // falls to 0 at A, skips the spacer and returns B.
      if (w && index-- == 0) return w;
    }
    return nullptr;
  }
  const QList<QWidget*> children = PlainChildren(container);
  return index < children.size() ? children[index] : nullptr;
}

int GetChildIndex(const QWidget* container, const QWidget* child) {
  for (int i = 0, n = GetChildCount(container); i < n; ++i) {
    if (GetChildAt(container, i) == child) return i;
  }
  return -1;
}

bool AddChild(QWidget* container, QWidget* child) {
  // An index equal to the count means append; a null container counts 0 and is then refused by
  // InsertChild.
  return InsertChild(container, child, GetChildCount(container));
}

bool InsertChild(QWidget* container, QWidget* child, int index) {
  if (!container || !child || index < 0 || index > GetChildCount(container)) return false;
  if (auto* stack = qobject_cast<QStackedWidget*>(container)) {
    stack->insertWidget(index, child);
    return true;
  }
  if (auto* box = qobject_cast<QBoxLayout*>(container->layout())) {
    // The layout index of the index-th widget (layouts may also hold spacers).
    int at = box->count();
    // With A, a spacer and B, index 1 finds B at layout position 2, so the child lands after the
    // spacer. When appending there is no such widget, and the child goes behind trailing spacers
    // too.
    if (QWidget* before = GetChildAt(container, index)) at = box->indexOf(before);
    box->insertWidget(at, child);
    child->show();
    return true;
  }
  if (container->layout()) {  // grid and other layouts: appended
    container->layout()->addWidget(child);
    child->show();
    return true;
  }
  child->setParent(container);
  // The new parent lists the child last, so the index still finds the widget that must follow it.
  // When appending, the index finds the child itself, which is why that case is excluded.
  if (QWidget* before = GetChildAt(container, index); before && before != child) {
    child->stackUnder(before);  // keeps the order of the container's children
  }
  // Changing the parent hides a widget, so it has to be shown explicitly.
  child->show();
  return true;
}

bool RemoveChild(QWidget* container, QWidget* child) {
  // Only a direct child in the shared index is removed; a deeper descendant or a null container
  // gives false.
  if (GetChildIndex(container, child) < 0) return false;
  if (auto* stack = qobject_cast<QStackedWidget*>(container))
    stack->removeWidget(child);
  else if (container->layout())
    container->layout()->removeWidget(child);
  child->hide();
  // Detaching takes the child out of the container's count at once, while deleteLater waits for
  // the event loop so that a child whose own signal led here can finish. Callers must drop their
  // pointer.
  child->setParent(nullptr);
  child->deleteLater();
  return true;
}

// Makes the stack ask for the shown page's size instead of the largest page's. Qt leaves pages
// with an Ignored policy out of the size hint: with pages 300 and 900 high, showing the first asks
// for 300. Call it once per stack, after adding the pages, since each call makes another
// connection.
void SizeToShownPage(QStackedWidget* stack) {
  if (!stack) return;
  auto fit = [stack](int shown) {
    for (int i = 0; i < stack->count(); ++i) {
      const auto policy = i == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored;
      stack->widget(i)->setSizePolicy(policy, policy);
    }
    stack->updateGeometry();
  };
  QObject::connect(stack, &QStackedWidget::currentChanged, stack, fit);
  // The signal comes only with a change, so the page already shown is fitted here.
  fit(stack->currentIndex());
}

namespace {

// Our looks live in the control's own style sheet, rebuilt from its remembered parts.
void ApplyLooks(QWidget* control) {
  // All three parts are read again each time, so changing one look keeps the others. The result
  // replaces the control's whole style sheet, including anything set on it by other code.
  QString sheet;
  const QColor bk = control->property("zova_bkcolor").value<QColor>();
  // HexArgb carries the alpha channel into the sheet; an invalid colour leaves the background out,
  // which is how it is removed.
  if (bk.isValid()) sheet += QStringLiteral("background-color: %1; ").arg(bk.name(QColor::HexArgb));
  auto& res = CResourceManager::Instance();
  auto url = [&res](const QString& description) {
    // A bare file name or an image description ("file='power/power.png'").
    const QString file = ParseImageDesc(description).file;
    const QString path = QDir::isAbsolutePath(file) ? file : res.ResolvePath(file);
    return QStringLiteral("url(\"%1\")").arg(path);
  };
  const QString bk_image = control->property("zova_bkimage").toString();
  if (!bk_image.isEmpty())
    sheet += QStringLiteral("border-image: %1 0 0 0 0 stretch stretch; ").arg(url(bk_image));
  const QString fore = control->property("zova_foreimage").toString();
  if (!fore.isEmpty()) sheet += QStringLiteral("image: %1; ").arg(url(fore));
  // An unchanged sheet is not set again: that would repolish the control and its children.
  if (sheet != control->styleSheet()) control->setStyleSheet(sheet);
  // Without this attribute Qt does not paint a style sheet background on a plain QWidget subclass.
  control->setAttribute(Qt::WA_StyledBackground, true);
}

}  // namespace

void SetBkColor(QWidget* control, const QColor& color) {
  if (!control) return;
  control->setProperty("zova_bkcolor", color);
  ApplyLooks(control);
}

void SetBkImage(QWidget* control, const QString& image) {
  if (!control) return;
  // An empty string removes the image at the next rebuild.
  control->setProperty("zova_bkimage", image);
  ApplyLooks(control);
}

void SetForeImage(QWidget* control, const QString& image) {
  if (!control) return;
  control->setProperty("zova_foreimage", image);
  ApplyLooks(control);
}

void SetOptionImages(QAbstractButton* option, const QString& normal, const QString& selected) {
  if (!option) return;
  auto& res = CResourceManager::Instance();
  QIcon icon;
  const QPixmap off = res.GetImage(normal);
  const QPixmap on = res.GetImage(selected);
  // A missing image adds nothing for its state, and Qt then falls back to the other one. If both
  // are missing, the empty icon clears the previous one.
  if (!off.isNull()) icon.addPixmap(off, QIcon::Normal, QIcon::Off);
  if (!on.isNull()) icon.addPixmap(on, QIcon::Normal, QIcon::On);
  option->setIcon(icon);
  // The normal image alone sets the icon size, so a selected image of another size is fitted to
  // it.
  if (!off.isNull()) option->setIconSize(off.size());
}

void SetUserData(QWidget* control, const QString& data) {
  if (control) control->setProperty("userdata", data);
}

QString GetUserData(const QWidget* control) {
  // Reads the same dynamic property that a layout can set; a control without it gives an empty
  // string.
  return control ? control->property("userdata").toString() : QString();
}

void ApplyStandardAttributes(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    if (edit->property("numberonly").toBool()) {
      bool has_min = false;
      bool has_max = false;
      const int minimum = edit->property("minnumber").toInt(&has_min);
      const int maximum = edit->property("maxnumber").toInt(&has_max);
      // A limit that is absent or not a number takes its default, so "maxnumber" 100 alone allows
      // 0..100.
      SetNumberOnly(edit, true, has_min ? minimum : 0, has_max ? maximum : 2147483647);
    }
  }
}

}  // namespace zova::ui

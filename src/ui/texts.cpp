/*
 * Shows language keys as texts in widgets and keeps them current when the language changes. Beside
 * each text it remembers two values on the widget or item itself: the key and the text last shown
 * for it. ResolveTexts walks a widget tree and compares the present text with the remembered one;
 * if they agree the key is resolved again, otherwise the present text counts as a new key, except
 * in edits, where it is the user's content. The setters write the same pair, so both routes can be
 * mixed.
 */
#include "ui/texts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

#include "ui/resources.h"

namespace zova::ui {
namespace {

// Kept well away from Qt::UserRole itself, where QComboBox stores the user data given to addItem.
constexpr int kKeyRole = Qt::UserRole + 100;  // item data role holding an item's key
constexpr int kShownRole = Qt::UserRole + 101;

QString Resolve(const QString& key) {
  return key.isEmpty() ? key : CResourceManager::Instance().Text(key);
}

// One text slot of a widget: how to read and write it.
struct Slot {
  const char* key_prop;
  const char* shown_prop;
  QString (*get)(const QWidget*);
  void (*set)(QWidget*, const QString&);
};

// The class tests come before the window test, so a label or button shown as a window of its own
// yields its text, not its title. SetMainText must keep the same order, or Refresh would compare
// one text and write another.
QString GetMainText(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->toPlainText();
  if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
  if (w->isWindow()) return w->windowTitle();
  return QString();
}

void SetMainText(QWidget* w, const QString& text) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->setText(text);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->setText(text);
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->setTitle(text);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->setText(text);
  if (auto* t = qobject_cast<QTextEdit*>(w)) return t->setPlainText(text);
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->setPlainText(text);
  if (w->isWindow()) w->setWindowTitle(text);
}

bool HasMainText(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QGroupBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

QString GetHolder(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->placeholderText();
  if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->placeholderText();
  if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->placeholderText();
  return QString();
}

void SetHolder(QWidget* w, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->setPlaceholderText(text);
  if (auto* t = qobject_cast<QTextEdit*>(w)) return t->setPlaceholderText(text);
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlaceholderText(text);
}

const Slot kText{"zova_key_text", "zova_shown_text", GetMainText, SetMainText};
const Slot kTip{"zova_key_tip", "zova_shown_tip", [](const QWidget* w) { return w->toolTip(); },
                [](QWidget* w, const QString& t) { w->setToolTip(t); }};
const Slot kHolder{"zova_key_holder", "zova_shown_holder", GetHolder, SetHolder};

// The properties are written before the text, because setting it can emit a change signal; a
// handler that calls GetTextKey then already finds the matching key.
void Assign(QWidget* w, const Slot& slot, const QString& key) {
  const QString shown = Resolve(key);
  w->setProperty(slot.key_prop, key);
  w->setProperty(slot.shown_prop, shown);
  slot.set(w, shown);
}

// Resolves a slot again: a text changed behind our back (Qt's setter, the user typing) becomes
// the new key; otherwise the remembered key is resolved in the current language.
// Text the user types into an edit is content, never a key: such a slot is only refreshed
// while it still shows what was set through SetText.
void Refresh(QWidget* w, const Slot& slot, bool user_content = false) {
  const QString current = slot.get(w);
  const QVariant key = w->property(slot.key_prop);
  // Example: a label built with "message_text_30" has no key yet, so that text becomes the key and
  // "Saved" is shown. At the next language change the label still shows "Saved", so the key is
  // resolved anew. Had Qt's setter put "Ready" there, "Ready" would become the key.
  if (!key.isValid() || current != w->property(slot.shown_prop).toString()) {
    if (user_content) {
      // An invalid QVariant removes the property, so the edit is left alone from now on, until
      // SetText gives it a key again.
      w->setProperty(slot.key_prop, QVariant());
      return;
    }
    // An empty slot that had no key gets no properties. One that had a key and was emptied goes
    // on, and the empty text replaces the key.
    if (current.isEmpty() && !key.isValid()) return;
    return Assign(w, slot, current);
  }
  Assign(w, slot, key.toString());
}

bool IsEdit(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w);
}

// The rule of Refresh for one combo or list item, with the pair kept in item data roles. The
// callers pass accessors because the two classes reach their items differently.
template <typename Set, typename GetData, typename SetData>
void RefreshItem(const QString& current, const Set& set, const GetData& get_data,
                 const SetData& set_data) {
  const QVariant key = get_data(kKeyRole);
  QString use = current;
  if (key.isValid() && current == get_data(kShownRole).toString()) use = key.toString();
  const QString shown = Resolve(use);
  set_data(kKeyRole, use);
  set_data(kShownRole, shown);
  set(shown);
}

void RefreshItems(QWidget* w) {
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < combo->count(); ++i) {
      RefreshItem(
          combo->itemText(i), [&](const QString& t) { combo->setItemText(i, t); },
          [&](int role) { return combo->itemData(i, role); },
          [&](int role, const QVariant& v) { combo->setItemData(i, v, role); });
    }
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      RefreshItem(
          item->text(), [&](const QString& t) { item->setText(t); },
          [&](int role) { return item->data(role); },
          [&](int role, const QVariant& v) { item->setData(role, v); });
    }
  } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
    QTabBar* bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
      // A tab bar offers a single data value per tab instead of roles, so the pair is stored as a
      // two-element list, replacing what the tab's data held before.
      QVariantList data = bar->tabData(i).toList();  // [key, shown]
      const QString current = bar->tabText(i);
      QString use = current;
      if (data.size() == 2 && current == data[1].toString()) use = data[0].toString();
      const QString shown = Resolve(use);
      bar->setTabData(i, QVariantList{use, shown});
      bar->setTabText(i, shown);
    }
  }
}

}  // namespace

void SetText(QWidget* control, const QString& text_or_key) {
  if (control) Assign(control, kText, text_or_key);
}

QString GetText(const QWidget* control) {
  return control ? GetMainText(control) : QString();
}

// Uses the same comparison as Refresh: a text changed since the last assignment is returned as it
// stands, since the remembered key no longer describes it.
QString GetTextKey(const QWidget* control) {
  if (!control) return QString();
  const QVariant key = control->property(kText.key_prop);
  const QString current = GetMainText(control);
  if (key.isValid() && current == control->property(kText.shown_prop).toString()) {
    return key.toString();
  }
  return current;
}

void SetToolTip(QWidget* control, const QString& text_or_key) {
  if (control) Assign(control, kTip, text_or_key);
}

void SetTipText(QWidget* control, const QString& text_or_key) {
  if (control) Assign(control, kHolder, text_or_key);
}

void ResolveTexts(QWidget* root) {
  if (!root) return;
  QList<QWidget*> all = root->findChildren<QWidget*>();
  // findChildren returns descendants only, and the root's own title or text must be resolved too.
  all.prepend(root);
  for (QWidget* w : all) {
    // Plain containers have no main text and are skipped. Only this slot can hold typed content;
    // the tool tip and place-holder of an edit are treated as keys like those of other widgets.
    if (HasMainText(w) || w->isWindow()) Refresh(w, kText, IsEdit(w));
    Refresh(w, kTip);
    Refresh(w, kHolder);
    RefreshItems(w);
  }
  // Layouts of a page never shown keep the sizes they measured with the text keys (a scroll area
  // measures its body as it takes it): every editor would ask for the room of its longest keys.
  for (QWidget* w : all) w->updateGeometry();
  // Runs after all texts are set, so that the next layout pass measures the final ones.
  for (QLayout* layout : root->findChildren<QLayout*>()) layout->invalidate();
}

}  // namespace zova::ui

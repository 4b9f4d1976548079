#pragma once
// Operations on the standard controls as the pages use them. Qt's widgets stand in for the
// controls of a layout:
//   option      QAbstractButton that is checkable (QRadioButton, QCheckBox, checkable QPushButton);
//               dynamic property "group" puts it in a group of its window
//   slider      QSlider          edit       QLineEdit (dynamic properties "numberonly",
//   "minnumber",
//                                            "maxnumber"; maxLength for the maximum length)
//   combo       QComboBox        list       QListWidget
//   tab layout  QStackedWidget / QTabWidget   label  QLabel   progress  QProgressBar
//   rich edit   QTextEdit (placeholder text = tip text)   colour palette  CColorPaletteUI
// Every operation accepts nullptr and then does nothing (a missing control never crashes).
// Changes made here notify the control's window only when `notify` is true.

#include <QString>
#include <QVariant>

class QAbstractButton;
class QAbstractSlider;
class QLineEdit;
class QWidget;

namespace zova::ui {

// Options.
void SetSelected(QAbstractButton* option, bool selected, bool notify = true);
bool IsSelected(const QWidget* option);

// Sliders: the value is clamped to the range.
void SetValue(QAbstractSlider* slider, int value, bool notify = false);
void SetRange(QAbstractSlider* slider, int minimum, int maximum);

// Combos and lists: items carry a text (or language key) and user data.
int AddItem(QWidget* combo_or_list, const QString& text_or_key, const QVariant& user_data = {});
QVariant GetItemData(const QWidget* combo_or_list, int index);
int GetCount(const QWidget* combo_or_list_or_tab);
void RemoveAllItems(QWidget* combo_or_list);
void EnsureVisible(QWidget* list, int index);

// Combos, lists and tab layouts: the selected item or page, -1 when none.
int GetCurSel(const QWidget* control);
// Selects an item (combo, list: "itemselect" when notify and the selection changed) or shows
// a page of a tab layout (never notifies). False for an index out of range.
bool SelectItem(QWidget* control, int index, bool notify = true);

// Edits: digits only (with an optional range) and the maximum length.
void SetNumberOnly(QLineEdit* edit, bool number_only, int minimum = 0, int maximum = 2147483647);
void SetMaxChar(QLineEdit* edit, int max_chars);

// Free text attached to any control.
void SetUserData(QWidget* control, const QString& data);
QString GetUserData(const QWidget* control);

// Applies the layout's dynamic properties of standard controls (edits' "numberonly" ...).
void ApplyStandardAttributes(QWidget* control);

}  // namespace zova::ui

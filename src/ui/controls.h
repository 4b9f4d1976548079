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

#include <QColor>
#include <QString>
#include <QVariant>

class QAbstractButton;
class QAbstractSlider;
class QLineEdit;
class QStackedWidget;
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

// Containers: children by index. A container is a QStackedWidget (pages), a widget with a box or
// grid layout (appended to / inserted into that layout), or a plain widget (children placed by
// position). Added trees still need WindowImplBase::AttachControl to be bridged.
int GetChildCount(const QWidget* container);
QWidget* GetChildAt(const QWidget* container, int index);
int GetChildIndex(const QWidget* container, const QWidget* child);  // -1 when not a child
bool AddChild(QWidget* container, QWidget* child);
bool InsertChild(QWidget* container, QWidget* child, int index);
// Removes the child from the container and deletes it (later, so a handler may remove its own
// sender). False when it is not a child.
bool RemoveChild(QWidget* container, QWidget* child);
// From now on only the shown page of a stacked widget asks for room, so a wide page that is not
// shown never makes its panel wider (and scrolled sideways).
void SizeToShownPage(QStackedWidget* stack);

// Looks: background colour (invalid colour clears it), background image (a file of the skin
// folder or an absolute path; empty clears it), fore image (drawn over a button's content; empty
// clears it), and the two images of an option (normal and selected).
void SetBkColor(QWidget* control, const QColor& color);
void SetBkImage(QWidget* control, const QString& image);
void SetForeImage(QWidget* control, const QString& image);
void SetOptionImages(QAbstractButton* option, const QString& normal, const QString& selected);

// Free text attached to any control.
void SetUserData(QWidget* control, const QString& data);
QString GetUserData(const QWidget* control);

// Applies the layout's dynamic properties of standard controls (edits' "numberonly" ...).
void ApplyStandardAttributes(QWidget* control);

}  // namespace zova::ui

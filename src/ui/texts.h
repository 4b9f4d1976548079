#pragma once
// Language-key texts. A control's text may be a language key: it is shown, and read back,
// resolved through the current language (an unknown key shows as itself), and it is resolved
// again whenever the language changes. Setting the key on a hidden label and reading the label
// back ("text_test") is therefore a way to fetch a language text.
//
// Texts from the layout files (button and label texts, titles, tool tips, place-holder texts,
// combo, list and tab item texts) are taken as keys when the window is built. A text set later
// through Qt's own setters is kept as given and treated as the new key at the next change.

#include <QString>

class QWidget;

namespace zova::ui {

// Sets the text of a label, button, edit, group box or window (a key or plain text).
void SetText(QWidget* control, const QString& text_or_key);

// The text the control shows (resolved).
QString GetText(const QWidget* control);

// The key (or plain text) last given to the control, before resolution.
QString GetTextKey(const QWidget* control);

// Tool tips and place-holder texts follow the same rule.
void SetToolTip(QWidget* control, const QString& text_or_key);
void SetTipText(QWidget* control, const QString& text_or_key);  // edits and rich edits

// Resolves (first call) or re-resolves (later calls) every text of a control tree.
void ResolveTexts(QWidget* root);

}  // namespace zova::ui

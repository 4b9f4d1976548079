#pragma once
// What the dialog windows share about their controls: names compare without case, and the
// caption's minimise, maximise and restore buttons act on their window.

class QWidget;

namespace zova::ui {

// True when `control` exists and its name is `name`, without regard to case.
bool IsNamed(const QWidget* control, const char* name);

// "minbtn", "maxbtn" and "restorebtn": minimises, maximises or restores `window`. True when
// `sender` is one of them.
bool HandleSizeButton(QWidget* window, const QWidget* sender);

}  // namespace zova::ui

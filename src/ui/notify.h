#pragma once
// Notifications: a type text and the sending control, delivered to the owning window's Notify.

#include <QString>
#include <cstdint>

class QWidget;

namespace zova::ui {

// The notification types of the layer. The pages compare against these texts.
inline constexpr const char* kNotifyClick = "click";
inline constexpr const char* kNotifySelectChanged = "selectchanged";
inline constexpr const char* kNotifyValueChanged = "valuechanged";
inline constexpr const char* kNotifyMoveValueChanged = "movevaluechanged";
inline constexpr const char* kNotifyItemSelect = "itemselect";
inline constexpr const char* kNotifyItemActivate = "itemactivate";
inline constexpr const char* kNotifySetFocus = "setfocus";
inline constexpr const char* kNotifyKillFocus = "killfocus";
inline constexpr const char* kNotifyWindowInit = "windowinit";
inline constexpr const char* kNotifyWindowSize = "windowsize";
inline constexpr const char* kNotifyTimer = "timer";
inline constexpr const char* kNotifyColorChanged = "colorchanged";
inline constexpr const char* kNotifyTextChanged = "textchanged";
inline constexpr const char* kNotifyMouseEnter = "msenter";
inline constexpr const char* kNotifyMouseLeave = "msleave";

struct TNotifyUI {
  QString sType;               // one of the types above or a type of our own ("click_select_end")
  QWidget* pSender = nullptr;  // the control; its objectName() is the control name
  std::intptr_t wParam = 0;    // "timer": the timer id; "selectchanged": 1 selected, 0 not
  std::intptr_t lParam = 0;
};

// Name of the sender, empty when there is none.
QString SenderName(const TNotifyUI& msg);

}  // namespace zova::ui

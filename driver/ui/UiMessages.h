// The user interface's own window messages, routed to the control rows of a
// page beside the dialog messages, and the one notification of the property
// sheet the common row handlers answer.
#pragma once

#include "platform/ui/window_messages.h"
#include "platform/win/win_types.h"

inline constexpr UINT UIM_REFRESH = 2524;
inline constexpr UINT UIM_QUERY = 2526;
inline constexpr UINT UIM_RESET = 2527;
inline constexpr UINT UIM_SHOW_MESSAGES = 2528;
inline constexpr UINT UIM_QUERY_SLOT = 2529;
inline constexpr UINT UIM_COMMAND_A = 2530;
inline constexpr UINT UIM_COMMAND_B = 2531;

// The page becomes the active page of the sheet (the property sheet's
// notification code -200).
inline constexpr UINT kUiNotifySetActive = static_cast<UINT>(-200);

// True when a routed message is the notification `code`: the code itself,
// or WM_NOTIFY carrying it.
inline bool UiIsNotification(UINT message, LPARAM lParam, UINT code) {
  if (message == code) return true;
  return message == WM_NOTIFY && lParam != 0 &&
         reinterpret_cast<const NMHDR*>(lParam)->code == code;
}

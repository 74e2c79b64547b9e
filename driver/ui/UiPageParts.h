// What the page files share: the row forms of their tables, the type
// records their rows point at, and the few steps every own handler takes
// (is this a refresh, run the type's handler, read a setting as a number).
#pragma once

#include <cstdint>

#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/ui/UiCtEdit.h"
#include "driver/ui/UiCtLcbx.h"
#include "driver/ui/UiCtText.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/UiMsg.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/window.h"
#include "platform/ui/window_messages.h"

namespace ui_pages {

inline constexpr WORD kChecked = kUiCheckEveryValue | kUiCheckCurrentValue;

// A row with a label control and its resource string.
constexpr UiCtrlRow LabelRow(DWORD controlId, LONG itemCount, const UiCtrlItemRef* items,
                             std::int16_t type, UiCtrlHandler handler, const void* extra,
                             DWORD labelId, DWORD labelStringId) {
  return UiCtrlRow{controlId, itemCount, items,         type,   handler,
                   extra,     labelId,   labelStringId, nullptr};
}
constexpr UiCtrlRow Row(DWORD controlId, LONG itemCount, const UiCtrlItemRef* items,
                        std::int16_t type, UiCtrlHandler handler, const void* extra) {
  return LabelRow(controlId, itemCount, items, type, handler, extra, kUiNoControl, kUiNoControl);
}

// Type records.
inline constexpr UiListSpec kValueList = {kUiListValues, 0, 0, 0, nullptr, nullptr};
inline constexpr UiListSpec kItemList = {kUiListItems, 0, 0, 0, nullptr, nullptr};
inline constexpr UiTextSpec kStateText = {kUiTextStateOnly, 0};
inline constexpr UiTextSpec kValueText = {kUiTextValueName, 0};
inline constexpr LONG kSpinPlain = 0;
inline constexpr LONG kSpinScaled = 1;
inline constexpr UiDecimalSpec kNoDecimals = {0, 0};
inline constexpr UiDecimalSpec kOneDecimal = {1, 1};
inline constexpr UiEditSpec kNumberSpec = {kUiEditNumeric, 5, nullptr, &kNoDecimals,
                                           kUiEditCheckKillActive | kUiEditCheckQuery};
inline constexpr UiEditSpec kTenthsSpec = {kUiEditNumeric | kUiEditFixedDecimals | kUiEditUnits, 6,
                                           nullptr, &kOneDecimal,
                                           kUiEditCheckKillActive | kUiEditCheckQuery};
inline constexpr const UiEditSpec* kNumberEdit = &kNumberSpec;
// A number that may lie below zero (an adjustment from -5 to 5): typed and
// shown with its minus sign.
inline constexpr UiEditSpec kSignedNumberSpec = {kUiEditNumeric | kUiEditSigned, 5, nullptr,
                                                 &kNoDecimals,
                                                 kUiEditCheckKillActive | kUiEditCheckQuery};
inline constexpr const UiEditSpec* kSignedNumberEdit = &kSignedNumberSpec;
inline constexpr const UiEditSpec* kTenthsEdit = &kTenthsSpec;
// A length kept in tenths of a millimetre as it is shown: one decimal in
// millimetres (the unit rule gives two in inches), no scaling by ten.
inline constexpr UiDecimalSpec kLengthDecimal = {1, 0};
inline constexpr UiEditSpec kLengthSpec = {kUiEditNumeric | kUiEditFixedDecimals | kUiEditUnits, 6,
                                           nullptr, &kLengthDecimal,
                                           kUiEditCheckKillActive | kUiEditCheckQuery};
inline constexpr const UiEditSpec* kLengthEdit = &kLengthSpec;

inline bool Refreshing(UINT message, LPARAM lParam) {
  return message == UIM_REFRESH || UiIsNotification(message, lParam, PSN_SETACTIVE);
}

// Runs the type handler the context names (the row's default handling).
inline LONG_PTR RunType(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiCtrlRow* row, const void* extra) {
  const UiCtrlHandler type = UiCtxGetHandler(context);
  return type != nullptr ? type(context, message, wParam, lParam, row, extra) : 0;
}

// A setting of the working pair as a signed number: true, or false when it
// cannot be read (a pseudo item among them).
inline bool ReadNumber(const UiCtrlContext* context, WORD itemId, LONG* number) {
  if (context == nullptr || number == nullptr || itemId >= kUiFirstPseudoItem) return false;
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(itemId, context->settings, context->device, &type, &size, &value) != 0)
    return false;
  *number = DdmValueToInt(type, &value);
  return true;
}

inline HWND ControlOf(const UiCtrlContext* context, DWORD controlId) {
  return GetDlgItem(UiCtxGetWindow(context), static_cast<int>(controlId));
}

// A page procedure whose WM_INITDIALOG runs `init` in place of the common
// start (which `init` runs itself first).
inline INT_PTR PageProcWithInit(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG slot,
                                int kind, UiMsgHandler init) {
  UiMsgHandler handler = nullptr;
  int found = -1;
  if (!UiMsgGetHandler(message, wParam, lParam, kind, &handler, &found)) return 0;
  UiMsgOverrideHandler(init, UiMsgMapLookup(WM_INITDIALOG, 0), &handler, found);
  return UiMsgDispatch(window, message, wParam, lParam, slot, kind, handler);
}

}  // namespace ui_pages

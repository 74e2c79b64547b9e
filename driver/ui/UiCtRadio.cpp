/*
 * Connects radio groups, scroll bars and trackbars with the item values behind their rows.
 * Activation and refresh messages carry the stored value into the control; clicks and scroll
 * messages turn the control's state into a value and offer it through UiCtrlOfferValue. Nothing is
 * cached here: the entry and its limits are read again for each message. Scroll bars and trackbars
 * get their range only on PSN_SETACTIVE, so that message must come before a refresh can place them
 * properly.
 */
#include "driver/ui/UiCtRadio.h"

#include "driver/settings/changes/UiCom.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/window.h"

namespace {

HWND ControlOf(HWND page, DWORD id) { return GetDlgItem(page, static_cast<int>(id)); }

bool Refreshing(UINT message, LPARAM lParam) {
  return message == UIM_REFRESH || UiIsNotification(message, lParam, PSN_SETACTIVE);
}

// The place of the row's control in the group; -1 when it is not in it.
LONG PlaceInGroup(const UiCtrlRow* row, const UiRadioSpec* spec) {
  // The place doubles as an index into the row's value list and is compared with the entry's
  // valueIndex, so the buttons must stand in the same order as the values.
  if (row == nullptr || spec == nullptr || spec->buttons == nullptr) return -1;
  for (LONG i = 0; i < spec->buttonCount; ++i) {
    if (static_cast<DWORD>(spec->buttons[i]) == row->controlId) return i;
  }
  return -1;
}

LONG Clamp(LONG v, LONG low, LONG high) { return v < low ? low : v > high ? high : v; }

// The value of the row's current entry as a number; false for none.
bool CurrentNumber(const UiCtrlContext* context, const UiCtrlRow* row, LONG* value,
                   WORD* itemId = nullptr) {
  // Without an entry neither output is written, so callers must test the result before they use
  // the number.
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  if (entry == nullptr) return false;
  *value = DdmValueToInt(entry->valueType, &entry->value);
  if (itemId != nullptr) *itemId = entry->itemId;
  return true;
}

// A disabled or hidden row keeps its old position in the control; the show functions still return
// 1 for it.
bool Shown(HWND page, const UiCtrlRow* row) {
  const LONG state = UiDocGetSelListState(page, row);
  return state != kUiStateDisabled && state != kUiStateHidden;
}

// The trackbar's view of a stored value (direction 2) or back (1).
LONG TrackScale(DWORD scaleFlag, int direction, const UiItemEntry* entry, LONG value) {
  if (scaleFlag == 0 || entry == nullptr) return value;
  // The value is widened with its sign, so -1 sets all 64 bits and a negative setting keeps its
  // meaning in the unsigned slot.
  const auto slot = static_cast<ULONGLONG>(static_cast<LONGLONG>(value));
  DWORD out = 0;
  UiComScaleItemValue(direction, entry->itemId, entry->valueType, &slot, &out);
  return static_cast<LONG>(out);
}

}  // namespace

// ------------------------------------------------------------ radio groups

LONG_PTR UiCtRadioHandler(UiCtrlContext* context, UINT message, WPARAM, LPARAM lParam,
                          const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  const auto* spec = static_cast<const UiRadioSpec*>(extra);
  if (message == WM_COMMAND) return UiCtRadioOnClick(context, row, spec);
  if (Refreshing(message, lParam)) UiCtRadioShow(context, row, spec, FALSE);
  return 0;
}

int UiCtRadioShow(UiCtrlContext* context, const UiCtrlRow* row, const UiRadioSpec* spec,
                  BOOL allButtons) {
  HWND page = UiCtxGetWindow(context);
  const LONG place = PlaceInGroup(row, spec);
  const UiItemEntry* entry = UiDocGetSelEntry(page, row);
  // An item without a current value (a pseudo item, which no setting holds)
  // leaves the buttons as its own row handler set them.
  if (place < 0 || entry == nullptr || entry->itemId >= kUiFirstPseudoItem) return 0;
  // Without allButtons only the row's own button is touched. With valueIndex 2 and a row at place
  // 0, button 0 is unchecked and the others keep their marks.
  for (LONG i = 0; i < spec->buttonCount; ++i) {
    if (i != place && allButtons == FALSE) continue;
    SendMessageW(ControlOf(page, static_cast<DWORD>(spec->buttons[i])), BM_SETCHECK,
                 i == entry->valueIndex ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  UiCtrlApplyRowState(page, row, nullptr);
  // Runs after the row state, so a single value that is ruled out ends up disabled or hidden even
  // if the row itself is enabled. Other states are passed over, so this loop does not enable a
  // button again.
  for (LONG i = 0; i < spec->buttonCount; ++i) {
    const LONG state = UiDocGetValueResultState(page, entry->itemId, i);
    if (state == kUiStateDisabled || state == kUiStateHidden)
      UiCtrlShowByState(ControlOf(page, static_cast<DWORD>(spec->buttons[i])), state);
  }
  return 1;
}

int UiCtRadioOnClick(UiCtrlContext* context, const UiCtrlRow* row, const UiRadioSpec* spec) {
  HWND page = UiCtxGetWindow(context);
  const LONG place = PlaceInGroup(row, spec);
  const ItemValueList* list = UiDocGetSelValueList(page, row);
  if (place < 0 || list == nullptr || list->entries == nullptr || place >= list->count) return 0;
  // The handler passes on every WM_COMMAND without looking at its notification code; this test
  // lets only a button that is now checked offer its value.
  if (SendMessageW(ControlOf(page, row->controlId), BM_GETCHECK, 0, 0) != BST_CHECKED) return 0;
  const ULONGLONG value = list->entries[place].value;
  // The click has already moved the mark, so the whole group is set again from the stored entry;
  // updating the clicked button alone could leave no button checked.
  if (UiCtrlOfferValue(context, row, &value) == kUiChangeShowAgain)
    UiCtRadioShow(context, row, spec, TRUE);
  return 0;
}

// -------------------------------------------------------------- scroll bars

LONG_PTR UiCtScrollHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  HWND page = UiCtxGetWindow(context);
  if (message == WM_HSCROLL || message == WM_VSCROLL)
    return UiCtScrollOnScroll(page, context, wParam, lParam, row,
                              static_cast<const UiScrollSpec*>(extra));
  if (UiIsNotification(message, lParam, PSN_SETACTIVE)) {
    LONG low = 0, high = 0;
    if (!UiCtxGetRowLimits(context, row, &low, &high)) return 0;
    // Limits of -50 to 50 become a range of 0 to 100. The thumb position comes back as an unsigned
    // 16-bit word, which could not carry a negative position.
    if (low < 0) {  // the bar counts from 0
      high -= low;
      low = 0;
    }
    // The range is set before the position, because a position has to lie within the range.
    SendMessageW(ControlOf(page, row->controlId), SBM_SETRANGE, static_cast<WPARAM>(low), high);
    UiCtScrollShow(context, row);
  } else if (message == UIM_REFRESH) {
    UiCtScrollShow(context, row);
  }
  return 0;
}

int UiCtScrollShow(UiCtrlContext* context, const UiCtrlRow* row) {
  HWND page = UiCtxGetWindow(context);
  LONG value = 0, low = 0, high = 0;
  if (!CurrentNumber(context, row, &value) || !UiCtxGetRowLimits(context, row, &low, &high))
    return 0;
  if (!Shown(page, row)) return 1;
  // With a lower limit of -50, the value -20 is shown at 30. A lower limit of 0 or more needs no
  // shift.
  LONG position = low < 0 ? value - low : value;
  // Replaces the shifted position: with limits -50 to 50, the value 50 sits at 0 and -50 at 100,
  // so a negative lower limit needs no further correction.
  if (row->controlId == kUiReversedScrollBar) position = high - value;
  SendMessageW(ControlOf(page, row->controlId), SBM_SETPOS, static_cast<WPARAM>(position), TRUE);
  return 1;
}

// Returns 1 when the message is not taken up (no spec, value or limits, or an unhandled code such
// as SB_ENDSCROLL) and 0 otherwise. Line and page steps start from the stored value, not from the
// bar's position.
int UiCtScrollOnScroll(HWND, UiCtrlContext* context, WPARAM wParam, LPARAM, const UiCtrlRow* row,
                       const UiScrollSpec* spec) {
  LONG value = 0, low = 0, high = 0;
  WORD item = 0;
  if (spec == nullptr || !CurrentNumber(context, row, &value, &item) ||
      !UiCtxGetRowLimits(context, row, &low, &high))
    return 1;
  WORD code = LOWORD(wParam);
  // Only the codes are swapped: with direction 0, SB_LINEUP raises the value by 1. Thumb codes
  // pass unchanged, since their position is absolute.
  if (spec->direction == 0) {  // the bar runs the other way: swap each pair
    switch (code) {
      case SB_TOP:
        code = SB_BOTTOM;
        break;
      case SB_BOTTOM:
        code = SB_TOP;
        break;
      case SB_LINEUP:
        code = SB_LINEDOWN;
        break;
      case SB_LINEDOWN:
        code = SB_LINEUP;
        break;
      case SB_PAGEUP:
        code = SB_PAGEDOWN;
        break;
      case SB_PAGEDOWN:
        code = SB_PAGEUP;
        break;
      default:
        break;
    }
  }
  // This word holds a position only for the two thumb codes; the other cases must not use it.
  const LONG thumb = HIWORD(wParam);
  switch (code) {
    case SB_BOTTOM:
      value = high;
      break;
    case SB_TOP:
      value = low;
      break;
    case SB_LINEDOWN:
      value += 1;
      break;
    case SB_LINEUP:
      value -= 1;
      break;
    case SB_PAGEDOWN:
      value += spec->pageStep;
      break;
    case SB_PAGEUP:
      value -= spec->pageStep;
      break;
    case SB_THUMBPOSITION:
    // Undoes the mapping used for showing: with limits -50 to 50, thumb 30 gives -20, and on the
    // reversed bar 20.
    case SB_THUMBTRACK:
      // The reversed bar counts from its upper limit, whatever its lower one.
      value = row->controlId == kUiReversedScrollBar ? high - thumb : low < 0 ? low + thumb : thumb;
      break;
    default:
      return 1;
  }
  // Steps can overshoot: 98 plus a page step of 5 is cut back to an upper limit of 100.
  value = Clamp(value, low, high);
  // For this item the message counts as handled, but no value is offered.
  if (item == kUiNoScrollItem) return 0;
  const auto slot = static_cast<ULONGLONG>(static_cast<LONGLONG>(value));
  UiCtrlOfferValue(context, row, &slot);  // a refused value shows again at the next refresh
  return 0;
}

// ---------------------------------------------------------------- trackbars

LONG_PTR UiCtTrackHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  HWND page = UiCtxGetWindow(context);
  const auto* spec = static_cast<const UiTrackSpec*>(extra);
  if (message == WM_HSCROLL || message == WM_VSCROLL)
    return UiCtTrackOnScroll(page, context, wParam, lParam, row, spec);
  if (UiIsNotification(message, lParam, PSN_SETACTIVE)) {
    // Initialising ends by showing the value, so activation needs no separate call; a refresh
    // keeps the range that was set here.
    UiCtTrackInit(page, context, row, spec);
  } else if (message == UIM_REFRESH) {
    UiCtTrackShow(page, context, row, spec);
  }
  return 0;
}

int UiCtTrackInit(HWND page, UiCtrlContext* context, const UiCtrlRow* row,
                  const UiTrackSpec* spec) {
  LONG low = 0, high = 0;
  if (spec == nullptr || !UiCtxGetRowLimits(context, row, &low, &high)) return 0;
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  // Both limits are put through the same scaling as the shown value, so that range and position
  // share one unit.
  low = TrackScale(spec->scaleFlag, 2, entry, low);
  high = TrackScale(spec->scaleFlag, 2, entry, high);
  HWND control = ControlOf(page, row->controlId);
  // TBM_SETRANGE packs both limits into one parameter, the lower one in the low word: 50 to 200
  // becomes 0x00C80032. The mask keeps the sign bits of a negative lower limit out of the upper
  // one. Scaled limits must fit in 16 bits.
  SendMessageW(control, TBM_SETRANGE, TRUE,
               static_cast<LPARAM>((static_cast<DWORD>(high) << 16) | (low & 0xFFFF)));
  SendMessageW(control, TBM_SETPAGESIZE, 0, spec->pageSize);
  if (spec->tickFrequency != 0) SendMessageW(control, TBM_SETTICFREQ, spec->tickFrequency, 0);
  return UiCtTrackShow(page, context, row, spec);
}

int UiCtTrackShow(HWND page, UiCtrlContext* context, const UiCtrlRow* row,
                  const UiTrackSpec* spec) {
  LONG value = 0;
  if (spec == nullptr || !CurrentNumber(context, row, &value)) return 0;
  if (!Shown(page, row)) return 1;
  value = TrackScale(spec->scaleFlag, 2, UiCtxGetRowEntry(context, row), value);
  SendMessageW(ControlOf(page, row->controlId), TBM_SETPOS, TRUE, value);
  return 1;
}

int UiCtTrackOnScroll(HWND page, UiCtrlContext* context, WPARAM wParam, LPARAM,
                      const UiCtrlRow* row, const UiTrackSpec* spec) {
  const WORD code = LOWORD(wParam);
  // Page steps and jumps to the ends are not offered on their own codes; the position they lead to
  // is picked up when TB_ENDTRACK arrives.
  if (code != TB_LINEUP && code != TB_LINEDOWN && code != TB_THUMBTRACK && code != TB_ENDTRACK)
    return 1;
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  if (spec == nullptr || entry == nullptr) return 1;
  // The position is asked from the control, because wParam carries it only with the thumb codes.
  const auto position =
      static_cast<LONG>(SendMessageW(ControlOf(page, row->controlId), TBM_GETPOS, 0, 0));
  // Direction 1 turns the control's unit back into the stored one before the value is offered, the
  // reverse of what showing does.
  const LONG value = TrackScale(spec->scaleFlag, 1, entry, position);
  const auto slot = static_cast<ULONGLONG>(static_cast<LONGLONG>(value));
  // The thumb has already moved, so it is put back to the stored value at once instead of at the
  // next refresh.
  if (UiCtrlOfferValue(context, row, &slot) == kUiChangeShowAgain)
    UiCtTrackShow(page, context, row, spec);
  return 0;
}

/*
 * Fills the static texts of a control table when the page is activated or refreshed, and gives
 * page code helpers for labels, visibility, value lists and fonts. The type handler picks the text
 * by the kind in the row's spec and then applies the row state. The own handlers write a range or
 * unit label first and then pass the message on to the type handler held in the context, so a
 * label stays only if that handler writes no text of its own, as with a state-only row. Values and
 * limits come from the page's document, whose units flag decides between millimetres and inches.
 */
#include "driver/ui/UiCtText.h"

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/UiCom.h"
#include "driver/settings/defaults/DdmDescriptors.h"
#include "driver/settings/lists/DdmItemList.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComNumber.h"
#include "driver/ui/UiCtEdit.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDspCom.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/UiMsg.h"
#include "platform/gdi/gdi_api.h"
#include "platform/modules/resource_file.h"
#include "platform/system/critical_section.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/window.h"

namespace {

// The upper bound an inch range label of an edit shows, in tenths.
constexpr LONG kInchRangeUpper = 19;
constexpr int kFontPoints = 10;
constexpr LONG kBold = 700;

bool Refreshing(UINT message, LPARAM lParam) {
  return message == UIM_REFRESH || UiIsNotification(message, lParam, PSN_SETACTIVE);
}

HWND ControlOf(HWND page, DWORD id) { return GetDlgItem(page, static_cast<int>(id)); }

// Runs the type handler the context names.
LONG_PTR RunType(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                 const UiCtrlRow* row, const void* extra) {
  // Without a type handler in the context the message counts as not handled and gives 0.
  const UiCtrlHandler type = UiCtxGetHandler(context);
  return type != nullptr ? type(context, message, wParam, lParam, row, extra) : 0;
}

BOOL PageInches(HWND page) {
  const UiDocument* document = UiGetPageData(page);
  // Only the flag value 1 means inches; another value, or a page without a document, falls back to
  // millimetres.
  return document != nullptr && document->unitsFlag == 1 ? TRUE : FALSE;
}

LONG Scaled(WORD itemId, WORD valueType, LONG value) {
  // Widened with its sign first, because the scaling call reads a 64-bit slot through a pointer;
  // -10 has to arrive as -10 and not as a large positive number.
  const auto slot = static_cast<ULONGLONG>(static_cast<LONGLONG>(value));
  // Starts at 0, so the result is defined even if the call writes nothing.
  DWORD out = 0;
  UiComScaleItemValue(2, itemId, valueType, &slot, &out);
  return static_cast<LONG>(out);
}

// The first edit row of the page's slot bound to `itemId`.
const UiCtrlRow* EditOfItem(const UiCtrlContext* context, WORD itemId) {
  // Searches only the table slot the context is on, so an edit for the same item in another slot
  // is not found.
  const UiCtrlRow* rows = nullptr;
  LONG count = 0;
  if (!UiCtrTblGetTable(context->page, static_cast<int>(context->slot), &rows, &count))
    return nullptr;
  for (LONG i = 0; i < count; ++i) {
    int index = 0;
    if (rows[i].type == UICT_EDIT && UiCtrlRowFindItem(&rows[i], itemId, &index)) return &rows[i];
  }
  return nullptr;
}

void SetText(HWND page, DWORD controlId, const WCHAR* text) {
  SetWindowTextW(ControlOf(page, controlId), text != nullptr ? text : u"");
}

// The range label of an edit's item.
void ShowEditRange(UiCtrlContext* context, const UiCtrlRow* row) {
  // A label has no limits or format of its own: the limits come from the item's value list and the
  // format from the edit row bound to the same item. If either is missing, the label keeps its
  // text.
  HWND page = UiCtxGetWindow(context);
  if (row->items == nullptr || row->itemCount < 1) return;
  const WORD item = row->items[0].itemId;
  const ItemValueList* list = UiDocFindValueList(page, item);
  // A range list holds its lower limit in entry 0 and its upper limit in entry 1, so fewer than
  // two entries cannot be shown.
  if (list == nullptr || (list->kind != kItemListRange && list->kind != kItemListNamedRange) ||
      list->count < 2 || list->entries == nullptr)
    return;
  const UiCtrlRow* edit = EditOfItem(context, item);
  if (edit == nullptr || edit->extra == nullptr) return;
  // The extra record of an edit row is a pointer to a spec pointer, hence the two steps and the
  // two null checks.
  const UiEditSpec* spec = *static_cast<const UiEditSpec* const*>(edit->extra);
  if (spec == nullptr) return;
  LONG lower = static_cast<LONG>(list->entries[0].value);
  LONG upper = static_cast<LONG>(list->entries[1].value);
  if (spec->decimals != nullptr && spec->decimals->scaleFlag != 0) {
    lower = Scaled(item, list->valueType, lower);
    upper = Scaled(item, list->valueType, upper);
  }
  const BOOL inch = PageInches(page);
  int decimals = 0;
  // Starts again from the unscaled limit and drops the scaled ones. The numbers are tenths of an
  // inch: a lower limit of -10 mm becomes -3 and reads -0.3, while the upper one is the fixed 19
  // and reads 1.9.
  if ((spec->flags & kUiEditUnits) != 0 && inch) {
    lower = UiComMetricToInch(static_cast<LONG>(list->entries[0].value));
    upper = kInchRangeUpper;
    decimals = 1;
  }
  WCHAR* text = nullptr;
  if (!UiComFormatRange(UiGetResourceModule(), lower, upper, decimals, inch, &text)) return;
  SetText(page, row->controlId, text);
  // The text was allocated by the formatter and belongs to this function; SetWindowTextW has
  // copied it by now.
  PSMEM_FREE(text);
}

}  // namespace

// ---------------------------------------------------------------- the type

LONG_PTR UiCtTextHandler(UiCtrlContext* context, UINT message, WPARAM, LPARAM lParam,
                         const UiCtrlRow* row, const void* extra) {
  // Other messages leave the control alone and answer 0.
  if (context == nullptr || row == nullptr || !Refreshing(message, lParam)) return 0;
  const auto* spec = static_cast<const UiTextSpec*>(extra);
  HWND page = UiCtxGetWindow(context);
  if (spec == nullptr) return 0;
  switch (spec->kind) {
    case kUiTextValueName: {
      const ItemValueList* list = UiDocGetSelValueList(page, row);
      // A negative index means that no value is current; the control then keeps its old text, but
      // the row state is still applied.
      const LONG index = UiDocGetSelValue(page, row);
      const WCHAR* name = index >= 0 ? DdmListGetEntryName(list, index) : nullptr;
      if (name != nullptr) SetText(page, row->controlId, name);
      UiCtrlApplyRowState(page, row, nullptr);
      break;
    }
    case kUiTextString:
      UiCtTextShowString(context, row, spec);
      break;
    case kUiTextStateOnly:
      UiCtrlApplyRowState(page, row, nullptr);
      break;
    default:
      break;
  }
  return 0;
}

int UiCtTextShowString(UiCtrlContext* context, const UiCtrlRow* row, const UiTextSpec* spec) {
  HWND page = UiCtxGetWindow(context);
  if (row == nullptr || spec == nullptr) return 0;
  int answer = 1;
  // An id of 0 or below is no failure: the text stays as it is and the answer is still 1.
  if (spec->stringId > 0) {
    WCHAR text[kUiTextStringChars] = {};
    HINSTANCE module = UiGetResourceModule();
    if (module != nullptr &&
        LoadStringW(module, static_cast<UINT>(spec->stringId), text, kUiTextStringChars) > 0) {
      SetText(page, row->controlId, text);
    } else {
      answer = 0;
    }
  }
  // Applied even after a failed load, so a hidden or disabled item is still shown as such.
  UiCtrlApplyRowState(page, row, nullptr);
  return answer;
}

int UiCtTextCopySpec(const UiTextSpec* spec, LONG stringId, UiTextSpec** copy) {
  // Cleared before the checks, so a refused call leaves null and not an old pointer.
  if (copy != nullptr) *copy = nullptr;
  if (spec == nullptr || copy == nullptr || spec->kind != kUiTextString) return 0;
  auto* made = static_cast<UiTextSpec*>(PSMEM_ALLOC(sizeof(UiTextSpec)));
  if (made == nullptr) return 0;
  *made = *spec;
  // Only the string id differs from the original; the caller owns the copy and the original stays
  // unchanged.
  made->stringId = stringId;
  *copy = made;
  return 1;
}

void UiCtTextFreeSpec(UiTextSpec* copy) {
  if (copy != nullptr) PSMEM_FREE(copy);
}

// ----------------------------------------------------------- own handlers

LONG_PTR UiCtTextRangeHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  // The label is written before the type handler runs, which then sets the control's state.
  if (Refreshing(message, lParam)) ShowEditRange(context, row);
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR UiCtTextLabelRangeHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  LONG lower = 0, upper = 0;
  HWND page = UiCtxGetWindow(context);
  if (Refreshing(message, lParam) && entry != nullptr &&
      UiCtxGetRowLimits(context, row, &lower, &upper)) {
    // The limits arrive in the item's own units and are scaled before formatting, because the
    // formatter only converts millimetres to inches.
    lower = Scaled(entry->itemId, entry->valueType, lower);
    upper = Scaled(entry->itemId, entry->valueType, upper);
    WCHAR* range = nullptr;
    // The upper limit is passed before the lower one. For an item without a unit rule the range
    // stays null, and the label is built with that null.
    UiCtTextFormatRange(page, row->controlId, entry->itemId, upper, lower, PageInches(page),
                        &range);
    WCHAR label[kUiFullLabelChars] = {};
    if (UiDspComItemLabel(page, label, entry->itemId, static_cast<LONG>(row->labelStringId),
                          static_cast<LONG>(kUiStringLabelEnd), range))
      SetText(page, row->controlId, label);
    // Freed only after the label has been built from it.
    if (range != nullptr) PSMEM_FREE(range);
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR UiCtTextUnitHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  if (Refreshing(message, lParam)) {
    HWND page = UiCtxGetWindow(context);
    // The unit function takes a list of control ids ended by 0, so a single label is passed as a
    // list of one.
    const int ids[] = {static_cast<int>(row->controlId), 0};
    UiCtTextSetUnit(page, PageInches(page), ids);
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

// ------------------------------------------------------ page functions

int UiCtTextFormatRange(HWND, DWORD, WORD itemId, LONG upper, LONG lower, BOOL inch, WCHAR** text) {
  if (text == nullptr) return 0;
  *text = nullptr;
  int decimals = 0;
  // Asked first, because an item without a unit rule has no number of decimals to format with; the
  // text is null by then.
  if (!UiComUnitDecimals(itemId, inch, &decimals)) return 0;
  if (inch) {
    // Both limits are converted here, unlike the range label of an edit, whose upper inch bound is
    // fixed.
    lower = UiComMetricToInch(lower);
    upper = UiComMetricToInch(upper);
  }
  return UiComFormatRange(UiGetResourceModule(), lower, upper, decimals, inch, text);
}

int UiCtTextSetUnit(HWND page, BOOL inch, const int* controlIds) {
  return UiComSetUnitLabels(page, inch, controlIds);
}

int UiCtTextShowIf(UiCtrlContext* context, HWND page, const UiCtrlRow* row,
                   const UiShowIfSpec* spec) {
  if (context == nullptr || row == nullptr || spec == nullptr) return 0;
  // The other row is looked up in the context's slot of the given page; if it is not there, both
  // controls stay untouched.
  const UiCtrlRow* other =
      UiCtrTblFindRow(page, static_cast<int>(context->slot), static_cast<DWORD>(spec->controlId));
  if (other == nullptr) return 0;
  const UiItemEntry* entry = UiDocGetSelEntry(page, other);
  // No current entry counts as a match, so the controls are visible until the other row has
  // something to compare.
  bool show = entry == nullptr;
  // The spec keeps the id as a signed SHORT; the cast makes both sides unsigned, so ids above
  // 32767 compare correctly.
  if (!show && entry->itemId == static_cast<WORD>(spec->itemId)) {
    // Each compare mode but 1 lets the item alone decide, and the value in the spec is then
    // ignored.
    show = spec->compareMode != kUiShowIfCompareValue ||
           static_cast<DWORD>(entry->value) == spec->value;
  }
  for (HWND control : {ControlOf(page, row->controlId),
                       spec->secondControlId != kUiGivenText
                           ? ControlOf(page, static_cast<DWORD>(spec->secondControlId))
                           : nullptr}) {
    // Covers both a row without a second control and an id the page does not have.
    if (control == nullptr) continue;
    ShowWindow(control, show ? SW_SHOW : SW_HIDE);
    EnableWindow(control, show ? TRUE : FALSE);
  }
  return 1;
}

int UiCtTextRebuildValueList(HWND page, LONG slot, WORD itemId) {
  // Checked before anything is released, so a slot without rows leaves the present list and
  // constraint set as they were.
  if (UiCtrTblGetRowCount(page, static_cast<int>(slot)) <= 0) return 0;
  DddInstance* instance = UiDataGetDdd(page);
  // The old list and set go first, so that the acquire below builds a new list. One release is
  // matched by one acquire, which keeps the number of users level.
  UiDocReleaseValueList(page, itemId);
  UiDocDeleteConstraintSet(page, itemId);
  // Here 0 means success, while the constraint call below answers 0 for failure.
  if (UiDocAcquireValueList(page, LibGetResourceModule(), instance, itemId) != 0) return 0;
  const ItemValueList* list = UiDocFindValueList(page, itemId);
  const LONG values = list != nullptr && list->count > 0 ? list->count : 0;
  // The set gets one place for each list entry, so it has to be made after the new list is known.
  // If that fails, the list just acquired is given back.
  if (UiDocCreateConstraintSet(page, itemId, values) == 0) {
    UiDocReleaseValueList(page, itemId);
    return 0;
  }
  return 1;
}

int UiCtTextSetFonts(HWND page, int firstControl, int secondControl) {
  UiDocument* document = UiGetPageData(page);
  if (document == nullptr) return 0;
  HDC dc = GetDC(page);
  // Without a device context the usual 96 dots per inch are assumed.
  const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc != nullptr) ReleaseDC(page, dc);
  LOGFONTW font{};
  // A negative height asks for the character height without internal leading. At 96 dpi this is 10
  // * 96 / 72, rounded to 13, so -13.
  font.lfHeight = -MulDiv(kFontPoints, dpi, 72);
  font.lfWeight = kBold;
  const char16_t face[] = u"Times New Roman";
  // The array size includes the ending null, so the terminator is copied too.
  for (std::size_t i = 0; i < sizeof(face) / sizeof(face[0]); ++i) font.lfFaceName[i] = face[i];
  for (int i = 0; i < 2; ++i) {
    if (document->textFonts[i] != nullptr) DeleteObject(document->textFonts[i]);
    // The loop index is also the italic flag: font 0 is upright, font 1 italic.
    font.lfItalic = static_cast<BYTE>(i);
    document->textFonts[i] = CreateFontIndirectW(&font);
    if (document->textFonts[i] == nullptr) return 0;
  }
  // WM_SETFONT does not hand over ownership, so the document keeps the handles and must outlive
  // their use by the controls.
  SendMessageW(GetDlgItem(page, firstControl), WM_SETFONT,
               reinterpret_cast<WPARAM>(document->textFonts[0]), TRUE);
  SendMessageW(GetDlgItem(page, secondControl), WM_SETFONT,
               reinterpret_cast<WPARAM>(document->textFonts[1]), TRUE);
  return 1;
}

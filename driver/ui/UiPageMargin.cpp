// The margin and print position dialog (slot 15), opened from the Basic
// page: two pairs of print position values, each switched on by a check
// box, and the edge choice of item 413. Three pictures show icons that
// follow the settings, and the four value labels carry the current unit.
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComRows.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDspCom.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPages.h"

using namespace ui_pages;

namespace {

// Supplies the parts of the dialog that depend on more than one setting: the icons of three
// pictures and the wording of four labels. The row table sends these controls to the two handlers
// here and leaves the edits, spins and check boxes to shared code. Both handlers read the current
// values through the context when they need them, and nothing is remembered between calls. The
// value of item 413 steers one picture and two of the labels.
constexpr WORD kItemEdge = 413;
constexpr WORD kItemPosition = 437;
constexpr WORD kItemPositionDevice = 4616;
constexpr UINT kStringUnitFormat = 5199;

constexpr UiCtrlItemRef k1309[] = {{1309, kChecked}};
constexpr UiCtrlItemRef k1310[] = {{1310, kChecked}};
constexpr UiCtrlItemRef k437[] = {{kItemPosition, kChecked}};
constexpr UiCtrlItemRef k351[] = {{351, kChecked}};
constexpr UiCtrlItemRef k352[] = {{352, kChecked}};
constexpr UiCtrlItemRef k353[] = {{353, kChecked}};
constexpr UiCtrlItemRef k354[] = {{354, kChecked}};
constexpr UiCtrlItemRef k413[] = {{kItemEdge, kChecked}};

}  // namespace

// Items 351 to 354 each have four rows, an edit, a label, a spin and a unit text, which work on
// the same value. The four labels have no label control; their last number is used by
// MarginPositionLabelHandler as the mnemonic string.
const UiCtrlRow kUiMarginRows[] = {
    LabelRow(5168, 1, k1309, UICT_CHECK_BOX, nullptr, nullptr, 5168, 415),
    Row(5198, 1, k437, UICT_PICTURE, MarginPositionIconHandler, nullptr),
    Row(5197, 1, k437, UICT_PICTURE, MarginPositionIconHandler, nullptr),
    Row(5170, 1, k351, UICT_EDIT, nullptr, &kLengthEdit),
    Row(5175, 1, k352, UICT_EDIT, nullptr, &kLengthEdit),
    LabelRow(5169, 1, k351, UICT_TEXT, MarginPositionLabelHandler, &kStateText, kUiNoControl, 410),
    LabelRow(5174, 1, k352, UICT_TEXT, MarginPositionLabelHandler, &kStateText, kUiNoControl, 412),
    Row(5171, 1, k351, UICT_SPIN, nullptr, &kSpinPlain),
    Row(5176, 1, k352, UICT_SPIN, nullptr, &kSpinPlain),
    Row(5172, 1, k351, UICT_TEXT, UiCtTextUnitHandler, &kStateText),
    Row(5178, 1, k352, UICT_TEXT, UiCtTextUnitHandler, &kStateText),
    LabelRow(5179, 1, k1310, UICT_CHECK_BOX, nullptr, nullptr, 5179, 402),
    LabelRow(5181, 1, k413, UICT_COMBO_BOX, nullptr, &kValueList, 5180, 406),
    Row(5196, 1, k413, UICT_PICTURE, MarginPositionIconHandler, nullptr),
    Row(5183, 1, k353, UICT_EDIT, nullptr, &kLengthEdit),
    Row(5188, 1, k354, UICT_EDIT, nullptr, &kLengthEdit),
    LabelRow(5182, 1, k353, UICT_TEXT, MarginPositionLabelHandler, &kStateText, kUiNoControl, 419),
    LabelRow(5187, 1, k354, UICT_TEXT, MarginPositionLabelHandler, &kStateText, kUiNoControl, 417),
    Row(5184, 1, k353, UICT_SPIN, nullptr, &kSpinPlain),
    Row(5189, 1, k354, UICT_SPIN, nullptr, &kSpinPlain),
    Row(5185, 1, k353, UICT_TEXT, UiCtTextUnitHandler, &kStateText),
    Row(5190, 1, k354, UICT_TEXT, UiCtTextUnitHandler, &kStateText),
};
static_assert(std::size(kUiMarginRows) == kUiMarginRowCount);

// Picks the icon for one of three picture controls. Answers 0 with `iconId` set, 1 for null
// arguments, another control or an edge value without an icon, 3 when a number cannot be read and
// 6 when the edge item has no value list. `iconId` is written on 0 alone.
int MarginPositionIconChoice(const UiCtrlContext* context, WORD, DWORD controlId, LONG* iconId) {
  if (context == nullptr || iconId == nullptr) return 1;
  if (controlId == 5198 || controlId == 5197) {
    const LONG off = controlId == 5198 ? 5208 : 5209;
    const LONG three = controlId == 5198 ? 5206 : 5207;
    const LONG other = controlId == 5198 ? 5204 : 5205;
    LONG device = 0, position = 0;
    if (!ReadNumber(context, kItemPositionDevice, &device)) return 3;
    // A device value of 0 decides by itself, before the position is read. Otherwise position 3 has
    // its own icon and all other positions share one: control 5197 with device 1 and position 3
    // gets 5207.
    if (device == 0) {
      *iconId = off;
      return 0;
    }
    if (!ReadNumber(context, kItemPosition, &position)) return 3;
    *iconId = position == 3 ? three : other;
    return 0;
  }
  if (controlId != 5196) return 1;
  const ItemValueList* list = UiDocFindValueList(UiCtxGetWindow(context), kItemEdge);
  if (list == nullptr) return 6;
  LONG edge = 0;
  if (!ReadNumber(context, kItemEdge, &edge)) return 3;
  // Caps the count at four, so the icons stay within 5210 to 5213 however long the value list is.
  const LONG count = CdddListGetCount(list) < 4 ? CdddListGetCount(list) : 4;
  for (LONG n = 0; n < count; ++n) {
    // The edge value must be an index within the list. Edge 2 gives 5212 in a list of four
    // entries, but answers 1 in a list of two.
    if (edge == n) {
      *iconId = 5210 + n;
      return 0;
    }
  }
  return 1;
}

namespace {

// Fits MarginPositionIconChoice to the signature that the icon spec asks for. A row without items
// passes item 0, which does no harm, as the choice goes by the control id.
int IconOfRow(UiCtrlContext* context, const UiCtrlRow* row, LONG* iconId) {
  const WORD itemId = row->itemCount > 0 ? row->items[0].itemId : 0;
  return MarginPositionIconChoice(context, itemId, row->controlId, iconId);
}
constexpr UiComIconRowSpec kIconSpec = {IconOfRow};

}  // namespace

LONG_PTR MarginPositionIconHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void*) {
  // The row's own extra is null, so the spec with the icon function is put in here.
  return UiComSetIconHandler(context, message, wParam, lParam, row, &kIconSpec);
}

// Writes the label with the unit in it on a refresh, then lets the control type's usual handling
// run. That handling is reached on every path, also when no label could be made.
LONG_PTR MarginPositionLabelHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr || row->itemCount < 1 || !Refreshing(message, lParam))
    return RunType(context, message, wParam, lParam, row, extra);
  HWND page = UiCtxGetWindow(context);
  const UiDocument* document = UiGetPageData(page);
  HINSTANCE module = UiGetResourceModule();
  WCHAR unit[kUiLabelPartChars] = {};
  // Without a document the unit falls back to millimetres.
  const bool inch = document != nullptr && document->unitsFlag == 1;
  WCHAR* unitText = nullptr;
  // The order matters: the unit's name must be loaded before it can go into the format. `unitText`
  // is allocated when the whole condition holds, and is freed at the end of this block.
  if (module != nullptr &&
      LoadStringW(module, inch ? kUiStringInches : kUiStringMillimetres, unit, kUiLabelPartChars) >
          0 &&
      UiComLoadFormat(&unitText, 0, kStringUnitFormat, {unit})) {
    const WORD itemId = row->items[0].itemId;
    const LONG mnemonic = static_cast<LONG>(row->labelStringId);
    const LONG end = static_cast<LONG>(kUiStringLabelEnd);
    WCHAR label[kUiFullLabelChars] = {};
    int made = 0;
    if (itemId == 351 || itemId == 352) {
      made = UiDspComItemLabel(page, label, itemId, mnemonic, end, unitText);
    } else {
      LONG edge = 0;
      if (ReadNumber(context, kItemEdge, &edge)) {
        // The edge value selects one of two names for each label, so its four values give four
        // pairs: edge 0 gives 5200 and 5202, 1 gives 5200 and 5203, 2 gives 5201 and 5202, 3 gives
        // 5201 and 5203.
        const LONG name = itemId == 353 ? (edge == 0 || edge == 1 ? 5200 : 5201)
                                        : (edge == 0 || edge == 2 ? 5202 : 5203);
        made = UiDspComMakeLabelFromString(module, label, name, mnemonic, end, unitText);
      }
    }
    // When no label was made the control keeps its present text.
    if (made) SetWindowTextW(ControlOf(context, row->controlId), label);
    PSMEM_FREE(unitText);
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

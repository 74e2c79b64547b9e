// The Tray/Output page (slot 1) and its sub-dialogs: the paper output size
// dialog (slot 14), the dialog that opens by itself for one output kind
// (slot 20) and the raster image dialog (slot 10). Own handlers: the hidden
// button that opens dialog 532 when item 320 becomes 9, the combo box whose
// item the device chooses, the adjustment rows that bind one value of a
// group of four, the rows that need two feature bits, the paper box that
// offers every paper, and the hint text of dialog 532.
#include <array>

#include "driver/settings/defaults/Cddd.h"
#include "driver/ui/UiBmpControl.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComRows.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiCtRadio.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDspCom.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPages.h"

using namespace ui_pages;

// Describes the controls of slots 1, 20, 10 and 14 as row tables and adds the handlers for rows
// whose type alone is not enough. Each procedure forwards its messages with a slot number, which
// leads to the matching table and from there to a row's handler. Every handler here also calls
// RunType for the ordinary work of the control's type. Steps that choose an item or alter value
// states come before that call, so the type works with the new choice; steps that hide a control
// come after it. The handlers keep no state of their own and read the settings through the context
// at each refresh.
extern const UiCtrlItemRef kUiPictureItems[24];

namespace {

constexpr WORD kItemAutoDialog = 320;
constexpr LONG kAutoDialogValue = 9;
constexpr WORD kItemOutputDevice = 4646;
constexpr LONG kDeviceWithSecondItem = 7;
constexpr WORD kItemAdjustByKind = 1314;
constexpr WORD kItemAdjustKind = 272;
constexpr WORD kItemPaper = 8;
// Both bits together make 0x60, and a row needs the two of them. The hint bit below is one of the
// pair, so a document that keeps the feature rows also gets the hint strings that start at 748.
constexpr DWORD kFeatureRowBits = 0x40 | 0x20;
constexpr DWORD kFeatureHintBit = 0x20;

constexpr UiCtrlItemRef k265[] = {{265, kChecked}};
constexpr UiCtrlItemRef k388[] = {{388, kChecked}};
// The items numbered 36868 and above carry 0 in this file, where the lower ones carry kChecked.
constexpr UiCtrlItemRef k36874[] = {{36874, 0}};
constexpr UiCtrlItemRef k36875[] = {{36875, 0}};
constexpr UiCtrlItemRef k266[] = {{266, kChecked}};
constexpr UiCtrlItemRef k376[] = {{376, kChecked}};
constexpr UiCtrlItemRef k18[] = {{18, kChecked}};
constexpr UiCtrlItemRef k36878[] = {{36878, 0}};
// The order matters: TrayOutputItemChoiceHandler selects by index, 0 for item 472 and 1 for item
// 331.
constexpr UiCtrlItemRef kOutputItems[] = {{472, kChecked}, {331, kChecked}};
constexpr UiCtrlItemRef k473[] = {{473, kChecked}};
constexpr UiCtrlItemRef k474[] = {{474, kChecked}};
constexpr UiCtrlItemRef k377[] = {{377, kChecked}};
constexpr UiCtrlItemRef k379[] = {{379, kChecked}};
constexpr UiCtrlItemRef k475[] = {{475, kChecked}};
constexpr UiCtrlItemRef k36868[] = {{36868, 0}};
constexpr UiCtrlItemRef k1283[] = {{1283, kChecked}};
constexpr UiCtrlItemRef k381[] = {{381, kChecked}};
constexpr UiCtrlItemRef k411[] = {{411, kChecked}};
constexpr UiCtrlItemRef k412[] = {{412, kChecked}};
constexpr UiCtrlItemRef k1320[] = {{1320, kChecked}};
constexpr UiCtrlItemRef k1319[] = {{1319, kChecked}};
constexpr UiCtrlItemRef k36897[] = {{36897, 0}};

// A button reaches its dialog through three linked constants: the button spec points to the
// sub-dialog spec, which points to the page description. They are stored as addresses, so they
// must stay at namespace scope.
constexpr UiPageDesc kNoteDialog = {534, TrayOutputSubDlgProc, 21, kUiGivenText, nullptr, 0};
constexpr UiSubDialogSpec kOpenNoteSpec = {&kNoteDialog, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenNote = {kUiButtonOpenDialog, &kOpenNoteSpec};
// The slot given here has to agree with the one the procedure passes on: TrayOutputSub14DlgProc
// uses 14, and TrayOutputSub20DlgProc below uses 20.
constexpr UiPageDesc kSizeDialog = {508, TrayOutputSub14DlgProc, 14, kUiGivenText, nullptr, 0};
constexpr UiSubDialogSpec kOpenSizeSpec = {&kSizeDialog, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenSize = {kUiButtonOpenDialog, &kOpenSizeSpec};
constexpr UiPageDesc kAutoDialog = {532, TrayOutputSub20DlgProc, 20, kUiGivenText, nullptr, 0};
constexpr UiSubDialogSpec kOpenAutoSpec = {&kAutoDialog, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenAuto = {kUiButtonOpenDialog, &kOpenAutoSpec};

}  // namespace

// Control ids count within one dialog only: 1006 is a button here and a combo box in
// kUiTraySub14Rows. Buttons 1004 and 1006 bind different items but open the same note dialog,
// while 1002 opens the size dialog and has no item.
const UiCtrlRow kUiTrayOutputRows[] = {
    LabelRow(1016, 1, k265, UICT_COMBO_BOX, nullptr, &kValueList, 1182, 409),
    LabelRow(1017, 1, k388, UICT_COMBO_BOX, nullptr, &kValueList, 1183, 410),
    Row(1004, 1, k36874, UICT_BUTTON, nullptr, &kOpenNote),
    Row(1006, 1, k36875, UICT_BUTTON, nullptr, &kOpenNote),
    LabelRow(1013, 1, k266, UICT_COMBO_BOX, nullptr, &kValueList, 1180, 407),
    LabelRow(5434, 1, k376, UICT_COMBO_BOX, nullptr, &kValueList, 5433, 407),
    LabelRow(1031, 1, k18, UICT_CHECK_BOX, nullptr, nullptr, 1031, 403),
    Row(1190, 1, k36878, UICT_STATE, nullptr, nullptr),
    Row(1002, 0, nullptr, UICT_BUTTON, nullptr, &kOpenSize),
    LabelRow(1015, 2, kOutputItems, UICT_COMBO_BOX, TrayOutputItemChoiceHandler, &kValueList, 1181,
             408),
    LabelRow(5432, 1, k473, UICT_COMBO_BOX, nullptr, &kValueList, 5431, 408),
    LabelRow(5428, 1, k474, UICT_COMBO_BOX, nullptr, &kValueList, 5427, 408),
    LabelRow(1018, 1, k377, UICT_COMBO_BOX, nullptr, &kValueList, 1184, 408),
    LabelRow(1019, 1, k379, UICT_COMBO_BOX, nullptr, &kValueList, 1185, 408),
    LabelRow(5430, 1, k475, UICT_COMBO_BOX, nullptr, &kValueList, 5429, 408),
    Row(1003, 1, k36868, UICT_BUTTON, TrayOutputAutoDialogHandler, &kOpenAuto),
    Row(1187, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(1186, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(kUiNoControl, 24, kUiPictureItems, UICT_PICTURE, nullptr, nullptr),
    LabelRow(1032, 1, k1283, UICT_CHECK_BOX, nullptr, nullptr, 1032, 406),
    LabelRow(1021, 1, k381, UICT_COMBO_BOX, nullptr, &kValueList, 1190, 407),
    LabelRow(1022, 1, k411, UICT_COMBO_BOX, nullptr, &kValueList, 1191, 440),
    LabelRow(1023, 1, k412, UICT_COMBO_BOX, nullptr, &kValueList, 1192, 465),
    LabelRow(1033, 1, k1320, UICT_CHECK_BOX, nullptr, nullptr, 1033, 421),
    LabelRow(1035, 1, k1319, UICT_CHECK_BOX, nullptr, nullptr, 1035, 411),
    LabelRow(5395, 1, k36897, UICT_TEXT, nullptr, &kStateText, 5395, kUiNoControl),
};
// The lookup table in UiPageTables.cpp relies on this constant for the length, so table and
// constant must change together. The same holds for the three other tables below.
static_assert(std::size(kUiTrayOutputRows) == kUiTrayOutputRowCount);

// ------------------------------------------------------------ slot 20

namespace {
constexpr UiCtrlItemRef k342[] = {{342, kChecked}};
constexpr UiCtrlItemRef k343[] = {{343, kChecked}};
constexpr UiCtrlItemRef k1323[] = {{1323, kChecked}};
// Built from kItemPaper so that the combo box row and TrayOutputPaperAllHandler refer to the same
// item.
constexpr UiCtrlItemRef k8[] = {{kItemPaper, kChecked}};
constexpr UiCtrlItemRef k7[] = {{7, kChecked}};
constexpr UiCtrlItemRef k327[] = {{327, kChecked}};
constexpr UiCtrlItemRef k328[] = {{328, kChecked}};
// The id 0 is just what the row holds by default. When a hint applies, TrayOutputHintHandler
// passes a spec with the real string id instead.
constexpr UiTextSpec kHintText = {kUiTextString, 0};
}  // namespace

// Three rows share TrayOutputFeatureRowHandler. Picture 1532 has no item, so just its control is
// hidden; check boxes 1521 and 1531 have their items 342 and 343 hidden as well.
const UiCtrlRow kUiTraySub20Rows[] = {
    Row(1532, 0, nullptr, UICT_PICTURE, TrayOutputFeatureRowHandler, nullptr),
    LabelRow(1521, 1, k342, UICT_CHECK_BOX, TrayOutputFeatureRowHandler, nullptr, 1521, 403),
    LabelRow(1531, 1, k343, UICT_CHECK_BOX, TrayOutputFeatureRowHandler, nullptr, 1531, 421),
    LabelRow(1520, 1, k1323, UICT_CHECK_BOX, nullptr, nullptr, 1520, 411),
    LabelRow(1529, 1, k8, UICT_COMBO_BOX, TrayOutputPaperAllHandler, &kValueList, 1528, 402),
    LabelRow(1007, 1, k7, UICT_COMBO_BOX, nullptr, &kValueList, 1175, 407),
    LabelRow(1530, 1, k327, UICT_TEXT, nullptr, &kValueText, 1176, kUiNoControl),
    LabelRow(1009, 1, k328, UICT_COMBO_BOX, nullptr, &kValueList, 1177, 413),
    Row(1524, 0, nullptr, UICT_TEXT, TrayOutputHintHandler, &kHintText),
    Row(1527, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(kUiNoControl, 24, kUiPictureItems, UICT_PICTURE, nullptr, nullptr),
};
static_assert(std::size(kUiTraySub20Rows) == kUiTraySub20RowCount);

// ------------------------------------------------------------ slot 10

namespace {
constexpr UiCtrlItemRef k441[] = {{441, kChecked}};
constexpr UiCtrlItemRef k389[] = {{389, kChecked}};
// AdjustGroupHandler picks one entry by index. The first three are the separate values for kinds 0
// to 2, and the last is the common value used when there is no split by kind, which is why 274
// stands at the end. The second group follows the same order.
constexpr UiCtrlItemRef kFirstGroup[] = {
    {275, kChecked}, {276, kChecked}, {277, kChecked}, {274, kChecked}};
constexpr UiCtrlItemRef kSecondGroup[] = {
    {279, kChecked}, {280, kChecked}, {281, kChecked}, {278, kChecked}};
constexpr UiScrollSpec kAdjustScroll = {1, 5};
}  // namespace

// The edit, spin and scroll bar of a group share the item array and the handler, so a refresh
// moves all three to the same item. A row left out would go on working on a different value.
const UiCtrlRow kUiRasterImageRows[] = {
    LabelRow(1213, 1, k441, UICT_COMBO_BOX, nullptr, &kValueList, 1214, 402),
    LabelRow(1210, 1, k389, UICT_COMBO_BOX, nullptr, &kValueList, 1209, 409),
    LabelRow(1094, 4, kFirstGroup, UICT_EDIT, AdjustGroupHandler, &kSignedNumberEdit, 1173, 416),
    Row(5355, 4, kFirstGroup, UICT_SPIN, AdjustGroupHandler, &kSpinPlain),
    Row(1097, 4, kFirstGroup, UICT_SCROLL_BAR, AdjustGroupHandler, &kAdjustScroll),
    Row(1100, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    LabelRow(1099, 4, kSecondGroup, UICT_EDIT, AdjustGroupHandler, &kSignedNumberEdit, 1106, 405),
    Row(5356, 4, kSecondGroup, UICT_SPIN, AdjustGroupHandler, &kSpinPlain),
    Row(1101, 4, kSecondGroup, UICT_SCROLL_BAR, AdjustGroupHandler, &kAdjustScroll),
    Row(1102, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
};
static_assert(std::size(kUiRasterImageRows) == kUiRasterImageRowCount);

// ------------------------------------------------------------ slot 14

namespace {
constexpr UiCtrlItemRef k267[] = {{267, kChecked}};
constexpr UiCtrlItemRef k268[] = {{268, kChecked}};
constexpr UiCtrlItemRef k269[] = {{269, kChecked}};
constexpr UiCtrlItemRef k36889[] = {{36889, 0}};
// The count in kUnitRadio must equal the length of this array. The rows of both buttons use the
// same spec and the same item, 36889.
constexpr LONG kUnitButtons[] = {1757, 1758};
constexpr UiRadioSpec kUnitRadio = {2, kUnitButtons};
}  // namespace

// Item 268 feeds four rows (edit 1204, spin 1029, texts 1208 and 1207), and item 269 feeds the
// matching four. The edits and spins use the tenths and scaled specs, so a change of scale
// concerns both kinds of row.
const UiCtrlRow kUiTraySub14Rows[] = {
    Row(1006, 1, k267, UICT_COMBO_BOX, nullptr, &kValueList),
    LabelRow(1201, 1, k1283, UICT_CHECK_BOX, nullptr, nullptr, 1201, 408),
    LabelRow(1204, 1, k268, UICT_EDIT, nullptr, &kTenthsEdit, 1202, 407),
    LabelRow(1010, 1, k269, UICT_EDIT, nullptr, &kTenthsEdit, 1203, 406),
    Row(1029, 1, k268, UICT_SPIN, nullptr, &kSpinScaled),
    Row(1206, 1, k269, UICT_SPIN, nullptr, &kSpinScaled),
    Row(1208, 1, k268, UICT_TEXT, nullptr, &kStateText),
    Row(1209, 1, k269, UICT_TEXT, nullptr, &kStateText),
    Row(1207, 1, k268, UICT_TEXT, UiCtTextRangeHandler, &kStateText),
    Row(1210, 1, k269, UICT_TEXT, UiCtTextRangeHandler, &kStateText),
    Row(1199, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(1205, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(kUiNoControl, 24, kUiPictureItems, UICT_PICTURE, nullptr, nullptr),
    Row(1756, 1, k36889, UICT_STATE, nullptr, nullptr),
    Row(1757, 1, k36889, UICT_RADIO_GROUP, UiComUnitRadioHandler, &kUnitRadio),
    Row(1758, 1, k36889, UICT_RADIO_GROUP, UiComUnitRadioHandler, &kUnitRadio),
};
static_assert(std::size(kUiTraySub14Rows) == kUiTraySub14RowCount);

// ---------------------------------------------------------- procedures

INT_PTR TrayOutputPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The slot number must match an entry in kSlotTables. The last argument separates this property
  // page from the three sub-dialogs below, which pass kUiPageSubSheet.
  return UiMsgPageProc(window, message, wParam, lParam, 1, kUiPageProperty);
}
INT_PTR RasterImageDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 10, kUiPageSubSheet);
}
INT_PTR TrayOutputSub14DlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 14, kUiPageSubSheet);
}
INT_PTR TrayOutputSub20DlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 20, kUiPageSubSheet);
}

// ------------------------------------------------------------- handlers

LONG_PTR TrayOutputAutoDialogHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  // The type runs first, so that whatever it does to the button on a refresh is overridden by the
  // hiding below.
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  if (context == nullptr || row == nullptr || !Refreshing(message, lParam)) return answer;
  HWND button = ControlOf(context, row->controlId);
  EnableWindow(button, FALSE);
  ShowWindow(button, SW_HIDE);
  LONG output = 0;
  // The dialog opens only if the refresh reports item 320 as changed and it now reads 9. Without
  // the change test, a later refresh for some other item would open it again while the value stays
  // 9. The message test is separate from Refreshing, so the button is hidden in every case
  // accepted there, but the dialog opens on UIM_REFRESH alone.
  if (message == UIM_REFRESH && UiCtxIsItemChanged(context, kItemAutoDialog) &&
      ReadNumber(context, kItemAutoDialog, &output) && output == kAutoDialogValue) {
    // Hands the button type the message a real click would send, with the control id in the low
    // word and BN_CLICKED in the high word. The call is direct, so it works although the window
    // was just disabled and hidden.
    RunType(context, WM_COMMAND, MAKEWPARAM(row->controlId, BN_CLICKED),
            reinterpret_cast<LPARAM>(button), row, extra);
  }
  return answer;
}

// Binds the combo box to one of its two items before the type handles the refresh. If item 4646
// reads 7, index 1 (item 331) is chosen; any other value, or a failed read, gives index 0 (item
// 472).
LONG_PTR TrayOutputItemChoiceHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  if (context != nullptr && row != nullptr && Refreshing(message, lParam)) {
    LONG device = 0;
    const bool second =
        ReadNumber(context, kItemOutputDevice, &device) && device == kDeviceWithSecondItem;
    // Set on every refresh, in both directions, so that leaving device 7 brings the box back to
    // item 472.
    UiDocSetSelIndex(UiCtxGetWindow(context), row, second ? 1 : 0);
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR AdjustGroupHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiCtrlRow* row, const void* extra) {
  LONG byKind = 0, kind = 0;
  // The kind is used as an index into the row's items, so it is checked against itemCount first.
  // If a read fails or the kind is out of range, the earlier selection stays, even when item 1314
  // is 0 and the kind would not be used.
  if (context != nullptr && row != nullptr && Refreshing(message, lParam) &&
      ReadNumber(context, kItemAdjustByKind, &byKind) &&
      ReadNumber(context, kItemAdjustKind, &kind) && kind >= 0 && kind < row->itemCount) {
    // With item 1314 nonzero and kind 1, the first group binds item 276 and the second 280. With
    // item 1314 at 0, the index is 4 - 1 = 3, which gives 274 and 278.
    UiDocSetSelIndex(UiCtxGetWindow(context), row, byKind != 0 ? kind : row->itemCount - 1);
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR TrayOutputFeatureRowHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                     LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  if (context == nullptr || row == nullptr || !Refreshing(message, lParam)) return answer;
  HWND page = UiCtxGetWindow(context);
  const UiDocument* document = UiGetPageData(page);
  // Comparing with the whole mask demands both bits: 0x20 alone leaves 0x20, not 0x60, and the row
  // is hidden. Missing page data counts as lacking the feature.
  if (document != nullptr && (document->featureBits & kFeatureRowBits) == kFeatureRowBits)
    return answer;
  UiCtrlShowByState(ControlOf(context, row->controlId), kUiStateHidden);
  // The item's list state is hidden along with the control. The count is tested first because the
  // picture row has a null item pointer.
  if (row->itemCount > 0) UiDocSetListState(page, row->items[0].itemId, kUiStateHidden);
  return answer;
}

// Works on the states of the paper values rather than on the combo box, and does so before
// RunType, so that the type meets the changed states when it handles the refresh.
LONG_PTR TrayOutputPaperAllHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  if (context != nullptr && Refreshing(message, lParam)) {
    HWND page = UiCtxGetWindow(context);
    const LONG count = CdddListGetCount(UiDocFindValueList(page, kItemPaper));
    for (LONG n = 0; n < count; ++n) {
      const LONG state = UiDocGetValueResultState(page, kItemPaper, n);
      // States 0 and 4 are kept as they are; every other one is replaced by kUiStateDisabled.
      if (state != 0 && state != 4) UiDocSetValueResultState(page, kItemPaper, n, kUiStateDisabled);
    }
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

// Turns the settings into a string id, with kUiGivenText meaning that no hint applies. The index r
// numbers the four pairs of orientation and item 328: (1,1) is 0, (1,2) is 1, (2,1) is 2 and (2,2)
// is 3. Other values leave it at -1.
LONG TrayOutputHintString(LONG paper, LONG orientation, LONG item328, bool bit20) {
  LONG r = -1;
  if (orientation == 1 && item328 == 1) r = 0;
  if (orientation == 1 && item328 == 2) r = 1;
  if (orientation == 2 && item328 == 1) r = 2;
  if (orientation == 2 && item328 == 2) r = 3;
  if (r < 0) return kUiGivenText;
  // Two sets of strings with the same layout: the base, then base + 1 and base + 2 for the special
  // cases.
  const LONG base = bit20 ? 748 : 441;
  // Paper 8 with orientation 2 and item 328 at 1 has r = 2 and yields 441 + 2 = 443, or 750 with
  // the bit set. The other three pairs yield the base.
  if (paper == 8 || paper == 12) return r == 2 ? base + 2 : base;
  // Here r = 1 is the special case: paper 9 with orientation 1 and item 328 at 2 yields 442, or
  // 749 with the bit set.
  if (paper == 9 || paper == 13) return r == 1 ? base + 1 : base;
  return kUiGivenText;
}

LONG_PTR TrayOutputHintHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr || !Refreshing(message, lParam))
    return RunType(context, message, wParam, lParam, row, extra);
  LONG paper = 0, orientation = 0, item328 = 0;
  LONG stringId = kUiGivenText;
  // All three values must be readable; otherwise stringId keeps kUiGivenText and the hint is
  // cleared.
  if (ReadNumber(context, kItemPaper, &paper) && ReadNumber(context, 7, &orientation) &&
      ReadNumber(context, 328, &item328)) {
    stringId = TrayOutputHintString(
        paper, orientation, item328,
        UiComTestFeatureBit(UiGetPageData(UiCtxGetWindow(context)), kFeatureHintBit) != 0);
  }
  if (stringId == kUiGivenText) {
    // Empties the control so that a hint from an earlier choice does not remain, then lets the
    // type run with the row's own spec.
    SetWindowTextW(ControlOf(context, row->controlId), u"");
    return RunType(context, message, wParam, lParam, row, extra);
  }
  // Built for this call and passed in place of the row's extra, so the constant table is left
  // untouched.
  const UiTextSpec hint = {kUiTextString, stringId};
  return RunType(context, message, wParam, lParam, row, &hint);
}

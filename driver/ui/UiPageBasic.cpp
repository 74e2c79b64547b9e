// The Basic page (slot 0): paper and output size, the two zoom values,
// copies, orientation and the other main settings, two setting pictures
// and the buttons of the margin and secure-print dialogs. Its own
// handlers: the paper lists built afresh at each activation (spooler forms
// added meanwhile appear), the copies edit that is read-only for one tray
// setting, the zoom that follows the papers unless it is set by hand, and
// the secure-print button that opens its dialog as soon as secure print is
// switched on.
#include <algorithm>
#include <array>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/constraints/CnstRecord.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/DmVerUp.h"
#include "driver/settings/reconcile/DdmPaperForm.h"
#include "driver/ui/UiBmpControl.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiCtRadio.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPages.h"
#include "platform/ui/control_messages.h"

using namespace ui_pages;

namespace {

// The handlers below read and write these settings by number, while the table reaches them through
// its item references. A number changed here therefore moves both sides together.
constexpr WORD kItemPaper = 8;
constexpr WORD kItemOutputSize = 262;
constexpr WORD kItemZoom = 263;
constexpr WORD kItemSecondZoom = 480;
constexpr WORD kItemZoomByHand = 1281;
constexpr WORD kItemEqualZooms = 1347;
constexpr WORD kItemSecurePrint = 334;
constexpr DWORD kZoomEditId = 1010;
constexpr DWORD kSecondZoomEdit = 1794;
// One thousand per mille is 100 percent, the size at which nothing is scaled.
constexpr LONG kFullZoom = 1000;
// When the page data carries this bit, BasicCopiesHandler leaves the copies edit as its type set
// it and never touches the read-only state.
constexpr DWORD kFeatureCopiesFree = 0x4000;

// ------------------------------------------------------------- the table

constexpr UiCtrlItemRef k1281[] = {{kItemZoomByHand, kChecked}};
constexpr UiCtrlItemRef k1347[] = {{kItemEqualZooms, kChecked}};
constexpr UiCtrlItemRef k263[] = {{kItemZoom, kChecked}};
constexpr UiCtrlItemRef k480[] = {{kItemSecondZoom, kChecked}};
constexpr UiCtrlItemRef k36900[] = {{36900, 0}};
constexpr UiCtrlItemRef k36901[] = {{36901, 0}};
constexpr UiCtrlItemRef k12[] = {{12, kChecked}};
constexpr UiCtrlItemRef k8[] = {{kItemPaper, kChecked}};
constexpr UiCtrlItemRef k262[] = {{kItemOutputSize, kChecked}};
constexpr UiCtrlItemRef k1285[] = {{1285, kChecked}};
constexpr UiCtrlItemRef k373[] = {{373, kChecked}};
constexpr UiCtrlItemRef k1302[] = {{1302, kChecked}};
constexpr UiCtrlItemRef k295[] = {{295, kChecked}};
constexpr UiCtrlItemRef k264[] = {{264, kChecked}};
constexpr UiCtrlItemRef k7[] = {{7, kChecked}};
constexpr UiCtrlItemRef k332[] = {{332, kChecked}};
constexpr UiCtrlItemRef k1303[] = {{1303, kChecked}};
constexpr UiCtrlItemRef k1307[] = {{1307, kChecked}};
constexpr UiCtrlItemRef k334[] = {{kItemSecurePrint, kChecked}};
constexpr UiCtrlItemRef k36893[] = {{36893, 0}};
constexpr UiCtrlItemRef k437[] = {{437, kChecked}};
// The Margin/Position button stands for the switches of its dialog: a
// model that has neither does not show it.
constexpr UiCtrlItemRef kMarginSwitches[] = {{1309, 0}, {1310, 0}};

// The zoom values are stored in per mille and shown in percent, with a
// tenth only where the value has one ("100" for 1000, "123.4" for 1234).
constexpr UiDecimalSpec kPercentTenths = {1, 0};
constexpr UiEditSpec kZoomSpec = {
    kUiEditNumeric | kUiEditFixedDecimals | kUiEditDropZero | kUiEditLenient, 6, nullptr,
    &kPercentTenths, kUiEditCheckKillActive | kUiEditCheckQuery};
// The table passes the address of this pointer, not of the spec, so the pointer has to exist as an
// object of its own.
constexpr const UiEditSpec* kZoomEdit = &kZoomSpec;

// Both radio rows, 1035 and 1036, hang on item 1285 and share this spec, so the group must list
// the same two control ids as the table.
constexpr LONG kOrderButtons[] = {1035, 1036};
constexpr UiRadioSpec kOrderRadio = {2, kOrderButtons};

// The 15 is the same number that MarginPositionDlgProc hands to UiMsgPageProc, so the two have to
// be changed together.
constexpr UiPageDesc kMarginDialog = {519, MarginPositionDlgProc, 15, kUiGivenText, nullptr, 0};
constexpr UiSubDialogSpec kOpenMarginSpec = {&kMarginDialog, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenMargin = {kUiButtonOpenDialog, &kOpenMarginSpec};
constexpr UiPageDesc kSecureDialog = {533, SecurePrintDlgProc, 22, kUiGivenText, nullptr, 0};
constexpr UiSubDialogSpec kOpenSecureSpec = {&kSecureDialog, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenSecure = {kUiButtonOpenDialog, &kOpenSecureSpec};

}  // namespace

// The items whose change redraws the setting pictures of the Basic and
// Tray/Output pages.
extern const UiCtrlItemRef kUiPictureItems[24];
// A const array at namespace scope is private to its source unit by default. The extern
// declaration before it is what lets other pages link to it. The length 24 is repeated in the
// picture row of the table below that has no control.
const UiCtrlItemRef kUiPictureItems[24] = {
    {8, 0},    {262, 0}, {265, 0}, {294, 0}, {7, 0},   {18, 0},   {388, 0}, {16, 0},
    {270, 0},  {295, 0}, {264, 0}, {321, 0}, {296, 0}, {1285, 0}, {297, 0}, {322, 0},
    {1290, 0}, {320, 0}, {341, 0}, {342, 0}, {343, 0}, {327, 0},  {328, 0}, {437, 0}};

// Several rows may share one item: the copies edit 1011 and its spin 1029 both stand on item 12,
// and the text rows 1177 and 1185 both on 36900. The two zoom edits share one handler, which tells
// them apart by the row's first item, so that item must stay the zoom value itself.
const UiCtrlRow kUiBasicRows[] = {
    LabelRow(1184, 1, k1281, UICT_CHECK_BOX, nullptr, nullptr, 1184, 462),
    LabelRow(1793, 1, k1347, UICT_CHECK_BOX, nullptr, nullptr, 1793, 437),
    LabelRow(kZoomEditId, 1, k263, UICT_EDIT, BasicZoomHandler, &kZoomEdit, 1177, 419),
    Row(1177, 1, k36900, UICT_TEXT, nullptr, &kStateText),
    Row(1185, 1, k36900, UICT_TEXT, nullptr, &kStateText),
    LabelRow(kSecondZoomEdit, 1, k480, UICT_EDIT, BasicZoomHandler, &kZoomEdit, 1795, 404),
    Row(1795, 1, k36901, UICT_TEXT, nullptr, &kStateText),
    Row(1796, 1, k36901, UICT_TEXT, nullptr, &kStateText),
    LabelRow(1011, 1, k12, UICT_EDIT, BasicCopiesHandler, &kNumberEdit, 1327, 421),
    Row(1029, 1, k12, UICT_SPIN, BasicCopiesSpinHandler, &kSpinPlain),
    LabelRow(1006, 1, k8, UICT_COMBO_BOX, BasicPaperListHandler, &kValueList, 1174, 402),
    LabelRow(1008, 1, k262, UICT_COMBO_BOX, BasicPaperListHandler, &kValueList, 1175, 403),
    Row(1035, 1, k1285, UICT_RADIO_GROUP, nullptr, &kOrderRadio),
    Row(1036, 1, k1285, UICT_RADIO_GROUP, nullptr, &kOrderRadio),
    Row(1761, 1, k373, UICT_EDIT, nullptr, &kNumberEdit),
    LabelRow(1328, 1, k373, UICT_TEXT, UiCtTextLabelRangeHandler, &kStateText, kUiNoControl, 416),
    Row(1330, 1, k373, UICT_TEXT, UiCtTextUnitHandler, &kStateText),
    LabelRow(1189, 1, k1302, UICT_CHECK_BOX, nullptr, nullptr, 1189, 410),
    LabelRow(1351, 1, k295, UICT_COMBO_BOX, nullptr, &kValueList, 1350, 405),
    LabelRow(1007, 1, k264, UICT_COMBO_BOX, nullptr, &kValueList, 1176, 409),
    LabelRow(1009, 1, k7, UICT_COMBO_BOX, nullptr, &kValueList, 1178, 407),
    LabelRow(1015, 1, k332, UICT_COMBO_BOX, nullptr, &kValueList, 1181, 406),
    LabelRow(1190, 1, k1303, UICT_CHECK_BOX, nullptr, nullptr, 1190, 440),
    LabelRow(1191, 1, k1307, UICT_CHECK_BOX, nullptr, nullptr, 1191, 412),
    Row(5167, 2, kMarginSwitches, UICT_BUTTON, nullptr, &kOpenMargin),
    LabelRow(1699, 1, k334, UICT_COMBO_BOX, nullptr, &kValueList, 1698, 408),
    Row(5354, 1, k36893, UICT_BUTTON, BasicSecurePrintButtonHandler, &kOpenSecure),
    Row(1187, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(1186, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(kUiNoControl, 24, kUiPictureItems, UICT_PICTURE, nullptr, nullptr),
    LabelRow(1014, 1, k437, UICT_COMBO_BOX, nullptr, &kValueList, 1180, 5051),
    Row(1105, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(1762, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(1763, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
};
// Code that sees only the declared count relies on it, so a row added or removed without changing
// kUiBasicRowCount stops the build here.
static_assert(std::size(kUiBasicRows) == kUiBasicRowCount);

// Slot 0 selects this page's rows, and the message work is left to the common page procedure.
INT_PTR BasicPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 0, kUiPageProperty);
}

INT_PTR MarginPositionDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 15, kUiPageSubSheet);
}

// ------------------------------------------------------------------ zoom

namespace {

// The five standard papers and the zoom between each two of them.
constexpr std::array<WORD, 5> kStandardPapers = {8, 11, 9, 12, 13};
// Rows are the source paper and columns the target, both in the order of kStandardPapers, in per
// mille. From paper 8 (row 0) to paper 9 (column 2) gives 707, and the way back gives 1414. A
// paper added to the list needs a new row and a new column at the same position.
constexpr LONG kStandardZooms[5][5] = {
    {1000, 498, 707, 865, 611},  {2000, 1000, 1414, 1733, 1223}, {1414, 704, 1000, 1223, 865},
    {1153, 575, 815, 1000, 706}, {1631, 813, 1153, 1412, 1000},
};
// Targets that always take the whole page.
constexpr std::array<WORD, 4> kFullTargets = {267, 305, 273, 345};

constexpr WORD kOpenEndedPaper = 317;

// The result is used as a row or column of kStandardZooms, so -1 for a paper outside the list must
// be tested before indexing.
int IndexOf(const std::array<WORD, 5>& papers, WORD paper) {
  const auto* at = std::find(papers.begin(), papers.end(), paper);
  return at == papers.end() ? -1 : static_cast<int>(at - papers.begin());
}

// The extent of a paper id: a custom paper's slot size less the paper's
// margins (each side limited to the paper's largest size), any other
// paper's smallest size.
bool PaperExtent(const UiCtrlContext* context, WORD paper, UiPaperExtent* extent) {
  // The paper record is owned by this local object, and the pointer p taken from it below is good
  // only as long as the object lives. The sizes are therefore copied into the extent.
  CnstRecord record;
  if (record.read(context->instance, kDddPaper, paper) != kDddOk || record.get() == nullptr)
    return false;
  const auto* p = reinterpret_cast<const DddPaperRecord*>(record.get());
  const bool custom = LibIsCustomPaperId(paper);
  // Besides custom papers, the open-ended paper counts as free, which lets its height take part in
  // the zoom even where it is endless. Its size still comes from the record's smallest size, as
  // for the other fixed papers.
  extent->free = custom || paper == kOpenEndedPaper;
  if (!custom) {
    extent->width = p->minSize.a;
    extent->height = p->minSize.b;
    return true;
  }
  WORD widthItem = 0, lengthItem = 0, nameItem = 0;
  WCHAR builtIn[kDdmCustomNameChars] = {};
  ULONGLONG value = paper;
  // The lookup yields the item numbers under which the width and length of this custom paper are
  // stored. Without a matching slot there is no size, and the caller gets no zoom.
  if (!DdmFindCustomPaperSlot(&value, kItemTypeI16, &widthItem, &lengthItem, &nameItem, builtIn))
    return false;
  LONG width = 0, length = 0;
  if (!ReadNumber(context, widthItem, &width) || !ReadNumber(context, lengthItem, &length))
    return false;
  // Margins come off before the limit is applied, so a custom width of 3000 with margins of 50 on
  // both sides and a largest size of 2800 ends at 2800, not 2700.
  width -= p->leftTop.a + p->rightBottom.a;
  length -= p->leftTop.b + p->rightBottom.b;
  extent->width = std::min<LONG>(width, p->maxSize.a);
  extent->height = std::min<LONG>(length, p->maxSize.b);
  return true;
}

}  // namespace

// The smaller of the two side ratios wins, so that the whole source fits on the target. Source
// 2970 by 4200 on target 2100 by 2970 gives 707 for both sides, as the divisions cut off the rest.
// An endless height drops out and the width alone decides, unless that paper is free. On a result
// of 0 the zoom is left unwritten.
int ZoomForPaperExtents(const UiPaperExtent& source, const UiPaperExtent& target, LONG* zoom) {
  if (zoom == nullptr || source.width <= 0 || source.height <= 0) return 0;
  const LONG widthRatio = target.width * 1000 / source.width;
  if (source.height == kUiEndlessHeight && !source.free) {
    *zoom = widthRatio;
  } else if (target.height != kUiEndlessHeight) {
    *zoom = std::min(widthRatio, target.height * 1000 / source.height);
  } else if (target.free) {
    *zoom = std::min(widthRatio, kUiEndlessHeight * 1000 / source.height);
  } else {
    *zoom = widthRatio;
  }
  return 1;
}

// The sources are tried from the most specific to the most general: full-page targets, the fixed
// table, the old pairs and at last the real paper sizes. Only the last step needs the context, so
// a null context still gets an answer for the known pairs. A result of 0 leaves the zoom
// untouched.
int ZoomForPapers(const UiCtrlContext* context, WORD source, WORD target, LONG* zoom) {
  if (zoom == nullptr) return 0;
  // This test comes first because these targets ignore the source paper altogether, even one that
  // the later steps could not find.
  if (std::find(kFullTargets.begin(), kFullTargets.end(), target) != kFullTargets.end()) {
    *zoom = kFullZoom;
    return 1;
  }
  const int from = IndexOf(kStandardPapers, source);
  const int to = IndexOf(kStandardPapers, target);
  if (from >= 0 && to >= 0) {
    *zoom = kStandardZooms[from][to];
    return 1;
  }
  // The pairs of papers an old devmode's zoom is repaired by.
  WORD paired = 0;
  if (DmVerUpFindZoom(source, target, &paired)) {
    *zoom = paired;
    return 1;
  }
  if (context == nullptr) return 0;
  UiPaperExtent a{}, b{};
  if (!PaperExtent(context, source, &a) || !PaperExtent(context, target, &b)) return 0;
  return ZoomForPaperExtents(a, b, zoom);
}

namespace {

// Writes a number into a setting of the working pair with the setting's
// own type. true when written.
bool WriteNumber(const UiCtrlContext* context, WORD itemId, LONG number) {
  // The first read serves only to learn the type and size under which the setting is stored; the
  // value it brings is thrown away. It is cleared before the conversion so that nothing of the old
  // value stays beside a narrower number.
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(itemId, context->settings, context->device, &type, &size, &value) != 0)
    return false;
  value = 0;
  DdmIntToValue(type, &value, number);
  return ItemSetValue(itemId, context->settings, context->device, type, size, &value) == 0;
}

// Offers a zoom for the row's item through the row's constraint check and
// takes it into the row's value when the check lets it through.
void OfferZoom(UiCtrlContext* context, const UiCtrlRow* row, LONG zoom) {
  // The offer may be refused, so the zoom is not simply written. Only when the check reports a
  // move is the row's value loaded again. The list of changed items that the check can hand back
  // is not needed here, but it has to be released.
  HWND page = UiCtxGetWindow(context);
  UiItemEntry* entry = UiDocGetSelEntry(page, row);
  if (entry == nullptr) return;
  ULONGLONG value = 0;
  DdmIntToValue(entry->valueType, &value, zoom);
  WORD* changed = nullptr;
  const int answer = UiDataCheckChange(context, row, entry, &value, &changed);
  if (changed != nullptr) PSMEM_FREE(changed);
  if (answer == kUiChangeMoved) UiDataLoadRowValue(context, row);
}

bool FocusOn(const UiCtrlContext* context, DWORD controlId) {
  // GetFocus gives null when no window of this thread has the focus. Without the null test, a
  // control that does not exist would then count as focused.
  HWND focus = GetFocus();
  return focus != nullptr && focus == ControlOf(context, controlId);
}

}  // namespace

LONG_PTR BasicZoomHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr || row->itemCount < 1) return 0;
  // The zoom work runs in three cases: on a refresh, when the page is being left, and when an edit
  // loses the focus while one of the two zoom edits has it. All other messages go straight to the
  // handling of the row type.
  const bool leaving = UiIsNotification(message, lParam, PSN_KILLACTIVE);
  const bool focusMoves = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS &&
                          (FocusOn(context, kZoomEditId) || FocusOn(context, kSecondZoomEdit));
  if (!Refreshing(message, lParam) && !leaving && !focusMoves)
    return RunType(context, message, wParam, lParam, row, extra);
  // All four settings are needed for the decisions below. If one of them cannot be read, the row
  // behaves as a plain edit.
  LONG byHand = 0, equal = 0, zoom = 0, secondZoom = 0;
  if (!ReadNumber(context, kItemZoomByHand, &byHand) ||
      !ReadNumber(context, kItemEqualZooms, &equal) || !ReadNumber(context, kItemZoom, &zoom) ||
      !ReadNumber(context, kItemSecondZoom, &secondZoom))
    return RunType(context, message, wParam, lParam, row, extra);
  HWND page = UiCtxGetWindow(context);
  const WORD itemId = row->items[0].itemId;
  LONG state = UiDocGetSelListState(page, row);
  if (UiCtxGetEditable(context) != 0) {
    // The row state is applied before the read-only flag is sent. The edit is locked only while
    // the zoom follows the papers and the row is in its normal state; setting the zoom by hand
    // unlocks it again. A negative state is not stored.
    UiCtrlApplyRowState(page, row, &state);
    SendMessageW(ControlOf(context, row->controlId), EM_SETREADONLY,
                 byHand == 0 && state == kUiStateNormal ? TRUE : FALSE, 0);
    if (state >= 0) UiDocSetListState(page, itemId, static_cast<WORD>(state));
  }
  // The focus is noted now because SetFocus below and the type handling can move it before the
  // test at the end.
  const bool focusWasHere = FocusOn(context, row->controlId);
  if (byHand != 0) {
    // At the moment the by-hand switch is turned on, each zoom row starts over from 1000. The
    // handler runs once for each zoom row, so the focus is moved only in the run for the first
    // zoom.
    if (UiCtxIsItemChanged(context, kItemZoomByHand)) {
      OfferZoom(context, row, kFullZoom);
      if (itemId == kItemZoom) SetFocus(ControlOf(context, kZoomEditId));
    } else if (equal != 0) {
      // A change of the first zoom or of the equal switch makes the first zoom the leader,
      // otherwise a changed second zoom leads. With 1234 and 800 stored, switching equality on
      // offers 1234 to both rows; a later 500 in the second is then offered to both. Zero means
      // that nothing relevant changed.
      LONG take = 0;
      if (UiCtxIsItemChanged(context, kItemZoom) || UiCtxIsItemChanged(context, kItemEqualZooms))
        take = zoom;
      else if (UiCtxIsItemChanged(context, kItemSecondZoom))
        take = secondZoom;
      if (take != 0) OfferZoom(context, row, take);
    }
  } else if (state == kUiStateNormal) {
    // The zoom follows the papers here: paper 8 with output size 9 gives 707, which the edit shows
    // as 70.7. If either paper is unreadable or no zoom is found, the old value stays.
    LONG paper = 0, output = 0, computed = 0;
    if (ReadNumber(context, kItemPaper, &paper) && ReadNumber(context, kItemOutputSize, &output) &&
        ZoomForPapers(context, static_cast<WORD>(paper), static_cast<WORD>(output), &computed))
      OfferZoom(context, row, computed);
  }
  // The type handling comes after the offers, so that it works with the row value they may just
  // have loaded.
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  if (leaving && focusWasHere && byHand != 0 && equal != 0) {
    // The zoom typed here is now stored; the other zoom leaves the page
    // with the same value.
    LONG typed = 0;
    // The value is read back from the setting, not reused from the zoom read at the start, which
    // is older than the text just typed. A 1234 typed in the first edit is so written to item 480
    // as well, and one typed in the second to item 263.
    if (ReadNumber(context, itemId, &typed))
      WriteNumber(context, itemId == kItemZoom ? kItemSecondZoom : kItemZoom, typed);
  }
  return answer;
}

// ------------------------------------------------------- the other rows

LONG_PTR BasicPaperListHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiCtrlRow* row, const void* extra) {
  // The list is rebuilt before the type handling sees the activation, so that the handling meets
  // the fresh entries. A row without a selected item has nothing to build from and is skipped.
  if (context != nullptr && row != nullptr && UiIsNotification(message, lParam, PSN_SETACTIVE)) {
    HWND page = UiCtxGetWindow(context);
    const WORD itemId = UiDocGetSelItemId(page, row);
    if (itemId != 0)
      UiCtTextRebuildValueList(page, static_cast<LONG>(UiCtxGetPageSlot(context)), itemId);
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR BasicCopiesHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiCtrlRow* row, const void* extra) {
  // The type handling goes first, and the read-only flag is sent on top of its result. A setting
  // that cannot be read ends the handler early and leaves the flag as it was.
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  if (context == nullptr || row == nullptr || !Refreshing(message, lParam)) return answer;
  if (UiComTestFeatureBit(UiGetPageData(UiCtxGetWindow(context)), kFeatureCopiesFree))
    return answer;
  LONG source = 0, tray = 0, output = 0, locked = 0;
  if (!ReadNumber(context, 13, &source)) return answer;
  // The value 15 in item 13 refers on to item 265, whose value then takes its place. With 13 at
  // 15, 265 at 4, 388 at 3 and 1313 at 1, the edit becomes read-only.
  if (source == 15 && !ReadNumber(context, 265, &source)) return answer;
  tray = source;
  if (!ReadNumber(context, 388, &output) || !ReadNumber(context, 1313, &locked)) return answer;
  const BOOL readOnly = tray == 4 && output == 3 && locked != 0 ? TRUE : FALSE;
  // The message goes out for FALSE too, since the edit would otherwise stay locked after the
  // settings change back.
  SendMessageW(ControlOf(context, row->controlId), EM_SETREADONLY, readOnly, 0);
  return answer;
}

LONG_PTR BasicCopiesSpinHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra) {
  // A spin could still change the number of an edit that refuses typing. The read-only style that
  // BasicCopiesHandler sets on the edit is therefore looked up here, and the scroll message is
  // swallowed while it is there.
  if (message == WM_VSCROLL && context != nullptr) {
    HWND page = UiCtxGetWindow(context);
    const UiCtrlRow* edit = UiCtrTblFindPartner(context, page, row, UICT_EDIT);
    if (edit != nullptr) {
      HWND control = ControlOf(context, edit->controlId);
      if (control != nullptr && (GetWindowLongW(control, GWL_STYLE) & ES_READONLY) != 0) return 0;
    }
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR BasicSecurePrintButtonHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                       LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  // A click with secure print off or unreadable does nothing, so the dialog opens only for a value
  // other than zero. The click posted below passes the same test.
  if (message == WM_COMMAND) {
    LONG secure = 0;
    if (!ReadNumber(context, kItemSecurePrint, &secure) || secure == 0) return 0;
    return RunType(context, message, wParam, lParam, row, extra);
  }
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  // Any change of the setting posts a click, including a change to off, which the command branch
  // then drops. The click is posted and not sent, so that the dialog opens after the refresh has
  // run to its end.
  if (message == UIM_REFRESH && UiCtxIsItemChanged(context, kItemSecurePrint)) {
    HWND page = UiCtxGetWindow(context);
    PostMessageW(page, WM_COMMAND, MAKEWPARAM(row->controlId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(ControlOf(context, row->controlId)));
  }
  return answer;
}

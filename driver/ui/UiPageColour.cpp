// The second-colour page (slot 16): the page-file output switch, the
// colour plane switches, the two levels with their shared scroll bar, and
// up to eight document colours printed in the second colour, each with its
// switch, its swatch and a button that opens the system colour dialog.
#include "driver/settings/base/PsMem.h"
#include "driver/ui/UiBmpControl.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiCtRadio.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDspCom.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPages.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_records.h"
#include "platform/ui/common_dialogs.h"

using namespace ui_pages;

namespace {

// A choice of 0 stands for the first level and 1 for the second, the same order as in kLevels.
constexpr WORD kItemLevelChoice = 442;
constexpr WORD kItemFirstLevel = 443;
constexpr WORD kItemSecondLevel = 444;
// UiDspPboSwitchItemOf computes the switch item from these two starting numbers, so they must
// agree with kSlotFlags and with the control ids that the slot functions build.
constexpr WORD kFirstSlotFlag = 1330;
constexpr DWORD kFirstSwatch = 5244;
constexpr int kSlotCount = 8;
constexpr UINT kStringLevelNote = 5234;
// A COLORREF keeps its top byte zero, so -1 cannot collide with a real colour; white, for example,
// is 0xFFFFFF.
constexpr LONG kNoColour = -1;

constexpr UiEditSpec kLevelSpec = {kUiEditNumeric, 3, nullptr, &kNoDecimals,
                                   kUiEditCheckKillActive | kUiEditCheckQuery};
constexpr const UiEditSpec* kLevelEdit = &kLevelSpec;
// The level bar stands upright with its upper limit at the top (the bar
// shows itself reversed), so its codes run the other way: the down arrow
// lowers the level.
constexpr UiScrollSpec kLevelBar = {0, 20};

constexpr LONG kLevelButtons[] = {5223, 5224};
constexpr UiRadioSpec kLevelRadio = {2, kLevelButtons};
constexpr LONG kPlaneButtons[] = {5347, 5348};
constexpr UiRadioSpec kPlaneRadio = {2, kPlaneButtons};

constexpr UiPageDesc kRasterDialog = {509, RasterImageDlgProc, 10, kUiGivenText, nullptr, 0};
constexpr UiSubDialogSpec kOpenRasterSpec = {&kRasterDialog, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenRaster = {kUiButtonOpenDialog, &kOpenRasterSpec};

constexpr UiCtrlItemRef k1326[] = {{1326, kChecked}};
constexpr UiCtrlItemRef k458[] = {{458, kChecked}};
constexpr UiCtrlItemRef k1340[] = {{1340, kChecked}};
constexpr UiCtrlItemRef k36892[] = {{36892, 0}};
constexpr UiCtrlItemRef k1328[] = {{1328, kChecked}};
constexpr UiCtrlItemRef k442[] = {{kItemLevelChoice, kChecked}};
constexpr UiCtrlItemRef k443[] = {{kItemFirstLevel, kChecked}};
constexpr UiCtrlItemRef k444[] = {{kItemSecondLevel, kChecked}};
// The order matters: UiDspPboLevelBarHandler uses the value of the level choice directly as the
// index into this pair.
constexpr UiCtrlItemRef kLevels[] = {{kItemFirstLevel, kChecked}, {kItemSecondLevel, kChecked}};
constexpr UiCtrlItemRef k459[] = {{459, kChecked}};
constexpr UiCtrlItemRef k1322[] = {{1322, kChecked}};
constexpr UiCtrlItemRef kSlotFlags[kSlotCount] = {
    {1330, kChecked}, {1331, kChecked}, {1332, kChecked}, {1333, kChecked},
    {1334, kChecked}, {1335, kChecked}, {1336, kChecked}, {1337, kChecked}};
constexpr UiCtrlItemRef kColours[kSlotCount] = {{445, kChecked}, {446, kChecked}, {447, kChecked},
                                                {448, kChecked}, {449, kChecked}, {450, kChecked},
                                                {451, kChecked}, {452, kChecked}};
constexpr DWORD kButtonStrings[kSlotCount] = {465, 414, 416, 413, 405, 407, 402, 5051};

// The three rows of colour slot k: switch, swatch, button.
constexpr UiCtrlRow SlotSwitch(int k) {
  // The control ids advance by three for each slot. Slot 0 has 5243, 5244 and 5245, and slot 7 has
  // 5264, 5265 and 5266.
  return Row(5243 + 3 * k, 1, &kSlotFlags[k], UICT_CHECK_BOX, nullptr, nullptr);
}
constexpr UiCtrlRow SlotSwatch(int k) {
  // The swatch and the button of a slot refer to the same colour item, so a colour chosen with the
  // button is the one the swatch reads.
  return Row(5244 + 3 * k, 1, &kColours[k], UICT_PICTURE, UiDspPboSwatchHandler, nullptr);
}
constexpr UiCtrlRow SlotButton(int k) {
  return LabelRow(5245 + 3 * k, 1, &kColours[k], UICT_BUTTON, UiDspPboChooseColorHandler, nullptr,
                  kUiNoControl, kButtonStrings[k]);
}

}  // namespace

// The bar 5350 is the one row with two items, and its handler decides which of the two levels it
// moves. Edit, spin and label of a level each hang on that level's own item.
const UiCtrlRow kUiColourRows[] = {
    LabelRow(5219, 1, k1326, UICT_CHECK_BOX, nullptr, nullptr, 5219, 415),
    LabelRow(5346, 1, k458, UICT_COMBO_BOX, nullptr, &kValueList, 5221, 440),
    LabelRow(5351, 1, k1340, UICT_CHECK_BOX, nullptr, nullptr, 5351, 411),
    Row(5220, 1, k36892, UICT_BUTTON, nullptr, &kOpenRaster),
    LabelRow(5222, 1, k1328, UICT_CHECK_BOX, nullptr, nullptr, 5222, 421),
    Row(5223, 1, k442, UICT_RADIO_GROUP, nullptr, &kLevelRadio),
    Row(5224, 1, k442, UICT_RADIO_GROUP, nullptr, &kLevelRadio),
    Row(5227, 1, k443, UICT_EDIT, nullptr, &kLevelEdit),
    Row(5228, 1, k443, UICT_SPIN, nullptr, &kSpinPlain),
    LabelRow(5225, 1, k443, UICT_TEXT, UiDspPboLabelHandler, &kStateText, kUiNoControl, 409),
    Row(5229, 1, k444, UICT_EDIT, nullptr, &kLevelEdit),
    Row(5230, 1, k444, UICT_SPIN, nullptr, &kSpinPlain),
    LabelRow(5226, 1, k444, UICT_TEXT, UiDspPboLabelHandler, &kStateText, kUiNoControl, 417),
    Row(5350, 2, kLevels, UICT_SCROLL_BAR, UiDspPboLevelBarHandler, &kLevelBar),
    Row(5231, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(5232, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(5347, 1, k459, UICT_RADIO_GROUP, nullptr, &kPlaneRadio),
    Row(5348, 1, k459, UICT_RADIO_GROUP, nullptr, &kPlaneRadio),
    SlotSwitch(0),
    SlotSwatch(0),
    SlotButton(0),
    SlotSwitch(1),
    SlotSwatch(1),
    SlotButton(1),
    SlotSwitch(2),
    SlotSwatch(2),
    SlotButton(2),
    SlotSwitch(3),
    SlotSwatch(3),
    SlotButton(3),
    SlotSwitch(4),
    SlotSwatch(4),
    SlotButton(4),
    SlotSwitch(5),
    SlotSwatch(5),
    SlotButton(5),
    SlotSwitch(6),
    SlotSwatch(6),
    SlotButton(6),
    SlotSwitch(7),
    SlotSwatch(7),
    SlotButton(7),
    LabelRow(1535, 1, k1322, UICT_CHECK_BOX, nullptr, nullptr, 1535, 406),
};
// The declared count has to follow the table; a colour slot more or less means three rows.
static_assert(std::size(kUiColourRows) == kUiColourRowCount);

INT_PTR PlusColorPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 16, kUiPageProperty);
}

LONG_PTR UiDspPboLevelBarHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiCtrlRow* row, const void* extra) {
  // The bar is pointed at the level the radio buttons have chosen before the type handling runs,
  // so that it shows that level's value. If the choice is unreadable or neither 0 nor 1, the index
  // stays where it was.
  if (context != nullptr && row != nullptr &&
      (message == WM_INITDIALOG || Refreshing(message, lParam))) {
    LONG choice = 0;
    if (ReadNumber(context, kItemLevelChoice, &choice) && (choice == 0 || choice == 1))
      UiDocSetSelIndex(UiCtxGetWindow(context), row, choice);
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR UiDspPboLabelHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void* extra) {
  // The label is composed anew at each refresh and only for the two level items. If the note
  // string cannot be loaded, the buffer stays empty and the label is built with an empty note.
  // Where no label comes back, the control keeps its text.
  if (context != nullptr && row != nullptr && row->itemCount > 0 && Refreshing(message, lParam)) {
    const WORD itemId = row->items[0].itemId;
    if (itemId == kItemFirstLevel || itemId == kItemSecondLevel) {
      HWND page = UiCtxGetWindow(context);
      WCHAR note[128] = {};
      HINSTANCE module = UiGetResourceModule();
      if (module != nullptr) LoadStringW(module, kStringLevelNote, note, 128);
      WCHAR label[kUiFullLabelChars] = {};
      if (UiDspComItemLabel(page, label, itemId, static_cast<LONG>(row->labelStringId),
                            static_cast<LONG>(kUiStringLabelEnd), note))
        SetWindowTextW(ControlOf(context, row->controlId), label);
    }
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

// Maps a swatch control to the item of its switch, with 0 for a control that is no swatch. Control
// 5250 lies 6 above the first swatch, so k is 2 and the item 1332; 5251 leaves a remainder and
// gives 0. The lower bound is tested first because the subtraction is unsigned and would wrap.
WORD UiDspPboSwitchItemOf(DWORD controlId) {
  if (controlId < kFirstSwatch || (controlId - kFirstSwatch) % 3 != 0) return 0;
  const DWORD k = (controlId - kFirstSwatch) / 3;
  return k <= 8 ? static_cast<WORD>(kFirstSlotFlag + k) : 0;
}

void UiDspPboPaintSwatch(UINT message, HWND page, const UiCtrlRow* row, COLORREF colour) {
  if (page == nullptr || row == nullptr) return;
  HWND control = GetDlgItem(page, static_cast<int>(row->controlId));
  if (control == nullptr) return;
  PAINTSTRUCT paint{};
  if (message == WM_PAINT) BeginPaint(page, &paint);
  RECT area{};
  GetClientRect(control, &area);
  // One pixel stays free on each side so that the fill does not cover the control's edge: a client
  // area of 40 by 20 is filled on 38 by 18.
  area.left += 1;
  area.top += 1;
  area.right -= 1;
  area.bottom -= 1;
  HDC dc = GetDC(control);
  HBRUSH brush = CreateSolidBrush(colour);
  if (dc != nullptr && brush != nullptr) FillRect(dc, &area, brush);
  // The brush and the device context are given back separately, each only if it was obtained,
  // because one may fail without the other.
  if (brush != nullptr) DeleteObject(brush);
  if (dc != nullptr) ReleaseDC(control, dc);
  // The control is invalidated only outside WM_PAINT, since doing it while painting would keep
  // asking for the next paint.
  if (message == WM_PAINT) EndPaint(page, &paint);
  // A display that shows the control draws it again with the new colour.
  if (message != WM_PAINT) InvalidateRect(control, nullptr, FALSE);
}

namespace {

// The colour item of a row: its number, with -1 for a colour not chosen.
bool ReadColour(const UiCtrlContext* context, const UiCtrlRow* row, LONG* colour) {
  return row->itemCount > 0 && ReadNumber(context, row->items[0].itemId, colour);
}

bool WriteColour(const UiCtrlContext* context, WORD itemId, COLORREF colour) {
  // The colour goes straight into the settings as a four-byte number, without the constraint check
  // that rows use. A caller that wants other rows to react has to ask for a recheck itself.
  ULONGLONG value = colour;
  return ItemSetValue(itemId, context->settings, context->device, kItemTypeU32, 4, &value) ==
         kItemOk;
}

COLORREF ButtonFace() { return static_cast<COLORREF>(GetSysColor(COLOR_BTNFACE)); }

}  // namespace

LONG_PTR UiDspPboSwatchHandler(UiCtrlContext* context, UINT message, WPARAM, LPARAM lParam,
                               const UiCtrlRow* row, const void*) {
  if (context == nullptr || row == nullptr) return 0;
  // The swatch is an owner-drawn static: a display that draws it asks its
  // page with WM_DRAWITEM, which paints into the given device context.
  const auto* draw =
      message == WM_DRAWITEM ? reinterpret_cast<const DRAWITEMSTRUCT*>(lParam) : nullptr;
  // One page gets WM_DRAWITEM for all its owner-drawn controls, so a request for another control
  // is passed over here.
  if (draw != nullptr && draw->CtlID != row->controlId) return 0;
  if (draw == nullptr && message != WM_PAINT && !Refreshing(message, lParam)) return 0;
  const WORD flagItem = UiDspPboSwitchItemOf(row->controlId);
  if (flagItem == 0) return 0;
  LONG on = 0, colour = 0;
  if (!ReadNumber(context, flagItem, &on) || !ReadColour(context, row, &colour)) return 0;
  // A colour not yet chosen becomes the current button face, and that is also stored. From then on
  // the item holds a real colour and no longer -1.
  if (colour == kNoColour) {
    colour = static_cast<LONG>(ButtonFace());
    WriteColour(context, row->items[0].itemId, static_cast<COLORREF>(colour));
  }
  // With the switch off or the page not editable, the swatch is painted in the button face, so it
  // seems empty. The stored colour is kept and appears again when the switch is turned on.
  const bool shown = UiCtxGetEditable(context) != 0 && on != 0;
  const COLORREF paint = shown ? static_cast<COLORREF>(colour) : ButtonFace();
  if (draw != nullptr) {
    const RECT area = {draw->rcItem.left + 1, draw->rcItem.top + 1, draw->rcItem.right - 1,
                       draw->rcItem.bottom - 1};
    HBRUSH brush = CreateSolidBrush(paint);
    if (brush != nullptr) {
      FillRect(draw->hDC, &area, brush);
      DeleteObject(brush);
    }
    // A result of 1 tells the caller that the drawing request was handled; the other painting path
    // answers 0.
    return 1;
  }
  UiDspPboPaintSwatch(message, UiCtxGetWindow(context), row, paint);
  return 0;
}

LONG_PTR UiDspPboChooseColorHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  if (message != WM_COMMAND) return RunType(context, message, wParam, lParam, row, extra);
  if (context == nullptr || row == nullptr || row->itemCount < 1) return 0;
  HWND page = UiCtxGetWindow(context);
  // The page's rows are asked first: a refused value stops the choice.
  const UiCtrlRow* rows = nullptr;
  LONG count = 0;
  if (!UiCtrTblGetTable(page, static_cast<int>(UiCtxGetPageSlot(context)), &rows, &count)) return 0;
  const LONG_PTR refused = UiMsgDispatchRows(context, UIM_QUERY, 0, 0, rows, count, 0);
  if (UiCtxGetRecheck(context) != 0) {
    WORD* changed = nullptr;
    // The list has to be copied because the next call resets the context's recheck state, and the
    // refresh still needs the items. The copy includes the closing zero: for 443, 444, 0 the count
    // n is 2 and three words are taken. If the memory is short, the refresh runs with a null list.
    if (const WORD* list = UiCtxGetChangedItems(context)) {
      int n = 0;
      while (list[n] != 0) ++n;
      changed = static_cast<WORD*>(PSMEM_ALLOC((n + 1) * sizeof(WORD)));
      if (changed != nullptr)
        for (int i = 0; i <= n; ++i) changed[i] = list[i];
    }
    UiMsgInfSetRecheck(context, 0, nullptr, nullptr);
    UiDataRefreshPage(context, changed);
    if (changed != nullptr) PSMEM_FREE(changed);
  }
  // The refusal is looked at only after the refresh, so that values changed by the query are shown
  // even when the colour dialog does not open.
  if (refused == 1) return 0;
  LONG current = 0;
  if (!ReadColour(context, row, &current)) return 0;
  const COLORREF start = current == kNoColour ? ButtonFace() : static_cast<COLORREF>(current);
  // The custom colours live only for this call.
  COLORREF custom[16];
  // The dialog needs room for sixteen custom colours. The first shows the starting colour and the
  // rest are white.
  custom[0] = start;
  for (int i = 1; i < 16; ++i) custom[i] = 0xFFFFFF;
  CHOOSECOLORW choice{};
  choice.lStructSize = sizeof choice;
  choice.hwndOwner = page;
  choice.rgbResult = start;
  choice.lpCustColors = custom;
  // CC_RGBINIT makes the dialog start on rgbResult; without it the current colour set above would
  // be ignored.
  choice.Flags = CC_FULLOPEN | CC_RGBINIT;
  // ChooseColorW returns FALSE when the user cancels, and then nothing is written and no recheck
  // is asked for.
  if (ChooseColorW(&choice) && WriteColour(context, row->items[0].itemId, choice.rgbResult)) {
    auto* changed = static_cast<WORD*>(PSMEM_ALLOC(2 * sizeof(WORD)));
    if (changed != nullptr) {
      // The list holds the one changed colour item and the closing zero that readers of such lists
      // count up to. It is handed to the context with the recheck request and is not released
      // here.
      changed[0] = row->items[0].itemId;
      changed[1] = 0;
      UiMsgInfSetRecheck(context, 1, changed, row);
    }
  }
  return 1;
}

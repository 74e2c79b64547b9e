// The custom paper size dialog (slot 24, template 5447) of the Configuration
// page: the ten custom paper slots with their width, height and user name.
// The slots live with the open dialog from WM_INITDIALOG to its end; OK
// writes the sizes as spooler forms and device settings (only for a user who
// may write them) and the names as device settings.
#include <array>
#include <cstring>
#include <iterator>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/SubsFt.h"
#include "driver/settings/changes/UiCnstIa.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/store/Pd.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComNumber.h"
#include "driver/ui/UiComText.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPagesConfig.h"
#include "platform/spooler/spooler_api.h"
#include "platform/text/wide_string.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/message_box.h"

using namespace ui_pages;

namespace {

// SizeEditHandler and SpinHandler take a row that is not the width control for the height one, so
// a further control given to either of them needs its own test there.
constexpr DWORD kSlotList = 1286;
constexpr DWORD kWidthEdit = 1010;
constexpr DWORD kWidthSpin = 1029;
constexpr DWORD kHeightEdit = 1011;
constexpr DWORD kHeightSpin = 1030;
constexpr DWORD kMillimetres = 1565;
constexpr DWORD kInches = 1566;
constexpr DWORD kNameCheck = 1014;
constexpr DWORD kNameLabel = 1274;
constexpr DWORD kNameEdit = 1204;
constexpr DWORD kDefaultsButton = 1304;
constexpr DWORD kOkButtonId = 1306;
constexpr DWORD kCancelButtonId = 1305;
constexpr DWORD kWidthRange = 1275;
constexpr DWORD kHeightRange = 1276;
constexpr DWORD kWidthUnit = 1278;
constexpr DWORD kHeightUnit = 1279;

// Slot n keeps its width in item 5407 + n, its height in 5417 + n and its name in 5427 + n, with n
// from 0 to 9. The runs lie end to end: an eleventh slot would write its width to 5417, the height
// of slot 0.
constexpr WORD kItemUnits = 4628;
constexpr WORD kItemWidth = 5407;
constexpr WORD kItemHeight = 5417;
constexpr WORD kItemName = 5427;
// A name of 14 characters and its end mark take 15 WCHARs, which are the 30 bytes handed to
// ItemSetValue. The limit of 14 is counted in ANSI bytes, so a name in double-byte characters
// reaches it sooner.
constexpr DWORD kNameBytes = 30;
constexpr int kNameMostBytes = 14;
constexpr WPARAM kSizeChars = 10;

// The margin message is a LONG because it travels in the same variable as the refusals of
// CustomPaperTestSide, where 0 means accepted.
constexpr int kStringCaption = 265;
constexpr UINT kStringWidth = 372;
constexpr UINT kStringHeight = 373;
constexpr LONG kStringMargins = 728;

// One stop, in dialog units, for each of the two tabs that CustomPaperListLine puts in a line.
constexpr int kTabStops[] = {70, 120};
constexpr int kLineChars = 128;
// Reading and freeing a paper record must name the same kind.
constexpr unsigned kPaperKind = 10;

// The list each open dialog works on.
ConfigDialogStates<CustomPaperList>& OpenLists() {
  // Made on first use and shared by the open dialogs, with the window as the key. InitDialog puts
  // a list in; OK, Cancel and the end of the dialog take it out.
  static ConfigDialogStates<CustomPaperList> lists;
  return lists;
}
CustomPaperList* ListOf(HWND dialog) { return OpenLists().Of(dialog); }

HWND Item(HWND dialog, DWORD id) { return GetDlgItem(dialog, static_cast<int>(id)); }

// ItemGetValue answers 0 on success. On failure the number is left as the caller set it, so
// callers give it a default first.
bool ReadNumberItem(void* settings, void* device, WORD item, LONG* number) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(item, settings, device, &type, &size, &value) != 0) return false;
  *number = DdmValueToInt(type, &value);
  return true;
}
// The first read serves to learn the type and size of the item; the value read is dropped. The
// number is then converted to that same type, so the item keeps its form.
bool WriteNumberItem(void* settings, void* device, WORD item, LONG number) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(item, settings, device, &type, &size, &value) != 0) return false;
  ULONGLONG next = 0;
  DdmIntToValue(type, &next, number);
  return ItemSetValue(item, settings, device, type, size, &next) == 0;
}
// The output is emptied before the read, so a failed read or a null text leaves an empty name. The
// count includes the end mark, and a longer text is cut to fit.
bool ReadNameItem(void* settings, void* device, WORD item, WCHAR* out, int chars) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  out[0] = 0;
  if (ItemGetValue(item, settings, device, &type, &size, &value) != 0) return false;
  const WCHAR* text = nullptr;
  // For a text item the value holds a pointer to the characters, not the characters themselves;
  // its bytes are copied out as a pointer.
  std::memcpy(&text, &value, sizeof text);
  if (text != nullptr) lstrcpynW(out, text, chars);
  return true;
}
// Mirrors ReadNameItem: the address of the pointer is passed, not the text. The size given is the
// fixed kNameBytes, not the size just read.
bool WriteNameItem(void* settings, void* device, WORD item, const WCHAR* name) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(item, settings, device, &type, &size, &value) != 0) return false;
  const WCHAR* text = name;
  return ItemSetValue(item, settings, device, type, kNameBytes, &text) == 0;
}

// The unit of the edits: inches when item 4628 is 1.
WORD ReadUnit(void* settings, void* device) {
  // Starting at 0 makes a failed read count as millimetres, like any value other than 1.
  LONG units = 0;
  return ReadNumberItem(settings, device, kItemUnits, &units) && units == 1 ? 1 : 0;
}

// The limits as the edits show them.
CustomPaperLimits ShownLimits(const CustomPaperList& list) {
  // The limits are kept in tenths of a millimetre. In inches they become hundredths: 2970 gives
  // 2970 * 1000 / 254 = 11692, plus 5 is 11697, and a tenth of that is 1169, shown as 11.69. Typed
  // values are compared on this scale.
  const int unit = list.unit;
  return CustomPaperLimits{CustomPaperShownValue(list.limits.minWidth, unit),
                           CustomPaperShownValue(list.limits.minHeight, unit),
                           CustomPaperShownValue(list.limits.maxWidth, unit),
                           CustomPaperShownValue(list.limits.maxHeight, unit)};
}

// Without a selection the list box answers LB_ERR, which is negative; slot 0 then stands in, so
// the result is a valid index into the slots.
LONG SelectedSlot(HWND dialog) {
  const LRESULT line = SendMessageW(Item(dialog, kSlotList), LB_GETCURSEL, 0, 0);
  return line >= 0 && line < kCustomPaperSlots ? static_cast<LONG>(line) : 0;
}

void ShowSize(HWND dialog, DWORD edit, LONG tenths, int unit) {
  WCHAR text[16] = {};
  CustomPaperFormatSize(CustomPaperShownValue(tenths, unit), text, unit);
  SetWindowTextW(Item(dialog, edit), text);
}

// Rewrites the list from the slots, keeping its top line and selection.
void FillList(HWND dialog, const CustomPaperList& list) {
  // LB_RESETCONTENT drops both the top line and the selection, so they must be read before it.
  HWND box = Item(dialog, kSlotList);
  const LRESULT top = SendMessageW(box, LB_GETTOPINDEX, 0, 0);
  const LRESULT selected = SendMessageW(box, LB_GETCURSEL, 0, 0);
  SendMessageW(box, LB_RESETCONTENT, 0, 0);
  SendMessageW(box, LB_SETTABSTOPS, std::size(kTabStops),
               reinterpret_cast<LPARAM>(const_cast<int*>(kTabStops)));
  for (const CustomPaperSlot& slot : list.slots) {
    WCHAR line[kLineChars] = {};
    CustomPaperListLine(slot.displayName, slot.width, slot.height, slot.userName, line, kLineChars);
    SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  // With nothing selected before, as on the first fill, the first line is taken. Selecting by
  // message raises no LBN_SELCHANGE, so a caller that moves to another slot must call ShowSlot
  // itself. The top line is set last because LB_SETCURSEL may scroll the list.
  SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(selected >= 0 ? selected : 0), 0);
  if (top > 0) SendMessageW(box, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
}

// The range texts and unit labels of the current unit.
void ShowRanges(HWND dialog, const CustomPaperList& list) {
  HINSTANCE module = UiGetResourceModule();
  const CustomPaperLimits shown = ShownLimits(list);
  // Must agree with CustomPaperFormatSize, which writes two decimals for inches and one for
  // millimetres.
  const int decimals = list.unit == 1 ? 2 : 1;
  const std::pair<DWORD, std::pair<LONG, LONG>> ranges[] = {
      {kWidthRange, {shown.minWidth, shown.maxWidth}},
      {kHeightRange, {shown.minHeight, shown.maxHeight}}};
  for (const auto& [control, range] : ranges) {
    WCHAR* text = nullptr;
    // On success the text belongs to this function, which frees it once the control has its copy.
    // On failure the control keeps its old text.
    if (UiComFormatRange(module, range.first, range.second, decimals, list.unit == 1, &text)) {
      SetWindowTextW(Item(dialog, control), text);
      PSMEM_FREE(text);
    }
  }
  // The array is passed without a count; the 0 closes it.
  const int units[] = {static_cast<int>(kWidthUnit), static_cast<int>(kHeightUnit), 0};
  UiComSetUnitLabels(dialog, list.unit == 1, units);
}

// The selected slot's sizes, its name state and the unit buttons.
void ShowSlot(HWND dialog, const CustomPaperList& list) {
  // The slot shown is the one selected in the list, so the selection must be set before this runs.
  const CustomPaperSlot& slot = list.slots[static_cast<std::size_t>(SelectedSlot(dialog))];
  ShowSize(dialog, kWidthEdit, slot.width, list.unit);
  ShowSize(dialog, kHeightEdit, slot.height, list.unit);
  // The check box has no stored state of its own: a slot counts as named when its name is not
  // empty.
  const bool named = slot.userName[0] != 0;
  CheckDlgButton(dialog, static_cast<int>(kNameCheck), named ? BST_CHECKED : BST_UNCHECKED);
  // An edit reports EN_CHANGE for a text set by the program too, and NameEditHandler then stores
  // that text in the selected slot. This does no harm here because the text is that slot's own
  // name.
  SetWindowTextW(Item(dialog, kNameEdit), slot.userName);
  const BOOL enable = named && list.mayWriteNames ? TRUE : FALSE;
  EnableWindow(Item(dialog, kNameLabel), enable);
  EnableWindow(Item(dialog, kNameEdit), enable);
  EnableWindow(Item(dialog, kNameCheck), list.mayWriteNames ? TRUE : FALSE);
  // CheckRadioButton clears the whole id range between its two ends, so the ids of the two unit
  // buttons must stay neighbours (1565 and 1566).
  CheckRadioButton(dialog, static_cast<int>(kMillimetres), static_cast<int>(kInches),
                   static_cast<int>(list.unit == 1 ? kInches : kMillimetres));
}

// FillList goes first because it settles the selection that ShowSlot reads.
void ShowAll(HWND dialog, const CustomPaperList& list) {
  FillList(dialog, list);
  ShowRanges(dialog, list);
  ShowSlot(dialog, list);
}

// A size message: caption 265, a warning icon.
void SizeMessage(HWND dialog, LONG message, int side, const CustomPaperList& list) {
  // The range message is built from three inserts: the name of the side and its two limits in the
  // unit of the edits. Other messages are fixed strings, passed by their id.
  WCHAR* text = nullptr;
  if (message == kCustomPaperRangeMessage) {
    const CustomPaperLimits shown = ShownLimits(list);
    WCHAR what[64] = {}, low[16] = {}, high[16] = {};
    HINSTANCE module = UiGetResourceModule();
    if (module == nullptr ||
        LoadStringW(module, side == 0 ? kStringWidth : kStringHeight, what, 64) <= 0)
      return;
    CustomPaperFormatSize(side == 0 ? shown.minWidth : shown.minHeight, low, list.unit);
    CustomPaperFormatSize(side == 0 ? shown.maxWidth : shown.maxHeight, high, list.unit);
    if (!UiComLoadFormat(&text, 0, static_cast<UINT>(message), {what, low, high})) return;
    UiComMessageBox(dialog, kStringCaption, nullptr, MB_OK | MB_ICONWARNING, kUiGivenText, text);
    PSMEM_FREE(text);
    return;
  }
  UiComMessageBox(dialog, kStringCaption, nullptr, MB_OK | MB_ICONWARNING,
                  static_cast<int>(message), nullptr);
}

// The margin check of a new size of a slot's paper: 1 when the stored
// margins leave room on it.
bool MarginsLeaveRoom(HWND dialog, const CustomPaperSlot& slot, int side, LONG tenths) {
  // Without the sheet's parameters the margins cannot be checked, and the size is refused.
  UiSheetParam* param = UiGetSheetParam(dialog);
  if (param == nullptr) return false;
  const CnstContext ctx{param->document.instance, param->working.settings, param->working.device};
  return UiCnstIaApplyMargins(param->document.printer, &ctx, nullptr, slot.paperId, side, tenths,
                              true) == 1;
}

}  // namespace

// Tests the text of one edit and keeps it in the selected slot: 1 when it stands, 0 when it was
// refused. A text equal to the kept size passes before the range, order and margin tests. In
// inches, a kept 2100 shows as 2100 * 1000 / 254 = 8267, plus 5, over 10 = 827; the text "8.27"
// parses to 827 too, so 2100 stays untouched.
int CustomPaperTestEntry(HWND dialog, int side) {
  CustomPaperList* list = ListOf(dialog);
  if (list == nullptr) return 0;
  CustomPaperSlot& slot = list->slots[static_cast<std::size_t>(SelectedSlot(dialog))];
  const DWORD edit = side == 0 ? kWidthEdit : kHeightEdit;
  WCHAR text[32] = {};
  GetWindowTextW(Item(dialog, edit), text, 32);
  const LONG shown = CustomPaperParseSize(text, list->unit);
  // A reference into the slot: the assignment near the end of the function is what stores the new
  // size.
  WORD& kept = side == 0 ? slot.width : slot.height;
  // A text that still reads as the kept size is not stored again: converted
  // back from inches it could come out a tenth away from it. It is shown
  // formatted, as a stored size is ("297" becomes "297.0").
  if (shown >= 0 && shown == CustomPaperShownValue(kept, list->unit)) {
    ShowSize(dialog, edit, kept, list->unit);
    return 1;
  }
  // The opposite side is brought to the shown unit as well, since the test compares the two sides
  // directly.
  const LONG other = CustomPaperShownValue(side == 0 ? slot.height : slot.width, list->unit);
  // The parser answers -1 for a text that is no size, and this gets the same message as a size out
  // of range.
  LONG message = shown < 0 ? kCustomPaperRangeMessage
                           : CustomPaperTestSide(ShownLimits(*list), side, shown, other);
  LONG tenths = 0;
  if (message == 0) {
    // These limits are in tenths of a millimetre, because the converted value is clamped to them.
    // A minimum of 900 shows as 3.54 inches, but 354 hundredths of an inch are only 899.16 tenths;
    // without the clamp, typing the shown minimum could store a size below it.
    const LONG low = side == 0 ? list->limits.minWidth : list->limits.minHeight;
    const LONG high = side == 0 ? list->limits.maxWidth : list->limits.maxHeight;
    tenths = CustomPaperStoredValue(shown, list->unit, low, high);
    if (!MarginsLeaveRoom(dialog, slot, side, tenths)) message = kStringMargins;
  }
  if (message != 0) {
    SizeMessage(dialog, message, side, *list);
    // Lets the next EN_KILLFOCUS pass once without a test; SizeEditHandler clears the flag again.
    list->messageShown = 1;
    // The refused text is replaced by the kept size, so the edit and the slot agree again before
    // the focus returns.
    ShowSize(dialog, edit, kept, list->unit);
    SetFocus(Item(dialog, edit));
    return 0;
  }
  kept = static_cast<WORD>(tenths);
  ShowSize(dialog, edit, tenths, list->unit);
  FillList(dialog, *list);
  return 1;
}

// Fills a list from the paper records, the settings and the spooler forms. It answers 0 only when
// the document, its instance or the list is missing; a form or item that cannot be read leaves the
// default size or an empty name.
int CustomPaperLoadSlots(UiDocument* document, void* settings, void* device,
                         CustomPaperList* list) {
  if (document == nullptr || document->instance == nullptr || list == nullptr) return 0;
  *list = CustomPaperList{};
  DddInstance* ddd = document->instance;
  int taken = 0;
  // Ordinals start at 1 and the loop ends at the first one without a record. Should the WORD wrap
  // from 65535 to 0, the condition ends it.
  for (WORD n = 1; n != 0; ++n) {
    DddRecord* record = nullptr;
    if (DAccessReadRecordByOrdinal(TRUE, ddd->model, ddd->common, kPaperKind, n, &record) != 0 ||
        record == nullptr)
      break;
    // Sizes and key are copied out first, since the record is freed before they are compared.
    DddPair first{}, second{};
    DAccessPaperGetSize(record, &first);
    DAccessPaperGetAltSize(record, &second);
    const WORD id = record->head.key;
    DAccessFreeRecord(reinterpret_cast<void**>(&record), kPaperKind);
    // A paper allows custom sizes when its two size pairs differ in both.
    if (first.a == second.a || first.b == second.b) continue;
    // Slots take the matching papers in record order until they are full. The limits are one set
    // for the whole list, taken from the last matching paper: its first pair as the minimum, its
    // second as the maximum.
    if (taken < kCustomPaperSlots) list->slots[static_cast<std::size_t>(taken++)].paperId = id;
    list->limits = CustomPaperLimits{first.a, first.b, second.a, second.b};
  }
  // A slot without a paper record of its own is checked as its custom paper.
  for (int n = taken; n < kCustomPaperSlots; ++n)
    list->slots[static_cast<std::size_t>(n)].paperId =
        static_cast<WORD>(LibCustomPaperIdFromIndex(n));
  // Two separate rights are noted: one opens the size controls, the other the name controls.
  list->unit = ReadUnit(settings, device);
  list->mayWriteForms = UiComHasAdminRights() ? 1 : 0;
  list->mayWriteNames = SubsFtIsAdministrator() ? 1 : 0;
  for (int n = 0; n < kCustomPaperSlots; ++n) {
    CustomPaperSlot& slot = list->slots[static_cast<std::size_t>(n)];
    WCHAR formName[kCustomPaperNameChars] = {};
    // The defaults are set first and stay when the spooler has no form for the slot.
    slot.width = kCustomPaperDefaultWidth;
    slot.height = kCustomPaperDefaultHeight;
    // The spooler puts the form's name behind the structure in the same buffer, hence the 256
    // spare bytes. If they are too few, GetFormW fails and the default size stays.
    alignas(FORM_INFO_1W) BYTE form[sizeof(FORM_INFO_1W) + 256] = {};
    DWORD needed = 0;
    if (LibFormatCustomPaperName(n, formName, kCustomPaperNameChars) &&
        GetFormW(document->printer, formName, 1, form, sizeof form, &needed)) {
      const auto* info = reinterpret_cast<const FORM_INFO_1W*>(form);
      // Form sizes are in thousandths of a millimetre, slots in tenths: 210000 becomes 2100.
      // CustomPaperWriteForms multiplies by the same 100.
      slot.width = static_cast<WORD>(info->Size.cx / 100);
      slot.height = static_cast<WORD>(info->Size.cy / 100);
    }
    LibLoadCustomPaperName(n, slot.displayName, kCustomPaperNameChars);
    ReadNameItem(settings, device, static_cast<WORD>(kItemName + n), slot.userName,
                 kCustomPaperNameChars);
  }
  return 1;
}

namespace {

// The printer opened again by its name for writing; null when it cannot be.
HANDLE OpenForWriting(HANDLE printer) {
  // The first call has no buffer and is meant to fail; it only tells the size needed.
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  auto* info = static_cast<BYTE*>(PSMEM_ALLOC(needed));
  if (info == nullptr) return nullptr;
  HANDLE opened = nullptr;
  if (GetPrinterW(printer, 2, info, needed, &needed)) {
    // Full access is asked for, so a user without that right gets null and the callers write
    // nothing. The name lies inside the info block, which may be freed only after OpenPrinterW has
    // returned. The caller closes the handle.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(reinterpret_cast<PRINTER_INFO_2W*>(info)->pPrinterName, &opened, &access))
      opened = nullptr;
  }
  PSMEM_FREE(info);
  return opened;
}

// A device block of the printer, set by `each` for every slot in it and in
// the working settings, then stored as the printer's shared block.
template <typename Each>
int WriteDeviceBlock(UiDocument* document, HANDLE printer, void* settings, void* device,
                     Each each) {
  // For each slot `each` runs twice: on the working settings, then on the block with null
  // settings. The first failure ends the loop and the block is dropped unwritten, so the printer
  // gets the values of every slot or none; the working settings keep what was set up to then.
  auto* block = static_cast<BYTE*>(PSMEM_ALLOC(kDeviceSettingsBlockSize));
  if (block == nullptr) return 0;
  int done = PdBuildDeviceBlock(printer, block, document->instance);
  for (int n = 0; done && n < kCustomPaperSlots; ++n) {
    if (!each(n, settings, device) || !each(n, nullptr, block)) done = 0;
  }
  if (done) done = PdWriteSharedDeviceBlock(printer, block, document->editable != 0 ? 1 : 0);
  PSMEM_FREE(block);
  return done;
}

}  // namespace

// Sets the forms slot by slot, stopping at the first failure, and stores the sizes as device
// settings only when all forms went through. Forms set before a failure stay in the spooler.
int CustomPaperWriteForms(UiDocument* document, void* settings, void* device,
                          const CustomPaperList* list) {
  if (document == nullptr || list == nullptr || !list->mayWriteForms) return 0;
  HANDLE printer = OpenForWriting(document->printer);
  if (printer == nullptr) return 0;
  int done = 1;
  for (int n = 0; done && n < kCustomPaperSlots; ++n) {
    const CustomPaperSlot& slot = list->slots[static_cast<std::size_t>(n)];
    WCHAR name[32] = {};
    FORM_INFO_1W form{};
    // Flags 0 is FORM_USER, a form defined by a user and not built in.
    form.Flags = 0;
    form.pName = name;
    form.Size = SIZEL{static_cast<LONG>(slot.width) * 100, static_cast<LONG>(slot.height) * 100};
    // The whole sheet is given as printable; the margins are not part of the form.
    form.ImageableArea = RECTL{0, 0, form.Size.cx, form.Size.cy};
    // The order matters: form.pName points to `name`, which must be filled before SetFormW reads
    // it, and GetLastError must come straight after the failed call. An error other than the
    // unknown form name does not lead to AddFormW.
    if (!LibFormatCustomPaperName(n, name, 32) ||
        (!SetFormW(printer, name, 1, reinterpret_cast<const BYTE*>(&form)) &&
         // A slot whose form was never added gets it now.
         (GetLastError() != ERROR_INVALID_FORM_NAME ||
          !AddFormW(printer, 1, reinterpret_cast<const BYTE*>(&form)))))
      done = 0;
  }
  if (done) {
    done = WriteDeviceBlock(document, printer, settings, device, [list](int n, void* s, void* d) {
      const CustomPaperSlot& slot = list->slots[static_cast<std::size_t>(n)];
      return WriteNumberItem(s, d, static_cast<WORD>(kItemWidth + n), slot.width) &&
             WriteNumberItem(s, d, static_cast<WORD>(kItemHeight + n), slot.height);
    });
  }
  ClosePrinter(printer);
  return done;
}

// Independent of the forms: it opens the printer itself. Empty names are written too, so a name
// the user took away is cleared in the stored settings.
int CustomPaperWriteNames(UiDocument* document, void* settings, void* device,
                          const CustomPaperList* list) {
  if (document == nullptr || list == nullptr) return 0;
  HANDLE printer = OpenForWriting(document->printer);
  if (printer == nullptr) return 0;
  const int done =
      WriteDeviceBlock(document, printer, settings, device, [list](int n, void* s, void* d) {
        return WriteNameItem(s, d, static_cast<WORD>(kItemName + n),
                             list->slots[static_cast<std::size_t>(n)].userName);
      });
  ClosePrinter(printer);
  return done;
}

const CustomPaperList* CustomPaperListOf(HWND dialog) { return ListOf(dialog); }

namespace {

// Answers 0 without keeping a list when the sheet's parameters are missing or the slots cannot be
// loaded.
LONG_PTR InitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                    const UiMsgPage* pageInfo, UiMsgRows* rows) {
  auto* param = reinterpret_cast<UiSheetParam*>(lParam);
  if (param == nullptr) return 0;
  SetWindowLongPtrW(page, DWLP_USER, lParam);
  CustomPaperList list{};
  if (!CustomPaperLoadSlots(&param->document, param->working.settings, param->working.device,
                            &list))
    return 0;
  // The row handlers find the list by its window, so it is kept before the controls are filled and
  // can send notifications.
  OpenLists().Keep(page, list);
  ShowRanges(page, list);
  const LONG_PTR answer = UiMsgOnInitSubSheet(page, message, wParam, lParam, pageInfo, rows);
  SendMessageW(Item(page, kSlotList), LB_SETCURSEL, 0, 0);
  // Ten characters hold the longest size the parser takes without leading zeros, "100000.00",
  // which has nine.
  for (DWORD edit : {kWidthEdit, kHeightEdit})
    SendMessageW(Item(page, edit), EM_LIMITTEXT, kSizeChars, 0);
  // This limit counts characters, not bytes; NameEditHandler checks the bytes.
  SendMessageW(Item(page, kNameEdit), EM_LIMITTEXT, kNameMostBytes, 0);
  // The spins count from 100 down to 0: their up arrow lowers the position,
  // which steps the size up (see SpinHandler).
  for (DWORD spin : {kWidthSpin, kHeightSpin}) {
    SendMessageW(Item(page, spin), UDM_SETRANGE32, 100, 0);
    SendMessageW(Item(page, spin), UDM_SETPOS32, 0, 0);
  }
  ShowAll(page, list);
  // Only the size controls are closed. The slot list and the unit buttons still work, so the sizes
  // can be looked at in either unit.
  if (!list.mayWriteForms) {
    for (DWORD id : {kWidthEdit, kWidthSpin, kWidthRange, kWidthUnit, kHeightEdit, kHeightSpin,
                     kHeightRange, kHeightUnit})
      EnableWindow(Item(page, id), FALSE);
  }
  return answer;
}

LONG_PTR Command(HWND page, UINT message, WPARAM wParam, LPARAM lParam, const UiMsgPage* pageInfo,
                 UiMsgRows* rows) {
  // Esc sends IDCANCEL, which is not the id of the dialog's own Cancel button (1305), so
  // CancelHandler does not cover it and the list is dropped here.
  if (LOWORD(wParam) == IDCANCEL) OpenLists().Forget(page);
  return UiMsgOnControl(page, message, wParam, lParam, pageInfo, rows);
}

void Forget(HWND dialog) { OpenLists().Forget(dialog); }

}  // namespace

// The shared procedure does the common work for slot 24; the three functions passed to it fill the
// dialog, see its commands and drop its list.
INT_PTR CustomPaperDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ConfigSubDialogProc(window, message, wParam, lParam, 24, InitDialog, Command, Forget);
}

namespace {

// ------------------------------------------------------------- row handlers

// The open dialog's list for a WM_COMMAND of notification `code`; null for
// any other message or a dialog without a list.
CustomPaperList* ListForCommand(UiCtrlContext* context, UINT message, WPARAM wParam, WORD code,
                                HWND* dialog) {
  // The notification code is in the high word of wParam. `dialog` is written only once message and
  // code match, so callers use it only after a list came back.
  if (context == nullptr || message != WM_COMMAND || HIWORD(wParam) != code) return nullptr;
  *dialog = UiCtxGetWindow(context);
  return ListOf(*dialog);
}

// Nothing has to be saved when the slot changes: a size is stored when its edit loses the focus, a
// name while it is typed.
LONG_PTR SlotListHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM,
                         const UiCtrlRow*, const void*) {
  HWND dialog = nullptr;
  if (const CustomPaperList* list =
          ListForCommand(context, message, wParam, LBN_SELCHANGE, &dialog))
    ShowSlot(dialog, *list);
  return 0;
}

LONG_PTR SizeEditHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM,
                         const UiCtrlRow* row, const void*) {
  HWND dialog = nullptr;
  CustomPaperList* list = ListForCommand(context, message, wParam, EN_KILLFOCUS, &dialog);
  if (list == nullptr || row == nullptr) return 0;
  // The focus leaves the edit for the message just shown: no second test.
  if (list->messageShown) {
    list->messageShown = 0;
    return 0;
  }
  CustomPaperTestEntry(dialog, row->controlId == kWidthEdit ? 0 : 1);
  return 0;
}

// While the arrow is held, each step changes the slot and its edit; the list line catches up at
// SB_ENDSCROLL.
LONG_PTR SpinHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM,
                     const UiCtrlRow* row, const void*) {
  if (context == nullptr || row == nullptr || message != WM_VSCROLL) return 0;
  HWND dialog = UiCtxGetWindow(context);
  CustomPaperList* list = ListOf(dialog);
  if (list == nullptr) return 0;
  if (LOWORD(wParam) == SB_ENDSCROLL) {
    FillList(dialog, *list);
    return 0;
  }
  if (LOWORD(wParam) != SB_THUMBPOSITION) return 0;
  const int side = row->controlId == kWidthSpin ? 0 : 1;
  WORD& last = side == 0 ? list->widthSpin : list->heightSpin;
  const WORD position = HIWORD(wParam);
  // The position only tells the direction. From 0, the down arrow gives 1, then 2: not below the
  // last one, so -1. Going back up, 1 is below 2, so +1. At the top end the position stays 0 and
  // still means up, hence the test for 0; at 100 it stays 100 and still means down.
  const LONG step = position != 0 && position >= last ? -1 : 1;
  last = position;
  CustomPaperSlot& slot = list->slots[static_cast<std::size_t>(SelectedSlot(dialog))];
  LONG next = 0;
  // The step starts from the stored size, not from the text in the edit. `next` is set only when
  // the answer is 0, so the margin check comes after that test.
  const LONG refusal =
      CustomPaperSpinStep(list->limits, side, list->unit, side == 0 ? slot.width : slot.height,
                          side == 0 ? slot.height : slot.width, step, &next);
  if (refusal == 0 && !MarginsLeaveRoom(dialog, slot, side, next)) {
    SizeMessage(dialog, kStringMargins, side, *list);
    return 0;
  }
  if (refusal != 0) {
    SizeMessage(dialog, refusal, side, *list);
    list->messageShown = list->messageShown ? 0 : 1;
    return 0;
  }
  (side == 0 ? slot.width : slot.height) = static_cast<WORD>(next);
  ShowSize(dialog, side == 0 ? kWidthEdit : kHeightEdit, next, list->unit);
  return 0;
}

LONG_PTR UnitHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM,
                     const UiCtrlRow* row, const void*) {
  HWND dialog = nullptr;
  CustomPaperList* list = ListForCommand(context, message, wParam, BN_CLICKED, &dialog);
  if (list == nullptr || row == nullptr) return 0;
  // The choice changes the list of this dialog only; item 4628 is not written. Sizes stay in
  // tenths of a millimetre, and the list lines, being in millimetres, need no refill.
  list->unit = row->controlId == kInches ? 1 : 0;
  ShowRanges(dialog, *list);
  ShowSlot(dialog, *list);
  return 0;
}

LONG_PTR NameCheckHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM,
                          const UiCtrlRow*, const void*) {
  HWND dialog = nullptr;
  CustomPaperList* list = ListForCommand(context, message, wParam, BN_CLICKED, &dialog);
  if (list == nullptr) return 0;
  const bool checked = IsDlgButtonChecked(dialog, static_cast<int>(kNameCheck)) == BST_CHECKED;
  // Clearing the check erases the name at once, and checking it again does not bring it back. A
  // slot that is checked but left without a name shows unchecked the next time it is selected.
  if (!checked) {
    list->slots[static_cast<std::size_t>(SelectedSlot(dialog))].userName[0] = 0;
    SetWindowTextW(Item(dialog, kNameEdit), u"");
    FillList(dialog, *list);
  }
  const BOOL enable = checked && list->mayWriteNames ? TRUE : FALSE;
  EnableWindow(Item(dialog, kNameLabel), enable);
  EnableWindow(Item(dialog, kNameEdit), enable);
  return 0;
}

LONG_PTR NameEditHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM,
                         const UiCtrlRow*, const void*) {
  HWND dialog = nullptr;
  CustomPaperList* list = ListForCommand(context, message, wParam, EN_CHANGE, &dialog);
  if (list == nullptr) return 0;
  CustomPaperSlot& slot = list->slots[static_cast<std::size_t>(SelectedSlot(dialog))];
  // Room for eight characters more than a slot's name, so that a text too long is measured before
  // it is cut.
  WCHAR text[kCustomPaperNameChars + 8] = {};
  GetWindowTextW(Item(dialog, kNameEdit), text, static_cast<int>(std::size(text)));
  // Eight double-byte characters pass the edit's limit of 14 characters but make 16 bytes; such a
  // text is replaced by the name kept so far. A negative length is treated the same way.
  const int bytes = UiComAnsiLength(text);
  if (bytes >= 0 && bytes <= kNameMostBytes) {
    lstrcpynW(slot.userName, text, kCustomPaperNameChars);
    FillList(dialog, *list);
  } else {
    SetWindowTextW(Item(dialog, kNameEdit), slot.userName);
  }
  return 0;
}

LONG_PTR DefaultsHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM,
                         const UiCtrlRow*, const void*) {
  HWND dialog = nullptr;
  CustomPaperList* list = ListForCommand(context, message, wParam, BN_CLICKED, &dialog);
  if (list == nullptr) return 0;
  SetFocus(Item(dialog, kDefaultsButton));
  // The remembered positions must return to 0 together with the spins themselves, or the next
  // click could be read in the wrong direction.
  list->widthSpin = list->heightSpin = 0;
  list->messageShown = 0;
  list->unit = ReadUnit(context->settings, context->device);
  // Without the right to write forms the sizes stay as loaded. The user names are left alone in
  // both cases.
  if (list->mayWriteForms) {
    for (int n = 0; n < kCustomPaperSlots; ++n) {
      CustomPaperSlot& slot = list->slots[static_cast<std::size_t>(n)];
      slot.width = kCustomPaperDefaultWidth;
      slot.height = kCustomPaperDefaultHeight;
      LibLoadCustomPaperName(n, slot.displayName, kCustomPaperNameChars);
    }
  }
  // Selected before ShowAll, because FillList restores the selection it finds.
  SendMessageW(Item(dialog, kSlotList), LB_SETCURSEL, 0, 0);
  ShowAll(dialog, *list);
  for (DWORD spin : {kWidthSpin, kHeightSpin}) SendMessageW(Item(dialog, spin), UDM_SETPOS32, 0, 0);
  return 0;
}

LONG_PTR OkHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                   const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || message != WM_COMMAND) return 0;
  HWND dialog = UiCtxGetWindow(context);
  CustomPaperList* list = ListOf(dialog);
  UiSheetParam* param = UiGetSheetParam(dialog);
  if (list == nullptr || param == nullptr)
    return RunType(context, message, wParam, lParam, row, extra);
  // Enter can press OK while a size edit still has the focus, so its text has not been tested yet.
  // If it is refused, the handler returns before RunType and the dialog stays open.
  HWND focus = GetFocus();
  for (const auto& [edit, side] : {std::pair{kWidthEdit, 0}, std::pair{kHeightEdit, 1}}) {
    if (focus == Item(dialog, edit) && !CustomPaperTestEntry(dialog, side)) return 0;
  }
  // A printer that cannot be opened ends the writing; the dialog closes.
  CustomPaperWriteForms(&param->document, context->settings, context->device, list);
  // The names are tried even when writing the forms failed.
  CustomPaperWriteNames(&param->document, context->settings, context->device, list);
  // `list` points into the kept lists and must not be used after this.
  OpenLists().Forget(dialog);
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR CancelHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                       const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || message != WM_COMMAND) return 0;
  // Changes to the slots live in the list until OK writes them, so dropping it discards them.
  OpenLists().Forget(UiCtxGetWindow(context));
  return RunType(context, message, wParam, lParam, row, extra);
}

// For the row of the name label, which has nothing to handle.
LONG_PTR Inert(UiCtrlContext*, UINT, WPARAM, LPARAM, const UiCtrlRow*, const void*) { return 0; }

// These reach OkHandler and CancelHandler as `extra` through their rows, and go on to RunType.
constexpr UiButtonSpec kOkButton = {kUiButtonOk, nullptr};
constexpr UiButtonSpec kCancelButton = {kUiButtonCancel, nullptr};

}  // namespace

// Steps one side of a paper; value, other and next are in tenths of a millimetre, while the step
// counts in the shown unit. In millimetres 2100 goes to 2101. In inches 2100 shows as 827, the
// step makes it 828, and that is converted back: 2103.12 before it becomes a whole number.
LONG CustomPaperSpinStep(const CustomPaperLimits& limits, int side, int unit, LONG value,
                         LONG other, LONG step, LONG* next) {
  if (next == nullptr) return kCustomPaperRangeMessage;
  // One unit of the shown values: 0.1 mm, or 0.01 inch in tenths of a mm.
  const LONG shown = CustomPaperShownValue(value, unit) + step;
  LONG v = unit == 1 ? UiComInchToMetric(shown) : shown;
  // An opposite side outside its own limits is left out of the comparison, so it cannot block the
  // step.
  const bool otherValid = side == 0 ? other >= limits.minHeight && other <= limits.maxHeight
                                    : other >= limits.minWidth && other <= limits.maxWidth;
  // A width past the maximum is pulled back to it, or to the height if that is less, and passes
  // without a message. With a maximum of 3000 and a height of 2900, 3001 becomes 2900, while 2901
  // is refused as wider than high.
  if (side == 0) {
    if (v < limits.minWidth) v = limits.minWidth;
    if (v > limits.maxWidth) v = otherValid && other < limits.maxWidth ? other : limits.maxWidth;
    if (otherValid && v > other) return kCustomPaperWiderMessage;
  } else {
    // The mirror case: a height under the minimum rises to it, or to the width if that is greater.
    // With a minimum of 1480 and a width of 1600, 1479 becomes 1600.
    if (v < limits.minHeight) v = otherValid && other > limits.minHeight ? other : limits.minHeight;
    if (v > limits.maxHeight) v = limits.maxHeight;
    if (otherValid && v < other) return kCustomPaperLowerMessage;
  }
  *next = v;
  return 0;
}

// Ties each control to its handler. Width and height share handlers, as do the two unit buttons;
// the handler tells them apart by the row's control id. The range texts and unit labels have no
// row, since ShowRanges fills them.
const UiCtrlRow kUiCustomPaperRows[] = {
    LabelRow(kSlotList, 0, nullptr, UICT_LIST_BOX, SlotListHandler, nullptr, kUiNoControl, 408),
    LabelRow(kWidthEdit, 0, nullptr, UICT_EDIT, SizeEditHandler, nullptr, kUiNoControl, 403),
    Row(kWidthSpin, 0, nullptr, UICT_SPIN, SpinHandler, nullptr),
    LabelRow(kHeightEdit, 0, nullptr, UICT_EDIT, SizeEditHandler, nullptr, kUiNoControl, 416),
    Row(kHeightSpin, 0, nullptr, UICT_SPIN, SpinHandler, nullptr),
    LabelRow(kMillimetres, 0, nullptr, UICT_RADIO_GROUP, UnitHandler, nullptr, kUiNoControl, 413),
    LabelRow(kInches, 0, nullptr, UICT_RADIO_GROUP, UnitHandler, nullptr, kUiNoControl, 404),
    LabelRow(kNameCheck, 0, nullptr, UICT_CHECK_BOX, NameCheckHandler, nullptr, kUiNoControl, 415),
    Row(kNameLabel, 0, nullptr, UICT_TEXT, Inert, nullptr),
    LabelRow(kNameEdit, 0, nullptr, UICT_EDIT, NameEditHandler, nullptr, kUiNoControl, 405),
    Row(kDefaultsButton, 0, nullptr, UICT_BUTTON, DefaultsHandler, nullptr),
    Row(kOkButtonId, 0, nullptr, UICT_BUTTON, OkHandler, &kOkButton),
    Row(kCancelButtonId, 0, nullptr, UICT_BUTTON, CancelHandler, &kCancelButton),
};
// A row added or removed must be matched in kUiCustomPaperRowCount, or the build stops here.
static_assert(std::size(kUiCustomPaperRows) == kUiCustomPaperRowCount);

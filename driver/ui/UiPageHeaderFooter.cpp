// The Header/Footer page (slot 17): the line of text printed on a job's
// pages (a free text, the date, the time and the user identification) and
// its corner and size. The composed line is shown as the user sets it up.
// When the page opens, the entry named in the settings is reconciled with
// the user's store of entries, so that the store holds it with the same
// contents.
#include <cstring>

#include "driver/settings/base/Lib.h"
#include "driver/settings/store/StampReg.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComText.h"
#include "driver/ui/UiCtText.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPages.h"
#include "platform/ui/message_box.h"

using namespace ui_pages;

namespace {

// Moves one entry between three places: the settings items, a StampEntry in memory and the store
// of named entries. At page start the settings are gathered into an entry and compared with the
// store; depending on the result and on the user's answer, either the store or the settings are
// then written. Apart from that, a refresh of the preview row reads the flags, the text and the
// user identification again and puts the composed line into its control. Nothing is kept here
// between calls: settings, device block and document are passed in or looked up from the page or
// the context.
constexpr WORD kItemName = 297;
constexpr WORD kItemNames = 298;
constexpr WORD kItemText = 299;
constexpr WORD kItemColourChoice = 300;
constexpr WORD kItemColour = 301;
constexpr WORD kItemStyle = 302;
constexpr WORD kItemPosition = 303;
constexpr WORD kItemFont = 304;
constexpr WORD kItemSwitchA = 1287;
constexpr WORD kItemSwitchB = 1288;
constexpr WORD kFlagText = 1299;
constexpr WORD kFlagDate = 1300;
constexpr WORD kFlagTime = 1301;
constexpr WORD kFlagUser = 1304;
constexpr WORD kItemUserSource = 4615;
constexpr WORD kItemUserText = 4609;
constexpr WORD kItemOtherUserText = 4638;
constexpr DWORD kLineControl = 1551;
constexpr int kCaption = 265;
constexpr int kUserChars = 256;

constexpr UiComByteRange kTextSingles[] = {{0x20, 0x7E}, {0xA1, 0xDF}, {0, 0}};
constexpr UiComPairRange kTextPairs[] = {{0x8140, 0xFCFC}, {0, 0}};
constexpr UiCharClass kTextClass = {kTextSingles, kTextPairs, nullptr, nullptr, 5135};
constexpr UiEditSpec kTextSpec = {kUiEditLiveText | kUiEditLenient, 64, &kTextClass, nullptr,
                                  kUiEditCheckKillActive | kUiEditCheckQuery};
// The row table takes the address of this pointer, not of the spec, so the pointer has to be an
// object of its own that lasts as long as the table.
constexpr const UiEditSpec* kTextEdit = &kTextSpec;

constexpr UiCtrlItemRef k303[] = {{kItemPosition, kChecked}};
constexpr UiCtrlItemRef k1299[] = {{kFlagText, kChecked}};
constexpr UiCtrlItemRef k299[] = {{kItemText, kChecked}};
constexpr UiCtrlItemRef k1300[] = {{kFlagDate, kChecked}};
constexpr UiCtrlItemRef k1301[] = {{kFlagTime, kChecked}};
constexpr UiCtrlItemRef k404[] = {{404, kChecked}};
constexpr UiCtrlItemRef k1304[] = {{kFlagUser, kChecked}};

}  // namespace

// Each LabelRow ties its control to one settings item. The preview row has no item, since its text
// is made up from several of them by UiDspStpPreviewHandler. The count asserted below has to
// change together with the rows.
const UiCtrlRow kUiHeaderFooterRows[] = {
    LabelRow(1764, 1, k303, UICT_COMBO_BOX, nullptr, &kValueList, 1763, 402),
    LabelRow(1547, 1, k1299, UICT_CHECK_BOX, nullptr, nullptr, 1547, 410),
    LabelRow(1548, 1, k299, UICT_EDIT, nullptr, &kTextEdit, 5160, 408),
    LabelRow(1549, 1, k1300, UICT_CHECK_BOX, nullptr, nullptr, 1549, 440),
    LabelRow(1550, 1, k1301, UICT_CHECK_BOX, nullptr, nullptr, 1550, 413),
    Row(kLineControl, 0, nullptr, UICT_EDIT, UiDspStpPreviewHandler, nullptr),
    LabelRow(5216, 1, k404, UICT_COMBO_BOX, nullptr, &kValueList, 5215, 403),
    LabelRow(5217, 1, k1304, UICT_CHECK_BOX, nullptr, nullptr, 5217, 405),
};
static_assert(std::size(kUiHeaderFooterRows) == kUiHeaderFooterRowCount);

INT_PTR HeaderFooterPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PageProcWithInit(window, message, wParam, lParam, 17, kUiPageProperty,
                          UiDspStpOnInitDialog);
}

// Hands back the answer of the common start, so the reconciliation that runs after it has no
// influence on what the dialog is told.
LONG_PTR UiDspStpOnInitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiMsgPage* pageInfo, UiMsgRows* rows) {
  const LONG_PTR answer = UiMsgOnInitDialog(page, message, wParam, lParam, pageInfo, rows);
  // A failed reconciliation leaves settings and store as they are; the
  // page opens all the same.
  UiDspStpReconcileStamp(page);
  return answer;
}

namespace {

// A text or structure item of the pair: its address, or null.
const void* ReadBlock(void* settings, void* device, WORD itemId, WORD* type = nullptr) {
  WORD got = 0;
  DWORD size = 0;
  ULONGLONG value = 0;
  if (ItemGetValue(itemId, settings, device, &got, &size, &value) != kItemOk) return nullptr;
  // An item of another type carries its number in the value itself, and using that as an address
  // would give a wild pointer.
  if (got != kItemTypeText && got != kItemTypeStruct) return nullptr;
  if (type != nullptr) *type = got;
  const void* block = nullptr;
  // The 64-bit value carries the block's address. Copying sizeof block bytes takes the whole value
  // in a 64-bit build and its low half in a 32-bit one. The block itself is neither copied nor
  // freed here.
  std::memcpy(&block, &value, sizeof block);
  return block;
}

// Reads an item that holds a plain number. Use `out` after a true answer only: for a text or
// structure item the value has already been stored there and is an address.
bool ReadInteger(void* settings, void* device, WORD itemId, ULONGLONG* out) {
  WORD type = 0;
  DWORD size = 0;
  *out = 0;
  return ItemGetValue(itemId, settings, device, &type, &size, out) == kItemOk &&
         type != kItemTypeText && type != kItemTypeStruct;
}

// Copies a text to its terminator into `out` of `chars` characters.
void CopyText(WCHAR* out, int chars, const WCHAR* text) {
  // A null text gives an empty string, and a long one is cut so that the terminator fits: with 33
  // characters of room, 32 are kept.
  int n = 0;
  for (; text != nullptr && text[n] != 0 && n < chars - 1; ++n) out[n] = text[n];
  out[n] = 0;
}

// Writes a number with the item's own type.
bool SetInteger(void* settings, void* device, WORD itemId, ULONGLONG number) {
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG value = 0;
  // The read is made for the type and size, which the write below must repeat; the old value is
  // replaced before it is used.
  if (ItemGetValue(itemId, settings, device, &type, &size, &value) != kItemOk) return false;
  value = number;
  return ItemSetValue(itemId, settings, device, type, size, &value) == kItemOk;
}

// Passes the address of the pointer, not the pointer, because ItemSetValue is given a value that
// carries an address, in the same shape in which ReadBlock receives it.
bool SetBlock(void* settings, void* device, WORD itemId, WORD type, const void* block, DWORD size) {
  return ItemSetValue(itemId, settings, device, type, size, &block) == kItemOk;
}

// Counts the terminator too, so "AB" gives 6 bytes and an empty text 2. The text must not be null.
DWORD TextBytes(const WCHAR* text) {
  DWORD n = 0;
  while (text[n] != 0) ++n;
  return (n + 1) * sizeof(WCHAR);
}

// Gives back the button pressed, which matters to callers that pass other buttons than MB_OK.
int Warn(HWND page, int textId, UINT buttons = MB_OK) {
  return UiComMessageBox(page, kCaption, nullptr, MB_ICONWARNING | buttons, textId, nullptr);
}

}  // namespace

// Gathers nine items into an entry, all or nothing: they are all read before the first is copied,
// so an answer of 0 after a failed read leaves the entry cleared. The page and the data file are
// not used.
int UiDspStpStampFromSettings(HWND, DddInstance*, void* settings, void* device, StampEntry* entry) {
  if (settings == nullptr || entry == nullptr) return 0;
  *entry = StampEntry{};
  const auto* name = static_cast<const WCHAR*>(ReadBlock(settings, device, kItemName));
  const auto* text = static_cast<const WCHAR*>(ReadBlock(settings, device, kItemText));
  const void* font = ReadBlock(settings, device, kItemFont);
  ULONGLONG colour = 0, choice = 0, switchA = 0, style = 0, position = 0, switchB = 0;
  if (name == nullptr || text == nullptr || font == nullptr ||
      !ReadInteger(settings, device, kItemColour, &colour) ||
      !ReadInteger(settings, device, kItemColourChoice, &choice) ||
      !ReadInteger(settings, device, kItemSwitchA, &switchA) ||
      !ReadInteger(settings, device, kItemStyle, &style) ||
      !ReadInteger(settings, device, kItemPosition, &position) ||
      !ReadInteger(settings, device, kItemSwitchB, &switchB))
    return 0;
  // The sizes count the terminator, so a name keeps at most 32 characters and a text at most 64.
  CopyText(entry->name, 33, name);
  CopyText(entry->text, 65, text);
  entry->colour = static_cast<DWORD>(colour);
  // Keeps the low byte alone, here and for the style: 0x0102 would be stored as 2.
  entry->word200 = static_cast<WORD>(choice & 0xFF);
  entry->flag204 = static_cast<DWORD>(switchA);
  entry->word208 = static_cast<WORD>(style & 0xFF);
  entry->position = static_cast<WORD>(position);
  entry->flag212 = static_cast<DWORD>(switchB);
  // The font is copied by value, so the entry no longer depends on the block in the settings.
  std::memcpy(&entry->font, font, sizeof entry->font);
  return 1;
}

// The way back from the store to the settings. Answers 0 when all is written, -1 for null settings
// or a failed write, and -3 when the entry cannot be read from the store. Mode 0 drops the name
// and text of the entry read, mode 2 passes TRUE to StampRegReadStamp, and any other mode takes
// the entry as it is.
int UiDspStpStampToSettings(const WCHAR* name, HWND page, int mode, DddInstance* dataFile,
                            void* settings, void* device) {
  if (settings == nullptr) return -1;
  const UiDocument* document = UiGetPageData(page);
  StampEntry entry{};
  if (StampRegReadStamp(document != nullptr ? document->printer : nullptr, name, &entry,
                        mode == 2 ? TRUE : FALSE, dataFile) != kStampOk)
    return -3;
  // The rest of the entry, such as font, colour and position, is still written. With an empty name
  // in the settings, UiDspStpReconcileStamp finds nothing to do the next time.
  if (mode == 0) {
    entry.name[0] = 0;
    entry.text[0] = 0;
  }
  // Writes the same nine items that UiDspStpStampFromSettings reads, so an item added to one must
  // be added to the other. The first write that fails ends the chain.
  const bool set =
      SetBlock(settings, device, kItemName, kItemTypeText, entry.name, TextBytes(entry.name)) &&
      SetBlock(settings, device, kItemText, kItemTypeText, entry.text, TextBytes(entry.text)) &&
      SetInteger(settings, device, kItemColour, entry.colour) &&
      SetInteger(settings, device, kItemSwitchA, entry.flag204) &&
      SetInteger(settings, device, kItemStyle, entry.word208) &&
      SetInteger(settings, device, kItemPosition, entry.position) &&
      SetInteger(settings, device, kItemSwitchB, entry.flag212) &&
      SetInteger(settings, device, kItemColourChoice, entry.word200) &&
      SetBlock(settings, device, kItemFont, kItemTypeStruct, &entry.font, sizeof entry.font);
  return set ? 0 : -1;
}

// Compares the entry in the settings with the stored one of the same name and brings the two
// together. Answers 1 when there was nothing to do or the step taken worked, and 0 when the page
// has no document or parameter, a step failed or an unexpected answer came back.
int UiDspStpReconcileStamp(HWND page) {
  UiDocument* document = UiGetPageData(page);
  const UiSheetParam* param = UiGetSheetParam(page);
  if (document == nullptr || param == nullptr) return 0;
  void* settings = param->working.settings;
  void* device = param->working.device;
  DddInstance* dataFile = UiDataGetDdd(page);
  StampEntry entry{};
  // Settings that give no complete entry, or one without a name, count as nothing to reconcile and
  // not as a failure.
  if (!UiDspStpStampFromSettings(page, dataFile, settings, device, &entry) || entry.name[0] == 0)
    return 1;
  switch (StampRegIsUnchanged(document->printer, &entry, dataFile)) {
    case kStampOk:
      return 1;
    case kStampNotStored:
      // A name that passes the check is added to the store with the settings' contents. One that
      // fails it cannot be added, so the settings give way instead and lose the name.
      if (StampRegCheckName(document->printer, entry.name, dataFile) == kStampOk) {
        Warn(page, 430);
        if (StampRegAddStamp(document->printer, &entry, dataFile) != kStampOk) return 0;
        // The list of stored names is shared by the sheet's pages.
        UiCtTextRebuildValueList(page, 17, kItemNames);
        return 1;
      }
      Warn(page, 431);
      // Mode 0 with no name leaves the settings with an empty name and text, no longer pointing at
      // an entry the store does not hold.
      return UiDspStpStampToSettings(nullptr, page, 0, dataFile, settings, device) == 0 ? 1 : 0;
    case kStampDiffers:
      // The same name has two contents and the user picks the side that wins: OK sends the
      // settings' entry to the store, Cancel reads the stored entry into the settings.
      switch (Warn(page, 429, MB_OKCANCEL)) {
        case IDOK:
          return StampRegAddStamp(document->printer, &entry, dataFile) == kStampOk ? 1 : 0;
        case IDCANCEL:
          return UiDspStpStampToSettings(entry.name, page, 1, dataFile, settings, device) == -1 ? 0
                                                                                                : 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

// Copies the user identification into `out`, which must have room for 256 characters. Source 0
// takes the job's user name, 1 takes item 4609 and any other value takes item 4638.
int UiDspStpGetUserText(void* settings, void* device, WCHAR* out) {
  if (settings == nullptr || out == nullptr) return 0;
  ULONGLONG source = 0;
  if (!ReadInteger(settings, device, kItemUserSource, &source)) return 0;
  if (source == 0) return LibGetJobUserName(kUserChars, out, kUserChars) ? 1 : 0;
  const auto* text = static_cast<const WCHAR*>(
      ReadBlock(settings, device, source == 1 ? kItemUserText : kItemOtherUserText));
  if (text == nullptr) return 0;
  CopyText(out, kUserChars, text);
  return 1;
}

// Collects everything first and touches the control last, so a failed read answers 0 and leaves
// the line shown before.
int UiDspStpComposePreview(UiCtrlContext* context) {
  void* settings = nullptr;
  void* device = nullptr;
  if (context == nullptr || UiCtxGetSettings(context, &settings, &device) == 0 ||
      settings == nullptr)
    return 0;
  LONG printText = 0, printUser = 0, printDate = 0, printTime = 0;
  const WCHAR* text = nullptr;
  WCHAR user[kUserChars] = {};
  // The text and the user identification are fetched when their flags are on. A missing text
  // therefore does not stop the preview of a line that leaves it out.
  if (!ReadNumber(context, kFlagText, &printText)) return 0;
  if (printText != 0 &&
      (text = static_cast<const WCHAR*>(ReadBlock(settings, device, kItemText))) == nullptr)
    return 0;
  if (!ReadNumber(context, kFlagUser, &printUser)) return 0;
  if (printUser != 0 && !UiDspStpGetUserText(settings, device, user)) return 0;
  if (!ReadNumber(context, kFlagDate, &printDate) || !ReadNumber(context, kFlagTime, &printTime))
    return 0;
  // The bits are text 1, date 2, time 4 and user 8; text, date and user together give 1 + 2 + 8 =
  // 11.
  const DWORD flags = (printText != 0 ? 1u : 0u) | (printUser != 0 ? 8u : 0u) |
                      (printDate != 0 ? 2u : 0u) | (printTime != 0 ? 4u : 0u);
  WCHAR line[65] = {};
  // With the text flag off `text` is still null, so an empty string goes in its place.
  LibComposeAnnotationText(flags, text != nullptr ? text : u"", user, line);
  SetDlgItemTextW(UiCtxGetWindow(context), static_cast<int>(kLineControl), line);
  return 1;
}

// Composes the line again on refresh messages and lets others pass; the answer is 0 either way.
LONG_PTR UiDspStpPreviewHandler(UiCtrlContext* context, UINT message, WPARAM, LPARAM lParam,
                                const UiCtrlRow*, const void*) {
  if (Refreshing(message, lParam)) UiDspStpComposePreview(context);
  return 0;
}

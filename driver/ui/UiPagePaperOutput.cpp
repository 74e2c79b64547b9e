// The paper output dialog (slot 25, template 513) of the Configuration page:
// every paper of the driver data file with its on/off state, which lives in
// one device-block item per paper. The dialog edits working copies of the
// states; OK writes the ones that changed, Cancel drops them.
#include <array>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/reconcile/DdmPaperForm.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPagesConfig.h"
#include "platform/text/wide_string.h"
#include "platform/text/wsprintf.h"

using namespace ui_pages;

namespace {

// Keeps an array of on/off states for each open dialog, in the row order of a fixed table that
// pairs paper ids with settings items. The start reads the items into the array and then fills the
// list from it, so the array has to exist first. A double click, the state box and the defaults
// button change the array and the list line together through one function, and the settings are
// not touched until OK compares the array with them. List lines carry their paper id as item data,
// which leads back to the table row.
constexpr DWORD kPaperList = 1223;
constexpr DWORD kStateBox = 1268;
constexpr WORD kItemPapers = 36891;
constexpr UINT kStringOn = 5137;
constexpr UINT kStringOff = 5138;
constexpr UINT kStringCustomSize = 703;
constexpr int kTabStop = 115;
constexpr int kLineChars = 256;

// One table row: a paper id and the settings item that holds its on/off state.
struct PaperOutputEntry {
  SHORT paperId;
  WORD item;
};

// Must equal the number of rows that MakeTable puts in, and is also the length of every state
// array.
constexpr std::size_t kPaperRows = 94;

// Builds the table at compile time. One row too many would write past the array, which a constant
// expression does not allow, so the build stops there.
constexpr std::array<PaperOutputEntry, kPaperRows> MakeTable() {
  std::array<PaperOutputEntry, kPaperRows> t{};
  std::size_t n = 0;
  auto put = [&](int paper, int item) {
    t[n++] = PaperOutputEntry{static_cast<SHORT>(paper), static_cast<WORD>(item)};
  };
  // Adds a row for each id from `paper` to `last`, with items that rise in step: run(274, 281,
  // 5525) pairs 274 with 5525 and ends with 281 and 5532.
  auto run = [&](int paper, int last, int item) {
    for (int p = paper; p <= last; ++p) put(p, item + (p - paper));
  };
  const int pairs[][2] = {
      {257, 5494}, {270, 5495}, {66, 5496},  {8, 5497},   {259, 5499}, {260, 5500}, {261, 5501},
      {12, 5502},  {317, 5503}, {318, 5504}, {319, 5505}, {42, 5506},  {421, 4611}, {295, 5507},
      {339, 5568}, {296, 5508}, {423, 4613}, {297, 5509}, {298, 5510}, {424, 4614}, {299, 5511},
      {258, 5512}, {425, 4630}, {268, 5513}, {426, 4632}, {315, 5514}, {340, 5570}, {269, 5515},
      {293, 5516}, {271, 5517}, {272, 5518}, {294, 5519}, {26, 5520},  {25, 5521},  {24, 5522},
      {3, 5523},   {1, 5524}};
  for (const auto& p : pairs) put(p[0], p[1]);
  run(274, 281, 5525);
  const int more[][2] = {{320, 5533}, {321, 5534}, {322, 5535}, {323, 5536}, {282, 5537},
                         {341, 5569}, {283, 5538}, {284, 5539}, {285, 5540}, {286, 5541},
                         {300, 5542}, {301, 5543}, {316, 5544}, {342, 5571}, {302, 5545},
                         {303, 5546}, {304, 5547}, {292, 5548}};
  for (const auto& p : more) put(p[0], p[1]);
  run(311, 314, 5549);
  run(324, 338, 5553);
  put(343, 5572);
  put(344, 5573);
  run(262, 266, 4667);
  run(287, 291, 4672);
  // With too few rows the table comes back all zero, which makes the assertion on its last row
  // fail.
  return n == kPaperRows ? t : std::array<PaperOutputEntry, kPaperRows>{};
}

constexpr std::array<PaperOutputEntry, kPaperRows> kPaperTable = MakeTable();
// Paper 291 is the last one put in by the final run, so a change to the end of the table has to be
// followed here.
static_assert(kPaperTable[kPaperRows - 1].paperId == 291, "the table holds its 94 rows");

// The working states of each open dialog.
using States = std::array<LONG, kPaperRows>;
// The one store shared by all dialogs of this kind, keyed by window and created on first use.
ConfigDialogStates<States>& OpenDialogs() {
  static ConfigDialogStates<States> dialogs;
  return dialogs;
}
// The callers test for null, which stands for a dialog without kept states.
States* StatesOf(HWND dialog) { return OpenDialogs().Of(dialog); }

// Finds the table row of a paper, which is also its index in the state array. Answers -1 for a
// paper the table does not hold.
int RowOfPaper(LONG paperId) {
  for (std::size_t i = 0; i < kPaperRows; ++i)
    if (kPaperTable[i].paperId == paperId) return static_cast<int>(i);
  return -1;
}

// Converts by the item's own type, so that states can be compared as plain numbers whatever width
// they are stored in.
bool ReadState(void* settings, void* device, WORD item, LONG* state) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(item, settings, device, &type, &size, &value) != 0) return false;
  *state = DdmValueToInt(type, &value);
  return true;
}

HWND Item(HWND dialog, DWORD id) { return GetDlgItem(dialog, static_cast<int>(id)); }

// Entry n (1-based) of the paper item: its paper id and name (a new copy).
bool PaperEntry(DddInstance* instance, WORD n, LONG* paperId, WCHAR* name, int chars) {
  DddEntryCopy* copy = nullptr;
  WORD error = 0;
  if (!CdddGetItemEntry(instance, kItemPapers, n, &copy, &error)) return false;
  const void* value = nullptr;
  const WCHAR* text = nullptr;
  WORD type = 0;
  const DddBlob* extra = nullptr;
  // An entry without a value is refused, as there would be no paper id; one without a text is
  // accepted and gets an empty name.
  const bool ok = CdddGetEntryFields(copy, &value, &text, &type, &extra) != 0 && value != nullptr;
  if (ok) {
    *paperId = DdmValueToInt(type, value);
    int i = 0;
    for (; text != nullptr && text[i] != 0 && i < chars - 1; ++i) name[i] = text[i];
    name[i] = 0;
  }
  // Freed after the id and name have been taken out, and also when the fields could not be read.
  CdddFreeRecord(copy);
  return ok;
}

}  // namespace

// Writes a custom paper's name followed by its size and answers 1. When the paper, the format
// string or the room is lacking, it answers 0 and `out` holds the plain entry name, cut to fit. A
// null entry name counts as empty.
int UiDspFtsCustomPaperName(void* settings, void* device, LONG paperId, const WCHAR* entryName,
                            WCHAR* out, int chars) {
  if (out == nullptr || chars <= 0) return 0;
  out[0] = 0;
  const WCHAR* name = entryName != nullptr ? entryName : u"";
  PaperRequest paper{};
  const ULONGLONG value = static_cast<ULONGLONG>(paperId);
  WCHAR builtIn[kDdmCustomNameChars] = {};
  HINSTANCE module = UiGetResourceModule();
  WCHAR format[64] = {};
  bool made = false;
  if (DdmGetCustomPaper(settings, device, &value, kItemTypeI16, &paper, builtIn) == 1) {
    if (module != nullptr && LoadStringW(module, kStringCustomSize, format, 64) > 0) {
      WCHAR width[12] = {}, height[12] = {};
      // Whole division drops the last digit: a width of 2105 is shown as 210.
      StringCchPrintfW(width, 12, u"%u", static_cast<unsigned>(paper.width / 10));
      StringCchPrintfW(height, 12, u"%u", static_cast<unsigned>(paper.length / 10));
      WCHAR size[96] = {};
      // The name found with the paper goes before the entry's name, which steps in when the first
      // is null or empty.
      const WCHAR* shown = paper.name != nullptr && paper.name[0] != 0 ? paper.name : name;
      made = StringCchPrintfW(size, 96, format, width, height) == S_OK &&
             StringCchPrintfW(out, static_cast<std::size_t>(chars), u"%s %s", shown, size) == S_OK;
    }
    // The request is freed after the text is made, because `shown` may point into it.
    DdmFreePaperRequest(&paper);
  }
  // Also replaces a text that StringCchPrintfW had to cut, so no half-printed size is left in
  // `out`.
  if (!made) lstrcpynW(out, name, chars);
  return made ? 1 : 0;
}

namespace {

// The text of a paper line: its name (a custom paper's with its size) and
// the state's word.
bool LineText(const UiCtrlContext* context, LONG paperId, const WCHAR* entryName, LONG state,
              WCHAR* line) {
  WCHAR text[kLineChars] = {};
  if (LibIsCustomPaperId(static_cast<int>(paperId))) {
    UiDspFtsCustomPaperName(context->settings, context->device, paperId, entryName, text,
                            kLineChars);
  } else {
    lstrcpynW(text, entryName, kLineChars);
  }
  WCHAR word[64] = {};
  HINSTANCE module = UiGetResourceModule();
  if (module == nullptr || LoadStringW(module, state == 1 ? kStringOn : kStringOff, word, 64) <= 0)
    return false;
  // The tab puts the state's word at the list's tab stop. A line that does not fit its buffer
  // counts as a failure.
  return StringCchPrintfW(line, kLineChars, u"%s\t%s", text, word) == S_OK;
}

}  // namespace

// Looks a paper up in the dialog's working states, not in the settings. Answers 0 and leaves
// `state` alone when the dialog has no states or the table has no such paper.
int UiDspFtsFindState(HWND dialog, LONG paperId, LONG* state) {
  const States* states = StatesOf(dialog);
  const int row = RowOfPaper(paperId);
  if (states == nullptr || row < 0 || state == nullptr) return 0;
  *state = (*states)[static_cast<std::size_t>(row)];
  return 1;
}

// Fills the state box with two words, each carrying its state as item data. Emptying the box first
// allows it to be called again.
int UiDspFtsFillStateCombo(HWND dialog) {
  HWND box = Item(dialog, kStateBox);
  HINSTANCE module = UiGetResourceModule();
  if (box == nullptr || module == nullptr) return 0;
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  // ShowState selects by position and expects On at 0 and Off at 1, so this order must not change
  // without it.
  const std::pair<UINT, LPARAM> entries[] = {{kStringOn, 1}, {kStringOff, 0}};
  for (const auto& [id, data] : entries) {
    WCHAR word[64] = {};
    if (LoadStringW(module, id, word, 64) <= 0) return 0;
    const LRESULT at = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word));
    // A negative answer is one of the combo box's error codes, not a position.
    if (at < 0) return 0;
    SendMessageW(box, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
  }
  return 1;
}

namespace {

// Any state but 1 is shown as Off, the same rule by which LineText chooses its word.
void ShowState(HWND dialog, LONG state) {
  SendMessageW(Item(dialog, kStateBox), CB_SETCURSEL, state == 1 ? 0 : 1, 0);
}

}  // namespace

// Gives a list line a new state in both places, the text shown and the array. The line's text is
// built before the old line is removed, so a failure up to that point leaves the list intact.
// Replacing the line loses its selection, which callers set again.
int UiDspFtsSetPaperLine(UiCtrlContext* context, LONG index, LONG state) {
  if (context == nullptr || index < 0) return 0;
  HWND dialog = UiCtxGetWindow(context);
  HWND list = Item(dialog, kPaperList);
  States* states = StatesOf(dialog);
  LONG paperId = 0;
  WCHAR name[kLineChars] = {};
  if (states == nullptr || context->instance == nullptr ||
      !PaperEntry(context->instance, static_cast<WORD>(index + 1), &paperId, name, kLineChars))
    return 0;
  const int row = RowOfPaper(paperId);
  WCHAR line[kLineChars] = {};
  if (row < 0 || !LineText(context, paperId, name, state, line)) return 0;
  // A list box has no message to change a line's text, so the line is deleted and inserted again.
  // Its item data goes with the old line and has to be saved first.
  const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  const LRESULT at = SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(index),
                                  reinterpret_cast<LPARAM>(line));
  if (at < 0) return 0;
  SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), data);
  (*states)[static_cast<std::size_t>(row)] = state;
  return 1;
}

// Rebuilds the list from the data file's papers and the working states, which must already be kept
// for this dialog. A paper that the table does not hold ends the filling with 0, so a paper added
// to the data file needs a row in the table too.
int UiDspFtsFillPaperList(UiCtrlContext* context) {
  if (context == nullptr || context->instance == nullptr) return 0;
  HWND dialog = UiCtxGetWindow(context);
  HWND list = Item(dialog, kPaperList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  int stops[] = {kTabStop};
  // One stop is enough, since LineText puts a single tab between name and state.
  SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
  WORD type = 0;
  DWORD count = 0;
  const WCHAR* itemName = nullptr;
  DddRecord* record = nullptr;
  WORD error = 0;
  if (!CdddGetItemInfo(context->instance, kItemPapers, &type, &count, &itemName, &record, &error))
    return 0;
  // The count has been copied out and nothing else from the record is used, so it can go at once.
  CdddFreeRecord(record);
  for (DWORD n = 1; n <= count; ++n) {
    LONG paperId = 0, state = 0;
    WCHAR name[kLineChars] = {};
    WCHAR line[kLineChars] = {};
    if (!PaperEntry(context->instance, static_cast<WORD>(n), &paperId, name, kLineChars) ||
        !UiDspFtsFindState(dialog, paperId, &state) ||
        !LineText(context, paperId, name, state, line))
      return 0;
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    if (at < 0) return 0;
    // The paper id stored here is what PaperOfLine reads back when a line is selected or changed.
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), paperId);
  }
  return 1;
}

namespace {

// Gives a negative number when no line is selected, which the handlers test for.
LONG SelectedLine(HWND dialog) {
  return static_cast<LONG>(SendMessageW(Item(dialog, kPaperList), LB_GETCURSEL, 0, 0));
}
// For a line that does not exist the list box answers -1. No table row has that paper id, so the
// lookup of its state then fails cleanly.
LONG PaperOfLine(HWND dialog, LONG line) {
  return static_cast<LONG>(
      SendMessageW(Item(dialog, kPaperList), LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
}
// The state box's current item: the flag item of the paper of the line.
void SelectFlagItem(HWND dialog, LONG paperId);

// Brings the state box in line with a list line: the word it shows and the settings item it stands
// for.
void ShowLineState(HWND dialog, LONG line) {
  LONG state = 0;
  const LONG paperId = PaperOfLine(dialog, line);
  if (UiDspFtsFindState(dialog, paperId, &state)) ShowState(dialog, state);
  SelectFlagItem(dialog, paperId);
}

void ForgetStates(HWND dialog) { OpenDialogs().Forget(dialog); }

}  // namespace

// Prepares the dialog, and answers 0 as soon as a step fails. All 94 items have to be readable,
// including those of papers that the data file does not list.
int UiDspFtsPaperInit(UiCtrlContext* context) {
  if (context == nullptr) return 0;
  HWND dialog = UiCtxGetWindow(context);
  States states{};
  for (std::size_t i = 0; i < kPaperRows; ++i) {
    if (!ReadState(context->settings, context->device, kPaperTable[i].item, &states[i])) return 0;
  }
  // Kept before the list is filled, because UiDspFtsFillPaperList finds each state through the
  // dialog's window.
  OpenDialogs().Keep(dialog, states);
  if (!UiDspFtsFillPaperList(context)) return 0;
  SendMessageW(Item(dialog, kPaperList), LB_SETCURSEL, 0, 0);
  if (!UiDspFtsFillStateCombo(dialog)) return 0;
  // Selecting a line by message sends no LBN_SELCHANGE, so the state box is set here directly,
  // after it has been filled.
  ShowLineState(dialog, 0);
  return 1;
}

// Copies the working states to the settings. Each item is read again for its type, size and
// present value, and one that already has the wanted state is skipped. The first failure answers
// 0.
int UiDspFtsWriteStates(UiCtrlContext* context) {
  if (context == nullptr) return 0;
  const States* states = StatesOf(UiCtxGetWindow(context));
  if (states == nullptr) return 0;
  for (std::size_t i = 0; i < kPaperRows; ++i) {
    const WORD item = kPaperTable[i].item;
    ULONGLONG value = 0;
    WORD type = 0;
    DWORD size = 0;
    if (ItemGetValue(item, context->settings, context->device, &type, &size, &value) != 0) return 0;
    if (DdmValueToInt(type, &value) == (*states)[i]) continue;
    ULONGLONG next = 0;
    // The number goes back in the item's own type, with the size that the read gave.
    DdmIntToValue(type, &next, (*states)[i]);
    if (ItemSetValue(item, context->settings, context->device, type, size, &next) != 0) return 0;
  }
  return 1;
}

namespace {

LONG_PTR PaperOutputInit(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiMsgPage* pageInfo, UiMsgRows* rows) {
  // The common start keeps the sheet's parameter and binds the context to
  // its settings; the list is filled from them afterwards.
  const LONG_PTR answer = UiMsgOnInitSubSheet(page, message, wParam, lParam, pageInfo, rows);
  // The list needs the context that the common start has bound, so without rows there is nothing
  // to fill.
  if (rows == nullptr || !UiDspFtsPaperInit(rows->context)) return 0;
  return answer;
}

}  // namespace

// ForgetStates is handed over with the start function, so that the shared dialog code can drop the
// states kept for this window.
INT_PTR UiDspFtsPaperDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ConfigSubDialogProc(window, message, wParam, lParam, 25, PaperOutputInit, nullptr,
                             ForgetStates);
}

// Selecting a line shows its state; a double click turns it over. Both need a selected line.
LONG_PTR UiDspFtsPaperListHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM,
                                  const UiCtrlRow*, const void*) {
  if (context == nullptr || message != WM_COMMAND) return 0;
  HWND dialog = UiCtxGetWindow(context);
  const LONG line = SelectedLine(dialog);
  if (line < 0) return 0;
  if (HIWORD(wParam) == LBN_SELCHANGE) {
    ShowLineState(dialog, line);
  } else if (HIWORD(wParam) == LBN_DBLCLK) {
    LONG state = 0;
    if (!UiDspFtsFindState(dialog, PaperOfLine(dialog, line), &state)) return 0;
    // 1 becomes 0, and any other value becomes 1.
    state = state == 1 ? 0 : 1;
    ShowState(dialog, state);
    UiDspFtsSetPaperLine(context, line, state);
    // The line was deleted and inserted by UiDspFtsSetPaperLine, so the selection has to be put
    // back.
    SendMessageW(Item(dialog, kPaperList), LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  }
  return 0;
}

// Applies the state chosen in the box to the selected line. Nothing happens unless both the list
// and the box have a selection.
LONG_PTR UiDspFtsStateComboHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM,
                                   const UiCtrlRow*, const void*) {
  if (context == nullptr || message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  HWND dialog = UiCtxGetWindow(context);
  const LONG line = SelectedLine(dialog);
  HWND box = Item(dialog, kStateBox);
  const LRESULT at = SendMessageW(box, CB_GETCURSEL, 0, 0);
  if (line < 0 || at < 0) return 0;
  // Takes the state from the item data and not from the position, where the two run opposite ways:
  // On is at position 0 with data 1.
  const LONG state =
      static_cast<LONG>(SendMessageW(box, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  UiDspFtsSetPaperLine(context, line, state);
  SendMessageW(Item(dialog, kPaperList), LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  return 0;
}

// Writes the states first and goes on to the button's usual handling once that has worked.
LONG_PTR UiDspFtsOkHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || message != WM_COMMAND) return 0;
  if (!UiDspFtsWriteStates(context)) return 1;  // the dialog stays open
  return RunType(context, message, wParam, lParam, row, extra);
}

// Loads the default states into the working array and redraws the list from it. The settings stay
// as they are until OK, so Cancel still undoes this.
LONG_PTR UiDspFtsDefaultsHandler(UiCtrlContext* context, UINT message, WPARAM, LPARAM,
                                 const UiCtrlRow* row, const void*) {
  if (context == nullptr || row == nullptr || message != WM_COMMAND) return 0;
  HWND dialog = UiCtxGetWindow(context);
  SetFocus(ControlOf(context, row->controlId));
  States* states = StatesOf(dialog);
  if (states == nullptr) return 0;
  for (std::size_t i = 0; i < kPaperRows; ++i) {
    ULONGLONG value = 0;
    WORD type = 0, error = 0;
    // A paper whose item has no default keeps the state it has in the dialog.
    if (CdddGetItemDefault(context->instance, kPaperTable[i].item, &value, &type, &error))
      (*states)[i] = DdmValueToInt(type, &value);
  }
  const LONG lines = static_cast<LONG>(SendMessageW(Item(dialog, kPaperList), LB_GETCOUNT, 0, 0));
  // Each line is replaced in place, so the number of lines read before the loop stays right.
  for (LONG line = 0; line < lines; ++line) {
    LONG state = 0;
    if (UiDspFtsFindState(dialog, PaperOfLine(dialog, line), &state))
      UiDspFtsSetPaperLine(context, line, state);
  }
  // Replacing the lines has cleared the selection, so the dialog goes back to its first line, as
  // it does when it opens.
  SendMessageW(Item(dialog, kPaperList), LB_SETCURSEL, 0, 0);
  ShowLineState(dialog, 0);
  return 0;
}

namespace {
constexpr UiButtonSpec kOkButton = {kUiButtonOk, nullptr};

// The state box stands for the papers' 80 device-block flag items; the one
// of the selected paper is its current item.
constexpr WORD kFirstFlagItem = 5494;
constexpr WORD kFlagItemCount = kUiPaperOutputFlagCount;
// Lists consecutive item ids from 5494 on, so a flag's index is its id less 5494. SelectFlagItem
// relies on this.
constexpr std::array<UiCtrlItemRef, kFlagItemCount> MakeFlagItems() {
  std::array<UiCtrlItemRef, kFlagItemCount> items{};
  for (WORD i = 0; i < kFlagItemCount; ++i)
    items[i] = UiCtrlItemRef{static_cast<WORD>(kFirstFlagItem + i), 0};
  return items;
}

}  // namespace

const std::array<UiCtrlItemRef, kUiPaperOutputFlagCount> kUiPaperOutputFlagItems = MakeFlagItems();

namespace {

// Makes the item of a paper current in the state box's row. Paper 344 has item 5573, which gives
// index 5573 - 5494 = 79.
void SelectFlagItem(HWND dialog, LONG paperId) {
  const int row = RowOfPaper(paperId);
  if (row < 0) return;
  const WORD item = kPaperTable[static_cast<std::size_t>(row)].item;
  // Some papers have items below this range, such as paper 262 with item 4667. For them the
  // current item stays as it was.
  if (item < kFirstFlagItem || item >= kFirstFlagItem + kFlagItemCount) return;
  for (WORD i = 0; i < kUiPaperOutputRowCount; ++i) {
    // The row is found by its control id, so its place in the table may change.
    if (kUiPaperOutputRows[i].controlId == kStateBox)
      UiDocSetSelIndex(dialog, &kUiPaperOutputRows[i], item - kFirstFlagItem);
  }
}
constexpr UiButtonSpec kCancelButton = {kUiButtonCancel, nullptr};
}  // namespace

// The state box's row carries the whole list of flag items and the other rows have none. The
// buttons at 1307 and 1309 have handlers of their own, while 1308 is left to its button spec.
const UiCtrlRow kUiPaperOutputRows[] = {
    LabelRow(kPaperList, 0, nullptr, UICT_LIST_BOX, UiDspFtsPaperListHandler, nullptr, kUiNoControl,
             410),
    LabelRow(kStateBox, kFlagItemCount, kUiPaperOutputFlagItems.data(), UICT_LIST_BOX,
             UiDspFtsStateComboHandler, nullptr, 1303, 402),
    Row(1307, 0, nullptr, UICT_BUTTON, UiDspFtsOkHandler, &kOkButton),
    Row(1308, 0, nullptr, UICT_BUTTON, nullptr, &kCancelButton),
    Row(1309, 0, nullptr, UICT_BUTTON, UiDspFtsDefaultsHandler, nullptr),
};
static_assert(std::size(kUiPaperOutputRows) == kUiPaperOutputRowCount);

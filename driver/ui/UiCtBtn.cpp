/*
 * Runs the buttons, check boxes and state rows of the settings dialogs. A handler gets a window
 * message with its row: WM_COMMAND carries out a click, while UIM_REFRESH and PSN_SETACTIVE show
 * the row again from the settings. Restoring defaults and taking a file change the context's
 * settings in place, so both make a backup first and copy it back on failure. Sub-dialogs work on
 * a copied sheet param whose settings are taken back afterwards. Items touched by defaults or a
 * file choice go to UiMsgInfSetRecheck as a 0-terminated PsMem list.
 */
#include "driver/ui/UiCtBtn.h"

#include <cstring>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/CnstChangedItem.h"
#include "driver/settings/changes/DdmCheckDefaults.h"
#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComText.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/UiMsg.h"
#include "platform/files/file_api.h"
#include "platform/modules/resource_file.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window.h"

namespace {

constexpr unsigned kDocumentField = 30;  // header string: the document of action 9
constexpr int kDocumentChars = 260;
constexpr int kMessageChars = 256;
constexpr DWORD kUsualFileFlags =
    OFN_READONLY | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NONETWORKBUTTON;
// Contains kUiTextNotBlank and not kUiTextEmptyOk, so CharsRefused turns down an empty part as
// well as one of blanks only.
constexpr DWORD kTextCheckFlags = 0x102;

int Length(const WCHAR* text) {
  int n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return n;
}

// Copies `text` (at most `count` characters) into `out` of `capacity`
// characters: false when it does not fit.
bool CopyText(WCHAR* out, int capacity, const WCHAR* text, int count) {
  // The terminator needs a place too: a capacity of 260 takes at most 259 characters. On refusal
  // `out` keeps its earlier content, which matters where the answer is ignored.
  if (count < 0 || count >= capacity) return false;
  std::memcpy(out, text, sizeof(WCHAR) * static_cast<std::size_t>(count));
  out[count] = 0;
  return true;
}

// Compares `count` characters inside a longer text with the whole of `b`. "ICM" fails against "IC"
// at b[2], the terminator, and against "ICMX" after the loop, because b[3] is not 0.
bool SameText(const WCHAR* a, int count, const char16_t* b) {
  for (int i = 0; i < count; ++i) {
    if (b[i] == 0 || a[i] != b[i]) return false;
  }
  return b[count] == 0;
}

HWND ControlOf(HWND page, const UiCtrlRow* row) {
  return GetDlgItem(page, static_cast<int>(row->controlId));
}

// The rows of the context's page slot; false when it has none.
bool PageRows(const UiCtrlContext* context, UiMsgRows* rows) {
  rows->rows = nullptr;
  rows->count = 0;
  // The slot number in the context selects the table; the rows stay owned by that table, and
  // nothing here frees them.
  return UiCtrTblGetTable(context->page, static_cast<int>(context->slot), &rows->rows,
                          &rows->count) != 0;
}

LPARAM Notification(PSHNOTIFY* notify, HWND page, UINT code) {
  *notify = PSHNOTIFY{{GetParent(page), 0, code}, 0};
  // The result is the address of `notify`, so the structure must outlive the message. Each call
  // rewrites it whole, which lets one variable serve several notifications in turn, but a field
  // set by hand must be set after the call.
  return reinterpret_cast<LPARAM>(notify);
}

// A settings pair freed with the scope.
class ScopedPair {
 public:
  ScopedPair() = default;
  ~ScopedPair() { UiSetDatFree(&pair_); }
  // A copied object would free the same settings blocks a second time.
  ScopedPair(const ScopedPair&) = delete;
  ScopedPair& operator=(const ScopedPair&) = delete;
  // When the copy fails after the allocation, the destructor still frees the blocks.
  bool CopyOf(const UiSetDat* from) { return UiSetDatAlloc(&pair_) && UiSetDatCopy(&pair_, from); }
  UiSetDat* get() { return &pair_; }

 private:
  UiSetDat pair_{};
};

// A PsMem block freed with the scope.
template <typename T>
struct PsFree {
  void operator()(T* p) const {
    if (p != nullptr) PSMEM_FREE(p);
  }
};

// A 0-terminated PsMem list of `first` (0-terminated or null) followed by
// `more`; null when memory is short.
WORD* JoinIds(const WORD* first, const std::vector<WORD>& more) {
  std::size_t n = 0;
  while (first != nullptr && first[n] != 0) ++n;
  // {7, 9} joined with {12} gives {7, 9, 12, 0}; the added 1 is the place of the final 0. An id
  // present in both parts appears twice.
  auto* list = static_cast<WORD*>(PSMEM_ALLOC(sizeof(WORD) * (n + more.size() + 1)));
  if (list == nullptr) return nullptr;
  if (n > 0) std::memcpy(list, first, sizeof(WORD) * n);
  for (std::size_t i = 0; i < more.size(); ++i) list[n + i] = more[i];
  list[n + more.size()] = 0;
  return list;
}

bool Listed(const WORD* list, WORD id) {
  for (; list != nullptr && *list != 0; ++list) {
    if (*list == id) return true;
  }
  return false;
}

// Reads an item's value slot; false when it cannot be read.
bool ReadSlot(WORD item, const UiSetDat* pair, WORD* type, ULONGLONG* value) {
  DWORD size = 0;
  *value = 0;
  // For a text item the slot holds a pointer to the characters and not the characters themselves.
  return ItemGetValue(item, pair->settings, pair->device, type, &size, value) == kItemOk;
}

// Loads string `id` into `out`; an empty text when it does not load.
void LoadInto(HINSTANCE module, LONG id, WCHAR* out, int capacity) {
  out[0] = 0;
  // Ids of 0 and below name no string and leave the text empty, which covers kUiGivenText.
  if (module != nullptr && id > 0 && LoadStringW(module, static_cast<UINT>(id), out, capacity) <= 0)
    out[0] = 0;
}

// ------------------------------------------------------------ sub dialogs

// The sheet param of the sub-dialog: the sheet's document shared (its
// tables, fonts and driver data), its working and applied pairs copied, and
// nodes of its own.
UiSheetParam* CopyParam(const UiSheetParam* sheet) {
  // The applied pair is passed on only when it is valid; with null the copy starts without one,
  // and TakeBack can tell later whether the sub-dialog applied.
  UiSheetParam* copy = UiLParamCreate(sheet->sheetWindow, &sheet->document, &sheet->working,
                                      UiSetDatValid(&sheet->applied) ? &sheet->applied : nullptr);
  // Cleared in the copied document only. FreeCopy frees the nodes listed there, and with the
  // sheet's list still attached it would free nodes that the page below is using.
  if (copy != nullptr) copy->document.gdiNodes = nullptr;
  return copy;
}

// Frees the copy and what its pages left in its document.
void FreeCopy(UiSheetParam* sheet, UiSheetParam* copy) {
  // A value-list chain that the sub-dialog started belongs to the sheet.
  sheet->document.tables.valueLists = copy->document.tables.valueLists;
  // The nodes hang on the copy's document, so they must go before the copy itself is freed.
  UiDataFreeCtrlNodes(&copy->document);
  UiLParamFree(copy);
}

// Takes the copy's settings into the sheet: the working pair, and the
// applied pair when the sub-dialog applied.
bool TakeBack(UiSheetParam* sheet, const UiSheetParam* copy) {
  // The working pair is taken whether or not the sub-dialog applied. A copy without a valid
  // applied pair leaves the sheet's applied pair untouched.
  if (!UiSetDatCopy(&sheet->working, &copy->working)) return false;
  if (!UiSetDatValid(&copy->applied)) return true;
  if (!UiSetDatValid(&sheet->applied)) {
    UiSetDatFree(&sheet->applied);
    // UiSetDatCopy needs blocks to copy into, so a sheet that has never applied gets its own here.
    if (!UiSetDatAlloc(&sheet->applied)) return false;
  }
  return UiSetDatCopy(&sheet->applied, &copy->applied) != 0;
}

// The check before a sub-dialog opens: 1 open it, 0 do not, 10 the check
// answered that the dialog counts as run.
int CheckBeforeOpen(HWND page, UiCtrlContext* context, const UiSubDialogSpec* sub) {
  const UiDocument* document = UiGetPageData(page);
  if (document == nullptr) return 0;
  const WORD item = static_cast<WORD>(sub->checkItemId);
  ConstraintResult* result = CnstAllocResult();
  if (result == nullptr) return 0;
  int answer = 1;
  // The special check runs only after the ordinary one has succeeded. Of its answers,
  // kCnstChangeStopped becomes 10 and kCnstChangeError becomes 0; any other leaves the 1 that
  // opens the dialog.
  if (CnstCheckItem(kCnstCheckOrdinary, document->printer, context->instance, context->settings,
                    context->device, nullptr, item, 0, nullptr, result, nullptr) != kCnstOk) {
    answer = 0;
  } else {
    WORD* changed = nullptr;
    const WORD special =
        CnstCheckItemSpecial(page, document->printer, context->instance, context->settings,
                             context->device, item, 0, nullptr, &changed, result);
    if (changed != nullptr) PSMEM_FREE(changed);
    if (special == kCnstChangeStopped) answer = 10;
    if (special == kCnstChangeError) answer = 0;
  }
  // Both checks share one result block, and all paths after its allocation meet here to free it.
  CnstFreeResult(result);
  return answer;
}

// --------------------------------------------------------------- the file

// Expands the file choice's initial folder into `out`: the string or, for
// -3, the driver-data default of the default item.
void InitialFolder(UiCtrlContext* context, const UiFileChoiceSpec* spec, WCHAR* out) {
  // `out` stays empty when no string, no text default or no expansion is found; the file dialog
  // then gets no initial folder.
  out[0] = 0;
  WCHAR text[kUiExpandChars] = {};
  if (spec->folderStringId != kUiGivenText) {
    LoadInto(UiGetResourceModule(), spec->folderStringId, text, kUiExpandChars);
  } else if (spec->folderDefaultItem > 0 && context->instance != nullptr) {
    ULONGLONG value = 0;
    WORD type = 0, error = 0;
    if (CdddGetItemDefault(context->instance, static_cast<WORD>(spec->folderDefaultItem), &value,
                           &type, &error) == 1) {
      const auto* given = type == kItemTypeText ? reinterpret_cast<const WCHAR*>(value) : nullptr;
      // Copied before the value is freed, because `given` points into it. A default that is not a
      // text counts as empty.
      CopyText(text, kUiExpandChars, given != nullptr ? given : u"", Length(given));
      CdddFreeItemValue(&value, type);
    }
  }
  WCHAR expanded[kUiExpandChars] = {};
  if (text[0] != 0 && UiCtBtnExpandFolder(text, expanded))
    CopyText(out, kUiFileBufferChars, expanded, Length(expanded));
}

// The length in ANSI bytes of `count` characters of `text`; -1 when they
// do not convert.
int AnsiBytes(const WCHAR* text, int count) {
  WCHAR part[kUiFileBufferChars] = {};
  // UiComToAnsi reads up to a terminator, so the wanted stretch is first copied out and closed
  // with one.
  if (!CopyText(part, kUiFileBufferChars, text, count)) return -1;
  char* ansi = nullptr;
  int length = 0;
  if (!UiComToAnsi(part, &ansi, &length)) return -1;
  PSMEM_FREE(ansi);
  return length;
}

bool TooLong(BYTE flags, BYTE bit, int bytes, LONG limit) {
  // A negative count, which AnsiBytes gives for characters without a mapping, is treated as too
  // long. A part whose bit is not set in `flags` has no limit.
  return (flags & bit) != 0 && (bytes < 0 || bytes > limit);
}

bool CharsRefused(const WCHAR* text, const UiCharClass* classes) {
  // Without classes nothing is refused. After a true answer the caller can therefore read the
  // class's message id without a null test.
  return classes != nullptr &&
         !UiComCheckText(text, classes->singleRanges, classes->forbiddenSingles,
                         classes->pairRanges, classes->forbiddenPairs, kTextCheckFlags, 0);
}

// Stores a text into a text item when the item is set and its limit above
// 0: false when the store fails.
bool StoreText(UiCtrlContext* context, WORD item, LONG limit, const WCHAR* text) {
  if (item == 0 || limit <= 0) return true;
  // Two bytes for each character and two for the terminator: a limit of 12 gives 26. The store
  // takes the address of `text`, since a text item's slot holds a pointer.
  const DWORD size = static_cast<DWORD>(limit) * 2 + 2;
  return ItemSetValue(item, context->settings, context->device, kItemTypeText, size, &text) ==
         kItemOk;
}

}  // namespace

// ----------------------------------------------------------------- buttons

LONG_PTR UiCtBtnHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  // `extra` is read as a button spec only for a click; showing the state needs just the row.
  if (message == WM_COMMAND)
    return UiCtBtnOnClick(context, message, wParam, lParam, row,
                          static_cast<const UiButtonSpec*>(extra));
  if (message == UIM_REFRESH || UiIsNotification(message, lParam, PSN_SETACTIVE))
    return UiCtBtnShowState(context, message, row);
  return 0;
}

LONG_PTR UiCtBtnOnClick(UiCtrlContext* context, UINT, WPARAM, LPARAM, const UiCtrlRow* row,
                        const UiButtonSpec* spec) {
  if (context == nullptr || row == nullptr || spec == nullptr) return 0;
  HWND page = UiCtxGetWindow(context);
  HWND button = ControlOf(page, row);
  // The action number stays in the context while the action runs and is cleared behind the switch.
  // Each case leaves by break for that reason; a return inside the switch would leave the number
  // set.
  UiCtxSetValue(context, spec->action);
  switch (spec->action) {
    case kUiButtonOk:
      UiCtBtnCloseOk(page, context, row);
      break;
    case kUiButtonCancel:
      UiCtBtnCloseCancel(page, context, row);
      break;
    case kUiButtonDefaults:
      SetFocus(button);
      UiCtBtnRestoreDefaults(context, row);
      break;
    case kUiButtonOpenDialog:
    case kUiButtonOpenSheet:
      UiCtBtnOpenSub(page, context, row, spec);
      SetFocus(button);
      break;
    case kUiButtonHelp:
      UiPrpDatShowHelp(page, WM_NOTIFY, static_cast<LONG>(context->slot));
      break;
    case kUiButtonChooseFile: {
      const auto* file = static_cast<const UiFileChoiceSpec*>(spec->data);
      const int answer = UiCtBtnChooseFile(page, context, row, file);
      UiCtxSetResult(context, static_cast<DWORD>(answer));
      // Only 1 means that the settings were changed; 2 is a cancelled dialog and -1 a failure.
      // `file` cannot be null here, because UiCtBtnChooseFile answers -1 for a null spec.
      if (answer == 1) {
        std::vector<WORD> taken;
        if (file->folderResultItem != 0) taken.push_back(file->folderResultItem);
        if (file->nameResultItem != 0) taken.push_back(file->nameResultItem);
        // The result items are added behind the ids that the context already lists as changed, so
        // those are not lost. The new list is not freed here.
        UiMsgInfSetRecheck(context, 1, JoinIds(UiCtxGetChangedItems(context), taken), row);
      }
      SetFocus(button);
      break;
    }
    case kUiButtonOpenDocument: {
      const auto* id = static_cast<const LONG*>(spec->data);
      WCHAR path[kDocumentChars] = {};
      if (id != nullptr && *id == kUiDocumentFromData) {
        DddWideText text{};
        if (context->instance != nullptr &&
            DAccessReadHeaderString(context->instance->model, kDocumentField, 0, &text) == 0) {
          // The header string is a block of its own and is freed right after the copy. One that
          // does not fit leaves `path` empty, and nothing is opened.
          CopyText(path, kDocumentChars, text.text, Length(text.text));
          PSMEM_FREE(text.text);
        }
      } else if (id != nullptr) {
        LoadInto(UiGetResourceModule(), *id, path, kDocumentChars);
      }
      // A bare file name is a file of the driver folder.
      bool bare = path[0] != 0;
      // A slash of either kind makes the text a path that is used as given. A name such as
      // "guide.pdf" is looked up in the driver folder and stays as it is when that lookup fails.
      for (int i = 0; path[i] != 0; ++i)
        if (path[i] == u'/' || path[i] == u'\\') bare = false;
      WCHAR inFolder[kDocumentChars] = {};
      if (bare && UiDataDriverFolderFile(page, path, inFolder, kDocumentChars))
        CopyText(path, kDocumentChars, inFolder, Length(inFolder));
      // Leaves the switch, not the function, so the action number is still cleared.
      if (path[0] == 0) break;
      // The opener takes one existing regular file as its one argument; a
      // file that is not there is told as missing.
      const auto opened =
          reinterpret_cast<INT_PTR>(ShellExecuteW(page, u"open", path, u"", u"", SW_SHOW));
      // ShellExecuteW answers above 32 for success. SE_ERR_FNF lies below that bound as well, so
      // it has to be tested before the general failure.
      if (opened == SE_ERR_FNF) {
        UiComShowMissing(page, path);
      } else if (opened <= 32) {
        UiComShowNotOpened(page);
      }
      break;
    }
    default:  // 7 and the rows whose own handler does the work
      break;
  }
  UiCtxSetValue(context, 0);
  return 0;
}

// Puts three questions to the rows, in this order: UIM_QUERY, PSN_KILLACTIVE and PSN_APPLY. Either
// of the first two can keep the dialog open, and the method then answers 0. After the apply
// nothing can stop it any more, and the dialog ends with 1.
int UiCtBtnCloseOk(HWND dialog, UiCtrlContext* context, const UiCtrlRow*) {
  UiMsgRows rows{context, nullptr, 0};
  if (context == nullptr || !PageRows(context, &rows)) return 0;
  if (UiMsgDispatchRows(context, UIM_QUERY, 0, 0, rows.rows, rows.count, 0) != 0) {
    // A row keeps the dialog open: show the page as the settings now are.
    UiCtxSetRecheck(context, 0);
    // The changed items must be read for the refresh before the next line drops the list.
    UiDataRefreshPage(context, UiCtxGetChangedItems(context));
    UiCtxSetChangedItems(context, nullptr);
    return 0;
  }
  const UiMsgPage info{static_cast<LONG>(context->slot), kUiPageSubSheet};
  PSHNOTIFY notify{};
  if (UiMsgOnKillActiveNotify(dialog, WM_NOTIFY, 0, Notification(&notify, dialog, PSN_KILLACTIVE),
                              &info, &rows) == 1)
    return 0;  // a row keeps the user on the dialog
  const LPARAM apply = Notification(&notify, dialog, PSN_APPLY);
  // Set after Notification, which writes 0 into this field. `apply` is the address of `notify`, so
  // the rows see the 1.
  notify.lParam = 1;  // OK, not Apply
  UiMsgOnApplyNotify(dialog, WM_NOTIFY, 0, apply, &info, &rows);
  EndDialog(dialog, 1);
  return 1;
}

// Unlike OK, this ignores what the rows answer, so no row can hold a cancelled dialog open. The
// rows get UIM_RESET first, then the page gets PSN_KILLACTIVE and PSN_RESET, and the dialog ends
// with 2.
int UiCtBtnCloseCancel(HWND dialog, UiCtrlContext* context, const UiCtrlRow*) {
  UiMsgRows rows{context, nullptr, 0};
  if (context == nullptr || !PageRows(context, &rows)) return 0;
  UiMsgDispatchRows(context, UIM_RESET, 0, 0, rows.rows, rows.count, 0);
  const UiMsgPage info{static_cast<LONG>(context->slot), kUiPageSubSheet};
  PSHNOTIFY notify{};
  UiMsgOnKillActiveNotify(dialog, WM_NOTIFY, 0, Notification(&notify, dialog, PSN_KILLACTIVE),
                          &info, &rows);
  UiMsgOnResetNotify(dialog, WM_NOTIFY, 0, Notification(&notify, dialog, PSN_RESET), &info, &rows);
  EndDialog(dialog, 2);
  return 1;
}

// Drops from `ids` the items that the page reset already covers and that have kept their value
// since the pair `second` was taken. With ids {5, 9, 12}, a page list {9} and item 9 unchanged,
// the result is {5, 12} and a count of 2; had item 9 changed again, it would stay.
int UiCtBtnKeepChanged(WORD* ids, LONG* count, const WORD* pageReset, const UiSetDat* working,
                       const UiSetDat* second) {
  if (ids == nullptr || count == nullptr || working == nullptr || second == nullptr) return 0;
  LONG kept = 0;
  for (LONG i = 0; i < *count; ++i) {
    // An item outside the page's list is kept without reading its values.
    bool keep = !Listed(pageReset, ids[i]);
    if (!keep) {
      WORD typeNow = 0, typeBefore = 0;
      ULONGLONG now = 0, before = 0;
      if (!ReadSlot(ids[i], working, &typeNow, &now) ||
          !ReadSlot(ids[i], second, &typeBefore, &before))
        return 0;
      keep = DdmCompareValues(typeNow, &before, &now) != kDdmEqual;
    }
    // `kept` never passes `i`, so no id is overwritten before it is read. The count is stored only
    // at the end: after a failed read the caller still has the old count.
    if (keep) ids[kept++] = ids[i];
  }
  *count = kept;
  return 1;
}

// Resets the page's items to their defaults, then resets further items until the settings agree
// with each other, and asks the user about those further changes. Any failure, or a refusal by the
// user, copies the backup back and answers 0, so the settings are either fully reset or as before.
int UiCtBtnRestoreDefaults(UiCtrlContext* context, const UiCtrlRow* row) {
  UiSetDat working{};
  if (context == nullptr || !UiCtxGetSetDat(context, &working) || !UiSetDatValid(&working))
    return 0;
  HWND page = UiCtxGetWindow(context);
  const UiDocument* document = UiGetPageData(page);
  ScopedPair backup;
  if (document == nullptr || !backup.CopyOf(&working)) return 0;
  auto restore = [&] {
    // `working` refers to the context's own settings, so copying into it undoes the changes there.
    // The returned 0 is the method's answer for failure.
    UiSetDatCopy(&working, backup.get());
    return 0;
  };

  WORD* resetList = nullptr;
  LONG resetCount = 0;
  if (!UiDocMngResetPageToDefault(context, working.settings, working.device, &resetCount,
                                  &resetList))
    return restore();
  std::unique_ptr<WORD, PsFree<WORD>> pageReset(resetList);
  ScopedPair second;
  // Taken after the page reset and before the further resets. Comparing with it separates what the
  // loop below changed from what the user asked for.
  if (!second.CopyOf(&working)) return restore();

  // Everything else back to a consistent state, item by item.
  std::vector<WORD> collected;
  std::unique_ptr<DefaultErrorList, void (*)(DefaultErrorList*)> errors(DdmAllocDefaultErrorList(),
                                                                        DdmFreeDefaultErrorList);
  if (errors == nullptr) return restore();
  WORD lastItem = 0;
  // Each round ends complete, fails, or names conflicting items; those are set to their defaults
  // and the check runs again. The error list and the last item live outside the loop because they
  // are passed on from one round to the next.
  for (;;) {
    WORD* changed = nullptr;
    const int answer =
        DdmCheckDefaults(LibGetResourceModule(), document->printer, context->instance,
                         working.settings, working.device, &changed, page, errors.get(), &lastItem);
    std::unique_ptr<WORD, PsFree<WORD>> list(changed);
    if (answer == kDdmCheckComplete) break;
    if (answer != kDdmCheckConflict) return restore();
    // A fresh copy for each round, so the comparison below shows what this round changed.
    ScopedPair before;
    if (!before.CopyOf(&working)) return restore();
    for (const WORD* id = list.get(); id != nullptr && *id != 0; ++id) {
      if (!DdmResetItemToDefault(context->instance, working.settings, *id, working.device))
        return restore();
      WORD typeNow = 0, typeBefore = 0;
      ULONGLONG now = 0, was = 0;
      if (!ReadSlot(*id, &working, &typeNow, &now) ||
          !ReadSlot(*id, before.get(), &typeBefore, &was))
        return restore();
      const SHORT compared = DdmCompareValues(typeNow, &was, &now);
      // Values that cannot be compared give no way to tell the user what changed, so the whole
      // reset is undone.
      if (compared == kDdmNotComparable) return restore();
      if (compared != kDdmEqual) {
        bool known = false;
        for (WORD c : collected) known = known || c == *id;
        // Collected once even when several rounds change the same item, so that the question does
        // not name it twice.
        if (!known) collected.push_back(*id);
      }
    }
  }

  int shown = -1;  // no question asked
  if (!collected.empty()) {
    // UiCtBtnKeepChanged packs its list in place, while the full `collected` is still needed for
    // the recheck list.
    std::vector<WORD> ask = collected;
    LONG count = static_cast<LONG>(ask.size());
    if (!UiCtBtnKeepChanged(ask.data(), &count, pageReset.get(), &working, second.get()))
      return restore();
    if (count > 0) {
      shown = CnstShowResult(page, context->instance, working.settings, working.device, ask.data(),
                             static_cast<WORD>(count));
      if (shown == 8) return restore();  // the user declines
    }
  }
  WORD* recheck = nullptr;
  // The joined list is made when no question was shown or the answer was 0 or less; after any
  // other accepted answer `recheck` stays null. A page list {7, 9} with {12} collected gives {7,
  // 9, 12}.
  if (resetCount > 0 && pageReset != nullptr && pageReset.get()[0] != 0 &&
      (collected.empty() || shown <= 0)) {
    recheck = JoinIds(pageReset.get(), collected);
    if (recheck == nullptr) return restore();
  }
  UiMsgInfSetRecheck(context, 1, recheck, row);
  return 1;
}

// Answers -1 when the row or sheet cannot be used or the settings cannot be taken back, 0 when the
// check forbids the dialog or it fails to run, and 1 otherwise. A cancelled dialog therefore gives
// 1 as well, and so does a page whose row holds the user back.
int UiCtBtnOpenSub(HWND page, UiCtrlContext* context, const UiCtrlRow* row,
                   const UiButtonSpec* spec) {
  if (context == nullptr || row == nullptr || spec == nullptr) return -1;
  const auto* sub = static_cast<const UiSubDialogSpec*>(spec->data);
  UiSheetParam* sheet = UiGetSheetParam(page);
  UiMsgRows rows{context, nullptr, 0};
  if (sub == nullptr || sub->pages == nullptr || sheet == nullptr || !PageRows(context, &rows))
    return -1;
  // A dialog uses the first page description alone, whatever descCount says; only a sheet goes by
  // the count.
  const WORD descs = spec->action == kUiButtonOpenDialog ? 1 : sub->descCount;
  if (descs == 0) return -1;
  // All templates are tested before anything is allocated or any row is told to leave the page.
  for (WORD i = 0; i < descs; ++i) {
    if (sub->pages[i].templateId == 0) return -1;
  }
  if (sub->checkFirst == 1) {
    const int check = CheckBeforeOpen(page, context, sub);
    // The check's 10 is passed on as 1, as if the dialog had been open.
    if (check == 10) return 1;
    if (check == 0) return 0;
  }
  UiSheetParam* copy = CopyParam(sheet);
  if (copy == nullptr) return -1;
  // The page is left for the dialog: a row holding an invalid value keeps
  // the user here.
  PSHNOTIFY notify{};
  if (UiMsgDispatchRows(context, WM_NOTIFY, 0, Notification(&notify, page, PSN_KILLACTIVE),
                        rows.rows, rows.count, 0) == 1) {
    // The dialog never ran, so the copy is freed without taking anything back.
    FreeCopy(sheet, copy);
    // The page stays: its rows take it up again as the page layer does.
    UiMsgOnSetActive(context, page, WM_NOTIFY, 0, Notification(&notify, page, PSN_SETACTIVE),
                     rows.rows, rows.count);
    return 1;
  }
  INT_PTR ran = -1;
  if (spec->action == kUiButtonOpenDialog) {
    // The copy travels as the dialog's init parameter, in the place where a sheet's pages have it
    // in their lParam.
    ran = DialogBoxParamW(UiGetResourceModule(), MAKEINTRESOURCEW(sub->pages[0].templateId), page,
                          sub->pages[0].procedure, reinterpret_cast<LPARAM>(copy));
  } else {
    ran = UiCtBtnRunSubSheet(page, context, row, sub, copy);
  }
  UiDataSetApplyDone(page, 0);
  // Must come before FreeCopy, and before the rows are activated again so that they show the
  // returned settings. It runs whatever the dialog answered; UiCtBtnCloseCancel sends its reset
  // messages before the dialog ends.
  const bool taken = TakeBack(sheet, copy);
  FreeCopy(sheet, copy);
  UiMsgOnSetActive(context, page, WM_NOTIFY, 0, Notification(&notify, page, PSN_SETACTIVE),
                   rows.rows, rows.count);
  // Tested only now, so that the page is active again even when the settings could not be taken
  // back.
  if (!taken) return -1;
  return ran == -1 ? 0 : 1;
}

int UiCtBtnRunSubSheet(HWND page, UiCtrlContext*, const UiCtrlRow*, const UiSubDialogSpec* spec,
                       UiSheetParam* copy) {
  if (spec == nullptr || spec->pages == nullptr || spec->descCount == 0 || copy == nullptr)
    return -1;
  // The header points into this vector. PropertySheetW returns only after the sheet has closed, so
  // the pages outlive their use.
  std::vector<PROPSHEETPAGEW> pages(spec->descCount);
  UINT start = 0;
  for (WORD i = 0; i < spec->descCount; ++i) {
    PROPSHEETPAGEW& p = pages[i];
    p = PROPSHEETPAGEW{};
    p.dwSize = sizeof(PROPSHEETPAGEW);
    p.dwFlags = PSP_HASHELP;
    p.hInstance = UiGetResourceModule();
    p.pszTemplate = MAKEINTRESOURCEW(spec->pages[i].templateId);
    p.pfnDlgProc = spec->pages[i].procedure;
    // All pages get the same copy, so a change made on one of them is seen by the others.
    p.lParam = reinterpret_cast<LPARAM>(copy);
    // kUiGivenText means that no start page is chosen. It is ruled out first because the cast to
    // WORD below would turn it into an ordinary number. Without a match the sheet starts at page
    // 0.
    if (spec->startTemplateId != kUiGivenText &&
        spec->pages[i].templateId == static_cast<WORD>(spec->startTemplateId))
      start = i;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(PROPSHEETHEADERW);
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = page;
  header.hInstance = UiGetResourceModule();
  header.pszCaption = MAKEINTRESOURCEW(kUiStringSubSheetCaption);
  header.nPages = spec->descCount;
  header.nStartPage = start;
  header.ppsp = pages.data();
  const INT_PTR result = PropertySheetW(&header);
  // Brings the sheet's answer to the numbers that a single dialog ends with: 1 for OK and 2 for
  // cancel. Any other answer counts as a failure.
  return result == 1 ? 1 : result == 0 ? 2 : -1;
}

// ------------------------------------------------------------------ files

int UiCtBtnExpandFolder(const WCHAR* text, WCHAR* out) {
  // A text without a "%" is copied as it stands. Otherwise the name between the first two "%" must
  // be SYSTEM, ICM or DRIVER, in capitals. Whatever fails answers 0.
  if (text == nullptr || out == nullptr) return 0;
  out[0] = 0;
  const int length = Length(text);
  int open = 0;
  while (open < length && text[open] != u'%') ++open;
  if (open == length) return CopyText(out, kUiExpandChars, text, length) ? 1 : 0;
  int close = open + 1;
  while (close < length && text[close] != u'%') ++close;
  // For "%ICM%" the signs are at 0 and 4, so the name has 3 characters. "%%" has none, and a text
  // without a second "%" leaves `close` at the end; both fail.
  const int nameLength = close - open - 1;
  if (close == length || nameLength == 0) return 0;
  const WCHAR* name = text + open + 1;
  const char16_t* tail = nullptr;
  if (SameText(name, nameLength, u"SYSTEM")) {
    tail = u"";
  } else if (SameText(name, nameLength, u"ICM")) {
    tail = u"\\Spool\\Drivers\\Color";
  } else if (SameText(name, nameLength, u"DRIVER")) {
    tail = u"\\Spool\\Drivers\\x64\\3";
  } else {
    return 0;
  }
  WCHAR system[kUiExpandChars] = {};
  const UINT systemLength = GetSystemDirectoryW(system, kUiExpandChars);
  // For a buffer that is too small the call answers the size it needs, so a value from the
  // capacity upward is no length of a copied text.
  if (systemLength == 0 || systemLength >= static_cast<UINT>(kUiExpandChars)) return 0;
  // The text before the variable, the folder and its tail must fit the
  // buffer together; a longer result fails rather than being cut.
  const int tailLength = Length(tail);
  // With "C:\Windows\system32" (19 characters) and the ICM tail (20) the total is 39. It must stay
  // below the buffer size to leave a place for the terminator.
  const long total = static_cast<long>(open) + systemLength + tailLength;
  if (total >= kUiExpandChars) return 0;
  std::memcpy(out, text, sizeof(WCHAR) * static_cast<std::size_t>(open));
  std::memcpy(out + open, system, sizeof(WCHAR) * systemLength);
  std::memcpy(out + open + systemLength, tail,
              sizeof(WCHAR) * static_cast<std::size_t>(tailLength));
  out[total] = 0;
  return 1;
}

int UiCtBtnPrepareFileDialog(HWND page, UiCtrlContext* context, const UiFileChoiceSpec* spec,
                             UiFileDialogBlock* block) {
  if (context == nullptr || spec == nullptr || block == nullptr) return 0;
  // The rest relies on this zeroing: texts that are not filled stay empty, and the filter finds
  // its separators and its end already in place.
  std::memset(static_cast<void*>(block), 0, sizeof(UiFileDialogBlock));
  bool haveFolder = false;
  ULONGLONG value = 0;
  if (spec->folderResultItem != 0 && UiComGetItemValue(context, spec->folderResultItem, &value)) {
    const auto* folder = reinterpret_cast<const WCHAR*>(value);
    // The stored folder is offered only while it still exists; otherwise the initial folder of the
    // spec is used further down.
    if (folder != nullptr && folder[0] != 0 && UiComIsValidFolder(folder))
      haveFolder = CopyText(block->folder, kUiFileBufferChars, folder, Length(folder));
  }
  if (spec->nameItem > 0 && UiComGetItemValue(context, static_cast<WORD>(spec->nameItem), &value)) {
    const auto* name = reinterpret_cast<const WCHAR*>(value);
    if (name != nullptr) CopyText(block->file, kUiFileBufferChars, name, Length(name));
  }
  if (!haveFolder) InitialFolder(context, spec, block->folder);
  HINSTANCE module = UiGetResourceModule();
  LoadInto(module, static_cast<LONG>(spec->titleId), block->title, kUiFileTitleChars);
  LoadInto(module, static_cast<LONG>(spec->defaultExtensionId), block->defaultExtension,
           kUiFileTitleChars);
  // The filter: the description, a NUL, the pattern and two NULs.
  WCHAR text[kUiFileTitleChars] = {};
  WCHAR pattern[kUiFileTitleChars] = {};
  LoadInto(module, static_cast<LONG>(spec->filterTextId), text, kUiFileTitleChars);
  LoadInto(module, static_cast<LONG>(spec->filterPatternId), pattern, kUiFileTitleChars);
  const int a = Length(text), b = Length(pattern);
  // A description of 3 characters is followed by a NUL at index 3 and the pattern from index 4.
  // With either text missing the filter stays empty, and the dialog gets none.
  if (a > 0 && b > 0) {
    std::memcpy(block->filter, text, sizeof(WCHAR) * static_cast<std::size_t>(a));
    std::memcpy(block->filter + a + 1, pattern, sizeof(WCHAR) * static_cast<std::size_t>(b));
  }
  OPENFILENAMEW& d = block->dialog;
  d.lStructSize = sizeof(OPENFILENAMEW);
  d.hwndOwner = page;
  // Empty texts are passed as null, here and for the folder, title and extension, so that the
  // dialog uses its own defaults.
  d.lpstrFilter = block->filter[0] != 0 ? block->filter : nullptr;
  d.nFilterIndex = spec->filterIndex;
  d.lpstrFile = block->file;
  d.nMaxFile = kUiFileBufferChars;
  d.lpstrInitialDir = block->folder[0] != 0 ? block->folder : nullptr;
  d.lpstrTitle = block->title[0] != 0 ? block->title : nullptr;
  d.Flags = spec->dialogFlags == kUiFileUsualFlags ? kUsualFileFlags
                                                   : static_cast<DWORD>(spec->dialogFlags);
  d.lpstrDefExt = block->defaultExtension[0] != 0 ? block->defaultExtension : nullptr;
  return 1;
}

int UiCtBtnFileMessage(HWND page, const UiFileChoiceSpec* spec, LONG messageId) {
  if (spec == nullptr || messageId == 0 || messageId == kUiGivenText) return 0;
  WCHAR* text = nullptr;
  // The arguments must match the format's conversions in kind and number, or no text is made;
  // other messages take none. The fourth is the folder limit halved, 200 giving 100: the limit
  // counts ANSI bytes, and a double-byte character takes two.
  const BOOL made = messageId == kUiStringFolderLimits
                        ? UiComLoadFormat(&text, kMessageChars, static_cast<UINT>(messageId),
                                          {LONG{1}, spec->maxFolderLength, spec->maxFolderLength,
                                           spec->maxFolderLength / 2, spec->maxNameLength})
                        : UiComLoadFormat(&text, kMessageChars, static_cast<UINT>(messageId), {});
  if (!made || text == nullptr) return 0;
  UiComMessageBox(page, static_cast<int>(kUiStringWarningCaption), nullptr,
                  MB_OK | MB_ICONEXCLAMATION, kUiGivenText, text);
  PSMEM_FREE(text);
  return 1;
}

// Checks the chosen file and stores its parts. Answers 0 when stored, 1 when a part was refused,
// which makes UiCtBtnChooseFile open the dialog again, and -1 on failure, which ends the choice.
int UiCtBtnTakeFile(HWND page, UiCtrlContext* context, const UiFileChoiceSpec* spec,
                    const UiFileDialogBlock* block) {
  if (context == nullptr || spec == nullptr || block == nullptr) return -1;
  const WCHAR* path = block->file;
  const int pathLength = Length(path);
  const int nameOffset = block->dialog.nFileOffset;
  // The offset splits the path below, so one beyond the end would give a negative name length.
  if (nameOffset > pathLength) return -1;
  WCHAR name[kUiFileBufferChars] = {};
  WCHAR folder[kUiFileBufferChars] = {};
  WCHAR full[kUiFileBufferChars] = {};
  CopyText(name, kUiFileBufferChars, path + nameOffset, pathLength - nameOffset);
  CopyText(folder, kUiFileBufferChars, path, nameOffset);
  CopyText(full, kUiFileBufferChars, path, pathLength);
  if ((spec->checkFlags & kUiFileDropExtension) != 0) {
    // For "C:\a\b.txt" the name starts at 5 and the extension at 7. The point is at 6, so name[1]
    // is cleared and "b" remains. `full` was copied separately and keeps its extension.
    const int extension = block->dialog.nFileExtension;
    if (extension > nameOffset && extension <= pathLength && path[extension - 1] == u'.')
      name[extension - 1 - nameOffset] = 0;
  }
  const BYTE flags = spec->checkFlags;
  // These limits count ANSI bytes. Name, folder and path are tested in this order, and one message
  // serves all three.
  if (TooLong(flags, kUiFileLimitName, AnsiBytes(name, Length(name)), spec->maxNameLength) ||
      TooLong(flags, kUiFileLimitFolder, AnsiBytes(folder, Length(folder)),
              spec->maxFolderLength) ||
      TooLong(flags, kUiFileLimitPath, AnsiBytes(full, Length(full)), spec->maxPathLength)) {
    UiCtBtnFileMessage(page, spec, spec->tooLongMessageId);
    return 1;
  }
  if ((flags & kUiFileCheckNameChars) != 0 && CharsRefused(name, spec->nameClass)) {
    UiCtBtnFileMessage(page, spec, spec->nameClass->limitMessageId);
    return 1;
  }
  if ((flags & kUiFileCheckFolderChars) != 0 && CharsRefused(folder, spec->folderClass)) {
    UiCtBtnFileMessage(page, spec, spec->folderClass->limitMessageId);
    return 1;
  }
  // The row's own check comes last and sees the path as chosen, with the extension still on it.
  if (spec->check != nullptr &&
      !spec->check(context, path, nameOffset, block->dialog.nFileExtension)) {
    UiCtBtnFileMessage(page, spec, spec->refusedMessageId);
    return 1;
  }
  // Each part within its item's size; a part too long for its item, or a
  // failed store, leaves the settings as they were.
  const auto fits = [](WORD item, LONG limit, const WCHAR* text) {
    // Counted in characters, as StoreText sizes the item, and not in bytes as above. Twelve
    // double-byte characters fit an item limit of 12 although they take 24 ANSI bytes.
    return item == 0 || limit <= 0 || Length(text) <= limit;
  };
  // All three parts are tested before the first store, so a part that is too long never leaves
  // another one half stored.
  if (!fits(spec->nameResultItem, spec->maxNameLength, name) ||
      !fits(spec->folderResultItem, spec->maxFolderLength, folder) ||
      !fits(spec->pathResultItem, spec->maxPathLength, full))
    return -1;
  UiSetDat working{};
  ScopedPair backup;
  if (!UiCtxGetSetDat(context, &working) || !backup.CopyOf(&working)) return -1;
  // Stores go one after another into the live settings. When the second or third fails, the backup
  // also takes back those already done.
  if (!StoreText(context, spec->nameResultItem, spec->maxNameLength, name) ||
      !StoreText(context, spec->folderResultItem, spec->maxFolderLength, folder) ||
      !StoreText(context, spec->pathResultItem, spec->maxPathLength, full)) {
    UiSetDatCopy(&working, backup.get());
    return -1;
  }
  return 0;
}

int UiCtBtnChooseFile(HWND page, UiCtrlContext* context, const UiCtrlRow*,
                      const UiFileChoiceSpec* spec) {
  if (context == nullptr || spec == nullptr) return -1;
  std::unique_ptr<UiFileDialogBlock, PsFree<UiFileDialogBlock>> block(
      static_cast<UiFileDialogBlock*>(PSMEM_ALLOC(sizeof(UiFileDialogBlock))));
  if (block == nullptr) return -1;
  for (;;) {
    // Prepared anew for each round, so after a refusal the dialog starts from the stored settings
    // again and not from the refused file.
    if (!UiCtBtnPrepareFileDialog(page, context, spec, block.get())) return -1;
    // A false answer stands for both cancel and error; the extended error is 0 only for a cancel,
    // which gives 2.
    if (!GetOpenFileNameW(&block->dialog)) return CommDlgExtendedError() != 0 ? -1 : 2;
    const int taken = UiCtBtnTakeFile(page, context, spec, block.get());
    if (taken == 0) return 1;
    if (taken < 0) return -1;
  }
}

LONG_PTR UiCtBtnShowState(UiCtrlContext* context, UINT, const UiCtrlRow* row) {
  LONG state = -1;
  // The button follows the state of its row; no setting is read into it or changed by it.
  UiCtrlFollowRowState(context, row, &state);
  return 0;
}

// ------------------------------------------------------------- check boxes

LONG_PTR UiCtCheckHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiCtrlRow* row, const void*) {
  if (context == nullptr || row == nullptr) return 0;
  if (message == WM_COMMAND) return UiCtCheckOnClick(context, wParam, row);
  if (message == UIM_REFRESH || UiIsNotification(message, lParam, PSN_SETACTIVE))
    UiCtCheckShow(context, row);
  return 0;
}

int UiCtCheckShow(UiCtrlContext* context, const UiCtrlRow* row) {
  HWND page = UiCtxGetWindow(context);
  const UiItemEntry* entry = UiDocGetSelEntry(page, row);
  // Without a selected entry the box is left as it is.
  if (entry == nullptr) return 0;
  // Entry 0 is the checked value; any other index shows the box clear.
  SendMessageW(ControlOf(page, row), BM_SETCHECK,
               entry->valueIndex == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  UiCtrlApplyRowState(page, row, nullptr);
  return 1;
}

int UiCtCheckOnClick(UiCtrlContext* context, WPARAM wParam, const UiCtrlRow* row) {
  // Other notifications of the box, such as focus changes, are answered with 1 and change nothing.
  if (HIWORD(wParam) != BN_CLICKED) return 1;
  HWND page = UiCtxGetWindow(context);
  const ItemValueList* list = UiDocGetSelValueList(page, row);
  // Both entries are needed: entry 0 is the value for a checked box and entry 1 the value for a
  // clear one, the same order that UiCtCheckShow uses.
  if (list == nullptr || list->entries == nullptr || list->count < 2) return 0;
  // The box has already changed when the click arrives, so this reads the state that the user
  // wants.
  const bool checked = SendMessageW(ControlOf(page, row), BM_GETCHECK, 0, 0) == BST_CHECKED;
  const ULONGLONG value = list->entries[checked ? 0 : 1].value;
  // When the offered value is not simply taken, the box still shows the click; showing it again
  // brings it back to what the settings hold.
  if (UiCtrlOfferValue(context, row, &value) == kUiChangeShowAgain) UiCtCheckShow(context, row);
  return 0;
}

// --------------------------------------------------------------- state rows

LONG_PTR UiCtStateHandler(UiCtrlContext* context, UINT message, WPARAM, LPARAM lParam,
                          const UiCtrlRow* row, const void*) {
  // There is no case for WM_COMMAND: a row with this handler changes no setting and only follows
  // its state when the page is refreshed or becomes active.
  if (message == UIM_REFRESH || UiIsNotification(message, lParam, PSN_SETACTIVE))
    UiCtrlFollowRowState(context, row, nullptr);
  return 0;
}

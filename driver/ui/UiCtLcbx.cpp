/*
 * Runs list boxes and combo boxes with one body of code, the kind picking a row of
 * kUiLcbxMessages. A control lists either the values of the row's current item or the row's items
 * themselves; UiCtLcbxFill writes the lines from the document and marks the current one. In the
 * other direction, a selection, double click or key is turned back into an item or value by the
 * text of its line, because hidden, disabled or sorted entries make line numbers differ from
 * indices. The change is then offered to the document, and a refused one leads to a refill that
 * shows the old state again.
 */
#include "driver/ui/UiCtLcbx.h"

#include "driver/settings/base/PsMem.h"
#include "driver/settings/constraints/CnstResult.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComNumber.h"
#include "driver/ui/UiCtLib.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDocument.h"
#include "driver/ui/UiMessages.h"
#include "platform/gdi/gdi_api.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/window.h"

// Indexed by kind, list box first. A 0 stands where that kind has no such message or notification:
// list boxes have no close notification and combo boxes no tab stops, so users of those two fields
// test the kind first.
const UiLcbxMessages kUiLcbxMessages[2] = {
    {LB_SELECTSTRING, LB_ADDSTRING, LB_SETITEMDATA, LB_GETITEMDATA, LB_GETTEXT, LB_GETCURSEL,
     LB_GETTEXTLEN, LB_RESETCONTENT, LB_SETCURSEL, LB_SETTABSTOPS, LBN_SELCHANGE, 0,
     LB_DELETESTRING, LB_INSERTSTRING, LB_ERR, LB_ERRSPACE, LBS_SORT},
    {CB_SELECTSTRING, CB_ADDSTRING, CB_SETITEMDATA, CB_GETITEMDATA, CB_GETLBTEXT, CB_GETCURSEL,
     CB_GETLBTEXTLEN, CB_RESETCONTENT, CB_SETCURSEL, 0, CBN_SELENDOK, CBN_CLOSEUP, CB_DELETESTRING,
     CB_INSERTSTRING, CB_ERR, CB_ERRSPACE, CBS_SORT},
};

namespace {

constexpr LONG kListItemHeight = 15;
constexpr WORD kListKindText = 6;
// Both lists end with kUiCtLibIdEnd, the mark by which a loop over them knows to skip the last
// element.
constexpr LONG kLineBitmaps[] = {kUiBitmapRefused, kUiBitmapCaution, kUiCtLibIdEnd};
constexpr LONG kLineIcons[] = {kUiIconOff, kUiIconOn, kUiCtLibIdEnd};
constexpr int kTextIndent = 3;
constexpr int kImageIndent = 19;

// Kept apart because the message table has no field for the count.
UINT CountMessage(int kind) { return kind == kUiLcbxList ? LB_GETCOUNT : CB_GETCOUNT; }

HWND ControlOf(const UiCtrlContext* context, const UiCtrlRow* row) {
  return GetDlgItem(UiCtxGetWindow(context), static_cast<int>(row->controlId));
}

LRESULT Send(const UiCtrlContext* context, const UiCtrlRow* row, UINT message, WPARAM wParam,
             LPARAM lParam) {
  return SendMessageW(ControlOf(context, row), message, wParam, lParam);
}

// Covers both the general error and the lack of space, which a control returns in place of a line
// number or a result.
bool Failed(int kind, LRESULT result) {
  return result == kUiLcbxMessages[kind].error || result == kUiLcbxMessages[kind].errorSpace;
}

// A null text equals nothing, not even another null, so an entry without a name cannot match.
bool SameText(const WCHAR* a, const WCHAR* b) {
  if (a == nullptr || b == nullptr) return false;
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The text of line `line`, read in a buffer sized by the line's length: a
// new tracked text, null for a line that cannot be read.
WCHAR* LineText(const UiCtrlContext* context, const UiCtrlRow* row, int kind, LRESULT line) {
  const UiLcbxMessages& m = kUiLcbxMessages[kind];
  // A bad line number gives a negative length and ends here. A length of 5 takes (5 + 1) * 2 = 12
  // bytes, and the caller frees the text with PSMEM_FREE.
  const LRESULT length = Send(context, row, m.getTextLength, static_cast<WPARAM>(line), 0);
  if (length < 0 || length > 0xFFFF) return nullptr;
  const auto bytes = (static_cast<std::size_t>(length) + 1) * sizeof(WCHAR);
  auto* text = static_cast<WCHAR*>(PSMEM_ALLOC(bytes));
  if (text == nullptr) return nullptr;
  text[0] = 0;
  if (Failed(kind, Send(context, row, m.getText, static_cast<WPARAM>(line),
                        reinterpret_cast<LPARAM>(text)))) {
    PSMEM_FREE(text);
    return nullptr;
  }
  text[length] = 0;
  return text;
}

LONG ValueState(const UiCtrlContext* context, const UiCtrlRow* row, LONG n) {
  return UiDocGetValueResultState(UiCtxGetWindow(context), UiDocGetSelItemId(context->page, row),
                                  n);
}

// The value slot to offer for entry n (negated for an on/off list).
ULONGLONG EntryValue(const ItemValueList* list, LONG n, const UiListSpec* spec) {
  const ULONGLONG value = list->entries[n].value;
  // Any nonzero value becomes 0 and 0 becomes 1, so selecting a line of an on/off list switches it
  // over.
  if ((spec->flags & kUiListOnOff) != 0) return value == 0 ? 1 : 0;
  return value;
}

int Offer(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec, int kind,
          ULONGLONG value) {
  const int answer = UiCtrlOfferValue(context, row, &value);
  // The control already shows the user's choice at this point; when the change is refused, the
  // refill puts the selection back on the document's value.
  if (answer == kUiChangeShowAgain) UiCtLcbxFill(context, row, spec, kind, FALSE);
  return answer;
}

// Appends `text` to `line` (capacity characters with the terminator).
void Append(WCHAR* line, std::size_t capacity, const WCHAR* text) {
  std::size_t n = 0;
  while (line[n] != 0) ++n;
  // Stops one short of the capacity to leave room for the terminator, so a long text is cut: a
  // 256-character line holds at most 255. A null text appends nothing.
  for (; text != nullptr && *text != 0 && n + 1 < capacity; ++text) line[n++] = *text;
  line[n] = 0;
}

constexpr std::size_t kLineChars = 256;

// Makes item n of a source-2 row current; `toggle` negates its value
// through the change protocol, else the page is asked to re-check. When the
// change is refused the previous item becomes current again.
int TakeItem(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec, int kind, LONG n,
             bool toggle) {
  HWND page = UiCtxGetWindow(context);
  // Remembered before the switch. The item has to become current first, because UiCtrlOfferValue
  // takes a row and a value but no item index.
  const LONG previous = UiDocGetSelIndex(page, row);
  if (UiDocSetSelIndex(page, row, n) != 1) return 0;
  if (!toggle) {
    UiMsgInfSetRecheck(context, 1, nullptr, row);
    return kUiChangeMoved;
  }
  const UiItemEntry* entry = UiDocGetRowItem(page, row, n);
  if (entry == nullptr) return 0;
  ULONGLONG value = entry->value == 0 ? 1 : 0;
  const int answer = UiCtrlOfferValue(context, row, &value);
  if (answer == kUiChangeShowAgain) {
    // A negative index means that no item was current before, so there is none to go back to.
    if (previous >= 0) UiDocSetSelIndex(page, row, previous);
    UiCtLcbxFill(context, row, spec, kind, FALSE);
  }
  return answer;
}

}  // namespace

// Cuts a name at its last newline, so the note after it is not shown: "A\nB\nC" becomes "A\nB".
// Null means that there is nothing to cut or no memory, and the callers then use the full name.
// The caller frees a returned text.
WCHAR* UiCtLcbxCutNote(const WCHAR* name) {
  if (name == nullptr) return nullptr;
  const WCHAR* last = nullptr;
  std::size_t length = 0;
  for (const WCHAR* c = name; *c != 0; ++c, ++length) {
    if (*c == u'\n') last = c;
  }
  if (last == nullptr) return nullptr;
  const auto cut = static_cast<std::size_t>(last - name);
  auto* text = static_cast<WCHAR*>(PSMEM_ALLOC((cut + 1) * sizeof(WCHAR)));
  if (text == nullptr) return nullptr;
  for (std::size_t i = 0; i < cut; ++i) text[i] = name[i];
  text[cut] = 0;
  return text;
}

// Runs the check over every value of the current item and passes on its answer; a row without a
// current item gives 0.
int UiCtLcbxCheckValues(UiCtrlContext* context, const UiCtrlRow* row) {
  if (context == nullptr || row == nullptr) return 0;
  LONG n = UiDocGetSelIndex(context->page, row);
  if (n < 0) return 0;
  return UiDataCheckRowValues(context, row, n, kUiCheckEveryValue);
}

// Turns the text of a line back into a value index, or -1. The hint is the line number, tried
// first because it equals the index when nothing was skipped or sorted.
LONG UiCtLcbxFindValueByName(UiCtrlContext* context, const UiCtrlRow* row, const WCHAR* text,
                             LONG hint) {
  const ItemValueList* list = UiDocGetSelValueList(UiCtxGetWindow(context), row);
  if (list == nullptr || list->entries == nullptr || text == nullptr) return -1;
  if (hint >= 0 && hint < list->count && SameText(list->entries[hint].name, text)) return hint;
  for (LONG i = 0; i < list->count; ++i) {
    const WCHAR* name = list->entries[i].name;
    if (name == nullptr) continue;
    WCHAR* cut = UiCtLcbxCutNote(name);
    // The lines were added without their notes, so the name has to be cut in the same way before
    // comparing.
    const bool same = SameText(cut != nullptr ? cut : name, text);
    if (cut != nullptr) PSMEM_FREE(cut);
    if (same) return i;
  }
  return -1;
}

// Writes one line per listed value and selects the current one. With addLines false the lines are
// taken as already there and the loop just works out where the current value stands.
int UiCtLcbxFillValues(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                       int kind, LONG rowState, BOOL addLines) {
  HWND page = UiCtxGetWindow(context);
  const ItemValueList* list = UiDocGetSelValueList(page, row);
  if (list == nullptr || list->entries == nullptr) return 0;
  const LONG current = UiDocGetSelValue(page, row);
  // An item without a current value is refused, except in a combo box with an edit part, where the
  // value may be typed text that matches no entry.
  if (current < 0 && !(kind == kUiLcbxCombo && (spec->flags & kUiListEditPart) != 0)) return 0;
  const UiLcbxMessages& m = kUiLcbxMessages[kind];
  LRESULT currentLine = -1;
  LRESULT position = 0;
  for (LONG i = 0; i < list->count; ++i) {
    const WCHAR* name = list->entries[i].name;
    if (name == nullptr) continue;
    const LONG state = ValueState(context, row, i);
    if (state == kUiStateDisabled || state == kUiStateHidden) continue;  // not listed
    LRESULT at = position++;
    if (addLines) {
      WCHAR* cut = UiCtLcbxCutNote(name);
      at = Send(context, row, m.add, 0, reinterpret_cast<LPARAM>(cut != nullptr ? cut : name));
      // The control has its own copy of the text once the message returns, so the cut name can go
      // before the result is tested.
      if (cut != nullptr) PSMEM_FREE(cut);
      if (Failed(kind, at)) return 0;
      const bool images =
          !(kind == kUiLcbxCombo && rowState == kUiStateDisabled) && rowState != kUiStateHidden;
      // The image belongs to a line that exists, so it is set after the add, using the line number
      // that came back.
      if (images &&
          !UiCtLcbxSetItemImage(context, row, spec, kind, UiDocGetSelIndex(page, row), i, at)) {
        return 0;
      }
    }
    if (i == current) currentLine = at;
  }
  // A hidden row of a list box gets no selection; its lines stay without a current one.
  if (kind == kUiLcbxList && rowState == kUiStateHidden) return 1;
  const bool sorted = (GetWindowLongW(ControlOf(context, row), GWL_STYLE) & m.sortedStyle) != 0;
  // In a sorted control later additions shift earlier lines, so the number remembered in the loop
  // may be stale and the current value is selected by its text instead.
  if (sorted && current >= 0) {
    WCHAR* cut = UiCtLcbxCutNote(list->entries[current].name);
    Send(context, row, m.selectString, static_cast<WPARAM>(-1),
         reinterpret_cast<LPARAM>(cut != nullptr ? cut : list->entries[current].name));
    if (cut != nullptr) PSMEM_FREE(cut);
  } else {
    // When the current value was not listed this is still -1, which clears the selection.
    Send(context, row, m.setSel, static_cast<WPARAM>(currentLine), 0);
  }
  return 1;
}

// Turns a line back into an item index by the item's list name, or -1. Null arguments also give
// -1, so a text that could not be read may be passed in.
LONG UiCtLcbxFindItemByName(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                            const WCHAR* text) {
  if (context == nullptr || row == nullptr || spec == nullptr || text == nullptr) return -1;
  HWND page = UiCtxGetWindow(context);
  const bool twoColumns = (spec->columns & 0x3) == 0x3;
  for (LONG n = 0; n < row->itemCount; ++n) {
    const ItemValueList* list = UiDocGetRowValueList(page, row, n);
    if (list == nullptr || list->name == nullptr) continue;
    const WCHAR* a = list->name;
    const WCHAR* b = text;
    while (*a != 0 && *a == *b) {
      ++a;
      ++b;
    }
    // The name must end where the text ends or, with two columns, at the tab: "Fonts\tSmall"
    // matches the name "Fonts", while "Fonts2" does not.
    if (*a == 0 && (*b == 0 || (twoColumns && *b == u'\t'))) return n;
  }
  return -1;
}

namespace {

// Whether item n of the row gets a line in a source-2 list.
bool ItemListed(HWND page, const UiCtrlRow* row, int kind, LONG n) {
  const ItemValueList* list = UiDocGetRowValueList(page, row, n);
  const UiItemEntry* entry = UiDocGetRowItem(page, row, n);
  if (list == nullptr || entry == nullptr) return false;
  const LONG state = UiDocGetListState(page, entry->itemId);
  // A combo box leaves out disabled items as well, while a list box keeps them and drops just the
  // hidden ones.
  return state != kUiStateHidden && !(kind == kUiLcbxCombo && state == kUiStateDisabled);
}

// The line of item n: its list name and, with column bit 1, a tab and its
// current value.
void ItemLine(HWND page, const UiCtrlRow* row, const UiListSpec* spec, LONG n, WCHAR* line) {
  // Both pointers are used unchecked, so ItemListed must have accepted item n first.
  const ItemValueList* list = UiDocGetRowValueList(page, row, n);
  const UiItemEntry* entry = UiDocGetRowItem(page, row, n);
  line[0] = 0;
  Append(line, kLineChars, list->name);
  if ((spec->columns & 0x2) == 0) return;
  Append(line, kLineChars, u"\t");
  // For a text item the value slot holds the address of the text itself.
  if (list->kind == kListKindText && entry->valueType == kItemTypeText) {
    Append(line, kLineChars,
           reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(entry->value)));
  } else if (list->kind == kListKindText) {
    // A number with limits (a count, a level): its value as a number.
    WCHAR* number = nullptr;
    if (UiComFormatValueText(&number, 0, true, entry->valueType, &entry->value)) {
      Append(line, kLineChars, number);
      PSMEM_FREE(number);
    }
  } else if (entry->valueIndex >= 0 && entry->valueIndex < list->count &&
             list->entries != nullptr) {
    const WCHAR* name = list->entries[entry->valueIndex].name;
    WCHAR* cut = UiCtLcbxCutNote(name);
    // An unnamed value leaves the column empty, since Append takes null.
    Append(line, kLineChars, cut != nullptr ? cut : name);
    if (cut != nullptr) PSMEM_FREE(cut);
  }
}

// Whether a refresh remakes the line of item n: the current item, an item
// the current item's rules look at, or an item the change wrote.
bool LineChanged(UiCtrlContext* context, const UiCtrlRow* row, LONG n, LONG current) {
  if (n == current) return true;
  const WORD item = row->items[n].itemId;
  if (UiCtxIsItemChanged(context, item)) return true;
  // The result of the current item names the items its rules involve; those may have a new state
  // even though their values were not written.
  const ConstraintResult* result = UiDocGetSelListData(UiCtxGetWindow(context), row);
  return result != nullptr && CnstListContains(result->involvedList, result->involvedCount, item);
}

// Whether the lines of the control are one per listed item, in order (and
// not, say, the single line of a list without items).
bool LinesAreItems(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec, int kind) {
  // Expects the caller to have compared the line count already, since it reads one line per listed
  // item and does not look for extra ones.
  HWND page = UiCtxGetWindow(context);
  LRESULT line = 0;
  for (LONG n = 0; n < row->itemCount; ++n) {
    if (!ItemListed(page, row, kind, n)) continue;
    WCHAR* text = LineText(context, row, kind, line++);
    const LONG item = text != nullptr ? UiCtLcbxFindItemByName(context, row, spec, text) : -1;
    if (text != nullptr) PSMEM_FREE(text);
    // Two items of the same name also end here: the search returns the first of them for both
    // lines, so the list is emptied and rebuilt.
    if (item != n) return false;
  }
  return true;
}

}  // namespace

// Fills the control with one line per listed item and selects the current item's line; a row with
// nothing to list gets a single explanatory line. A failed message stops the fill and returns 0.
int UiCtLcbxFillItems(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                      int kind) {
  HWND page = UiCtxGetWindow(context);
  const UiLcbxMessages& m = kUiLcbxMessages[kind];
  const LONG current = UiDocGetSelIndex(page, row);
  LRESULT lines = 0;
  // Counted beforehand, because the decision to keep the existing lines compares this number with
  // what the control holds.
  for (LONG n = 0; n < row->itemCount; ++n) {
    if (ItemListed(page, row, kind, n)) ++lines;
  }
  // A list that is not emptied before a refill keeps its lines when they
  // are still one per item; at a refresh only the lines whose item changed
  // are made again, in their place.
  bool inPlace = false;
  if ((spec->flags & kUiListNoEmpty) != 0) {
    const LRESULT count = Send(context, row, CountMessage(kind), 0, 0);
    inPlace = count > 0 && count == lines && LinesAreItems(context, row, spec, kind);
    // UiCtLcbxFill does not empty such a list, so it is done here when the lines do not fit. A
    // lone explanatory line left from an earlier fill may match a count of 1, but its text names
    // no item, so it goes too.
    if (count > 0 && !inPlace) Send(context, row, m.empty, 0, 0);
  }
  const bool refresh = UiCtxGetMessage(context) == static_cast<LONG>(UIM_REFRESH);
  LRESULT currentLine = -1;
  LRESULT position = 0;
  for (LONG n = 0; n < row->itemCount; ++n) {
    if (!ItemListed(page, row, kind, n)) continue;
    const ItemValueList* list = UiDocGetRowValueList(page, row, n);
    const UiItemEntry* entry = UiDocGetRowItem(page, row, n);
    LRESULT at = position++;
    // Outside a refresh every line is made again, even when the lines stay in place.
    const bool remake = !inPlace || !refresh || LineChanged(context, row, n, current);
    if (remake) {
      WCHAR line[kLineChars];
      ItemLine(page, row, spec, n, line);
      if (inPlace) {
        // Removing and inserting at the same number keeps the lines below where they were, so the
        // positions counted for them remain right.
        if (Failed(kind, Send(context, row, m.remove, static_cast<WPARAM>(at), 0))) return 0;
        at = Send(context, row, m.insert, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(line));
      } else {
        at = Send(context, row, m.add, 0, reinterpret_cast<LPARAM>(line));
      }
      if (Failed(kind, at)) return 0;
      // Lists of this kind carry no entry to take an image from, so their lines get none.
      if (list->kind != kListKindText &&
          !UiCtLcbxSetItemImage(context, row, spec, kind, n, entry->valueIndex, at)) {
        return 0;
      }
    }
    if (n == current || (current == 0 && row->itemCount == 1)) currentLine = at;
  }
  // Nothing was added above in this case. The explanatory line is not selected, and it stands for
  // no item.
  if (lines == 0) {
    WCHAR* none = nullptr;
    if (!UiComLoadFormat(&none, 0, kUiStringNoItems, {})) return 0;
    const LRESULT at = Send(context, row, m.add, 0, reinterpret_cast<LPARAM>(none));
    PSMEM_FREE(none);
    return Failed(kind, at) ? 0 : 1;
  }
  Send(context, row, m.setSel, static_cast<WPARAM>(currentLine), 0);
  return 1;
}

// The common entry for showing the document's state in the control. With rebuild false just the
// selection is brought up to date where that is enough; the return is 1 on success.
int UiCtLcbxFill(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec, int kind,
                 BOOL rebuild) {
  if (context == nullptr || row == nullptr || spec == nullptr) return 0;
  HWND page = UiCtxGetWindow(context);
  // A list of items shows values in its lines and a list with state images shows states, both of
  // which can change without a change of selection, so moving the selection alone would leave them
  // stale.
  if (!rebuild && (spec->source == kUiListItems || (spec->flags & kUiListStateImages) != 0)) {
    rebuild = TRUE;
  }
  const UiLcbxMessages& m = kUiLcbxMessages[kind];
  LRESULT top = 0;
  if (rebuild) {
    // Read before the list is emptied, since that loses the scroll position, and set again at the
    // end so the list does not jump under the user.
    if (kind == kUiLcbxList) top = Send(context, row, LB_GETTOPINDEX, 0, 0);
    if ((spec->flags & kUiListNoEmpty) == 0) Send(context, row, m.empty, 0, 0);
  }
  int ok = 1;
  if ((spec->flags & kUiListFillCallback) != 0) {
    ok = spec->fillCallback != nullptr && spec->fillCallback(context, row, spec, kind) ? 1 : 0;
  } else if (spec->source == kUiListValues) {
    // An item without a value list has nothing to offer: the control is disabled and this counts
    // as success.
    if (UiDocGetSelValueList(page, row) == nullptr) {
      EnableWindow(ControlOf(context, row), FALSE);
      return 1;
    }
    LONG state = UiDocGetSelListState(page, row);
    if (UiCtxGetEditable(context) != 0) UiCtrlApplyRowState(page, row, &state);
    ok = UiCtLcbxFillValues(context, row, spec, kind, state, rebuild);
  } else {
    ok = UiCtLcbxFillItems(context, row, spec, kind);
  }
  // Comes after the fill, because setting the selection of a combo box overwrites the text of its
  // edit part.
  if (kind == kUiLcbxCombo && (spec->flags & kUiListEditPart) != 0) {
    UiCtEditShow(context, row, spec->editSpec);
  }
  if (rebuild && kind == kUiLcbxList)
    Send(context, row, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  return ok;
}

// Reads the selected line back as text and makes it the current item or offers it as the new
// value. Returns the answer to the change, or 0 when the line leads to nothing.
int UiCtLcbxOnSelect(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                     int kind) {
  const UiLcbxMessages& m = kUiLcbxMessages[kind];
  const LRESULT line = Send(context, row, m.getSel, 0, 0);
  if (Failed(kind, line)) return 0;
  WCHAR* text = LineText(context, row, kind, line);
  if (text == nullptr) return 0;
  if (spec->source == kUiListItems) {
    const LONG n = UiCtLcbxFindItemByName(context, row, spec, text);
    PSMEM_FREE(text);
    // In an on/off list of items, selecting a line also switches its value; otherwise it just
    // moves the current item.
    return n < 0 ? 0 : TakeItem(context, row, spec, kind, n, (spec->flags & kUiListOnOff) != 0);
  }
  const LONG n = UiCtLcbxFindValueByName(context, row, text, static_cast<LONG>(line));
  PSMEM_FREE(text);
  const ItemValueList* list = UiDocGetSelValueList(UiCtxGetWindow(context), row);
  if (n < 0 || list == nullptr) return 0;
  return Offer(context, row, spec, kind, EntryValue(list, n, spec));
}

// Steps the current item to its next usable value, for lists that have kUiListDblClkSteps set.
int UiCtLcbxOnDblClk(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                     int kind) {
  if ((spec->flags & kUiListDblClkSteps) == 0) return 0;
  HWND page = UiCtxGetWindow(context);
  if (spec->source == kUiListItems) {
    // The clicked line's item becomes current and steps its value.
    const LRESULT line = Send(context, row, kUiLcbxMessages[kind].getSel, 0, 0);
    if (Failed(kind, line)) return 0;
    WCHAR* text = LineText(context, row, kind, line);
    const LONG n = text != nullptr ? UiCtLcbxFindItemByName(context, row, spec, text) : -1;
    if (text != nullptr) PSMEM_FREE(text);
    // From here on the current item is the clicked one, so the lookups below read its list and
    // value.
    if (n < 0 || UiDocSetSelIndex(page, row, n) != 1) return 0;
  }
  const ItemValueList* list = UiDocGetSelValueList(page, row);
  // Lists of these kinds have no set of values to step through.
  if (list == nullptr || list->entries == nullptr || list->count <= 0 ||
      list->kind == kItemListUncheckable || list->kind == kListKindText) {
    return 0;
  }
  if (kind == kUiLcbxList && UiDocGetSelListState(page, row) == kUiStateDisabled) return 0;
  const LONG current = UiDocGetSelValue(page, row);
  if (current < 0) return 0;
  // The next value with a name that is not disabled, from the start again
  // after the last; none when the search comes back to the current value.
  for (LONG step = 1; step < list->count; ++step) {
    // With 4 values and the third current (index 2) the order tried is 3, 0, 1. A list of one
    // value has no step to try and falls out of the loop.
    const LONG n = (current + step) % list->count;
    if (list->entries[n].name == nullptr || ValueState(context, row, n) == kUiStateDisabled) {
      continue;
    }
    // The entry's own value is offered, without the negation that EntryValue makes for an on/off
    // list.
    return Offer(context, row, spec, kind, list->entries[n].value);
  }
  return 0;
}

// Handles WM_VKEYTOITEM for the list box. By that message's contract -2 says the key is dealt with
// and the list must not move, and -1 leaves the key to the list's default handling.
LONG_PTR UiCtLcbxOnVKey(UiCtrlContext* context, WPARAM wParam, const UiCtrlRow* row,
                        const UiListSpec* spec, int kind) {
  if (kind != kUiLcbxList) return -2;
  const WORD key = LOWORD(wParam);
  // Virtual keys 32 to 40 are the space bar, page up and down, end, home and the arrows; letters
  // and the rest keep their usual search.
  if (key < 32 || key > 40) return -1;
  const LRESULT count = Send(context, row, LB_GETCOUNT, 0, 0);
  const LRESULT current = Send(context, row, LB_GETCURSEL, 0, 0);
  LRESULT target = current;
  switch (key) {
    case 33:  // page up
    case 36:  // home
      target = 0;
      break;
    case 34:  // page down
    case 35:  // end
      target = count - 1;
      break;
    case 37:  // left
    case 38:  // up
      target = current - 1;
      break;
    case 39:  // right
    case 40:  // down
      target = current + 1;
      break;
    default:  // space: the current line
      break;
  }
  if (target < 0 || target >= count) return -2;
  WCHAR* text = LineText(context, row, kind, target);
  if (spec->source == kUiListItems) {
    // A line that could not be read gives null here, which the search answers with -1.
    const LONG item = UiCtLcbxFindItemByName(context, row, spec, text);
    if (text != nullptr) PSMEM_FREE(text);
    if (item < 0) return -2;
    const int answer =
        TakeItem(context, row, spec, kind, item, key == 32 && (spec->flags & kUiListOnOff) != 0);
    // The return of -2 stops the list from moving by itself, so the selection is set by hand, and
    // only once the change was taken.
    if (answer == kUiChangeMoved) Send(context, row, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
    return -2;
  }
  const LONG n = UiCtLcbxFindValueByName(context, row, text, static_cast<LONG>(target));
  if (text != nullptr) PSMEM_FREE(text);
  const ItemValueList* list = UiDocGetSelValueList(UiCtxGetWindow(context), row);
  if (n < 0 || list == nullptr) return -2;
  ULONGLONG value = list->entries[n].value;
  // Arrow keys offer the value of the line they reach; the space bar in an on/off list switches it
  // over instead.
  if (key == 32 && (spec->flags & kUiListOnOff) != 0) value = value == 0 ? 1 : 0;
  const int answer = UiCtrlOfferValue(context, row, &value);
  if (answer == kUiChangeMoved) {
    Send(context, row, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
  } else if (answer == kUiChangeShowAgain) {
    UiCtLcbxFill(context, row, spec, kind, FALSE);
  }
  return -2;
}

// Commits what was typed in the edit part of a combo box. Returns 1 when the text is refused,
// which the handler passes on as its answer to the page, and 0 otherwise, also for controls
// without an edit part.
int UiCtLcbxCheckEdit(UiCtrlContext* context, UINT message, LPARAM lParam, const UiCtrlRow* row,
                      const UiListSpec* spec, int kind) {
  if (kind != kUiLcbxCombo || spec == nullptr || (spec->flags & kUiListEditPart) == 0 ||
      spec->editSpec == nullptr) {
    return 0;
  }
  // On cancel or reset the typed text is being thrown away, so a bad one must not hold the user
  // back.
  if (UiCtxGetValue(context) == kUiButtonCancel || UiIsNotification(message, lParam, PSN_RESET)) {
    return 0;
  }
  ItemValueList* list = UiDocGetSelValueList(UiCtxGetWindow(context), row);
  const WORD kind0 = list != nullptr ? list->kind : 0;
  // The typed text is weighed against the list's limits, not its values.
  if (list != nullptr && kind0 != kItemListUncheckable) list->kind = kListKindText;
  const int answer = UiCtEditCommit(context, message, row, spec->editSpec, TRUE);
  // The list is the document's and not a copy, so its kind has to go back whatever the answer was,
  // before other code reads it.
  if (list != nullptr) list->kind = kind0;
  return answer == kUiChangeShowAgain ? 1 : 0;
}

// Returns a pointer into the document's list, not a copy, or null for an index out of range. For a
// row that lists values, itemIndex plays no part.
const ItemValueEntry* UiCtLcbxGetEntry(UiCtrlContext* context, const UiCtrlRow* row,
                                       const UiListSpec* spec, LONG itemIndex, LONG valueIndex) {
  if (context == nullptr || row == nullptr || spec == nullptr) return nullptr;
  HWND page = UiCtxGetWindow(context);
  const ItemValueList* list = spec->source == kUiListItems
                                  ? UiDocGetRowValueList(page, row, itemIndex)
                                  : UiDocGetSelValueList(page, row);
  if (list == nullptr || list->entries == nullptr || valueIndex < 0 || valueIndex >= list->count) {
    return nullptr;
  }
  return &list->entries[valueIndex];
}

// Stores the handle of a line's image as its item data, which UiCtLcbxDrawItem later compares with
// the loaded images. State images come before on/off icons when both flags are set.
int UiCtLcbxSetItemImage(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec,
                         int kind, LONG itemIndex, LONG valueIndex, LRESULT line) {
  if (context == nullptr || row == nullptr || spec == nullptr || itemIndex < 0 ||
      itemIndex >= row->itemCount) {
    return 0;
  }
  HWND page = UiCtxGetWindow(context);
  void* image = nullptr;
  if ((spec->flags & kUiListStateImages) != 0) {
    switch (UiDocGetValueResultState(page, row->items[itemIndex].itemId, valueIndex)) {
      case 2:
      case 10:
      case 11:
        image = UiCtLibGetBitmap(context, kUiBitmapCaution);
        break;
      case 3:
      case 5:
        image = UiCtLibGetBitmap(context, kUiBitmapRefused);
        break;
      default:
        break;
    }
  } else if ((spec->flags & kUiListOnOff) != 0) {
    // The first word of the value: a list of settings shows the item's
    // current value, a list of values the value of the line.
    ULONGLONG value = 0;
    if (spec->source == kUiListItems) {
      const UiItemEntry* entry = UiDocGetRowItem(page, row, itemIndex);
      if (entry == nullptr) return 0;
      value = entry->value;
    } else {
      const ItemValueEntry* entry = UiCtLcbxGetEntry(context, row, spec, itemIndex, valueIndex);
      if (entry == nullptr) return 0;
      value = entry->value;
    }
    // Just the low 16 bits decide: a value of 1 shows the on icon, 0x10000 the off icon.
    image = UiCtLibGetIcon(context, (value & 0xFFFF) != 0 ? kUiIconOn : kUiIconOff);
  }
  // Sent even when there is no image, so that a line whose image is gone has its old handle
  // replaced by null.
  const LRESULT set = Send(context, row, kUiLcbxMessages[kind].setItemData,
                           static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(image));
  return Failed(kind, set) ? 0 : 1;
}

// Paints one owner-drawn line: background, text, then the image at the left edge. Returns 0 when
// there is nothing to draw.
int UiCtLcbxDrawItem(UiCtrlContext* context, const UiCtrlRow* row, const UiListSpec* spec, int kind,
                     const DRAWITEMSTRUCT* draw) {
  // An item ID of -1 comes from an empty control, and a change of focus alone needs no drawing
  // here.
  if (context == nullptr || row == nullptr || spec == nullptr || draw == nullptr ||
      draw->hDC == nullptr || draw->itemID == static_cast<UINT>(-1) ||
      (draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) {
    return 0;
  }
  HDC dc = draw->hDC;
  int indent = kTextIndent;
  if ((spec->flags & kUiListStateImages) != 0) {
    // Leaves room for the image at the left; without images the text starts closer to the edge.
    indent = kImageIndent;
  } else if ((spec->flags & kUiListOnOff) != 0) {
    indent = UiComScaleForDpi(dc, kImageIndent, LOGPIXELSX);
  }
  int text = COLOR_WINDOWTEXT;
  int back = COLOR_WINDOW;
  if ((draw->itemState & ODS_DISABLED) != 0) {
    text = COLOR_GRAYTEXT;
    // A disabled combo box is grey throughout, while a disabled list box keeps its window
    // background and greys the text alone.
    back = kind == kUiLcbxList ? COLOR_WINDOW : COLOR_BTNFACE;
  } else if ((draw->itemState & ODS_SELECTED) != 0) {
    text = COLOR_HIGHLIGHTTEXT;
    back = COLOR_HIGHLIGHT;
  }
  const RECT& r = draw->rcItem;
  FillRect(dc, &r, GetSysColorBrush(back));
  WCHAR* line = LineText(context, row, kind, static_cast<LRESULT>(draw->itemID));
  if (line != nullptr) {
    int length = 0;
    while (line[length] != 0) ++length;
    SIZE size{};
    GetTextExtentPoint32W(dc, line, length, &size);
    const COLORREF oldText = SetTextColor(dc, GetSysColor(text));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // Centred in height: a line from 30 to 45 with text 13 high starts at (75 - 13) / 2 = 31. The
    // transparent mode above lets the filled background show between the letters.
    TextOutW(dc, r.left + indent, (r.top + r.bottom - size.cy) / 2, line, length);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
    PSMEM_FREE(line);
  }
  // The line's image, when it is one of the images the page holds (a line
  // made before the images were freed keeps a handle no longer valid).
  const auto data = static_cast<ULONG_PTR>(draw->itemData);
  const auto isImage = [&](const void* image) {
    return image != nullptr && reinterpret_cast<ULONG_PTR>(image) == data;
  };
  for (const LONG id : kLineBitmaps) {
    HBITMAP bitmap = UiCtLibGetBitmap(context, id);
    // The item data is matched against the loaded handles, so a line without an image, or with an
    // icon, passes through this loop undrawn.
    if (id == kUiCtLibIdEnd || !isImage(bitmap)) continue;
    BITMAP info{};
    HDC memory = CreateCompatibleDC(dc);
    if (memory != nullptr && GetObjectW(bitmap, sizeof(info), &info) != 0) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      BitBlt(dc, r.left, r.top + (r.bottom - r.top - info.bmHeight) / 2, info.bmWidth,
             info.bmHeight, memory, 0, 0, SRCCOPY);
      // The bitmap is the page's shared one, so it is taken out of the memory DC before that is
      // deleted, and it is not freed here.
      SelectObject(memory, old);
    }
    if (memory != nullptr) DeleteDC(memory);
  }
  for (const LONG id : kLineIcons) {
    HICON icon = UiCtLibGetIcon(context, id);
    if (id != kUiCtLibIdEnd && isImage(icon)) {
      DrawIconEx(dc, r.left, r.top, icon, 0, 0, 0, nullptr, DI_NORMAL);
    }
  }
  return 1;
}

// Sorts a control's notifications by code. Returns 1 for a code that is not handled, 0 otherwise.
LONG_PTR UiCtLcbxOnCommand(UiCtrlContext* context, WPARAM wParam, const UiCtrlRow* row,
                           const UiListSpec* spec, int kind) {
  const WORD code = HIWORD(wParam);
  const UiLcbxMessages& m = kUiLcbxMessages[kind];
  // 2 is the double-click code of both list boxes and combo boxes, so one test serves both kinds.
  if (code == 2) {
    UiCtLcbxOnDblClk(context, row, spec, kind);
  } else if (code == m.selectNotification) {
    UiCtLcbxOnSelect(context, row, spec, kind);
  } else if (kind == kUiLcbxCombo && code == m.closeNotification) {
    // The list may close without a choice, after the highlight has moved; the refill brings the
    // shown selection back to the document's value.
    UiCtLcbxFill(context, row, spec, kind, FALSE);
  } else if (kind == kUiLcbxCombo && code == CBN_KILLFOCUS) {
    UiCtLcbxCheckEdit(context, WM_COMMAND, 0, row, spec, kind);
  } else if (kind == kUiLcbxCombo && code == CBN_DROPDOWN) {
    // The states may have changed since the list was made.
    if (UiCtLcbxCheckValues(context, row) == 1) {
      UiCtLcbxFill(context, row, spec, kind, FALSE);
      // When the check reports 1, the line that the refill selected is offered as if the user had
      // picked it, which brings the document in step with the list.
      UiCtLcbxOnSelect(context, row, spec, kind);
    }
  } else {
    return 1;
  }
  return 0;
}

// The message handler shared by both kinds. Activation fills the control and loads its images,
// leaving the page checks the typed text and frees them, and the messages between keep the control
// and the document in step.
LONG_PTR UiCtLcbxHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiCtrlRow* row, const UiListSpec* spec, int kind) {
  if (context == nullptr || row == nullptr || spec == nullptr) return 0;
  const UiLcbxMessages& m = kUiLcbxMessages[kind];
  if (UiIsNotification(message, lParam, PSN_SETACTIVE)) {
    // Done here because UiCtLcbxFill leaves a kUiListNoEmpty list as it is, and lines from an
    // earlier activation may hold handles of images freed since.
    Send(context, row, m.empty, 0, 0);
    // Has to come before the fill, which stores the image handles in the lines.
    UiCtLibLoadImages(context, kLineBitmaps, kLineIcons);
    if (kind == kUiLcbxList && (spec->columns & 0x3) == 0x3) {
      // The message takes the address of an int, so the stop is copied out. It lines up the second
      // column after the tab that ItemLine writes.
      int stop = spec->tabStop;
      Send(context, row, m.setTabStops, 1, reinterpret_cast<LPARAM>(&stop));
    }
    if (kind == kUiLcbxList && spec->source == kUiListValues) UiCtLcbxCheckValues(context, row);
    UiCtLcbxFill(context, row, spec, kind, TRUE);
    if (kind == kUiLcbxCombo && (spec->flags & kUiListEditPart) != 0) {
      UiCtEditInit(UiCtxGetWindow(context), context, row, spec->editSpec);
    }
    return 0;
  }
  if (UiIsNotification(message, lParam, PSN_KILLACTIVE) ||
      UiIsNotification(message, lParam, PSN_RESET) ||
      UiIsNotification(message, lParam, PSN_APPLY)) {
    // A property sheet sends PSN_KILLACTIVE to the active page before PSN_APPLY, so the typed text
    // has been weighed by then and is not committed twice.
    const int refused = UiIsNotification(message, lParam, PSN_APPLY)
                            ? 0
                            : UiCtLcbxCheckEdit(context, message, lParam, row, spec, kind);
    UiCtLibFreeImages(context, kLineBitmaps, kLineIcons);
    if (kind == kUiLcbxCombo && (spec->flags & kUiListEditPart) != 0) {
      UiCtEditDropKept(context, row);
    }
    return refused;
  }
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) != LOWORD(row->controlId)) return 0;
      UiCtLcbxOnCommand(context, wParam, row, spec, kind);
      return 0;
    // A refresh follows a change in some row of the page, and the context names that row; without
    // one there is nothing to follow.
    case UIM_REFRESH: {
      const UiCtrlRow* cause = UiCtxGetRow(context);
      if (cause == nullptr) return 0;
      if (kind == kUiLcbxList && spec->source == kUiListValues) UiCtLcbxCheckValues(context, row);
      const bool other = cause != row;
      // A change from the control's own row needs just the selection, as its lines are the same; a
      // change elsewhere may alter which values are listed. A list box can opt out with
      // kUiListKeepOnRefresh, a combo box cannot.
      const BOOL rebuild =
          kind == kUiLcbxCombo
              ? (other ? TRUE : FALSE)
              : (other && (spec->flags & kUiListKeepOnRefresh) == 0 ? TRUE : FALSE);
      UiCtLcbxFill(context, row, spec, kind, rebuild);
      return 1;
    }
    case UIM_RESET:
      UiCtLcbxFill(context, row, spec, kind, FALSE);
      return 0;
    case UIM_QUERY:
      return UiCtLcbxCheckEdit(context, message, lParam, row, spec, kind);
    case WM_MEASUREITEM:
      // A fixed height, the same for each line whatever the font.
      if (lParam != 0) reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kListItemHeight;
      return 1;
    case WM_VKEYTOITEM:
      return UiCtLcbxOnVKey(context, wParam, row, spec, kind);
    case WM_DRAWITEM:
      return UiCtLcbxDrawItem(context, row, spec, kind,
                              reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    default:
      return 0;
  }
}

// Binds the shared handler to list boxes. The extra pointer of the row must be a UiListSpec, as it
// is cast without a check; null is answered with 0.
LONG_PTR UiCtLcbxListHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiCtrlRow* row, const void* extra) {
  return UiCtLcbxHandler(context, message, wParam, lParam, row,
                         static_cast<const UiListSpec*>(extra), kUiLcbxList);
}

// The same for combo boxes.
LONG_PTR UiCtLcbxComboHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void* extra) {
  return UiCtLcbxHandler(context, message, wParam, lParam, row,
                         static_cast<const UiListSpec*>(extra), kUiLcbxCombo);
}

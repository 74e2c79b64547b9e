// The user-details setup dialog (slot 23) that the Configuration page opens:
// the user details a job carries, in one of two sets of device items chosen
// by item 4645. Each row edits the item of the current set; the name and
// identification rows also follow the kind of user name chosen in combo box
// 5399, and the identification is kept in the settings core's coded form on
// models that keep pass codes coded (the edit layer codes and decodes it and
// wipes its copies; the text never reaches a message).
#include <cstdint>
#include <iterator>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPagesConfig.h"
#include "driver/ui/UserDetailsDlg.h"
#include "platform/ui/message_box.h"

using namespace ui_pages;

namespace {

// Without this bit UiDspHdrMapUserItem does not look up kind 0, so the name and identification
// rows get kUiNoItem for it.
constexpr DWORD kFeatureZeroKind = 0x80000;
constexpr DWORD kFeatureSwitchRule = 0x100000;
constexpr DWORD kFeatureCodedPassCodes = 0x200000;
constexpr WORD kKindCombo = 5399;
constexpr WORD kItemSet = 4645;
constexpr WORD kItemSwitch = 4656;  // + set
constexpr WORD kItemKind = 4647;    // + set
constexpr WORD kItemLoginName = 36896;
constexpr DWORD kNameControl = 5405;
constexpr DWORD kIdControl = 5407;
constexpr UINT kStringEmptyName = 4733;
constexpr int kStringCaption = 265;
constexpr int kLoginNameBytes = 80;

// The item a set's kind gives the name row and the identification row.
constexpr UiUserItemMapRow kNameMap[kUiUserItemMapRows] = {
    {0, 0, 0, kItemLoginName}, {1, 0, 0, kItemLoginName}, {0, 7, 7, 4649}, {1, 7, 7, 4650}};
// Set 0 uses 4651 and set 1 uses 4636 for both kinds. Only the plain items stand here:
// UiDspHdrMapUserItem replaces them with 4652 and 4653 after the lookup when pass codes are coded.
constexpr UiUserItemMapRow kIdMap[kUiUserItemMapRows] = {
    {0, 0, 0, 4651}, {1, 0, 0, 4636}, {0, 7, 7, 4651}, {1, 7, 7, 4636}};

// The character classes are the user details prompt's: the name takes no
// blanks, the identification and the further text do.
constexpr BYTE kCheckAll = kUiEditCheckKillActive | kUiEditCheckQuery;
constexpr UiEditSpec kNameSpec = {kUiEditLiveText | kUiEditLenient, 32, &kUserDetailsVisibleClass,
                                  nullptr, kCheckAll};
constexpr UiEditSpec kIdSpec = {kUiEditLiveText | kUiEditLenient, 12, &kUserDetailsPrintableClass,
                                nullptr, kCheckAll};
// Differs from kIdSpec only in kUiEditScrambled. UserDetailsIdHandler picks between the two on
// each message, from the coded flag of the item lookup.
constexpr UiEditSpec kCodedIdSpec = {kUiEditLiveText | kUiEditLenient | kUiEditScrambled, 12,
                                     &kUserDetailsPrintableClass, nullptr, kCheckAll};
constexpr UiEditSpec kTextSpec = {kUiEditLiveText | kUiEditLenient, 32, &kUserDetailsPrintableClass,
                                  nullptr, kCheckAll};
// A row's extra is the address of one of these pointers, so the edit handler gets a pointer to a
// spec pointer. UserDetailsIdHandler builds the same shape from a local.
constexpr const UiEditSpec* kNameEdit = &kNameSpec;
constexpr const UiEditSpec* kIdEdit = &kIdSpec;
constexpr const UiEditSpec* kTextEdit = &kTextSpec;

constexpr LONG kSwitchButtons[] = {5397, 5400};
constexpr UiRadioSpec kSwitchRadio = {2, kSwitchButtons};
constexpr UiButtonSpec kOkButton = {kUiButtonOk, nullptr};
constexpr UiButtonSpec kDefaultsButton = {kUiButtonDefaults, nullptr};

// In the two-entry lists the index is the set: UserDetailsSetItemHandler selects entry 0 for set 0
// and entry 1 for set 1, so the order must stay.
constexpr UiCtrlItemRef kSwitchItems[] = {{4656, kChecked}, {4657, kChecked}};
constexpr UiCtrlItemRef kKindItems[] = {{4647, kChecked}, {4648, kChecked}};
// Not indexed by set: SelectItem searches this list for the mapped item. The closing kUiNoItem
// entry gives it something to match when the kind maps to no item.
constexpr UiCtrlItemRef kNameItems[] = {
    {kItemLoginName, 0}, {4649, kChecked}, {4650, kChecked}, {kUiNoItem, 0}};
// Holds the plain and the coded item of both sets, because the choice between them is made only at
// run time, from the feature bits.
constexpr UiCtrlItemRef kIdItems[] = {
    {4636, kChecked}, {4651, kChecked}, {4653, kChecked}, {4652, kChecked}, {kUiNoItem, 0}};
constexpr UiCtrlItemRef kTextItems[] = {{4654, kChecked}, {4655, kChecked}};
constexpr UiCtrlItemRef kKeepItems[] = {{4658, kChecked}, {4659, kChecked}};
constexpr UiCtrlItemRef kMaskNameItems[] = {{4660, kChecked}, {4661, kChecked}};
constexpr UiCtrlItemRef kMaskTextItems[] = {{4662, kChecked}, {4663, kChecked}};

// On a read-only sheet the rows' own rules decide which controls stay
// enabled (the set of item 4645 = 1 stays editable), not the sheet's.
constexpr DWORD kOwnReadOnlyRule = kUiReadOnlyLabelFollows;
constexpr UiCtrlRow OwnRow(DWORD controlId, LONG itemCount, const UiCtrlItemRef* items,
                           std::int16_t type, UiCtrlHandler handler, const void* extra,
                           DWORD labelId, DWORD labelStringId) {
  UiCtrlRow row =
      LabelRow(controlId, itemCount, items, type, handler, extra, labelId, labelStringId);
  // The row keeps a pointer, so the rule has to be a constant that lives as long as the row table.
  row.readOnlyFlags = &kOwnReadOnlyRule;
  return row;
}

// The controls the page handler disables on a read-only sheet in set 0.
constexpr DWORD kPageControls[] = {5399, 5405, 5407, 5409, 5401, 5402,
                                   5403, 5397, 5400, 5437, 5436};

// Anything but a readable 1 counts as set 0; a stored 2 or a failed read gives 0. Callers rely on
// the result being 0 or 1, since they add it to item numbers and use it as a list index.
LONG CurrentSet(const UiCtrlContext* context) {
  LONG set = 0;
  return ReadNumber(context, kItemSet, &set) && set == 1 ? 1 : 0;
}

bool FeatureOn(const UiCtrlContext* context, DWORD bits) {
  return UiComTestFeatureBit(UiGetPageData(UiCtxGetWindow(context)), bits) != FALSE;
}

void DisableWithLabel(const UiCtrlContext* context, const UiCtrlRow* row) {
  EnableWindow(ControlOf(context, row->controlId), FALSE);
  // The radio rows have no label control. The check box rows name themselves as label, so the same
  // window is then disabled twice, which changes nothing.
  if (row->labelId != kUiNoControl) EnableWindow(ControlOf(context, row->labelId), FALSE);
}

void HideWithLabel(const UiCtrlContext* context, const UiCtrlRow* row) {
  for (DWORD id : {row->controlId, row->labelId}) {
    if (id == kUiNoControl) continue;
    // Hiding a window leaves it enabled, so it is disabled as well.
    ShowWindow(ControlOf(context, id), SW_HIDE);
    EnableWindow(ControlOf(context, id), FALSE);
  }
}

// Whether combo box 5399 has a current entry.
bool KindChosen(const UiCtrlContext* context) {
  return SendMessageW(ControlOf(context, kKindCombo), CB_GETCURSEL, 0, 0) != CB_ERR;
}

// The row's control follows combo box 5399: its item of the set and value.
UiShowIfSpec FollowKind(const UiCtrlRow* row, LONG set, LONG kind) {
  // Set 0 compares against item 4647 and set 1 against 4648. Both callers pass the kind they have
  // just read from that same item.
  return UiShowIfSpec{kKindCombo, static_cast<SHORT>(kItemKind + set), kUiShowIfCompareValue,
                      static_cast<DWORD>(kind), static_cast<LONG>(row->labelId)};
}

// The item of the name or identification row for the set and kind.
WORD MappedItem(const UiCtrlContext* context, const UiUserItemMapRow* map, LONG set, LONG kind,
                int* coded) {
  // The mapping fills this record too, but only the item and the coded flag are used here. The
  // kind is passed both as the value to look up and as the value to store.
  UiUserItemValue record{};
  WORD item = kUiNoItem;
  *coded = 0;
  UiDspHdrMapUserItem(UiGetPageData(UiCtxGetWindow(context)), static_cast<WORD>(kind),
                      static_cast<BYTE>(set), map, static_cast<WORD>(kind), &record, &item, coded);
  return item;
}

void SelectItem(const UiCtrlContext* context, const UiCtrlRow* row, WORD item) {
  int index = 0;
  // When the row's list lacks the item, the selected index stays as it was.
  if (UiCtrlRowFindItem(row, item, &index) == 1)
    UiDocSetSelIndex(UiCtxGetWindow(context), row, index);
}

}  // namespace

// Reads item 4656 for set 0 or 4657 for set 1. On failure it returns 0 and leaves *out alone, so a
// caller that ignores the result must preset its variable.
int UserDetailsReadSwitch(const UiCtrlContext* context, BYTE* out) {
  if (context == nullptr || out == nullptr) return 0;
  LONG value = 0;
  if (!ReadNumber(context, static_cast<WORD>(kItemSwitch + CurrentSet(context)), &value)) return 0;
  *out = static_cast<BYTE>(value);
  return 1;
}

// On a refresh, points the row at its item of the current set, lets the control type handle the
// message, and then applies the read-only rules. The selection has to come first so that RunType
// works on the right item.
LONG_PTR UserDetailsSetItemHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr || !Refreshing(message, lParam))
    return RunType(context, message, wParam, lParam, row, extra);
  const LONG set = CurrentSet(context);
  if (row->itemCount > set) UiDocSetSelIndex(UiCtxGetWindow(context), row, set);
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  // The rules below concern read-only sheets only; on an editable one the control type's own
  // result stands.
  if (context->editable != 0) return answer;
  if (FeatureOn(context, kFeatureSwitchRule)) {
    // Item 4657 decides between the detail rows and the prompt's switches.
    // Every row of the set applies the rule after its own handling, so a
    // row handled later does not undo it.
    if (set == 1 && row->itemCount > set) {
      // A failed read leaves 0, which enables the detail rows and disables the check boxes.
      LONG on = 0;
      ReadNumber(context, 4657, &on);
      // With 4657 = 1 the combo box and the three edits are disabled and 5401 to 5403 enabled;
      // with 0 it is the other way round. The radio buttons 5397 and 5400 are in neither list.
      for (DWORD id : {5399u, 5405u, 5407u, 5409u})
        UiCtrlShowByState(ControlOf(context, id), on != 0 ? kUiStateDisabled : kUiStateNormal);
      for (DWORD id : {5401u, 5402u, 5403u})
        UiCtrlShowByState(ControlOf(context, id), on != 0 ? kUiStateNormal : kUiStateDisabled);
    }
  } else if (set == 0) {
    DisableWithLabel(context, row);
  }
  return answer;
}

// On UIM_QUERY it can refuse an empty name by returning 1. On a refresh it maps set and kind to an
// item, selects it, lets RunType handle the row, and only then sets text and enabled state,
// because those must have the last word.
LONG_PTR UserDetailsNameHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  const LONG set = CurrentSet(context);
  if (message == UIM_QUERY) {
    BYTE on = 1;
    if (FeatureOn(context, kFeatureSwitchRule) && UserDetailsReadSwitch(context, &on) && on == 0) {
      WCHAR typed[2] = {};
      // Room for one character and the terminator is enough to tell an empty edit from a filled
      // one.
      GetWindowTextW(ControlOf(context, row->controlId), typed, 2);
      if (typed[0] == 0) {
        WCHAR* text = nullptr;
        // The loaded text is allocated for the caller and freed after the box closes. If loading
        // fails no box appears, but the empty name is still refused.
        if (UiComLoadFormat(&text, 0, kStringEmptyName, {})) {
          UiComMessageBox(UiCtxGetWindow(context), kStringCaption, nullptr, MB_ICONWARNING,
                          kUiGivenText, text);
          PSMEM_FREE(text);
        }
        return 1;
      }
    }
    // A name that passes this check still goes through the edit's own checks, which refuse blanks,
    // for example.
    return RunType(context, message, wParam, lParam, row, extra);
  }
  if (!Refreshing(message, lParam)) return RunType(context, message, wParam, lParam, row, extra);
  HWND page = UiCtxGetWindow(context);
  HWND edit = ControlOf(context, row->controlId);
  if (!KindChosen(context)) {
    // Without a chosen kind there is no item to show, so the refresh ends before RunType.
    ShowWindow(edit, SW_HIDE);
    return 0;
  }
  LONG kind = 0;
  ReadNumber(context, static_cast<WORD>(kItemKind + set), &kind);
  if (UiIsNotification(message, lParam, PSN_SETACTIVE))
    UiDataSetPreviewFlag(page, static_cast<WORD>(kind));
  int coded = 0;
  // Set 1 with kind 7 gives 4650; kind 0 gives the login name item in either set, provided feature
  // 0x80000 is on.
  const WORD item = MappedItem(context, kNameMap, set, kind, &coded);
  SelectItem(context, row, item);
  LONG low = 0, high = 0;
  // The login name is only displayed and needs no limit. A maximum of 0 is skipped because
  // EM_LIMITTEXT takes 0 as a request for the largest limit, not for none.
  if (item != kUiNoItem && item != kItemLoginName &&
      UiCtxGetRowLimits(context, row, &low, &high) == 1 && high > 0)
    SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(high), 0);
  const UiShowIfSpec follow = FollowKind(row, set, kind);
  UiCtTextShowIf(context, page, row, &follow);
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  // The login name comes from the job's user, not from a stored setting, so it is written over
  // whatever RunType put in the edit. If the lookup fails, that text stays.
  if (item == kItemLoginName) {
    WCHAR login[kLoginNameBytes + 1] = {};
    if (LibGetJobUserName(kLoginNameBytes, login, kLoginNameBytes + 1)) SetWindowTextW(edit, login);
  }
  // The result is ignored on purpose of the preset: an unreadable switch counts as 0 and leaves
  // the edit enabled.
  BYTE on = 0;
  UserDetailsReadSwitch(context, &on);
  if (on == 1) {
    EnableWindow(edit, FALSE);
  } else {
    EnableWindow(edit, TRUE);
    // The login name is read-only rather than disabled, so it can still be selected and copied.
    // The style is set both ways because the same edit serves the typed name after a change of
    // kind.
    SendMessageW(edit, EM_SETREADONLY, item == kItemLoginName ? TRUE : FALSE, 0);
  }
  // Has to come last: the EnableWindow above would otherwise re-enable the name of set 0 on a
  // read-only sheet.
  if (context->editable == 0 && set == 0 && IsWindowVisible(edit)) DisableWithLabel(context, row);
  return answer;
}

// Ignores the row's extra and chooses the edit spec itself, since only the item lookup tells
// whether the identification is coded. That is done for every message, so that reading, checking
// and storing use the same form.
LONG_PTR UserDetailsIdHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void*) {
  if (context == nullptr || row == nullptr) return 0;
  HWND page = UiCtxGetWindow(context);
  const LONG set = CurrentSet(context);
  LONG kind = 0;
  ReadNumber(context, static_cast<WORD>(kItemKind + set), &kind);
  int coded = 0;
  const WORD item = MappedItem(context, kIdMap, set, kind, &coded);
  const UiEditSpec* spec = coded != 0 ? &kCodedIdSpec : &kIdSpec;
  const UiEditSpec* const* given = &spec;
  if (!Refreshing(message, lParam))
    return UiCtEditHandler(context, message, wParam, lParam, row, given);
  HWND edit = ControlOf(context, row->controlId);
  if (!KindChosen(context)) {
    ShowWindow(edit, SW_HIDE);
    return 0;
  }
  SelectItem(context, row, item);
  const UiShowIfSpec follow = FollowKind(row, set, kind);
  UiCtTextShowIf(context, page, row, &follow);
  // A new kind of user name starts without an identification.
  const WORD kindItem = static_cast<WORD>(kItemKind + set);
  bool kindChanged = false;
  // The list of changed items ends with 0 and may be null, in which case the kind counts as
  // unchanged.
  for (const WORD* id = UiCtxGetChangedItems(context); id != nullptr && *id != 0; ++id)
    kindChanged = kindChanged || *id == kindItem;
  if (kindChanged && item != kUiNoItem) {
    const WCHAR* empty = u"";
    // A text value travels in the 64-bit slot as the address of its characters.
    ULONGLONG slot = static_cast<ULONGLONG>(reinterpret_cast<ULONG_PTR>(empty));
    // The edit and its kept copies are emptied only if the offered value really moved the setting;
    // otherwise they would no longer match it.
    if (UiCtrlOfferValue(context, row, &slot) == kUiChangeMoved) {
      // The edit is the row that made the change, so the refresh leaves its
      // text: it shows the empty identification now.
      if (UiEditKept* kept = UiCtEditGetKept(context, row)) {
        if (kept->stored != nullptr) kept->stored[0] = 0;
        if (kept->shown != nullptr) kept->shown[0] = 0;
      }
      SetWindowTextW(edit, u"");
    }
  }
  const LONG_PTR answer = UiCtEditHandler(context, message, wParam, lParam, row, given);
  if (context->editable == 0) {
    // A hidden item takes its label along. Otherwise the identification is disabled unless its
    // item is 4636 or 4653, the plain and coded items of set 1, which stays editable on a
    // read-only sheet.
    if (row->itemCount > 0 && UiDocGetListState(page, item) == kUiStateHidden) {
      HideWithLabel(context, row);
    } else if (IsWindowVisible(edit) && item != 4636 && item != 4653) {
      DisableWithLabel(context, row);
    }
  }
  return answer;
}

// Disables the whole dialog, OK and Defaults included, when it is activated read-only in set 0. It
// does so whatever the features, and so covers set 0 with feature 0x100000, which
// UserDetailsSetItemHandler leaves alone.
LONG_PTR UserDetailsPageHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra) {
  if (context == nullptr) return 0;
  if (UiIsNotification(message, lParam, PSN_SETACTIVE) && context->editable == 0 &&
      CurrentSet(context) == 0) {
    for (DWORD id : kPageControls) UiCtrlShowByState(ControlOf(context, id), kUiStateDisabled);
  }
  (void)wParam;
  (void)row;
  (void)extra;
  return 0;
}

// Rows 5397 and 5400 edit the same switch items through the same pair of buttons and differ in
// control and label string. The last row has no control or item and exists to bring in the page
// handler.
const UiCtrlRow kUiUserDetailsRows[] = {
    OwnRow(5397, 2, kSwitchItems, UICT_RADIO_GROUP, UserDetailsSetItemHandler, &kSwitchRadio,
           kUiNoControl, 416),
    OwnRow(kKindCombo, 2, kKindItems, UICT_COMBO_BOX, UserDetailsSetItemHandler, &kValueList, 5398,
           408),
    OwnRow(kNameControl, 4, kNameItems, UICT_EDIT, UserDetailsNameHandler, &kNameEdit, 5404, 407),
    OwnRow(kIdControl, 5, kIdItems, UICT_EDIT, UserDetailsIdHandler, &kIdEdit, 5406, 405),
    OwnRow(5409, 2, kTextItems, UICT_EDIT, UserDetailsSetItemHandler, &kTextEdit, 5408, 404),
    OwnRow(5400, 2, kSwitchItems, UICT_RADIO_GROUP, UserDetailsSetItemHandler, &kSwitchRadio,
           kUiNoControl, 465),
    OwnRow(5401, 2, kKeepItems, UICT_CHECK_BOX, UserDetailsSetItemHandler, nullptr, 5401, 417),
    OwnRow(5402, 2, kMaskNameItems, UICT_CHECK_BOX, UserDetailsSetItemHandler, nullptr, 5402, 415),
    OwnRow(5403, 2, kMaskTextItems, UICT_CHECK_BOX, UserDetailsSetItemHandler, nullptr, 5403, 410),
    OwnRow(5436, 0, nullptr, UICT_BUTTON, nullptr, &kOkButton, kUiNoControl, kUiNoControl),
    OwnRow(5437, 0, nullptr, UICT_BUTTON, nullptr, &kDefaultsButton, kUiNoControl, 5136),
    Row(kUiNoControl, 0, nullptr, UICT_CUSTOM, UserDetailsPageHandler, nullptr),
};
// The count is declared apart from the table, so adding or removing a row means changing both.
static_assert(std::size(kUiUserDetailsRows) == kUiUserDetailsRowCount);

// Finds the item for a set (key) and kind (value). It returns 0 only for a missing table or output
// pointer; a kind without a matching row still returns 1, with kUiNoItem and a kept value of 0.
int UiDspHdrMapUserItem(const UiDocument* document, WORD value, BYTE key,
                        const UiUserItemMapRow* rows, WORD storeValue, UiUserItemValue* record,
                        WORD* itemId, int* coded) {
  if (rows == nullptr || record == nullptr || itemId == nullptr || coded == nullptr) return 0;
  *itemId = kUiNoItem;
  *coded = 0;
  WORD kept = 0;
  const bool zeroCounts = UiComTestFeatureBit(document, kFeatureZeroKind) != 0;
  // Kind 0 takes part only on models with feature 0x80000; other kinds are always looked up.
  if (value != 0 || zeroCounts) {
    for (int n = 0; n < kUiUserItemMapRows; ++n) {
      if (rows[n].key == key && rows[n].value == value) {
        *itemId = rows[n].itemId;
        kept = rows[n].keptValue;
        break;
      }
    }
  }
  // Set 1 with kind 7 finds 4636 and, on a model with coded pass codes, leaves as 4653 with *coded
  // = 1; set 0 goes from 4651 to 4652. Name items do not match and pass unchanged.
  if ((*itemId == 4636 || *itemId == 4651) &&
      UiComTestFeatureBit(document, kFeatureCodedPassCodes) != 0) {
    *itemId = *itemId == 4636 ? 4653 : 4652;
    *coded = 1;
  }
  *record = UiUserItemValue{kKindCombo, kept, 1, value, storeValue};
  return 1;
}

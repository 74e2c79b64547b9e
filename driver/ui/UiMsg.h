// The message layer of every property page and sub-dialog. A page's dialog
// procedure looks the message up in the common message map (23 slots) and
// lets the dispatcher make a control context and run the slot's handler.
// The handlers are common to all pages: they build the page's rows at
// WM_INITDIALOG, refresh values and constraint states at PSN_SETACTIVE,
// store or restore the settings at PSN_APPLY and PSN_RESET, route control
// messages to the row concerned, show the conflict messages collected when
// the sheet opened, and open the page's topic in the driver's help file.
#pragma once

#include <cstddef>

#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "platform/win/win_types.h"

// Page kinds a dialog procedure passes.
inline constexpr int kUiPageProperty = 1;   // a page of the sheet
inline constexpr int kUiPageSubDialog = 3;  // its init record carries the sheet param
inline constexpr int kUiPageSubSheet = 4;   // given the sheet param itself

// The slot of a page without a control table.
inline constexpr LONG kUiSlotNone = -4;
// The message map's slots.
inline constexpr int kUiMsgSlotCount = 23;
inline constexpr int kUiLastMsgSlot = kUiMsgSlotCount - 1;

// The HTML Help window type of the driver's help.
inline constexpr char16_t kUiHelpWindowType[] = u"znezj";
// The topic of the user-details prompt.
inline constexpr char16_t kUiPromptHelpTopic[] = u"::/html/IDH_D_ENTERUSERDETAILS.htm";

// Resource strings of the layer.
inline constexpr UINT kUiStringLabelEnd = 466;

// The page a message goes to.
struct UiMsgPage {
  LONG slot;
  int kind;
};
// The rows of that page and the message's context.
struct UiMsgRows {
  UiCtrlContext* context;
  const UiCtrlRow* rows;
  LONG count;
};
using UiMsgHandler = LONG_PTR (*)(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                                  const UiMsgPage* pageInfo, UiMsgRows* rows);

// One row of the help table.
struct HelpTopicRow {
  DWORD helpId;
  WCHAR path[128];
};
static_assert(sizeof(HelpTopicRow) == 260);
inline constexpr int kUiHelpTopicCount = 15;
extern const HelpTopicRow kUiHelpTopics[kUiHelpTopicCount];
// The topic of a help id; null for an id not in the table.
const WCHAR* UiMsgFindHelpTopic(DWORD helpId);

// ----------------------------------------------------------- the message map

// The map slot of a message (WM_NOTIFY: of its notification code); -1 when
// the pages do not handle it.
int UiMsgMapLookup(UINT message, LPARAM lParam);
// The handler of the message for a page kind (1, 3 or 4) and its slot: TRUE,
// or FALSE (outputs cleared) when the message is not handled.
BOOL UiMsgGetHandler(UINT message, WPARAM wParam, LPARAM lParam, int kind, UiMsgHandler* handler,
                     int* slot);
// Replaces `*handler` by `own` when `slot` is the looked-up slot. 1, or 0
// for a slot outside the map (the message is then not handled).
int UiMsgOverrideHandler(UiMsgHandler own, int slot, UiMsgHandler* handler, int lookedUp);
// Makes the message's context, finds the slot's rows and runs the handler;
// the context and everything it holds are freed after it. 0 when the
// context cannot be made.
LONG_PTR UiMsgDispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG slot, int kind,
                       UiMsgHandler handler);
// The two lines of every page's dialog procedure: look up, dispatch.
INT_PTR UiMsgPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG slot, int kind);

// Routes a message to the rows in order: each row's own handler, else its
// type's handler (stored in the context as the handler being run). An
// answer other than `initial` becomes the result; with UIM_QUERY the first
// such answer ends the round.
LONG_PTR UiMsgDispatchRows(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiCtrlRow* rows, LONG count, LONG_PTR initial);

// The five button rows every page and sub-dialog has besides its own.
inline constexpr LONG kUiCommonRowCount = 5;
extern const UiCtrlRow UiMsgCommonRows[kUiCommonRowCount];

// ------------------------------------------------------------------ handlers

LONG_PTR UiMsgOnInitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiMsgOnInitSubDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiMsgOnInitSubSheet(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiMsgOnSetActiveNotify(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiMsgOnKillActiveNotify(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiMsgOnResetNotify(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiMsgOnApplyNotify(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiMsgOnHelpRequest(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiMsgOnControl(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiMsgOnWindowEvent(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiPrpDatOnMeasureItem(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiPrpDatOnEraseBackground(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                                   const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiPrpDatOnQuerySlot(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiMsgPage* pageInfo, UiMsgRows* rows);
LONG_PTR UiPrpDatOnShowMessages(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiMsgPage* pageInfo, UiMsgRows* rows);

// Refreshes a page that becomes active: builds the rows again after an
// apply, loads and checks every value, routes the notification and updates
// the labels. 0 always (a failed step ends it early).
LONG_PTR UiMsgOnSetActive(UiCtrlContext* context, HWND page, UINT message, WPARAM wParam,
                          LPARAM notification, const UiCtrlRow* rows, LONG count);

// ------------------------------------------------------- labels and states

// Writes and shows the labels of the rows. Mode 0 writes every label; mode
// 1 (after a change) writes a one-item row's label only when its item is in
// the context's changed-item list.
void UiMsgUpdateLabels(UiCtrlContext* context, const UiCtrlRow* rows, LONG count, int mode);
// The same with the changed-item list given.
void UiMsgUpdateLabelsFor(UiCtrlContext* context, const UiCtrlRow* rows, LONG count, int mode,
                          const WORD* changed);
// Disables the controls of a read-only sheet's page (its rows, the common
// rows and the slot's read-only id list).
void UiPrpDatDisablePage(HWND page, LONG slot, const UiMsgRows* rows);
// Opens the slot's help topic: 1 when a help window opened, 0 otherwise
// (also for help ids not in the table).
int UiPrpDatShowHelp(HWND page, UINT message, LONG slot);

// The item of the current entry of row 1032 (the Advanced page's list) in
// the context's slot: 1, or 0 (item 0) when none.
int UiMsgGetSelectedItem(const UiCtrlContext* context, WORD* itemId);
// Own handler of the Advanced page's defaults button: the button type's
// handler in an editable sheet; in a read-only one, at WM_COMMAND, resets
// the page's fixed items to their defaults and asks for a re-check.
LONG_PTR UiMsgResetAdvancedHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra);
// The same for any page: the button type's handler in an editable sheet;
// in a read-only one, at WM_COMMAND, resets `items` to their defaults
// (stopping at the first failure) and asks for a re-check.
LONG_PTR UiMsgResetItemsHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                LPARAM lParam, const UiCtrlRow* row, const void* extra,
                                const WORD* items, std::size_t count);

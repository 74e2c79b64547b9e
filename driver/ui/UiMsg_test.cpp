/*
 * Checks the message layer at three depths: the map lookup alone, the row routing with a bare
 * context, and whole sheets run by a compstui host while a scripted user clicks. The row handlers
 * append "controlId MESSAGE" to g_log, so a test compares the exact order in which the rows heard
 * things, and g_killAnswer and g_offer steer what they answer. The fixture supplies the param with
 * its item values and resets these globals before each test. Tests that build row data by hand,
 * without an apply or cancel to free it, release it themselves.
 */
#include "driver/ui/UiMsg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComLists.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "platform/modules/resource_file.h"
#include "platform/ui/compstui.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/user_agent.h"

namespace {

using platform::AgentStep;
using platform::DialogScript;
using platform::UserAgent;
using platform::testing::item;
using ui_test::ModelPage;
using ui_test::ModelSheet;
using Log = std::vector<std::string>;

// ------------------------------------------------------------ test rows

Log g_log;
// What LogHandler answers to PSN_KILLACTIVE; 1 makes the rows refuse to let their page go.
LONG_PTR g_killAnswer = 0;
// The value PaperHandler offers for item 8. From the model's starting values, 20 also moves item
// 13, while 9 is the paper already set and changes nothing.
ULONGLONG g_offer = 20;  // Envelope #10

// An empty name keeps a message out of the log, so painting and other traffic of the host cannot
// disturb an expected sequence. A WM_NOTIFY without a header falls through to the second switch
// and is left out as well.
std::string MessageName(UINT message, LPARAM lParam) {
  if (message == WM_NOTIFY && lParam != 0) {
    switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
      case PSN_SETACTIVE:
        return "SETACTIVE";
      case PSN_KILLACTIVE:
        return "KILLACTIVE";
      case PSN_APPLY:
        return "APPLY";
      case PSN_RESET:
        return "RESET";
      default:
        return "NOTIFY";
    }
  }
  switch (message) {
    case WM_INITDIALOG:
      return "INIT";
    case WM_COMMAND:
      return "COMMAND";
    case UIM_REFRESH:
      return "REFRESH";
    case UIM_RESET:
      return "UIMRESET";
    case UIM_QUERY:
      return "QUERY";
    case WM_DESTROY:
      return "DESTROY";
    case WM_HSCROLL:
      return "HSCROLL";
    case WM_VSCROLL:
      return "VSCROLL";
    case WM_VKEYTOITEM:
      return "VKEYTOITEM";
    case WM_DRAWITEM:
      return "DRAWITEM";
    case UIM_COMMAND_A:
      return "COMMAND_A";
    case UIM_COMMAND_B:
      return "COMMAND_B";
    default:
      return "";
  }
}

// Logs what the row sees; answers g_killAnswer to PSN_KILLACTIVE.
LONG_PTR LogHandler(UiCtrlContext*, UINT message, WPARAM, LPARAM lParam, const UiCtrlRow* row,
                    const void*) {
  // The id is printed unsigned, so the row without a control shows up as 4294967293, the value of
  // kUiNoControl.
  const std::string name = MessageName(message, lParam);
  if (!name.empty()) g_log.push_back(std::to_string(row->controlId) + " " + name);
  return UiIsNotification(message, lParam, PSN_KILLACTIVE) ? g_killAnswer : 0;
}

// The paper row offers g_offer when its control reports a change.
LONG_PTR PaperHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                      const UiCtrlRow* row, const void* extra) {
  // Logged before the offer is made. The refresh round starts only after this handler has
  // returned, so a log reads COMMAND, offer, then the REFRESH lines.
  LogHandler(context, message, wParam, lParam, row, extra);
  if (message == WM_COMMAND) {
    const int answer = UiCtrlOfferValue(context, row, &g_offer);
    g_log.push_back("offer " + std::to_string(answer));
  }
  return 0;
}

constexpr WORD kBoth = kUiCheckEveryValue | kUiCheckCurrentValue;
constexpr UiCtrlItemRef kPaper[] = {{8, kBoth}};
constexpr UiCtrlItemRef kSource[] = {{13, kBoth}};
constexpr UiCtrlItemRef kDuplex[] = {{16, kBoth}};
constexpr UiCtrlItemRef kCollate[] = {{18, kBoth}};

// Three sorts of row: a combo box whose handler changes a value, a list box that just logs, and a
// row with an item but no control. The first two have the labels 1200 and 1201; the third proves
// that routing does not depend on a control.
constexpr UiCtrlRow kPageRows[] = {
    {1100, 1, kPaper, UICT_COMBO_BOX, PaperHandler, nullptr, 1200, kUiNoControl, nullptr},
    {1101, 1, kSource, UICT_LIST_BOX, LogHandler, nullptr, 1201, kUiNoControl, nullptr},
    {kUiNoControl, 1, kCollate, UICT_CUSTOM, LogHandler, nullptr, kUiNoControl, kUiNoControl,
     nullptr},
};
// One row is enough for the second page, which mostly serves as the place to switch to.
constexpr UiCtrlRow kSecondRows[] = {
    {1102, 1, kDuplex, UICT_COMBO_BOX, LogHandler, nullptr, kUiNoControl, kUiNoControl, nullptr},
};
// The third field is the help id. 1000 and 1800 have a topic in the help table, 2300 has none, and
// kUiNoHelpTopic marks a page without help.
constexpr UiCtrlTable kFirstTable = {kPageRows, 3, 1000, nullptr, 0};
constexpr UiCtrlTable kSecondTable = {kSecondRows, 1, 1800, nullptr, 0};
constexpr UiCtrlTable kUnlistedHelp = {kSecondRows, 1, 2300, nullptr, 0};
constexpr UiCtrlTable kNoHelp = {kSecondRows, 1, kUiNoHelpTopic, nullptr, 0};
// Slots 0, 1, 8 and 9. Slot 5 is missing, and the help test relies on that for its case without a
// table.
const std::initializer_list<UiPageDef> kDefs = {
    {0, &kFirstTable, nullptr},
    {1, &kSecondTable, nullptr},
    {8, &kUnlistedHelp, nullptr},
    {9, &kNoHelp, nullptr},
};

// A dialog procedure has no parameter for the slot or the page kind, so both are template
// arguments and each pair is a procedure of its own.
template <LONG Slot, int Kind>
INT_PTR PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, Slot, Kind);
}

constexpr int kFirstTemplate = 601, kSecondTemplate = 602;

// Built at the first use and kept until the process ends, because the page records refer to the
// module's instance handle.
platform::testing::DialogModule& Templates() {
  static platform::testing::DialogModule module({
      platform::testing::dialog_resource(
          kFirstTemplate,
          platform::testing::dialog(
              u"Basic",
              {item(1100, u"ComboBox", u"", CBS_DROPDOWNLIST), item(1101, u"ListBox", u"", 0),
               item(1200, u"Static", u"?", 0), item(1201, u"Static", u"?", 0)},
              WS_CHILD | DS_CONTROL)),
      platform::testing::dialog_resource(
          kSecondTemplate,
          platform::testing::dialog(u"Advanced", {item(1102, u"ComboBox", u"", CBS_DROPDOWNLIST)},
                                    WS_CHILD | DS_CONTROL)),
  });
  return module;
}

// ------------------------------------------------------------ the host

// What the driver's sheet callback does with the two pages.
struct Host {
  UiSheetParam* param = nullptr;
  // The document points at this array from the start of the sheet, so the host has to outlive
  // every message that may report a result.
  HANDLE pages[2] = {};
  // One "SET_RESULT n" entry for each time the host is told the sheet's result.
  Log trace;
};

LONG SheetCallback(PROPSHEETUI_INFO* info, LPARAM lparam) {
  auto* host = reinterpret_cast<Host*>(info->lParamInit);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      // Filled before any page exists: PushOkResult does nothing while the callback or the page
      // handles are null.
      UiDocument& document = host->param->document;
      document.compstuiCallback = info->pfnComPropSheet;
      document.compstuiSheet = info->hComPropSheet;
      document.pageHandles = host->pages;
      const DLGPROC procs[2] = {PageProc<0, kUiPageProperty>, PageProc<1, kUiPageProperty>};
      const int templates[2] = {kFirstTemplate, kSecondTemplate};
      for (int i = 0; i < 2; ++i) {
        PROPSHEETPAGEW record{};
        record.dwSize = sizeof(record);
        record.dwFlags = PSP_HASHELP;
        record.hInstance = Templates().instance();
        record.pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(templates[i]));
        record.pfnDlgProc = procs[i];
        // The param travels in the record's lParam, where ParamOfRecord picks it up at
        // WM_INITDIALOG.
        record.lParam = reinterpret_cast<LPARAM>(host->param);
        // Keeps the handle compstui gives for the page, not the one of the page itself, because
        // the result is later reported under this handle.
        host->pages[i] = reinterpret_cast<HANDLE>(
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                  reinterpret_cast<LPARAM>(CreatePropertySheetPageW(&record)), 0));
      }
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
      static WCHAR title[] = u"Printer";
      header->Flags = PSUIHDRF_PROPTITLE;
      header->pTitle = title;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      // CPSUI_OK prints as 1 and CPSUI_CANCEL as 0, the digits the tests expect in the trace.
      host->trace.push_back(
          "SET_RESULT " + std::to_string(reinterpret_cast<const SETRESULT_INFO*>(lparam)->Result));
      return 1;
    default:
      return 1;
  }
}

HWND CurrentPage(HWND frame) {
  return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
}

DWORD SlotOf(HWND page) {
  // 77 is no slot used here, so a page that never writes its answer fails the comparison.
  DWORD slot = 77;
  SendMessageW(page, UIM_QUERY_SLOT, 0, reinterpret_cast<LPARAM>(&slot));
  return slot;
}

class UiMsgTest : public ModelSheet {
 protected:
  // The log and the two steering values are globals and survive from one test to the next, so they
  // get their starting values here.
  void SetUp() override {
    ModelSheet::SetUp();
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    // Help pages are recorded in opener_calls() and no viewer is started on the machine that runs
    // the tests.
    platform::set_desktop_launch(platform::DesktopLaunch::kRecordOnly);
    g_log.clear();
    g_killAnswer = 0;
    g_offer = 20;
  }
  void TearDown() override {
    platform::reset_desktop();
    UserAgent::instance().reset();
    ModelSheet::TearDown();
  }

  // Runs the two-page sheet over a new param with the steps; the sheet's
  // result.
  LONG RunSheet(UiSheetParam* param, std::vector<AgentStep> steps, Host* host) {
    host->param = param;
    // The script has to be in place before the call below, which returns only after the steps have
    // closed the sheet.
    UserAgent::instance().script_dialog(DialogScript{0, u"Printer Properties", std::move(steps)});
    DWORD result = 77;
    return CommonPropertySheetUIW(nullptr, SheetCallback, reinterpret_cast<LPARAM>(host), &result);
  }

  // A step that changes an item of the working pair as a control would.
  static AgentStep Change(UiSheetParam* param, WORD item, LONGLONG value) {
    // Writes the working item directly, past the row handlers, so nothing is checked or refreshed.
    // PSM_CHANGED then enables the Apply button, which a later step may click. The captures are
    // copies because the step runs after this function has returned.
    return AgentStep::run([param, item, value](HWND frame) {
      Set(param->working, item, value);
      SendMessageW(frame, PSM_CHANGED, reinterpret_cast<WPARAM>(CurrentPage(frame)), 0);
    });
  }
};

// ------------------------------------------------------------ message map

TEST(UiMsgMap, SlotsAndHandlersOfThePageKinds) {
  struct Case {
    UINT message;
    UINT code;
    int slot;
    UiMsgHandler handler;
  };
  // Listed in slot order, followed by three messages no slot takes. Slot 1 is left out because its
  // handler depends on the page kind and is checked further down. UIM_REFRESH has no slot: it
  // reaches the rows through UiMsgDispatchRows alone.
  const Case cases[] = {
      {WM_COMMAND, 0, 0, UiMsgOnControl},
      {WM_NOTIFY, PSN_SETACTIVE, 2, UiMsgOnSetActiveNotify},
      {WM_NOTIFY, PSN_KILLACTIVE, 3, UiMsgOnKillActiveNotify},
      {WM_NOTIFY, PSN_RESET, 4, UiMsgOnResetNotify},
      {WM_NOTIFY, PSN_APPLY, 5, UiMsgOnApplyNotify},
      {WM_NOTIFY, PSN_HELP, 6, UiMsgOnHelpRequest},
      {WM_VSCROLL, 0, 7, UiMsgOnControl},
      {WM_HSCROLL, 0, 8, UiMsgOnControl},
      {WM_HELP, 0, 9, UiMsgOnHelpRequest},
      {WM_CONTEXTMENU, 0, 10, UiMsgOnHelpRequest},
      {WM_MEASUREITEM, 0, 11, UiPrpDatOnMeasureItem},
      {WM_DRAWITEM, 0, 12, UiMsgOnControl},
      {WM_ERASEBKGND, 0, 13, UiPrpDatOnEraseBackground},
      {WM_VKEYTOITEM, 0, 14, UiMsgOnControl},
      {WM_QUERYNEWPALETTE, 0, 15, UiMsgOnWindowEvent},
      {WM_PALETTECHANGED, 0, 16, UiMsgOnWindowEvent},
      {WM_PAINT, 0, 17, UiMsgOnWindowEvent},
      {WM_DESTROY, 0, 18, UiMsgOnWindowEvent},
      {UIM_QUERY_SLOT, 0, 19, UiPrpDatOnQuerySlot},
      {UIM_COMMAND_A, 0, 20, UiMsgOnControl},
      {UIM_COMMAND_B, 0, 21, UiMsgOnControl},
      {UIM_SHOW_MESSAGES, 0, 22, UiPrpDatOnShowMessages},
      {WM_NOTIFY, PSN_QUERYCANCEL, -1, nullptr},  // a notification the pages leave
      {WM_SETTEXT, 0, -1, nullptr},
      {UIM_REFRESH, 0, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " " << c.code);
    NMHDR header{nullptr, 0, c.code};
    const LPARAM lParam = c.message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header) : 0;
    EXPECT_EQ(UiMsgMapLookup(c.message, lParam), c.slot);
    for (int kind : {kUiPageProperty, kUiPageSubDialog, kUiPageSubSheet}) {
      // Both outputs start with values no failed lookup may leave, so the unhandled cases also
      // prove that they are cleared.
      UiMsgHandler handler = UiMsgOnControl;
      int slot = 99;
      EXPECT_EQ(UiMsgGetHandler(c.message, 0, lParam, kind, &handler, &slot), c.slot >= 0);
      EXPECT_EQ(handler, c.handler);
      EXPECT_EQ(slot, c.slot);
    }
  }
  EXPECT_EQ(UiMsgMapLookup(WM_NOTIFY, 0), -1);
  // WM_INITDIALOG's handler follows the page kind; other kinds are refused.
  const std::pair<int, UiMsgHandler> init[] = {{kUiPageProperty, UiMsgOnInitDialog},
                                               {kUiPageSubDialog, UiMsgOnInitSubDialog},
                                               {kUiPageSubSheet, UiMsgOnInitSubSheet},
                                               {2, nullptr}};
  // Kind 2 stands for the unknown kinds: even a message that is in the map gives no handler.
  for (const auto& [kind, expected] : init) {
    UiMsgHandler handler = nullptr;
    int slot = -1;
    EXPECT_EQ(UiMsgGetHandler(WM_INITDIALOG, 0, 0, kind, &handler, &slot), expected != nullptr);
    EXPECT_EQ(handler, expected);
  }
}

// The first call names slot 7 while slot 0 was looked up, which is accepted without a change.
// Slots 23 and -1 are refused although they equal the looked-up slot, since the map runs from 0 to
// 22, and the handler stays what it was.
TEST(UiMsgMap, OverrideReplacesOnlyTheChosenSlot) {
  UiMsgHandler handler = UiMsgOnControl;
  EXPECT_EQ(UiMsgOverrideHandler(UiMsgOnWindowEvent, 7, &handler, 0), 1);
  EXPECT_EQ(handler, UiMsgOnControl);
  EXPECT_EQ(UiMsgOverrideHandler(UiMsgOnWindowEvent, 0, &handler, 0), 1);
  EXPECT_EQ(handler, UiMsgOnWindowEvent);
  EXPECT_EQ(UiMsgOverrideHandler(UiMsgOnControl, 23, &handler, 23), 0);
  EXPECT_EQ(UiMsgOverrideHandler(UiMsgOnControl, -1, &handler, -1), 0);
  EXPECT_EQ(handler, UiMsgOnWindowEvent);
}

// ------------------------------------------------------------ row routing

LONG_PTR g_answers[4];
// Each entry pairs the row's id with the message in the context, so the test also sees that the
// dispatcher stored it before calling the row.
Log g_asked;
LONG_PTR AnswerHandler(UiCtrlContext* context, UINT, WPARAM, LPARAM, const UiCtrlRow* row,
                       const void*) {
  g_asked.push_back(std::to_string(row->controlId) + " " + std::to_string(context->message));
  // The ids run from 1 to 4, so row 3 answers with g_answers[2].
  return g_answers[row->controlId - 1];
}

TEST(UiMsgRouting, AnswersOfTheRowsAndTheQueryStop) {
  // Row 2 has neither an own handler nor one for its type, so its answer is never read and its id
  // is missing from each expected list.
  constexpr UiCtrlRow kRows[] = {
      {1, 0, nullptr, UICT_EDIT, AnswerHandler, nullptr, kUiNoControl, kUiNoControl, nullptr},
      {2, 0, nullptr, UICT_CUSTOM, nullptr, nullptr, kUiNoControl, kUiNoControl, nullptr},
      {3, 0, nullptr, UICT_EDIT, AnswerHandler, nullptr, kUiNoControl, kUiNoControl, nullptr},
      {4, 0, nullptr, UICT_EDIT, AnswerHandler, nullptr, kUiNoControl, kUiNoControl, nullptr},
  };
  struct Case {
    UINT message;
    LONG_PTR answers[4];
    LONG_PTR initial;
    LONG_PTR result;
    Log asked;
  };
  const std::string q = std::to_string(UIM_QUERY), r = std::to_string(UIM_REFRESH);
  // In the last case the start value is 1 and every row answers 1, so nothing differs and the
  // result is the start value itself.
  const Case cases[] = {
      // The query stops at the first row that answers.
      {UIM_QUERY, {0, 0, 1, 1}, 0, 1, {"1 " + q, "3 " + q}},
      {UIM_QUERY, {0, 0, 0, 0}, 0, 0, {"1 " + q, "3 " + q, "4 " + q}},
      // Other messages ask every row; the last answer that differs wins.
      {UIM_REFRESH, {5, 0, 0, 6}, 0, 6, {"1 " + r, "3 " + r, "4 " + r}},
      {UIM_REFRESH, {1, 0, 1, 1}, 1, 1, {"1 " + r, "3 " + r, "4 " + r}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::copy(std::begin(c.answers), std::end(c.answers), g_answers);
    g_asked.clear();
    // An empty context is enough here: the dispatcher writes its handler and message, and these
    // rows read nothing else.
    UiCtrlContext context{};
    EXPECT_EQ(UiMsgDispatchRows(&context, c.message, 0, 0, kRows, 4, c.initial), c.result);
    EXPECT_EQ(g_asked, c.asked);  // the custom row without a handler gets nothing
  }
}

// ------------------------------------------------------------ through the host

TEST_F(UiMsgTest, ApplyThenCancelKeepsTheAppliedSettings) {
  // Item 7 goes from 1 to 2 and is applied; item 18 goes from 1 to 0 afterwards. The activation
  // that follows the apply puts applyDone back to 0, so the Cancel restores once more, this time
  // to the applied copy: 7 keeps its 2 and 18 returns to 1.
  UiSheetParam* param = MakeParam(kDefs);
  Host host;
  EXPECT_EQ(RunSheet(param,
                     {Change(param, 7, 2), AgentStep::click(ID_APPLY_NOW), Change(param, 18, 0),
                      AgentStep::escape()},
                     &host),
            CPSUI_OK);
  // One entry, although PushOkResult ran at the apply and again at the cancel: the callback hears
  // the result once, and it is OK despite the Escape.
  EXPECT_EQ(host.trace, Log{"SET_RESULT 1"});
  ASSERT_TRUE(UiSetDatValid(&param->applied));
  EXPECT_EQ(Get(param->working, 7), 2);   // applied
  EXPECT_EQ(Get(param->working, 18), 1);  // changed after the apply: gone
  EXPECT_EQ(Get(param->applied, 7), 2);
  EXPECT_EQ(param->document.appliedFlag, 1u);
  // Every page's rows were released at the end.
  EXPECT_EQ(param->itemStates != nullptr ? param->itemStates->count : 0, 0);
  EXPECT_EQ(param->resultSets != nullptr ? param->resultSets->count : 0, 0);
}

TEST_F(UiMsgTest, OkWithoutApplyMakesNoAppliedCopy) {
  UiSheetParam* param = MakeParam(kDefs);
  Host host;
  // OK sends PSN_APPLY with a nonzero word, so the handler skips UiLParamSaveApplied. The property
  // page sets appliedFlag all the same, because the result was pushed.
  EXPECT_EQ(RunSheet(param, {Change(param, 7, 2), AgentStep::enter()}, &host), CPSUI_OK);
  EXPECT_EQ(host.trace, Log{"SET_RESULT 1"});
  EXPECT_FALSE(UiSetDatValid(&param->applied));
  EXPECT_EQ(Get(param->working, 7), 2);
  EXPECT_EQ(param->document.appliedFlag, 1u);
}

TEST_F(UiMsgTest, CancelRestoresTheInitialSettings) {
  UiSheetParam* param = MakeParam(kDefs);
  Host host;
  // No apply took place, so appliedFlag is 0, no OK is pushed and the sheet reports a cancel. The
  // working item goes back to its starting value.
  EXPECT_EQ(RunSheet(param, {Change(param, 7, 2), AgentStep::escape()}, &host), CPSUI_CANCEL);
  EXPECT_EQ(host.trace, Log{"SET_RESULT 0"});
  EXPECT_EQ(Get(param->working, 7), 1);
  EXPECT_EQ(param->document.appliedFlag, 0u);
}

// The rows see the page's life: built at init, refreshed at each
// activation, told of the apply, rebuilt afterwards.
TEST_F(UiMsgTest, RowsSeeThePagesLife) {
  UiSheetParam* param = MakeParam(kDefs);
  Host host;
  HWND frame = nullptr;
  EXPECT_EQ(RunSheet(param,
                     {AgentStep::run([&frame](HWND f) {
                        frame = f;
                        EXPECT_EQ(SlotOf(CurrentPage(f)), 0u);
                      }),
                      Change(param, 7, 2), AgentStep::click(ID_APPLY_NOW), AgentStep::enter()},
                     &host),
            CPSUI_OK);
  EXPECT_EQ(param->sheetWindow, frame);
  // Just the rows of the first page appear, as the second was never opened and so never created.
  // Apply and OK each leave the page and then apply it; the activation between them is the one
  // that rebuilds the released rows. DESTROY comes last, once for each row, after their data is
  // gone.
  const Log expected = {"1100 INIT",       "1101 INIT",       "4294967293 INIT",
                        "1100 SETACTIVE",  "1101 SETACTIVE",  "4294967293 SETACTIVE",
                        "1100 KILLACTIVE", "1101 KILLACTIVE", "4294967293 KILLACTIVE",
                        "1100 APPLY",      "1101 APPLY",      "4294967293 APPLY",
                        "1100 SETACTIVE",  "1101 SETACTIVE",  "4294967293 SETACTIVE",
                        "1100 KILLACTIVE", "1101 KILLACTIVE", "4294967293 KILLACTIVE",
                        "1100 APPLY",      "1101 APPLY",      "4294967293 APPLY",
                        "1100 DESTROY",    "1101 DESTROY",    "4294967293 DESTROY"};
  EXPECT_EQ(g_log, expected);
  EXPECT_EQ(param->document.currentSlot, 0);
}

// A row answering 1 to PSN_KILLACTIVE keeps its page, which is refreshed.
TEST_F(UiMsgTest, KillActiveAnswerKeepsThePage) {
  UiSheetParam* param = MakeParam(kDefs);
  Host host;
  // Set before the sheet runs, so the very first attempt to leave the page is refused.
  g_killAnswer = 1;
  DWORD slotAfter = 77;
  // The slot is read right after the tab was chosen. The answer goes back to 0 before the Escape,
  // so the rows no longer hold the page while the sheet closes.
  RunSheet(param,
           {AgentStep::choose(IDC_SHEET_TABS, 1),
            AgentStep::run([&slotAfter](HWND f) { slotAfter = SlotOf(CurrentPage(f)); }),
            AgentStep::run([](HWND) { g_killAnswer = 0; }), AgentStep::escape()},
           &host);
  EXPECT_EQ(slotAfter, 0u);
  // Twelve entries are four messages for three rows: init, activation, the refused leave and the
  // activation run because of it. Later entries belong to the closing and are not compared.
  const Log head(g_log.begin(), g_log.begin() + 12);
  EXPECT_EQ(head, (Log{"1100 INIT", "1101 INIT", "4294967293 INIT", "1100 SETACTIVE",
                       "1101 SETACTIVE", "4294967293 SETACTIVE", "1100 KILLACTIVE",
                       "1101 KILLACTIVE", "4294967293 KILLACTIVE", "1100 SETACTIVE",
                       "1101 SETACTIVE", "4294967293 SETACTIVE"}));
}

// Help opens the page's topic in the printer driver's help file; F1 and the
// context menu do nothing; the help windows close with the pages.
TEST_F(UiMsgTest, HelpButtonOpensThePagesTopic) {
  UiSheetParam* param = MakeParam(kDefs);
  Host host;
  bool helpOpen = false;
  RunSheet(param,
           {AgentStep::run([](HWND f) {
              // The handler answers 1, yet SendMessageW gives 0: for a dialog the sender gets
              // DWLP_MSGRESULT, not the procedure's own answer.
              EXPECT_EQ(SendMessageW(CurrentPage(f), WM_HELP, 0, 0), 0);
              EXPECT_EQ(SendMessageW(CurrentPage(f), WM_CONTEXTMENU, 0, 0), 0);
              EXPECT_TRUE(platform::opener_calls().empty());
            }),
            AgentStep::click(IDHELP), AgentStep::run([&helpOpen, param](HWND) {
              // Has to be asked while the sheet is still open, because the page's WM_DESTROY
              // closes the help windows.
              helpOpen = HtmlHelpW(nullptr, param->document.helpFile, HH_GET_WIN_HANDLE,
                                   reinterpret_cast<DWORD_PTR>(kUiHelpWindowType)) != nullptr;
            }),
            AgentStep::escape()},
           &host);
  EXPECT_TRUE(helpOpen);
  const auto calls = platform::opener_calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].args.size(), 1u);
  // The page at slot 0 has help id 1000, whose topic is this file.
  EXPECT_EQ(std::filesystem::path(calls[0].args[0]).filename(), "IDH_T_BASIC.htm");
  EXPECT_EQ(HtmlHelpW(nullptr, param->document.helpFile, HH_GET_WIN_HANDLE,
                      reinterpret_cast<DWORD_PTR>(kUiHelpWindowType)),
            nullptr);  // closed at WM_DESTROY
}

TEST_F(UiMsgTest, EveryHelpTopicHasAPage) {
  UiSheetParam* param = MakeParam(kDefs);
  const std::u16string file = param->document.helpFile;
  EXPECT_NE(file.find(u"KRTHELP.CHM"), std::u16string::npos);
  std::vector<const WCHAR*> topics;
  for (const HelpTopicRow& row : kUiHelpTopics) topics.push_back(row.path);
  // The prompt's topic is no row of the help table, so it is added to be opened with the rest.
  topics.push_back(kUiPromptHelpTopic);
  for (const WCHAR* topic : topics) {
    SCOPED_TRACE(platform::utf16_to_utf8(topic));
    // A topic begins with "::", so appending it to the file's path gives the complete name HTML
    // Help expects.
    EXPECT_NE(HtmlHelpW(GetDesktopWindow(), (file + topic).c_str(), HH_DISPLAY_TOPIC, 0), nullptr);
  }
  EXPECT_EQ(platform::opener_calls().size(), topics.size());
  EXPECT_EQ(UiMsgFindHelpTopic(1800), std::u16string(u"::/html/IDH_T_ADVANCED.htm"));
}

// The three refusals have different causes: an id missing from the table, the no-topic id, and a
// slot without a control table.
TEST_F(UiMsgTest, HelpIdsOutsideTheTableOpenNothing) {
  UiSheetParam* param = MakeParam(kDefs);
  ModelPage page(param, {});
  EXPECT_EQ(UiPrpDatShowHelp(page.get(), WM_NOTIFY, 8), 0);  // 2300
  EXPECT_EQ(UiPrpDatShowHelp(page.get(), WM_NOTIFY, 9), 0);  // 9999
  EXPECT_EQ(UiPrpDatShowHelp(page.get(), WM_NOTIFY, 5), 0);  // no table
  EXPECT_TRUE(platform::opener_calls().empty());
  // The counter-check: the same page does open help for a listed id, so the zeros above come from
  // the slots and not from the page.
  EXPECT_EQ(UiPrpDatShowHelp(page.get(), WM_NOTIFY, 1), 1);  // 1800
  EXPECT_EQ(platform::opener_calls().size(), 1u);
}

// ------------------------------------------------------------ pages by hand

// A page without a control table answers the init and the activation with 0
// and builds nothing.
TEST_F(UiMsgTest, PageWithoutTableBuildsNothing) {
  UiSheetParam* param = MakeParam(kDefs);
  ModelPage page(param, {}, PageProc<kUiSlotNone, kUiPageProperty>);
  // A page record with nothing but the param, the one field the init handler reads.
  PROPSHEETPAGEW record{};
  record.lParam = reinterpret_cast<LPARAM>(param);
  EXPECT_EQ(SendMessageW(page.get(), WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record)), 0);
  PSHNOTIFY active{{nullptr, 0, PSN_SETACTIVE}, 0};
  EXPECT_EQ(SendMessageW(page.get(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&active)), 0);
  EXPECT_EQ(param->itemStates, nullptr);
  EXPECT_EQ(param->resultSets, nullptr);
  // UiMsgOnSetActive returns at its slot test, before it writes the current slot, so the starting
  // -1 is still there.
  EXPECT_EQ(param->document.currentSlot, -1);
  EXPECT_TRUE(g_log.empty());
}

// A control change that moves other items refreshes every row of the page.
TEST_F(UiMsgTest, ChangeThatMovesItemsRefreshesEveryRow) {
  UiSheetParam* param = MakeParam(kDefs);
  ModelPage page(param,
                 {item(1100, u"ComboBox", u"", CBS_DROPDOWNLIST), item(1101, u"ListBox", u"", 0),
                  item(1200, u"Static", u"?", 0), item(1201, u"Static", u"?", 0)},
                 PageProc<0, kUiPageSubSheet>);
  // The sub-sheet kind takes the param itself and runs its first activation within init, so this
  // one message leaves the page loaded and ready.
  SendMessageW(page.get(), WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(param));
  g_log.clear();
  // The offered paper conflicts with another setting and a box asks the user; IDOK accepts the
  // change.
  UserAgent::instance().script_answers({IDOK});
  SendMessageW(page.get(), WM_COMMAND, MAKEWPARAM(1100, CBN_SELCHANGE), 0);
  EXPECT_EQ(UserAgent::instance().script_failure(), "");  // the box was asked
  // The offer is accepted, and UiMsgOnControl then refreshes all three rows, including the one
  // that caused the change.
  EXPECT_EQ(g_log,
            (Log{"1100 COMMAND", "offer 1", "1100 REFRESH", "1101 REFRESH", "4294967293 REFRESH"}));
  // Only item 8 was offered; item 13 moved along with it, which is what makes the refresh
  // necessary.
  EXPECT_EQ(Get(param->working, 13), 4);
  // The source row's label was written again: its item moved.
  WCHAR label[64] = {};
  GetDlgItemTextW(page.get(), 1201, label, 64);
  EXPECT_EQ(std::u16string(label), u"Paper Source:");
  // No row for the control: 1, nothing routed.
  g_log.clear();
  // 1555 is neither a page row nor a common row, so the handler returns before it touches the
  // context.
  EXPECT_EQ(UiMsgDispatch(page.get(), WM_COMMAND, MAKEWPARAM(1555, 0), 0, 0, kUiPageSubSheet,
                          UiMsgOnControl),
            1);
  EXPECT_TRUE(g_log.empty());
  // No apply or cancel reaches this page, so nothing else would release the data its init built.
  UiDataReleaseRows(page.get(), param, kPageRows, 3);
}

// The conflict messages of the opening appear once, on the first page
// painted, one box per text.
TEST_F(UiMsgTest, PendingMessagesAppearOnceOnTheFirstPagePainted) {
  UiSheetParam* param = MakeParam(kDefs);
  param->document.pending.text[0] = UiComFormatText(u"first", 16, {});
  param->document.pending.text[1] = UiComFormatText(u"second", 16, {});
  ModelPage a(param, {}, PageProc<0, kUiPageProperty>);
  ModelPage b(param, {}, PageProc<1, kUiPageProperty>);
  // Whatever the erase handlers post runs only when the queue is drained, so each round paints
  // both pages and then pumps. The boxes must not appear twice although two pages were painted.
  const auto paintAndPump = [&] {
    SendMessageW(a.get(), WM_ERASEBKGND, 0, 0);
    SendMessageW(b.get(), WM_ERASEBKGND, 0, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  paintAndPump();
  const auto shown = UserAgent::instance().shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, u"first");
  EXPECT_EQ(shown[1].text, u"second");
  EXPECT_EQ(shown[0].caption, u"Printer Settings");
  EXPECT_EQ(param->document.pending.text[0], nullptr);
  // A second round over the same pages adds no box: the texts were taken out of the document when
  // they were shown.
  paintAndPump();
  EXPECT_EQ(UserAgent::instance().shown().size(), 2u);
}

// ------------------------------------------------------------ labels and states

struct LabelCase {
  const char* name;
  // Handed to UiMsgUpdateLabelsFor as it is: 0 writes every label, 1 just those whose item is in
  // the changed list.
  int mode;
  bool changed;  // the row's item is in the changed list
  // The state given to item 8 before the update; the cases use 0 for available, 1 for disabled and
  // 6 for hidden.
  WORD state;
  DWORD editable;
  const DWORD* flags;
  std::int16_t type;
  // The control's own state before the update. It matters for the rows whose label follows the
  // control rather than the sheet.
  bool controlEnabled;
  // Whether the label is shown beforehand; a case that starts hidden and ends visible proves that
  // the update shows it.
  bool presetVisible;
  // The text, visibility and enabling expected of the label afterwards.
  const char16_t* text;
  bool visible, enabled;
};

// A row holds the address of its flags and not their value, so the combinations need named
// objects.
constexpr DWORD kFollows = kUiReadOnlyLabelFollows;
constexpr DWORD kFollowsKept = kUiReadOnlyLabelFollows | kUiReadOnlyKeepEnabled;
constexpr DWORD kKeptOnly = kUiReadOnlyKeepEnabled;

TEST_F(UiMsgTest, LabelsFollowTheModeTheStateAndTheSheet) {
  // Every label starts as "?", so a "?" in the expected text means that it was not written. In
  // mode 1 a moved but hidden item still hides its label without writing it. In the read-only
  // cases the flags decide whether the label is disabled, follows its control, or keeps the state
  // it had.
  const LabelCase cases[] = {
      {"written, available", 0, false, 0, 1, nullptr, UICT_COMBO_BOX, true, true, u"Paper Size:",
       true, true},
      {"written, disabled", 0, false, 1, 1, nullptr, UICT_COMBO_BOX, true, true, u"Paper Size:",
       true, false},
      {"written, hidden", 0, false, 6, 1, nullptr, UICT_COMBO_BOX, true, true, u"Paper Size:",
       false, false},
      {"check box: no end", 0, false, 0, 1, nullptr, UICT_CHECK_BOX, true, true, u"Paper Size",
       true, true},
      {"after a change, not moved", 1, false, 0, 1, nullptr, UICT_COMBO_BOX, true, true, u"?", true,
       true},
      {"after a change, moved", 1, true, 0, 1, nullptr, UICT_COMBO_BOX, true, true, u"Paper Size:",
       true, true},
      {"after a change, moved and hidden", 1, true, 6, 1, nullptr, UICT_COMBO_BOX, true, true, u"?",
       false, false},
      {"read-only, no flags", 0, false, 0, 0, nullptr, UICT_COMBO_BOX, true, true, u"Paper Size:",
       true, false},
      {"read-only, no flags, hidden", 0, false, 6, 0, nullptr, UICT_COMBO_BOX, true, true,
       u"Paper Size:", false, false},
      {"read-only, label follows an enabled control", 0, false, 0, 0, &kFollows, UICT_COMBO_BOX,
       true, false, u"Paper Size:", true, true},
      {"read-only, label follows a disabled control", 0, false, 1, 0, &kFollows, UICT_COMBO_BOX,
       false, false, u"Paper Size:", true, false},
      {"read-only, label follows, hidden", 0, false, 6, 0, &kFollows, UICT_COMBO_BOX, true, true,
       u"Paper Size:", false, true},
      {"read-only, kept control: label left", 0, false, 6, 0, &kFollowsKept, UICT_COMBO_BOX, true,
       true, u"Paper Size:", true, true},
      {"read-only, other flags: label left", 0, false, 0, 0, &kKeptOnly, UICT_COMBO_BOX, false,
       false, u"Paper Size:", false, true},
  };
  UiSheetParam* param = MakeParam(kDefs);
  ModelPage page(param,
                 {item(1100, u"ComboBox", u"", CBS_DROPDOWNLIST), item(1200, u"Static", u"?", 0)});
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const UiCtrlRow row = {1100, 1, kPaper, c.type, nullptr, nullptr, 1200, kUiNoControl, c.flags};
    UiCtrlContext context{};
    UiCtxInit(&context, page.get(), nullptr, 0, 0);
    // Set after UiCtxInit, so that the case's value stands and not the one the context got from
    // the sheet.
    context.editable = c.editable;
    ASSERT_EQ(UiDataAcquireRows(page.get(), &context, param, &row, 1), 1);
    ASSERT_EQ(UiDataLoadRowValues(&context, &row, 1), 1);
    ASSERT_EQ(UiDataSyncSelections(&context, &row, 1), 1);
    // Set after the values are loaded and the selections synchronised, so that neither step can
    // replace the state under test.
    ASSERT_EQ(UiDocSetListState(page.get(), 8, c.state), 1);
    HWND label = GetDlgItem(page.get(), 1200);
    SetWindowTextW(label, u"?");
    ShowWindow(label, c.presetVisible ? SW_SHOW : SW_HIDE);
    EnableWindow(label, TRUE);
    EnableWindow(GetDlgItem(page.get(), 1100), c.controlEnabled);
    // The list ends with 0. {8, 0} names the row's own item; {13, 0} names another one, which
    // counts as not moved for this row.
    const WORD changed[] = {static_cast<WORD>(c.changed ? 8 : 13), 0};
    UiMsgUpdateLabelsFor(&context, &row, 1, c.mode, changed);
    WCHAR text[64] = {};
    GetWindowTextW(label, text, 64);
    EXPECT_EQ(std::u16string(text), c.text);
    EXPECT_EQ(IsWindowVisible(label) != FALSE, c.visible);
    EXPECT_EQ(IsWindowEnabled(label) != FALSE, c.enabled);
    // Each case builds data for its own row object, so it is released before that row goes out of
    // scope.
    UiDataReleaseRows(page.get(), param, &row, 1);
  }
}

// A read-only sheet's page: rows without flags are disabled (hidden when
// their item is), kept rows and the kept common buttons stay enabled, the
// slot's read-only list is shown disabled.
TEST_F(UiMsgTest, ReadOnlySheetDisablesThePage) {
  // 1105 belongs to no row: it is a note that just read-only sheets show. The list runs up to its
  // end mark.
  static constexpr LONG kReadOnlyIds[] = {1105, kUiIdListEnd};
  static constexpr UiCtrlRow kRows[] = {
      {1100, 1, kPaper, UICT_COMBO_BOX, nullptr, nullptr, kUiNoControl, kUiNoControl, nullptr},
      {1101, 1, kSource, UICT_LIST_BOX, nullptr, nullptr, kUiNoControl, kUiNoControl, &kKeptOnly},
      {1102, 1, kDuplex, UICT_COMBO_BOX, nullptr, nullptr, kUiNoControl, kUiNoControl, nullptr},
  };
  static constexpr UiCtrlTable kTable = {kRows, 3, kUiNoHelpTopic, kReadOnlyIds, 0};
  // The second argument 0 makes the sheet read-only; the context takes that over when it is
  // filled.
  UiSheetParam* param = MakeParam({{2, &kTable, nullptr}}, 0);
  ModelPage page(param,
                 {item(1100, u"ComboBox", u"", CBS_DROPDOWNLIST), item(1101, u"ListBox", u"", 0),
                  item(1102, u"ComboBox", u"", CBS_DROPDOWNLIST),
                  item(1090, u"Button", u"Defaults", BS_PUSHBUTTON),
                  item(1092, u"Button", u"OK", BS_PUSHBUTTON), item(1105, u"Static", u"note", 0)});
  // Hidden first, so that the test can see the read-only list bring it back.
  ShowWindow(GetDlgItem(page.get(), 1105), SW_HIDE);
  UiCtrlContext context{};
  UiCtxInit(&context, page.get(), nullptr, 2, 0);
  ASSERT_EQ(UiDataAcquireRows(page.get(), &context, param, kRows, 3), 1);
  ASSERT_EQ(UiDataLoadRowValues(&context, kRows, 3), 1);
  ASSERT_EQ(UiDataSyncSelections(&context, kRows, 3), 1);
  // Item 16 belongs to row 1102, which must therefore end up hidden and not merely disabled.
  ASSERT_EQ(UiDocSetListState(page.get(), 16, kUiStateHidden), 1);
  const UiMsgRows rows{&context, kRows, 3};
  UiPrpDatDisablePage(page.get(), 2, &rows);
  struct Expect {
    int id;
    bool visible, enabled;
  };
  // 1090 and 1092 are not in kRows; they are reached through the common rows, where the defaults
  // button is disabled and OK is kept. 1101 stays enabled because of its flag, and 1105 becomes
  // visible but disabled.
  const Expect expected[] = {{1100, true, false}, {1101, true, true}, {1102, false, false},
                             {1090, true, false}, {1092, true, true}, {1105, true, false}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.id);
    HWND control = GetDlgItem(page.get(), e.id);
    EXPECT_EQ(IsWindowVisible(control) != FALSE, e.visible);
    EXPECT_EQ(IsWindowEnabled(control) != FALSE, e.enabled);
  }
  UiDataReleaseRows(page.get(), param, kRows, 3);
}

TEST_F(UiMsgTest, QuerySlotAndMeasureItem) {
  UiSheetParam* param = MakeParam(kDefs);
  ModelPage page(param, {}, PageProc<9, kUiPageSubDialog>);
  EXPECT_EQ(SlotOf(page.get()), 9u);
  MEASUREITEMSTRUCT measure{};
  // The structure starts zeroed, so the height can only come from the handler.
  SendMessageW(page.get(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  EXPECT_GE(measure.itemHeight, 15u);
}

// The Advanced page's defaults button in a read-only sheet puts its items
// back and asks for a re-check; the list row names the selected item.
TEST_F(UiMsgTest, AdvancedPageHelpers) {
  static constexpr UiCtrlItemRef kListItems[] = {{7, kBoth}, {18, kBoth}};
  // Two items in one row: the selected index decides which of them the list row stands for.
  static constexpr UiCtrlRow kRows[] = {
      {1032, 2, kListItems, UICT_LIST_BOX, nullptr, nullptr, kUiNoControl, kUiNoControl, nullptr},
      {1090, 0, nullptr, UICT_BUTTON, UiMsgResetAdvancedHandler, nullptr, kUiNoControl,
       kUiNoControl, nullptr},
  };
  static constexpr UiCtrlTable kTable = {kRows, 2, 1800, nullptr, 0};
  UiSheetParam* param = MakeParam({{4, &kTable, nullptr}}, 0);
  ModelPage page(
      param, {item(1032, u"ListBox", u"", 0), item(1090, u"Button", u"Defaults", BS_PUSHBUTTON)});
  UiCtrlContext context{};
  UiCtxInit(&context, page.get(), nullptr, 4, WM_COMMAND);
  ASSERT_EQ(UiDataAcquireRows(page.get(), &context, param, kRows, 2), 1);
  ASSERT_EQ(UiDataLoadRowValues(&context, kRows, 2), 1);
  ASSERT_EQ(UiDataSyncSelections(&context, kRows, 2), 1);
  // Index 1 is the second entry of kListItems, item 18, which the next call has to find.
  ASSERT_EQ(UiDocSetSelIndex(page.get(), &kRows[0], 1), 1);
  WORD selected = 0;
  EXPECT_EQ(UiMsgGetSelectedItem(&context, &selected), 1);
  EXPECT_EQ(selected, 18);

  // A message other than WM_COMMAND must neither reset anything nor ask for a re-check.
  EXPECT_EQ(UiMsgResetAdvancedHandler(&context, WM_PAINT, 0, 0, &kRows[1], nullptr), 0);
  EXPECT_EQ(context.recheck, 0u);
  EXPECT_EQ(UiMsgResetAdvancedHandler(&context, WM_COMMAND, 1090, 0, &kRows[1], nullptr), 0);
  // The handler only asks for the re-check. In a running page UiMsgOnControl would carry it out;
  // called directly, the request stays in the context for the test to see.
  EXPECT_EQ(context.recheck, 1u);
  EXPECT_EQ(context.row, &kRows[1]);
  EXPECT_EQ(GetFocus(), GetDlgItem(page.get(), 1090));
  // An editable sheet runs the button type's handler instead.
  context.recheck = 0;
  // Changed in the context alone while the sheet stays read-only: the handler decides by the
  // context.
  context.editable = 1;
  UiMsgResetAdvancedHandler(&context, WM_COMMAND, 1090, 0, &kRows[1], nullptr);
  EXPECT_EQ(context.recheck, 0u);
  UiDataReleaseRows(page.get(), param, kRows, 2);
  // No dispatcher owns this context, so what the reset left in it is freed by hand.
  UiCtxClear(&context);
}

// A sub-dialog's apply tells the sheet frame's owner of the change and makes
// no compstui result.
TEST_F(UiMsgTest, SubDialogApplyMarksTheSheetChanged) {
  UiSheetParam* param = MakeParam(kDefs);
  std::vector<UINT> seen;
  // The procedure below must be a lambda without captures to serve as a dialog procedure, so it
  // reaches the vector through a static pointer.
  static std::vector<UINT>* record = nullptr;
  record = &seen;
  ModelPage frame(param, {}, [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == PSM_CHANGED && record != nullptr) record->push_back(message);
    return FALSE;
  });
  // Builds the nesting the apply handler expects: it sends PSM_CHANGED to the parent of
  // param->sheetWindow, so the recording window has to be the sheet's parent and not the sheet
  // itself.
  HWND sheet =
      create_dialog(nullptr, platform::testing::dialog(u"Sheet", {}, WS_CHILD | DS_CONTROL),
                    frame.get(), ModelPage::QuietProc, 0, 0, false);
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(GetParent(sheet), frame.get());
  // The sub-sheet's init does not record a frame, so it is named here before the page starts.
  param->sheetWindow = sheet;
  ModelPage page(param, {item(1102, u"ComboBox", u"", CBS_DROPDOWNLIST)},
                 PageProc<1, kUiPageSubSheet>);
  SendMessageW(page.get(), WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(param));
  // The word 1 stands for OK, so no applied copy is made, as checked below.
  PSHNOTIFY apply{{nullptr, 0, PSN_APPLY}, 1};
  SendMessageW(page.get(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  EXPECT_EQ(seen, std::vector<UINT>{PSM_CHANGED});
  EXPECT_EQ(param->document.appliedFlag, 0u);
  EXPECT_EQ(param->document.applyDone, 1u);
  EXPECT_FALSE(UiSetDatValid(&param->applied));
  // The apply has already released the rows, so nothing is left to free by hand; the flag asks the
  // next activation to build them again.
  EXPECT_EQ(UiCtrTblGetDesc(page.get(), 1)->rebuildRows, 1u);
  // The static pointer outlives the vector, so it is cleared before the vector goes.
  record = nullptr;
  DestroyWindow(sheet);
}

// Without memory for the context the message is left unhandled; a context
// that took over a changed-item list frees it when the message ends.
TEST_F(UiMsgTest, DispatchFreesItsContextOnEveryPath) {
  UiSheetParam* param = MakeParam(kDefs);
  ModelPage page(param, {item(1100, u"ComboBox", u"", CBS_DROPDOWNLIST)});
  // The baseline is taken after the param and the page exist, so it covers just what the
  // dispatcher allocates.
  const LONG live = PsMemLiveCount();
  // 0 makes the very next allocation fail, and that is the one for the context; -1 further down
  // ends the forced failures.
  PsMemFailAfterForTest(0);
  EXPECT_EQ(
      UiMsgDispatch(page.get(), UIM_QUERY_SLOT, 0, 0, 0, kUiPageProperty, UiPrpDatOnQuerySlot), 0);
  PsMemFailAfterForTest(-1);
  EXPECT_EQ(PsMemLiveCount(), live);
  // Hands a list ended by 0 to the context and leaves it there. UiMsgDispatch does not act on the
  // re-check request itself, so the list can only be freed with the context.
  const UiMsgHandler keepsAList = [](HWND, UINT, WPARAM, LPARAM, const UiMsgPage*,
                                     UiMsgRows* rows) -> LONG_PTR {
    auto* list = static_cast<WORD*>(PSMEM_ALLOC(4 * sizeof(WORD)));
    list[0] = 0;
    UiMsgInfSetRecheck(rows->context, 1, list, nullptr);
    return 5;
  };
  // The 5 shows that the handler's answer passes through the dispatcher unchanged.
  EXPECT_EQ(UiMsgDispatch(page.get(), WM_PAINT, 0, 0, 0, kUiPageProperty, keepsAList), 5);
  EXPECT_EQ(PsMemLiveCount(), live);
}

// Control messages find their row by the control id, by the low word of a
// command, or by the control window; the common buttons are rows too.
TEST_F(UiMsgTest, ControlMessagesFindTheirRow) {
  UiSheetParam* param = MakeParam(kDefs);
  ModelPage page(param,
                 {item(1100, u"ComboBox", u"", CBS_DROPDOWNLIST), item(1101, u"ListBox", u"", 0),
                  item(1092, u"Button", u"OK", BS_PUSHBUTTON)});
  // Scroll and key messages name their control by its window, so the cases need handles and not
  // ids.
  const auto window = [&page](int id) {
    return reinterpret_cast<LPARAM>(GetDlgItem(page.get(), id));
  };
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LONG_PTR answer;
    Log log;
  };
  // The first cases search by window among the page's rows, the next three by the whole wParam,
  // and the commands by its low word. OK is found among the common rows, and its handler takes the
  // page's rows through a query, the leaving and the apply; it gets that far because every row
  // answers 0.
  const Case cases[] = {
      {WM_HSCROLL, SB_LINEDOWN, window(1101), 0, {"1101 HSCROLL"}},
      {WM_VSCROLL, SB_LINEUP, window(1100), 0, {"1100 VSCROLL"}},
      {WM_VKEYTOITEM, 0x20, window(1101), 0, {"1101 VKEYTOITEM"}},
      {WM_HSCROLL, SB_LINEDOWN, window(1092), 1, {}},  // a common row is no page row here
      {WM_HSCROLL, SB_LINEDOWN, 0, 1, {}},
      {WM_DRAWITEM, 1101, 0, 0, {"1101 DRAWITEM"}},
      {UIM_COMMAND_A, 1101, 0, 0, {"1101 COMMAND_A"}},
      {UIM_COMMAND_B, 1100, 0, 0, {"1100 COMMAND_B"}},
      // The OK row: every row is asked, then leaves and stores.
      {WM_COMMAND,
       MAKEWPARAM(1092, BN_CLICKED),
       0,
       0,
       {"1100 QUERY", "1101 QUERY", "4294967293 QUERY", "1100 KILLACTIVE", "1101 KILLACTIVE",
        "4294967293 KILLACTIVE", "1100 APPLY", "1101 APPLY", "4294967293 APPLY"}},
      {WM_COMMAND, MAKEWPARAM(1555, BN_CLICKED), 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.message << " " << c.wParam);
    g_log.clear();
    g_offer = 9;  // the paper row offers the current paper: no change
    // The handler is passed in directly, so the map plays no part and a wrong answer points at the
    // row search.
    EXPECT_EQ(UiMsgDispatch(page.get(), c.message, c.wParam, c.lParam, 0, kUiPageProperty,
                            UiMsgOnControl),
              c.answer);
    EXPECT_EQ(g_log, c.log);
  }
}

}  // namespace

/*
 * Runs property sheets through scripted user steps and compares what their pages saw with an
 * expected trace. A test gives each page a PageSpec through the record's lParam; PageProc keeps
 * that pointer in the page window and appends a line to the shared Trace for the messages it
 * handles. The steps are registered with the UserAgent singleton before the modal call, because
 * PropertySheetW returns after the sheet has closed, and the trace, result and recorded dialogs
 * are checked afterwards. Specs and traces must therefore outlive the sheet, whose closing still
 * writes the DESTROY lines. The last part swaps in procedures that also note erases, to check when
 * dialogs and pages are first drawn.
 */
#include "platform/ui/prop_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/tab_control.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/user_agent.h"

namespace {

using platform::AgentStep;
using platform::DialogScript;
using platform::UserAgent;
using platform::testing::DialogModule;
using Trace = std::vector<std::string>;

// The edit control that PageTemplate puts on a page. The frame has no control with this id, so a
// step that reaches it has gone through the current page.
constexpr int kEdit = 1000;
constexpr int kTemplateA = 520, kTemplateB = 521, kTemplateC = 505;

// How a test page answers, and where it writes what it sees.
struct PageSpec {
  // The prefix of this page's trace lines, such as "A" in "A INIT".
  std::string name;
  // Not owned. Pages of one sheet share a trace, so the order of lines across pages can be checked
  // too.
  Trace* trace = nullptr;
  bool keep_on_leave = false;  // PSN_KILLACTIVE answers 1
  // Goes to DWLP_MSGRESULT at PSN_APPLY, for OK (lParam 1) and Apply (lParam 0) alike.
  LRESULT apply_answer = PSNRET_NOERROR;
};

// Drops the line while DWLP_USER is still null, which is the case until WM_INITDIALOG has stored
// the spec.
void log(HWND page, const std::string& what) {
  auto* spec = reinterpret_cast<PageSpec*>(GetWindowLongPtrW(page, DWLP_USER));
  if (spec != nullptr) spec->trace->push_back(spec->name + " " + what);
}

// Answers go back in two parts, as in any dialog procedure: the value in DWLP_MSGRESULT, and TRUE
// to say that the message was handled. A page that runs with this procedure needs a non-null spec,
// since PSN_KILLACTIVE and PSN_APPLY read their answers from it.
INT_PTR PageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
      // For a page, lparam is the address of its record and the spec is the record's own lParam.
      // The pointer must be stored before the log call, which reads it back from the window;
      // otherwise the INIT line would be lost.
      SetWindowLongPtrW(page, DWLP_USER, record->lParam);
      log(page, "INIT");
      return TRUE;
    }
    case WM_DESTROY:
      log(page, "DESTROY");
      return TRUE;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const PSHNOTIFY*>(lparam);
      auto* spec = reinterpret_cast<PageSpec*>(GetWindowLongPtrW(page, DWLP_USER));
      switch (n->hdr.code) {
        case PSN_SETACTIVE:
          log(page, "SETACTIVE");
          return TRUE;
        case PSN_KILLACTIVE:
          log(page, "KILLACTIVE");
          // Writes 0 as well as 1, so the answer does not depend on what an earlier notification
          // left in the slot.
          SetWindowLongPtrW(page, DWLP_MSGRESULT, spec->keep_on_leave ? 1 : 0);
          return TRUE;
        case PSN_APPLY:
          log(page, "APPLY " + std::to_string(n->lParam));
          SetWindowLongPtrW(page, DWLP_MSGRESULT, spec->apply_answer);
          return TRUE;
        case PSN_RESET:
          log(page, "RESET");
          return TRUE;
        case PSN_HELP:
          log(page, "HELP");
          return TRUE;
        // PSN_QUERYCANCEL ends up here. Leaving it unhandled lets the sheet close, so a single
        // Escape is enough in the tests that use this procedure unchanged.
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// The caption doubles as the tab's text when the record has no PSP_USETITLE. WS_CHILD with
// DS_CONTROL makes the page a child dialog whose controls take part in the frame's Tab order.
platform::DialogTemplate PageTemplate(const std::u16string& caption) {
  return platform::testing::dialog(
      caption, {platform::testing::item(kEdit, u"EDIT", u"", WS_TABSTOP | ES_LEFT, 4, 4, 60, 12)},
      WS_CHILD | DS_CONTROL);
}

// String 76 serves as both a page title and a sheet caption in RecordsArrayWithTitlesAndStartPage.
// Ids 998 and 999 must stay unused here, because SheetThatCannotRunAnswersMinusOne relies on their
// templates being missing.
std::vector<platform::testing::Resource> Resources() {
  using platform::testing::dialog_resource;
  return {dialog_resource(kTemplateA, PageTemplate(u"Basic")),
          dialog_resource(kTemplateB, PageTemplate(u"Tray")),
          dialog_resource(kTemplateC, PageTemplate(u"Graphics")),
          platform::testing::string_resource(76, u"Sub settings")};
}

// The spec travels as a plain pointer in lParam, so copying the record does not copy the spec.
// Callers adjust further fields, such as pfnDlgProc or pszTitle, before they hand the record over.
PROPSHEETPAGEW PageRecord(HINSTANCE module, int template_id, PageSpec* spec, DWORD flags = 0) {
  PROPSHEETPAGEW p{};
  p.dwSize = sizeof(PROPSHEETPAGEW);
  p.dwFlags = flags;
  p.hInstance = module;
  p.pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(template_id));
  p.pfnDlgProc = PageProc;
  p.lParam = reinterpret_cast<LPARAM>(spec);
  return p;
}

// Shows a sheet "Printer" of the page records `records` and answers its result.
INT_PTR ShowRecords(PROPSHEETPAGEW* records, UINT count) {
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(header);
  // Makes the sheet read the union as ppsp, an array of records, and create the pages itself.
  // Without this flag the same bytes would be taken as page handles.
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.pszCaption = u"Printer";
  header.nPages = count;
  header.ppsp = records;
  return PropertySheetW(&header);
}

class PropSheetTest : public ::testing::Test {
 protected:
  // The agent is one instance for the whole process, so it is reset before and after a test to
  // keep scripts and recorded dialogs from reaching the next one.
  void SetUp() override {
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
  }
  void TearDown() override { UserAgent::instance().reset(); }

  // Runs a three-page sheet (Basic, Tray, Graphics) with the steps.
  INT_PTR Run(std::vector<AgentStep> steps, PageSpec specs[3], DWORD page_flags = 0,
              DWORD sheet_flags = 0) {
    HPROPSHEETPAGE pages[3];
    const int templates[3] = {kTemplateA, kTemplateB, kTemplateC};
    for (int i = 0; i < 3; ++i) {
      // The record dies at the end of each pass while the page lives on, which works because the
      // page has its own copy.
      PROPSHEETPAGEW record = PageRecord(module_.instance(), templates[i], &specs[i], page_flags);
      pages[i] = CreatePropertySheetPageW(&record);
      EXPECT_NE(pages[i], nullptr);
    }
    // PSH_PROPTITLE adds " Properties" to the caption. The script finds its sheet by caption, so
    // it has to be registered under the text that will really be shown.
    const std::u16string caption =
        (sheet_flags & PSH_PROPTITLE) != 0 ? u"Printer Properties" : u"Printer";
    UserAgent::instance().script_dialog(DialogScript{0, caption, std::move(steps)});
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    // The flags passed in must not include PSH_PROPSHEETPAGE, since this header fills the phpage
    // side of the union.
    header.dwFlags = sheet_flags;
    header.pszCaption = u"Printer";
    header.nPages = 3;
    header.phpage = pages;
    const INT_PTR result = PropertySheetW(&header);
    // The sheet destroyed the pages it was given.
    for (HPROPSHEETPAGE page : pages) EXPECT_FALSE(platform::is_property_sheet_page(page));
    return result;
  }

  // Built with the fixture, so the templates exist before SetUp and until after TearDown.
  DialogModule module_{Resources()};
};

// The current page's window, as the sheet reports it.
HWND CurrentPage(HWND frame) {
  return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Names the current page as the changed one, which enables Apply. A script needs this step before
// it clicks ID_APPLY_NOW, because the button starts disabled.
AgentStep MarkChanged() {
  return AgentStep::run([](HWND frame) {
    SendMessageW(frame, PSM_CHANGED, reinterpret_cast<WPARAM>(CurrentPage(frame)), 0);
  });
}

// One row of the host table: the steps to play, how pages A and B answer, and the expected result
// and trace. Page C has no setting of its own because no row visits it.
struct HostCase {
  const char* name;
  std::vector<AgentStep> steps;
  // Makes page A answer PSN_KILLACTIVE with 1, which vetoes leaving it.
  bool keep_a_on_leave;
  // The answer of page B to PSN_APPLY; A and C accept.
  LRESULT tray_apply_answer;
  INT_PTR result;
  Trace trace;
};

// A page is made at its first visit, so C appears in no trace, and B only in the rows that switch
// to it. Pages that were made but are not current still get PSN_APPLY and PSN_RESET, while
// PSN_KILLACTIVE goes to the current page alone.
TEST_F(PropSheetTest, HostSendsTheNotificationsOfEachUserPath) {
  // In "a page refusing OK", the two tab choices make B and return to A. OK then gives A
  // KILLACTIVE, A APPLY 1 and B APPLY 1. B answers PSNRET_INVALID, so the sheet shows B with just
  // B SETACTIVE, as A has already been asked to leave. The Escape that follows resets both pages
  // and the result is 0. In "Apply then Cancel" the same Escape gives 1, because the Apply had
  // already saved.
  const std::vector<HostCase> cases = {
      {"OK on the start page",
       {AgentStep::enter()},
       false,
       PSNRET_NOERROR,
       1,
       {"A INIT", "A SETACTIVE", "A KILLACTIVE", "A APPLY 1", "A DESTROY"}},
      {"Apply then Cancel",
       {MarkChanged(), AgentStep::click(ID_APPLY_NOW), AgentStep::escape()},
       false,
       PSNRET_NOERROR,
       1,
       {"A INIT", "A SETACTIVE", "A KILLACTIVE", "A APPLY 0", "A SETACTIVE", "A RESET",
        "A DESTROY"}},
      {"Cancel without Apply",
       {AgentStep::escape()},
       false,
       PSNRET_NOERROR,
       0,
       {"A INIT", "A SETACTIVE", "A RESET", "A DESTROY"}},
      {"a page switch then OK",
       {AgentStep::choose(IDC_SHEET_TABS, 1), AgentStep::enter()},
       false,
       PSNRET_NOERROR,
       1,
       {"A INIT", "A SETACTIVE", "A KILLACTIVE", "B INIT", "B SETACTIVE", "B KILLACTIVE",
        "A APPLY 1", "B APPLY 1", "A DESTROY", "B DESTROY"}},
      {"a vetoed page switch",
       {AgentStep::choose(IDC_SHEET_TABS, u"Tray"), AgentStep::escape()},
       true,
       PSNRET_NOERROR,
       0,
       {"A INIT", "A SETACTIVE", "A KILLACTIVE", "A RESET", "A DESTROY"}},
      {"a page refusing OK",
       {AgentStep::choose(IDC_SHEET_TABS, 1), AgentStep::choose(IDC_SHEET_TABS, 0),
        AgentStep::run([](HWND frame) { SendMessageW(frame, PSM_PRESSBUTTON, PSBTN_OK, 0); }),
        AgentStep::escape()},
       false,
       PSNRET_INVALID,
       0,
       {"A INIT", "A SETACTIVE", "A KILLACTIVE", "B INIT", "B SETACTIVE", "B KILLACTIVE",
        "A SETACTIVE", "A KILLACTIVE", "A APPLY 1", "B APPLY 1", "B SETACTIVE", "A RESET",
        "B RESET", "A DESTROY", "B DESTROY"}},
      {"Help",
       {AgentStep::click(IDHELP), AgentStep::escape()},
       false,
       PSNRET_NOERROR,
       0,
       {"A INIT", "A SETACTIVE", "A HELP", "A RESET", "A DESTROY"}},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the dialogs recorded by the previous row, so that exactly one is expected below.
    UserAgent::instance().reset();
    Trace trace;
    PageSpec specs[3] = {{"A", &trace, c.keep_a_on_leave, PSNRET_NOERROR},
                         {"B", &trace, false, c.tray_apply_answer},
                         {"C", &trace, false, PSNRET_NOERROR}};
    // PSP_HASHELP gives the frame its Help button, which the "Help" row clicks. The other rows are
    // unaffected by it.
    EXPECT_EQ(Run(c.steps, specs, PSP_HASHELP), c.result);
    EXPECT_EQ(trace, c.trace);
    const auto shown = UserAgent::instance().shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(shown[0].errors.empty()) << shown[0].errors.front();
  }
}

// The three INIT lines come before the first SETACTIVE, which shows that making a page and
// activating it are separate steps. On OK, B and C get APPLY without a KILLACTIVE, as they were
// never current.
TEST_F(PropSheetTest, PrematurePageIsMadeAtOpenButNotActivated) {
  Trace trace;
  PageSpec specs[3] = {{"A", &trace}, {"B", &trace}, {"C", &trace}};
  // Every page is premature; only the start page is activated.
  EXPECT_EQ(Run({AgentStep::enter()}, specs, PSP_PREMATURE), 1);
  EXPECT_EQ(trace, (Trace{"A INIT", "B INIT", "C INIT", "A SETACTIVE", "A KILLACTIVE", "A APPLY 1",
                          "B APPLY 1", "C APPLY 1", "A DESTROY", "B DESTROY", "C DESTROY"}));
}

TEST_F(PropSheetTest, QueryCancelKeepsTheSheetAndSetCurSelSwitchesPages) {
  // Static because a member function of a local struct cannot use the test's automatic variables.
  // The assignment below is needed as well, since the initializer runs once per process and a
  // repeated run would start with false.
  static bool keep_open = true;
  keep_open = true;
  struct Local {
    static INT_PTR Proc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
      if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_QUERYCANCEL) {
        SetWindowLongPtrW(page, DWLP_MSGRESULT, keep_open ? TRUE : FALSE);
        // Refuses once: the first Escape reads true and the sheet stays, the second reads false
        // and it closes.
        keep_open = false;
        // Returns before PageProc, so the query leaves no line in the trace. The effect shows in
        // the RESET lines, which appear once although Escape is pressed twice.
        return TRUE;
      }
      return PageProc(page, message, wparam, lparam);
    }
  };
  Trace trace;
  PageSpec specs[2] = {{"A", &trace}, {"B", &trace}};
  PROPSHEETPAGEW records[2] = {PageRecord(module_.instance(), kTemplateA, &specs[0]),
                               PageRecord(module_.instance(), kTemplateB, &specs[1])};
  // The query goes to the current page, and PSM_SETCURSEL has made that B by the time Escape is
  // pressed.
  records[1].pfnDlgProc = Local::Proc;
  LRESULT switched = 0;
  UserAgent::instance().script_dialog(DialogScript{0,
                                                   u"Printer",
                                                   {AgentStep::run([&switched](HWND frame) {
                                                      switched =
                                                          SendMessageW(frame, PSM_SETCURSEL, 1, 0);
                                                    }),
                                                    AgentStep::escape(), AgentStep::escape()}});
  EXPECT_EQ(ShowRecords(records, 2), 0);
  EXPECT_EQ(switched, TRUE);
  // The first Escape is refused by the page; the second closes the sheet.
  EXPECT_EQ(trace, (Trace{"A INIT", "A SETACTIVE", "A KILLACTIVE", "B INIT", "B SETACTIVE",
                          "A RESET", "B RESET", "A DESTROY", "B DESTROY"}));
}

TEST_F(PropSheetTest, PageRefusedByItsCallbackIsSkipped) {
  struct Local {
    static UINT Refuse(HWND, UINT message, PROPSHEETPAGEW*) {
      // Zero refuses the page at PSPCB_CREATE; the other callback messages get 1. The page object
      // still exists and keeps its tab, but its window is never made.
      return message == PSPCB_CREATE ? 0 : 1;
    }
  };
  Trace trace;
  PageSpec specs[2] = {{"A", &trace}, {"B", &trace}};
  PROPSHEETPAGEW records[2] = {
      PageRecord(module_.instance(), kTemplateA, &specs[0], PSP_USECALLBACK),
      PageRecord(module_.instance(), kTemplateB, &specs[1])};
  records[0].pfnCallback = Local::Refuse;
  UserAgent::instance().script_dialog(
      DialogScript{0, u"Printer", {AgentStep::choose(IDC_SHEET_TABS, 0), AgentStep::enter()}});
  // The start page cannot be made: the next one is shown, and choosing the
  // refused tab leaves it there, active again.
  EXPECT_EQ(ShowRecords(records, 2), 1);
  // The first KILLACTIVE and the second SETACTIVE belong to the choice of tab 0: B is left, A
  // cannot be made, and B is activated again. The next KILLACTIVE comes from OK. A has no lines at
  // all, not even DESTROY, as it never had a window.
  EXPECT_EQ(trace, (Trace{"B INIT", "B SETACTIVE", "B KILLACTIVE", "B SETACTIVE", "B KILLACTIVE",
                          "B APPLY 1", "B DESTROY"}));
}

// Tray and Graphics are never visited, yet their tabs carry the template captions, so a title does
// not depend on the page being made. The two optional buttons differ: with PSH_NOAPPLYNOW the
// Apply control exists but is hidden, while without PSP_HASHELP there is no Help control.
TEST_F(PropSheetTest, FrameShowsATabPerPageAndTheButtonsTheFlagsAsk) {
  Trace trace;
  PageSpec specs[3] = {{"A", &trace}, {"B", &trace}, {"C", &trace}};
  EXPECT_EQ(Run({AgentStep::escape()}, specs, 0, PSH_NOAPPLYNOW | PSH_PROPTITLE), 0);
  const auto shown = UserAgent::instance().shown_dialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, u"Printer Properties");
  const platform::ShownControl* tabs = shown[0].control(IDC_SHEET_TABS, false);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->lines, (std::vector<std::u16string>{u"Basic", u"Tray", u"Graphics"}));
  EXPECT_EQ(tabs->current, 0);
  const platform::ShownControl* apply = shown[0].control(ID_APPLY_NOW, false);
  ASSERT_NE(apply, nullptr);
  EXPECT_FALSE(apply->visible);
  // No page asks for help: no Help button.
  EXPECT_EQ(shown[0].control(IDHELP, false), nullptr);
}

TEST_F(PropSheetTest, FrameGrowsToHoldItsLargestPage) {
  // A page larger than the usual layout: the frame holds it above its
  // buttons; the usual pages keep the usual frame.
  platform::DialogTemplate large = PageTemplate(u"Large");
  large.cx = 320;
  large.cy = 260;
  // Uses the same template id as the fixture's module, so the choice of hInstance alone decides
  // between the large and the usual page.
  DialogModule module({platform::testing::dialog_resource(kTemplateA, large)});
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "large page" : "usual page");
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    Trace trace;
    PageSpec spec{"A", &trace};
    PROPSHEETPAGEW record =
        PageRecord(big ? module.instance() : module_.instance(), kTemplateA, &spec);
    HPROPSHEETPAGE page = CreatePropertySheetPageW(&record);
    ASSERT_NE(page, nullptr);
    // `usual` starts as 260 by 240 dialog units, the usual frame, and is converted to pixels with
    // the frame's own font in the step below. The large page, 320 by 260 units, exceeds it in both
    // directions.
    RECT pageRect{}, ok{}, frameRect{}, usual{0, 0, 260, 240};
    UserAgent::instance().script_dialog(DialogScript{0,
                                                     u"Printer",
                                                     {AgentStep::run([&](HWND frame) {
                                                        // Measured in a step because the windows are gone
                                                        // once PropertySheetW returns. The page and the OK
                                                        // button are both in screen coordinates, so their
                                                        // edges compare directly; the client rectangle
                                                        // starts at 0, so its right edge is a width.
                                                        GetWindowRect(CurrentPage(frame),
                                                                      &pageRect);
                                                        GetWindowRect(GetDlgItem(frame, IDOK), &ok);
                                                        GetClientRect(frame, &frameRect);
                                                        MapDialogRect(frame, &usual);
                                                      }),
                                                      AgentStep::escape()}});
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.pszCaption = u"Printer";
    header.nPages = 1;
    header.phpage = &page;
    EXPECT_EQ(PropertySheetW(&header), 0);
    EXPECT_LE(pageRect.bottom, ok.top);
    EXPECT_LE(pageRect.right - pageRect.left, frameRect.right);
    // Comparing with `big` checks both directions: the frame must grow for the large page and must
    // not grow for the usual one.
    EXPECT_EQ(frameRect.right > usual.right, big);
    EXPECT_EQ(frameRect.bottom > usual.bottom, big);
  }
}

TEST_F(PropSheetTest, ApplyIsEnabledByAChangeAndDisabledByTheApply) {
  Trace trace;
  PageSpec specs[3] = {{"A", &trace}, {"B", &trace}, {"C", &trace}};
  std::vector<bool> enabled;
  // Samples the button in mid-sheet. It runs at opening, after the change and after the Apply,
  // giving false, true, false.
  const auto record = [&enabled](HWND frame) {
    enabled.push_back(IsWindowEnabled(GetDlgItem(frame, ID_APPLY_NOW)) != 0);
  };
  EXPECT_EQ(Run({AgentStep::run(record), MarkChanged(), AgentStep::run(record),
                 AgentStep::click(ID_APPLY_NOW), AgentStep::run(record), AgentStep::escape()},
                specs),
            1);
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false}));
}

TEST_F(PropSheetTest, PageKeepsACopyOfItsRecordAndSeesItsCallbacks) {
  // Static so that the local struct's functions can reach it, and cleared because it would
  // otherwise keep the lines of an earlier run in the same process.
  static Trace calls;
  calls.clear();
  static const PROPSHEETPAGEW* seen_at_init = nullptr;
  struct Local {
    static UINT Callback(HWND, UINT message, PROPSHEETPAGEW* page) {
      // Writes the message number and the record's lParam, so "2 7" is PSPCB_CREATE with the
      // original value.
      calls.push_back(std::to_string(message) + " " + std::to_string(page->lParam));
      return 1;
    }
    static INT_PTR Proc(HWND, UINT message, WPARAM, LPARAM lparam) {
      // Only the address is kept, for the comparison below. The record belongs to the page and is
      // gone when the sheet has returned, so it must not be read through this pointer later.
      if (message == WM_INITDIALOG) seen_at_init = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
      return FALSE;
    }
  };
  UINT parent_refs = 0;
  PROPSHEETPAGEW record =
      PageRecord(module_.instance(), kTemplateA, nullptr, PSP_USECALLBACK | PSP_USEREFPARENT);
  record.pfnDlgProc = Local::Proc;
  record.pfnCallback = Local::Callback;
  record.pcRefParent = &parent_refs;
  record.lParam = 7;
  HPROPSHEETPAGE page = CreatePropertySheetPageW(&record);
  ASSERT_NE(page, nullptr);
  // PSP_USEREFPARENT raises the caller's counter when the page is created. It drops back to 0 when
  // the sheet destroys the page, as the last expectation checks.
  EXPECT_EQ(parent_refs, 1u);
  // The callback lines still end in 7 after this change, which together with the differing address
  // at WM_INITDIALOG proves the copy.
  record.lParam = 8;  // the page keeps what it was given
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(header);
  header.pszCaption = u"Printer";
  header.nPages = 1;
  header.phpage = &page;
  // No script is registered here; the expected 1 means that such a sheet is closed with its
  // settings saved.
  EXPECT_EQ(PropertySheetW(&header), 1);
  ASSERT_NE(seen_at_init, nullptr);
  EXPECT_NE(seen_at_init, &record);
  EXPECT_EQ(calls, (Trace{"0 7", "2 7", "1 7"}));  // ADDREF, CREATE, RELEASE
  EXPECT_EQ(parent_refs, 0u);
}

TEST_F(PropSheetTest, RefusedRecordsAndHandles) {
  PROPSHEETPAGEW record = PageRecord(module_.instance(), kTemplateA, nullptr);
  struct Bad {
    const char* name;
    DWORD size;
    DWORD flags;
  };
  // The first layout ends at pszHeaderTitle, offset 72, so the first row passes 71. The second
  // passes 1048576, far above the full 88. The third has a valid size and is refused for its flag
  // alone.
  for (const Bad& b : {Bad{"size below the first layout", PROPSHEETPAGEW_V1_SIZE - 1, 0},
                       Bad{"size beyond any layout", 1u << 20, 0},
                       Bad{"in-memory template", sizeof(PROPSHEETPAGEW), PSP_DLGINDIRECT}}) {
    SCOPED_TRACE(b.name);
    record.dwSize = b.size;
    record.dwFlags = b.flags;
    // Clears the thread's last error so that the code read below must come from this call and not
    // from the previous row.
    SetLastError(0);
    EXPECT_EQ(CreatePropertySheetPageW(&record), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
  // A real address that is no page: the handle has to be recognised, not merely tested for null.
  int not_a_page = 0;
  EXPECT_FALSE(DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(&not_a_page)));
  // Starts from a fresh record, as the loop left a refused size and flag in the old one.
  record = PageRecord(module_.instance(), kTemplateA, nullptr);
  HPROPSHEETPAGE page = CreatePropertySheetPageW(&record);
  EXPECT_TRUE(DestroyPropertySheetPage(page));
  // The handle is dead after the first call, so destroying it again answers FALSE.
  EXPECT_FALSE(DestroyPropertySheetPage(page));
}

TEST_F(PropSheetTest, SheetThatCannotRunAnswersMinusOne) {
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(header);
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  // The header is zeroed apart from its size, so nPages is 0.
  EXPECT_EQ(PropertySheetW(&header), -1);  // no pages
  // Pages whose templates are missing: nothing can be shown.
  PROPSHEETPAGEW records[2] = {PageRecord(module_.instance(), 999, nullptr),
                               PageRecord(module_.instance(), 998, nullptr)};
  header.dwFlags = PSH_PROPSHEETPAGE;
  header.nPages = 2;
  header.ppsp = records;
  EXPECT_EQ(PropertySheetW(&header), -1);
  header.dwSize = PROPSHEETHEADERW_V1_SIZE - 1;
  EXPECT_EQ(PropertySheetW(&header), -1);
}

TEST_F(PropSheetTest, RecordsArrayWithTitlesAndStartPage) {
  Trace trace;
  PageSpec specs[2] = {{"A", &trace}, {"B", &trace}};
  PROPSHEETPAGEW records[2] = {PageRecord(module_.instance(), kTemplateA, &specs[0]),
                               PageRecord(module_.instance(), kTemplateB, &specs[1], PSP_USETITLE)};
  // An id instead of a text, looked up in the page's hInstance. Only this record has PSP_USETITLE,
  // so its tab reads "Sub settings" instead of "Tray", while the first tab keeps its template
  // caption.
  records[1].pszTitle = MAKEINTRESOURCEW(76);
  // The header's caption is string 76 of its hInstance, so the script is found only if the sheet
  // has resolved the id to this text.
  UserAgent::instance().script_dialog(DialogScript{0, u"Sub settings", {AgentStep::enter()}});
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(header);
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hInstance = module_.instance();
  header.pszCaption = MAKEINTRESOURCEW(76);
  header.nPages = 2;
  // Opens the sheet on B. A is not visited and not premature, so it is never made and gets no
  // PSN_APPLY from OK.
  header.nStartPage = 1;
  header.ppsp = records;
  EXPECT_EQ(PropertySheetW(&header), 1);
  EXPECT_EQ(trace, (Trace{"B INIT", "B SETACTIVE", "B KILLACTIVE", "B APPLY 1", "B DESTROY"}));
  const auto shown = UserAgent::instance().shown_dialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].control(IDC_SHEET_TABS, false)->lines,
            (std::vector<std::u16string>{u"Basic", u"Sub settings"}));
}

TEST_F(PropSheetTest, AgentStepsReachTheControlsOfTheCurrentPage) {
  Trace trace;
  PageSpec specs[3] = {{"A", &trace}, {"B", &trace}, {"C", &trace}};
  std::u16string typed;
  // The type step names kEdit without naming a page, and the text is read back from the current
  // page's own control. It is copied to a string because the buffer ends with the step.
  EXPECT_EQ(Run({AgentStep::type(kEdit, u"42"), AgentStep::run([&typed](HWND frame) {
                   WCHAR text[16];
                   GetDlgItemTextW(CurrentPage(frame), kEdit, text, 16);
                   typed = text;
                 }),
                 AgentStep::enter()},
                specs),
            1);
  EXPECT_EQ(typed, u"42");
}

// Tab walks the sheet as one window: the tabs, the current page's controls,
// then OK, Cancel and Help (Apply is disabled until a change); Shift+Tab
// walks back. The hidden pages are skipped.
TEST_F(PropSheetTest, TabVisitsThePageAndTheSheetsButtons) {
  Trace trace;
  PageSpec specs[3] = {{"A", &trace}, {"B", &trace}, {"C", &trace}};
  std::vector<int> visited;
  const auto note = AgentStep::run([&visited](HWND frame) {
    HWND focus = GetFocus();
    const bool on_page = GetParent(focus) == CurrentPage(frame);
    // Records the focused control's id if its parent is the current page or the frame, and -1
    // otherwise, so focus on a hidden page or outside the sheet shows up as -1.
    visited.push_back(on_page || GetParent(focus) == frame ? GetDlgCtrlID(focus) : -1);
  });
  std::vector<AgentStep> steps = {AgentStep::choose(IDC_SHEET_TABS, 1), AgentStep::focus(kEdit),
                                  note};
  // Five Tabs from the edit control go to OK, Cancel, Help and the tabs and wrap round to the edit
  // control. The two Shift+Tabs then give the tabs and Help, which makes eight entries with the
  // starting one.
  for (int k = 0; k < 5; ++k) {
    steps.push_back(AgentStep::tab());
    steps.push_back(note);
  }
  for (int k = 0; k < 2; ++k) {
    steps.push_back(AgentStep::tab(true));
    steps.push_back(note);
  }
  steps.push_back(AgentStep::escape());
  EXPECT_EQ(Run(steps, specs, PSP_HASHELP), 0);
  EXPECT_EQ(visited, (std::vector<int>{kEdit, IDOK, IDCANCEL, IDHELP, IDC_SHEET_TABS, kEdit,
                                       IDC_SHEET_TABS, IDHELP}));
}

// ------------------------------------------------------------ first drawing

// A dialog or page that keeps warnings for its first drawing, as a settings
// sheet does: its first erase of the run posts kShowWarnings, whose handling
// shows them in a message box. Erases are noted as "NAME ERASE" when wParam
// is a device context of the shown window.
constexpr UINT kShowWarnings = WM_USER + 8;
constexpr int kOwnerDrawn = 1001;
// Shared by the windows of one run and set back before each case. Once a first page has posted its
// warnings, later erases, of that page or another, are noted but post nothing.
bool g_warnings_posted = false;

// Returns TRUE only for kShowWarnings. An erase is noted but reported as unhandled, so the
// caller's remaining handling still takes place.
INT_PTR WarningDraw(HWND window, UINT message, WPARAM wparam, const std::string& name,
                    Trace* trace) {
  if (message == WM_ERASEBKGND) {
    const bool drawn =
        IsWindowVisible(window) && WindowFromDC(reinterpret_cast<HDC>(wparam)) == window;
    trace->push_back(name + (drawn ? " ERASE" : " ERASE without the window's context"));
    // Posted rather than sent, so the message box opens after the erase has finished, not inside
    // it. The flag is set only if the post succeeded; otherwise the next erase tries again.
    if (!g_warnings_posted) g_warnings_posted = PostMessageW(window, kShowWarnings, 0, 0) != 0;
    return FALSE;
  }
  if (message == kShowWarnings) {
    trace->push_back(name + " WARNINGS");
    MessageBoxW(window, u"Secure Print: Off", u"Warning", MB_ICONWARNING);
    return TRUE;
  }
  return FALSE;
}

INT_PTR WarningPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* spec = reinterpret_cast<PageSpec*>(GetWindowLongPtrW(page, DWLP_USER));
  // The spec is null until PageProc has handled WM_INITDIALOG, so earlier messages go straight
  // there.
  if (spec != nullptr && WarningDraw(page, message, wparam, spec->name, spec->trace)) return TRUE;
  return PageProc(page, message, wparam, lparam);
}

// A modal dialog with an owner-drawn button: "D INIT", "D DRAW" for a
// WM_DRAWITEM, OK and Cancel end it.
INT_PTR WarningDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Here lparam is the trace pointer itself, as given to DialogBoxParamW or CreateDialogParamW,
  // not a page record. It must be stored before the next line reads it, and messages that come
  // before it are left unhandled.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, DWLP_USER, lparam);
  auto* trace = reinterpret_cast<Trace*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (trace == nullptr) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      trace->push_back("D INIT");
      return TRUE;
    case WM_DRAWITEM:
      // No expected trace contains this line, so drawing the owner-drawn button during the first
      // display would fail the comparison.
      trace->push_back("D DRAW");
      return TRUE;
    case WM_COMMAND:
      // The button id becomes the result of DialogBoxParamW, so pressing Enter is expected to give
      // IDOK.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, LOWORD(wparam));
      return TRUE;
    default:
      return WarningDraw(dialog, message, wparam, "D", trace);
  }
}

// A dialog and the pages of a sheet are drawn when they are shown, before
// the user acts ("USER" marks the first step; a modeless dialog is drawn
// when its program's loop waits): each shown gets WM_ERASEBKGND with a
// device context of its window, so the warnings kept for the first drawing
// show once, at opening. A page made but never shown is not drawn; a page
// shown again is drawn again; steps that show nothing draw nothing; an
// owner-drawn control is not drawn by it.
TEST_F(PropSheetTest, DialogsAndPagesAreErasedWhenFirstShown) {
  enum class Host { kModal, kModeless, kSheet };
  struct Case {
    const char* name;
    Host host;
    std::vector<AgentStep> steps;  // after the "USER" mark
    DWORD second_page_flags;
    Trace trace;
  };
  // Takes the trace as an argument because a new one is made for each case, after the table has
  // been built.
  const auto user = [](Trace* trace) {
    return AgentStep::run([trace](HWND) { trace->push_back("USER"); });
  };
  // In the premature case B is made as the sheet opens, before the start page, so B INIT comes
  // first and B is destroyed first, while RESET still follows page order. In the tab case three
  // erases are expected, A, B and A again, but a single WARNINGS line.
  const std::vector<Case> cases = {
      {"a modal dialog",
       Host::kModal,
       {AgentStep::focus(kEdit), AgentStep::type(kEdit, u"7"), AgentStep::enter()},
       0,
       {"D INIT", "D ERASE", "D WARNINGS", "USER"}},
      {"a modeless dialog", Host::kModeless, {}, 0, {"D INIT", "D ERASE", "D WARNINGS"}},
      {"a sheet's start page, the other page made but hidden",
       Host::kSheet,
       {AgentStep::type(kEdit, u"7"), AgentStep::escape()},
       PSP_PREMATURE,
       {"B INIT", "A INIT", "A SETACTIVE", "A ERASE", "A WARNINGS", "USER", "A RESET", "B RESET",
        "B DESTROY", "A DESTROY"}},
      {"pages shown by their tabs",
       Host::kSheet,
       {AgentStep::choose(IDC_SHEET_TABS, 1), AgentStep::type(kEdit, u"7"),
        AgentStep::choose(IDC_SHEET_TABS, 0), AgentStep::escape()},
       0,
       {"A INIT", "A SETACTIVE", "A ERASE", "A WARNINGS", "USER", "A KILLACTIVE", "B INIT",
        "B SETACTIVE", "B ERASE", "B KILLACTIVE", "A SETACTIVE", "A ERASE", "A RESET", "B RESET",
        "A DESTROY", "B DESTROY"}},
  };
  platform::DialogTemplate dialog = platform::testing::dialog(
      u"Secure Print",
      {platform::testing::item(kEdit, u"EDIT", u"", WS_TABSTOP | ES_LEFT, 4, 4, 60, 12),
       platform::testing::item(kOwnerDrawn, u"BUTTON", u"", BS_OWNERDRAW, 4, 20, 20, 12),
       platform::testing::item(IDOK, u"BUTTON", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 4, 40)});
  DialogModule module({platform::testing::dialog_resource(kTemplateA, PageTemplate(u"Basic")),
                       platform::testing::dialog_resource(kTemplateB, PageTemplate(u"Tray")),
                       platform::testing::dialog_resource(533, dialog)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    g_warnings_posted = false;
    Trace trace;
    std::vector<AgentStep> steps = {user(&trace)};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    if (c.host == Host::kModal) {
      // This dialog is scripted by its template id, 533, while the sheets are scripted by their
      // caption.
      UserAgent::instance().script_dialog(DialogScript{533, u"", steps});
      EXPECT_EQ(DialogBoxParamW(module.instance(), MAKEINTRESOURCEW(533), nullptr,
                                WarningDialogProc, reinterpret_cast<LPARAM>(&trace)),
                IDOK);
    } else if (c.host == Host::kModeless) {
      HWND window = CreateDialogParamW(module.instance(), MAKEINTRESOURCEW(533), nullptr,
                                       WarningDialogProc, reinterpret_cast<LPARAM>(&trace));
      ASSERT_NE(window, nullptr);
      MSG msg;
      // A modeless dialog has no modal loop of its own, so this one call stands for the program's
      // loop. The erase and the warnings are both expected from it, without a DispatchMessageW.
      GetMessageW(&msg, nullptr, 0, 0);
      DestroyWindow(window);
      platform::reset_message_loop();
    } else {
      PageSpec specs[2] = {{"A", &trace}, {"B", &trace}};
      PROPSHEETPAGEW records[2] = {
          PageRecord(module.instance(), kTemplateA, &specs[0]),
          PageRecord(module.instance(), kTemplateB, &specs[1], c.second_page_flags)};
      for (PROPSHEETPAGEW& record : records) record.pfnDlgProc = WarningPageProc;
      UserAgent::instance().script_dialog(DialogScript{0, u"Printer", steps});
      EXPECT_EQ(ShowRecords(records, 2), 0);
    }
    EXPECT_EQ(trace, c.trace);
    const auto boxes = UserAgent::instance().shown();
    // Exactly one box in each case: the warnings neither go missing nor repeat when a page is
    // shown again.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Secure Print: Off");
    const auto shown = UserAgent::instance().shown_dialogs();
    // The modeless dialog is not among the dialogs the agent records, so none is expected for it.
    ASSERT_EQ(shown.size(), c.host == Host::kModeless ? 0u : 1u);
    for (const platform::ShownDialog& d : shown) EXPECT_TRUE(d.errors.empty()) << d.errors.front();
  }
}

}  // namespace

/*
 * Plays a printer driver against the sheet host and checks the order of callbacks, the result and
 * the fate of the pages. SheetCallback and PageProc share one Driver record, reached through
 * lParamInit in the callback and through lParam in the pages, and the trace it gathers is what the
 * tests compare. Scripted steps on the UserAgent press Enter or Escape in the sheet. Most of the
 * path runs through the module loader, as a driver would reach the host.
 */
#include "platform/ui/compstui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/modules/module_loader.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/user_agent.h"

namespace {

using platform::AgentStep;
using platform::DialogScript;
using platform::UserAgent;
using Trace = std::vector<std::string>;

// Has to match between the resource built in the fixture and the pages made in SheetCallback, or
// the pages have no template.
constexpr int kPageTemplate = 501;
constexpr WORD kIconId = 64082;

// What a driver-like sheet callback does and sees.
struct Driver {
  HINSTANCE module = nullptr;
  Trace trace;
  bool fail_init = false;
  bool add_pages = true;
  bool push_ok_at_apply = true;
  // Counts release callbacks: with two pages, 2 means each was destroyed once.
  int released = 0;
  PROPSHEETUI_INFO* info = nullptr;  // valid while the host runs
  // The handle from adding the first page, used later to push a result in that page's name.
  LONG_PTR first_page = 0;
};

// The result matters for PSPCB_CREATE, where 0 would stop the page from being created.
UINT PageCallback(HWND, UINT message, PROPSHEETPAGEW* page) {
  if (message == PSPCB_RELEASE) ++reinterpret_cast<Driver*>(page->lParam)->released;
  return 1;
}

// A page that tells the host CPSUI_OK when it is applied, as the driver's
// first page does.
INT_PTR PageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // Only WM_INITDIALOG carries the page record, so the Driver pointer is kept in the window for
    // the notifications that follow.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEW*>(lparam)->lParam);
    return TRUE;
  }
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_APPLY) {
    auto* driver = reinterpret_cast<Driver*>(GetWindowLongPtrW(page, DWLP_USER));
    // With this off the sheet still closes by OK, but the host hears nothing and must answer
    // CPSUI_CANCEL.
    if (driver->push_ok_at_apply)
      driver->info->pfnComPropSheet(driver->info->hComPropSheet, CPSFUNC_SET_RESULT,
                                    driver->first_page, CPSUI_OK);
    return TRUE;
  }
  return FALSE;
}

// The meaning of `lparam` changes with the reason, so each case casts it for itself; the Driver
// always comes from lParamInit.
LONG SheetCallback(PROPSHEETUI_INFO* info, LPARAM lparam) {
  auto* driver = reinterpret_cast<Driver*>(info->lParamInit);
  driver->info = info;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      driver->trace.push_back("INIT");
      EXPECT_EQ(info->cbSize, sizeof(PROPSHEETUI_INFO));
      // With add_pages off the loop body never runs, and INIT succeeds with nothing added.
      for (int i = 0; driver->add_pages && i < 2; ++i) {
        PROPSHEETPAGEW record{};
        record.dwSize = sizeof(record);
        record.dwFlags = PSP_USECALLBACK;
        record.hInstance = driver->module;
        record.pszTemplate = MAKEINTRESOURCEW(kPageTemplate);
        record.pfnDlgProc = PageProc;
        record.pfnCallback = PageCallback;
        record.lParam = reinterpret_cast<LPARAM>(driver);
        const LONG_PTR added =
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                  reinterpret_cast<LPARAM>(CreatePropertySheetPageW(&record)), 0);
        EXPECT_NE(added, 0);
        if (i == 0) driver->first_page = added;
      }
      // Shows up as "DESTROY 99" in the trace, which proves the host passes the same record, or at
      // least its UserData, to the last call.
      info->UserData = 99;
      // Fails only after the pages were added, so the host is left holding pages it has to
      // destroy.
      return driver->fail_init ? -1 : 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      driver->trace.push_back("GET_INFO_HEADER");
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
      // Static because the host reads the title after this call has returned.
      static WCHAR title[] = u"Printer";
      header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      header->pTitle = title;
      header->hInst = driver->module;
      header->IconID = kIconId;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lparam);
      driver->trace.push_back("SET_RESULT " + std::to_string(set->Result));
      // Hands the pushed value back unchanged, so the answer can be compared with what the page
      // sent.
      info->Result = static_cast<ULONG_PTR>(set->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      driver->trace.push_back("DESTROY " + std::to_string(info->UserData));
      return 1;
    default:
      return -1;
  }
}

using CommonSheetFn = LONG (*)(HWND, PFNPROPSHEETUI, LPARAM, DWORD*);

// What the driver's loader does: the library by name, the function by name;
// -1 when either is missing.
LONG ShowThroughLoader(Driver* driver, DWORD* result) {
  HMODULE library = LoadLibraryA("compstui.dll");
  if (library == nullptr) return -1;
  auto fn = reinterpret_cast<CommonSheetFn>(GetProcAddress(library, "CommonPropertySheetUIW"));
  const LONG answer =
      fn == nullptr ? -1 : fn(nullptr, SheetCallback, reinterpret_cast<LPARAM>(driver), result);
  // The library is released only after the sheet has closed, as `fn` points into it.
  FreeLibrary(library);
  return answer;
}

// Host kind and the missing-module switch are process-wide, so TearDown restores both even when a
// test stops halfway.
class CompstuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    platform::set_sheet_host(platform::SheetHost::kApplication);
    driver_.module = module_.instance();
  }
  void TearDown() override {
    UserAgent::instance().reset();
    platform::set_builtin_module_missing("compstui.dll", false);
    platform::set_sheet_host(platform::SheetHost::kApplication);
  }

  platform::testing::DialogModule module_{{platform::testing::dialog_resource(
      kPageTemplate, platform::testing::dialog(u"Configuration", {}, WS_CHILD | DS_CONTROL))}};
  Driver driver_;
};

// One way of closing the sheet; `result` is expected both as the return value and in the out
// parameter.
struct ResultCase {
  const char* name;
  std::vector<AgentStep> steps;
  bool push_ok_at_apply;
  LONG result;
};

// An OK alone is not enough for CPSUI_OK: a page must push it. In the Escape row the page would
// push at apply, but a cancelled sheet sends no PSN_APPLY, so the answer stays CPSUI_CANCEL.
TEST_F(CompstuiTest, CallsTheDriverInOrderAndGivesThePushedResult) {
  const std::vector<ResultCase> cases = {
      {"OK, a page pushes CPSUI_OK", {AgentStep::enter()}, true, CPSUI_OK},
      {"OK, nothing pushed", {AgentStep::enter()}, false, CPSUI_CANCEL},
      {"Cancel", {AgentStep::escape()}, true, CPSUI_CANCEL},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The log, the trace and the release count would otherwise add up over the rows, and each row
    // expects one dialog and two releases.
    UserAgent::instance().reset();
    driver_.trace.clear();
    driver_.released = 0;
    driver_.push_ok_at_apply = c.push_ok_at_apply;
    // The dialog is matched by its full caption: the driver's title "Printer" plus the "
    // Properties" that PSUIHDRF_PROPTITLE adds for this host kind.
    UserAgent::instance().script_dialog(DialogScript{0, u"Printer Properties", c.steps});
    // 77 is none of the expected results, so a value that was never stored would be noticed.
    DWORD result = 77;
    EXPECT_EQ(ShowThroughLoader(&driver_, &result), c.result);
    EXPECT_EQ(result, static_cast<DWORD>(c.result));
    EXPECT_EQ(driver_.trace, (Trace{"INIT", "GET_INFO_HEADER",
                                    "SET_RESULT " + std::to_string(c.result), "DESTROY 99"}));
    EXPECT_EQ(driver_.released, 2);  // the host destroyed both pages
    const auto shown = UserAgent::instance().shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].scripted);
    // PSUIHDRF_NOAPPLYNOW hides Apply.
    ASSERT_NE(shown[0].control(ID_APPLY_NOW, false), nullptr);
    EXPECT_FALSE(shown[0].control(ID_APPLY_NOW, false)->visible);
  }
}

TEST_F(CompstuiTest, CallbackFailingInitShowsNothing) {
  driver_.fail_init = true;
  DWORD result = 77;
  // The same -1 would come from a library that did not load; the trace holding INIT shows that the
  // callback was reached.
  EXPECT_EQ(ShowThroughLoader(&driver_, &result), ERR_CPSUI_GETLASTERROR);
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
  EXPECT_EQ(driver_.trace, Trace{"INIT"});
  EXPECT_EQ(driver_.released, 2);  // the pages it added are destroyed
  EXPECT_TRUE(UserAgent::instance().shown_dialogs().empty());
}

TEST_F(CompstuiTest, InitWithoutPagesShowsNothing) {
  driver_.add_pages = false;
  DWORD result = 77;
  EXPECT_EQ(
      CommonPropertySheetUIW(nullptr, SheetCallback, reinterpret_cast<LPARAM>(&driver_), &result),
      ERR_CPSUI_NO_PROPSHEETPAGE);
  // The header is asked for even without pages, but SET_RESULT is left out because no sheet ran.
  EXPECT_EQ(driver_.trace, (Trace{"INIT", "GET_INFO_HEADER", "DESTROY 99"}));
  EXPECT_TRUE(UserAgent::instance().shown_dialogs().empty());
}

// The loader's own -1 equals ERR_CPSUI_GETLASTERROR, so only the empty trace proves that the
// callback was never called.
TEST_F(CompstuiTest, MissingLibraryAnswersMinusOneToTheLoader) {
  platform::set_builtin_module_missing("compstui.dll", true);
  // Clears any older code, so the error read below comes from this load.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("compstui.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  DWORD result = 77;
  EXPECT_EQ(ShowThroughLoader(&driver_, &result), -1);
  EXPECT_TRUE(driver_.trace.empty());
  platform::set_builtin_module_missing("compstui.dll", false);
  // Upper case, no extension and the wide function: the name must still find the module once it is
  // present again.
  HMODULE library = LoadLibraryW(u"COMPSTUI");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(GetProcAddress(library, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(library));
}

// No steps are scripted, so the sheet closes by the agent's default and only its caption is
// checked.
TEST_F(CompstuiTest, CaptionFollowsTheHostKind) {
  struct HostCase {
    platform::SheetHost host;
    const char16_t* caption;
  };
  for (const HostCase& c :
       {HostCase{platform::SheetHost::kShell, u"Printer Properties"},
        HostCase{platform::SheetHost::kShellPreferences, u"Printer Printing Preferences"}}) {
    UserAgent::instance().reset();
    platform::set_sheet_host(c.host);
    EXPECT_EQ(platform::sheet_host(), c.host);
    DWORD result = 0;
    CommonPropertySheetUIW(nullptr, SheetCallback, reinterpret_cast<LPARAM>(&driver_), &result);
    const auto shown = UserAgent::instance().shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, c.caption);
  }
}

// All probes run during INIT and use the address of a local int, which is neither a page nor a
// sheet. The four answers are a refused page, a refused sheet handle, a refused result, and a page
// count of 0 that confirms the first probe added nothing.
TEST_F(CompstuiTest, HostFunctionRefusesWhatIsNotItsOwn) {
  struct Probe {
    static LONG Callback(PROPSHEETUI_INFO* info, LPARAM) {
      // The later calls just succeed, so `answers` holds the INIT probes alone.
      if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
      auto* answers = reinterpret_cast<std::vector<LONG_PTR>*>(info->lParamInit);
      int not_a_page = 0;
      answers->push_back(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                               reinterpret_cast<LPARAM>(&not_a_page), 0));
      answers->push_back(info->pfnComPropSheet(&not_a_page, CPSFUNC_GET_PAGECOUNT, 0, 0));
      answers->push_back(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT,
                                               reinterpret_cast<LPARAM>(&not_a_page), 1));
      answers->push_back(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0));
      return 1;
    }
  };
  std::vector<LONG_PTR> answers;
  DWORD result = 77;
  EXPECT_EQ(
      CommonPropertySheetUIW(nullptr, Probe::Callback, reinterpret_cast<LPARAM>(&answers), &result),
      ERR_CPSUI_NO_PROPSHEETPAGE);
  EXPECT_EQ(answers, (std::vector<LONG_PTR>{0, 0, 0, 0}));
  // A null callback is turned down before a host exists, so there is no trace to check, only the
  // code.
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, nullptr, 0, &result), ERR_CPSUI_GETLASTERROR);
}

}  // namespace

// The sheets opened through the common property sheet host over an
// installed printer of the sample model: the pages they get, what they
// leave when they close, and their header.
#include "driver/ui/prt/PrpSheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "platform/ui/user_agent.h"

namespace {

using platform::AgentStep;
using platform::DialogScript;
using platform::UserAgent;

constexpr char16_t kSaved[] = u"Favorite";
constexpr char16_t kSavedDevmode[] = u"User 2DEVMODE";
constexpr WORD kCopiesItem = 7;

// What the test's sheet callback records.
struct SheetRun {
  int kind = kUiSheetKindDocument;
  const void* header = nullptr;
  UiSheetParam* param = nullptr;
  LONG pages = -1;
  std::vector<unsigned char> closing;  // working settings at DESTROY
  LONG destroyed = 0;
  LONG setResult = -1;
};
SheetRun* g_run = nullptr;

LONG SheetCallback(PROPSHEETUI_INFO* info, LPARAM lParam) {
  SheetRun& run = *g_run;
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
    auto* param = reinterpret_cast<UiSheetParam*>(info->UserData);
    if (param != nullptr && param->document.appliedFlag != 0) {
      run.closing.assign(static_cast<unsigned char*>(param->working.settings),
                         static_cast<unsigned char*>(param->working.settings) + kUiSettingsBytes);
    }
  }
  const LONG answer = PrpSheetBuildPages(run.kind, info, lParam, run.header, PrpSheetPageCallback);
  if (info->Reason == PROPSHEETUI_REASON_INIT && answer == 1) {
    run.param = reinterpret_cast<UiSheetParam*>(info->UserData);
    run.pages =
        static_cast<LONG>(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0));
  }
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) run.destroyed = answer;
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
    run.setResult = static_cast<LONG>(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
    return 1;
  }
  return answer;
}

class PrpSheetTest : public ui_test::ModelSheet {
 protected:
  void SetUp() override {
    ModelSheet::SetUp();
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    live_ = PsMemLiveCount();
  }
  void TearDown() override {
    UserAgent::instance().reset();
    g_run = nullptr;
    ModelSheet::TearDown();
  }

  // Opens a document sheet of `mode`, or a device sheet with header
  // `flags`, with the steps; the host's answer.
  LONG RunDocument(SheetRun* run, DWORD mode, std::vector<AgentStep> steps) {
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, nullptr, nullptr, nullptr, 0, mode};
    return RunSheet(run, kUiSheetKindDocument, &header, std::move(steps));
  }
  LONG RunDevice(SheetRun* run, WORD flags, std::vector<AgentStep> steps) {
    DEVICEPROPERTYHEADER header{sizeof header, flags, printer_, nullptr};
    return RunSheet(run, kUiSheetKindDevice, &header, std::move(steps));
  }
  LONG RunSheet(SheetRun* run, int kind, const void* header, std::vector<AgentStep> steps) {
    run->kind = kind;
    run->header = header;
    g_run = run;
    UserAgent::instance().script_dialog(DialogScript{
        0, std::u16string(printer_test::kPrinterName) + u" Properties", std::move(steps)});
    DWORD result = 77;
    return UiCompstuiShowSheet(nullptr, SheetCallback, reinterpret_cast<LPARAM>(run->header),
                               &result);
  }
  // A step that changes the copies as a control would.
  static AgentStep SetCopies(SheetRun* run, LONGLONG copies) {
    return AgentStep::run([run, copies](HWND frame) {
      Set(run->param->working, kCopiesItem, copies);
      SendMessageW(frame, PSM_CHANGED,
                   static_cast<WPARAM>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)), 0);
    });
  }
  std::vector<unsigned char> Stored() const {
    std::vector<unsigned char> bytes(kUiSettingsBytes);
    DWORD read = 0;
    if (UsrRegQueryValue(printer_, bytes.data(), kUiSettingsBytes, REG_BINARY, kSaved,
                         kSavedDevmode, &read) != 0 ||
        read != kUiSettingsBytes)
      return {};
    return bytes;
  }
  static LONGLONG CopiesOf(std::vector<unsigned char>& settings) {
    UiSetDat pair{settings.data(), nullptr};
    return Get(pair, kCopiesItem);
  }
  DWORD FeatureBits() const { return DAccessGetHeaderInt(instance_->model, 26, 4, 0); }

  long live_ = 0;
};

TEST_F(PrpSheetTest, EachSheetGetsThePagesOfItsList) {
  struct Case {
    const char* what;
    int kind;
    LONG pages;
  };
  const DWORD bits = FeatureBits();
  UiPageDef defs[kUiMostPageDefs] = {};
  int documentPages = 0;
  const int n = UiTabDefExpand(kUiSheetKindDocument, bits, 1, defs, kUiMostPageDefs);
  for (int i = 0; i < n; ++i) documentPages += defs[i].desc != nullptr ? 1 : 0;
  for (const Case& c : {Case{"device sheet", kUiSheetKindDevice, 1},
                        Case{"document sheet", kUiSheetKindDocument, documentPages}}) {
    SCOPED_TRACE(c.what);
    SheetRun run;
    const LONG answer = c.kind == kUiSheetKindDevice
                            ? RunDevice(&run, 0, {AgentStep::escape()})
                            : RunDocument(&run, DM_USER_DEFAULT, {AgentStep::escape()});
    EXPECT_EQ(answer, CPSUI_CANCEL);
    EXPECT_EQ(run.pages, c.pages);
    EXPECT_EQ(run.destroyed, 1);
    EXPECT_EQ(PsMemLiveCount(), live_);
  }
}

TEST_F(PrpSheetTest, CancelWithoutApplyLeavesNoSavedSetting) {
  SheetRun run;
  EXPECT_EQ(RunDocument(&run, DM_USER_DEFAULT, {SetCopies(&run, 3), AgentStep::escape()}),
            CPSUI_CANCEL);
  EXPECT_EQ(run.setResult, CPSUI_CANCEL);
  EXPECT_TRUE(Stored().empty());
}

TEST_F(PrpSheetTest, TheSecondOfTwoAcceptedSheetsIsSavedSetting2) {
  SheetRun first;
  EXPECT_EQ(RunDocument(&first, DM_USER_DEFAULT, {SetCopies(&first, 3), AgentStep::enter()}),
            CPSUI_OK);
  auto stored = Stored();
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(CopiesOf(stored), 3);
  SheetRun second;
  EXPECT_EQ(RunDevice(&second, 0, {SetCopies(&second, 5), AgentStep::enter()}), CPSUI_OK);
  stored = Stored();
  ASSERT_FALSE(second.closing.empty());
  EXPECT_EQ(stored, second.closing);
  EXPECT_EQ(CopiesOf(stored), 5);
}

TEST_F(PrpSheetTest, FlagsAndEditableFollowTheHeader) {
  struct Case {
    const char* what;
    bool device;
    DWORD mode;  // or the device header's flags
    DWORD flags;
    DWORD editable;
  };
  const Case cases[] = {
      {"device sheet", true, 0, 0x12, 1},
      {"device sheet without permission", true, DPS_NOPERMISSION, 0x12, 0},
      {"printing preferences", false, DM_USER_DEFAULT, 0x11, 1},
      {"an application's sheet", false, DM_UPDATE | DM_COPY, 0x21, 1},
      {"an application's sheet without permission", false, DM_NOPERMISSION, 0x21, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetRun run;
    DWORD flags = 0, editable = 9;
    auto look = AgentStep::run([&run, &flags, &editable](HWND) {
      flags = run.param->document.sheetFlags;
      editable = run.param->document.editable;
    });
    if (c.device) {
      RunDevice(&run, static_cast<WORD>(c.mode), {look, AgentStep::escape()});
    } else {
      RunDocument(&run, c.mode, {look, AgentStep::escape()});
    }
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(editable, c.editable);
  }
}

TEST_F(PrpSheetTest, HeaderAndOtherReasons) {
  UiSheetParam* param = UiSheetCreate(printer_, nullptr);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(std::u16string(param->document.printerName), printer_test::kPrinterName);
  DEVICEPROPERTYHEADER device{sizeof device, 0, printer_, nullptr};
  PROPSHEETUI_INFO info{};
  info.UserData = reinterpret_cast<ULONG_PTR>(param);
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  PROPSHEETUI_INFO_HEADER header{};
  EXPECT_EQ(PrpSheetBuildPages(kUiSheetKindDevice, &info, reinterpret_cast<LPARAM>(&header),
                               &device, PrpSheetPageCallback),
            1);
  EXPECT_EQ(header.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
  EXPECT_EQ(header.IconID, kUiSheetIconId);
  EXPECT_EQ(header.pTitle, param->document.printerName);
  info.Reason = PROPSHEETUI_REASON_SET_RESULT;
  EXPECT_EQ(PrpSheetBuildPages(kUiSheetKindDevice, &info, 0, &device, PrpSheetPageCallback), 0);
  info.Reason = 7;
  EXPECT_EQ(PrpSheetBuildPages(kUiSheetKindDevice, &info, 0, &device, PrpSheetPageCallback), -1);
  EXPECT_EQ(PrpSheetBuildPages(kUiSheetKindDevice, &info, 0, nullptr, PrpSheetPageCallback), -1);
  EXPECT_EQ(PrpSheetBuildPages(5, &info, 0, &device, PrpSheetPageCallback), -1);
  UiSheetFree(param);
  EXPECT_EQ(PsMemLiveCount(), live_);
  EXPECT_EQ(UiSheetCreate(nullptr, nullptr), nullptr);
}

TEST_F(PrpSheetTest, CustomPaperSizesComeFromTheForms) {
  WCHAR name[32] = {};
  ASSERT_EQ(LibFormatCustomPaperName(1, name, 32), 1);
  AddForm(name, 210000, 297000);
  UiSheetParam* param = UiSheetCreate(printer_, nullptr);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(Get(param->working, 5407), 2970);  // no form: the fallback
  EXPECT_EQ(Get(param->working, 5417), 4200);
  EXPECT_EQ(Get(param->working, 5408), 2100);
  EXPECT_EQ(Get(param->working, 5418), 2970);
  UiSheetFree(param);
}

TEST_F(PrpSheetTest, TheHostKindComesFromTheProgram) {
  EXPECT_EQ(GetSheetHost(nullptr), 1);
  EXPECT_FALSE(IsShellHost(nullptr));
  HWND window = reinterpret_cast<HWND>(1);
  for (auto host : {platform::SheetHost::kApplication, platform::SheetHost::kShell,
                    platform::SheetHost::kShellPreferences}) {
    platform::set_sheet_host(host);
    EXPECT_EQ(GetSheetHost(window), static_cast<int>(host));
    EXPECT_EQ(IsShellHost(window), host != platform::SheetHost::kApplication);
  }
  platform::set_sheet_host(platform::SheetHost::kApplication);
}

}  // namespace

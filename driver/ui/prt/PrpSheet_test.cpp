// The sheets opened through the common property sheet host over an
// installed printer of the sample model: the pages they get, what they
// leave when they close, and their header.
#include "driver/ui/prt/PrpSheet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/store/NonDev.h"
#include "driver/settings/store/PpMgnReg.h"
#include "driver/settings/store/Regdat.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "platform/files/file_api.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler_api.h"
#include "platform/text/wide_string.h"
#include "platform/ui/user_agent.h"

namespace {

using platform::AgentStep;
using platform::DialogScript;
using platform::UserAgent;

// Stored() looks a saved setting up under this pair of names. An accepted sheet must leave a full
// record there and a cancelled one nothing.
constexpr char16_t kSaved[] = u"Favorite";
constexpr char16_t kSavedDevmode[] = u"User 2DEVMODE";
constexpr WORD kCopiesItem = 7;

// What the test's sheet callback records.
struct SheetRun {
  int kind = kUiSheetKindDocument;
  const void* header = nullptr;
  // Set at INIT and valid only while the sheet is open, because the teardown at DESTROY releases
  // it. Scripted steps may use it, checks after the run may not.
  UiSheetParam* param = nullptr;
  // Stays -1 when INIT fails, so a sheet that never got its pages cannot pass for one with none.
  LONG pages = -1;
  std::vector<unsigned char> closing;  // working settings at DESTROY
  // 0 means DESTROY never came; otherwise it holds the answer of the teardown, 1 when done.
  LONG destroyed = 0;
  LONG setResult = -1;
};
// The callback is a plain function and its lParam carries the sheet header, so the record reaches
// it through this global. RunSheet sets it before the sheet opens and TearDown clears it.
SheetRun* g_run = nullptr;

// Stands in for a sheet export. It hands each reason to PrpSheetBuildPages and notes what the
// tests check: the param and page count after INIT, the working settings before DESTROY, and the
// accepted or cancelled result. It never calls PrpSheetDocumentResult or PrpSheetDeviceResult, so
// a setting found stored after a run did not get there through them.
LONG SheetCallback(PROPSHEETUI_INFO* info, LPARAM lParam) {
  SheetRun& run = *g_run;
  // The copy has to be taken before PrpSheetBuildPages runs below, since for this reason that call
  // tears the param down.
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) {
    auto* param = reinterpret_cast<UiSheetParam*>(info->UserData);
    // UserData is null when no param was made, and a sheet closed without applying leaves
    // `closing` empty, which the tests use to tell the two endings apart.
    if (param != nullptr && param->document.appliedFlag != 0) {
      run.closing.assign(static_cast<unsigned char*>(param->working.settings),
                         static_cast<unsigned char*>(param->working.settings) + kUiSettingsBytes);
    }
  }
  const LONG answer = PrpSheetBuildPages(run.kind, info, lParam, run.header, PrpSheetPageCallback);
  // The pages are in the host only once INIT has succeeded, so the count is asked for after the
  // call and not before it.
  if (info->Reason == PROPSHEETUI_REASON_INIT && answer == 1) {
    run.param = reinterpret_cast<UiSheetParam*>(info->UserData);
    run.pages =
        static_cast<LONG>(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0));
  }
  if (info->Reason == PROPSHEETUI_REASON_DESTROY) run.destroyed = answer;
  // PrpSheetBuildPages answers 0 here and leaves the reason to the export, so the callback keeps
  // the result itself and answers 1 in the export's place. For this reason lParam points to a
  // SETRESULT_INFO.
  if (info->Reason == PROPSHEETUI_REASON_SET_RESULT) {
    run.setResult = static_cast<LONG>(reinterpret_cast<SETRESULT_INFO*>(lParam)->Result);
    return 1;
  }
  return answer;
}

class PrpSheetTest : public ui_test::ModelSheet {
 protected:
  // The allocation count is taken last, after the base fixture has made its own blocks, so that a
  // later difference comes from the sheet under test.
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
    // Both devmode pointers are null: the sheet starts from the printer's own settings and has
    // nowhere to put a result. The header may live on the stack because RunSheet returns only
    // after the sheet has closed.
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, nullptr, nullptr, nullptr, 0, mode};
    return RunSheet(run, kUiSheetKindDocument, &header, std::move(steps));
  }
  LONG RunDevice(SheetRun* run, WORD flags, std::vector<AgentStep> steps) {
    DEVICEPROPERTYHEADER header{sizeof header, flags, printer_, nullptr};
    return RunSheet(run, kUiSheetKindDevice, &header, std::move(steps));
  }
  // Shared path of both kinds of sheet. The record and the dialog script must be in place first,
  // because UiCompstuiShowSheet runs the whole sheet, from INIT to DESTROY, before it returns.
  LONG RunSheet(SheetRun* run, int kind, const void* header, std::vector<AgentStep> steps) {
    run->kind = kind;
    run->header = header;
    g_run = run;
    // The script is matched to the sheet by its title, which is the printer's name followed by "
    // Properties".
    UserAgent::instance().script_dialog(DialogScript{
        0, std::u16string(printer_test::kPrinterName) + u" Properties", std::move(steps)});
    DWORD result = 77;
    return UiCompstuiShowSheet(nullptr, SheetCallback, reinterpret_cast<LPARAM>(run->header),
                               &result);
  }
  // A step that changes the copies as a control would.
  static AgentStep SetCopies(SheetRun* run, LONGLONG copies) {
    // The lambda keeps the run and not its param, since the step is built before the sheet opens
    // and run->param is filled only at INIT.
    return AgentStep::run([run, copies](HWND frame) {
      Set(run->param->working, kCopiesItem, copies);
      // Writing the item alone does not tell the frame anything. PSM_CHANGED marks a page as
      // changed and needs that page's window, so the frame is asked for the current one first.
      SendMessageW(frame, PSM_CHANGED,
                   static_cast<WPARAM>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)), 0);
    });
  }
  // Reads the saved record back. The result is empty both when the value is missing and when its
  // size is not exactly kUiSettingsBytes, so a partial record never counts as stored.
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
    // The copies are read from the settings alone, so the pair goes without a device block.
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
  // The expected number of document pages comes from the same expansion of the page list the
  // model's feature bits select, so the test follows the model instead of a fixed number.
  const int n = UiTabDefExpand(kUiSheetKindDocument, bits, 1, defs, kUiMostPageDefs);
  // Entries without a desc give no page and are left out of the count.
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
    // Back at the count of SetUp: closing the sheet freed everything that opening it had
    // allocated.
    EXPECT_EQ(PsMemLiveCount(), live_);
  }
}

TEST_F(PrpSheetTest, CancelWithoutApplyLeavesNoSavedSetting) {
  SheetRun run;
  // The copies are changed and the page is marked as changed before escape, so this shows that a
  // pending change is dropped, not merely that an untouched sheet saves nothing.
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
  // The second sheet is a device sheet over the same printer, and its 5 copies replace the 3 of
  // the first in the same record.
  EXPECT_EQ(RunDevice(&second, 0, {SetCopies(&second, 5), AgentStep::enter()}), CPSUI_OK);
  stored = Stored();
  // Filled only when the sheet was applied, so the comparison below cannot succeed on two empty
  // vectors.
  ASSERT_FALSE(second.closing.empty());
  EXPECT_EQ(stored, second.closing);
  EXPECT_EQ(CopiesOf(stored), 5);
}

// The custom papers take sizes within a range, so the document sheet checks
// the user's margins of each against its size: without the printer's
// identity there is no margin store and every paper has the default
// margins; with it, margins that leave no room are reset and the sheet
// still opens.
TEST_F(PrpSheetTest, TheMarginsOfAdjustablePapersNeverFailTheDocumentSheet) {
  constexpr char16_t kMachine[] = u"SOFTWARE\\Tessik Calvoro\\ZN KRT Printer Driver\\KRT-M35";
  constexpr WORD kCustomPaper = 262;
  LONG margins[4] = {};
  // Run before the printer has an identity, which is why the margin store cannot be located yet.
  // The same call after UsrRegWritePrnId finds it.
  ASSERT_EQ(PpMgnRegGetMargins(printer_, kCustomPaper, margins, kMachine, 1), kPpMgnNoPath);
  SheetRun without;
  EXPECT_EQ(RunDocument(&without, DM_USER_DEFAULT, {AgentStep::escape()}), CPSUI_CANCEL);

  const BYTE id[kUsrRegPrnIdSize] = {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  ASSERT_EQ(UsrRegWritePrnId(printer_, id), 1);
  // Wider together than the custom paper's 297 mm.
  const LONG wide[4] = {1500, 1500, 1500, 1500};
  // Two opposite margins of 1500 tenths of a millimetre make 3000, more than the 2970 of the
  // paper's width, so no printable area is left.
  ASSERT_EQ(PpMgnRegSetMargins(printer_, kCustomPaper, wide, kMachine, 1), kPpMgnOk);
  SheetRun with;
  EXPECT_EQ(RunDocument(&with, DM_USER_DEFAULT, {AgentStep::escape()}), CPSUI_CANCEL);
  // The defaults are read back from the store itself: opening the sheet rewrote the saved margins,
  // and cancelling it did not bring the old ones back.
  ASSERT_EQ(PpMgnRegGetMargins(printer_, kCustomPaper, margins, kMachine, 1), kPpMgnOk);
  for (LONG m : margins) EXPECT_EQ(m, kPpMgnDefaultMargin);
  EXPECT_EQ(PsMemLiveCount(), live_);
}

TEST_F(PrpSheetTest, FlagsAndEditableFollowTheHeader) {
  struct Case {
    const char* what;
    bool device;
    DWORD mode;  // or the device header's flags
    DWORD flags;
    DWORD editable;
  };
  // The low bits are 2 for a device sheet and 1 for a document sheet. DM_USER_DEFAULT adds
  // kUiSheetEditsDefaults, giving 0x11, and the other document modes add kUiSheetEditsApplication,
  // giving 0x21. Missing permission clears only `editable` and leaves the flags as they are.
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
    // Neither start value occurs in the table, so a step that never ran makes the case fail.
    DWORD flags = 0, editable = 9;
    // The param is looked at from a step because it is gone once the sheet has closed.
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
  // UserData is where the callback keeps its param from one reason to the next; without a host,
  // the test fills it in by hand.
  info.UserData = reinterpret_cast<ULONG_PTR>(param);
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  PROPSHEETUI_INFO_HEADER header{};
  EXPECT_EQ(PrpSheetBuildPages(kUiSheetKindDevice, &info, reinterpret_cast<LPARAM>(&header),
                               &device, PrpSheetPageCallback),
            1);
  EXPECT_EQ(header.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
  EXPECT_EQ(header.IconID, kUiSheetIconId);
  // The pointers are compared, not the texts: the title is the param's own buffer, so the param
  // has to outlive the use of the header.
  EXPECT_EQ(header.pTitle, param->document.printerName);
  info.Reason = PROPSHEETUI_REASON_SET_RESULT;
  EXPECT_EQ(PrpSheetBuildPages(kUiSheetKindDevice, &info, 0, &device, PrpSheetPageCallback), 0);
  info.Reason = 7;
  EXPECT_EQ(PrpSheetBuildPages(kUiSheetKindDevice, &info, 0, &device, PrpSheetPageCallback), -1);
  EXPECT_EQ(PrpSheetBuildPages(kUiSheetKindDevice, &info, 0, nullptr, PrpSheetPageCallback), -1);
  EXPECT_EQ(PrpSheetBuildPages(5, &info, 0, &device, PrpSheetPageCallback), -1);
  // No DESTROY is sent in this test, so the param is freed directly.
  UiSheetFree(param);
  EXPECT_EQ(PsMemLiveCount(), live_);
  EXPECT_EQ(UiSheetCreate(nullptr, nullptr), nullptr);
}

TEST_F(PrpSheetTest, CustomPaperSizesComeFromTheForms) {
  WCHAR name[32] = {};
  ASSERT_EQ(LibFormatCustomPaperName(1, name, 32), 1);
  // Form sizes are in thousandths of a millimetre and the items in tenths, so 210000 by 297000
  // becomes 2100 by 2970. Index 1 is the second custom paper, held in items 5408 and 5418, while
  // the first has no form.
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
  // Not a real window. It only has to differ from null, which would give kind 1 whatever the
  // program declared.
  HWND window = reinterpret_cast<HWND>(1);
  for (auto host : {platform::SheetHost::kApplication, platform::SheetHost::kShell,
                    platform::SheetHost::kShellPreferences}) {
    platform::set_sheet_host(host);
    EXPECT_EQ(GetSheetHost(window), static_cast<int>(host));
    EXPECT_EQ(IsShellHost(window), host != platform::SheetHost::kApplication);
  }
  // The declared kind outlives the test, so it is put back for those that follow.
  platform::set_sheet_host(platform::SheetHost::kApplication);
}

// ---------------------------------------------------------- SET_RESULT

class PrpSheetResultTest : public PrpSheetTest {
 protected:
  // Prepares an accepted sheet without opening one: a param of its own, an output devmode and a
  // mode with DM_COPY. Tests change single parts of this and then call Accept.
  void SetUp() override {
    PrpSheetTest::SetUp();
    param_ = UiSheetCreate(printer_, nullptr);
    ASSERT_NE(param_, nullptr);
    info_.UserData = reinterpret_cast<ULONG_PTR>(param_);
    header_.cbSize = sizeof header_;
    header_.hPrinter = printer_;
    header_.pdmOut = reinterpret_cast<DEVMODEW*>(out_.data());
    header_.fMode = DM_COPY | DM_PROMPT;
  }
  void TearDown() override {
    // Frees whichever param the test left in param_, and does nothing when SetUp could not make
    // one.
    UiSheetFree(param_);
    platform::set_sheet_host(platform::SheetHost::kApplication);
    PrpSheetTest::TearDown();
  }
  LONG Accept(LONG answer = CPSUI_OK) {
    SETRESULT_INFO result{sizeof result, 0, nullptr, answer};
    return PrpSheetDocumentResult(&info_, &header_, &result);
  }
  std::u16string FileItem() {
    WORD type = 0;
    DWORD size = 0;
    const WCHAR* text = nullptr;
    EXPECT_EQ(
        ItemGetValue(374, param_->working.settings, param_->working.device, &type, &size, &text),
        kItemOk);
    return text != nullptr ? std::u16string(text) : std::u16string();
  }
  static std::vector<std::string> WorkFiles() {
    std::vector<std::string> files;
    WCHAR temp[MAX_PATH] = {};
    const std::string folder =
        platform::utf16_to_utf8(std::u16string(temp, GetTempPathW(MAX_PATH, temp))) + "MARLET";
    // With an error code, a folder that does not exist gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      files.push_back(entry.path().filename().string());
    return files;
  }

  UiSheetParam* param_ = nullptr;
  PROPSHEETUI_INFO info_{};
  DOCUMENTPROPERTYHEADER header_{};
  // The fill value shows which bytes of the output were written.
  std::vector<unsigned char> out_ = std::vector<unsigned char>(kUiSettingsBytes, 0xEE);
};

TEST_F(PrpSheetResultTest, AnApplicationSheetAcceptedTwiceWritesOneFile) {
  platform::set_sheet_host(platform::SheetHost::kApplication);
  // The file is registered with the sheet's window; it stays while it lives.
  ui_test::ModelPage sheet(param_, {});
  param_->sheetWindow = sheet.get();
  ASSERT_EQ(Accept(), 1);
  const std::u16string name = FileItem();
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(NonDevIsJobFile(name.c_str()));
  EXPECT_EQ(info_.Result, static_cast<ULONG_PTR>(CPSUI_OK));
  ASSERT_EQ(WorkFiles().size(), 1u);
  // The output devmode carries the file's name.
  EXPECT_EQ(std::memcmp(out_.data(), param_->working.settings, 2884), 0);
  // Exactly 2884 bytes are copied, offsets 0 to 2883; the next one still has the fill value.
  EXPECT_EQ(out_[2884], 0xEE);
  // Item 374 already names a file of the driver's, so the second accept writes to that one instead
  // of making another.
  ASSERT_EQ(Accept(), 1);
  EXPECT_EQ(FileItem(), name);
  EXPECT_EQ(WorkFiles().size(), 1u);
  // The window goes away with `sheet` at the end of the test, before TearDown frees the param, so
  // the param must not keep its handle.
  param_->sheetWindow = nullptr;
}

TEST_F(PrpSheetResultTest, AFileNameTheLibraryDidNotMakeIsNeverWritten) {
  // The printer's devmode names a file of its own choosing for the block.
  const std::string outside = root_.path() + "/keep.txt";
  std::ofstream(outside) << "keep";
  const std::u16string wide = platform::utf8_to_utf16(outside);
  ASSERT_EQ(ItemSetInt(s(), d(), 374, kItemTypeText, wide.c_str()), kItemOk);
  PRINTER_INFO_2W info{};
  info.pDevMode = &settings_->devmode.dmPublic;
  ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&info), 0));
  // The fixture's param was made before the printer's devmode changed, so a new one is needed to
  // pick up the planted name.
  UiSheetParam* param = UiSheetCreate(printer_, nullptr);
  ASSERT_NE(param, nullptr);
  // Accept, FileItem and TearDown all work on param_, so the new param takes its place. The old
  // one ends up in the local and is freed at the end.
  std::swap(param, param_);
  info_.UserData = reinterpret_cast<ULONG_PTR>(param_);
  // The name is dropped when the sheet opens; accepting makes one.
  EXPECT_TRUE(FileItem().empty());
  platform::set_sheet_host(platform::SheetHost::kApplication);
  ui_test::ModelPage sheet(param_, {});
  param_->sheetWindow = sheet.get();
  ASSERT_EQ(Accept(), 1);
  EXPECT_TRUE(NonDevIsJobFile(FileItem().c_str()));
  param_->sheetWindow = nullptr;
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "keep");
  UiSheetFree(param);
}

TEST_F(PrpSheetResultTest, NoNameInTheWorkFolderWritesNothing) {
  platform::set_sheet_host(platform::SheetHost::kApplication);
  WCHAR temp[MAX_PATH] = {};
  const std::string folder =
      platform::utf16_to_utf8(std::u16string(temp, GetTempPathW(MAX_PATH, temp)));
  std::filesystem::create_directories(folder);
  // A plain file takes the place of the work folder, so the folder cannot be made and no name can
  // be found in it.
  std::ofstream(folder + "MARLET") << "not a folder";
  EXPECT_EQ(Accept(), -1);
  EXPECT_TRUE(FileItem().empty());
  std::error_code error;
  EXPECT_FALSE(std::filesystem::exists("c:\\znfdp.tmp", error));
}

TEST_F(PrpSheetResultTest, TheShellStoresTheBlockInPrinterData) {
  struct Case {
    platform::SheetHost host;
    LONGLONG fromPreferences;
  };
  for (const Case& c :
       {Case{platform::SheetHost::kShell, 0}, Case{platform::SheetHost::kShellPreferences, 1}}) {
    SCOPED_TRACE(static_cast<int>(c.host));
    platform::set_sheet_host(c.host);
    // Without a window the host counts as an application, and the block would go to a file.
    param_->sheetWindow = reinterpret_cast<HWND>(1);  // a sheet with a window
    ASSERT_EQ(Accept(), 1);
    // Item 439 records which shell sheet it was: 1 for the printing preferences, 0 for the
    // ordinary one.
    EXPECT_EQ(Get(param_->working, 439), c.fromPreferences);
    EXPECT_TRUE(FileItem().empty());
    EXPECT_TRUE(WorkFiles().empty());
    param_->sheetWindow = nullptr;
  }
}

TEST_F(PrpSheetResultTest, CancelOrAnotherModeChangesNothing) {
  EXPECT_EQ(Accept(CPSUI_CANCEL), 1);
  EXPECT_EQ(info_.Result, static_cast<ULONG_PTR>(CPSUI_CANCEL));
  // DM_PROMPT alone asks for no output, so even an accepted sheet succeeds without touching the
  // devmode or making a file.
  header_.fMode = DM_PROMPT;
  EXPECT_EQ(Accept(), 1);
  EXPECT_EQ(out_[0], 0xEE);
  EXPECT_TRUE(WorkFiles().empty());
  // DM_UPDATE on its own is enough to require an output devmode, and its absence is then a
  // failure.
  header_.fMode = DM_UPDATE;
  header_.pdmOut = nullptr;
  EXPECT_EQ(Accept(), -1);
}

TEST_F(PrpSheetResultTest, AnAcceptedDeviceSheetPublishesItsCapabilities) {
  auto* block = static_cast<BYTE*>(param_->working.device);
  block[8] |= 0x40;  // duplex
  SETRESULT_INFO result{sizeof result, 0, nullptr, CPSUI_OK};
  ASSERT_EQ(PrpSheetDeviceResult(&info_, &result), 1);
  EXPECT_EQ(info_.Result, static_cast<ULONG_PTR>(CPSUI_OK));
  // Starts at a value other than the expected 1, so the check depends on the read having filled
  // it.
  BYTE value = 9;
  DWORD type = 0, needed = 0;
  ASSERT_EQ(
      GetPrinterDataExW(printer_, u"DsDriver", u"printDuplexSupported", &type, &value, 1, &needed),
      static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(value, 1);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  ASSERT_EQ(GetPrinterDataExW(printer_, u"DsDriver", u"printStaplingSupported", &type, &value, 1,
                              &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(DevSheetStoreResult(nullptr), FALSE);
}

TEST_F(PrpSheetResultTest, AStoredBlockNewerByItsVersionIsKept) {
  constexpr WORD kVersionItem = 5403;
  struct Case {
    const char* what;
    int stored;  // item 5403 of the stored block; 0: no block stored
    bool kept;
  };
  const Case cases[] = {
      {"a newer stored block", 6, true},
      {"a stored block of the same version", 5, false},
      {"an older stored block", 4, false},
      {"no stored block", 0, false},
  };
  // UiSheetCreate does not see the sheet header whose permission flags decide this, so the test
  // sets it.
  param_->document.editable = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the block left by the previous round, so that the last case really starts without one.
    DeletePrinterDataW(printer_, u"PrinterDataSize");
    // Published values are 0 or 1, so a 7 that is still there afterwards means nothing was
    // published.
    const BYTE untouched = 7;
    ASSERT_EQ(SetPrinterDataExW(printer_, u"DsDriver", u"printDuplexSupported", REG_BINARY,
                                &untouched, 1),
              static_cast<DWORD>(ERROR_SUCCESS));
    Set(param_->working, kVersionItem, 5);
    std::vector<BYTE> stored(static_cast<BYTE*>(param_->working.device),
                             static_cast<BYTE*>(param_->working.device) + kUiDeviceBytes);
    if (c.stored != 0) {
      // The stored copy differs from the working block only in its version. Against the working 5,
      // a stored 6 is newer and stays, while 5 and 4 are replaced; equal versions do not protect
      // the stored block.
      Set(UiSetDat{param_->working.settings, stored.data()}, kVersionItem, c.stored);
      ASSERT_EQ(RegdatWriteChunked(printer_, stored.data(), kUiDeviceBytes, kRegdatPrinterData), 1);
    }
    // Keeping a newer block is not a failure: the answer is TRUE in every case.
    ASSERT_EQ(DevSheetStoreResult(param_), TRUE);
    void* read = nullptr;
    DWORD size = 0;
    ASSERT_EQ(RegdatReadChunked(printer_, &size, kRegdatPrinterData, &read, FALSE), 1);
    std::vector<BYTE> after(static_cast<BYTE*>(read), static_cast<BYTE*>(read) + size);
    // The reader allocates the buffer and the caller frees it, here once its bytes have been
    // copied.
    PSMEM_FREE(read);
    EXPECT_EQ(Get(UiSetDat{param_->working.settings, after.data()}, kVersionItem),
              c.kept ? c.stored : 5);
    // The capabilities are published only with the block.
    BYTE value = 0;
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataExW(printer_, u"DsDriver", u"printDuplexSupported", &type, &value, 1,
                                &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value == untouched, c.kept);
  }
}

// ---------------------------------------------------------- monitor flag

class MonitorFlagTest : public printer_test::PrinterFixture {
 protected:
  void TearDown() override {
    Uninstall();
    PrinterFixture::TearDown();
  }
  // A printer of the monochrome model whose item 5377 is absent (0), off
  // (1) or on (2).
  void InstallModel(int item) {
    std::string model = Read("krt_m35.src");
    // With 0 the model's source is compiled as it stands, without the item.
    if (item != 0) {
      // The default counts the values from 1: default=1 picks "Off" with flag 0, and default=2
      // picks "On" with flag 1.
      model += "\nitem 5377 \"Document Monitor\" type=flag default=" + std::to_string(item) +
               "\n  value \"Off\" flag:0\n  value \"On\" flag:1\n";
    }
    ASSERT_TRUE(compiled_.Compile(model, "KRTM35.DDD", Read("krt_common.src"), "KRTM35CM.DDD"));
    Install(compiled_.path().string(), "KRTM35.DDD", "KRTM35CM.DDD");
  }
  // Runs after each case and again in TearDown. Setting both handles to null makes the second call
  // harmless.
  void Uninstall() {
    if (printer_ != nullptr) ClosePrinter(printer_);
    if (instance_ != nullptr) CdddClose(instance_);
    printer_ = nullptr;
    instance_ = nullptr;
  }
  // The stand-in client in a folder only its owner may change, named in
  // the registry, or no registry entry.
  void InstallClient(bool installed) {
    constexpr char16_t kKey[] = u"SOFTWARE\\Calvoro\\Harbentry\\Client\\Pellwatch";
    // Removes the entry of an earlier case first, so a case without a client does not find the
    // previous one's.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
    if (!installed) return;
    const std::filesystem::path folder = std::filesystem::path(root_.path()) / "client";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const std::filesystem::path library = folder / "pellwatch.so";
    std::filesystem::copy_file(KRT_PELLWATCH, library,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string marker = (folder / "pellwatch.ini").string();
    std::ofstream(marker) << "[Client]\n";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              static_cast<LONG>(ERROR_SUCCESS));
    // A null name sets the key's default value, which holds the path of the marker file; the
    // library's path goes into a named value beside it.
    SetText(key, nullptr, marker);
    SetText(key, u"PwqApi", library.string());
    RegCloseKey(key);
  }
  static void SetText(HKEY key, const char16_t* name, const std::string& text) {
    const std::u16string wide = platform::utf8_to_utf16(text);
    // The size is in bytes and includes the terminating null, as REG_SZ expects: a text of 4
    // characters is stored as 10 bytes.
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                             static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t))),
              static_cast<LONG>(ERROR_SUCCESS));
  }
  static std::string Read(const char* file) {
    std::ifstream in(std::string(KRT_MODEL_SOURCE_DIR) + "/" + file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  cddd_test::Folder compiled_;
};

TEST_F(MonitorFlagTest, FollowsTheModelsItemAndTheClientsProbe) {
  struct Case {
    const char* what;
    int item;
    bool client;
    DWORD flag;
  };
  // The flag needs both sides: the item must be present and on, and the client must answer. Each
  // of the last three cases takes away one condition and expects 0.
  const Case cases[] = {
      {"offered by the model, the client answers", 2, true, 1},
      {"offered by the model, no client", 2, false, 0},
      {"the model's item is off", 1, true, 0},
      {"the model has no such item", 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallModel(c.item);
    InstallClient(c.client);
    // The flag is settled while the param is made, so the model and the client must be installed
    // before this call and no sheet has to open.
    UiSheetParam* param = UiSheetCreate(printer_, nullptr);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->document.monitorFlag, c.flag);
    UiSheetFree(param);
    Uninstall();
  }
}

}  // namespace

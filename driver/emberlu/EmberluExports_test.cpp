// The UI library's entry points as the spooler and applications reach
// them: the library loaded from the printer's driver folder, its exports
// found by name.
#include "driver/emberlu/EmberluExports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/changes/DCap.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/printer/DmLib.h"
#include "driver/settings/store/NonDev.h"
#include "driver/settings/store/Pd.h"
#include "driver/settings/store/Regdat.h"
#include "driver/settings/store/UsrReg.h"
#include "platform/modules/module_loader.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_agent.h"

namespace {

// Calls the UI library's exports through pointers looked up in the loaded module, so each test
// crosses the same boundary as a real caller. The fixture installs a sample printer, places the
// library beside its data and keeps the module handle that Find searches; printer_, folder_ and
// settings_ come from the base fixture. Tests that open a sheet must queue its one input step with
// ScriptSheet before making the call. Results are checked through return values, marker bytes in
// output buffers, and the settings store read directly. TearDown puts back the process-wide user
// agent and sheet host, which would otherwise carry over into the next test.
class EmberluTest : public printer_test::PrinterFixture {
 protected:
  void SetUp() override {
    InstallSample("KRTC55F.DDD", "KRTC55CM.DDD");
    // copy_file is called without options, so it throws when the target already exists: the folder
    // must not yet hold files of these names.
    for (const char* file : {KRT_EMBERLU, KRT_IVREL}) {
      const std::filesystem::path from(file);
      std::filesystem::copy_file(from, std::filesystem::path(folder_) / from.filename());
    }
    // The full path picks the copy in the printer's folder, not a library of the same name on a
    // search path.
    library_ = LoadLibraryA((folder_ + "/libemberlu.so").c_str());
    // A fatal failure here skips the test body, but gtest still runs TearDown, which is why the
    // handle is tested for null there.
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    platform::UserAgent::instance().reset();
    platform::set_sheet_host(platform::SheetHost::kApplication);
    // The library is unloaded before the base fixture takes down what it set up.
    if (library_ != nullptr) FreeLibrary(library_);
    PrinterFixture::TearDown();
  }
  // The next sheet of the printer runs `step` (enter or escape).
  static void ScriptSheet(platform::AgentStep step) {
    // The reset comes first so that a script left over from an earlier call in the same test
    // cannot answer this sheet.
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    // The dialog is named by its title, the printer's name followed by " Properties", and the
    // single step is all the input it gets.
    platform::UserAgent::instance().script_dialog(platform::DialogScript{
        0, std::u16string(printer_test::kPrinterName) + u" Properties", {step}});
  }
  // Opens a second handle limited to PRINTER_ACCESS_USE. The caller owns it and must close it; a
  // failed open is recorded but does not stop the test.
  HANDLE OpenForUse() {
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(printer_test::kPrinterName, &printer, &use));
    return printer;
  }
  // Reads the kRegdatPrinterData block through the settings store instead of an export, and on
  // printer_ even when the sheet ran on another handle. Only a successful read of exactly 3504
  // bytes counts as stored. The buffer handed back is released here whatever the outcome.
  bool SharedBlockStored() {
    void* stored = nullptr;
    DWORD size = 0;
    const bool read = RegdatReadChunked(printer_, &size, kRegdatPrinterData, &stored, FALSE) != 0;
    if (stored != nullptr) PSMEM_FREE(stored);
    return read && size == 3504;
  }
  // Callers take Fn from decltype of the header's declaration, so a changed signature reaches the
  // tests at compile time. A missing name is recorded as a failure but still returned as null, so
  // callers assert on the pointer before using it.
  template <typename Fn>
  Fn Find(const char* name) {
    auto fn = reinterpret_cast<Fn>(GetProcAddress(library_, name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }

  HMODULE library_ = nullptr;
};

// Goes from size queries through copying to a refused mode. No mode here includes DM_PROMPT, so no
// sheet is scripted.
TEST_F(EmberluTest, DocumentPropertiesWithoutASheet) {
  auto properties = Find<decltype(&DrvDocumentProperties)>("DrvDocumentProperties");
  ASSERT_NE(properties, nullptr);
  // 0xEE marks bytes that no call has written; the comparisons below depend on it.
  std::vector<unsigned char> out(kEmberluDevmodeSize, 0xEE);
  auto* devmode = reinterpret_cast<DEVMODEW*>(out.data());
  // A size query touches nothing.
  EXPECT_EQ(properties(nullptr, printer_, nullptr, devmode, nullptr, 0), kEmberluDevmodeSize);
  // DM_COPY without an output buffer counts as a size query too and answers 2884 instead of IDOK.
  EXPECT_EQ(properties(nullptr, printer_, nullptr, nullptr, nullptr, DM_COPY), kEmberluDevmodeSize);
  EXPECT_EQ(out, std::vector<unsigned char>(kEmberluDevmodeSize, 0xEE));

  // The printer's own settings.
  ASSERT_EQ(properties(nullptr, printer_, nullptr, devmode, nullptr, DM_COPY), IDOK);
  // This copy is the reference for the bad-input case below.
  const std::vector<unsigned char> own = out;
  EXPECT_NE(own, std::vector<unsigned char>(kEmberluDevmodeSize, 0xEE));

  // An input that fails the item-4 check gives the printer's own settings.
  std::vector<unsigned char> bad(kEmberluDevmodeSize, 0x5A);
  // Without the refill, the comparison with the reference would also pass if the next call wrote
  // nothing, because the buffer still holds the first answer.
  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_EQ(properties(nullptr, printer_, nullptr, devmode, reinterpret_cast<DEVMODEW*>(bad.data()),
                       DM_COPY),
            IDOK);
  EXPECT_EQ(out, own);
  // A mode asking for neither copy nor update fails.
  EXPECT_EQ(properties(nullptr, printer_, nullptr, devmode, nullptr, DM_MODIFY), -1);

  auto advanced = Find<decltype(&DrvAdvancedDocumentProperties)>("DrvAdvancedDocumentProperties");
  ASSERT_NE(advanced, nullptr);
  // This export has no mode argument; the null output alone makes it a size query.
  EXPECT_EQ(advanced(nullptr, printer_, nullptr, nullptr, nullptr), kEmberluDevmodeSize);
}

TEST_F(EmberluTest, ColourProfileNeedsRoomForTheWholeName) {
  auto query = Find<decltype(&DrvQueryColorProfile)>("DrvQueryColorProfile");
  ASSERT_NE(query, nullptr);
  std::vector<unsigned char> devmode(kEmberluDevmodeSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  const std::u16string name = u"KRT-C55F sRGB.icm";
  // The size is in bytes and includes the terminator: 17 characters plus one, at two bytes each,
  // is 36.
  const ULONG needed = static_cast<ULONG>((name.size() + 1) * sizeof(char16_t));
  char16_t buffer[64] = {};
  // One byte short, 35, is the closest miss and shows that a partly fitting name is refused
  // instead of cut.
  ULONG size = needed - 1;
  ULONG flags = 0;
  // Cleared so that the code read below can only come from this call.
  SetLastError(0);
  EXPECT_FALSE(query(printer_, dm, QCP_DEVICEPROFILE, buffer, &size, &flags));
  // The size is both input and output: the failed call replaces 35 with 36, so the same variable
  // serves the retry.
  EXPECT_EQ(size, needed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buffer[0], 0);
  EXPECT_TRUE(query(printer_, dm, QCP_DEVICEPROFILE, buffer, &size, &flags));
  EXPECT_EQ(std::u16string(buffer), name);
  EXPECT_EQ(flags, QCP_PROFILEDISK);
  // Missing arguments or another query mode.
  EXPECT_FALSE(query(printer_, dm, 1, buffer, &size, &flags));
  EXPECT_FALSE(query(printer_, nullptr, QCP_DEVICEPROFILE, buffer, &size, &flags));
  EXPECT_FALSE(query(nullptr, dm, QCP_DEVICEPROFILE, buffer, &size, &flags));
}

TEST_F(EmberluTest, APrintCheckOfABadDevmodeFillsTheErrorTextAsFarAsItFits) {
  auto check = Find<decltype(&DevQueryPrintEx)>("DevQueryPrintEx");
  ASSERT_NE(check, nullptr);
  const std::u16string text = u"Invalid DEVMODE structure.";
  std::vector<unsigned char> bad(kEmberluDevmodeSize, 0x5A);
  struct Case {
    DWORD capacity;
    std::u16string written;
  };
  // The capacity includes the terminator: 10 leaves room for nine characters, "Invalid D"; 64
  // holds all 26; 1 leaves room for the terminator alone.
  for (const Case& c : {Case{10, text.substr(0, 9)}, Case{64, text}, Case{1, u""}}) {
    SCOPED_TRACE(c.capacity);
    // The vector has one slot more than the capacity reported to the library, and its '#' shows up
    // any write past the end.
    std::vector<char16_t> error(c.capacity + 1, u'#');
    DEVQUERYPRINT_INFO info{};
    info.cbSize = sizeof info;
    info.hPrinter = printer_;
    info.pDevMode = reinterpret_cast<DEVMODEW*>(bad.data());
    info.pszErrorStr = error.data();
    info.cchErrorStr = c.capacity;
    EXPECT_FALSE(check(&info));
    EXPECT_EQ(std::u16string(error.data()), c.written);
    EXPECT_EQ(error[c.capacity], u'#');  // nothing past the buffer
    // The length needed does not depend on the cut: 26 characters plus the terminator, 27, in all
    // three cases.
    EXPECT_EQ(info.cchNeeded, text.size() + 1);
  }
  // No devmode: printable; no record: not.
  DEVQUERYPRINT_INFO none{};
  none.hPrinter = printer_;
  // The record has neither its size field nor an error buffer set, and the answer is still TRUE.
  EXPECT_TRUE(check(&none));
  EXPECT_FALSE(check(nullptr));
}

TEST_F(EmberluTest, SheetExportsRefuseMissingHeaders) {
  auto document = Find<decltype(&DrvDocumentPropertySheets)>("DrvDocumentPropertySheets");
  auto device = Find<decltype(&DrvDevicePropertySheets)>("DrvDevicePropertySheets");
  ASSERT_NE(document, nullptr);
  ASSERT_NE(device, nullptr);
  // A zeroed record with an lParam of 0 carries no header, so both exports must refuse before
  // reading one.
  PROPSHEETUI_INFO info{};
  EXPECT_EQ(document(&info, 0), -1);
  EXPECT_EQ(device(&info, 0), -1);
  EXPECT_EQ(device(nullptr, 0), -1);
  EXPECT_EQ(document(nullptr, 0), -1);
  // No sheet info: the devmode query without a sheet.
  DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, nullptr, nullptr, nullptr, 0, 0};
  // The header's mode and both devmode pointers are zero, which makes this a size query. The size
  // comes back twice, as the return value and in cbOut.
  EXPECT_EQ(document(nullptr, reinterpret_cast<LPARAM>(&header)), kEmberluDevmodeSize);
  EXPECT_EQ(header.cbOut, static_cast<DWORD>(kEmberluDevmodeSize));
}

TEST_F(EmberluTest, InstallationEventsStoreThePrinterData) {
  auto event = Find<decltype(&DrvPrinterEvent)>("DrvPrinterEvent");
  auto upgrade = Find<decltype(&DrvUpgradePrinter)>("DrvUpgradePrinter");
  ASSERT_NE(event, nullptr);
  ASSERT_NE(upgrade, nullptr);
  // A mutable copy, because the exports take the name as a non-const LPWSTR.
  std::u16string name = printer_test::kPrinterName;
  std::vector<BYTE> block(sizeof(NonDeviceBlock));
  // Another event does nothing.
  EXPECT_TRUE(event(name.data(), 1, 0, 0));
  // The block must be absent at this point, or the successful read after PRINTER_EVENT_INITIALIZE
  // would not show that the event stored it.
  EXPECT_FALSE(NonDevReadBlock(printer_, nullptr, kNonDevModePrinterData, nullptr, block.data()));
  EXPECT_TRUE(event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_TRUE(NonDevReadBlock(printer_, nullptr, kNonDevModePrinterData, nullptr, block.data()));
  BYTE id[kUsrRegPrnIdSize] = {};
  // The same event also leaves a printer id, stored apart from the block.
  EXPECT_EQ(UsrRegReadPrnId(printer_, id), 1);
  // A printer that cannot be opened still answers TRUE.
  std::u16string missing = u"No such printer";
  EXPECT_TRUE(event(missing.data(), PRINTER_EVENT_INITIALIZE, 0, 0));

  DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
  EXPECT_TRUE(upgrade(1, reinterpret_cast<BYTE*>(&info)));
  SetLastError(0);
  // The record is the one just accepted at level 1, so the level alone causes the refusal.
  EXPECT_FALSE(upgrade(2, reinterpret_cast<BYTE*>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DRIVER_UPGRADE_INFO_1 other{missing.data(), nullptr};
  SetLastError(0);
  // Unlike the event export, the upgrade reports a printer it cannot open.
  EXPECT_FALSE(upgrade(1, reinterpret_cast<BYTE*>(&other)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(upgrade(1, nullptr));
}

// These two exports are not declared in EmberluExports.h; their types come from the settings
// headers, and the lookup shows that the library carries them as well.
TEST_F(EmberluTest, TheSettingsCoresEntryPointsAreExported) {
  auto convert = Find<decltype(&DrvConvertDevMode)>("DrvConvertDevMode");
  auto upgraded = Find<decltype(&GetUpgradedPrinterData)>("GetUpgradedPrinterData");
  ASSERT_NE(convert, nullptr);
  ASSERT_NE(upgraded, nullptr);
  // The driver's defaults, and what a short buffer gets.
  std::vector<unsigned char> out(kEmberluDevmodeSize, 0xEE);
  auto* devmode = reinterpret_cast<DEVMODEW*>(out.data());
  // One byte short, 2883. The refusal raises it to 2884, and the later calls reuse that value.
  LONG size = kEmberluDevmodeSize - 1;
  SetLastError(0);
  EXPECT_FALSE(convert(printer_test::kPrinterName, nullptr, devmode, &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(size, kEmberluDevmodeSize);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The first byte still holds the marker, so the refused call did not begin to write.
  EXPECT_EQ(out[0], 0xEE);
  ASSERT_TRUE(convert(printer_test::kPrinterName, nullptr, devmode, &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(MakeEnvCheckDevmodeHeader(out.data()), 1);
  // An older devmode is brought up to date.
  std::vector<unsigned char> current(kEmberluDevmodeSize);
  // The input is the default devmode produced just above, and the output goes to a separate
  // buffer.
  EXPECT_TRUE(convert(printer_test::kPrinterName, devmode,
                      reinterpret_cast<DEVMODEW*>(current.data()), &size, CDM_CONVERT));
  EXPECT_EQ(MakeEnvCheckDevmodeHeader(current.data()), 1);
  EXPECT_FALSE(convert(nullptr, nullptr, devmode, &size, CDM_DRIVER_DEFAULT));
  EXPECT_FALSE(convert(printer_test::kPrinterName, nullptr, devmode, nullptr, CDM_DRIVER_DEFAULT));

  DWORD needed = 0;
  // A null block turns the call into a size query that succeeds and gives 3504.
  EXPECT_TRUE(upgraded(printer_, nullptr, &needed));
  EXPECT_EQ(needed, 3504u);
  std::vector<BYTE> block(needed);
  EXPECT_TRUE(upgraded(printer_, block.data(), &needed));
  // 3503 bytes, one short, must be refused even though the real buffer is large enough.
  DWORD shortSize = needed - 1;
  EXPECT_FALSE(upgraded(printer_, block.data(), &shortSize));

  auto initialize = Find<decltype(&DllInitialize)>("DllInitialize");
  ASSERT_NE(initialize, nullptr);
  EXPECT_TRUE(initialize(nullptr, 2));  // another reason: nothing to do
}

TEST_F(EmberluTest, DeviceCapabilitiesComeFromThePrintersDriverData) {
  auto capabilities = Find<decltype(&DrvDeviceCapabilities)>("DrvDeviceCapabilities");
  ASSERT_NE(capabilities, nullptr);
  // A printer whose driver data is missing answers from the fixed defaults.
  platform::PrinterSetup broken;
  broken.name = u"No Data";
  broken.driver_name = u"ZN KRT Driver";
  // Folder and driver name match the working sample; the data file named below does not exist
  // there, which leaves this printer without driver data.
  broken.driver_folder = platform::utf8_to_utf16(folder_);
  broken.driver_path = u"libfenmora.so";
  broken.data_file = u"MISSING.DDD";
  broken.config_file = u"libemberlu.so";
  broken.port = u"KRT1:";
  ASSERT_EQ(platform::install_printer(broken), static_cast<DWORD>(ERROR_SUCCESS));
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE noData = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"No Data", &noData, &use));

  std::vector<unsigned char> own(kEmberluDevmodeSize);
  LONG size = kEmberluDevmodeSize;
  // The devmode is made by the settings code directly, so the rows that need one do not depend on
  // another export.
  ASSERT_EQ(DmLibConvertDevMode(printer_test::kPrinterName, nullptr,
                                reinterpret_cast<DEVMODEW*>(own.data()), &size, CDM_DRIVER_DEFAULT),
            kDmConvertDefaults);
  struct Case {
    const char* what;
    HANDLE printer;
    WORD index;
    bool withDevmode;
    DWORD answer;
  };
  // The public 220 and private 2664 bytes add up to the 2884 of kEmberluDevmodeSize, so these rows
  // must change together with it. Without driver data the copies fall from 9999 to a fixed 999,
  // while the print rate has no fixed answer and fails.
  const Case cases[] = {
      {"most copies of the model", printer_, DC_COPIES, false, 9999},
      {"pages a minute", printer_, DC_PRINTRATE, false, 55},
      {"a colour device", printer_, DC_COLORDEVICE, false, 1},
      {"the public size", printer_, DC_SIZE, true, 220},
      {"the private size", printer_, DC_EXTRA, true, 2664},
      {"an index outside the table", printer_, 19, false, kDCapFailed},
      {"copies without driver data", noData, DC_COPIES, false, 999},
      {"pages a minute without driver data", noData, DC_PRINTRATE, false, kDCapFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DEVMODEW* devmode = c.withDevmode ? reinterpret_cast<DEVMODEW*>(own.data()) : nullptr;
    EXPECT_EQ(capabilities(c.printer, nullptr, c.index, nullptr, devmode), c.answer);
  }
  // The paper list: a count, then the ids.
  const DWORD papers = capabilities(printer_, nullptr, DC_PAPERS, nullptr, nullptr);
  ASSERT_GT(papers, 0u);
  // The bounds stop an absurd count before it is used to size the vector.
  ASSERT_LT(papers, 200u);
  // One extra slot keeps its 0xEEEE only if the export writes no more ids than it counted.
  std::vector<WORD> ids(papers + 1, 0xEEEE);
  EXPECT_EQ(capabilities(printer_, nullptr, DC_PAPERS, ids.data(), nullptr), papers);
  EXPECT_NE(ids[0], 0xEEEE);
  EXPECT_EQ(ids[papers], 0xEEEE);
  ClosePrinter(noData);
}

// The order of the steps matters: the sheet that stores runs last, because once the block exists
// the checks for its absence could no longer pass.
TEST_F(EmberluTest, PrinterPropertiesWithoutPermissionIsReadOnly) {
  auto properties = Find<decltype(&PrinterProperties)>("PrinterProperties");
  ASSERT_NE(properties, nullptr);
  platform::set_sheet_host(platform::SheetHost::kShell);
  // A user who may not write printer data: the sheet shows, and accepting
  // it leaves the printer's shared settings as they were.
  HANDLE use = OpenForUse();
  ScriptSheet(platform::AgentStep::enter());
  EXPECT_TRUE(properties(nullptr, use));
  EXPECT_FALSE(SharedBlockStored());
  DWORD type = 0, value = 0, needed = 0;
  // The accepted sheet must not have left a Permission value behind either.
  EXPECT_NE(GetPrinterDataW(printer_, u"Permission", &type, reinterpret_cast<BYTE*>(&value),
                            sizeof value, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  ClosePrinter(use);
  // Cancel: FALSE, nothing stored.
  ScriptSheet(platform::AgentStep::escape());
  // This uses the same handle as the storing case below, so the escape step alone accounts for
  // nothing being stored.
  EXPECT_FALSE(properties(nullptr, printer_));
  EXPECT_FALSE(SharedBlockStored());
  // With permission the accepted sheet stores them.
  ScriptSheet(platform::AgentStep::enter());
  EXPECT_TRUE(properties(nullptr, printer_));
  EXPECT_TRUE(SharedBlockStored());
  ASSERT_EQ(GetPrinterDataW(printer_, u"Permission", &type, reinterpret_cast<BYTE*>(&value),
                            sizeof value, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  // Accepting the sheet with full access also records Permission as 1, the value that was missing
  // after the restricted run.
  EXPECT_EQ(value, 1u);
}

TEST_F(EmberluTest, APromptShowsTheDocumentSheet) {
  auto properties = Find<decltype(&DrvDocumentProperties)>("DrvDocumentProperties");
  auto advanced = Find<decltype(&DrvAdvancedDocumentProperties)>("DrvAdvancedDocumentProperties");
  ASSERT_NE(properties, nullptr);
  ASSERT_NE(advanced, nullptr);
  std::vector<unsigned char> out(kEmberluDevmodeSize, 0xEE);
  auto* devmode = reinterpret_cast<DEVMODEW*>(out.data());
  const std::vector<unsigned char> untouched = out;

  // Cancel is tried first, while the buffer still holds only markers, so any write by a cancelled
  // sheet shows.
  ScriptSheet(platform::AgentStep::escape());
  EXPECT_EQ(properties(nullptr, printer_, nullptr, devmode, nullptr, DM_PROMPT | DM_COPY),
            IDCANCEL);
  EXPECT_EQ(out, untouched);

  ScriptSheet(platform::AgentStep::enter());
  EXPECT_EQ(properties(nullptr, printer_, nullptr, devmode, nullptr, DM_PROMPT | DM_COPY), IDOK);
  EXPECT_EQ(MakeEnvCheckDevmodeHeader(out.data()), 1);

  // Refilled so that the header check cannot pass on the devmode left by the previous call.
  std::fill(out.begin(), out.end(), 0xEE);
  ScriptSheet(platform::AgentStep::enter());
  // The advanced export answers TRUE or FALSE for a shown sheet, where the other one answers IDOK
  // or IDCANCEL.
  EXPECT_TRUE(advanced(nullptr, printer_, nullptr, devmode, nullptr));
  EXPECT_EQ(MakeEnvCheckDevmodeHeader(out.data()), 1);
  ScriptSheet(platform::AgentStep::escape());
  EXPECT_FALSE(advanced(nullptr, printer_, nullptr, devmode, nullptr));

  // Without the common property sheet library there is no sheet.
  auto printer = Find<decltype(&PrinterProperties)>("PrinterProperties");
  ASSERT_NE(printer, nullptr);
  // The switch affects module loading beyond this fixture, so it is set back at the end of the
  // test. The -1 below keeps a sheet that could not open apart from IDCANCEL.
  platform::set_builtin_module_missing("compstui.dll", true);
  EXPECT_EQ(properties(nullptr, printer_, nullptr, devmode, nullptr, DM_PROMPT | DM_COPY), -1);
  EXPECT_FALSE(advanced(nullptr, printer_, nullptr, devmode, nullptr));
  EXPECT_FALSE(printer(nullptr, printer_));
  platform::set_builtin_module_missing("compstui.dll", false);
}

// The document events as GDI reaches them: a devmode copy made at
// CREATEDCPRE carries the margin tail and is freed at CREATEDCPOST; an
// event the library does not handle succeeds.
TEST_F(EmberluTest, DocumentEventCopiesAndFreesTheDevmode) {
  auto event = Find<decltype(&DrvDocumentEvent)>("DrvDocumentEvent");
  ASSERT_NE(event, nullptr);
  std::vector<unsigned char> devmode(kEmberluDevmodeSize);
  // Working on a copy keeps the item written next out of the fixture's own settings.
  std::memcpy(devmode.data(), &settings_->devmode, devmode.size());
  ASSERT_TRUE(DdmWriteInt(387, devmode.data(), nullptr, 1));
  // Four pointer-sized slots: the driver name, the printer name, the devmode and a last one left
  // null.
  const void* input[4] = {u"ZN KRT Driver", printer_test::kPrinterName, devmode.data(), nullptr};
  void* copy = nullptr;
  // The output buffer is a single pointer, through which the library hands back the copy it
  // allocated.
  EXPECT_EQ(event(printer_, nullptr, 1, sizeof input, input, sizeof copy, &copy), 1);
  ASSERT_NE(copy, nullptr);
  LONG extra = 0, copyExtra = 0;
  ASSERT_TRUE(DdmReadInt(5, devmode.data(), nullptr, &extra));
  ASSERT_TRUE(DdmReadInt(5, copy, nullptr, &copyExtra));
  // Item 5 of the copy is 10 larger than in the source, so the copy's own header accounts for the
  // added tail.
  EXPECT_EQ(copyExtra, extra + 10);
  // The event receives the address of the pointer, not the pointer itself. The library frees the
  // copy, so the test must neither use nor free it afterwards.
  EXPECT_EQ(event(printer_, nullptr, 2, sizeof copy, &copy, 0, nullptr), 1);
  EXPECT_EQ(event(printer_, nullptr, 99, 0, nullptr, 0, nullptr), 1);
}

}  // namespace

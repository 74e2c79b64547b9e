/*
 * Checks the leak-report switch against the printer data it is read from, and the usual place of
 * the trace log. Setting up installs a printer under the test root and opens it with administer
 * access; the tests then store "MODE" values and let PsMemInitLeakReport read them back through
 * the same handle. The switch is process-wide, so tearing down turns it off again.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/testing/TraceTestFolder.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler_api.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"

namespace {

// A printer of its own root, whose printer data "MODE" the tests set.
class PsMemLeakTest : public TraceTestFolder {
 protected:
  void SetUp() override {
    TraceTestFolder::SetUp();
    platform::set_administrator(true);
    const std::string folder = root_.path() + "/drivers";
    ASSERT_TRUE(platform::make_directories(folder));
    platform::PrinterSetup s;
    s.name = u"Leak Printer";
    s.driver_name = u"ZN KRT Driver";
    s.driver_folder = platform::utf8_to_utf16(folder);
    s.driver_path = u"libfenmora.so";
    s.data_file = u"KRTM35.DDD";
    s.config_file = u"libemberlu.so";
    s.port = u"FILE:";
    ASSERT_EQ(platform::install_printer(s), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    ASSERT_TRUE(OpenPrinterW(u"Leak Printer", &printer_, &defaults));
  }
  void TearDown() override {
    ClosePrinter(printer_);
    platform::set_administrator(std::nullopt);
    PsMemSetLeakReport(false);
    TraceTestFolder::TearDown();
  }
  // Stores four bytes whatever the type, so a REG_BINARY value differs from a REG_DWORD one in its
  // type alone.
  void SetMode(DWORD type, DWORD mode) {
    ASSERT_EQ(SetPrinterDataW(printer_, u"MODE", type, reinterpret_cast<const BYTE*>(&mode), 4),
              ERROR_SUCCESS);
  }

  platform::ScopedTestRoot root_;
  HANDLE printer_ = nullptr;
};

TEST_F(PsMemLeakTest, SwitchFollowsBitFourOfMode) {
  struct Case {
    DWORD type, mode;
    bool on;
  };
  // 0xFB has each bit of the low byte set except 0x4, and 5 has 0x4 beside another bit, so the
  // table shows that this one bit decides.
  const Case cases[] = {{REG_DWORD, 4, true},
                        {REG_DWORD, 0, false},
                        {REG_DWORD, 0xFB, false},
                        {REG_DWORD, 5, true},
                        {REG_BINARY, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetMode(c.type, c.mode);
    // The switch starts at the opposite of the expected value, so a call that left it alone would
    // fail here.
    PsMemSetLeakReport(!c.on);
    PsMemInitLeakReport(printer_);
    EXPECT_EQ(PsMemLeakReportEnabled(), c.on);
  }
  // With the value gone the read fails, which counts as off.
  DeletePrinterDataW(printer_, u"MODE");
  PsMemInitLeakReport(printer_);
  EXPECT_FALSE(PsMemLeakReportEnabled());
  PsMemInitLeakReport(nullptr);
  EXPECT_FALSE(PsMemLeakReportEnabled());
}

TEST_F(PsMemLeakTest, UnloadWithABlockLeftReportsTheCount) {
  for (DWORD mode : {DWORD{4}, DWORD{0}}) {
    SCOPED_TRACE(mode);
    Forget();
    SetMode(REG_DWORD, mode);
    PsMemInitLeakReport(printer_);
    void* kept = PSMEM_ALLOC(8);
    PsMemReportLeaks(0);
    // The count covers the whole process and may include other blocks, so the expected text is
    // built from it while `kept` is still held.
    const std::string expected =
        mode == 4 ? "Memory Leak Count = " + std::to_string(PsMemLiveCount()) + "\n" : "";
    EXPECT_EQ(Read(), expected);
    PSMEM_FREE(kept);
  }
}

TEST_F(PsMemLeakTest, LogFolderLiesOnTheWindowsDrive) {
  TraceSetLogFolder(nullptr);  // the usual folder
  TraceResetForTest();
  TraceAppendLine("on the drive");
  const std::string path = TraceLogPath();
  EXPECT_EQ(path, root_.path() + "/windows/DEBUG_LOG/MARLET/DDI_UI_TRACE_LOG.txt");
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "on the drive");
}

}  // namespace

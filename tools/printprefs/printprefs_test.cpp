// The printer settings command run as a user runs it: the sample printers
// installed from the build's driver folders, then their sheets worked by
// scripted steps. What the command leaves is read back through the spooler
// and the driver's own stores.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/printer/DmLib.h"
#include "driver/settings/store/NonDev.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"

namespace {

constexpr WORD kItemFromPreferences = 439;

class PrintPrefs : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_administrator(true); }
  void TearDown() override { platform::set_administrator(std::nullopt); }

  // Runs the command on the test's root with the steps of `script` (none
  // when empty); its exit code, its output in `said`.
  int Run(const std::string& arguments, const std::string& script = {}) {
    std::string command = std::string(KRT_PRINTPREFS) + " --root '" + root_.path() + "'";
    if (!script.empty()) {
      const std::string file = root_.path() + "/steps.txt";
      std::ofstream(file) << script;
      command += " --script '" + file + "'";
    }
    const std::string out = root_.path() + "/said.txt";
    command += " " + arguments + " > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    said_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Steps for the sheet of that caption: OK or Cancel.
  static std::string Accept(const std::string& caption) {
    return "dialog \"" + caption + "\"\n  enter\nend\n";
  }
  static std::string Cancel(const std::string& caption) {
    return "dialog \"" + caption + "\"\n  escape\nend\n";
  }

  // The printer's stored devmode (empty when it has none).
  static std::vector<BYTE> Devmode(const char16_t* name) {
    HANDLE printer = Open(name);
    std::vector<BYTE> devmode;
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed);
    if (needed != 0 && GetPrinterW(printer, 2, bytes.data(), needed, &needed)) {
      const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(bytes.data())->pDevMode;
      if (dm != nullptr) {
        const auto* first = reinterpret_cast<const BYTE*>(dm);
        devmode.assign(first, first + dm->dmSize + dm->dmDriverExtra);
      }
    }
    ClosePrinter(printer);
    return devmode;
  }
  static HANDLE Open(const char16_t* name) {
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name, &printer, &all));
    return printer;
  }
  // The driver's own check of a devmode.
  static bool Valid(std::vector<BYTE> devmode) {
    if (devmode.size() != kDriverDevmodeSize) return false;
    return MakeEnvCheckDevmodeHeader(devmode.data()) != 0;
  }
  static LONGLONG ItemOf(const std::vector<BYTE>& devmode, WORD item) {
    std::vector<BYTE> settings(kSettingsBufferSize);
    std::memcpy(settings.data(), devmode.data(), std::min(devmode.size(), settings.size()));
    ULONGLONG value = 0;
    WORD type = 0;
    DWORD size = 0;
    if (ItemGetValue(item, settings.data(), nullptr, &type, &size, &value) != kItemOk) return -999;
    return static_cast<LONGLONG>(value);
  }
  static bool BlockStored(const char16_t* name, int mode) {
    HANDLE printer = Open(name);
    std::vector<BYTE> block(sizeof(NonDeviceBlock));
    const bool stored = NonDevReadBlock(printer, nullptr, mode, nullptr, block.data()) != 0;
    ClosePrinter(printer);
    return stored;
  }

  platform::ScopedTestRoot root_;
  std::string said_;
};

TEST_F(PrintPrefs, InstallsTheSamplePrintersWithTheDriversDefaults) {
  ASSERT_EQ(Run("--install"), 0) << said_;
  for (const char16_t* name : {u"KRT-M35", u"KRT-C55F"}) {
    SCOPED_TRACE(platform::utf16_to_utf8(name));
    EXPECT_NE(said_.find("installed " + platform::utf16_to_utf8(name)), std::string::npos);
    EXPECT_TRUE(Valid(Devmode(name)));
    EXPECT_TRUE(BlockStored(name, kNonDevModePrinterData));
    EXPECT_FALSE(BlockStored(name, kNonDevModePerUser));
  }
}

TEST_F(PrintPrefs, AcceptedPrintingPreferencesBecomeThePrintersOwn) {
  ASSERT_EQ(Run("--install"), 0) << said_;
  const std::vector<BYTE> installed = Devmode(u"KRT-M35");
  ASSERT_TRUE(Valid(installed));
  EXPECT_EQ(ItemOf(installed, kItemFromPreferences), 0);

  // Cancel stores nothing.
  EXPECT_EQ(Run("KRT-M35", Cancel("KRT-M35 Printing Preferences")), 0) << said_;
  EXPECT_NE(said_.find("closed without changes"), std::string::npos) << said_;
  EXPECT_EQ(Devmode(u"KRT-M35"), installed);
  EXPECT_FALSE(BlockStored(u"KRT-M35", kNonDevModePerUser));

  // OK: the sheet's devmode, marked as the printer folder's preferences, is
  // the printer's own; the non-device block went to the user's printer data.
  EXPECT_EQ(Run("KRT-M35", Accept("KRT-M35 Printing Preferences")), 0) << said_;
  EXPECT_NE(said_.find("stored"), std::string::npos) << said_;
  const std::vector<BYTE> accepted = Devmode(u"KRT-M35");
  EXPECT_TRUE(Valid(accepted));
  EXPECT_EQ(ItemOf(accepted, kItemFromPreferences), 1);
  EXPECT_TRUE(BlockStored(u"KRT-M35", kNonDevModePerUser));
  // The other printer is untouched.
  EXPECT_FALSE(BlockStored(u"KRT-C55F", kNonDevModePerUser));
  // Installing again keeps the printers as they are.
  EXPECT_EQ(Run("--install"), 0) << said_;
  EXPECT_NE(said_.find("KRT-M35 is installed already"), std::string::npos) << said_;
  EXPECT_EQ(Devmode(u"KRT-M35"), accepted);
}

TEST_F(PrintPrefs, AnAcceptedDeviceSheetStoresTheDevicesCapabilities) {
  ASSERT_EQ(Run("--install"), 0) << said_;
  const auto published = [] {
    HANDLE printer = Open(u"KRT-C55F");
    BYTE value = 9;
    DWORD type = 0, needed = 0;
    const DWORD e =
        GetPrinterDataExW(printer, u"DsDriver", u"printDuplexSupported", &type, &value, 1, &needed);
    ClosePrinter(printer);
    return e == ERROR_SUCCESS;
  };
  // Cancel publishes nothing; OK stores the device block and publishes.
  EXPECT_EQ(Run("--device KRT-C55F", Cancel("KRT-C55F Properties")), 0) << said_;
  EXPECT_NE(said_.find("printer properties of KRT-C55F closed without changes"), std::string::npos)
      << said_;
  EXPECT_FALSE(published());
  EXPECT_EQ(Run("--device KRT-C55F", Accept("KRT-C55F Properties")), 0) << said_;
  EXPECT_NE(said_.find("printer properties of KRT-C55F stored"), std::string::npos) << said_;
  EXPECT_TRUE(published());
}

// The Basic page's paper box: the fourth paper of the sample model is A5
// (paper 11).
constexpr WORD kItemPaper = 8;
constexpr LONGLONG kPaperA5 = 11;

TEST_F(PrintPrefs, APaperPickedOnTheBasicPageIsThePrintersOwn) {
  ASSERT_EQ(Run("--install"), 0) << said_;
  EXPECT_EQ(ItemOf(Devmode(u"KRT-M35"), kItemPaper), 9);
  EXPECT_EQ(
      Run("KRT-M35", "dialog \"KRT-M35 Printing Preferences\"\n  choose 1006 #3\n  click 1\nend\n"),
      0)
      << said_;
  EXPECT_EQ(ItemOf(Devmode(u"KRT-M35"), kItemPaper), kPaperA5);
}

// The same on a virtual X display worked by xdotool (the script checks a
// screenshot of the Basic page before OK). KRT_KEEP_SCREENSHOTS names a
// folder that keeps the screenshots. A suite of its own: it starts Xvfb.
class PrintPrefsDisplay : public PrintPrefs {};

TEST_F(PrintPrefsDisplay, APaperPickedOnARealDisplayIsThePrintersOwn) {
  const char* keep = std::getenv("KRT_KEEP_SCREENSHOTS");
  const std::string command = std::string("sh '") + KRT_PRINTPREFS_DISPLAY_TEST + "' '" +
                              KRT_PRINTPREFS + "' '" + root_.path() + "'" +
                              (keep != nullptr ? std::string(" '") + keep + "'" : std::string()) +
                              " > '" + root_.path() + "/display.txt' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(root_.path() + "/display.txt");
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_EQ(ItemOf(Devmode(u"KRT-M35"), kItemPaper), kPaperA5);
}

// Every page and sub-dialog of both printers' sheets as a person sees them
// on the display, and values typed, stepped and picked there kept after OK
// (printprefs_layout_test.sh). A suite of its own: it starts Xvfb.
class PrintPrefsLayout : public PrintPrefs {};

TEST_F(PrintPrefsLayout, EverySettingsWindowIsReadableAndKeepsWhatIsSet) {
  const char* keep = std::getenv("KRT_KEEP_SCREENSHOTS");
  const std::string command = std::string("sh '") + KRT_PRINTPREFS_LAYOUT_TEST + "' '" +
                              KRT_PRINTPREFS + "' '" + root_.path() + "'" +
                              (keep != nullptr ? std::string(" '") + keep + "'" : std::string()) +
                              " > '" + root_.path() + "/layout.txt' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(root_.path() + "/layout.txt");
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
}

TEST_F(PrintPrefs, MistakesGiveAMessageAndExitCode) {
  struct Case {
    const char* what;
    std::string arguments;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"an absent printer", "'No Such Printer'", 1, "no printer No Such Printer"},
      {"no printer and no install", "", 2, "usage:"},
      {"a printer and install", "--install KRT-M35", 2, "usage:"},
      {"a driver folder that is missing", "--install --drivers /nonexistent", 1, "driver.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.arguments), c.code);
    EXPECT_NE(said_.find(c.message), std::string::npos) << said_;
  }
}

}  // namespace

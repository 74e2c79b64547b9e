// The printer settings command run as a user runs it: the sample printers
// installed from the build's driver folders, then their sheets worked by
// scripted steps. What the command leaves is read back through the spooler
// and the driver's own stores.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/printer/DmLib.h"
#include "driver/settings/store/NonDev.h"
#include "driver/settings/store/Regdat.h"
#include "platform/modules/module_loader.h"
#include "platform/registry/registry_hive.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"
#include "tools/printprefs/printprefs_fixture.h"

namespace {

using printprefs_test::kItemFromPreferences;
using printprefs_test::PrintPrefs;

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

// Values a person types, steps and drags in the pages and sub-dialogs, read
// back from the printer's devmode after OK. The tabs of the sheet are
// control 12320; the Basic page's Margin/Position button opens the margin
// dialog, whose OK is 1092 (the printer's model has the items the sample
// model does not offer).
TEST_F(PrintPrefs, TypedSteppedAndDraggedValuesAreThePrintersOwn) {
  struct Case {
    const char* what;
    std::string steps;
    WORD item;
    LONGLONG value;
  };
  const std::string sheet = "dialog \"KRT-M35 Printing Preferences\"\n";
  const std::string margin = "dialog \"Margin and Print Position\"\n  click 5168\n  click 5179\n";
  const Case cases[] = {
      {"a millimetre value with a tenth, typed",
       sheet + "  click 5167\n  click 1\nend\n" + margin +
           "  type 5170 \"12.5\"\n  tab\n  click 1092\nend\n",
       351, 125},
      {"a whole millimetre value, typed",
       sheet + "  click 5167\n  click 1\nend\n" + margin +
           "  type 5175 \"5\"\n  tab\n  click 1092\nend\n",
       352, 50},
      {"the arrows step a tenth of a millimetre up and down",
       sheet + "  click 5167\n  click 1\nend\n" + margin +
           "  type 5170 \"12.5\"\n  spin 5171 2\n  spin 5171 -3\n  click 1092\nend\n",
       351, 124},
      {"Up and Down in the field step it",
       sheet + "  click 5167\n  click 1\nend\n" + margin +
           "  type 5183 \"3.0\"\n  key 5183 UP\n  key 5183 DOWN\n  key 5183 DOWN\n"
           "  click 1092\nend\n",
       353, 29},
      {"the sharpness arrows both ways",
       sheet + "  choose 12320 \"Graphics\"\n  spin 5159 2\n  spin 5159 -3\n  click 1\nend\n", 282,
       -1},
      {"the sharpness bar dragged",
       sheet + "  choose 12320 \"Graphics\"\n  scroll 1104 THUMB 8\n  click 1\nend\n", 282, 3},
      {"the sharpness bar stepped down",
       sheet + "  choose 12320 \"Graphics\"\n  scroll 1104 LINEUP\n  click 1\nend\n", 282, -1},
      {"a scale typed",
       sheet + "  choose 12320 \"Advanced\"\n  choose 1032 \"Print Scale\"\n"
               "  choose 1061 \"On\"\n  type 5373 \"80\"\n  tab\n  click 1\nend\n",
       11, 80},
      {"a scale stepped both ways",
       sheet + "  choose 12320 \"Advanced\"\n  choose 1032 \"Print Scale\"\n"
               "  choose 1061 \"On\"\n  type 5373 \"80\"\n  spin 5374 2\n  spin 5374 -1\n"
               "  click 1\nend\n",
       11, 81},
      {"Up in Copies steps it", sheet + "  type 1011 \"3\"\n  key 1011 UP\n  click 1\nend\n", 12,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    ASSERT_EQ(Run(InstallWithExtraItems()), 0) << said_;
    ASSERT_EQ(Run("KRT-M35", c.steps), 0) << said_;
    EXPECT_NE(said_.find("stored"), std::string::npos) << said_;
    EXPECT_EQ(ItemOf(Devmode(u"KRT-M35"), c.item), c.value) << said_;
    fresh_.reset();
  }
}

// Up three times and Down once in Copies, after 5 was typed there: Copies
// is 7 and nothing else changed, the same settings as 7 typed, on both
// printers. The first step puts the focus on the field's arrows; the keys
// go on stepping them from there.
TEST_F(PrintPrefs, UpAndDownStepCopiesAndTouchNothingElse) {
  for (const std::string printer : {"KRT-M35", "KRT-C55F"}) {
    SCOPED_TRACE(printer);
    const std::u16string name = platform::utf8_to_utf16(printer);
    const std::string sheet = "dialog \"" + printer + " Printing Preferences\"\n";
    const auto stored = [&](const std::string& steps) {
      fresh_ = std::make_unique<platform::ScopedTestRoot>();
      EXPECT_EQ(Run("--install"), 0) << said_;
      EXPECT_EQ(Run("'" + printer + "'", sheet + steps + "  click 1\nend\n"), 0) << said_;
      std::vector<BYTE> devmode = Devmode(name.c_str());
      fresh_.reset();
      return devmode;
    };
    const std::vector<BYTE> stepped =
        stored("  type 1011 \"5\"\n  key 1011 UP\n  key UP\n  key UP\n  key DOWN\n");
    const std::vector<BYTE> typed = stored("  type 1011 \"7\"\n  tab\n");
    ASSERT_TRUE(Valid(stepped));
    EXPECT_EQ(ItemOf(stepped, 12), 7);
    EXPECT_EQ(stepped, typed);
  }
}

// OK and Tab in the printer properties with the read-only login name field
// clicked: OK stores the Banner Page line picked before, and Tab from the
// field walks the page's controls on to OK, which Space presses. That the
// closing step itself closed the sheet (not the default button pressed when
// the steps run out) shows in a run with a step after it: that step finds
// the sheet closed and fails the run.
constexpr WORD kItemBannerPage = 4641;

TEST_F(PrintPrefs, TheLoginNameFieldLetsOkAndTabThrough) {
  std::string walk;
  for (int k = 0; k < 10; ++k) walk += "  tab\n";
  for (const std::string& close : {std::string("  click 1\n"), walk + "  key SPACE\n"}) {
    SCOPED_TRACE(close);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    ASSERT_EQ(Run("--install"), 0) << said_;
    // The other of the list's two lines (Off, On) than the printer has.
    const LONGLONG installed = DeviceItemOf(u"KRT-M35", kItemBannerPage);
    ASSERT_TRUE(installed == 0 || installed == 1) << installed;
    const LONGLONG picked = 1 - installed;
    const std::string steps = "dialog \"KRT-M35 Properties\"\n  choose 5390 #" +
                              std::to_string(picked) + "\n  focus 1343\n" + close;
    const int after = 4 + static_cast<int>(std::count(close.begin(), close.end(), '\n'));
    EXPECT_EQ(Run("--device KRT-M35", steps + "  escape\nend\n"), 1) << said_;
    EXPECT_NE(said_.find("printprefs: script line " + std::to_string(after) +
                         ": the dialog had closed before this step (dialog \"KRT-M35 "
                         "Properties\"); nothing stored"),
              std::string::npos)
        << said_;
    EXPECT_EQ(DeviceItemOf(u"KRT-M35", kItemBannerPage), installed);
    ASSERT_EQ(Run("--device KRT-M35", steps + "end\n"), 0) << said_;
    EXPECT_NE(said_.find("printer properties of KRT-M35 stored"), std::string::npos) << said_;
    EXPECT_EQ(DeviceItemOf(u"KRT-M35", kItemBannerPage), picked);
    fresh_.reset();
  }
}

// The same on a virtual X display worked by xdotool (the script checks a
// screenshot of the Basic page before OK). KRT_KEEP_SCREENSHOTS names a
// folder that keeps the screenshots. A suite of its own: it starts Xvfb.
class PrintPrefsDisplay : public PrintPrefs {};

TEST_F(PrintPrefsDisplay, APaperPickedOnARealDisplayIsThePrintersOwn) {
  ASSERT_TRUE(RunDisplayScript(KRT_PRINTPREFS_DISPLAY_TEST, true)) << said_;
  const std::vector<BYTE> devmode = Devmode(u"KRT-M35");
  EXPECT_EQ(ItemOf(devmode, kItemPaper), kPaperA5);
  // Worked by hand: the margin typed 12.5 and stepped up twice and down
  // three times; the scale typed 80 and stepped up twice and down once,
  // with Print Scale on.
  EXPECT_EQ(ItemOf(devmode, 351), 124);
  EXPECT_EQ(ItemOf(devmode, 11), 81);
  EXPECT_EQ(ItemOf(devmode, 1324), 1);
  // Copies 5 stepped up three times and down once by the keys on both
  // printers (the script sees every other control keep what it showed).
  EXPECT_EQ(ItemOf(devmode, 12), 7);
  EXPECT_EQ(ItemOf(Devmode(u"KRT-C55F"), 12), 7);
}

// The display test's judging of what the windows show: a judge that names
// a fault in every layout, or one that cannot judge at all
// (KRT_UI_LAYOUT_JUDGE), fails the display test, which says why. A suite of
// its own: it starts Xvfb.
class PrintPrefsDisplayJudged : public PrintPrefs {};

TEST_F(PrintPrefsDisplayJudged, AFaultOrAFailingJudgeFailsTheDisplayTest) {
  struct Case {
    const char* what;
    const char* judge;
    const char* told;
  };
  const Case cases[] = {
      {"a fault", "END { print \"every window: a fault named by the judge\"; exit 1 }",
       "every window: a fault named by the judge"},
      {"a judge that breaks", "END { print \"the judge broke\" > \"/dev/stderr\"; exit 3 }",
       "the judge broke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    const std::string judge = Root() + "/judge.awk";
    std::ofstream(judge) << c.judge << "\n";
    const std::string command = "KRT_UI_LAYOUT_JUDGE='" + judge + "' KRT_PRINTPREFS_DRIVERS='" +
                                KRT_PRINTPREFS_TEST_DRIVERS + "' sh '" +
                                KRT_PRINTPREFS_DISPLAY_TEST + "' '" + KRT_PRINTPREFS + "' '" +
                                Root() + "' > '" + Root() + "/display.txt' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(Root() + "/display.txt");
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << said;
    EXPECT_NE(said.find(c.told), std::string::npos) << said;
    fresh_.reset();
  }
}

// Every page and sub-dialog of both printers' sheets as a person sees them
// on the display, and values typed, stepped and picked there kept after OK
// (printprefs_layout_test.sh). A suite of its own: it starts Xvfb.
class PrintPrefsLayout : public PrintPrefs {};

TEST_F(PrintPrefsLayout, EverySettingsWindowIsReadableAndKeepsWhatIsSet) {
  EXPECT_TRUE(RunDisplayScript(KRT_PRINTPREFS_LAYOUT_TEST)) << said_;
}

// What a person reads on the display (printprefs_reading_test.sh): the
// layout pictures' colour mark by the model's colour mode, Widest Thin
// Line greyed while Thin-Line Emphasis is off, and the Advanced list's lines
// whole with the model's top line at its top. A suite of its own: it
// starts Xvfb.
class PrintPrefsReading : public PrintPrefs {};

TEST_F(PrintPrefsReading, TheWindowsSayWhatTheSettingsAre) {
  EXPECT_TRUE(RunDisplayScript(KRT_PRINTPREFS_READING_TEST, true)) << said_;
}

// The windows worked from the keyboard (printprefs_keys_test.sh): a row
// label's underlined letter moves the focus to its control without a
// toolkit warning, and one Cancel closes a sheet whose field holds a refused
// text, storing nothing. A suite of its own: it starts Xvfb.
class PrintPrefsKeys : public PrintPrefs {};

TEST_F(PrintPrefsKeys, LabelLettersFocusTheirControlsAndCancelAlwaysCloses) {
  EXPECT_TRUE(RunDisplayScript(KRT_PRINTPREFS_KEYS_TEST, true)) << said_;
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

// Every file under `folder` with its bytes, but the output and the steps
// the test itself writes there.
std::map<std::string, std::string> FilesUnder(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "said.txt" || name == "steps.txt") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().string()].assign(std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>());
  }
  return files;
}

// Sets the environment variable `name` to `value`, or removes it (null).
void SetEnvironment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

// Without a display and without a script nobody sees the sheet, and it
// would end by its default button: the command says that no display could
// be opened and how to run it scripted, ends with 1 and leaves every file
// under the root as it was, the printer's settings among them. Scripted
// runs and runs headless on purpose go on as before; --install and --help
// need no display. The display backend cannot load where the platform
// library is taken from a folder without it (LD_LIBRARY_PATH).
TEST_F(PrintPrefs, WithoutADisplayOnlyAScriptWorksTheSheets) {
  const std::string platform_folder =
      platform::folder_of_address(reinterpret_cast<const void*>(&GetPrinterW));
  const std::string lone = root_.path() + "/platform-alone";
  std::filesystem::create_directory(lone);
  std::filesystem::create_symlink(platform_folder + "/libkrtplatform.so",
                                  lone + "/libkrtplatform.so");
  using Setting = std::optional<std::string>;  // none: unset
  struct Case {
    const char* what;
    std::string arguments;
    Setting display, headless, libraries;  // DISPLAY, KRT_UI_HEADLESS, LD_LIBRARY_PATH
    std::string script;
    int code;
    const char* told;
    bool changed;  // the printer's stored settings
  };
  const Case cases[] = {
      {"preferences, DISPLAY unset", "KRT-M35", {}, {}, {}, "", 1, "(DISPLAY is not set)", false},
      {"preferences, DISPLAY and KRT_UI_HEADLESS empty",
       "KRT-C55F",
       "",
       "",
       {},
       "",
       1,
       "(DISPLAY is not set)",
       false},
      {"preferences, a display that does not exist",
       "KRT-M35",
       ":99999",
       {},
       {},
       "",
       1,
       "(no connection to :99999)",
       false},
      {"preferences, the display backend cannot load",
       "KRT-M35",
       ":99999",
       {},
       lone,
       "",
       1,
       "libkrtuigtk.so",
       false},
      {"printer properties, DISPLAY unset",
       "--device KRT-M35",
       {},
       {},
       {},
       "",
       1,
       "(DISPLAY is not set)",
       false},
      {"printer properties, a display that does not exist",
       "--device KRT-C55F",
       ":99999",
       {},
       {},
       "",
       1,
       "(no connection to :99999)",
       false},
      {"preferences scripted",
       "KRT-M35",
       {},
       {},
       {},
       Accept("KRT-M35 Printing Preferences"),
       0,
       "printing preferences of KRT-M35 stored",
       true},
      {"printer properties scripted, a display that does not exist",
       "--device KRT-C55F",
       ":99999",
       {},
       {},
       Accept("KRT-C55F Properties"),
       0,
       "printer properties of KRT-C55F stored",
       true},
      {"preferences headless on purpose",
       "KRT-C55F",
       {},
       "1",
       {},
       "",
       0,
       "printing preferences of KRT-C55F stored",
       true},
      {"--install", "--install", {}, {}, {}, "", 0, "KRT-M35 is installed already", false},
      {"--help", "--help", ":99999", {}, {}, "", 0, "usage:", false},
  };
  const char* names[] = {"DISPLAY", "KRT_UI_HEADLESS", "LD_LIBRARY_PATH"};
  Setting kept[3];
  for (int i = 0; i < 3; ++i) {
    if (const char* value = std::getenv(names[i])) kept[i] = value;
  }
  const std::string no_display = "printprefs: no display could be opened (";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    ASSERT_EQ(Run("--install"), 0) << said_;
    const std::map<std::string, std::string> before = FilesUnder(Root());
    const Setting* settings[] = {&c.display, &c.headless, &c.libraries};
    for (int i = 0; i < 3; ++i) SetEnvironment(names[i], *settings[i]);
    const int code = Run(c.arguments, c.script);
    for (int i = 0; i < 3; ++i) SetEnvironment(names[i], kept[i]);
    EXPECT_EQ(code, c.code) << said_;
    EXPECT_NE(said_.find(c.told), std::string::npos) << said_;
    EXPECT_EQ(said_.find(no_display) != std::string::npos, c.code == 1) << said_;
    if (c.code == 1) {
      EXPECT_NE(said_.find("--script FILE"), std::string::npos) << said_;
      EXPECT_EQ(said_.find("stored"), std::string::npos) << said_;
      EXPECT_EQ(said_.find("the windows stay headless"), std::string::npos) << said_;
    }
    EXPECT_EQ(FilesUnder(Root()) != before, c.changed) << said_;
    fresh_.reset();
  }
}

// Secure Print stored on with an identification and no pass code, as a
// person leaves it: the check made as the printing preferences open turns
// it off and says so once, in a message box (caption string 265) shown as
// the sheet opens, whatever the person then does and however many pages
// they show. OK keeps the change, Cancel keeps the printer as it was.
constexpr WORD kItemSecurePrint = 334;
const std::string kSecurePrintOffWarning =
    "[message box] Printer Settings: These settings were changed to suit the printer:\n\n"
    "Secure Print: Off\n -> 1\n";

TEST_F(PrintPrefs, ASettingTheOpeningCheckChangesShowsItsWarningOnce) {
  struct Case {
    const char* what;
    std::string steps;
    LONGLONG stored;  // Secure Print afterwards
  };
  const std::string sheet = "dialog \"KRT-M35 Printing Preferences\"\n";
  const Case cases[] = {
      {"OK at once", Accept("KRT-M35 Printing Preferences"), 0},
      {"Cancel at once", Cancel("KRT-M35 Printing Preferences"), 1},
      {"every page shown, then OK",
       sheet + "  choose 12320 \"Tray/Output\"\n  choose 12320 \"Graphics\"\n"
               "  choose 12320 \"Advanced\"\n  choose 12320 \"Basic\"\n  click 1\nend\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    ASSERT_EQ(Run("--install"), 0) << said_;
    // Secure Print on, a user name typed in its dialog, no pass code.
    ASSERT_EQ(Run("KRT-M35", sheet + "  choose 1699 \"On\"\n  click 1\nend\n"
                                     "dialog \"Secure Print\"\n  set 1791 \"kept\"\n"
                                     "  click 1092\nend\n"),
              0)
        << said_;
    EXPECT_EQ(said_.find("[message box]"), std::string::npos) << said_;
    ASSERT_EQ(ItemOf(Devmode(u"KRT-M35"), kItemSecurePrint), 1);
    EXPECT_EQ(Run("KRT-M35", c.steps), 0) << said_;
    std::size_t boxes = 0;
    for (std::size_t at = said_.find("[message box]"); at != std::string::npos;
         at = said_.find("[message box]", at + 1))
      ++boxes;
    EXPECT_EQ(boxes, 1u) << said_;
    EXPECT_NE(said_.find(kSecurePrintOffWarning), std::string::npos) << said_;
    EXPECT_EQ(ItemOf(Devmode(u"KRT-M35"), kItemSecurePrint), c.stored);
    fresh_.reset();
  }
}

// The same warning on a virtual X display (printprefs_warning_test.sh): one
// message box over the sheet as it opens, none as the other pages show, and
// OK stores Secure Print off. A suite of its own: it starts Xvfb.
class PrintPrefsWarningDisplay : public PrintPrefs {};

TEST_F(PrintPrefsWarningDisplay, TheOpeningWarningShowsOnceOverTheSheet) {
  ASSERT_TRUE(RunDisplayScript(KRT_PRINTPREFS_WARNING_TEST)) << said_;
  EXPECT_EQ(ItemOf(Devmode(u"KRT-M35"), kItemSecurePrint), 0);
}

// Custom paper sizes: a slot of the printer properties' Custom Sizes, set
// to a size and picked on the Basic page, is the printer's paper after any
// number of openings of the printing preferences closed with OK, whether
// its size is one no standard paper has or that of a standard paper (297 x
// 420 mm is A3's). The stored devmode names the slot's spooler form
// ("Custom Size" and the slot's number) and holds its form number and size.
struct CustomSizeCase {
  const char* printer;
  int slot;           // 0-based line of the Custom Sizes list
  int width, height;  // millimetres
  const char* name;   // the name given to the slot, or none
  const char* shown;  // how its line in the Basic page's paper list begins
};
constexpr CustomSizeCase kCustomSizeCases[] = {
    {"KRT-M35", 1, 200, 300, "Flyer", "Flyer"},
    {"KRT-M35", 0, 297, 420, nullptr, "Custom Size1"},
    {"KRT-C55F", 0, 200, 300, "Flyer", "Flyer"},
    {"KRT-C55F", 2, 297, 420, nullptr, "Custom Size3"},
};

// The steps that set a custom size in the printer properties.
std::string CustomSizeSteps(const CustomSizeCase& c) {
  std::string steps = "dialog \"" + std::string(c.printer) +
                      " Properties\"\n  choose 12320 \"Configuration\"\n  click 5448\n"
                      "  click 1\nend\n"
                      "dialog 5447\n  choose 1286 #" +
                      std::to_string(c.slot) + "\n  type 1010 \"" + std::to_string(c.width) +
                      "\"\n  type 1011 \"" + std::to_string(c.height) + "\"\n";
  // A slot keeps a name of its own (its check box ticked): typing replaces
  // it.
  if (c.name != nullptr) steps += "  type 1204 \"" + std::string(c.name) + "\"\n";
  return steps + "  click 1306\nend\n";
}

// The 1-based number of the spooler form `form` (0 when there is none).
DWORD FormNumber(const char16_t* printer, const std::u16string& form) {
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  if (!OpenPrinterW(printer, &h, &use)) return 0;
  DWORD needed = 0, count = 0;
  EnumFormsW(h, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> bytes(needed);
  DWORD number = 0;
  if (needed != 0 && EnumFormsW(h, 1, bytes.data(), needed, &needed, &count)) {
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(bytes.data());
    for (DWORD i = 0; i < count && number == 0; ++i)
      if (forms[i].pName != nullptr && form == forms[i].pName) number = i + 1;
  }
  ClosePrinter(h);
  return number;
}

class PrintPrefsCustomSize : public PrintPrefs {
 protected:
  // The printer's stored devmode holds the custom size of case `c`: the
  // form of its slot by name and number, and its size.
  static void ExpectStored(const CustomSizeCase& c) {
    const std::u16string printer = platform::utf8_to_utf16(c.printer);
    const std::u16string form =
        u"Custom Size" + platform::utf8_to_utf16(std::to_string(c.slot + 1));
    const DWORD number = FormNumber(printer.c_str(), form);
    ASSERT_NE(number, 0u) << "no form " << platform::utf16_to_utf8(form);
    const std::vector<BYTE> devmode = Devmode(printer.c_str());
    ASSERT_TRUE(Valid(devmode));
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
    EXPECT_EQ(platform::utf16_to_utf8(dm->dmFormName), platform::utf16_to_utf8(form));
    EXPECT_EQ(static_cast<DWORD>(dm->dmPaperSize), number);
    EXPECT_EQ(dm->dmPaperWidth, c.width * 10);
    EXPECT_EQ(dm->dmPaperLength, c.height * 10);
  }
};

TEST_F(PrintPrefsCustomSize, APickedCustomSizeStaysPickedAcrossOpeningsClosedWithOk) {
  for (const CustomSizeCase& c : kCustomSizeCases) {
    SCOPED_TRACE(std::string(c.printer) + " " + c.shown);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    const std::string sheet = "dialog \"" + std::string(c.printer) + " Printing Preferences\"\n";
    ASSERT_EQ(Run("--install"), 0) << said_;
    ASSERT_EQ(Run("--device " + std::string(c.printer), CustomSizeSteps(c)), 0) << said_;
    ASSERT_EQ(Run(c.printer, sheet + "  choose 1006 \"" + c.shown + "\"\n  click 1\nend\n"), 0)
        << said_;
    ExpectStored(c);
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE("opened again and closed with OK, time " + std::to_string(round));
      ASSERT_EQ(Run(c.printer, Accept(std::string(c.printer) + " Printing Preferences")), 0)
          << said_;
      ExpectStored(c);
    }
    fresh_.reset();
  }
}

// The same on a virtual X display worked by xdotool
// (printprefs_custom_size_test.sh), for the sizes no standard paper has and
// for A3's size; the script checks that the Basic page shows the custom
// size each time the sheet opens. KRT_KEEP_SCREENSHOTS names a folder that
// keeps the screenshots. A suite of its own: it starts Xvfb.
class PrintPrefsCustomSizeDisplay : public PrintPrefsCustomSize {
 protected:
  // Runs the script for `size` ("flyer" or "a3") and checks what both
  // printers stored.
  void RunAndCheck(const char* size, bool named) {
    setenv("KRT_CUSTOM_SIZE", size, 1);
    const bool passed = RunDisplayScript(KRT_PRINTPREFS_CUSTOM_SIZE_TEST);
    unsetenv("KRT_CUSTOM_SIZE");
    ASSERT_TRUE(passed) << said_;
    for (const CustomSizeCase& c : kCustomSizeCases) {
      if ((c.name != nullptr) != named) continue;
      SCOPED_TRACE(c.printer);
      ExpectStored(c);
    }
  }
};

TEST_F(PrintPrefsCustomSizeDisplay, ACustomSizeOfNoStandardSizeStaysPicked) {
  RunAndCheck("flyer", true);
}

TEST_F(PrintPrefsCustomSizeDisplay, ACustomSizeOfAStandardSizeStaysPicked) {
  RunAndCheck("a3", false);
}

// Sizes typed into the Custom Paper Sizes dialog on a virtual X display
// show formatted once left, a size kept as well as a new one, in
// millimetres and in inches (printprefs_size_shown_test.sh). A suite of its
// own: it starts Xvfb.
class PrintPrefsSizeShownDisplay : public PrintPrefs {};

TEST_F(PrintPrefsSizeShownDisplay, ATypedSizeShowsFormattedInMillimetresAndInches) {
  EXPECT_TRUE(RunDisplayScript(KRT_PRINTPREFS_SIZE_SHOWN_TEST)) << said_;
}

// The colour dialog and the folder chooser on a virtual X display close by
// Escape, Cancel and OK without a warning on the program's error output,
// and a file name with a refused character gets its message over the Print
// to File dialog (printprefs_chooser_test.sh). A suite of its own: it
// starts Xvfb.
class PrintPrefsChooserDisplay : public PrintPrefs {};

TEST_F(PrintPrefsChooserDisplay, ChoosersCloseWithoutAWarning) {
  EXPECT_TRUE(RunDisplayScript(KRT_PRINTPREFS_CHOOSER_TEST)) << said_;
}

// The pass code of the secure-print dialog (opened by switching Secure Print
// on) takes digits only: each letter typed over a pass code gives a message
// that names digits, and OK stores the pass code typed before them, coded.
TEST_F(PrintPrefs, APassCodeTakesDigitsOnly) {
  constexpr WORD kItemSecurePrint = 334;
  constexpr WORD kItemPasscode = 476;
  constexpr WORD kItemCodedPasscode = 483;
  // A text setting of a devmode ("?" when it is none).
  const auto text = [](const std::vector<BYTE>& devmode, WORD item) {
    std::vector<BYTE> settings(kSettingsBufferSize);
    std::memcpy(settings.data(), devmode.data(), std::min(devmode.size(), settings.size()));
    ULONGLONG value = 0;
    WORD type = 0;
    DWORD size = 0;
    const WCHAR* held = nullptr;
    if (ItemGetValue(item, settings.data(), nullptr, &type, &size, &value) != kItemOk ||
        type != kItemTypeText)
      return std::u16string(u"?");
    std::memcpy(&held, &value, sizeof held);
    return std::u16string(held != nullptr ? held : u"?");
  };
  ASSERT_EQ(Run("--install"), 0) << said_;
  const std::string steps =
      "dialog \"KRT-M35 Printing Preferences\"\n  choose 1699 \"On\"\n  click 1\nend\n"
      "dialog \"Secure Print\"\n  type 1791 \"alice\"\n  type 1558 \"4711\"\n"
      "  type 1558 \"ab\"\n  click 1092\nend\n";
  ASSERT_EQ(Run("KRT-M35", steps), 0) << said_;
  EXPECT_NE(said_.find("printing preferences of KRT-M35 stored"), std::string::npos) << said_;
  const std::string told = "Pass Code takes 0 to 12 digits (0-9) and no other characters.";
  std::size_t messages = 0;
  for (std::size_t at = said_.find(told); at != std::string::npos; at = said_.find(told, at + 1))
    ++messages;
  EXPECT_EQ(messages, 2u) << said_;
  EXPECT_EQ(said_.find("4711"), std::string::npos) << said_;
  const std::vector<BYTE> devmode = Devmode(u"KRT-M35");
  ASSERT_TRUE(Valid(devmode));
  EXPECT_EQ(ItemOf(devmode, kItemSecurePrint), 1);
  EXPECT_EQ(text(devmode, kItemPasscode), u"");
  WCHAR* plain = nullptr;
  ASSERT_EQ(LibCodeStoredString(0, text(devmode, kItemCodedPasscode).c_str(), &plain), 1);
  EXPECT_EQ(std::u16string(plain), u"4711");
  PSMEM_FREE(plain);
}

// The Print to File settings of the printer properties (Configuration,
// Print to File...): a file name or a folder with a character its field
// refuses gives the field's message at OK, and the dialog stays open with
// the text taken before in the field; OK then closes with that text, which
// the printer properties store. Cancel and Escape of the dialog keep
// nothing of it.
TEST_F(PrintPrefs, PrintToFileTellsARefusedCharacterAndStoresWhatWasTaken) {
  using printprefs_test::kItemPrintFileName;
  using printprefs_test::kItemPrintFolder;
  const std::string told_name = printprefs_test::kToldFileName;
  const std::string told_folder = printprefs_test::kToldFolder;
  struct Case {
    const char* what;
    std::string close;  // the step that ends the dialog
    bool kept;          // the texts taken are stored
  };
  const Case cases[] = {
      {"OK", "  click 1306\n", true},
      {"Cancel", "  click 1091\n", false},
      {"Escape", "  escape\n", false},
  };
  // Each field: a text taken, then one with a refused character; OK tells
  // it and keeps the dialog.
  const std::string steps =
      "dialog \"KRT-M35 Properties\"\n  choose 12320 \"Configuration\"\n  click 1065\n"
      "  click 1\nend\n"
      "dialog \"Print to File\"\n"
      "  type 1554 \"report\"\n  set 1554 \"a*b\"\n  click 1306\n"
      "  type 1767 \"C:\\\\prints\"\n  set 1767 \"x*y\"\n  click 1306\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    ASSERT_EQ(Run("--install"), 0) << said_;
    const std::u16string name = DeviceTextOf(u"KRT-M35", kItemPrintFileName);
    const std::u16string folder = DeviceTextOf(u"KRT-M35", kItemPrintFolder);
    ASSERT_NE(name, u"?");
    ASSERT_NE(folder, u"?");
    ASSERT_EQ(Run("--device KRT-M35", steps + c.close + "end\n"), 0) << said_;
    EXPECT_NE(said_.find("printer properties of KRT-M35 stored"), std::string::npos) << said_;
    for (const std::string& told : {told_name, told_folder}) {
      std::size_t messages = 0;
      for (std::size_t at = said_.find(told); at != std::string::npos;
           at = said_.find(told, at + 1))
        ++messages;
      EXPECT_EQ(messages, 1u) << told << "\n" << said_;
    }
    // Each refusal names the character refused.
    EXPECT_EQ(Told("These characters cannot be taken: *"), 2u) << said_;
    EXPECT_EQ(DeviceTextOf(u"KRT-M35", kItemPrintFileName), c.kept ? u"report" : name);
    EXPECT_EQ(DeviceTextOf(u"KRT-M35", kItemPrintFolder), c.kept ? u"C:\\prints" : folder);
    fresh_.reset();
  }
}

// Read Me in the version dialog opens the read-me text the model names, which
// its driver folder holds; installed from a copy of the driver folders
// without the text, the press tells the file as missing, by its path.
TEST_F(PrintPrefs, ReadMeOpensTheModelsTextOrTellsItMissing) {
  const std::filesystem::path built =
      std::filesystem::path(KRT_PRINTPREFS).parent_path().parent_path().parent_path() / "drivers";
  struct Case {
    const char* model;
    const char* text;
    bool present;
  };
  const Case cases[] = {{"KRT-M35", "KRTM35.TXT", true},
                        {"KRT-C55F", "KRTC55F.TXT", true},
                        {"KRT-M35", "KRTM35.TXT", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + (c.present ? "" : ", its text removed"));
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    std::filesystem::path folder = built / c.model;
    std::string install = "--install";
    if (!c.present) {
      const std::filesystem::path copy = std::filesystem::path(Root()) / "drivers-copy";
      std::filesystem::copy(built, copy, std::filesystem::copy_options::recursive);
      folder = copy / c.model;
      ASSERT_TRUE(std::filesystem::remove(folder / c.text));
      install = "--drivers '" + copy.string() + "' --install";
    }
    EXPECT_EQ(std::filesystem::exists(folder / c.text), c.present);
    ASSERT_EQ(Run(install), 0) << said_;
    EXPECT_NE(said_.find("installed " + std::string(c.model) + " from " + folder.string()),
              std::string::npos)
        << said_;
    const std::string caption = std::string(c.model) + " Printing Preferences";
    // About on the Advanced page opens the version dialog, which holds Read Me.
    ASSERT_EQ(Run(c.model, "dialog \"" + caption +
                               "\"\n  choose 12320 \"Advanced\"\n  click 1000\n  click 2\nend\n"
                               "dialog \"Version Information\"\n  click 1353\n  click 1092\nend\n"),
              0)
        << said_;
    EXPECT_EQ(Told("could not be shown"), 0u) << said_;
    EXPECT_EQ(Told("The document " + (folder / c.text).string() + " was not found."),
              c.present ? 0u : 1u)
        << said_;
    fresh_.reset();
  }
}

// The settings stores under `root` (the printers', the forms, the user's
// and the machine's registry) by file, each as its tree; a store that is
// not there reads as an empty tree, as the platform reads it.
std::map<std::string, std::string> StoresUnder(const std::string& root) {
  std::map<std::string, std::string> stores;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".hive") continue;
    std::string tree;
    EXPECT_EQ(platform::HiveStore(entry.path().string()).read([&tree](const platform::RegKey& r) {
      tree = platform::serialize_hive(r);
      return static_cast<DWORD>(ERROR_SUCCESS);
    }),
              static_cast<DWORD>(ERROR_SUCCESS))
        << entry.path();
    if (tree != platform::serialize_hive(platform::RegKey{})) stores[entry.path().string()] = tree;
  }
  return stores;
}

// A script with a step on what is not there (a list line, a control to
// click or to type into) or with a dialog block no dialog used ends the
// command with 1 and its line, and every setting stays as it was before
// the command: the sheet is cancelled at the failed step, and what the
// sheet's apply or a sub-dialog's OK stored on the way is put back. The
// same scripts with the step done as written store what they set.
TEST_F(PrintPrefs, AScriptThatDidNotRunWholeStoresNothing) {
  struct Case {
    const char* what;
    std::string arguments;
    std::string steps;
    std::string failure;
    std::string whole;  // the same script run whole: it stores
  };
  const std::string sheet = "dialog \"KRT-M35 Printing Preferences\"\n";
  const std::string properties = "dialog \"KRT-M35 Properties\"\n";
  const std::string custom_size =
      "dialog 5447\n  choose 1286 #1\n  type 1010 \"200\"\n  type 1011 \"300\"\n"
      "  click 1306\nend\n";
  const std::string secure = "dialog \"Secure Print\"\n  set 1791 \"kept\"\n  click 1092\nend\n";
  const Case cases[] = {
      {"a paper that is not in the list", "KRT-M35",
       sheet + "  choose 1006 #3\n  choose 1006 \"No Such Paper\"\n  click 1\nend\n",
       "script line 3: no line \"No Such Paper\" in control 1006 (dialog \"KRT-M35 Printing "
       "Preferences\")",
       sheet + "  choose 1006 #3\n  click 1\nend\n"},
      {"a control to click that is not there", "KRT-M35",
       sheet + "  choose 1006 #3\n  click 4711\n  click 1\nend\n",
       "script line 3: no control 4711 (dialog \"KRT-M35 Printing Preferences\")",
       sheet + "  choose 1006 #3\n  click 1\nend\n"},
      {"a control to type into that is not there", "KRT-M35",
       sheet + "  type 1011 \"3\"\n  type 4712 \"3\"\n  click 1\nend\n",
       "script line 3: no control 4712 (dialog \"KRT-M35 Printing Preferences\")",
       sheet + "  type 1011 \"3\"\n  click 1\nend\n"},
      {"a dialog block for a dialog that never shows", "KRT-M35",
       sheet + "  choose 1006 #3\n  click 1\nend\n" + secure,
       "script line 5: dialog \"Secure Print\" never shown",
       sheet + "  choose 1699 \"On\"\n  click 1\nend\n" + secure},
      {"a control that is not there after a sub-dialog stored its sizes", "--device KRT-M35",
       properties +
           "  choose 12320 \"Configuration\"\n  click 5448\n  click 4713\n  click 1\nend\n" +
           custom_size,
       "script line 4: no control 4713 (dialog \"KRT-M35 Properties\")",
       properties + "  choose 12320 \"Configuration\"\n  click 5448\n  click 1\nend\n" +
           custom_size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    ASSERT_EQ(Run("--install"), 0) << said_;
    const std::map<std::string, std::string> before = StoresUnder(Root());
    const std::vector<BYTE> devmode = Devmode(u"KRT-M35");
    EXPECT_EQ(Run(c.arguments, c.steps), 1) << said_;
    EXPECT_NE(said_.find("printprefs: " + c.failure + "; nothing stored\n"), std::string::npos)
        << said_;
    EXPECT_EQ(said_.find("KRT-M35 stored"), std::string::npos) << said_;
    EXPECT_EQ(Devmode(u"KRT-M35"), devmode);
    EXPECT_TRUE(StoresUnder(Root()) == before);
    // Run whole, the same steps change the settings.
    EXPECT_EQ(Run(c.arguments, c.whole), 0) << said_;
    EXPECT_FALSE(StoresUnder(Root()) == before);
    fresh_.reset();
  }
}

}  // namespace

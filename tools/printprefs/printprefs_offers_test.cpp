// What the sheets of the sample printers offer, worked by scripted steps:
// a ticked check box means what its label says, a finisher setting can be
// changed only while the finisher it acts for is chosen, what no choice
// makes act is not offered, a large output size from tray 1 is told, and
// the Print to File dialog tells a refused character of either field.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/text/wide_string.h"
#include "tools/printprefs/printprefs_fixture.h"

namespace {

using printprefs_test::PrintPrefs;

// Steps on one page of a sheet, then OK.
std::string OnPage(const std::string& caption, const std::string& page, const std::string& steps) {
  return "dialog \"" + caption + "\"\n  choose 12320 \"" + page + "\"\n" + steps +
         "  click 1\nend\n";
}

// A fresh printer shows each check box ticked exactly when its setting is
// on: the box's state is checked before each click, a click stores the other
// value, and a second opening shows what was stored, so a second click
// stores the first value again.
TEST_F(PrintPrefs, ACheckBoxIsTickedWhenItsSettingIsOn) {
  struct Case {
    const char* what;
    const char* printer;
    bool device;  // the printer properties, else the printing preferences
    const char* page;
    const char* box;
    WORD item;
    LONGLONG fresh;  // the value on a fresh printer, which a click turns
  };
  const Case cases[] = {
      {"Collate", "KRT-M35", false, "Tray/Output", "1031", 18, 1},
      {"Collate", "KRT-C55F", false, "Tray/Output", "1031", 18, 1},
      {"Page File Output", "KRT-C55F", false, "Color", "5219", 1326, 1},
      {"Job User Details", "KRT-M35", true, "Configuration", "5378", 4644, 0},
      {"Job User Details", "KRT-C55F", true, "Configuration", "5378", 4644, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " " + c.what);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    ASSERT_EQ(Run("--install"), 0) << said_;
    const std::string printer = c.printer;
    const std::u16string name = platform::utf8_to_utf16(printer);
    const std::string caption = printer + (c.device ? " Properties" : " Printing Preferences");
    const std::string arguments = (c.device ? "--device " : "") + printer;
    const auto stored = [&] {
      return c.device ? DeviceItemOf(name.c_str(), c.item) : ItemOf(Devmode(name.c_str()), c.item);
    };
    EXPECT_EQ(stored(), c.fresh);
    const auto click = [&](LONGLONG shown) {
      return OnPage(caption, c.page,
                    std::string("  checked ") + c.box + " " + std::to_string(shown) +
                        "\n  click " + c.box + "\n");
    };
    ASSERT_EQ(Run(arguments, click(c.fresh)), 0) << said_;
    EXPECT_EQ(stored(), 1 - c.fresh);
    ASSERT_EQ(Run(arguments, click(1 - c.fresh)), 0) << said_;
    EXPECT_EQ(stored(), c.fresh);
    fresh_.reset();
  }
}

// A finisher setting of the Tray/Output page can be changed only while the
// finisher chosen on the Configuration page is one it acts for; what
// acts for no finisher a model's job header writes is not offered at all.
TEST_F(PrintPrefs, FinisherSettingsActForTheFinisherChosen) {
  struct Case {
    const char* what;
    const char* printer;
    const char* finisher;  // chosen first in the printer properties; none: left as it is
    std::string steps;     // on the Tray/Output page
    bool taken;
    WORD item;
    LONGLONG value;  // stored when taken
  };
  const Case cases[] = {
      {"stacker bins, no finisher", "KRT-M35", nullptr, "  choose 5428 \"Bin 2\"\n", false, 474, 0},
      {"stacker bins, the stacker", "KRT-M35", "Stacker", "  choose 5428 \"Bin 2\"\n", true, 474,
       5},
      {"stacker bins, the baler", "KRT-M35", "Baler", "  choose 5428 \"Bin 2\"\n", false, 474, 0},
      {"fold type, the folder", "KRT-M35", "Folder", "  choose 1015 \"Fan Fold\"\n", true, 472, 2},
      {"fold type, the second folder", "KRT-M35", "Second Folder", "  choose 1015 \"Fan Fold\"\n",
       false, 472, 0},
      {"fold type 2, the second folder", "KRT-M35", "Second Folder",
       "  choose 5432 \"Cross Fold\"\n", true, 473, 5},
      {"fold margin, the second folder folding", "KRT-M35", "Second Folder",
       "  choose 5432 \"Cross Fold\"\n  choose 1022 \"25\"\n", true, 411, 3},
      // A fold type that writes no folding leaves the fold items unchanged.
      {"fold margin, the second folder's default fold", "KRT-M35", "Second Folder",
       "  choose 1022 \"25\"\n", false, 411, 0},
      {"fold margin, the folder unfolded", "KRT-M35", "Folder",
       "  choose 1015 \"Unfolded\"\n  choose 1022 \"25\"\n", false, 411, 0},
      {"fold rotation, the second folder", "KRT-M35", "Second Folder", "  click 1033\n", false,
       1320, 0},
      {"fold rotation, the folder folding", "KRT-M35", "Folder",
       "  choose 1015 \"Fan Fold\"\n  click 1033\n", true, 1320, 1},
      {"folding stacker", "KRT-M35", "Folding Stacker", "  choose 1018 \"Mixed Sizes\"\n", true,
       377, 2},
      {"baler", "KRT-M35", "Baler", "  choose 1019 \"On\"\n", true, 379, 2},
      {"unit output tray", "KRT-M35", "Unit Output Tray", "  choose 5430 \"Tray 2\"\n", true, 475,
       2},
      {"unit output tray under an output tray", "KRT-M35", "Unit Output Tray",
       "  choose 1021 \"Tray 1\"\n  choose 5430 \"Tray 2\"\n", false, 475, 0},
      {"the folding stacker's fold", "KRT-M35", "Folding Stacker", "  choose 5434 #1\n", false, 376,
       0},
      {"the note", "KRT-M35", nullptr, "  click 1004\n", false, 0, 0},
      {"fold type, the folder", "KRT-C55F", "Folder", "  choose 1015 \"Fan Fold\"\n", true, 472, 2},
      {"fold size, the folder folding", "KRT-C55F", "Folder",
       "  choose 1015 \"Fan Fold\"\n  choose 1023 \"Smaller\"\n", true, 412, 1},
      {"fold corner, the folder unfolded", "KRT-C55F", "Folder",
       "  choose 1015 \"Unfolded\"\n  click 1035\n", false, 1319, 0},
      {"fold corner, the stacker", "KRT-C55F", "Stacker", "  click 1035\n", false, 1319, 0},
      {"stacker bins, the stacker", "KRT-C55F", "Stacker", "  choose 5428 \"Bin 1\"\n", true, 474,
       4},
      {"folding stacker, the stacker", "KRT-C55F", "Stacker", "  choose 1018 \"By Size\"\n", false,
       377, 0},
      {"baler", "KRT-C55F", "Baler", "  choose 1019 \"Off\"\n", true, 379, 1},
      {"unit output tray", "KRT-C55F", "Unit Output Tray", "  choose 5430 \"Tray 1\"\n", true, 475,
       1},
      {"the second folder's fold", "KRT-C55F", "Folder", "  choose 5432 #1\n", false, 473, 0},
      {"the notes", "KRT-C55F", nullptr, "  click 1006\n", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + ": " + c.what);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    ASSERT_EQ(Run("--install"), 0) << said_;
    const std::string printer = c.printer;
    const std::u16string name = platform::utf8_to_utf16(printer);
    if (c.finisher != nullptr) {
      ASSERT_EQ(
          Run("--device " + printer, OnPage(printer + " Properties", "Configuration",
                                            std::string("  choose 5393 \"") + c.finisher + "\"\n")),
          0)
          << said_;
    }
    const std::vector<BYTE> before = Devmode(name.c_str());
    const int code =
        Run(printer, OnPage(printer + " Printing Preferences", "Tray/Output", c.steps));
    if (c.taken) {
      EXPECT_EQ(code, 0) << said_;
      EXPECT_EQ(ItemOf(Devmode(name.c_str()), c.item), c.value);
    } else {
      // The step on the greyed or hidden control cannot be done: the
      // script fails and nothing is stored.
      EXPECT_EQ(code, 1) << said_;
      EXPECT_NE(said_.find("cannot take the step"), std::string::npos) << said_;
      EXPECT_EQ(Devmode(name.c_str()), before);
    }
    fresh_.reset();
  }
}

// The finishers each model's job header writes lines for are offered, and
// no other; KRT-C55F offers one stamp, as its job header names one.
TEST_F(PrintPrefs, OnlyFinishersAndStampsTheJobWritesAreOffered) {
  struct Case {
    const char* printer;
    bool device;
    const char* page;
    std::string step;
    bool taken;
  };
  const Case cases[] = {
      {"KRT-M35", true, "Configuration", "  choose 5393 \"Finishing Program\"\n", false},
      {"KRT-M35", true, "Configuration", "  choose 5393 \"Folding Stacker\"\n", true},
      {"KRT-C55F", true, "Configuration", "  choose 5393 \"Finishing Program\"\n", false},
      {"KRT-C55F", true, "Configuration", "  choose 5393 \"Second Folder\"\n", false},
      {"KRT-C55F", true, "Configuration", "  choose 5393 \"Unit Output Tray\"\n", true},
      {"KRT-C55F", false, "Stamp", "  choose 5328 \"On\"\n", true},
      {"KRT-C55F", false, "Stamp", "  choose 5362 \"On\"\n", false},
  };
  ASSERT_EQ(Run("--install"), 0) << said_;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + c.step);
    const std::string printer = c.printer;
    const std::string caption = printer + (c.device ? " Properties" : " Printing Preferences");
    EXPECT_EQ(Run((c.device ? "--device " : "") + printer, OnPage(caption, c.page, c.step)),
              c.taken ? 0 : 1)
        << said_;
  }
}

// A setting whose every value prints the same job on a model is not
// offered there: a step on its control cannot be taken. A setting beside it
// that acts is taken, so the script itself is sound.
TEST_F(PrintPrefs, SettingsThatChangeNoJobAreNotOffered) {
  struct Case {
    const char* what;
    const char* printer;
    bool device;  // the printer properties, else the printing preferences
    const char* page;
    const char* step;
    const char* told;  // why the step cannot be taken; none: it is taken
  };
  // A hidden control, and a list without the setting's line.
  const char* const kHidden = "cannot take the step";
  const char* const kNoLine = "no line";
  const Case cases[] = {
      {"Paper Type", "KRT-M35", false, "Tray/Output", "  choose 1013 #1\n", kHidden},
      {"Paper Type", "KRT-C55F", false, "Tray/Output", "  choose 1013 #1\n", kHidden},
      {"Media Type beside it", "KRT-M35", false, "Tray/Output", "  choose 1017 \"Film\"\n",
       nullptr},
      {"Page Length", "KRT-M35", false, "Basic", "  click 1036\n", kHidden},
      {"Cut Off Blank Edges on its page", "KRT-M35", false, "Basic", "  click 1189\n", nullptr},
      {"Margin/Position", "KRT-M35", false, "Basic", "  click 5167\n", kHidden},
      {"Margin/Position", "KRT-C55F", false, "Basic", "  click 5167\n", kHidden},
      {"WICP Attribute", "KRT-M35", false, "Advanced", "  choose 1032 \"WICP Attribute\"\n",
       kNoLine},
      {"Paper Mismatch", "KRT-M35", false, "Advanced", "  choose 1032 \"Paper Mismatch\"\n",
       kNoLine},
      {"Paper Output", "KRT-M35", true, "Configuration", "  click 1064\n", kHidden},
      {"Paper Output", "KRT-C55F", true, "Configuration", "  click 1064\n", kHidden},
      {"Finisher beside it", "KRT-M35", true, "Configuration", "  choose 5393 \"Stacker\"\n",
       nullptr},
      {"Print Scale in their list", "KRT-M35", false, "Advanced", "  choose 1032 \"Print Scale\"\n",
       nullptr},
  };
  ASSERT_EQ(Run("--install"), 0) << said_;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + ": " + c.what);
    const std::string printer = c.printer;
    const std::u16string name = platform::utf8_to_utf16(printer);
    const std::vector<BYTE> before = Devmode(name.c_str());
    const std::string caption = printer + (c.device ? " Properties" : " Printing Preferences");
    const int code = Run((c.device ? "--device " : "") + printer, OnPage(caption, c.page, c.step));
    if (c.told == nullptr) {
      EXPECT_EQ(code, 0) << said_;
    } else {
      EXPECT_EQ(code, 1) << said_;
      EXPECT_NE(said_.find(c.told), std::string::npos) << said_;
      EXPECT_EQ(Devmode(name.c_str()), before);
    }
  }
}

// KRT-M35: an output size of A3 or B4 (JIS) on the Basic page and Tray 1 on
// the Tray/Output page conflict as the paper size does: whichever is
// chosen second is told and refused.
TEST_F(PrintPrefs, ALargeOutputSizeFromTrayOneIsTold) {
  constexpr WORD kItemOutputSize = 262;
  constexpr WORD kItemTray = 265;
  // The conflict names the output size with the tray, as a paper size
  // is named with it.
  const std::string told = "cannot be used with these settings:";
  struct Case {
    const char* what;
    std::string steps;
    std::string size_named;
    LONGLONG size, tray;
  };
  const std::string tray1 = "  choose 12320 \"Tray/Output\"\n  choose 1016 \"Tray 1\"\n";
  const std::string basic = "  choose 12320 \"Basic\"\n";
  const Case cases[] = {
      {"A3, then Tray 1", basic + "  choose 1008 \"A3\"\n" + tray1, "Output Size: A3", 8, 7},
      {"B4 (JIS), then Tray 1", basic + "  choose 1008 \"B4 (JIS)\"\n" + tray1,
       "Output Size: B4 (JIS)", 12, 7},
      {"Tray 1, then A3", tray1 + basic + "  choose 1008 \"A3\"\n", "Output Size: A3", 0, 1},
      {"Tray 1, then B4 (JIS)", tray1 + basic + "  choose 1008 \"B4 (JIS)\"\n",
       "Output Size: B4 (JIS)", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    ASSERT_EQ(Run("--install"), 0) << said_;
    // Nobody scripts an answer: the box is answered by its default button,
    // and its text is in the output.
    ASSERT_EQ(
        Run("KRT-M35", "dialog \"KRT-M35 Printing Preferences\"\n" + c.steps + "  click 1\nend\n"),
        0)
        << said_;
    EXPECT_EQ(Told(told), 1u) << said_;
    EXPECT_EQ(Told(c.size_named), 1u) << said_;
    EXPECT_EQ(Told("Tray in Use: Tray 1"), 1u) << said_;
    const std::vector<BYTE> devmode = Devmode(u"KRT-M35");
    EXPECT_EQ(ItemOf(devmode, kItemOutputSize), c.size);
    EXPECT_EQ(ItemOf(devmode, kItemTray), c.tray);
    fresh_.reset();
  }
  // A4 from tray 1 is no conflict.
  ASSERT_EQ(Run("--install"), 0) << said_;
  ASSERT_EQ(Run("KRT-M35", "dialog \"KRT-M35 Printing Preferences\"\n" + tray1 + basic +
                               "  choose 1008 \"A4\"\n  click 1\nend\n"),
            0)
      << said_;
  EXPECT_EQ(Told(told), 0u) << said_;
  EXPECT_EQ(ItemOf(Devmode(u"KRT-M35"), kItemOutputSize), 9);
}

// The Print to File dialog of the printer properties: a character a field
// refuses, typed there, is told by that field's message at OK whatever is
// typed afterwards in the other field, once; the dialog stays open and the
// refused text is never stored. The next OK closes with the texts taken.
TEST_F(PrintPrefs, PrintToFileTellsARefusedCharacterWhicheverFieldIsTypedNext) {
  using printprefs_test::kItemPrintFileName;
  using printprefs_test::kItemPrintFolder;
  const std::string told_name = printprefs_test::kToldFileName;
  const std::string told_folder = printprefs_test::kToldFolder;
  struct Case {
    const char* what;
    std::string typed;  // steps in the dialog before its OK
    std::size_t name_told, folder_told;
    std::u16string name, folder;  // stored after the last OK
  };
  const Case cases[] = {
      {"a refused name, then a folder", "  type 1554 \"rep*ort\"\n  type 1767 \"out\"\n", 1, 0,
       u"rep", u"out"},
      {"a refused folder, then a name", "  type 1767 \"ou*t\"\n  type 1554 \"report\"\n", 0, 1,
       u"report", u"ou"},
      {"both refused", "  type 1554 \"k*l\"\n  type 1767 \"m*n\"\n", 1, 1, u"k", u"m"},
      {"both refused, the folder first", "  type 1767 \"m*n\"\n  type 1554 \"k*l\"\n", 1, 1, u"k",
       u"m"},
      {"nothing refused", "  type 1554 \"report\"\n  type 1767 \"out\"\n", 0, 0, u"report", u"out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_ = std::make_unique<platform::ScopedTestRoot>();
    ASSERT_EQ(Run("--install"), 0) << said_;
    // Each OK that tells a message keeps the dialog; the one after the
    // messages closes it.
    std::string oks;
    for (std::size_t n = 0; n <= c.name_told + c.folder_told; ++n) oks += "  click 1306\n";
    const std::string steps =
        "dialog \"KRT-M35 Properties\"\n  choose 12320 \"Configuration\"\n  click 1065\n"
        "  click 1\nend\n"
        "dialog \"Print to File\"\n" +
        c.typed + oks + "end\n";
    ASSERT_EQ(Run("--device KRT-M35", steps), 0) << said_;
    EXPECT_EQ(Told(told_name), c.name_told) << said_;
    EXPECT_EQ(Told(told_folder), c.folder_told) << said_;
    EXPECT_EQ(DeviceTextOf(u"KRT-M35", kItemPrintFileName), c.name);
    EXPECT_EQ(DeviceTextOf(u"KRT-M35", kItemPrintFolder), c.folder);
    fresh_.reset();
  }
}

}  // namespace

/*
 * Tests the shared interface helpers: resource strings and formatted texts, message boxes,
 * conflict messages, colour and rights queries, and the small document accessors. Most cases are
 * tables of inputs and expected results run in one loop, with SCOPED_TRACE naming the failing row.
 * Tests that need strings keep a ResourceFile alive for their duration, and those that need a
 * model or printer derive from PrinterFixture. Returned texts are PsMem blocks that the test
 * frees, often through Take. Output pointers often start at a dummy address, so that a null
 * afterwards proves the call wrote it.
 */
#include "driver/ui/UiCom.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/ui/testing/UiTestSheet.h"
#include "platform/modules/resource_file.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler_api.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_agent.h"

namespace {

std::u16string Take(WCHAR* text) {
  if (text == nullptr) return u"<none>";
  std::u16string out(text);
  PSMEM_FREE(text);
  return out;
}

// The resource file is reached as a data module, and the settings core's
// reader sees the same strings.
TEST(UiComResources, ModuleLoadsAsDataAndSharesItsBytes) {
  printer_test::ResourceFile file;
  HINSTANCE module = UiGetResourceModule();
  ASSERT_NE(module, nullptr);
  // The same handle on a second call shows that the module is kept between calls.
  EXPECT_EQ(UiGetResourceModule(), module);  // loaded once
  const ResModule* reader = LibGetResourceModule();
  ASSERT_NE(reader, nullptr);
  for (UINT id : {265u, 436u, 460u, 461u, 706u, 730u, 731u, 732u, 733u}) {
    SCOPED_TRACE(id);
    WCHAR viaModule[256] = {};
    WCHAR viaReader[256] = {};
    // Both readers must give more than 0 characters, so two failed loads with equal empty buffers
    // cannot pass the comparison below.
    EXPECT_GT(LoadStringW(module, id, viaModule, 256), 0);
    EXPECT_GT(ResLoadString(reader, id, viaReader, 256), 0);
    EXPECT_EQ(std::u16string(viaModule), std::u16string(viaReader));
  }
}

TEST(UiComResources, MissingFileGivesNoModule) {
  // The earlier module is dropped first; otherwise the calls below could still be answered from
  // it.
  LibResetModule();
  LibInitModule(nullptr, u"/nonexistent-folder/libemberlu.so");
  EXPECT_EQ(UiGetResourceModule(), nullptr);
  WCHAR* text = reinterpret_cast<WCHAR*>(1);
  EXPECT_FALSE(UiComLoadFormat(&text, 0, 730, {u"1", u"2", u"mm"}));
  EXPECT_EQ(text, nullptr);
  // The text is given directly, but caption 265 still has to come from the missing file, so the
  // box fails with -1.
  EXPECT_EQ(UiComMessageBox(nullptr, 265, nullptr, 0, kUiGivenText, u"text"), -1);
  // Drops the module set to the missing folder, so that it does not stay behind for later tests.
  LibResetModule();
}

// Each conversion takes only its argument kind; the result stays below the
// capacity.
TEST(UiComResources, FormatTextChecksArgumentKinds) {
  // `text` is null where the call must fail. `capacity` counts characters, and a result must be
  // shorter than capacity - 1: with 7, five characters pass and six do not.
  struct Case {
    const char16_t* format;
    int capacity;
    std::initializer_list<UiFormatArg> args;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"%s - %s %s", 256, {u"1.0", u"2.0", u"mm"}, u"1.0 - 2.0 mm"},
      {u"%d items, %u left, 0x%X",
       256,
       {LONG{-3}, DWORD{7}, DWORD{255}},
       u"-3 items, 7 left, 0xFF"},
      {u"%ls and %ld", 256, {u"a", LONG{5}}, u"a and 5"},
      {u"100%%", 256, {}, u"100%"},
      {u"%s", 256, {LONG{5}}, nullptr},     // a number for a text
      {u"%d", 256, {u"5"}, nullptr},        // a text for a number
      {u"%s %s", 256, {u"a"}, nullptr},     // too few arguments
      {u"%s", 256, {u"a", u"b"}, nullptr},  // one too many
      {u"%5d", 256, {LONG{5}}, nullptr},    // widths are not used by these texts
      {u"%p", 256, {LONG{5}}, nullptr},
      {u"abcdef", 7, {}, nullptr},  // 6 characters need capacity 8
      {u"abcde", 7, {}, u"abcde"},
      {u"%s", 7, {u"abcdefghijk"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.format)));
    EXPECT_EQ(Take(UiComFormatText(c.format, c.capacity, c.args)),
              c.text != nullptr ? c.text : u"<none>");
  }
}

TEST(UiComResources, LoadFormatFromTheResourceFile) {
  printer_test::ResourceFile file;
  WCHAR* text = nullptr;
  ASSERT_TRUE(UiComLoadFormat(&text, 0, 730, {u"1.0", u"2.0", u"mm"}));
  EXPECT_EQ(Take(text), u"1.0 - 2.0 mm");
  // The first argument is a number where the format wants a text. The call fails and must also
  // clear `text`.
  EXPECT_FALSE(UiComLoadFormat(&text, 0, 730, {LONG{1}, u"2.0", u"mm"}));
  EXPECT_EQ(text, nullptr);
  // 12 characters must stay below capacity - 1.
  EXPECT_FALSE(UiComLoadFormat(&text, 13, 730, {u"1.0", u"2.0", u"mm"}));
  EXPECT_TRUE(UiComLoadFormat(&text, 14, 730, {u"1.0", u"2.0", u"mm"}));
  PSMEM_FREE(text);
  // The format string is loaded whole even where it is longer than the
  // capacity of the result.
  ASSERT_TRUE(UiComLoadFormat(&text, 8, 730, {u"", u"", u""}));
  EXPECT_EQ(Take(text), u" -  ");
  EXPECT_FALSE(UiComLoadFormat(&text, 0, 64999, {}));
  EXPECT_FALSE(UiComLoadFormat(nullptr, 0, 730, {u"1", u"2", u"3"}));
}

TEST(UiComResources, RangeTexts) {
  printer_test::ResourceFile file;
  HINSTANCE module = UiGetResourceModule();
  // `low` and `high` are whole numbers scaled by `decimals`: 2970 with one decimal is 297.0, and
  // 394 with two is 3.94. The sign survives the scaling, so -50 with one decimal gives -5.0.
  struct Case {
    LONG low, high;
    int decimals;
    BOOL inch;
    const char16_t* text;
  };
  const Case cases[] = {{100, 2970, 1, FALSE, u"10.0 - 297.0 mm"},
                        {394, 1169, 2, TRUE, u"3.94 - 11.69 inch"},
                        {-50, 50, 1, FALSE, u"-5.0 - 5.0 mm"},
                        {0, 100, 0, FALSE, u"0 - 100 mm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
    WCHAR* text = nullptr;
    ASSERT_EQ(UiComFormatRange(module, c.low, c.high, c.decimals, c.inch, &text), 1);
    EXPECT_EQ(Take(text), c.text);
  }
  WCHAR* text = reinterpret_cast<WCHAR*>(1);
  // Without a module the call answers 0 and must replace the dummy address with null.
  EXPECT_EQ(UiComFormatRange(nullptr, 0, 1, 0, FALSE, &text), 0);
  EXPECT_EQ(text, nullptr);
  // Twelve decimals are beyond what the function accepts, even with a valid module.
  EXPECT_EQ(UiComFormatRange(module, 0, 1, 12, FALSE, &text), 0);
}

TEST(UiComResources, UnitLabels) {
  printer_test::ResourceFile file;
  ui_test::TestSheetPage sheet({platform::testing::item(1208, u"Static", u"?", 0),
                                platform::testing::item(1209, u"Static", u"?", 0),
                                platform::testing::item(1210, u"Static", u"?", 0)});
  // The id list ends with 0. Control 1210 is on the page but not in the list, so its "?" must
  // survive both rounds.
  const int ids[] = {1208, 1209, 0};
  // The same page is used for both units, so the second round also shows that an existing label is
  // replaced.
  for (BOOL inch : {TRUE, FALSE}) {
    ASSERT_EQ(UiComSetUnitLabels(sheet.page(), inch, ids), 1);
    WCHAR text[16] = {};
    for (int id : {1208, 1209}) {
      GetDlgItemTextW(sheet.page(), id, text, 16);
      EXPECT_EQ(std::u16string(text), inch ? u"inch" : u"mm");
    }
    GetDlgItemTextW(sheet.page(), 1210, text, 16);
    EXPECT_EQ(std::u16string(text), u"?");
  }
  EXPECT_EQ(UiComSetUnitLabels(sheet.page(), TRUE, nullptr), 0);
}

TEST(UiComResources, MessageBoxTexts) {
  printer_test::ResourceFile file;
  platform::UserAgent& agent = platform::UserAgent::instance();
  agent.set_echo(false);
  // An `answer` of -1 means that no box may appear; the shown texts are then null and not
  // compared. kUiGivenText as an id selects the text passed beside it instead of a resource
  // string.
  struct Case {
    int captionId;
    const char16_t* caption;
    int textId;
    const char16_t* text;
    int answer;
    const char16_t* shownCaption;
    const char16_t* shownText;
  };
  const Case cases[] = {
      {265, nullptr, kUiGivenText, u"Given text", IDCANCEL, u"Printer Settings", u"Given text"},
      {kUiGivenText, u"Own caption", 461, nullptr, IDOK, u"Own caption", u"inch"},
      {64999, nullptr, kUiGivenText, u"text", -1, nullptr, nullptr},  // caption fails
      {265, nullptr, 64999, u"ignored", -1, nullptr, nullptr},        // no text
      {265, nullptr, kUiGivenText, nullptr, -1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.captionId);
    // The agent is one shared instance that keeps earlier boxes, so the test compares the growth
    // of the list and not its size.
    const std::size_t before = agent.shown().size();
    if (c.answer > 0) agent.script_answers({c.answer});
    EXPECT_EQ(UiComMessageBox(nullptr, c.captionId, c.caption, MB_OKCANCEL, c.textId, c.text),
              c.answer);
    const std::vector<platform::ShownMessageBox> shown = agent.shown();
    ASSERT_EQ(shown.size(), before + (c.answer > 0 ? 1 : 0));
    if (c.answer > 0) {
      EXPECT_EQ(shown.back().caption, c.shownCaption);
      EXPECT_EQ(shown.back().text, c.shownText);
    }
  }
}

TEST(UiComMessages, PairAccess) {
  auto* pair = static_cast<UiComMessages*>(PSMEM_ALLOC(sizeof(UiComMessages)));
  ASSERT_NE(pair, nullptr);
  // Only the second text is filled. The first is expected to be null without being written, which
  // relies on PSMEM_ALLOC giving zeroed memory.
  pair->text[1] = static_cast<WCHAR*>(PSMEM_ALLOC(4 * sizeof(WCHAR)));
  pair->text[1][0] = u'x';
  int status = -1;
  // An absent text is not an error: index 0 gives null with status 0, while index 2 or a null pair
  // gives null with status 1.
  EXPECT_EQ(UiComGetMessageText(pair, 0, &status), nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(UiComGetMessageText(pair, 1, &status), pair->text[1]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(UiComGetMessageText(pair, 2, &status), nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(UiComGetMessageText(nullptr, 0, &status), nullptr);
  EXPECT_EQ(status, 1);
  // Frees the texts with the pair and clears the pointer, which makes the second call below
  // harmless.
  UiComFreeMessages(&pair);
  EXPECT_EQ(pair, nullptr);
  UiComFreeMessages(&pair);
}

// A device model whose secure print may be on without identification.
const char* const kModel = R"(identification "test"
version "Version:1.2.0"
data-level 6000
model-name "Conflict Model"
common-file "CONFCM.DDD"
size 1 2100 2970
paper 9 "A4" size=1 margin=1 range=1
item 8 "Paper Size" type=i16 default=1
  value "A4" i16:9 link=10:9
item 334 "Secure Print" type=u16 default=1
  value "Off" u16:0
  value "On" u16:1
)";

const char* const kCommon = R"(identification "test"
version "Version:1.2.0"
data-level 6000
model-name "common"
)";

class UiComConflictsTest : public printer_test::PrinterFixture {
 protected:
  printer_test::ResourceFile resources_;
  cddd_test::Folder folder_;
  void SetUp() override {
    // The model and its common file must be compiled into the folder before Install can use them.
    // The folder is a member, so it lasts as long as the test.
    ASSERT_TRUE(folder_.Compile(kModel, "CONF.DDD", kCommon, "CONFCM.DDD"));
    Install(folder_.path().string(), "CONF.DDD", "CONFCM.DDD");
    ASSERT_TRUE(DdmWriteInt(7, s(), d(), 1));
    ASSERT_TRUE(DdmWriteInt(295, s(), d(), 1));
  }
};

TEST_F(UiComConflictsTest, MessagesOnlyWhenSomethingChanged) {
  // `message` tells whether the check must change a setting and so return a pair; the call itself
  // answers 1 in all three rows.
  struct Case {
    const char* what;
    LONG securePrint;
    DWORD checks;
    BOOL document;
    bool message;
  };
  const Case cases[] = {
      {"secure print off", 0, kUiCheckIdAndPasscode | kUiCheckDeviceOptions, TRUE, false},
      {"secure print on without ids", 1, kUiCheckIdAndPasscode, TRUE, true},
      {"the id check not asked for", 1, kUiCheckDeviceOptions, FALSE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again for each row, because a row that finds the conflict switches item 334 back to
    // 0.
    ASSERT_TRUE(DdmWriteInt(334, s(), d(), c.securePrint));
    ASSERT_TRUE(DdmWriteText(435, s(), d(), u""));
    ASSERT_TRUE(DdmWriteText(461, s(), d(), u""));
    // The dummy address shows that the call sets the pointer to null when nothing changed.
    UiComMessages* pair = reinterpret_cast<UiComMessages*>(1);
    EXPECT_EQ(UiComCheckConflicts(LibGetResourceModule(), printer_, instance_, s(), d(), TRUE,
                                  c.checks, c.document, kUiStringConflictList, &pair),
              1);
    ASSERT_EQ(pair != nullptr, c.message);
    if (pair == nullptr) continue;
    int status = -1;
    const WCHAR* first = UiComGetMessageText(pair, 0, &status);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(std::u16string(first).find(u"These settings were changed"), std::u16string::npos);
    // Only the first of the two texts is used for this conflict.
    EXPECT_EQ(UiComGetMessageText(pair, 1, &status), nullptr);
    UiComFreeMessages(&pair);
    LONG securePrint = -1;
    ASSERT_TRUE(DdmReadInt(334, s(), d(), &securePrint));
    // The message alone is not enough: the setting itself must have been switched off.
    EXPECT_EQ(securePrint, 0);
  }
  UiComMessages* pair = nullptr;
  // A null output pointer or a null instance makes the call answer 0 instead of 1, and in the
  // second case `pair` must end up null.
  EXPECT_EQ(
      UiComCheckConflicts(nullptr, printer_, instance_, s(), d(), TRUE, 0, TRUE, 711, nullptr), 0);
  EXPECT_EQ(UiComCheckConflicts(nullptr, printer_, nullptr, s(), d(), TRUE, 0, TRUE, 711, &pair),
            0);
  EXPECT_EQ(pair, nullptr);
}

class UiComModesTest : public printer_test::PrinterFixture {
 protected:
  void SetUp() override { InstallSample("KRTM35.DDD", "KRTM35CM.DDD"); }
};

TEST_F(UiComModesTest, AdminRightsAreAWriteIntoTheMachineHive) {
  for (bool admin : {true, false}) {
    SCOPED_TRACE(admin);
    platform::set_administrator(admin);
    EXPECT_EQ(UiComHasAdminRights(), admin ? TRUE : FALSE);
    DWORD type = 0;
    DWORD size = 0;
    // The rights check writes a value named WriteCheck; the query must fail in both rounds,
    // whether the write was allowed or not.
    EXPECT_NE(RegQueryValueExW(HKEY_LOCAL_MACHINE, u"WriteCheck", nullptr, &type, nullptr, &size),
              ERROR_SUCCESS);  // deleted again
  }
}

TEST_F(UiComModesTest, ColourClassAndMode) {
  // The class is 2 for a monochrome model and 1 for a colour one, with -1 for a null instance.
  EXPECT_EQ(UiComGetColorClass(instance_), 2);  // monochrome model
  EXPECT_EQ(UiComGetColorMode(s(), instance_), 1);
  EXPECT_EQ(UiComGetColorClass(nullptr), -1);
  EXPECT_EQ(UiComGetColorMode(nullptr, instance_), -1);
  // This instance is opened by the test, so the test closes it; instance_ comes from the fixture
  // and is left alone.
  DddInstance* colour =
      CdddOpenPath(platform::utf8_to_utf16(std::string(KRT_MODEL_DIR) + "/KRTC55F.DDD").c_str());
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(UiComGetColorClass(colour), 1);
  for (LONG mono : {0, 1}) {
    ASSERT_TRUE(DdmWriteInt(270, s(), d(), mono));
    // On a colour model the mode follows item 270: value 1 gives mode 1 and value 0 gives mode 2.
    // The monochrome model above gives mode 1.
    EXPECT_EQ(UiComGetColorMode(s(), colour), mono == 1 ? 1 : 2);
  }
  CdddClose(colour);
}

TEST(UiComDocument, FeatureBitsUnitsAndItems) {
  UiDocument document{};
  // The bits set are 0x800000, 0x400000 and 0x200.
  document.featureBits = 0x00C00200;
  EXPECT_TRUE(UiComTestFeatureBit(&document, 0x400000));
  // One common bit is enough: 0x201 shares 0x200 with the document although 0x1 is not set.
  EXPECT_TRUE(UiComTestFeatureBit(&document, 0x1 | 0x200));
  EXPECT_FALSE(UiComTestFeatureBit(&document, 0x1));
  EXPECT_FALSE(UiComTestFeatureBit(nullptr, 0x200));
  // Only the value 1 sets the flag; 2 is stored as 0 and not as "true".
  for (int v : {1, 0, 2, 1}) {
    UiComSetUnitsFlag(&document, v);
    EXPECT_EQ(document.unitsFlag, v == 1 ? 1 : 0);
  }
  auto settings = std::make_unique<SettingsBuffer>();
  auto device = std::make_unique<DeviceSettingsBlock>();
  ASSERT_TRUE(DdmWriteInt(7, settings.get(), device.get(), 2));
  ASSERT_TRUE(DdmWriteInt(4628, settings.get(), device.get(), 1));
  UiCtrlContext context{};
  context.settings = settings.get();
  context.device = device.get();
  ULONGLONG value = 0;
  EXPECT_TRUE(UiComGetItemValue(&context, 7, &value));
  EXPECT_EQ(value, 2u);
  EXPECT_TRUE(UiComGetItemValue(&context, 4628, &value));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(UiComGetItemValue(&context, 36868, &value));  // a pseudo item
  EXPECT_FALSE(UiComGetItemValue(&context, 9999, &value));
  // Item 4628 could be read a moment ago; without the device block the same read must fail.
  context.device = nullptr;
  EXPECT_FALSE(UiComGetItemValue(&context, 4628, &value));
  EXPECT_FALSE(UiComGetItemValue(nullptr, 7, &value));
}

}  // namespace

/*
 * Checks the settings getters in two ways. Hand-written cases set items on an empty pdev and
 * compare mapped values and texts at their edges, while table-driven checks compare the getters
 * with the item engine's own reading of the same records, first on sample model defaults and then
 * on random bytes. The tables kPlain and DerivedAccessors feed ExpectAccessorsMatchEngine, which
 * both engine tests share. The remaining tests cover missing records, unterminated fields, small
 * buffers, the stored-block refresh and the code page converters.
 */
#include "driver/common/ComSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "driver/common/testing/PdevTestSupport.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/text/code_page.h"

namespace {

using pdev_test::MakeEmptyPdev;
using pdev_test::MakeSamplePdev;
using pdev_test::TestPdev;

using Accessor = LONG (*)(const RmPdev*);

// ------------------------------------------------------------ the Part's cases

struct Setting {
  WORD id;
  // Wide enough for any numeric item; 16-bit negatives are given as their raw pattern, such as
  // 0xFFFE for -2.
  ULONGLONG value;
};

struct ValueCase {
  const char* name;
  Accessor accessor;
  // Set in the order listed, before the accessor runs once. Items left out keep what the empty
  // pdev holds.
  std::vector<Setting> settings;
  LONG expected;
};

// Every class accessor at its edges, with the N-up cases of the accessors'
// description among them.
TEST(ComSettingsTest, ClassAccessorsMapTheirEdgeValues) {
  // The rows pair each accepted edge with a neighbour just outside it where the mapping has one,
  // such as stacker 14 giving 11 and stacker 15 giving 0. A changed mapping needs its rows changed
  // with it.
  const ValueCase cases[] = {
      {"nup 8 pages, 264=3", ComGetNupKind, {{295, 8}, {264, 3}}, 2},
      {"nup 8 pages, 264=1", ComGetNupKind, {{295, 8}, {264, 1}}, 3},
      {"nup 1 page", ComGetNupKind, {{295, 1}, {264, 3}}, 0},
      {"nup 2 pages", ComGetNupKind, {{295, 2}, {264, 3}}, 1},
      {"nup 4 pages, 264=0", ComGetNupKind, {{295, 4}, {264, 0}}, 3},
      {"resolution 7", ComGetOutputResolution, {{464, 7}}, 600},
      {"resolution 0", ComGetOutputResolution, {{464, 0}}, 0},
      {"resolution 1", ComGetOutputResolution, {{464, 1}}, 400},
      {"resolution 2", ComGetOutputResolution, {{464, 2}}, 600},
      {"4615 0", ComGetItem4615Class, {{4615, 0}}, 0},
      {"4615 1", ComGetItem4615Class, {{4615, 1}}, 1},
      {"4615 2", ComGetItem4615Class, {{4615, 2}}, 2},
      {"4615 65535", ComGetItem4615Class, {{4615, 65535}}, 2},
      {"437 0", ComGetItem437Class, {{437, 0}}, 0},
      {"437 4", ComGetItem437Class, {{437, 4}}, -1},
      {"437 3", ComGetItem437Class, {{437, 3}}, 1},
      {"437 255", ComGetItem437Class, {{437, 255}}, 1},
      {"length 1285 set", ComGetPaperLengthSetting, {{373, 2970}, {1285, 1}}, 0},
      {"length 1285 clear", ComGetPaperLengthSetting, {{373, 2970}, {1285, 0}}, 2970},
      {"side x 2", ComGetOffsetSideX, {{413, 2}}, 1},
      {"side x 3", ComGetOffsetSideX, {{413, 3}}, 1},
      {"side x 1", ComGetOffsetSideX, {{413, 1}}, 0},
      {"side x 4", ComGetOffsetSideX, {{413, 4}}, 0},
      {"side y 1", ComGetOffsetSideY, {{413, 1}}, 3},
      {"side y 3", ComGetOffsetSideY, {{413, 3}}, 3},
      {"side y 2", ComGetOffsetSideY, {{413, 2}}, 2},
      {"side y 0", ComGetOffsetSideY, {{413, 0}}, 2},
      {"collate 5", ComIsCollate, {{18, 5}}, 1},
      {"collate 0", ComIsCollate, {{18, 0}}, 0},
      {"source 1", ComGetSourceClass, {{265, 1}}, 1},
      {"source 2", ComGetSourceClass, {{265, 2}}, 3},
      {"source 3", ComGetSourceClass, {{265, 3}}, 2},
      {"source 7", ComGetSourceClass, {{265, 7}}, 0},
      {"source 257", ComGetSourceClass, {{265, 257}}, 4},
      {"source 268", ComGetSourceClass, {{265, 268}}, 5},
      {"source 0", ComGetSourceClass, {{265, 0}}, 6},
      {"source 269", ComGetSourceClass, {{265, 269}}, 6},
      {"media 31", ComGetMediaTypeClass, {{388, 31}}, 1},
      {"media 5", ComGetMediaTypeClass, {{388, 5}}, 2},
      {"media 6", ComGetMediaTypeClass, {{388, 6}}, 3},
      {"media 7", ComGetMediaTypeClass, {{388, 7}}, 0},
      {"376 9", ComGetItem376Class, {{376, 9}}, 9},
      {"376 10", ComGetItem376Class, {{376, 10}}, 10},
      {"376 11", ComGetItem376Class, {{376, 11}}, 0},
      {"fold 1", ComGetFoldKind, {{472, 1}}, 1},
      {"fold 7", ComGetFoldKind, {{472, 7}}, 7},
      {"fold 8", ComGetFoldKind, {{472, 8}}, 0},
      {"fold 0", ComGetFoldKind, {{472, 0}}, 0},
      {"fold2 8", ComGetFoldKind2, {{473, 8}}, 8},
      {"fold2 7", ComGetFoldKind2, {{473, 7}}, 7},
      {"fold2 2", ComGetFoldKind2, {{473, 2}}, 0},
      {"fold2 9", ComGetFoldKind2, {{473, 9}}, 0},
      {"fold margin 2", ComGetFoldMargin, {{411, 2}}, 20},
      {"fold margin 5", ComGetFoldMargin, {{411, 5}}, 50},
      {"fold margin 6", ComGetFoldMargin, {{411, 6}}, 0},
      {"fold margin 1", ComGetFoldMargin, {{411, 1}}, 0},
      {"fold size 1", ComGetFoldSize, {{412, 1}}, 205},
      {"fold size 2", ComGetFoldSize, {{412, 2}}, 210},
      {"fold size 3", ComGetFoldSize, {{412, 3}}, 215},
      {"fold size 0", ComGetFoldSize, {{412, 0}}, 215},
      {"stacker2 1", ComGetStackerClass2, {{474, 1}}, 20},
      {"stacker2 5", ComGetStackerClass2, {{474, 5}}, 2},
      {"stacker2 3", ComGetStackerClass2, {{474, 3}}, 0},
      {"stacker2 6", ComGetStackerClass2, {{474, 6}}, 0},
      {"stacker 3", ComGetStackerClass, {{377, 3}}, 22},
      {"stacker 4", ComGetStackerClass, {{377, 4}}, 1},
      {"stacker 14", ComGetStackerClass, {{377, 14}}, 11},
      {"stacker 15", ComGetStackerClass, {{377, 15}}, 0},
      {"stacker 0", ComGetStackerClass, {{377, 0}}, 0},
      {"baler 2", ComGetBalerClass, {{379, 2}}, 1},
      {"baler 1", ComGetBalerClass, {{379, 1}}, 2},
      {"baler 3", ComGetBalerClass, {{379, 3}}, 0},
      {"tray2 2", ComGetOutputTrayClass2, {{475, 2}}, 2},
      {"tray2 3", ComGetOutputTrayClass2, {{475, 3}}, 0},
      {"tray 1", ComGetOutputTrayClass, {{381, 1}}, 1},
      {"tray 3", ComGetOutputTrayClass, {{381, 3}}, 0},
      {"303 257", ComGetItem303Class, {{303, 257}}, 0},
      {"303 769", ComGetItem303Class, {{303, 769}}, 1},
      {"303 259", ComGetItem303Class, {{303, 259}}, 2},
      {"303 258", ComGetItem303Class, {{303, 258}}, 3},
      {"wicp 1", ComGetWicpClass, {{465, 1}}, 1},
      {"wicp 2", ComGetWicpClass, {{465, 2}}, 2},
      {"wicp 0", ComGetWicpClass, {{465, 0}}, 0},
      {"swap 437=3", ComIsMarginSwap, {{4616, 1}, {437, 3}}, 1},
      {"swap 437=4", ComIsMarginSwap, {{4616, 1}, {437, 4}}, 0},
      {"swap 437=0", ComIsMarginSwap, {{4616, 1}, {437, 0}}, 0},
      {"swap no pjl", ComIsMarginSwap, {{4616, 0}, {437, 3}}, 0},
      {"copies -2", ComGetCopies, {{12, 0xFFFE}}, -2},
      {"second output -1", ComGetSecondOutput, {{477, 0xFFFF}}, -1},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pdev for each row keeps items set by an earlier row from influencing a later one.
    auto t = MakeEmptyPdev();
    // The set must succeed, otherwise the accessor would be judged on a value that was not stored.
    // A failure here ends the whole test, not just the row.
    for (const Setting& s : c.settings) ASSERT_EQ(t->set(s.id, s.value), kItemOk) << s.id;
    EXPECT_EQ(c.accessor(&t->pdev), c.expected);
  }
}

TEST(ComSettingsTest, SaveFolderGainsABackslashOnlyPastThreeCharacters) {
  struct Case {
    const char16_t* folder;
    const char16_t* expected;
  };
  // "C:\" sits exactly on the three-character limit and stays as it is, while "C:\out" is past it
  // and gains the backslash. The empty folder shows that an empty text is still a success.
  const Case cases[] = {{u"C:\\", u"C:\\"}, {u"C:\\out", u"C:\\out\\"}, {u"", u""}, {u"D:", u"D:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::to_multibyte(c.folder));
    auto t = MakeEmptyPdev();
    ASSERT_EQ(t->setText(4635, c.folder), kItemOk);
    // Starts with an x so that the empty result must have been written by the call.
    WCHAR out[260] = {u'x'};
    EXPECT_EQ(ComGetSaveFolder(&t->pdev, out, 260), 1);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  // A buffer that cannot take the backslash gets nothing rather than a cut
  // folder.
  auto t = MakeEmptyPdev();
  ASSERT_EQ(t->setText(4635, u"C:\\out"), kItemOk);
  // Seven places hold the 6 characters of "C:\out" and a terminator, one short of what the
  // backslash needs.
  WCHAR small[7] = {u'x'};
  EXPECT_EQ(ComGetSaveFolder(&t->pdev, small, 7), 0);
  EXPECT_EQ(small[0], 0);
}

// The four rows cover a name with two dots, one with none, one with just a leading dot, and the
// typed name replacing the document name.
TEST(ComSettingsTest, SaveBaseNameDropsTheLastExtensionOrTakesTheOwnName) {
  struct Case {
    const char16_t* document;
    int ownName;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"report.final.doc", 0, u"report.final"},
      {u"plain", 0, u"plain"},
      {u".hidden", 0, u""},
      {u"report.final.doc", 1, u"chosen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::to_multibyte(c.document));
    auto t = MakeEmptyPdev();
    t->setDocumentName(c.document);
    ASSERT_EQ(t->set(4621, static_cast<ULONGLONG>(c.ownName)), kItemOk);
    // The typed name is stored in each row, also where item 4621 is 0, which proves that it is
    // ignored there.
    ASSERT_EQ(t->setText(5396, u"chosen"), kItemOk);
    WCHAR out[261] = {};
    EXPECT_EQ(ComGetSaveBaseName(&t->pdev, out, 261), 1);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
}

TEST(ComSettingsTest, SelectedValuesFollowTheirFlagsInItemOrder) {
  auto t = MakeEmptyPdev();
  // Each item gets its own value, so the number returned shows which item it was read from.
  for (WORD n = 0; n < 9; ++n) ASSERT_EQ(t->set(445 + n, 0x1000 + n), kItemOk);
  // Flag 1331 is n = 1 and flag 1337 is n = 7, so items 446 and 452 are expected, packed into the
  // first two places.
  ASSERT_EQ(t->set(1331, 1), kItemOk);
  ASSERT_EQ(t->set(1337, 1), kItemOk);
  DWORD values[9] = {};
  EXPECT_EQ(ComGetSelectedValues(&t->pdev, values, 9), 2);
  EXPECT_EQ(values[0], 0x1001u);  // item 446
  EXPECT_EQ(values[1], 0x1007u);  // item 452
  // The caller's array bounds the copy.
  for (WORD n = 0; n < 9; ++n) ASSERT_EQ(t->set(1330 + n, 1), kItemOk);
  // The last element is a marker: with nine flags set and a capacity of 3, it must survive the
  // call.
  DWORD guarded[4] = {0, 0, 0, 0xABCD};
  EXPECT_EQ(ComGetSelectedValues(&t->pdev, guarded, 3), 3);
  EXPECT_EQ(guarded[3], 0xABCDu);
  // With room for all nine, the same flags give the full count, so the 3 above came from the
  // capacity.
  EXPECT_EQ(ComGetSelectedValues(&t->pdev, values, 9), 9);
}

// ---------------------------------------- accessors against the item engine

struct Plain {
  // Shown in the trace, since all rows fail at the same source line.
  const char* name;
  Accessor accessor;
  WORD id;
  // True for getters that sign-extend a 16-bit item; the expected value is then narrowed the same
  // way.
  bool signed16;
};

// One row for each getter that hands on a single item or flag without a mapping. A getter added
// without a row here is not compared with the engine. For the flag ids the engine's reading is
// itself expected to be the single bit, not the shared word.
const Plain kPlain[] = {
    {"ComIsPjlMode", ComIsPjlMode, 4616, false},
    {"ComGetLabelMarginMode", ComGetLabelMarginMode, 4620, false},
    {"ComGetFinisherKind", ComGetFinisherKind, 4646, false},
    {"ComIsOwnFileName", ComIsOwnFileName, 4621, false},
    {"ComGetOverwriteMode", ComGetOverwriteMode, 4623, false},
    {"ComGetSaveFileType", ComGetSaveFileType, 4624, false},
    {"ComGetModelCode", ComGetModelCode, 4625, false},
    {"ComGetOutputPaper", ComGetOutputPaper, 262, false},
    {"ComGetScalingMethod", ComGetScalingMethod, 333, false},
    {"ComGetPaperListMode", ComGetPaperListMode, 332, false},
    {"ComGetCopies", ComGetCopies, 12, true},
    {"ComGetFinishProgram", ComGetFinishProgram, 331, false},
    {"ComGetItem285", ComGetItem285, 285, true},
    {"ComGetItem356", ComGetItem356, 356, false},
    {"ComGetItem355", ComGetItem355, 355, false},
    {"ComGetItem458", ComGetItem458, 458, false},
    {"ComGetItem442", ComGetItem442, 442, false},
    {"ComGetItem443", ComGetItem443, 443, false},
    {"ComGetItem444", ComGetItem444, 444, false},
    {"ComGetItem459", ComGetItem459, 459, false},
    {"ComGetStampMode", ComGetStampMode, 454, false},
    {"ComGetStampId", ComGetStampId, 457, false},
    {"ComGetStampColour", ComGetStampColour, 455, false},
    {"ComGetStampDateForm", ComGetStampDateForm, 460, false},
    {"ComGetStampDelimiter", ComGetStampDelimiter, 481, false},
    {"ComGetStamp2Mode", ComGetStamp2Mode, 467, false},
    {"ComGetStamp2Id", ComGetStamp2Id, 468, false},
    {"ComGetStamp2Colour", ComGetStamp2Colour, 469, false},
    {"ComGetStamp2DateForm", ComGetStamp2DateForm, 471, false},
    {"ComGetStamp2Delimiter", ComGetStamp2Delimiter, 482, false},
    {"ComGetItem463", ComGetItem463, 463, false},
    {"ComGetMismatchMode", ComGetMismatchMode, 405, false},
    {"ComGetSecondOutput", ComGetSecondOutput, 477, true},
    {"ComIsItem1281", ComIsItem1281, 1281, false},
    {"ComIsItem1283", ComIsItem1283, 1283, false},
    {"ComIsLabelPart1", ComIsLabelPart1, 1299, false},
    {"ComIsLabelPart2", ComIsLabelPart2, 1300, false},
    {"ComIsLabelPart3", ComIsLabelPart3, 1301, false},
    {"ComIsItem1302", ComIsItem1302, 1302, false},
    {"ComIsPrintToFile", ComIsPrintToFile, 1303, false},
    {"ComIsLabelPart4", ComIsLabelPart4, 1304, false},
    {"ComIsPreviewMode", ComIsPreviewMode, 1307, false},
    {"ComIsTopUnderMargin", ComIsTopUnderMargin, 1309, false},
    {"ComIsImageOffset", ComIsImageOffset, 1310, false},
    {"ComIsItem1311", ComIsItem1311, 1311, false},
    {"ComIsFinishCorner", ComIsFinishCorner, 1319, false},
    {"ComIsFinishRotate", ComIsFinishRotate, 1320, false},
    {"ComIsItem1322", ComIsItem1322, 1322, false},
    {"ComIsPageFileMode", ComIsPageFileMode, 1326, false},
    {"ComIsItem1328", ComIsItem1328, 1328, false},
    {"ComIsStampLabel", ComIsStampLabel, 1339, false},
    {"ComIsColorSubMode", ComIsColorSubMode, 1340, false},
    {"ComIsItem1341", ComIsItem1341, 1341, false},
    {"ComIsPreviewSizeLimit", ComIsPreviewSizeLimit, 1342, false},
    {"ComIsDebugTuning", ComIsDebugTuning, 1343, false},
    {"ComIsStamp2Label", ComIsStamp2Label, 1344, false},
    {"ComIsWord2764Bit1", ComIsWord2764Bit1, 1346, false},
};

// The accessors with a derived value, checked against the same rule applied
// to the item engine's reading.
struct Derived {
  const char* name;
  // A std::function instead of the plain pointer type, so that a lambda can stand in for a getter
  // with several outputs.
  std::function<LONG(const RmPdev*)> accessor;
  // Repeats the getter's rule on engine readings, so a change to the rule must be made in both
  // places.
  std::function<LONG(TestPdev&)> fromEngine;
};

// Mirrors ComReadItemSigned16 for the engine's side of the comparison.
LONG EngineSigned(TestPdev& t, WORD id) {
  return static_cast<SHORT>(static_cast<WORD>(t.engine(id)));
}

std::vector<Derived> DerivedAccessors() {
  return {
      {"ComGetItems441_277_389_281",
       [](const RmPdev* p) {
         // Folds the four outputs into one LONG so that this getter fits the one-value signature.
         // The engine side must use the same shifts, and the signed reading for 277 and 281, or
         // the two sums differ on equal data.
         LONG a, b, c, d;
         ComGetItems441_277_389_281(p, &a, &b, &c, &d);
         return a ^ (b << 8) ^ (c << 16) ^ (d << 24);
       },
       [](TestPdev& t) {
         return static_cast<LONG>(t.engine(441)) ^ (EngineSigned(t, 277) << 8) ^
                (static_cast<LONG>(t.engine(389)) << 16) ^ (EngineSigned(t, 281) << 24);
       }},
      {"ComGetPaperLengthSetting", ComGetPaperLengthSetting,
       [](TestPdev& t) { return t.engine(1285) ? 0 : static_cast<LONG>(t.engine(373)); }},
      {"ComIsCollate", ComIsCollate, [](TestPdev& t) { return t.engine(18) != 0 ? 1 : 0; }},
      {"ComIsMarginSwap", ComIsMarginSwap,
       [](TestPdev& t) {
         // Item 437 is read once and tested against both excluded values, as the getter does.
         const auto b = t.engine(437);
         return t.engine(4616) != 0 && b != 0 && b != 4 ? 1 : 0;
       }},
      {"ComGetNupKind", ComGetNupKind,
       [](TestPdev& t) {
         const auto pages = t.engine(295);
         if (pages < 2) return 0;
         if (pages == 2) return 1;
         return t.engine(264) == 3 ? 2 : 3;
       }},
  };
}

// Compares all listed getters with the engine on whatever the given pdev holds. It changes nothing
// in the records, so callers can fill them in any way beforehand.
void ExpectAccessorsMatchEngine(TestPdev& t) {
  for (const Plain& a : kPlain) {
    SCOPED_TRACE(a.name);
    const ULONG_PTR raw = t.engine(a.id);
    // The engine answers in a pointer-sized integer. Going through WORD or DWORD first drops the
    // upper bits, so both sides are compared as the same 32-bit LONG.
    const LONG expected = a.signed16 ? static_cast<SHORT>(static_cast<WORD>(raw))
                                     : static_cast<LONG>(static_cast<DWORD>(raw));
    EXPECT_EQ(a.accessor(&t.pdev), expected);
  }
  for (const Derived& d : DerivedAccessors()) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(d.accessor(&t.pdev), d.fromEngine(t));
  }
  // Left without initial values because just the returned count is compared; which values are
  // chosen is tested separately above.
  DWORD values[9];
  int expectedCount = 0;
  // Each comparison adds 1 or 0, so this counts the set flags among 1330 to 1338.
  for (WORD n = 0; n < 9; ++n) expectedCount += t.engine(1330 + n) != 0;
  EXPECT_EQ(ComGetSelectedValues(&t.pdev, values, 9), expectedCount);
}

// Uses records built from the sample model files, so the getters meet realistic values and real
// texts.
TEST(ComSettingsTest, AccessorsReadWhatTheItemEngineReadsFromModelDefaults) {
  for (const char* model : pdev_test::kSampleModelFiles) {
    SCOPED_TRACE(model);
    auto t = MakeSamplePdev(model);
    // Stops before the dereference below if the model's pdev could not be made.
    ASSERT_NE(t, nullptr);
    ExpectAccessorsMatchEngine(*t);
    // Text accessors copy what the engine hands out.
    const struct {
      // Both record kinds are covered: the 46xx texts lie in the device block and item 299 in the
      // settings buffer.
      WORD id;
      int (*accessor)(const RmPdev*, WCHAR*, int);
    } texts[] = {{4609, ComGetItem4609Text}, {4638, ComGetItem4638Text}, {299, ComGetLabelText}};
    for (const auto& x : texts) {
      SCOPED_TRACE(x.id);
      // Larger than the texts compared, so a difference from the engine is not caused by cutting.
      WCHAR out[200] = {u'x'};
      EXPECT_EQ(x.accessor(&t->pdev, out, 200), 1);
      EXPECT_EQ(
          std::u16string(out),
          std::u16string(reinterpret_cast<const WCHAR*>(ItemGetInt(t->s(), t->d(), x.id, 6))));
    }
  }
}

// Random bytes reach what model defaults rarely do: values outside the known ranges, high bits set
// in 16-bit items and mixed flag words.
TEST(ComSettingsTest, AccessorsReadWhatTheItemEngineReadsFromRandomBuffers) {
  // The fixed seed gives the same buffers on each run, so a failing round can be repeated.
  std::mt19937 random(20240613);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    auto t = MakeEmptyPdev();
    // Filled through a byte pointer over the whole settings buffer, which covers the devmode and
    // the non-device block together.
    auto* settings = reinterpret_cast<BYTE*>(&t->pdev.settings);
    for (std::size_t i = 0; i < sizeof t->pdev.settings; ++i) settings[i] = random() & 0xFF;
    // The device block is a separate record and needs its own fill.
    for (BYTE& b : t->device.bytes) b = random() & 0xFF;
    ExpectAccessorsMatchEngine(*t);
  }
}

// Checks the two limits in ReadText separately: the field's size with a large buffer, and the
// buffer's size with a small one.
TEST(ComSettingsTest, TextsWithoutTerminatorAreCutInsideTheirField) {
  auto t = MakeEmptyPdev();
  std::memset(t->device.bytes, 0x41, sizeof t->device.bytes);  // no terminator anywhere
  // Far larger than the field, so just the field's end can stop the copy.
  WCHAR out[300];
  EXPECT_EQ(ComGetItem4609Text(&t->pdev, out, 300), 1);
  EXPECT_EQ(std::u16string(out).size(), 33u);  // the 66-byte field
  // Five places leave room for four characters and the terminator.
  WCHAR small[5];
  EXPECT_EQ(ComGetItem4638Text(&t->pdev, small, 5), 1);
  EXPECT_EQ(std::u16string(small).size(), 4u);
}

TEST(ComSettingsTest, MissingRecordsReadAsZero) {
  // A null pdev must answer 0 for a plain value and for a flag, which take different routes to the
  // same lookup.
  EXPECT_EQ(ComGetModelCode(nullptr), 0);
  EXPECT_EQ(ComIsPageFileMode(nullptr), 0);
  auto t = MakeEmptyPdev();
  // One item from each record is set first, so that the 0 expected below cannot come from an item
  // that was empty anyway.
  ASSERT_EQ(t->set(4625, 2817), kItemOk);
  ASSERT_EQ(t->set(262, 66), kItemOk);
  // Only the device block is taken away. Item 4625 lies in it and reads as 0 from here on, while
  // item 262 lies in the devmode and keeps its 66.
  t->pdev.deviceBlock = nullptr;
  EXPECT_EQ(ComGetModelCode(&t->pdev), 0);
  EXPECT_EQ(ComGetOutputPaper(&t->pdev), 66);
  WCHAR out[8] = {u'x'};
  EXPECT_EQ(ComGetItem4609Text(&t->pdev, out, 8), 0);
  // The x is gone: a failed text read still empties the buffer.
  EXPECT_EQ(out[0], 0);
  // Null output pointers are refused before anything is written through them.
  EXPECT_EQ(ComGetItems441_277_389_281(&t->pdev, nullptr, nullptr, nullptr, nullptr), 0);
}

// Runs the hold getters first with item 334 off and then on, and finally switches the source of
// the job name through item 335.
TEST(ComSettingsTest, HoldTextsNeedItem334) {
  auto t = MakeEmptyPdev();
  t->setDocumentName(u"A document name longer than twenty-four characters");
  ASSERT_EQ(t->setText(435, u"alt"), kItemOk);
  ASSERT_EQ(t->setText(461, u"holder"), kItemOk);
  ASSERT_EQ(t->setText(476, u"one"), kItemOk);
  ASSERT_EQ(t->setText(483, u"two"), kItemOk);
  // Exactly 24 characters, so the stored name must pass the limit whole.
  ASSERT_EQ(t->setText(347, u"stored name of the job!!"), kItemOk);
  WCHAR a[64], b[64], c[64];
  EXPECT_EQ(ComGetHoldUserName(&t->pdev, a, 64), 0);
  EXPECT_EQ(ComGetHoldTexts(&t->pdev, b, c, 64), 0);
  // The buffers had no initial content, so the empty texts show that they are cleared even when
  // the answer is 0.
  EXPECT_EQ(std::u16string(b) + std::u16string(c), u"");

  ASSERT_EQ(t->set(334, 1), kItemOk);
  EXPECT_EQ(ComGetHoldUserName(&t->pdev, a, 64), 1);
  // Items 435 and 461 hold different texts, which shows that the two user name getters are not
  // interchanged.
  EXPECT_EQ(std::u16string(a), u"holder");
  EXPECT_EQ(ComGetHoldUserNameAlt(&t->pdev, a, 64), 1);
  EXPECT_EQ(std::u16string(a), u"alt");
  ASSERT_EQ(t->set(335, 0), kItemOk);
  EXPECT_EQ(ComGetHoldTexts(&t->pdev, b, c, 64), 1);
  EXPECT_EQ(std::u16string(b), u"two");  // the coded key; the typed "one" is never read
  EXPECT_EQ(std::u16string(c), u"stored name of the job!!");
  // From here the document name is the source, and being longer than 24 characters it must be cut.
  ASSERT_EQ(t->set(335, 1), kItemOk);
  EXPECT_EQ(ComGetHoldTexts(&t->pdev, b, c, 64), 1);
  EXPECT_EQ(std::u16string(c), u"A document name longer t");  // 24 characters
}

// Pins the unusual contract of both label getters: the text arrives in the buffer although the
// answer is 0.
TEST(ComSettingsTest, StampLabelTextsCopyAndAnswerZero) {
  auto t = MakeEmptyPdev();
  ASSERT_EQ(t->setText(456, u"PAID"), kItemOk);
  ASSERT_EQ(t->setText(470, u"COPY"), kItemOk);
  WCHAR out[16];
  EXPECT_EQ(ComGetStampLabelText(&t->pdev, out, 16), 0);
  EXPECT_EQ(std::u16string(out), u"PAID");
  EXPECT_EQ(ComGetStamp2LabelText(&t->pdev, out, 16), 0);
  EXPECT_EQ(std::u16string(out), u"COPY");
}

// Walks one pdev through the states in turn, so each step builds on the items set before it and
// the order of the steps matters.
TEST(ComSettingsTest, UserDetailTextsFollowTheSelectedSet) {
  auto t = MakeEmptyPdev();
  const struct {
    WORD id;
    const char16_t* text;
  } texts[] = {{4649, u"stored0"}, {4650, u"stored1"}, {4651, u"a0"}, {4652, u"b0"},
               {4654, u"c0"},      {4636, u"a1"},      {4653, u"b1"}, {4655, u"c1"}};
  // Both sets are filled with different texts, so a result shows which set, and which item of it,
  // was read.
  for (const auto& x : texts) ASSERT_EQ(t->setText(x.id, x.text), kItemOk);
  WCHAR t1[300], t2[300], t3[300], t4[300];
  // Joins the four texts with bars so that an empty one stays visible by position: "|a1|b1|c1"
  // means that just the first is empty.
  auto all = [&] { return std::u16string(t1) + u"|" + t2 + u"|" + t3 + u"|" + t4; };
  EXPECT_EQ(ComGetUserDetailTexts(&t->pdev, t1, t2, t3, t4, 300), 0);  // item 4644 off
  EXPECT_EQ(all(), u"|||");
  ASSERT_EQ(t->set(4644, 1), kItemOk);
  // Kind 7 asks for the stored first text, which is item 4649 while item 4645 is off.
  ASSERT_EQ(t->set(4647, 7), kItemOk);
  EXPECT_EQ(ComGetUserDetailTexts(&t->pdev, t1, t2, t3, t4, 300), 1);
  EXPECT_EQ(all(), u"stored0|a0|b0|c0");
  // Switches to the other set, whose kind is item 4648 and no longer 4647.
  ASSERT_EQ(t->set(4645, 1), kItemOk);
  // Kind 3 is neither the user name nor the stored text, so the first text stays empty although
  // item 4650 holds one.
  ASSERT_EQ(t->set(4648, 3), kItemOk);
  EXPECT_EQ(ComGetUserDetailTexts(&t->pdev, t1, t2, t3, t4, 300), 1);
  EXPECT_EQ(all(), u"|a1|b1|c1");
  ASSERT_EQ(t->set(4648, 0), kItemOk);
  EXPECT_EQ(ComGetUserDetailTexts(&t->pdev, t1, t2, t3, t4, 300), 1);
  // The user name depends on where the test runs, so the test asks just for a text that is not
  // empty.
  EXPECT_NE(std::u16string(t1), u"");  // the job's user name
  // One missing buffer is enough to refuse the call, even with valid settings.
  EXPECT_EQ(ComGetUserDetailTexts(&t->pdev, t1, nullptr, t3, t4, 300), 0);
  // A refresh from printer data without a printer fails.
  ASSERT_EQ(t->set(4657, 1), kItemOk);
  // Item 4645 is still on, so item 4657 and not 4656 asks for the refresh.
  EXPECT_EQ(ComGetUserDetailTexts(&t->pdev, t1, t2, t3, t4, 300), -1);
  // The texts of the earlier successful call must be gone, so a failed refresh cannot be mistaken
  // for old data.
  EXPECT_EQ(all(), u"|||");
}

TEST(ComSettingsTest, ConvertersUseTheAnsiCodePage) {
  // The bytes expected below hold for code page 932 alone, so it is set explicitly instead of
  // relying on the machine.
  platform::set_ansi_code_page(932);
  char ansi[16];
  EXPECT_EQ(ComToAnsi(u"a\u3042", ansi, 16), 1);
  // The second character takes two bytes, 82 and A0, so two characters become three bytes plus the
  // terminator.
  EXPECT_EQ(std::string(ansi), "a\x82\xa0");
  // Three bytes cannot hold six characters and a terminator, and the call must report this instead
  // of handing back a cut text as a success.
  EXPECT_EQ(ComToAnsi(u"abcdef", ansi, 3), 0);
  WCHAR wide[16];
  EXPECT_EQ(ComToWide(wide, "a\x82\xa0", 16), 1);
  EXPECT_EQ(std::u16string(wide), u"a\u3042");
  // The same limit in the other direction, where the size counts characters.
  EXPECT_EQ(ComToWide(wide, "abcdef", 3), 0);
  EXPECT_EQ(ComToWide(nullptr, "a", 3), 0);
}

}  // namespace

namespace {

// Covers the refresh path when it succeeds, using a test printer that has a stored device block.
TEST(ComSettingsTest, UserDetailsRefreshFromThePrintersStoredBlock) {
  // Declared before the pdev that borrows its handle, so it is still alive when the getter uses
  // it.
  settings_test::TestPrinter printer;
  auto t = MakeEmptyPdev();
  t->pdev.printer = printer.handle();
  ASSERT_EQ(t->set(4644, 1), kItemOk);
  // Item 4645 is left off, so item 4656 is the one that asks for the refresh.
  ASSERT_EQ(t->set(4656, 1), kItemOk);
  // Stored in the job's own block to prove that the refresh reads from the printer's block
  // instead.
  ASSERT_EQ(t->setText(4652, u"not taken"), kItemOk);
  // The second and third texts begin with an x, so that finding the second one empty proves it was
  // cleared.
  WCHAR t1[300], t2[300] = {u'x'}, t3[300] = {u'x'}, t4[300];
  EXPECT_EQ(ComGetUserDetailTexts(&t->pdev, t1, t2, t3, t4, 300), 1);
  EXPECT_EQ(std::u16string(t2), u"");  // the second text stays empty
  // The content of the printer's block is not fixed here; the check is that the job's own text was
  // not used.
  EXPECT_NE(std::u16string(t3), u"not taken");
}

}  // namespace

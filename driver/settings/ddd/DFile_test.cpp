/*
 * Checks reading of driver data files against small sources that DddTestPair compiles into a model
 * and a common file in memory. The first fixture reads records back and compares them with the
 * source text; the same bytes, cut short or overwritten, then show that bad input ends in codes
 * and leaves no PsMem block behind. A second fixture appends stored texts to a compiled file and
 * writes resource modules into a temporary folder to check decoding. The last one loads files from
 * disk and counts disk reads and live images. Those counters, the module path and the file clock
 * are process-wide, so tests compare differences and put the settings back when they end.
 */
#include "driver/settings/ddd/DFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/LibPath.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"
#include "driver/settings/base/testing/SettledFile.h"
#include "driver/settings/ddd/testing/DddTestFiles.h"
#include "driver/settings/ddd/testing/DddWalk.h"

namespace {

// One source that holds every record kind, split over a model and a common
// file.
const std::string kModel = std::string(kDddTestHeader) + R"(
common-file "TESTCM.DDD"
field 4 u16 99
field 36 text "Test.krs" "Other.krs"
field 37 u32 7 8
table flags type=flag size=1 values=0,5,1
table words type=i32m size=4 values=1,70000
table narrow type=i32m size=2 values=1
flag-item 4097 "Flag" type=flag default=1 extra=1
  value "Off" flag:0 extra=1
  value "On" flag:1 rules1=r1 rules2=r2
item 8 "Paper" type=i16 default=2 range=40 rules1=r1 rules2=r2 extra=1
  value "A4" i16:9 link=10:9 range=40 rules1=r1 rules2=r2 extra=1
  value "Letter" i16:1 link=10:1
  value "Named" text:"plain"
  value "Float" float:1.5
  value "Empty" u16:none
  value "Ref" table:flags
rule r1 pass=1 mode=0x203 message="first"
  when 8 == i16:9
  if 16 != i16:1 and
  if 4097 == flag:1 or
  if 13 >= table:flags end
  set 16 i16:1
  set 4097 flag:0
rule r2 pass=2 mode=4
  when 8 any any
picture-header words=3,4 data=1
  if 4097 == flag:1 end
preset 1 "Draft"
  setting 8 i16:9
  setting 19 text:"A4"
)";

// Papers and sources name their sizes by key, and the reader puts the dimensions into the record.
// Paper 9 has size=1 and so reads back as 2100 by 2970, margin=60 gives it the four numbers 42 to
// 45, and range=40 its smallest and largest size. Changing a size line here therefore changes what
// the paper and source tests must expect.
const std::string kCommon = R"(
identification "common"
version "Version:1.2.255"
model-name "Common"
size 1 2100 2970
size 2 2159 2794 2159 2794
size 40 900 1480 2970 4200
size 60 42 43 44 45
paper 9 "A4" size=1 range=40 margin=60 code=9 word=5 byte1=6 byte2=7
paper 1 "Letter" size=2 range=40 margin=60 code=1 fourth=40
source 7 "Auto" size=40 word=3 papers=9,1,262 list2=4 byte=2
source2 1 "Face-down" size=1
font 1 "Sans" "Sans Regular" subst="Arial","Helvetica" names2="X" attributes=0A0B0C word=9
picture 1 format=2 words=16,8 bitmap=16,8
extra 1 010203
kind15 1 word=4 text1="one" text2="two"
  if 8 == i16:9 end
kind16 1 bytes=5,6 block=0708
  if 8 != i16:1 end
kind19 1 "Heavy" byte=2
)";

// Gives each test a freshly compiled pair, so a test may move read positions without disturbing
// the next one. The expected numbers in the tests are those of kModel and kCommon.
class DFileTest : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test reads from a pair that
  // did not compile.
  void SetUp() override { ASSERT_TRUE(files_.Compile(kModel, kCommon)); }
  DddTestPair files_;
};

// Compares a full read of item 8 with a short one. The short read still gives the name and the
// range key, but leaves the value list empty with a null array and the extra key 0, though the
// source sets both.
TEST_F(DFileTest, ItemRecordFullAndShort) {
  auto* item = files_.Read<DddItemRecord>(kDddItem, 8);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->head.key, 8);
  EXPECT_EQ(item->head.kind, kDddItem);
  EXPECT_EQ(item->head.file, kDddModelFile);
  EXPECT_EQ(Wide(item->name), u"Paper");
  EXPECT_EQ(item->name.bytes, 12);  // five characters and the terminator
  EXPECT_EQ(item->valueType, kDddI16);
  EXPECT_EQ(item->defaultEntry, 2);
  EXPECT_EQ(item->rangeKey, 40);
  ASSERT_EQ(item->values.count, 6);
  // Entry keys are ordinals, counted after the flag item's entries of the
  // other kind: kind 14 starts at 1 again.
  for (WORD i = 0; i < 6; ++i) EXPECT_EQ(item->values.items[i], i + 1);
  // Rule lists hold rule keys, not the rules: rules1=r1 becomes the single key 1, which the rule
  // test reads as a record of kind kDddRule1.
  ASSERT_EQ(item->firstRules.count, 1);
  EXPECT_EQ(item->firstRules.items[0], 1);
  ASSERT_EQ(item->secondRules.count, 1);
  EXPECT_EQ(item->extraKey, 1);
  DddTestPair::Free(item);

  auto* shortItem = files_.Read<DddItemRecord>(kDddItem, 8, FALSE);
  ASSERT_NE(shortItem, nullptr);
  EXPECT_EQ(Wide(shortItem->name), u"Paper");
  EXPECT_EQ(shortItem->rangeKey, 40);
  EXPECT_EQ(shortItem->values.count, 0);
  EXPECT_EQ(shortItem->values.items, nullptr);
  EXPECT_EQ(shortItem->extraKey, 0);
  DddTestPair::Free(shortItem);
}

// Reads the six values of item 8 one at a time, by the item's key and a 1-based entry number. The
// record that comes back is of the entry kind, although the lookup asks for the item kind.
TEST_F(DFileTest, ValueEntriesByItemAndEntryNumber) {
  struct Case {
    WORD entry;
    const char16_t* name;
    WORD type;
    WORD heldSize;
  };
  // Held sizes are those in memory. The text "plain" takes 12 bytes, five characters and a
  // terminator of two bytes each; a table reference holds only the 2-byte key of its table, and a
  // value of none holds 0 bytes but keeps its type.
  const Case cases[] = {
      {1, u"A4", kDddI16, 2},      {2, u"Letter", kDddI16, 2}, {3, u"Named", kDddText, 12},
      {4, u"Float", kDddFloat, 4}, {5, u"Empty", kDddU16, 0},  {6, u"Ref", kDddTableRef, 2},
  };
  for (const Case& c : cases) {
    for (BOOL full : {TRUE, FALSE}) {
      SCOPED_TRACE(testing::Message() << c.entry << (full ? " full" : " short"));
      int code = -1;
      auto* e = files_.Read<DddValueEntry>(kDddItem, 8, full, c.entry, &code);
      ASSERT_EQ(code, kDddOk);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->head.kind, kDddEntry);
      EXPECT_EQ(e->head.key, c.entry);
      EXPECT_EQ(Wide(e->name), c.name);
      EXPECT_EQ(e->value.type, c.type);
      EXPECT_EQ(e->value.heldSize, c.heldSize);
      // A value without data has count 0, not 1 with an empty block, so entry 5 (u16:none) is the
      // one case here that expects 0.
      EXPECT_EQ(e->value.count, c.heldSize != 0 ? 1 : 0);
      // Only the first entry has all the optional parts in the source. Its link and extra key come
      // with both kinds of read, while the range key and the two rule lists are filled by the full
      // read alone and stay 0 in the short one.
      if (c.entry == 1) {
        EXPECT_EQ(e->linkedKind, 10);
        EXPECT_EQ(e->linkedKey, 9);
        EXPECT_EQ(e->extraKey, 1);
        EXPECT_EQ(*static_cast<std::int16_t*>(e->value.data), 9);
        EXPECT_EQ(e->rangeKey, full ? 40 : 0);
        EXPECT_EQ(e->firstRules.count, full ? 1 : 0);
        EXPECT_EQ(e->secondRules.count, full ? 1 : 0);
      }
      if (c.entry == 3) {
        EXPECT_EQ(std::u16string(static_cast<WCHAR*>(e->value.data)), u"plain");
      }
      if (c.entry == 4) {
        float f = 0;
        // The data block is untyped; copying its four bytes into a float reads the value without a
        // cast to a float pointer.
        std::memcpy(&f, e->value.data, 4);
        EXPECT_EQ(f, 1.5f);
      }
      DddTestPair::Free(e);
    }
  }
  // Item 8 has six entries, so 7 is the first number past the end. It must give the not-found code
  // and no record, rather than run on into the entries of something else.
  int code = -1;
  EXPECT_EQ(files_.Read<DddValueEntry>(kDddItem, 8, TRUE, 7, &code), nullptr);
  EXPECT_EQ(code, kDddNotFound);
}

TEST_F(DFileTest, FlagItemAndItsEntries) {
  auto* flag = files_.Read<DddItemRecord>(kDddFlagItem, 4097);
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->valueType, kDddFlag);
  ASSERT_EQ(flag->values.count, 2);
  DddTestPair::Free(flag);
  // Entry numbers count within their own item: 2 is "On" because it is the second value line of
  // item 4097. Entries of a flag item have a kind of their own, which is why the expected kind
  // differs from the one in the value test.
  auto* on = files_.Read<DddValueEntry>(kDddFlagItem, 4097, TRUE, 2);
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->head.kind, kDddFlagEntry);
  EXPECT_EQ(on->value.heldSize, 4);  // flags are held as 32-bit 0 or 1
  EXPECT_EQ(*static_cast<DWORD*>(on->value.data), 1u);
  DddTestPair::Free(on);
}

// Rule r1 carries each part a rule can have in these sources, and r2 has only a trigger. Together
// they check that present parts keep their order and that absent lists read as empty.
TEST_F(DFileTest, RuleRecordsKeepTriggerConditionsAndActions) {
  auto* rule = files_.Read<DddRuleRecord>(kDddRule1, 1);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->trigger.item, 8);
  EXPECT_EQ(rule->trigger.op, 1);
  EXPECT_EQ(*static_cast<std::int16_t*>(rule->trigger.value.data), 9);
  EXPECT_EQ(rule->mode, 0x203);
  EXPECT_EQ(Wide(rule->message), u"first");
  ASSERT_EQ(rule->conditions.count, 3);
  // The three arrays follow the if lines of r1 in order. The words and, or, end are stored as
  // connectors 1, 2, 3, and the comparisons !=, ==, >= as operators 2, 1, 6. The end connector
  // belongs to the last condition.
  const BYTE connectors[] = {1, 2, 3};
  const BYTE ops[] = {2, 1, 6};
  const WORD items[] = {16, 4097, 13};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rule->conditions.items[i].connector, connectors[i]);
    EXPECT_EQ(rule->conditions.items[i].condition.op, ops[i]);
    EXPECT_EQ(rule->conditions.items[i].condition.item, items[i]);
  }
  // A rule keeps the reference to the table, not the table's values; replacing it is a separate
  // step, DFileResolveValueTableRef.
  EXPECT_EQ(rule->conditions.items[2].condition.value.type, kDddTableRef);
  ASSERT_EQ(rule->actions.count, 2);
  EXPECT_EQ(rule->actions.items[0].item, 16);
  EXPECT_EQ(rule->actions.items[1].item, 4097);
  DddTestPair::Free(rule);

  // Rules r1 and r2 are of different kinds because of their pass numbers, so each is key 1 within
  // its own kind.
  auto* second = files_.Read<DddRuleRecord>(kDddRule2, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->trigger.value.data, nullptr);  // matches any value
  EXPECT_EQ(second->trigger.value.count, 0);
  EXPECT_EQ(second->conditions.count, 0);
  DddTestPair::Free(second);
}

// The records read here are stored in the common file but found through the model file's index;
// head.file tells which file a record came from. Size keys must arrive as dimensions: range=40
// turns into a smallest size of 900 by 1480 and a largest of 2970 by 4200.
TEST_F(DFileTest, CommonFileRecordsThroughTheModelIndex) {
  auto* paper = files_.Read<DddPaperRecord>(kDddPaper, 9);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->head.file, kDddCommonFile);
  EXPECT_EQ(Wide(paper->name), u"A4");
  EXPECT_EQ(paper->size.a, 2100);
  EXPECT_EQ(paper->size.b, 2970);
  // Size 1 gives only two numbers in the source, yet the second pair is expected to be filled as
  // well, with the same width as the first.
  EXPECT_EQ(paper->size2.a, 2100);
  EXPECT_EQ(paper->leftTop.a, 42);
  EXPECT_EQ(paper->leftTop.b, 43);
  EXPECT_EQ(paper->rightBottom.a, 44);
  EXPECT_EQ(paper->rightBottom.b, 45);
  EXPECT_EQ(paper->minSize.a, 900);
  EXPECT_EQ(paper->maxSize.b, 4200);
  EXPECT_EQ(paper->paperCode, 9);
  EXPECT_EQ(paper->word, 5);
  EXPECT_EQ(paper->byte1, 6);
  EXPECT_EQ(paper->byte2, 7);
  EXPECT_EQ(paper->fourth1.a, 0);  // no fourth key
  DddTestPair::Free(paper);
  // Letter differs from A4 in having fourth=40, so its fourth pairs are those of size 40, where
  // A4's stay 0.
  auto* letter = files_.Read<DddPaperRecord>(kDddPaper, 1);
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(letter->fourth1.a, 900);
  EXPECT_EQ(letter->fourth2.b, 4200);
  DddTestPair::Free(letter);

  auto* source = files_.Read<DddSourceRecord>(kDddSource, 7);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(Wide(source->name), u"Auto");
  EXPECT_EQ(source->first.a, 900);
  EXPECT_EQ(source->second.b, 4200);
  EXPECT_EQ(source->word, 3);
  ASSERT_EQ(source->firstList.count, 3);
  // The key 262 does not fit in one byte, so this element also shows that list elements are read
  // as whole 16-bit words.
  EXPECT_EQ(source->firstList.items[2], 262);
  ASSERT_EQ(source->secondList.count, 1);
  EXPECT_EQ(source->byte, 2);
  DddTestPair::Free(source);
  // The second source kind uses the same record type. Its size=1 gives 2100 as the first number.
  auto* bin = files_.Read<DddSourceRecord>(kDddSource2, 1);
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(bin->first.a, 2100);
  DddTestPair::Free(bin);
}

// Both name lists are read in either form; only the attribute bytes are left out of a short read,
// and their count is then 0.
TEST_F(DFileTest, FontRecordFullAndShort) {
  for (BOOL full : {TRUE, FALSE}) {
    SCOPED_TRACE(full);
    auto* font = files_.Read<DddFontRecord>(kDddFont, 1, full);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Wide(font->name), u"Sans");
    EXPECT_EQ(Wide(font->name2), u"Sans Regular");
    ASSERT_EQ(font->names1.count, 2);
    EXPECT_EQ(Wide(font->names1.items[0]), u"Arial");
    EXPECT_EQ(Wide(font->names1.items[1]), u"Helvetica");
    ASSERT_EQ(font->names2.count, 1);
    EXPECT_EQ(font->attributeBytes, full ? 3u : 0u);
    if (full) {
      EXPECT_EQ(font->attributes[2], 0x0C);
    }
    EXPECT_EQ(font->word, 9);
    DddTestPair::Free(font);
  }
}

// The full read must give the bitmap without its 14-byte file header: 40 + 8 + 32 = 80 bytes that
// begin with the info header. Were the file header still there, the first byte would be the letter
// B and not 40.
TEST_F(DFileTest, PictureDataDropsTheBitmapFileHeader) {
  auto* picture = files_.Read<DddPictureData>(kDddPictureData, 1);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->word1, 16);
  EXPECT_EQ(picture->word2, 8);
  // 40-byte info header, two palette entries, 8 rows of 4 bytes.
  ASSERT_EQ(picture->bitmapBytes, 40u + 8u + 32u);
  EXPECT_EQ(picture->bitmap[0], 40);  // starts with the info header size
  DddTestPair::Free(picture);
  // A short read still gives the two words but no bitmap block, so callers must test the pointer
  // before they use it.
  auto* brief = files_.Read<DddPictureData>(kDddPictureData, 1, FALSE);
  ASSERT_NE(brief, nullptr);
  EXPECT_EQ(brief->word1, 16);
  EXPECT_EQ(brief->bitmap, nullptr);
  DddTestPair::Free(brief);
}

// Takes one record of each remaining small kind. Hex text in the source stands for raw bytes, so
// 010203 is a block of three bytes and the third is 3.
TEST_F(DFileTest, SmallRecordKinds) {
  auto* header = files_.Read<DddPictureHeader>(kDddPictureHeader, 1);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->word1, 3);
  EXPECT_EQ(header->word2, 4);
  EXPECT_EQ(header->dataKey, 1);
  EXPECT_EQ(header->conditions.count, 1);
  DddTestPair::Free(header);

  auto* extra = files_.Read<DddBlobRecord>(kDddExtra, 1);
  ASSERT_NE(extra, nullptr);
  ASSERT_EQ(extra->blob.count, 3);
  EXPECT_EQ(extra->blob.bytes[2], 3);
  DddTestPair::Free(extra);

  auto* k15 = files_.Read<DddKind15Record>(kDddKind15, 1);
  ASSERT_NE(k15, nullptr);
  EXPECT_EQ(k15->word, 4);
  EXPECT_EQ(k15->conditions.count, 1);
  EXPECT_EQ(Wide(k15->text1), u"one");
  EXPECT_EQ(Wide(k15->text2), u"two");
  DddTestPair::Free(k15);

  auto* k16 = files_.Read<DddKind16Record>(kDddKind16, 1);
  ASSERT_NE(k16, nullptr);
  EXPECT_EQ(k16->byte1, 5);
  EXPECT_EQ(k16->byte2, 6);
  ASSERT_EQ(k16->block.count, 2);
  EXPECT_EQ(k16->block.bytes[1], 8);
  DddTestPair::Free(k16);

  auto* k19 = files_.Read<DddKind19Record>(kDddKind19, 1);
  ASSERT_NE(k19, nullptr);
  EXPECT_EQ(Wide(k19->name), u"Heavy");
  EXPECT_EQ(k19->byte, 2);
  DddTestPair::Free(k19);

  // Size 60 gives four different numbers, 42 to 45, so a swap within or between its two pairs
  // would show.
  auto* size = files_.Read<DddSizeRecord>(kDddSize, 60);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->first.a, 42);
  EXPECT_EQ(size->second.b, 45);
  DddTestPair::Free(size);

  // Settings keep the order of the source lines, and each holds its own typed value: the first is
  // a number, the second a text.
  auto* preset = files_.Read<DddPresetRecord>(kDddPreset, 1);
  ASSERT_NE(preset, nullptr);
  EXPECT_EQ(Wide(preset->name), u"Draft");
  ASSERT_EQ(preset->count, 2);
  EXPECT_EQ(preset->settings[0].itemId, 8);
  EXPECT_EQ(preset->settings[1].value.type, kDddText);
  EXPECT_EQ(std::u16string(static_cast<WCHAR*>(preset->settings[1].value.data)), u"A4");
  DddTestPair::Free(preset);
}

// A table can be read as a record, which keeps the elements as stored, or resolved into a value,
// which converts them. The stored 5 in the flag table shows the difference: it stays 5 in the
// record and becomes 1 in the value.
TEST_F(DFileTest, ValueTablesFullShortAndResolved) {
  auto* table = files_.Read<DddValueTable>(kDddValueTable, 1);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->valueType, kDddFlag);
  EXPECT_EQ(table->elementSize, 1);
  ASSERT_EQ(table->count, 3);
  EXPECT_EQ(table->elements[1], 5);
  DddTestPair::Free(table);
  auto* brief = files_.Read<DddValueTable>(kDddValueTable, 1, FALSE);
  ASSERT_NE(brief, nullptr);
  EXPECT_EQ(brief->elements, nullptr);
  DddTestPair::Free(brief);

  struct Case {
    WORD ordinal;
    int code;
    WORD type, heldSize, count;
    std::vector<DWORD> values;
  };
  // Tables are named by their order in the source: flags is 1, words is 2, narrow is 3. There is
  // no fourth, so 4 is not found. The number 70000 needs more than 16 bits and would come back
  // changed if its elements were cut to words.
  const Case cases[] = {
      {1, kDddOk, kDddFlag, 4, 3, {0, 1, 1}},  // stored bytes become 32-bit flags
      {2, kDddOk, kDddI32Member, 4, 2, {1, 70000}},
      {3, kDddError, 0, 0, 0, {}},  // a 32-bit member table of 2-byte elements
      {4, kDddNotFound, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ordinal);
    // Builds the reference by hand as a rule or entry would hold it: one 2-byte key in a block of
    // its own. Success puts the table's values in its place, so DddFreeValue at the end of the
    // loop frees whatever the value holds by then, also after a failure.
    DddValue value{kDddTableRef, 2, PSMEM_ALLOC(2), 1};
    std::memcpy(value.data, &c.ordinal, 2);
    EXPECT_EQ(DFileResolveValueTableRef(&files_.model, &value), c.code);
    if (c.code == kDddOk) {
      EXPECT_EQ(value.type, c.type);
      EXPECT_EQ(value.heldSize, c.heldSize);
      ASSERT_EQ(value.count, c.count);
      for (WORD i = 0; i < c.count; ++i) {
        EXPECT_EQ(static_cast<DWORD*>(value.data)[i], c.values[i]) << i;
      }
    }
    DddFreeValue(&value);
  }
  DddValue plain{kDddI16, 0, nullptr, 0};
  EXPECT_EQ(DFileResolveValueTableRef(&files_.model, &plain), kDddOk);  // nothing to do
}

// Separates the two failing codes. A request that makes no sense, such as key 0, ordinal 0 or an
// entry number on a paper, is an error; a sensible request for something absent is not found.
TEST_F(DFileTest, LookupsThatFail) {
  int code = -1;
  EXPECT_EQ(files_.Read<DddItemRecord>(kDddItem, 0, TRUE, 0, &code), nullptr);
  EXPECT_EQ(code, kDddError);  // key 0
  EXPECT_EQ(files_.Read<DddItemRecord>(kDddItem, 999, TRUE, 0, &code), nullptr);
  EXPECT_EQ(code, kDddNotFound);
  EXPECT_EQ(files_.Read<DddItemRecord>(kDddPaper, 9, TRUE, 1, &code), nullptr);
  EXPECT_EQ(code, kDddError);  // entry numbers only for item records
  DddRecord* record = nullptr;
  // Kind 2 cannot be read as a record, and that must come back as a code, not as a record of some
  // other type.
  EXPECT_EQ(DFileReadRecordByKind(TRUE, &files_.model, &files_.model, &files_.common, 2, &record),
            kDddError);
  EXPECT_EQ(DFileSeekKindIndex(&files_.model, kDddHead), kDddNotFound);
  EXPECT_EQ(DFileFindByOrdinal(&files_.model, kDddItem, 0), kDddError);
  // The flag item is not counted here: it has a kind and an index of its own, which leaves item 8
  // alone.
  EXPECT_EQ(DFileRecordCount(&files_.model, kDddItem), 1);
  EXPECT_EQ(DFileRecordCount(&files_.model, kDddPaper), 2);  // listed for the common file
  // The common source declares no items, and a kind without entries counts as 0 instead of
  // reporting a failure.
  EXPECT_EQ(DFileRecordCount(&files_.common, kDddItem), 0);
}

// Finding a field leaves the read position at its data, so the reads that follow depend on the
// find just before them. Putting another seek between the two would read other bytes.
TEST_F(DFileTest, HeaderFields) {
  const DddHeaderFieldShape* row = nullptr;
  ASSERT_EQ(DFileFindHeaderField(&files_.model, 4, &row), kDddOk);
  WORD copies = 0;
  ASSERT_EQ(DFileReadWord(&files_.model, &copies), kDddOk);
  EXPECT_EQ(copies, 99);
  ASSERT_EQ(DFileFindHeaderField(&files_.model, 37, &row), kDddOk);
  WORD count = 0;
  // The count is read at the position the find left and in the shape the row describes. Field 37
  // lists 7 and 8, hence 2.
  ASSERT_EQ(DFileReadFieldCount(&files_.model, row, &count), kDddOk);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DFileFindHeaderField(&files_.model, 38, &row), kDddNotFound);
  DddWideText text{};
  // Text elements are counted from 0, so with two module names index 1 is the last one and index
  // 2, tried below, is not found.
  ASSERT_EQ(DFileReadHeaderText(&files_.model, 36, 1, &text), kDddOk);
  EXPECT_EQ(Wide(text), u"Other.krs");
  // The text owns its block, so it is freed before the same variable is handed to the next read.
  DddFreeText(&text);
  EXPECT_EQ(DFileReadHeaderText(&files_.model, 36, 2, &text), kDddNotFound);
  EXPECT_EQ(DFileReadHeaderText(&files_.model, 4, 0, &text), kDddError);  // not a text field
}

// ------------------------------------------------------------ stored texts

class DFileTextTest : public testing::Test {
 protected:
  // The process id in the folder name keeps test processes that run at the same time apart. The
  // driver path only has to lie in this folder, as no driver.so is created; the resource modules
  // that field 36 names without a folder are found next to it.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("dfile_text_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    const std::u16string module = (folder_ / "driver.so").u16string();
    LibInitModule(nullptr, module.c_str());
  }
  // The module path is set for the whole process, so it is taken back here, before the folder it
  // points into is removed.
  void TearDown() override {
    LibResetModule();
    std::filesystem::remove_all(folder_);
  }

  // A resource file of strings {id, text}.
  void WriteResources(const char* name, std::vector<std::pair<std::uint32_t, std::u16string>> s) {
    std::vector<std::uint8_t> b = {'K', 'R', 'E', 'S', 1, 0, 0, 0};
    // Appends the low n bytes of a number, lowest byte first: put(0x0102, 2) adds 02 and then 01.
    auto put = [&b](std::uint64_t v, int n) {
      for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(s.size(), 4);
    // The texts start right behind the entry table, so this sum must agree with the bytes really
    // written: 12 for the header (8 above and a 4-byte count) and 16 for each entry. If
    // kResHeaderSize or kResEntrySize changes, the writes here must change too.
    std::size_t offset = kResHeaderSize + s.size() * kResEntrySize;
    for (const auto& [id, text] : s) {
      put(kResString, 2);
      put(0, 2);
      put(id, 4);
      put(offset, 4);
      // Lengths are in bytes and without a terminator. "Five" is 8 bytes long, so the next text
      // starts 8 bytes further on.
      put(text.size() * 2, 4);
      offset += text.size() * 2;
    }
    // The texts must follow in the order of the entries, because the offsets above were added up
    // in that order.
    for (const auto& [id, text] : s) {
      for (char16_t c : text) put(c, 2);
    }
    std::ofstream out(folder_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }

  // Decodes stored bytes placed in a file whose field 36 names the modules.
  std::u16string Decode(const std::vector<std::uint8_t>& stored, bool inCommon = false) {
    // Compiles first only to get valid bytes with a field 36; the pair is then loaded again from
    // those bytes with the stored text added.
    DddTestPair files;
    const std::string model = std::string(kDddTestHeader) +
                              "common-file \"C.DDD\"\nfield 36 text \"One.krs\" \"Two.krs\"\n";
    const std::string common = "field 36 text \"Common1.krs\" \"Common2.krs\"\n";
    EXPECT_TRUE(files.Compile(model, common));
    // Refers to a member of the pair and not to its bytes, so it still names the right file after
    // the second load.
    DddFile& file = inCommon ? files.common : files.model;
    // Append the stored text after the end of the file and read it there.
    std::vector<std::uint8_t> bytes = inCommon ? files.commonBytes : files.modelBytes;
    const std::size_t at = bytes.size();
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    if (inCommon) {
      EXPECT_TRUE(files.Load(files.modelBytes, bytes));
    } else {
      EXPECT_TRUE(files.Load(bytes, files.commonBytes));
    }
    // Set after the load, to the old end of the file, where the stored text begins. The text is
    // read straight from this position, so no record has to refer to it.
    file.position = static_cast<DWORD>(at);
    DddWideText text{};
    const int code = DFileReadText(&file, static_cast<WORD>(stored.size()), &text);
    EXPECT_EQ(code, kDddOk);
    std::u16string result = code == kDddOk ? Wide(text) : u"<failed>";
    // An empty text may have no block at all, so the byte count is checked only when there is one.
    // It includes the terminator: "Five" gives (4 + 1) * 2 = 10.
    if (code == kDddOk && text.text != nullptr) {
      EXPECT_EQ(text.bytes, (result.size() + 1) * 2);
    }
    DddFreeText(&text);
    return result;
  }

  // The terminator is scrambled like the other bytes, so the end of a stored text is
  // DddScrambleByte(0) and not simply a 0 byte.
  static std::vector<std::uint8_t> Scrambled(const std::string& s) {
    std::vector<std::uint8_t> out;
    for (char c : s) out.push_back(DddScrambleByte(static_cast<std::uint8_t>(c)));
    out.push_back(DddScrambleByte(0));
    return out;
  }

  // Builds a reference: the scrambled fallback with its terminator, then the module number and the
  // string id as unscrambled words, low byte first, and a closing 0. With "Letter", 1 and 5 that
  // is 7 + 5 = 12 bytes. Modules are counted from 1 in the order of field 36.
  static std::vector<std::uint8_t> Reference(const std::string& fallback, WORD module, WORD id) {
    std::vector<std::uint8_t> out = Scrambled(fallback);
    out.insert(out.end(),
               {static_cast<std::uint8_t>(module), static_cast<std::uint8_t>(module >> 8),
                static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 0});
    return out;
  }

  std::filesystem::path folder_;
};

TEST_F(DFileTextTest, ScrambledTextsAndFallbacks) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> stored;
    std::u16string expected;
  };
  const std::uint8_t z = DddScrambleByte(0);
  // This test writes no resource file, so no module can load and each reference falls back to its
  // own text. The shortest reference is 6 bytes, a lone terminator and the five bytes behind it,
  // which is why the 5-byte case must be read as plain scrambled text although it also ends in 0.
  const Case cases[] = {
      {"empty text", Scrambled(""), u""},
      {"plain", Scrambled("Tray 1"), u"Tray 1"},
      {"stops at the first zero", {DddScrambleByte('A'), z, DddScrambleByte('B'), z}, u"A"},
      {"no terminator", {DddScrambleByte('A'), DddScrambleByte('B')}, u"AB"},
      {"reference, module cannot load", {z, 1, 0, 5, 0, 0}, u""},
      {"reference with fallback text", Reference("Letter", 1, 5), u"Letter"},
      {"five bytes ending in 0 are a scrambled text", {DddScrambleByte(0x51), z, 1, 0, 0}, u"Q"},
      {"zero module word is no reference", Reference("X", 0, 5), u"X"},
      {"zero string id is no reference", Reference("X", 1, 0), u"X"},
      {"second module missing", Reference("Y", 2, 7), u"Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.stored), c.expected);
  }
}

TEST_F(DFileTextTest, ReferencesResolveThroughTheNamedModules) {
  // String 7 has a different text in each module, so the result tells which module answered.
  // Common1.krs is not written, because module 1 of a common file must not be looked up under that
  // name.
  WriteResources("One.krs", {{5, u"Five"}, {7, u"Seven in one"}});
  WriteResources("Two.krs", {{7, u"Seven in two"}});
  WriteResources("Common2.krs", {{7, u"Seven in common two"}});
  EXPECT_EQ(Decode(Reference("fallback", 1, 5)), u"Five");
  // A module that loads but lacks the string gives an empty text. The fallback is used when the
  // module itself is not to be had.
  EXPECT_EQ(Decode(Reference("fallback", 1, 6)), u"");  // the module lacks the string
  EXPECT_EQ(Decode(Reference("fallback", 2, 7)), u"Seven in two");
  // Module 1 of the common file is the model file's; module 2 is its own.
  EXPECT_EQ(Decode(Reference("fallback", 1, 7), true), u"Seven in one");
  EXPECT_EQ(Decode(Reference("fallback", 2, 7), true), u"Seven in common two");
  EXPECT_EQ(Decode(Reference("fallback", 3, 7), true), u"fallback");  // no third module
}

// ------------------------------------------------------------ bad files

void ReadEverything(DddTestPair& files) {
  // Expects the walk to finish with true for damaged files too: reads inside it may fail with
  // codes, and that alone is not a failure of the test.
  EXPECT_TRUE(DddWalkEverything(&files.model, &files.common));
}

TEST_F(DFileTest, EveryTruncationGivesCodesNotCrashes) {
  // Taken after SetUp, so the blocks of the intact pair are part of the count and only those of
  // the damaged copies can change it.
  const LONG live = PsMemLiveCount();
  const std::vector<std::uint8_t> model = files_.modelBytes, common = files_.commonBytes;
  // Starts with an empty file and goes up in steps of 7, while the common file stays whole; the
  // second loop does the reverse in steps of 5. A cut can thus fall inside headers, indexes and
  // records.
  for (std::size_t length = 0; length < model.size(); length += 7) {
    // Lives for one round only, so its blocks must be gone again before the final count is
    // compared.
    DddTestPair cut;
    ASSERT_TRUE(cut.Load({model.begin(), model.begin() + static_cast<long>(length)}, common));
    ReadEverything(cut);
  }
  for (std::size_t length = 0; length < common.size(); length += 5) {
    DddTestPair cut;
    ASSERT_TRUE(cut.Load(model, {common.begin(), common.begin() + static_cast<long>(length)}));
    ReadEverything(cut);
  }
  EXPECT_EQ(PsMemLiveCount(), live);  // nothing leaks on the failing paths
}

TEST_F(DFileTest, CorruptedBytesGiveCodesNotCrashes) {
  const LONG live = PsMemLiveCount();
  // The fixed seed makes each run damage the same bytes, so a failing round can be repeated.
  // Taking remainders of the raw numbers keeps this so with other standard libraries, whose
  // distribution classes may give different sequences.
  std::mt19937 random(17);
  // Values at the ends of the signed and unsigned byte ranges, which turn stored counts, lengths
  // and offsets into 0 or into very large numbers.
  const std::uint8_t patterns[] = {0x00, 0xFF, 0x7F, 0x80};
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> model = files_.modelBytes, common = files_.commonBytes;
    // Odd rounds damage the common file and even ones the model file, 200 rounds each.
    std::vector<std::uint8_t>& victim = round % 2 ? common : model;
    for (int flips = 0; flips < 3; ++flips) {
      // The right side is evaluated first, so the pattern is drawn before the offset. A round may
      // change fewer than three bytes, as an offset can be drawn twice or already hold the
      // pattern.
      victim[random() % victim.size()] = patterns[random() % 4];
    }
    DddTestPair bad;
    ASSERT_TRUE(bad.Load(model, common));
    ReadEverything(bad);
  }
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST(DFileLoad, MissingAndEmptyPaths) {
  // One object serves all the failing loads, so the test also relies on a failed load leaving it
  // empty. The reads further down then see a file of size 0, and releasing it still succeeds.
  DddFile file{};
  EXPECT_EQ(DFileLoad(nullptr, &file, nullptr), kDddError);
  EXPECT_EQ(DFileLoad(u"", &file, nullptr), kDddError);
  EXPECT_EQ(DFileLoad(u"/no/such/file.DDD", &file, nullptr), kDddError);
  EXPECT_EQ(DFileLoad(u"/tmp", &file, nullptr), kDddError);  // a folder
  EXPECT_EQ(DFileLoad(u"x.DDD", nullptr, nullptr), kDddError);
  // A file object without data reads nothing.
  BYTE b = 0;
  EXPECT_EQ(DFileRead(&file, &b, 1), kDddError);
  EXPECT_EQ(DFileSeek(&file, FALSE, 1), kDddError);
  EXPECT_EQ(DFileRelease(&file), kDddOk);
}

// ------------------------------------------------------------ files on disk

// Files loaded from disk as the driver loads them. The contents are plain
// bytes: loading does not judge them. A test waits for a file it wrote to
// settle where it counts on the image being kept.
class DFileDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("dfile_disk_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Content of one repeated byte makes two versions easy to tell apart: any mixture of them equals
  // neither.
  static std::vector<std::uint8_t> Filled(std::size_t size, std::uint8_t fill) {
    return std::vector<std::uint8_t>(size, fill);
  }
  std::filesystem::path Path(const std::string& name) const { return folder_ / name; }
  // Writes the file in place (the same inode when it exists).
  static void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Truncates and rewrites, so a reader may see the file empty or half written in between. Tests
    // that load while the file changes use Replace instead.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
  }
  // Puts another file in its place, as an installation does.
  static void Replace(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // The new file is written completely under another name in the same folder and then renamed
    // over the old one. The rename swaps the whole file in one step, so an open gets the old
    // contents or the new, not a part.
    const std::filesystem::path fresh = path.string() + ".new";
    Write(fresh, bytes);
    std::filesystem::rename(fresh, path);
  }
  // Copies the bytes, so the result stays valid after the file object is released.
  static std::vector<std::uint8_t> Bytes(const DddFile& file) {
    return file.data == nullptr ? std::vector<std::uint8_t>{}
                                : std::vector<std::uint8_t>(file.data, file.data + file.size);
  }

  std::filesystem::path folder_;
};

TEST_F(DFileDiskTest, AnUnchangedFileIsReadOnceAndSharedWithItsOwnPositions) {
  const std::filesystem::path path = Path("SHARED.DDD");
  std::vector<std::uint8_t> bytes(300);
  // Each byte is its offset modulo 256, so a read at a wrong position gives a wrong value: offset
  // 10 holds 10 and offset 256 holds 0 again.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  Write(path, bytes);
  WaitUntilSettled(path);
  // The counter runs for the whole process and earlier tests have raised it, so only the
  // difference counts.
  const long reads = DFileDiskReadsForTest();
  const LONG blocks = PsMemLiveCount();
  DddFile first{}, second{};
  ASSERT_EQ(DFileLoad(path.u16string().c_str(), &first, nullptr), kDddOk);
  // Sharing an image must not carry over the rest of the object: the second one gets its own
  // parent and starts at position 0.
  ASSERT_EQ(DFileLoad(path.u16string().c_str(), &second, &first), kDddOk);
  EXPECT_EQ(DFileDiskReadsForTest() - reads, 1);
  EXPECT_EQ(first.data, second.data);
  EXPECT_EQ(Bytes(second), bytes);
  EXPECT_EQ(second.parent, &first);
  // Each file object reads at its own position.
  ASSERT_EQ(DFileSeek(&first, FALSE, 10), kDddOk);
  BYTE b = 0;
  ASSERT_EQ(DFileReadByte(&second, &b), kDddOk);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(first.position, 10u);
  EXPECT_EQ(second.position, 1u);
  // Released while the second object still uses the same bytes; the image must outlive the object
  // that caused it to be read.
  DFileRelease(&first);
  EXPECT_EQ(Bytes(second), bytes);  // the other holder's image stays
  DFileRelease(&second);
  // The process keeps the image for the next load.
  DddFile third{};
  ASSERT_EQ(DFileLoad(path.u16string().c_str(), &third, nullptr), kDddOk);
  EXPECT_EQ(Bytes(third), bytes);
  EXPECT_EQ(DFileDiskReadsForTest() - reads, 1);
  DFileRelease(&third);
  // The process still holds the image at this point, yet the count is back at its start: kept
  // images do not show up as PsMem blocks.
  EXPECT_EQ(PsMemLiveCount(), blocks);
}

TEST_F(DFileDiskTest, AChangedFileIsReadAgainAndEarlierLoadsKeepTheirBytes) {
  using Change = void (*)(const std::filesystem::path&);
  struct Case {
    const char* what;
    Change change;
    std::vector<std::uint8_t> after;  // the bytes a load then gives; none with `code`
    int code;
  };
  const std::vector<std::uint8_t> before = Filled(300, 'a');
  // Each change leaves a different part of the file's stamp to give it away: the modification
  // time, the identity of the file when size and time are put back, or the size alone. The last
  // three cases leave nothing to read, and a kept image must not stand in for the file then.
  const Case cases[] = {
      {"written again in place, same size, later modification time",
       [](const std::filesystem::path& p) {
         const auto time = std::filesystem::last_write_time(p);
         Write(p, Filled(300, 'b'));
         std::filesystem::last_write_time(p, time + std::chrono::seconds(5));
       },
       Filled(300, 'b'), kDddOk},
      {"another file in its place, same size and modification time",
       [](const std::filesystem::path& p) {
         // Writing a new file sets a new modification time, so the old one is saved first and put
         // back afterwards. Without this the time alone would reveal the change.
         const auto time = std::filesystem::last_write_time(p);
         Replace(p, Filled(300, 'c'));
         std::filesystem::last_write_time(p, time);
       },
       Filled(300, 'c'), kDddOk},
      {"grown, same modification time",
       [](const std::filesystem::path& p) {
         const auto time = std::filesystem::last_write_time(p);
         Write(p, Filled(301, 'a'));
         std::filesystem::last_write_time(p, time);
       },
       Filled(301, 'a'), kDddOk},
      {"emptied", [](const std::filesystem::path& p) { Write(p, {}); }, {}, kDddOk},
      {"removed",
       [](const std::filesystem::path& p) { std::filesystem::remove(p); },
       {},
       kDddError},
      {"a folder in its place",
       [](const std::filesystem::path& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       },
       {},
       kDddError},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a path of its own, so an image kept by one case cannot answer a load in the
    // next.
    const std::filesystem::path path = Path("CHANGED" + std::to_string(++n) + ".DDD");
    const std::u16string name = path.u16string();
    Write(path, before);
    WaitUntilSettled(path);
    // Loaded before the change and held across it, so that the process has an image to replace and
    // the old bytes have a holder.
    DddFile held{};
    ASSERT_EQ(DFileLoad(name.c_str(), &held, nullptr), kDddOk);
    c.change(path);
    // The second wait lets the new contents be kept as well; without it the last load of the case
    // could read the disk again.
    WaitUntilSettled(path);
    const long reads = DFileDiskReadsForTest();
    DddFile after{};
    ASSERT_EQ(DFileLoad(name.c_str(), &after, nullptr), c.code);
    EXPECT_EQ(Bytes(after), c.after);
    EXPECT_EQ(after.size, c.after.size());
    EXPECT_EQ(Bytes(held), before);  // a file object loaded earlier keeps what it read
    DFileRelease(&after);
    DFileRelease(&held);
    // After a failed load there is no new image, so the check that it is kept applies only to the
    // successful cases, the emptied file among them.
    if (c.code != kDddOk) continue;
    EXPECT_EQ(DFileDiskReadsForTest() - reads, 1);
    // The new contents are kept in the old one's place.
    DddFile again{};
    ASSERT_EQ(DFileLoad(name.c_str(), &again, nullptr), kDddOk);
    EXPECT_EQ(Bytes(again), c.after);
    // Still 1 after two loads: the first read the changed file and the second got the image it
    // left.
    EXPECT_EQ(DFileDiskReadsForTest() - reads, 1);
    DFileRelease(&again);
  }
}

// A file clock for the test: the tick of the file's last change until the
// load under test has read the file from disk, a later tick after it (the
// read began in the tick of the change and ended in the next one).
std::int64_t g_changeTick = 0;
// Disk read count just before the load under test. ClockOfTheRead compares with it, so it must be
// set anew before each load.
long g_readsBefore = 0;
// Moves on by itself once the disk read is counted. With g_readsBefore at 4 it gives the tick of
// the change while the count is 4 and the later tick as soon as it is 5. The clock is installed as
// a plain function, so what it needs is kept in globals.
std::int64_t ClockOfTheRead() {
  return DFileDiskReadsForTest() > g_readsBefore ? g_changeTick + 3000000000 : g_changeTick;
}
std::int64_t ClockTicksLater() { return g_changeTick + 3000000000; }

// Puts the real clock back when it goes out of scope, also when a failed ASSERT leaves the test
// early. Otherwise later tests would run on the false time.
struct RealFileClock {
  ~RealFileClock() { LibSetFileClockForTest(nullptr); }
};

TEST_F(DFileDiskTest, AFileChangedInTheTickItsReadBeganServesThatLoadAlone) {
  const std::filesystem::path path = Path("FRESH.DDD");
  const std::u16string name = path.u16string();
  Write(path, Filled(200, 'f'));
  const LibReadableFile opened(name.c_str(), SIZE_MAX);
  ASSERT_TRUE(opened.IsOpen());
  // The tick comes from the file's own stamp, taken after the write, so the false clock matches
  // the time the file system really recorded.
  g_changeTick = opened.Stamp().changed;
  // Declared before the clock is set, so there is no way out of the test that skips restoring it.
  const RealFileClock restore;
  LibSetFileClockForTest(ClockOfTheRead);
  // Changes in that tick, during the read, could have left the stamp as it
  // was: each load reads the file for itself, however late its read ends.
  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE(load);
    // If this kept its value from the first load, the clock would show the later tick from the
    // start of the second one, and that read would count as settled.
    g_readsBefore = DFileDiskReadsForTest();
    DddFile file{};
    ASSERT_EQ(DFileLoad(name.c_str(), &file, nullptr), kDddOk);
    EXPECT_EQ(Bytes(file), Filled(200, 'f'));
    EXPECT_EQ(DFileDiskReadsForTest() - g_readsBefore, 1);
    DFileRelease(&file);
  }
  // A read that begins in a later tick is kept and shared.
  LibSetFileClockForTest(ClockTicksLater);
  const long reads = DFileDiskReadsForTest();
  DddFile first{}, second{};
  ASSERT_EQ(DFileLoad(name.c_str(), &first, nullptr), kDddOk);
  ASSERT_EQ(DFileLoad(name.c_str(), &second, nullptr), kDddOk);
  // One read for two loads. The first of them still had to go to the disk, because the loads above
  // left no image behind for this path.
  EXPECT_EQ(DFileDiskReadsForTest() - reads, 1);
  EXPECT_EQ(first.data, second.data);
  DFileRelease(&first);
  DFileRelease(&second);
}

TEST_F(DFileDiskTest, OneImagePerFileIsKeptAndAReplacedOneEndsWithItsLastHolder) {
  const std::filesystem::path path = Path("BOUNDED.DDD");
  const std::u16string name = path.u16string();
  // The process may still hold images from earlier tests, so the checks below count from here.
  const long images = DFileLiveImagesForTest();
  Write(path, Filled(100, 'x'));
  WaitUntilSettled(path);
  DddFile held{};
  ASSERT_EQ(DFileLoad(name.c_str(), &held, nullptr), kDddOk);
  // Each round changes the size, from 101 to 105 bytes, so each load must replace the kept image.
  // In round 2 the 101-byte image has no holder left and ends, while the 100-byte one lives on
  // through held; the number stays at 2 and does not grow with the rounds.
  for (std::size_t round = 1; round <= 5; ++round) {
    Write(path, Filled(100 + round, 'x'));
    WaitUntilSettled(path);
    DddFile file{};
    ASSERT_EQ(DFileLoad(name.c_str(), &file, nullptr), kDddOk);
    EXPECT_EQ(file.size, 100 + round);
    DFileRelease(&file);
    // The process's latest image and the one still held.
    EXPECT_EQ(DFileLiveImagesForTest() - images, 2) << round;
  }
  DFileRelease(&held);
  // Only the image of the last round remains, held by the process for the next load.
  EXPECT_EQ(DFileLiveImagesForTest() - images, 1);
}

// Eight threads make 200 loads each while the main thread swaps the file 40 times. Each load must
// succeed and show one complete version, whether it read the disk or shared an image.
TEST_F(DFileDiskTest, JobsLoadingAtOnceSeeWholeFilesWhileTheFileIsReplaced) {
  const std::filesystem::path path = Path("BUSY.DDD");
  const std::u16string name = path.u16string();
  // The versions differ in length and in content, so the start of one with the rest of the other,
  // or a size that does not fit its bytes, equals neither.
  const std::vector<std::uint8_t> versions[] = {Filled(300, 'a'), Filled(500, 'b')};
  Replace(path, versions[0]);
  // Atomic because all the jobs add to them at once.
  std::atomic<int> torn{0}, failed{0};
  std::vector<std::thread> jobs;
  for (int job = 0; job < 8; ++job) {
    jobs.emplace_back([&] {
      for (int load = 0; load < 200; ++load) {
        DddFile file{};
        if (DFileLoad(name.c_str(), &file, nullptr) != kDddOk) {
          ++failed;
          continue;
        }
        // Compared from a copy taken before the release, since the object's bytes may be gone
        // after it.
        const std::vector<std::uint8_t> seen = Bytes(file);
        if (seen != versions[0] && seen != versions[1]) ++torn;
        DFileRelease(&file);
      }
    });
  }
  // Only this thread replaces the file, so the fixed temporary name in Replace is not used by two
  // writers at once.
  for (int round = 1; round <= 40; ++round) Replace(path, versions[round % 2]);
  // The jobs use local variables of this test by reference, so they must have ended before the
  // totals are read and before the test returns.
  for (std::thread& job : jobs) job.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace

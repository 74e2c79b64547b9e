/*
 * Runs the fixed constraint checks against a test model and in-memory settings, covering field
 * rules, proposed values, tiling, numeric ranges and paper sizes. Tests put state into the
 * settings, pass an item with an optional pointer to a proposed value, then compare the answer
 * code with the mode, the changed list, the message box or the stored setting. The stamp count
 * comes from a replaceable store that is shared by the whole process, so the fixture installs a
 * stub before a test and removes it afterwards. Rows of a table share one settings object, so each
 * loop sets again the items its rows depend on.
 */
#include "driver/settings/constraints/CnstFixed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/constraints/CnstStamps.h"
#include "driver/settings/constraints/testing/CnstTestSupport.h"

namespace {

using cnst_test::Agent;
using cnst_test::FakePrinter;
using cnst_test::Model;
using cnst_test::Resources;
using cnst_test::Result;
using cnst_test::Settings;
using cnst_test::Take;

// A stamp store of a set number of stamps, all named "Draft".
DWORD g_stamps = 0;
int CountStamps(HANDLE, DWORD* count, DddInstance*) {
  *count = g_stamps;
  // 1 reports a successful count; the broken store below answers 8 instead, which the checks turn
  // into an error.
  return 1;
}
int StampExists(HANDLE, const WCHAR* name, DddInstance*) {
  // The name alone decides, whatever g_stamps holds: "Draft" counts as stored even with a count of
  // 0, and another name such as "Final" answers 9.
  return std::u16string(name) == u"Draft" ? 1 : 9;
}
constexpr CnstStampStore kStore = {CountStamps, StampExists};
// A store whose key cannot be opened.
int NoKey(HANDLE, DWORD*, DddInstance*) { return 8; }
constexpr CnstStampStore kBrokenStore = {NoKey, StampExists};

// Holds the model, the settings and the stub store the tests share, with helpers that wrap the two
// fixed checks and copy their changed lists into vectors.
class CnstFixedTest : public testing::Test {
 protected:
  void SetUp() override {
    // The store is global, so a test that swaps it, as the broken store test does, relies on
    // TearDown to reset it and on this call to start the next test afresh.
    CnstSetStampStore(&kStore);
    // Three stamps lie well below the limit of 32, so the full-list rule stays quiet unless a test
    // raises the count.
    g_stamps = 3;
  }
  void TearDown() override { CnstSetStampStore(nullptr); }

  // The item-level (or value-level) fixed rule: mode and changed items.
  WORD Fixed(WORD item, const void* value, WORD type, ConstraintResult* r,
             std::vector<WORD>* changed) {
    // The item value carries a pointer, not a copy, so the caller's variable must outlive the
    // check; null asks about the item itself rather than about a value.
    const CnstItemValue iv{item, type, value};
    Result previous;
    CnstIdList list;
    const WORD code = CnstCheckFixedItem(FakePrinter(), &ctx_, &iv, previous.get(), r, list.list(),
                                         list.counter());
    changed->assign(list.ids(), list.ids() + list.count());
    return code;
  }
  WORD Value(WORD item, LONGLONG number, WORD type, BOOL apply = TRUE,
             std::vector<WORD>* changed = nullptr) {
    // One 64-bit slot serves the narrower value types because the low bytes come first in memory.
    // A negative number keeps its two's complement there: -901 has 0xFC7B in its low 16 bits.
    ULONGLONG slot = static_cast<ULONGLONG>(number);
    const CnstItemValue iv{item, type, &slot};
    CnstIdList list;
    // The four outputs for message lines and changes are null, so a change list that clears the
    // stamp texts cannot be handed back through this helper.
    const WORD code = CnstCheckFixedValue(apply, nullptr, FakePrinter(), &ctx_, &iv, nullptr,
                                          nullptr, nullptr, nullptr, list.list(), list.counter());
    if (changed != nullptr) changed->assign(list.ids(), list.ids() + list.count());
    return code;
  }
  std::u16string LastBox(const Agent& agent) {
    const auto shown = agent.shown();
    // The placeholder makes a missing box show up as a plain text mismatch; calling back() on an
    // empty list would be undefined.
    return shown.empty() ? u"<none>" : shown.back().text;
  }

  Resources resources_;
  Model model_;
  Settings st_;
  // Must stay below st_ and model_: members are initialised in declaration order, and the context
  // is built from both.
  CnstContext ctx_ = st_.ctx(model_.ddd());
};

TEST_F(CnstFixedTest, ItemLevelRulesOfTheFixedTable) {
  struct Case {
    const char* what;
    WORD item;
    bool withValue;
    LONGLONG value;
    LONGLONG tiled;
    const char16_t* stamp;
    DWORD stamps;
    WORD code, mode;
    std::vector<WORD> changed;
  };
  // The rows also fix which rule wins. For 36865 with 32 stamps, tiling gives mode 1 and lists
  // 296, while the same count without tiling gives mode 8 and lists 297.
  const Case cases[] = {
      {"293 = 3 on this system", 293, true, 3, 0, u"", 3, 0, 0, {}},
      {"293 without a value", 293, false, 0, 0, u"", 3, 0, 0, {}},
      {"321 = 1 with a stamp", 321, true, 1, 0, u"Draft", 3, 0, 3, {297}},
      {"321 = 1 without a stamp", 321, true, 1, 0, u"", 3, 0, 0, {}},
      {"321 = 0", 321, true, 0, 0, u"Draft", 3, 0, 0, {}},
      {"463", 463, false, 0, 0, u"", 3, 0, 0, {}},
      {"4610", 4610, true, 1, 0, u"", 3, 0, 0, {}},
      {"1284 is hidden", 1284, false, 0, 0, u"", 3, 0, 6, {}},
      {"1341 is hidden on this system", 1341, false, 0, 0, u"", 3, 0, 6, {}},
      {"1341 with a value has no fixed rule", 1341, true, 1, 0, u"", 3, 6, 0, {}},
      {"1286 while tiling", 1286, false, 0, 1, u"Draft", 3, 0, 1, {296, 297}},
      {"1286 without a stamp", 1286, false, 0, 0, u"", 3, 0, 1, {296, 297}},
      {"1286 open", 1286, false, 0, 0, u"Draft", 3, 0, 0, {}},
      {"36866 while tiling", 36866, false, 0, 1, u"Draft", 3, 0, 1, {296, 297}},
      {"36865 while tiling", 36865, false, 0, 1, u"", 32, 0, 1, {296}},
      {"36865 with 32 stamps", 36865, false, 0, 0, u"", 32, 0, 8, {297}},
      {"36865 with 31 stamps", 36865, false, 0, 0, u"", 31, 0, 0, {}},
      {"36867 with a stored stamp", 36867, false, 0, 0, u"Draft", 3, 0, 0, {}},
      {"36867 with a stamp not stored", 36867, false, 0, 0, u"Final", 3, 0, 1, {296, 297}},
      {"36867 without a stamp", 36867, false, 0, 0, u"", 3, 0, 1, {296, 297}},
      {"an item without fixed rule", 16, false, 0, 0, u"", 3, 6, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Settings carry over from row to row, so the tiling switch, the stamp text and the count are
    // set every time, even where a row does not use them.
    st_.Set(321, c.tiled);
    st_.SetText(297, c.stamp);
    g_stamps = c.stamps;
    Result r;
    std::vector<WORD> changed;
    ULONGLONG slot = static_cast<ULONGLONG>(c.value);
    ASSERT_EQ(Fixed(c.item, c.withValue ? &slot : nullptr, 3, r.get(), &changed), c.code);
    EXPECT_EQ(r->mode, c.mode);
    EXPECT_EQ(changed, c.changed);
    // The stamp page items report 296 and 297 as related even when nothing blocks them, as in the
    // "1286 open" row with mode 0 and an empty changed list.
    const bool related = c.item == 1286 || (c.item >= 36865 && c.item <= 36867);
    const std::vector<WORD> wanted = related ? std::vector<WORD>{296, 297} : std::vector<WORD>{};
    EXPECT_EQ(r.involved(), wanted);
  }
}

TEST_F(CnstFixedTest, StampButtonThroughTheEntryOperation) {
  g_stamps = 32;
  Result r;
  WORD* changed = nullptr;
  ASSERT_EQ(CnstCheckItem(0, FakePrinter(), model_.ddd(), st_.s(), st_.d(), nullptr, 36865, 0,
                          nullptr, r.get(), &changed),
            0);
  EXPECT_EQ(r->mode, 8);
  // The entry operation adds the tested item after the involved ones: the fixed rule alone lists
  // 297, and here 36865 follows it.
  EXPECT_EQ(Take(changed), (std::vector<WORD>{297, 36865}));
  // A store that cannot count fails the check.
  CnstSetStampStore(&kBrokenStore);
  EXPECT_EQ(CnstCheckItem(0, FakePrinter(), model_.ddd(), st_.s(), st_.d(), nullptr, 36865, 0,
                          nullptr, r.get(), &changed),
            1);
  // A failed check must leave null here, so the caller has no list to read or free.
  EXPECT_EQ(changed, nullptr);
}

TEST_F(CnstFixedTest, ValueChecksWithTheirRangeMessages) {
  struct Case {
    const char* what;
    WORD item;
    LONGLONG value;
    WORD type;
    WORD answer;
    const char16_t* box;
  };
  // Some items are stored in tenths of the unit shown. For 385, 245 means 24.5 points and exceeds
  // 24, while 50 is exactly the lower bound of 5. For the angles, 901 is 90.1 degrees and -900 is
  // still accepted.
  const Case cases[] = {
      {"359 below", 359, 4, 10, 3, u"Font size must lie between 5 and 24."},
      {"359 above", 359, 25, 10, 3, u"Font size must lie between 5 and 24."},
      {"359 inside", 359, 24, 10, 4, nullptr},
      {"385 above, shown in points", 385, 245, 3, 3, u"Font size must lie between 5 and 24."},
      {"385 inside", 385, 50, 3, 4, nullptr},
      {"306 below", 306, 6, 10, 3, u"Font size must lie between 7 and 600."},
      {"310 above", 310, 901, 10, 3, u"Text angle must lie between -90 and 90."},
      {"311 below", 311, -901, 10, 3, u"Text angle must lie between -90 and 90."},
      {"309 inside", 309, -900, 10, 4, nullptr},
      {"272 is accepted", 272, 1, 3, 4, nullptr},
      {"an item without fixed check", 16, 1, 2, 6, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Agent agent;
    std::vector<WORD> changed;
    EXPECT_EQ(Value(c.item, c.value, c.type, TRUE, &changed), c.answer);
    if (c.box != nullptr) {
      EXPECT_EQ(LastBox(agent), c.box);
      EXPECT_TRUE(changed.empty());
    } else {
      EXPECT_TRUE(agent.shown().empty());
    }
    // Answer 4 with apply set means the value was both stored and listed; a refused value must
    // leave the changed list empty.
    if (c.answer == 4) {
      EXPECT_EQ(changed, std::vector<WORD>{c.item});
      EXPECT_EQ(st_.Get(c.item), c.value);
    }
  }
  // Without a proposed value the numbers are not checked; apply 0 writes nothing.
  const CnstItemValue none{359, 10, nullptr};
  EXPECT_EQ(CnstCheckFixedValue(TRUE, nullptr, FakePrinter(), &ctx_, &none, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr),
            3);
  st_.Set(359, 10);
  // 12 lies within 5 to 24, so the answer is still 4, but without apply the stored 10 must
  // survive.
  EXPECT_EQ(Value(359, 12, 10, FALSE), 4);
  EXPECT_EQ(st_.Get(359), 10);
}

TEST_F(CnstFixedTest, StampListFullWarnsAndStops) {
  struct Case {
    DWORD stamps;
    WORD answer;
    bool box;
  };
  // The limit is reached at 32, not above it: 31 lets the caller go on with 3, and a store already
  // holding 40 warns just as 32 does.
  const Case cases[] = {{31, 3, false}, {32, 10, true}, {40, 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamps);
    g_stamps = c.stamps;
    Agent agent;
    EXPECT_EQ(Value(36865, 0, 3), c.answer);
    ASSERT_EQ(agent.shown().size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(agent.shown()[0].text,
                u"No more stamps can be added: at most 32 stamps are kept. Delete a stamp first.");
      EXPECT_EQ(agent.shown()[0].caption, u"Printer Settings");
      EXPECT_EQ(agent.shown()[0].type, MB_ICONWARNING | MB_OK);
    }
  }
  const CnstItemValue button{36865, 3, nullptr};
  // The stub store ignores the printer handle and would count successfully, so this error comes
  // from the check's own handling of its arguments.
  EXPECT_EQ(CnstCheckFixedValue(TRUE, nullptr, nullptr, &ctx_, &button, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr),
            1);
}

TEST_F(CnstFixedTest, TilingSwitchWithAStampBuildsTheClearingChange) {
  st_.SetText(297, u"Draft");
  st_.Set(321, 0);
  WCHAR* line1 = nullptr;
  WCHAR* line2 = nullptr;
  WORD count = 0;
  CnstChange* changes = nullptr;
  WORD one = 1;
  const CnstItemValue iv{321, 3, &one};
  // With a stamp set, switching tiling on does not simply answer 4. The check returns 3 and hands
  // back the two message lines and the changes that would clear the stamp.
  ASSERT_EQ(CnstCheckFixedValue(FALSE, nullptr, FakePrinter(), &ctx_, &iv, &line1, &line2, &count,
                                &changes, nullptr, nullptr),
            3);
  EXPECT_EQ(std::u16string(line1), u"\n\tStamp : Draft");
  EXPECT_EQ(std::u16string(line2), u"\n\tStamp : (none)");
  ASSERT_EQ(count, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(changes[i].item, i == 0 ? 297 : 299);
    EXPECT_EQ(changes[i].type, 6);
    EXPECT_EQ(changes[i].size, 2);
    // The value points to a block that holds the text pointer, hence the cast to WCHAR** and one
    // extra dereference before the empty text is compared.
    EXPECT_EQ(std::u16string(*static_cast<WCHAR**>(changes[i].value)), u"");
  }
  PSMEM_FREE(line1);
  PSMEM_FREE(line2);
  // The list goes back through its own function together with its count, whereas the two message
  // lines are single blocks freed directly.
  CnstFreeChanges(changes, count);
  // Without a stamp, or without the outputs, the value is simply accepted.
  st_.SetText(297, u"");
  EXPECT_EQ(Value(321, 1, 3), 4);
  EXPECT_EQ(st_.Get(321), 1);
  EXPECT_EQ(Value(321, 0, 3), 4);
}

TEST_F(CnstFixedTest, EmptyPassCodeClearsItsCompanions) {
  st_.SetText(4618, u"1234");
  st_.Set(334, 2);
  const WCHAR* empty = u"";
  // Text values are passed as the address of a pointer to the text, so an empty text differs from
  // a null value, which would mean that nothing is proposed.
  const CnstItemValue iv{4617, 6, &empty};
  CnstIdList list;
  EXPECT_EQ(CnstCheckFixedValue(TRUE, nullptr, FakePrinter(), &ctx_, &iv, nullptr, nullptr, nullptr,
                                nullptr, list.list(), list.counter()),
            4);
  EXPECT_EQ(st_.Text(4618), u"");
  EXPECT_EQ(st_.Get(334), 0);
  // The list holds one entry although 4618 and 334 were reset as well, so a caller cannot learn of
  // the cleared companions from its length.
  EXPECT_EQ(list.count(), 1);
}

TEST_F(CnstFixedTest, TilingArithmetic) {
  struct Case {
    const char* what;
    WORD tiles;
    LONGLONG zoom;
    LONGLONG tiled, manual;
    WORD answer;
  };
  // Both papers are A4 (2100 x 2970); tiles across in the high byte.
  const Case cases[] = {
      {"2 x 2 at 150 %", 0x0202, 150, 1, 1, 0},
      {"2 x 2 at 250 % does not fit", 0x0202, 250, 1, 1, 13},
      {"2 x 2 at 90 % needs fewer tiles", 0x0202, 90, 1, 1, 14},
      {"tiling off", 0x0202, 250, 0, 1, 0},
      {"automatic zoom", 0x0202, 250, 1, 0, 0},
      {"no tile across", 0x0002, 50, 1, 1, 13},
      {"no tile down", 0x0300, 50, 1, 1, 13},
      {"3 x 1 at 100 % just fits down", 0x0301, 100, 1, 1, 0},
  };
  // At 150 % the document is 3150 x 4455, which two tiles each way (4200 x 5940) hold and one does
  // not. At 250 % the width of 5250 is too much, giving 13; at 90 % it is 1890 x 2673 and one tile
  // would do, giving 14. In the 3 x 1 row the height of 2970 fills its single tile exactly, and
  // the spare tiles across do not lead to 14.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    st_.Set(8, 9);
    st_.Set(262, 267);
    st_.Set(296, c.tiles);
    st_.Set(263, c.zoom);
    st_.Set(321, c.tiled);
    st_.Set(1281, c.manual);
    WORD* others = nullptr;
    const WORD zoom = static_cast<WORD>(c.zoom);
    const CnstItemValue iv{263, 3, &zoom};
    EXPECT_EQ(CnstCheckTiling(&ctx_, &iv, &others), c.answer);
    const std::vector<WORD> listed = Take(others);
    // 263 is missing from the expected list because it is the item under test; a layout that fits
    // yields no list.
    const std::vector<WORD> wanted =
        c.answer != 0 ? std::vector<WORD>{8, 262, 296, 1281} : std::vector<WORD>{};
    EXPECT_EQ(listed, wanted);
  }
}

TEST_F(CnstFixedTest, TilingQuestionByKind) {
  struct Case {
    LONGLONG zoom;
    BOOL informOnly;
    int answer;
    WORD result;
    const char16_t* start;
    UINT type;
  };
  // Informing offers just OK, while asking adds Cancel, which is what turns the result into 3. A
  // layout that fits shows no box and answers 4 at once.
  const Case cases[] = {
      {150, TRUE, IDOK, 4, nullptr, 0},
      {250, TRUE, IDOK, 4, u"With Scale: 250\nthe document does not fit",
       MB_ICONINFORMATION | MB_OK},
      {90, FALSE, IDCANCEL, 3, u"With Scale: 90\nfewer tiles would hold",
       MB_ICONINFORMATION | MB_OKCANCEL},
      {90, FALSE, IDOK, 4, u"With Scale: 90\nfewer tiles", MB_ICONINFORMATION | MB_OKCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    st_.Set(8, 9);
    st_.Set(262, 9);
    st_.Set(296, 0x0202);
    st_.Set(321, 1);
    st_.Set(1281, 1);
    st_.Set(263, c.zoom);
    // The agent is given the button to press in advance, so the question is answered without a
    // person.
    Agent agent({c.answer});
    // Item 11 stands for the zoom here: its display name is "Scale".
    const WORD zoom = static_cast<WORD>(c.zoom);
    const CnstItemValue iv{11, 2, &zoom};
    EXPECT_EQ(CnstConfirmTiling(c.informOnly, nullptr, &ctx_, &iv), c.result);
    if (c.start == nullptr) {
      EXPECT_TRUE(agent.shown().empty());
      continue;
    }
    ASSERT_EQ(agent.shown().size(), 1u);
    const std::u16string text = agent.shown()[0].text;
    // Only the beginning is compared, since further lines such as the paper names follow; the
    // narrowed copy merely makes a failure readable.
    EXPECT_EQ(text.substr(0, std::u16string(c.start).size()), c.start)
        << std::string(text.begin(), text.end());
    EXPECT_EQ(agent.shown()[0].type, c.type);
    EXPECT_NE(text.find(u"Paper: A4\n"), std::u16string::npos);
  }
}

TEST_F(CnstFixedTest, RangeItemsTakeTheirBoundsFromTheValueList) {
  struct Case {
    const char* what;
    WORD item;
    LONGLONG value;
    LONGLONG manual;
    WORD answer;
    const char16_t* box;
  };
  // Both bounds belong to the range, so 25 passes and 401 does not. Zoom 9999 is accepted while
  // 1281 is 0 and refused once it is 1. A value list lacking its second entry is an error without
  // a message.
  const Case cases[] = {
      {"inside", 11, 30, 1, 4, nullptr},
      {"the smallest", 11, 25, 1, 4, nullptr},
      {"above", 11, 401, 1, 3, u"Scale must lie between 25 and 400."},
      {"negative", 11, -5, 1, 3, u"Scale must lie between 25 and 400."},
      {"a list without second entry", 12, 5, 1, 1, nullptr},
      {"zoom under automatic zoom", 263, 9999, 0, 4, nullptr},
      {"zoom outside its range", 263, 9999, 1, 3, u"Zoom must lie between 25 and 400."},
      {"not a range item", 16, 1, 1, 6, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    st_.Set(1281, c.manual);
    // Clearing the item first makes sure that the value read back below was written by this row.
    st_.Set(c.item, 0);
    Agent agent;
    ULONGLONG slot = static_cast<ULONGLONG>(c.value);
    WORD type = c.item == 263 ? 3 : 2;
    const CnstItemValue iv{c.item, type, &slot};
    CnstIdList list;
    // No display provider is installed in these tests, so the messages show the bounds in whole
    // numbers with divisor 1.
    EXPECT_EQ(CnstCheckRange(nullptr, &ctx_, &iv, list.list(), list.counter(), nullptr), c.answer);
    if (c.box != nullptr) {
      ASSERT_EQ(agent.shown().size(), 1u);
      EXPECT_EQ(agent.shown()[0].text, c.box);
    } else {
      EXPECT_TRUE(agent.shown().empty());
    }
    EXPECT_EQ(list.count(), c.answer == 4 ? 1 : 0);
    if (c.answer == 4) {
      EXPECT_EQ(st_.Get(c.item), c.value);
    }
  }
  const CnstItemValue none{11, 2, nullptr};
  EXPECT_EQ(CnstCheckRange(nullptr, &ctx_, &none, nullptr, nullptr, nullptr), 3);
}

TEST_F(CnstFixedTest, PrintableSizeOfCustomPaperLosesItsMargins) {
  // Sizes are in tenths of a millimetre: 5407 gives a width of 200 mm and 5417 a height of 300 mm,
  // both inside the model's range.
  st_.Set(5407, 2000);
  st_.Set(5417, 3000);
  LONG w = 0, h = 0;
  // Paper 262 has no margins in the test model and a range of 900 x 1480 to
  // 2970 x 4320.
  ASSERT_EQ(CnstGetPrintableSize(&ctx_, nullptr, 262, &w, &h), 0);
  EXPECT_EQ(w, 2000);
  EXPECT_EQ(h, 3000);
  st_.Set(5407, 100);
  ASSERT_EQ(CnstGetPrintableSize(&ctx_, nullptr, 262, &w, &h), 0);
  EXPECT_EQ(w, 900);  // limited to the smallest size
  ASSERT_EQ(CnstGetPrintableSize(&ctx_, nullptr, 1, &w, &h), 0);
  EXPECT_EQ(w, 2159);
  EXPECT_EQ(h, 2794);
  // A paper id the model does not know is an error, not a size of zero.
  EXPECT_EQ(CnstGetPrintableSize(&ctx_, nullptr, 555, &w, &h), 1);
}

}  // namespace

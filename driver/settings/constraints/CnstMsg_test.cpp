/*
 * Exercises the texts and message boxes that tell a user which settings conflict and what will
 * change with them. Two tests feed tables of inputs straight to the formatters. The rest share a
 * fixture of model, settings and context; on the longest path a test adjusts settings, evaluates a
 * proposed value of item 16 into a result, hands that result to a message function and compares
 * the box the agent recorded. Return codes are checked beside the texts, because a function with
 * nothing to show has to report that without opening a box.
 */
#include "driver/settings/constraints/CnstMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/constraints/testing/CnstTestSupport.h"

namespace {

using cnst_test::Agent;
using cnst_test::FakePrinter;
using cnst_test::Model;
using cnst_test::Resources;
using cnst_test::Result;
using cnst_test::Settings;

// Narrows each UTF-16 unit to one char, which is enough for the ASCII table texts used as trace
// labels; other characters would come out garbled.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(CnstText, FormattingIsBoundedAndTakesTextsOnly) {
  struct Case {
    const char16_t* format;
    int capacity;
    std::vector<const WCHAR*> args;
    const char16_t* want;  // null: refused
  };
  // The rows for %d, for a second %s without an argument and for a lone trailing percent sign
  // expect the whole text to be refused, not cut short. An empty format is no refusal: it yields
  // an empty text that still has to be freed.
  const Case cases[] = {
      {u"%s: %s", 7, {u"ab", u"c"}, u"ab: c"},
      {u"%s: %s", 6, {u"ab", u"c"}, nullptr},  // 5 characters need a capacity of 7
      {u"%d", 100, {}, nullptr},
      {u"%s%s", 100, {u"a"}, nullptr},
      {u"100%%", 100, {}, u"100%"},
      {u"%ls!", 100, {u"x"}, u"x!"},
      {u"a%", 100, {}, nullptr},
      {u"", 100, {}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.format));
    WCHAR* text =
        CnstFormatTexts(c.format, c.capacity, c.args.data(), static_cast<int>(c.args.size()));
    if (c.want == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      // An assertion, not an expectation: building a u16string from a null pointer in the next
      // step would be undefined.
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), c.want);
      PSMEM_FREE(text);
    }
  }
}

TEST(CnstText, NumbersByFormDivisorAndType) {
  struct Case {
    int form;
    LONG divisor;
    WORD type;
    LONGLONG value;
    bool twoPlaces;
    const char16_t* want;
  };
  // With divisor 10, form 0 keeps the tenth, so 25 gives 2.5, while form 1 drops it, so 1234 gives
  // 123. The two-place variant in form 1 pads the hundredths: 1205 over 100 gives 12.05. Divisor 1
  // leaves the number whole in both variants.
  const Case cases[] = {
      {1, 1, 2, -5, false, u"-5"},
      {1, 1, 3, 65535, false, u"65535"},
      {1, 1, 4, -70000, false, u"-70000"},
      {1, 1, 5, 4000000000LL, false, u"4000000000"},
      {0, 10, 3, 25, false, u"2.5"},
      {1, 10, 4, -900, false, u"-90"},
      {0, 10, 4, -25, false, u"-2.5"},
      {1, 10, 5, 1234, false, u"123"},
      {1, 100, 5, 1205, true, u"12.05"},
      {0, 100, 5, 1205, true, u"12.5"},
      {1, 1, 5, 7, true, u"7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.want));
    WCHAR text[48];
    const bool ok = c.twoPlaces ? CnstMsgFormatNumber2(c.form, text, 48, c.divisor, c.type, c.value)
                                : CnstMsgFormatNumber(c.form, text, 48, c.divisor, c.type, c.value);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::u16string(text), c.want);
  }
  WCHAR small[4];
  // The text -9000 takes five characters and the buffer has four, so the call must fail rather
  // than deliver a shortened number. In the next call the digit 1 would fit; there it is type 6
  // that is refused.
  EXPECT_FALSE(CnstMsgFormatNumber(1, small, 4, 1, 4, -9000));
  EXPECT_FALSE(CnstMsgFormatNumber(1, small, 4, 1, 6, 1));
}

class CnstMsgTest : public testing::Test {
 protected:
  void SetUp() override {
    // With this baseline, value 2 of item 16 fires two rules. Tests change single entries to reach
    // other outcomes: item 7 at 2 appears as Landscape, item 13 at 2 as Tray 2, and item 4097 at 0
    // makes the option count as not installed.
    st_.Set(4097, 1);
    st_.Set(16, 1);
    st_.Set(7, 2);
    st_.Set(13, 2);
    st_.Set(18, 1);
  }
  void Evaluate(std::int16_t value, Result* r) {
    // Type 2 goes with a 16-bit value, hence the int16_t parameter whose address is passed. A
    // failed ASSERT_EQ leaves only this helper, so the calling test carries on with whatever the
    // result holds.
    ASSERT_EQ(CnstCheckItem(0, FakePrinter(), model_.ddd(), st_.s(), st_.d(), nullptr, 16, 2,
                            &value, r->get(), nullptr),
              0);
  }
  std::u16string ValueText(WORD item, WORD type, ULONGLONG value, BOOL withRange = FALSE) {
    WCHAR* text = nullptr;
    // The address of a 64-bit number is passed for every type, so narrower types rely on the low
    // bytes coming first in memory. A failed call returns a placeholder that no table row expects,
    // so the comparison fails instead of reading a null text.
    if (!CnstMsgFormatValue(withRange, LibGetResourceModule(), &ctx_, &text, item, type, &value))
      return u"<none>";
    std::u16string s(text);
    PSMEM_FREE(text);
    return s;
  }

  Resources resources_;
  Model model_;
  Settings st_;
  // Must stay below model_ and st_, since members are constructed in declaration order and this
  // one is built from both. The context holds pointers to the settings buffers, so values a test
  // sets later still reach the message functions.
  CnstContext ctx_ = st_.ctx(model_.ddd());
};

TEST_F(CnstMsgTest, ConflictQuestionListsEveryInvolvedSettingOnce) {
  Result r;
  Evaluate(2, &r);  // two rules fire, both on Orientation
  ASSERT_EQ(r.first().size(), 2u);
  struct Case {
    int answer;
    WORD code;
  };
  // One result serves both answers, so asking the question must leave it usable. The agent is new
  // in each round, which keeps the count of shown boxes at one.
  for (const Case& c : {Case{IDOK, 0}, Case{IDCANCEL, 1}}) {
    Agent agent({c.answer});
    const std::int16_t value = 2;
    const CnstItemValue iv{16, 2, &value};
    EXPECT_EQ(CnstMsgAskConflict(nullptr, &ctx_, &iv, nullptr, nullptr, r.get()), c.code);
    ASSERT_EQ(agent.shown().size(), 1u);
    EXPECT_EQ(agent.shown()[0].text,
              u"2-sided Printing: Long Edge\nconflicts with these settings:\n\n"
              u"Orientation: Landscape\nPaper Source: Tray 2\n\n"
              u"These settings will be changed:\n\n2-sided Printing: 1-sided\n\n"
              u"Do you want to continue?");
    EXPECT_EQ(agent.shown()[0].caption, u"Printer Settings");
    EXPECT_EQ(agent.shown()[0].type, MB_ICONINFORMATION | MB_OKCANCEL);
  }
}

TEST_F(CnstMsgTest, ConflictWarningsWithAndWithoutAValue) {
  // Moving item 13 away from Tray 2 leaves Orientation as the only conflicting setting, and the
  // extra line is then expected directly below it.
  st_.Set(13, 1);
  Result r;
  Evaluate(2, &r);
  ASSERT_EQ(r->mode, 2);
  const std::int16_t value = 2;
  const CnstItemValue iv{16, 2, &value};
  Agent agent;
  EXPECT_EQ(CnstMsgShowConflict(nullptr, &ctx_, &iv, u"Extra: line\n", r.get()), 0);
  // Without the option, item 16 is ruled out as a whole. The evaluation therefore gets a null
  // value, and the texts name the item alone instead of an item with its value.
  st_.Set(4097, 0);
  Result itemLevel;
  ASSERT_EQ(CnstCheckItem(0, FakePrinter(), model_.ddd(), st_.s(), st_.d(), nullptr, 16, 2, nullptr,
                          itemLevel.get(), nullptr),
            0);
  const CnstItemValue item{16, 2, nullptr};
  EXPECT_EQ(CnstMsgShowConflict(nullptr, &ctx_, &item, nullptr, itemLevel.get()), 0);
  EXPECT_EQ(CnstMsgShowBlocked(nullptr, &ctx_, &item, itemLevel.get()), 0);
  // One agent collected all three boxes, so the indexes follow the order of the calls: conflict
  // with a value, conflict of the item, blocked item.
  const auto shown = agent.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text,
            u"2-sided Printing: Long Edge\ncannot be used with these settings:\n\n"
            u"Orientation: Landscape\nExtra: line\n");
  EXPECT_EQ(shown[0].type, MB_ICONWARNING | MB_OK);
  EXPECT_EQ(shown[1].text,
            u"2-sided Printing cannot be used with these settings:\n\nOption: Not Installed\n");
  EXPECT_EQ(shown[2].text,
            u"2-sided Printing cannot be changed because of these settings:\n\n"
            u"Option: Not Installed\n");
}

TEST_F(CnstMsgTest, ValueTexts) {
  st_.SetText(5427, u"Poster");
  // Paper sizes are stored in tenths of a millimetre: 2100 and 2970 appear as 210 x 297 mm beside
  // the custom name.
  st_.Set(5407, 2100);
  st_.Set(5417, 2970);
  st_.Set(413, 2);
  struct Case {
    const char* what;
    WORD item, type;
    ULONGLONG value;
    BOOL withRange;
    const char16_t* want;
  };
  // The expected texts also cover the fallbacks: tray value 9 has no list entry and appears as its
  // bare number, and a range is left out for a tray without custom paper even when it is asked
  // for. The value -3 is masked to 16 bits to match type 2.
  const Case cases[] = {
      {"a custom paper by its name and size", 262, 3, 262, FALSE, u"Poster (210 x 297 mm)"},
      {"the public paper size too", 8, 2, 262, FALSE, u"Poster (210 x 297 mm)"},
      {"a standard paper by its entry", 262, 3, 9, FALSE, u"A4"},
      {"a tenth-unit number", 268, 3, 25, FALSE, u"2.5"},
      {"a plain number", 12, 2, static_cast<ULONGLONG>(-3) & 0xFFFF, FALSE, u"-3"},
      {"a tray without its range", 13, 2, 2, FALSE, u"Tray 2"},
      {"a tray with its range", 13, 2, 2, TRUE, u"Tray 2 (width 148-432 mm, length 100-297 mm)"},
      {"a tray without custom paper", 265, 3, 3, TRUE, u"Cassette"},
      {"a value the list lacks", 13, 2, 9, FALSE, u"9"},
      {"offset names by the binding", 353, 5, 0, FALSE, u"Right offset"},
      {"offset names by the binding", 354, 5, 0, FALSE, u"Top offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ValueText(c.item, c.type, c.value, c.withRange), c.want);
  }
  const WCHAR* empty = u"";
  ULONGLONG slot = 0;
  // A text value travels as a slot that holds the text pointer, so the pointer itself is copied
  // into the number, not the characters.
  std::memcpy(&slot, &empty, sizeof empty);
  EXPECT_EQ(ValueText(4617, 6, slot), u"(empty)");
  WCHAR* name = nullptr;
  // A null value asks for the item's name alone.
  ASSERT_TRUE(CnstMsgFormatValue(FALSE, LibGetResourceModule(), &ctx_, &name, 16, 2, nullptr));
  EXPECT_EQ(std::u16string(name), u"2-sided Printing");
  PSMEM_FREE(name);
}

TEST_F(CnstMsgTest, NoticesByModeAndModelFeatures) {
  Result r;
  struct Case {
    WORD mode;
    const char16_t* want;
  };
  // The test model sets feature 0x20 and not 0x40.
  const Case cases[] = {
      {10,
       u"Short Edge cannot be used with the current settings.\n"
       u"Check the installed options on the Device Settings page."},
      {11,
       u"This function cannot be used with the current settings.\n"
       u"Ask your administrator for help."},
  };
  const std::int16_t value = 3;
  const CnstItemValue iv{16, 2, &value};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The mode is set by hand, as no evaluation is needed here. Mode 10 names the proposed value,
    // while mode 11 speaks only of a function.
    r->mode = c.mode;
    Agent agent;
    EXPECT_EQ(CnstMsgShowNotice(nullptr, &ctx_, &iv, r.get()), 0);
    ASSERT_EQ(agent.shown().size(), 1u);
    EXPECT_EQ(agent.shown()[0].text, c.want);
  }
  // Mode 2 belongs to the conflict warning, so the notice declines with 1 and opens no box.
  r->mode = 2;
  Agent agent;
  EXPECT_EQ(CnstMsgShowNotice(nullptr, &ctx_, &iv, r.get()), 1);
  EXPECT_TRUE(agent.shown().empty());
}

TEST_F(CnstMsgTest, ChangeNoticeNamesTheFirstActionOfAModeNineRule) {
  // The fixture starts with item 18 at 1, so it has to be 0 before the evaluation for the mode 9
  // rule to have something to change.
  st_.Set(18, 0);
  Result r;
  Evaluate(3, &r);
  ASSERT_EQ(r->mode, 9);
  st_.Set(18, 1);  // the change carried out
  {
    Agent agent;
    EXPECT_EQ(CnstMsgTellChange(nullptr, &ctx_, r.get()), 0);
    ASSERT_EQ(agent.shown().size(), 1u);
    EXPECT_EQ(agent.shown()[0].text, u"This change also set\nCollate: On");
    EXPECT_EQ(agent.shown()[0].type, MB_ICONINFORMATION | MB_OK);
  }
  // Mode 9 reached through a second-pass rule only: nothing to tell.
  Result second;
  second->mode = 9;
  // The ordinal goes into the second list only and the first list stays empty, which is the case
  // the notice must pass over.
  CnstListAppend(1, kCnstFiredInline, &second->secondList, &second->secondCount);
  Agent agent;
  EXPECT_EQ(CnstMsgTellChange(nullptr, &ctx_, second.get()), 1);
  EXPECT_TRUE(agent.shown().empty());
}

TEST_F(CnstMsgTest, LayoutQuestionNamesTheLayoutAndItsChanges) {
  st_.Set(267, 1);
  Result r;
  Evaluate(8, &r);
  ASSERT_EQ(r->mode, 5);
  const std::int16_t value = 8;
  const CnstItemValue iv{16, 2, &value};
  for (int answer : {IDOK, IDCANCEL}) {
    Agent agent({answer});
    EXPECT_EQ(CnstMsgAskLayout(nullptr, &ctx_, &iv, r.get()), answer == IDOK ? 0 : 1);
    ASSERT_EQ(agent.shown().size(), 1u);
    EXPECT_EQ(agent.shown()[0].text,
              u"2-sided Printing: Layout Test\nchanges the page layout (now Normal).\n"
              u"These settings will be changed:\n\nLayout: Booklet\n\nDo you want to continue?");
  }
  // Without an action on the layout there is no text, and no box.
  st_.Set(7, 2);
  // These settings and value 2 give a conflict that does not touch the layout. The item value
  // still proposes 8, so the refusal comes from the result and not from the item.
  st_.Set(13, 1);
  Result other;
  Evaluate(2, &other);
  Agent agent;
  EXPECT_EQ(CnstMsgAskLayout(nullptr, &ctx_, &iv, other.get()), 1);
  EXPECT_TRUE(agent.shown().empty());
}

TEST_F(CnstMsgTest, ItemListQuestionAndBareLines) {
  // Item 7 is repeated and item 346 yields no line, so four ids produce two lines. The zero ends
  // the list when the count passed is 0.
  const WORD ids[] = {7, 13, 346, 7, 0};
  struct Case {
    int answer;
    WORD code;
  };
  // Cancel gives 8 here, not the 1 that the other questions return, because 1 already means that
  // there was nothing to ask.
  for (const Case& c : {Case{IDOK, 0}, Case{IDCANCEL, 8}}) {
    Agent agent({c.answer});
    EXPECT_EQ(CnstMsgAskResult(nullptr, &ctx_, ids, 0), c.code);
    ASSERT_EQ(agent.shown().size(), 1u);
    EXPECT_EQ(agent.shown()[0].text,
              u"These settings will be changed:\n\nOrientation: Landscape\nPaper Source: Tray 2\n\n"
              u"Do you want to continue?");
  }
  const WORD none[] = {346, 348, 0};
  Agent agent;
  EXPECT_EQ(CnstMsgAskResult(nullptr, &ctx_, none, 0), 1);
  EXPECT_TRUE(agent.shown().empty());
  // A nonzero count limits how many ids are used: 2 stops before item 346, and 1 below leaves only
  // Orientation. The bare form omits the heading and the question; the caller frees either text.
  WCHAR* bare = CnstMsgBuildItemListText(&ctx_, kCnstBareLines, ids, 2);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(std::u16string(bare), u"Orientation: Landscape\nPaper Source: Tray 2\n");
  PSMEM_FREE(bare);
  WCHAR* formatted = CnstMsgBuildItemListText(&ctx_, kCnstStrAskResult, ids, 1);
  ASSERT_NE(formatted, nullptr);
  EXPECT_EQ(
      std::u16string(formatted),
      u"These settings will be changed:\n\nOrientation: Landscape\n\nDo you want to continue?");
  PSMEM_FREE(formatted);
}

TEST_F(CnstMsgTest, MessagesWithoutResourceFileAreNotShown) {
  LibResetModule();
  // Points the module at a path that does not exist, so no message template can be loaded. The
  // evaluation below still has to succeed, as it needs no texts.
  LibInitModule(nullptr, u"/nonexistent/folder/libemberlu.so");
  Result r;
  Evaluate(2, &r);
  const std::int16_t value = 2;
  const CnstItemValue iv{16, 2, &value};
  Agent agent;
  EXPECT_EQ(CnstMsgAskConflict(nullptr, &ctx_, &iv, nullptr, nullptr, r.get()), 1);
  EXPECT_EQ(CnstMsgShowConflict(nullptr, &ctx_, &iv, nullptr, r.get()), 1);
  EXPECT_EQ(CnstMsgShowRange(nullptr, &ctx_, 11, nullptr, 1, 1, 2, 1, 2), 1);
  EXPECT_TRUE(agent.shown().empty());
}

}  // namespace

/*
 * Tests rule evaluation at rising levels: one condition, a rule's joined conditions, then a whole
 * item check. The lower tests build a rule with MemoryRule, store settings in a Fixture and call
 * the evaluators directly with an empty driver instance. CnstCheckItemTest keeps a test model and
 * settings for the cases that need driver data: they store settings first, send a proposed value
 * through the check, and read back the code, merged mode, fired rules and changed items. Settings
 * and results carry over between the steps of a test, so the order of stores and checks matters.
 */
#include "driver/settings/constraints/CnstRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "driver/settings/constraints/CnstRecord.h"
#include "driver/settings/constraints/CnstValue.h"
#include "driver/settings/constraints/testing/CnstTestSupport.h"

namespace {

using cnst_test::FakePrinter;
using cnst_test::Model;
using cnst_test::Result;
using cnst_test::Settings;
using cnst_test::Take;

// A rule held in memory: conditions "item op values" joined by connectors.
class MemoryRule {
 public:
  // The default mode word 2 has neither skip bit (0x100, 0x200) set and its size class is (2 >>
  // 10) & 0xF = 0, so no such bit interferes with the conditions. The trigger names item 16, the
  // item Fixture puts under test.
  explicit MemoryRule(WORD modeWord = 2) {
    rule_.mode = modeWord;
    rule_.trigger.item = 16;
    rule_.trigger.op = 1;
  }
  // The condition stores a bare pointer to its values, so storage_ must own them for as long as
  // the rule is in use. The pointer is taken after the move, from the stored vector, and a deque's
  // push_back leaves earlier elements in place.
  void Add(WORD item, BYTE op, std::vector<std::int16_t> values, BYTE connector) {
    storage_.push_back(std::move(values));
    DddChainedCondition c{};
    c.condition.op = op;
    c.condition.item = item;
    c.condition.value.type = 2;
    c.condition.value.heldSize = 2;
    c.condition.value.data = storage_.back().data();
    c.condition.value.count = static_cast<WORD>(storage_.back().size());
    c.connector = connector;
    conditions_.push_back(c);
  }
  // The item pointer is set here and not in Add, because a growing conditions_ may move its
  // elements. Call this after the last Add; the record belongs to this object and its item pointer
  // goes stale when another condition is added.
  DddRuleRecord* get() {
    rule_.conditions.count = static_cast<WORD>(conditions_.size());
    rule_.conditions.items = conditions_.data();
    return &rule_;
  }

 private:
  DddRuleRecord rule_{};
  std::deque<std::vector<std::int16_t>> storage_;
  std::vector<DddChainedCondition> conditions_;
};

// Members are initialised in declaration order and ctx is built from both none and st, so it has
// to stay below them. The item carries a null value: nothing is proposed for item 16.
struct Fixture {
  DddInstance none{nullptr, nullptr};
  Settings st;
  CnstContext ctx = st.ctx(&none);
  CnstItemValue item{16, 2, nullptr};
};

// Conditions A (item 7 == 2), B (item 18 == 1) and C (item 13 == 2) joined
// by the connectors of each case; 1 = AND, 2 = OR, 3 and 4 close a group.
TEST(CnstRules, ConnectorsGroupConditions) {
  struct Case {
    const char* shape;
    std::vector<BYTE> connectors;
    int a, b, c;
    WORD fires;
  };
  // The rows pin down that OR binds tighter than AND. For connectors {1, 2, 3} with A=0, B=1, C=1
  // the answer is 0; reading strictly from left to right, (A and B) or C, would give 1. A group
  // that no 3 or 4 closes does not fire, even with both conditions true.
  const Case cases[] = {
      {"A and B", {1, 3}, 1, 1, 0, 1},
      {"A and B", {1, 3}, 1, 0, 0, 0},
      {"A and B", {1, 3}, 0, 1, 0, 0},
      {"A or B", {2, 3}, 0, 0, 0, 0},
      {"A or B", {2, 3}, 1, 0, 0, 1},
      {"A or B", {2, 3}, 0, 1, 0, 1},
      {"A; B", {3, 3}, 0, 1, 0, 1},
      {"A; B", {3, 3}, 0, 0, 0, 0},
      {"A; B", {3, 3}, 1, 0, 0, 1},
      {"(A or B) and C", {2, 1, 3}, 1, 0, 1, 1},
      {"(A or B) and C", {2, 1, 3}, 1, 0, 0, 0},
      {"(A or B) and C", {2, 1, 3}, 0, 1, 1, 1},
      {"(A or B) and C", {2, 1, 3}, 0, 0, 1, 0},
      {"A and (B or C)", {1, 2, 3}, 1, 0, 1, 1},
      {"A and (B or C)", {1, 2, 3}, 0, 1, 1, 0},
      {"A and (B or C)", {1, 2, 3}, 1, 1, 0, 1},
      {"A or B or C", {2, 2, 3}, 0, 0, 1, 1},
      {"A or B or C", {2, 2, 3}, 1, 0, 0, 1},
      {"A or B or C", {2, 2, 3}, 0, 0, 0, 0},
      {"A and B, never closed", {1, 1}, 1, 1, 0, 0},
      {"A and B, closed by 4", {1, 4}, 1, 1, 0, 1},
      {"A or B, never closed", {2, 2}, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shape << " with " << c.a << c.b << c.c);
    Fixture f;
    f.st.Set(7, c.a ? 2 : 1);
    f.st.Set(18, c.b ? 1 : 0);
    f.st.Set(13, c.c ? 2 : 1);
    MemoryRule rule;
    const WORD items[] = {7, 18, 13};
    const std::int16_t wanted[] = {2, 1, 2};
    // The connector count decides how many conditions are added, so rows with two connectors leave
    // C out and their third flag has no effect on the rule.
    for (std::size_t i = 0; i < c.connectors.size(); ++i)
      rule.Add(items[i], 1, {wanted[i]}, c.connectors[i]);
    WORD bits = 0;
    EXPECT_EQ(CnstEvalConditions(0, 0, FakePrinter(), &f.ctx, &f.item, rule.get(), nullptr, &bits,
                                 nullptr, nullptr),
              c.fires);
  }
}

TEST(CnstRules, InvolvedListGathersEveryHoldingGroup) {
  Fixture f;
  f.st.Set(7, 2);
  f.st.Set(18, 0);
  f.st.Set(13, 2);
  MemoryRule rule;
  rule.Add(7, 1, {2}, 1);   // holds
  rule.Add(18, 1, {1}, 3);  // fails: the first group fails
  rule.Add(13, 1, {2}, 3);  // holds
  rule.Add(18, 2, {1}, 3);  // holds (18 is 0)
  CnstIdList involved;
  WORD bits = 0;
  EXPECT_EQ(CnstEvalConditions(0, 0, FakePrinter(), &f.ctx, &f.item, rule.get(), nullptr, &bits,
                               involved.list(), involved.counter()),
            1);
  // Item 7 is absent although its condition holds, because its group fails on 18. Item 18 comes
  // from the last group, which is still evaluated after the group of item 13 has already made the
  // rule fire.
  EXPECT_EQ(std::vector<WORD>(involved.ids(), involved.ids() + involved.count()),
            (std::vector<WORD>{13, 18}));
}

TEST(CnstRules, ModeWordBitsIdleTheConditionsOfDefaultChecksAndAdjustments) {
  struct Case {
    WORD modeWord, checkKind, fires;
  };
  // Bit 0x200 idles kind 1 and bit 0x100 idles kind 2, neither affecting the other kind. Kind 0
  // fires even with both bits set (0x300).
  const Case cases[] = {{0x200, 1, 0}, {0x200, 0, 1}, {0x200, 2, 1},
                        {0x100, 2, 0}, {0x100, 1, 1}, {0x300, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.modeWord << " kind " << c.checkKind);
    Fixture f;
    // The single condition is made true, so an answer of 0 can come only from the mode word.
    f.st.Set(7, 2);
    MemoryRule rule(c.modeWord);
    rule.Add(7, 1, {2}, 3);
    WORD bits = 0;
    EXPECT_EQ(CnstEvalConditions(c.checkKind, 0, FakePrinter(), &f.ctx, &f.item, rule.get(),
                                 nullptr, &bits, nullptr, nullptr),
              c.fires);
  }
}

TEST(CnstRules, ConditionOperatorsAgainstSeveralValues) {
  struct Case {
    BYTE op;
    std::vector<std::int16_t> values;
    std::int16_t stored;
    WORD holds;
  };
  // With several values, operator 1 needs one match and operator 2 needs none: stored 2 against
  // {1, 2} gives 1 and 0. The row {5, 9} with stored 7 holds for operator 6 although 7 is below 9.
  // Operator 13 is answered with the error code 2, not with "does not hold".
  const Case cases[] = {
      {2, {1, 2}, 3, 1},  {2, {1, 2}, 1, 0}, {2, {1, 2}, 2, 0}, {1, {1, 2}, 2, 1},
      {1, {1, 2}, 3, 0},  {3, {5}, 4, 1},    {3, {5}, 5, 0},    {4, {5}, 5, 1},
      {5, {5}, 6, 1},     {5, {5}, 5, 0},    {6, {5}, 5, 1},    {6, {5, 9}, 7, 1},
      {9 + 4, {5}, 5, 2}, {0, {-3}, -3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << int{c.op} << " stored " << c.stored);
    Fixture f;
    f.st.Set(7, c.stored);
    MemoryRule rule;
    rule.Add(7, c.op, c.values, 3);
    WORD bits = 0;
    EXPECT_EQ(CnstEvalCondition(&f.ctx, &f.item, &rule.get()->conditions.items[0].condition,
                                nullptr, &bits),
              c.holds);
  }
}

TEST(CnstRules, ConditionOnAnUnknownItemDoesNotHold) {
  // Guards the premise of the test: if id 65000 ever gained a range entry, the expectation below
  // would no longer be about an unknown item.
  ASSERT_EQ(ItemFindRange(65000), nullptr);
  Fixture f;
  MemoryRule rule;
  rule.Add(65000, 1, {0}, 3);
  WORD bits = 0;
  EXPECT_EQ(CnstEvalCondition(&f.ctx, &f.item, &rule.get()->conditions.items[0].condition, nullptr,
                              &bits),
            0);
  MemoryRule empty;
  empty.Add(7, 1, {}, 3);  // a condition without values is an error
  EXPECT_EQ(CnstEvalCondition(&f.ctx, &f.item, &empty.get()->conditions.items[0].condition, nullptr,
                              &bits),
            2);
}

// The test model's rules through the entry operation.
class CnstCheckItemTest : public testing::Test {
 protected:
  // A quiet starting point: with item 7 at 1, value 2 of item 16 fires nothing, and with 4097 at 1
  // the item-level rule stays silent. Each test then changes just the items it needs.
  void SetUp() override {
    st_.Set(4097, 1);
    st_.Set(16, 1);
    st_.Set(7, 1);
    st_.Set(13, 1);
    st_.Set(18, 1);
  }
  // Passes the address of value, so a value is always proposed; item-level checks with a null
  // value must call CnstCheckItem directly. The list is requested only when changed is given, and
  // its old contents are replaced whatever code comes back.
  WORD Check(WORD kind, WORD item, std::int16_t value, ConstraintResult* r,
             std::vector<WORD>* changed = nullptr, const WORD* filter = nullptr) {
    WORD* list = nullptr;
    const WORD code = CnstCheckItem(kind, FakePrinter(), model_.ddd(), st_.s(), st_.d(), filter,
                                    item, 2, &value, r, changed != nullptr ? &list : nullptr);
    if (changed != nullptr) *changed = Take(list);
    return code;
  }
  Model model_;
  Settings st_;
};

TEST_F(CnstCheckItemTest, FiredRulesMergeTheirModes) {
  struct Case {
    const char* what;
    std::int16_t value;
    std::int16_t orientation, source, collate;
    WORD mode;
    std::size_t fired;
  };
  // Merging is not a plain minimum or maximum of the mode numbers: 3 with 2 gives the smaller, 9
  // with 4 gives the larger. The row with nine rules exists to exceed the eight entries checked
  // for below.
  const Case cases[] = {
      {"modes 3 and 2 give 2", 2, 2, 2, 1, 2, 2},
      {"mode 2 alone", 2, 2, 1, 1, 2, 1},
      {"no condition holds", 2, 1, 2, 1, 0, 0},
      {"modes 9 and 4 give 9", 3, 1, 1, 0, 9, 2},
      {"a trigger list tests only the item's value", 4, 2, 1, 1, 2, 1},
      {"nine rules without conditions", 5, 1, 1, 1, 4, 9},
      {"the second group holds", 7, 1, 1, 1, 2, 1},
      {"neither group holds", 7, 1, 1, 0, 0, 0},
      {"a value without rules", 1, 2, 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    st_.Set(7, c.orientation);
    st_.Set(13, c.source);
    st_.Set(18, c.collate);
    Result r;
    ASSERT_EQ(Check(0, 16, c.value, r.get()), 0);
    EXPECT_EQ(r->mode, c.mode);
    EXPECT_EQ(r.first().size(), c.fired);
    // Up to eight fired rules stay in the array inside the result; with the ninth, firstList has
    // to point elsewhere.
    EXPECT_EQ(r->firstList == r->firstInline, c.fired <= 8);
  }
}

TEST_F(CnstCheckItemTest, ChangedListNamesTheConditionItemsOfFiredGroups) {
  st_.Set(7, 2);
  st_.Set(13, 2);
  Result r;
  std::vector<WORD> changed;
  ASSERT_EQ(Check(0, 16, 2, r.get(), &changed), 0);
  // The changed list also names the tested item 16, while the involved list holds just the items
  // of the conditions.
  EXPECT_EQ(changed, (std::vector<WORD>{7, 13, 16}));
  EXPECT_EQ(r.involved(), (std::vector<WORD>{7, 13}));
  // Nothing fired: no list.
  st_.Set(7, 1);
  // Reuses both r and the filled changed vector, so a list left over from the first check would
  // show up here.
  ASSERT_EQ(Check(0, 16, 2, r.get(), &changed), 0);
  EXPECT_TRUE(changed.empty());
}

TEST_F(CnstCheckItemTest, SecondPassRulesFireWhenTheValueEntersTheTrigger) {
  struct Case {
    WORD kind;
    std::int16_t stored;
    WORD mode;
    std::size_t fired;
  };
  // An ordinary check from 1-sided fires both rules; where the proposed value
  // is the stored one, only the rule without conditions fires.
  const Case cases[] = {{0, 1, 2, 2}, {1, 6, 4, 1}, {2, 6, 4, 1}, {0, 6, 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " stored " << c.stored);
    st_.Set(7, 2);
    st_.Set(16, c.stored);
    Result r;
    ASSERT_EQ(Check(c.kind, 16, 6, r.get()), 0);
    EXPECT_EQ(r->mode, c.mode);
    // Second-pass rules are recorded in their own list, so the first list stays empty even when
    // two rules fire.
    EXPECT_TRUE(r.first().empty());
    EXPECT_EQ(r.second().size(), c.fired);
  }
}

TEST_F(CnstCheckItemTest, DefaultCheckSkipsTheValuesOfAClosedItem) {
  // Item 4097 at 0 makes the item-level rule fire with mode 1, which closes item 16. Item 7 at 2
  // also arms the rule for value 2, so the default check has something to skip.
  st_.Set(4097, 0);
  st_.Set(7, 2);
  Result itemLevel;
  WORD* list = nullptr;
  ASSERT_EQ(CnstCheckItem(0, FakePrinter(), model_.ddd(), st_.s(), st_.d(), nullptr, 16, 2, nullptr,
                          itemLevel.get(), &list),
            0);
  EXPECT_EQ(itemLevel->mode, 1);
  EXPECT_EQ(Take(list), (std::vector<WORD>{4097, 16}));
  Result r;
  // The 99 is a marker: an empty vector afterwards proves that the list was really replaced.
  std::vector<WORD> changed{99};
  ASSERT_EQ(Check(1, 16, 2, r.get(), &changed), 0);
  EXPECT_EQ(r->mode, 0);
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(r.first().size(), 1u);  // the item-level rule, kept with mode 0
  // An ordinary check still tests the value.
  ASSERT_EQ(Check(0, 16, 2, r.get()), 0);
  EXPECT_EQ(r->mode, 2);
}

TEST_F(CnstCheckItemTest, ItemWithoutRulesKeepsAReusedResult) {
  // Items the driver data does not describe keep the last answer; an item
  // whose record lists no rules gets an empty one.
  struct Case {
    WORD item;
    bool kept;
  };
  const Case cases[] = {{17, true}, {65000, true}, {18, false}, {7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    st_.Set(7, 2);
    Result r;
    ASSERT_EQ(Check(0, 16, 2, r.get()), 0);
    ASSERT_EQ(r->mode, 2);
    // Copied before the second check, which may rewrite the same result; the kept rows compare
    // against this copy.
    const std::vector<WORD> fired = r.first();
    ASSERT_EQ(Check(0, c.item, 1, r.get()), 0);
    EXPECT_EQ(r->mode, c.kept ? 2 : 0);
    EXPECT_EQ(r.first(), c.kept ? fired : std::vector<WORD>{});
  }
}

TEST_F(CnstCheckItemTest, FilterReevaluatesOnlyDependentResults) {
  st_.Set(7, 2);
  Result r;
  ASSERT_EQ(Check(0, 16, 2, r.get()), 0);
  ASSERT_EQ(r->mode, 2);
  // Makes the stored answer outdated on purpose. A kept result still shows mode 2, whereas a fresh
  // evaluation gives 0, so the two outcomes can be told apart. The filters are lists of item ids
  // ended by 0.
  st_.Set(7, 1);
  const WORD unrelated[] = {18, 0};
  ASSERT_EQ(Check(0, 16, 2, r.get(), nullptr, unrelated), 0);
  EXPECT_EQ(r->mode, 2);  // kept: nothing it depends on changed
  const WORD related[] = {18, 7, 0};
  ASSERT_EQ(Check(0, 16, 2, r.get(), nullptr, related), 0);
  EXPECT_EQ(r->mode, 0);
  const WORD itself[] = {16, 0};
  // Flips the expected answer back to 2, so that keeping the previous 0 would be noticed when the
  // filter names the tested item itself.
  st_.Set(7, 2);
  ASSERT_EQ(Check(0, 16, 2, r.get(), nullptr, itself), 0);
  EXPECT_EQ(r->mode, 2);
}

TEST_F(CnstCheckItemTest, RefusesMissingArgumentsWithoutAList) {
  Result r;
  std::int16_t value = 2;
  // Any non-null address will do; it is never read through. It shows that a refused call resets
  // the list pointer to null.
  WORD* list = reinterpret_cast<WORD*>(&value);
  EXPECT_EQ(CnstCheckItem(0, FakePrinter(), nullptr, st_.s(), st_.d(), nullptr, 16, 2, &value,
                          r.get(), &list),
            1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(CnstCheckItem(0, FakePrinter(), model_.ddd(), nullptr, st_.d(), nullptr, 16, 2, &value,
                          r.get(), nullptr),
            1);
  EXPECT_EQ(CnstCheckItem(0, FakePrinter(), model_.ddd(), st_.s(), st_.d(), nullptr, 16, 2, &value,
                          nullptr, nullptr),
            1);
  // With item 7 at 2, value 2 has a rule that fires, so the missing printer is met by a check with
  // real work to do.
  st_.Set(7, 2);
  list = reinterpret_cast<WORD*>(&value);
  EXPECT_EQ(CnstCheckItem(0, nullptr, model_.ddd(), st_.s(), st_.d(), nullptr, 16, 2, &value,
                          r.get(), &list),
            1);
  EXPECT_EQ(list, nullptr);
}

TEST_F(CnstCheckItemTest, ApplyRunWritesTheActionsOfFiredRules) {
  st_.Set(7, 2);
  st_.Set(13, 2);
  st_.Set(18, 0);
  const CnstContext ctx = st_.ctx(model_.ddd());
  // Both passes share the settings, so value 3 starts from what the actions for value 2 left
  // behind.
  for (std::int16_t value : {std::int16_t{2}, std::int16_t{3}}) {
    SCOPED_TRACE(value);
    const CnstItemValue item{16, 2, &value};
    CnstRecord entry;
    ASSERT_EQ(entry.find_item(model_.ddd(), 16, &value), 0);
    CnstIdList applied;
    ASSERT_EQ(CnstRunRuleList(2, FALSE, 0, FakePrinter(), &ctx, &item, nullptr, entry.get(),
                              applied.list(), applied.counter(), nullptr, nullptr),
              0);
    if (value == 2) {
      EXPECT_EQ(std::vector<WORD>(applied.ids(), applied.ids() + applied.count()),
                (std::vector<WORD>{16}));
      // SetUp already stored 1 in item 16, so it is the applied list above that shows the action
      // ran.
      EXPECT_EQ(st_.Get(16), 1);
    } else {
      // The first action makes the second rule's condition fail.
      EXPECT_EQ(std::vector<WORD>(applied.ids(), applied.ids() + applied.count()),
                (std::vector<WORD>{18}));
      // Item 18 started at 0 and was written between the two rules: actions take effect at once,
      // and later rules of the same run see them.
      EXPECT_EQ(st_.Get(18), 1);
      EXPECT_EQ(st_.Get(13), 2);
    }
  }
}

TEST_F(CnstCheckItemTest, ValueEqualsStoredAndSetItem) {
  const CnstContext ctx = st_.ctx(model_.ddd());
  std::int16_t one = 1, two = 2;
  const CnstItemValue same{16, 2, &one}, other{16, 2, &two}, unknown{65000, 2, &one};
  // Both answers are non-zero, so callers must compare with 9 (equal) and 10 (different) rather
  // than test for truth; 1 reports a failure.
  EXPECT_EQ(CnstValueEqualsStored(&ctx, &same), 9);
  EXPECT_EQ(CnstValueEqualsStored(&ctx, &other), 10);
  EXPECT_EQ(CnstValueEqualsStored(&ctx, &unknown), 1);
  EXPECT_EQ(CnstSetItem(&ctx, &other), 0);
  EXPECT_EQ(st_.Get(16), 2);
  const char16_t* text = u"Draft";
  // A type 6 value is a pointer to the text pointer, hence &text. Reading it back gives the
  // address of the characters in the slot, which is why the slot is cast below.
  const CnstItemValue stamp{297, 6, &text};
  EXPECT_EQ(CnstSetItem(&ctx, &stamp), 0);
  ULONGLONG slot = 0;
  WORD type = 0;
  ASSERT_EQ(CnstReadStored(&ctx, 297, &slot, &type), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(slot)), u"Draft");
  const CnstItemValue none{16, 2, nullptr}, badType{16, 9, &one};
  EXPECT_EQ(CnstSetItem(&ctx, &none), 1);
  EXPECT_EQ(CnstSetItem(&ctx, &badType), 1);
}

}  // namespace

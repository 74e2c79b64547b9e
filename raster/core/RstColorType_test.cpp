/*
 * Checks the colour types from one table of expected answers, then checks object identity. The
 * table drives a parameterised test of predicates and channel counts and is reused to show that
 * the addresses all differ. Further tests compare instance() with the base accessors and call one
 * accessor from several threads at once.
 */
#include "raster/core/RstColorType.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TypeCase {
  const char* name;
  // Holds the accessor, not its result, so the test can call it twice and compare the addresses.
  const RstColorType* (*get)();
  const char* predicates;  // letters of the predicates that answer true
  int channels;
};

// Turns the answers into one string, so a predicate that is wrongly true shows up as well as one
// that is missing. Letters follow the order of the tests here, which the table must match: L*
// gives "gs", not "sg".
std::string predicates(const RstColorType* t) {
  std::string s;
  if (t->is_gray()) s += 'g';
  if (t->is_gray_reverse()) s += 'r';
  if (t->is_rgb()) s += 'R';
  if (t->is_cmy()) s += 'c';
  if (t->is_cmyk()) s += 'k';
  if (t->is_lab()) s += 'L';
  if (t->is_ycbcr()) s += 'y';
  if (t->is_hsl()) s += 'h';
  if (t->is_lstar()) s += 's';
  return s;
}

const TypeCase kTypes[] = {
    {"unknown", &RstColorType::unknown, "", 0},
    {"gray", &RstColorType::gray, "g", 1},
    {"gray_reverse", &RstColorType::gray_reverse, "r", 1},
    {"rgb", &RstColorType::rgb, "R", 3},
    {"cmy", &RstColorType::cmy, "c", 3},
    {"cmyk", &RstColorType::cmyk, "k", 4},
    {"lab", &RstColorType::lab, "L", 3},
    {"itu_lab", &RstColorType::itu_lab, "L", 3},
    {"ycbcr", &RstColorType::ycbcr, "y", 3},
    {"hsl", &RstColorType::hsl, "h", 3},
    {"lstar", &RstColorType::lstar, "gs", 1},
};

class RstColorTypeTable : public ::testing::TestWithParam<TypeCase> {};

TEST_P(RstColorTypeTable, PredicatesAndChannels) {
  const TypeCase& c = GetParam();
  const RstColorType* t = c.get();
  ASSERT_NE(t, nullptr);
  // A second call must return the same object, not an equal one.
  EXPECT_EQ(t, c.get());
  EXPECT_EQ(predicates(t), c.predicates);
  EXPECT_EQ(t->channels(), c.channels);
}

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, RstColorTypeTable, ::testing::ValuesIn(kTypes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RstColorType, EveryColourTypeIsADistinctObject) {
  std::set<const RstColorType*> seen;
  for (const TypeCase& c : kTypes) seen.insert(c.get());
  // A set drops repeated addresses, so an object shared by two rows would make it smaller than the
  // table.
  EXPECT_EQ(seen.size(), std::size(kTypes));
  EXPECT_NE(RstColorType::lab(), RstColorType::itu_lab());
}

TEST(RstColorType, InstanceAccessorsShareTheObject) {
  EXPECT_EQ(RstGrayColorType::instance(), RstColorType::gray());
  EXPECT_EQ(RstGrayReverseColorType::instance(), RstColorType::gray_reverse());
  EXPECT_EQ(RstRGBColorType::instance(), RstColorType::rgb());
  EXPECT_EQ(RstCMYColorType::instance(), RstColorType::cmy());
  EXPECT_EQ(RstCMYKColorType::instance(), RstColorType::cmyk());
  EXPECT_EQ(RstYCbCrColorType::instance(), RstColorType::ycbcr());
  EXPECT_EQ(RstLstarColorType::instance(), RstColorType::lstar());
}

TEST(RstColorType, ConcurrentFirstUseGivesOneObject) {
  // The block runs in a child process, which exits with 0 only if all eight threads got the same
  // address.
  EXPECT_EXIT(
      {
        std::vector<std::thread> threads;
        std::vector<const RstColorType*> seen(8);
        for (size_t i = 0; i < seen.size(); ++i) {
          // The index is captured by value because the loop changes it while threads run; each
          // thread writes its own element, so no lock is needed.
          threads.emplace_back([&seen, i] { seen[i] = RstColorType::itu_lab(); });
        }
        for (auto& t : threads) t.join();
        std::exit(std::set<const RstColorType*>(seen.begin(), seen.end()).size() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

/*
 * Checks the stamp and label writers by comparing the exact text they put on the main output. The
 * tests set device items by number on an empty PDEV, call a writer and compare the captured lines,
 * so the mapping from item to line is tested along with the wording. The fixture pins the clock
 * and the user name, on which the date, time and user parts of the label depend. Cases sit in
 * tables, and each row gets a PDEV of its own.
 */
#include "driver/job/PjlStampLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/RmJobData.h"
#include "driver/job/testing/PjlTestOutput.h"
#include "platform/system/system_info.h"

namespace {

using pdev_test::MakeEmptyPdev;

// Spelt out again here, so that a change to the prefix in the writers makes these tests fail.
#define D "@PJL DEFAULT "

// 2026-03-07 09:05 UTC; the clock's local time is UTC.
constexpr std::int64_t kClock = 1772874300000;

class PjlStampLabelTest : public pjl_test::PjlTest {
 protected:
  // The base set-up runs first and the base tear-down last, with the clock and user name changed
  // only in between.
  void SetUp() override {
    PjlTest::SetUp();
    platform::set_clock([] { return kClock; });
    platform::set_user_name(u"alice");
  }
  void TearDown() override {
    // Both settings live outside the fixture object, so they are taken back here; otherwise a
    // later test could see the fixed clock or the last row's user name.
    platform::set_clock(nullptr);
    platform::set_user_name(std::nullopt);
    PjlTest::TearDown();
  }
};

std::string Captured(RmPdev* pdev, int (*writer)(RmPdev*), int expectedResult) {
  // Empties the capture first, so that lines from an earlier table row do not count towards this
  // one.
  pjl_test::Clear();
  EXPECT_EQ(writer(pdev), expectedResult);
  return pjl_test::Main(pdev);
}

// ---------------------------------------------------------------- stamps

struct StampCase {
  const char* name;
  int mode, dateForm, delimiter, id, colour, labelOn;
  const char16_t* label;
  const char* lines;  // with "#" for the stamp's keyword ("STAMP" or "STAMP2")
};

std::string Keyed(const char* lines, const char* key) {
  std::string s = lines;
  // The search resumes where the key was just put in, so the key itself must hold no '#' or the
  // loop would not end. "#ID = 7" with "STAMP2" becomes "STAMP2ID = 7".
  for (std::size_t at = s.find('#'); at != std::string::npos; at = s.find('#', at))
    s.replace(at, 1, key);
  return s;
}

TEST_F(PjlStampLabelTest, StampLinesFollowTheirSettings) {
  // The first two rows fill in every setting to show that modes 99 and 0 ignore them. Identifier
  // 65535 would print as -1 if it were read as a signed 16-bit value. The double-byte label has
  // the full 12 characters, which take 24 bytes. In the last row the quote, the line feed and the
  // escape character drop out and the rest of the text stays.
  const std::vector<StampCase> cases = {
      {"no stamp lines", 99, 2, 1, 7, 1, 1, u"X", ""},
      {"stamp off", 0, 2, 1, 7, 1, 1, u"X", D "#ID = OFF\n"},
      {"no date", 1, 0, 1, 12, 0, 0, u"", D "#ID = 12\n" D "#COLOR = GRAY\n" D "#LABEL = OFF\n"},
      {"date off", 1, 1, 2, 12, 1, 0, u"",
       D "#DATE = OFF\n" D "#ID = 12\n" D "#COLOR = RED\n" D "#LABEL = OFF\n"},
      {"form 1, period", 1, 2, 1, 0, 2, 1, u"PAID",
       D "#DATE = FORM1\n" D "#DATEDELIMITER = PERIOD\n" D "#ID = 0\n" D "#COLOR = BLACK\n" D
         "#LABEL = \"PAID\"\n"},
      {"form 2, hyphen", 1, 3, 2, 1, 1, 0, u"",
       D "#DATE = FORM2\n" D "#DATEDELIMITER = HYPHEN\n" D "#ID = 1\n" D "#COLOR = RED\n" D
         "#LABEL = OFF\n"},
      {"form 3, slash", 5, 4, 3, 2, 0, 0, u"",
       D "#DATE = FORM3\n" D "#DATEDELIMITER = SLASH\n" D "#ID = 2\n" D "#COLOR = GRAY\n" D
         "#LABEL = OFF\n"},
      {"date form 5 keeps the delimiter", 1, 5, 4, 3, 9, 0, u"",
       D "#DATEDELIMITER = COMMA\n" D "#ID = 3\n" D "#COLOR = BLACK\n" D "#LABEL = OFF\n"},
      {"unknown delimiter", 1, 2, 5, 4, 1, 0, u"",
       D "#DATE = FORM1\n" D "#ID = 4\n" D "#COLOR = RED\n" D "#LABEL = OFF\n"},
      {"identifier 65535", 1, 0, 0, 65535, 1, 0, u"",
       D "#ID = 65535\n" D "#COLOR = RED\n" D "#LABEL = OFF\n"},
      {"double-byte label", 1, 0, 0, 65535, 1, 1,
       u"\u6587\u66f8\u6587\u66f8\u6587\u66f8\u6587\u66f8"
       u"\u6587\u66f8\u6587\u66f8",
       D "#ID = 65535\n" D "#COLOR = RED\n" D
         "#LABEL = \"\x95\xb6\x8f\x91\x95\xb6\x8f\x91\x95\xb6\x8f\x91\x95\xb6\x8f\x91\x95\xb6\x8f"
         "\x91\x95\xb6\x8f\x91\"\n"},
      {"a label cannot end its line or close its quotes", 1, 0, 0, 5, 1, 1, u"A\"\n@PJL\x1b",
       D "#ID = 5\n" D "#COLOR = RED\n" D "#LABEL = \"A@PJL\"\n"},
  };
  struct Items {
    const char* key;
    WORD mode, dateForm, delimiter, id, colour, labelOn, label;
    int (*writer)(RmPdev*);
  };
  // The stamps do not number their items in the same order: the colour, 455, comes before the
  // identifier, 457, in the first, but 469 follows 468 in the second.
  const Items kItems[] = {{"STAMP", 454, 460, 481, 457, 455, 1339, 456, PjlWriteStamp},
                          {"STAMP2", 467, 471, 482, 468, 469, 1344, 470, PjlWriteStamp2}};
  for (const Items& items : kItems) {
    for (const StampCase& c : cases) {
      SCOPED_TRACE(std::string(items.key) + ": " + c.name);
      // Built anew for each row, so that only this stamp's items are set; an accessor that read
      // the other stamp's item would miss the row's value.
      auto t = MakeEmptyPdev();
      ASSERT_EQ(t->set(items.mode, c.mode), 0);
      ASSERT_EQ(t->set(items.dateForm, c.dateForm), 0);
      ASSERT_EQ(t->set(items.delimiter, c.delimiter), 0);
      ASSERT_EQ(t->set(items.id, c.id), 0);
      ASSERT_EQ(t->set(items.colour, c.colour), 0);
      ASSERT_EQ(t->set(items.labelOn, c.labelOn), 0);
      ASSERT_EQ(t->setText(items.label, c.label), 0);
      const int expected = c.mode == 99 ? 0 : 1;
      EXPECT_EQ(Captured(&t->pdev, items.writer, expected), Keyed(c.lines, items.key));
    }
  }
}

// ----------------------------------------------------------------- label

// The label lines around a label string, with the plain placement.
std::string LabelLines(const char* corner, const std::string& text, int font) {
  // The font argument is the size as printed, not the level of item 404, and the same size is
  // expected for width and height.
  const std::string f = std::to_string(font);
  return std::string(D "LABELCORNER = ") + corner + "\n" D "LABELSTRING = \"" + text +
         "\"\n" D "LABELLOCX = 5\n" D "LABELLOCY = 3\n" D "LABELROTATE = 0\n" D
         "LABELFONTWIDTH = " +
         f + "\n" D "LABELFONTHEIGHT = " + f + "\n";
}

TEST_F(PjlStampLabelTest, LabelLinesFollowTheirSettings) {
  struct Case {
    const char* name;
    DWORD parts;  // bit 0 text, 1 date, 2 time, 3 user name
    int corner;
    int level;
    int model;
    const char16_t* text;
    std::string lines;
  };
  // A space parts label text and user name, and a bracket follows without one, holding the date,
  // the time or both. Corner values 1 and 0 match none of the three listed ones and give the
  // bottom right. Levels 0 and 2 both expect size 33, but under different models.
  const std::vector<Case> cases = {
      {"no part", 0, 257, 0, 0, u"Draft", ""},
      {"text alone, top left", 1, 257, 0, 0, u"Draft", LabelLines("TOP_LEFT", "Draft", 33)},
      {"text and user, top right", 9, 769, 1, 0, u"Draft",
       LabelLines("TOP_RIGHT", "Draft alice", 44)},
      {"the time alone", 4, 259, 2, 2817, u"Draft", LabelLines("BOTTOM_LEFT", "(09:05)", 33)},
      {"the date alone", 2, 1, 6, 0, u"", LabelLines("BOTTOM_RIGHT", "(26/03/07)", 78)},
      {"every part", 15, 0, 3, 2826, u"Draft",
       LabelLines("BOTTOM_RIGHT", "Draft alice(26/03/07 09:05)", 37)},
      {"a text cannot inject a command", 1, 257, 0, 0, u"a\"\r\n\x1b@PJL RESET",
       LabelLines("TOP_LEFT", "a@PJL RESET", 33)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = MakeEmptyPdev();
    const WORD flags[] = {1299, 1300, 1301, 1304};
    // Takes the mask apart into the flag items: parts 9 sets 1299 for the text and 1304 for the
    // user name and clears the other two.
    for (int bit = 0; bit < 4; ++bit) ASSERT_EQ(t->set(flags[bit], (c.parts >> bit) & 1), 0);
    ASSERT_EQ(t->set(303, c.corner), 0);
    ASSERT_EQ(t->set(404, c.level), 0);
    ASSERT_EQ(t->set(4625, c.model), 0);
    ASSERT_EQ(t->setText(299, c.text), 0);
    // This test attaches no job data to the PDEV and expects the plain placement.
    EXPECT_EQ(Captured(&t->pdev, PjlWriteLabel, c.parts != 0 ? 1 : 0), c.lines);
  }
}

TEST_F(PjlStampLabelTest, UserNameOfTheLabelIsTheOwnersOrUnknownUser) {
  struct Case {
    const char* name;
    int kind;  // device item 4615
    const char16_t* user;
    const char16_t* text4609;
    const char16_t* text4638;
    const char* shown;
  };
  // 31 and 32 single-byte characters, one on each side of the limit.
  const char16_t* k31 = u"abcdefghijabcdefghijabcdefghijX";
  const char16_t* k32 = u"abcdefghijabcdefghijabcdefghijXY";
  // The three sources hold different names in the first three rows, so the result shows which one
  // was read. The last row reaches the limit with 16 characters of two bytes each, which shows
  // that bytes are counted.
  const std::vector<Case> cases = {
      {"job user", 0, u"bob", u"dev1", u"dev2", "bob"},
      {"device text 4609", 1, u"bob", u"dev1", u"dev2", "dev1"},
      {"device text 4638", 2, u"bob", u"dev1", u"dev2", "dev2"},
      {"31 bytes kept", 1, u"bob", k31, u"", "abcdefghijabcdefghijabcdefghijX"},
      {"32 bytes refused", 1, u"bob", k32, u"", "UnknownUser"},
      {"16 double-byte characters refused", 2, u"bob", u"",
       u"\u6587\u6587\u6587\u6587\u6587\u6587\u6587\u6587\u6587\u6587\u6587\u6587\u6587\u6587"
       u"\u6587\u6587",
       "UnknownUser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the fixture's user name for this row.
    platform::set_user_name(std::u16string(c.user));
    auto t = MakeEmptyPdev();
    ASSERT_EQ(t->set(4615, c.kind), 0);
    ASSERT_EQ(t->setText(4609, c.text4609), 0);
    ASSERT_EQ(t->setText(4638, c.text4638), 0);
    pjl_test::Clear();
    // Mask 8 asks for the user name alone, so the label string is the bare name. Calling the
    // string writer directly keeps the corner, position and font lines out of the comparison.
    EXPECT_EQ(PjlWriteLabelString(&t->pdev, u"", 8), 1);
    EXPECT_EQ(pjl_test::Main(&t->pdev), std::string(D "LABELSTRING = \"") + c.shown + "\"\n");
  }
}

TEST_F(PjlStampLabelTest, LabelAreaPlacementFollowsMarginModePaperKindAndOrientation) {
  struct Case {
    LONG m, k, o;
    const char* corner;
    int x, y, rotate;
  };
  // Kinds 0 and 6 stand for those outside 1 to 5; in landscape they get rotation 270 under mode 1
  // but 0 under mode 2. For A4 under mode 2 the offset of 116 moves from y in portrait to x in
  // landscape, where the label is turned by 90.
  const std::vector<Case> cases = {
      {1, 5, 0, "BOTTOM_RIGHT", 5, 5, 0},    {1, 5, 1, "BOTTOM_LEFT", 5, 5, 0},
      {1, 3, 0, "BOTTOM_LEFT", 5, 5, 0},     {1, 0, 1, "BOTTOM_RIGHT", 5, 5, 270},
      {2, 5, 0, "TOP_RIGHT", 5, 116, 0},     {2, 5, 1, "BOTTOM_RIGHT", 116, 5, 90},
      {2, 2, 0, "BOTTOM_RIGHT", 5, 5, 270},  {2, 4, 1, "BOTTOM_LEFT", 5, 5, 0},
      {2, 1, 0, "BOTTOM_LEFT", 5, 5, 0},     {2, 3, 1, "BOTTOM_RIGHT", 5, 5, 270},
      {2, 0, 0, "BOTTOM_LEFT", 5, 5, 0},     {2, 6, 1, "BOTTOM_RIGHT", 5, 5, 0},
      {0, 5, 1, "BOTTOM_RIGHT", 116, 5, 90},  // any mode but 1 takes the rows of 2
      {2, 5, 2, "TOP_RIGHT", 5, 116, 0},      // any orientation but 1 is portrait
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "m " << c.m << " k " << c.k << " o " << c.o);
    auto t = MakeEmptyPdev();
    // At least one part must be on, since PjlWriteLabel returns 0 on an empty mask before it looks
    // at the placement.
    ASSERT_EQ(t->set(1299, 1), 0);
    ASSERT_EQ(t->setText(299, u"Area"), 0);
    // Item 303 says top left; the label-area placement overrides it.
    ASSERT_EQ(t->set(303, 257), 0);
    auto job = std::make_unique<RmJobData>();
    // The PDEV gets a plain pointer, so job has to stay alive until the writer has run.
    t->pdev.jobData = job.get();
    job->page.labelMargin = 1;
    job->page.labelMarginMode = c.m;
    job->page.paperKind = c.k;
    job->page.paperOrientation = c.o;
    const std::string expected =
        std::string(D "LABELCORNER = ") + c.corner +
        "\n" D "LABELSTRING = \"Area\"\n" D "LABELLOCX = " + std::to_string(c.x) +
        "\n" D "LABELLOCY = " + std::to_string(c.y) +
        "\n" D "LABELROTATE = " + std::to_string(c.rotate) +
        "\n" D "LABELFONTWIDTH = 33\n" D "LABELFONTHEIGHT = 33\n";
    // Goes through PjlWriteLabel and not the label-area writer itself, so that the hand-over and
    // the values taken from the page are tested as well.
    EXPECT_EQ(Captured(&t->pdev, PjlWriteLabel, 1), expected);
  }
}

TEST_F(PjlStampLabelTest, LongDoubleByteLabelStringFitsItsLine) {
  auto t = MakeEmptyPdev();
  // 64 characters fill the composed text to its limit. At two bytes each the line is 28 + 128 + 2
  // = 158 bytes long, and a line cut short or a character split in half would fail the comparison.
  std::u16string text(64, u'\u6587');
  pjl_test::Clear();
  EXPECT_EQ(PjlWriteLabelString(&t->pdev, text.c_str(), 1), 1);
  std::string expected = D "LABELSTRING = \"";
  for (int i = 0; i < 64; ++i) expected += "\x95\xb6";
  EXPECT_EQ(pjl_test::Main(&t->pdev), expected + "\"\n");
}

}  // namespace

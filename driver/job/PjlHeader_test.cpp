/*
 * Checks the text of the whole job header for settings at the edges of its rules, and the choice
 * of writer by model code. Header() clears the captured output, writes one header and returns what
 * reached the main output, and Lines() cuts that text into lines for exact comparison. Each run
 * builds a fresh HeaderPdev and applies a fixture before it writes, so no run sees another's
 * settings. Further tests compare the selected writer with a direct call, walk the order of the
 * opening lines and confirm that the second output stays empty.
 */
#include "driver/job/PjlHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/job/testing/PjlHeaderTest.h"

namespace {

using pjl_test::HeaderFixture;
using pjl_test::HeaderFixtures;
using pjl_test::HeaderPdev;

// A macro rather than a constant, because adjacent string literals join at compile time: D "SCALE
// = OFF\n" becomes one literal with the command in front.
#define D "@PJL DEFAULT "

// Keeps the newline at the end of each line, so expected lines must carry it too. Text after the
// last newline is dropped: "A\nB\nrest" gives "A\n" and "B\n".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

// Compares whole lines, newline included, so COPIES = 1 is not satisfied by a line that reads
// COPIES = 10.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// Lines holding this text anywhere.
bool HasText(const std::string& all, const std::string& text) {
  return all.find(text) != std::string::npos;
}

// A function that returns a value cannot hold a fatal assertion, hence EXPECT; after a failure the
// caller still gets the text that was written. The clear comes first so that the text is this
// call's alone.
std::string Header(HeaderPdev& p, const WCHAR* jobName) {
  pjl_test::Clear();
  EXPECT_EQ(PjlWriteHeader(p.pdev(), jobName), 1);
  return pjl_test::Main(p.pdev());
}

struct EdgeCase {
  const char* name;
  HeaderFixture settings;           // with the model code as item 4625
  std::vector<std::string> lines;   // lines the header holds
  // These match anywhere in the header, so they are chosen not to hit other text: the header opens
  // with ESC%-12345X, so the passcode 1234 is listed with a closing quote, and "STAMPDATE =" has
  // its equals sign so that STAMPDATEDELIMITER does not match.
  std::vector<std::string> absent;  // texts no line holds
};

using PjlHeaderEdgeTest = pjl_test::PjlHeaderTest;

TEST_F(PjlHeaderEdgeTest, EdgeCasesOfTheHeader) {
  // Expected bytes of the cut job text: a single-byte letter and 63 pairs take 1 + 63 * 2 = 127
  // bytes, and a 64th pair would end at 129, past the limit of 128.
  std::string kanji63;
  for (int i = 0; i < 63; ++i) kanji63 += "\x95\xb6";
  // 128 characters, but 1 + 127 * 2 = 255 bytes in page 932. The leading letter shifts the pairs
  // to odd offsets, so a plain cut after 128 bytes would split one.
  const std::u16string spool128 = u"a" + std::u16string(127, u'\u6587');
  const std::u16string ascii128(128, u'q');
  // Sixteen pairs fill exactly the 32 bytes that PjlWriteJobAttributes keeps; the extra letter in
  // k33 makes 33, which turns the value into UnknownUser.
  const std::u16string k32(16, u'\u6587');
  const std::u16string k33 = u"a" + k32;
  std::string sjis32;
  for (int i = 0; i < 16; ++i) sjis32 += "\x95\xb6";
  const char16_t* label1 = u"L";

  // In a row's settings the first list pairs items with numbers, the second items with texts.
  // Neighbouring rows often change one setting to show what it decides: with item 1283 at 1 and
  // item 12 at 5, item 18 at 0 gives COPIES = 1 and at 1 gives COPIES = 5. The limits differ by
  // line: an OWNER of 32 bytes is already UnknownUser, while @JOAU still keeps 32.
  const std::vector<EdgeCase> cases = {
      {"label-area mode writes the size block",
       {"", {{4625, 0}, {1299, 1}}, {{299, label1}}, true, u"d", u"s", u"J"},
       {D "SCALE = OFF\n", D "INPUTMODE = AUTO_JISA\n", D "OUTPUTMODE = OTHER_JISA\n",
        D "PAPER1SIZE = JIS_A2\n", D "IMAGE1ROTATE = FIRST\n"},
       {}},
      {"output paper 273: no size block, rotate lines kept",
       {"", {{4625, 0}, {262, 273}, {1299, 1}}, {{299, label1}}, true, u"d", u"s", u"J"},
       {D "IMAGE1ROTATE = FIRST\n", D "IMAGE15ROTATE = FIRST\n"},
       {"SCALE", "INPUTMODE", "OUTPUTMODE", "PAPER1SIZE", "LAYOUT"}},
      {"owner of 31 bytes kept",
       {"",
        {{4625, 0}, {4615, 1}},
        {{4609, u"abcdefghijabcdefghijabcdefghijX"}},
        false,
        u"d",
        u"s",
        u"J"},
       {D "OWNER = \"abcdefghijabcdefghijabcdefghijX\"\n"},
       {}},
      {"owner of 32 bytes is UnknownUser",
       {"",
        {{4625, 0}, {4615, 2}},
        {{4638, u"abcdefghijabcdefghijabcdefghijXY"}},
        false,
        u"d",
        u"s",
        u"J"},
       {D "OWNER = \"UnknownUser\"\n"},
       {"abcdefghij"}},
      {"owner cannot inject a command",
       {"", {{4625, 0}, {4615, 1}}, {{4609, u"x\"\n@PJL RESET\x1b"}}, false, u"d", u"s", u"J"},
       {D "OWNER = \"x@PJL RESET\"\n"},
       {}},
      {"job text of 128 characters keeps at most 128 bytes and no split character",
       {"", {{4625, 0}}, {}, false, u"d", spool128.c_str(), u"J"},
       {"@PJL COMMENT OID_ATT_JOB_NAME \"a" + kanji63 + "\";\n"},
       {}},
      {"job text of 128 single bytes kept whole",
       {"", {{4625, 0}}, {}, false, u"d", ascii128.c_str(), u"J"},
       {"@PJL COMMENT OID_ATT_JOB_NAME \"" + std::string(128, 'q') + "\";\n"},
       {}},
      {"refused job text gives the empty comment",
       {"", {{4625, 0}}, {}, false, u"d", u"say \"hi\"", u"J"},
       {"@PJL COMMENT OID_ATT_JOB_NAME \"\";\n"},
       {"hi"}},
      {"copies 5 by reference",
       {"", {{4625, 0}, {1283, 1}, {12, 5}, {18, 0}}, {}, false, u"d", u"s", u"J"},
       {D "COPIES = 1\n", D "COLLATIONENABLE = REVERSE\n"},
       {}},
      {"copies 5 by reference with dmCollate",
       {"", {{4625, 0}, {1283, 1}, {12, 5}, {18, 1}}, {}, false, u"d", u"s", u"J"},
       {D "COPIES = 5\n", D "COLLATIONENABLE = REVERSE\n"},
       {}},
      {"N-up with dmCollate",
       {"", {{4625, 0}, {1283, 1}, {295, 2}, {12, 5}, {18, 1}}, {}, false, u"d", u"s", u"J"},
       {D "COPIES = 5\n", D "COLLATIONENABLE = ON\n"},
       {}},
      {"stamp date form 0",
       {"", {{4625, 0}, {454, 1}, {460, 0}, {481, 1}}, {}, false, u"d", u"s", u"J"},
       {D "STAMPID = 0\n"},
       {"STAMPDATE"}},
      {"stamp date form 1",
       {"", {{4625, 0}, {454, 1}, {460, 1}, {481, 1}}, {}, false, u"d", u"s", u"J"},
       {D "STAMPDATE = OFF\n"},
       {"DELIMITER"}},
      {"stamp date form 5",
       {"", {{4625, 0}, {454, 1}, {460, 5}, {481, 1}}, {}, false, u"d", u"s", u"J"},
       {D "STAMPDATEDELIMITER = PERIOD\n"},
       {"STAMPDATE ="}},
      {"identifier 65535",
       {"",
        {{4625, 2826}, {454, 1}, {457, 65535}, {467, 1}, {468, 65535}},
        {},
        false,
        u"d",
        u"s",
        u"J"},
       {D "STAMPID = 65535\n", D "STAMP2ID = 65535\n"},
       {}},
      {"a label of the time alone",
       {"", {{4625, 0}, {1301, 1}}, {{299, u"unused"}}, false, u"d", u"s", u"J"},
       {D "LABELSTRING = \"(09:05)\"\n"},
       {"unused"}},
      {"label-area mode 2 on A4 landscape",
       {"", {{4625, 2819}, {1299, 1}, {303, 257}}, {{299, label1}}, true, u"d", u"s", u"J"},
       {D "LABELCORNER = BOTTOM_RIGHT\n", D "LABELLOCX = 116\n", D "LABELLOCY = 5\n",
        D "LABELROTATE = 90\n", "@PJL JOB NAME = \"\"\n"},
       {"TOP_LEFT"}},
      {"user text of 32 bytes",
       {"", {{4625, 2824}, {4644, 1}, {4647, 7}}, {{4649, k32.c_str()}}, false, u"d", u"s", u"J"},
       {"@PJL SET JOBATTR = \"@JOAU=" + sjis32 + "\"\n"},
       {}},
      {"user text of 33 bytes",
       {"", {{4625, 2826}, {4644, 1}, {4647, 7}}, {{4649, k33.c_str()}}, false, u"d", u"s", u"J"},
       {"@PJL SET JOBATTR = \"@JOAU=UnknownUser\"\n"},
       {}},
      {"a 30-character document name as JOBNAME",
       {"",
        {{4625, 2822}, {334, 1}, {335, 1}},
        {{461, u"h"}},
        false,
        u"abcdefghijklmnopqrstuvwxyz1234",
        u"s",
        u"J"},
       {"@PJL SET JOBNAME = \"abcdefghijklmnopqrstuvwx\"\n"},
       {"yz1234"}},
      {"the hold user name of 2823 from item 435",
       {"", {{4625, 2823}, {334, 1}}, {{461, u"main"}, {435, u"alt"}}, false, u"d", u"s", u"J"},
       {"@PJL SET USERNAME = \"alt\"\n"},
       {"main"}},
      {"the hold user name of 2825 from item 461",
       {"", {{4625, 2825}, {334, 1}}, {{461, u"main"}, {435, u"alt"}}, false, u"d", u"s", u"J"},
       {"@PJL SET USERNAME = \"main\"\n"},
       {"alt"}},
      {"the typed passcode never appears",
       {"",
        {{4625, 2827}, {334, 1}},
        {{476, u"1234"}, {483, u"MTIzNA=="}},
        false,
        u"d",
        u"s",
        u"J"},
       {"@PJL SET HOLDENCRYPTKEY = \"MTIzNA==\"\n"},
       {"1234\""}},
      {"media substitution needs the automatic source",
       {"", {{4625, 2828}, {265, 1}, {405, 9}}, {}, false, u"d", u"s", u"J"},
       {D "MEDIASOURCE = TRAY1\n"},
       {"MEDIASUBST"}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderPdev p;
    // Fatal, because a header written from settings that did not apply would prove nothing about
    // the case.
    ASSERT_TRUE(ApplyFixture(p, c.settings));
    const std::string all = Header(p, c.settings.jobName);
    const std::vector<std::string> lines = Lines(all);
    for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(lines, line)) << line << all;
    for (const std::string& text : c.absent) EXPECT_FALSE(HasText(all, text)) << text << all;
  }
}

// Writes each fixture through PjlWriteHeader and then through the writer named in the table, and
// expects equal bytes. Two writers may agree on one fixture, so the whole set is run for each
// code. Code 2828 shares the writer of 2827; 2818, 2820, 2821, 0 and 65535 take the default.
TEST_F(PjlHeaderEdgeTest, ModelCodesSelectTheirWriters) {
  using Writer = int (*)(RmPdev*, const WCHAR*);
  const struct {
    int model;
    Writer writer;
  } kSelection[] = {
      {2817, PjlWriteHeader2817},    {2819, PjlWriteHeader2819},     {2822, PjlWriteHeader2822},
      {2823, PjlWriteHeader2823},    {2824, PjlWriteHeader2824},     {2825, PjlWriteHeader2825},
      {2826, PjlWriteHeader2826},    {2827, PjlWriteHeader2827},     {2828, PjlWriteHeader2827},
      {2818, PjlWriteHeaderDefault}, {2820, PjlWriteHeaderDefault},  {2821, PjlWriteHeaderDefault},
      {0, PjlWriteHeaderDefault},    {65535, PjlWriteHeaderDefault},
  };
  for (const auto& s : kSelection) {
    for (const HeaderFixture& f : HeaderFixtures()) {
      SCOPED_TRACE(testing::Message() << s.model << ": " << f.name);
      HeaderPdev p;
      ASSERT_TRUE(ApplyFixture(p, f));
      // Set after the fixture, so that the code under test replaces any the fixture may bring.
      ASSERT_EQ(p.t->set(4625, s.model), 0);
      const std::string selected = Header(p, f.jobName);
      // Without this clear the direct call's bytes would be added to the first header's and the
      // comparison would fail.
      pjl_test::Clear();
      EXPECT_EQ(s.writer(p.pdev(), f.jobName), 1);
      EXPECT_EQ(selected, pjl_test::Main(p.pdev()));
      // rfind from position 0 can match only at the start, so this is a prefix test. It also keeps
      // two empty outputs from passing as equal.
      EXPECT_EQ(selected.rfind("\x1b%-12345X@PJL\n", 0), 0u);
    }
  }
}

TEST_F(PjlHeaderEdgeTest, HeldAndAttributeLinesStandBeforeTheJobName) {
  const int kModels[] = {2822, 2823, 2824, 2825, 2826, 2827, 2828};
  // The fixture at index 1 must turn on both held printing and the user details and use the job
  // name JOB0002; reordering the fixtures breaks this test.
  const HeaderFixture& held = HeaderFixtures()[1];
  for (int model : kModels) {
    SCOPED_TRACE(model);
    HeaderPdev p;
    ASSERT_TRUE(ApplyFixture(p, held));
    ASSERT_EQ(p.t->set(4625, model), 0);
    const std::vector<std::string> lines = Lines(Header(p, held.jobName));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "\x1b%-12345X@PJL\n");
    // Index of the next line expected; it moves on by one for each line checked, so an extra,
    // missing or swapped line fails.
    std::size_t at = 1;
    for (const char* keyword : {"@PJL SET HOLD = ", "@PJL SET HOLDTYPE = ", "@PJL SET USERNAME = ",
                                "@PJL SET HOLDENCRYPTKEY = ", "@PJL SET JOBNAME = "}) {
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(lines[at++].rfind(keyword, 0), 0u) << keyword;
    }
    // True for 2824, 2826, 2827 and 2828. There the job name follows at index 9, after the opening
    // line, five held lines and three attribute lines; for 2822, 2823 and 2825 it stands at index
    // 6.
    const bool attributes = model == 2824 || model >= 2826;
    if (attributes) {
      for (const char* value : {"@JOAU=", "@JOEP=", "@DAID="}) {
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++].rfind(std::string("@PJL SET JOBATTR = \"") + value, 0), 0u);
      }
    }
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at], "@PJL JOB NAME = \"JOB0002\"\n");
    // No SET line may follow the job name, so a held or attribute line written late or twice is
    // caught here.
    for (std::size_t i = at + 1; i < lines.size(); ++i)
      EXPECT_NE(lines[i].rfind("@PJL SET ", 0), 0u) << lines[i];
  }
}

TEST_F(PjlHeaderEdgeTest, HeaderLinesGoToTheMainOutputAlsoWithASecondOutput) {
  HeaderPdev p;
  ASSERT_TRUE(ApplyFixture(p, HeaderFixtures()[0]));
  // Item 477 is the only change to the fixture; even with it on, nothing of the header may reach
  // the second output.
  ASSERT_EQ(p.t->set(477, 1), 0);
  EXPECT_FALSE(Header(p, u"J").empty());
  EXPECT_EQ(pjl_test::Second(p.pdev()), "");
}

}  // namespace

/*
 * Checks the exact bytes of the held-job and job-attribute lines that PjlHold writes. Each case
 * sets its items on an empty PDEV, clears the captured output, calls one writer and compares the
 * whole main output and the return value with what is expected. The cases cover the switches that
 * turn the lines off, the choice between stored and document names, cuts at double-byte
 * boundaries, and characters that must not pass into a command.
 */
#include "driver/job/PjlHold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/testing/PjlTestOutput.h"
#include "platform/system/system_info.h"

namespace {

using pdev_test::MakeEmptyPdev;

// Kept as a macro so that it joins with the literals beside it, also in the middle of an
// expression.
#define S "@PJL SET "

// Twelve double-byte characters and their bytes in page 932.
const std::u16string kWide12(12, u'\u6587');
// Counts characters, not bytes: Sjis(11) is 22 bytes long.
std::string Sjis(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "\x95\xb6";
  return s;
}

// Spells out the five lines in the order WriteHold writes them, so the comparison also fixes their
// order.
std::string HeldLines(const std::string& user, const std::string& key, const std::string& name) {
  return S "HOLD = STORE\n" S "HOLDTYPE = PRIVATE\n" S "USERNAME = \"" + user +
         "\"\n" S "HOLDENCRYPTKEY = \"" + key + "\"\n" S "JOBNAME = \"" + name + "\"\n";
}

using PjlHoldTest = pjl_test::PjlTest;

TEST_F(PjlHoldTest, HeldJobLinesFollowTheirSettings) {
  struct Case {
    const char* name;
    int held;  // item 334
    const char16_t* user461;
    const char16_t* user435;
    const char16_t* key;
    int fromDocument;  // item 335
    const char16_t* storedName;
    const char16_t* documentName;
    bool alt;
    // The full expected output; when empty, the writer must also return 0.
    std::string lines;
  };
  // 24 characters take 48 bytes. The USERNAME line has 23 bytes of its own and 63 to fill beside
  // the terminator, which leaves 40 bytes, or 20 characters.
  const std::u16string user24 = kWide12 + kWide12;
  // 1 + 24 + 1 = 26 bytes. The cut to 24 keeps the letter and eleven pairs, 23 bytes, because the
  // twelfth pair would end at 25.
  const std::u16string document = u"a" + kWide12 + u"b";
  // Rows hold bare pointers into user24 and document, so both strings must outlive the table.
  const std::vector<Case> cases = {
      {"held printing off", 0, u"bob", u"al", u"QUJD", 0, u"job", u"doc", false, ""},
      {"held printing 2", 2, u"bob", u"al", u"QUJD", 0, u"job", u"doc", false, ""},
      {"stored job name", 1, u"bob", u"al", u"QUJDRA==", 0, u"job", u"doc", false,
       HeldLines("bob", "QUJDRA==", "job")},
      {"document name of 30 characters keeps 24", 1, u"bob", u"al", u"QUJD", 1, u"job",
       u"abcdefghijklmnopqrstuvwxyz1234", false,
       HeldLines("bob", "QUJD", "abcdefghijklmnopqrstuvwx")},
      {"double-byte job name cut to 24 bytes", 1, u"bob", u"al", u"QUJD", 1, u"job",
       document.c_str(), false, HeldLines("bob", "QUJD", "a" + Sjis(11))},
      {"an empty user name still holds the job", 1, u"", u"al", u"QUJD", 0, u"job", u"doc", false,
       HeldLines("", "QUJD", "job")},
      {"user name of item 435", 1, u"bob", u"al", u"QUJD", 0, u"job", u"doc", true,
       HeldLines("al", "QUJD", "job")},
      {"24 double-byte user characters cut to fit 64 bytes", 1, user24.c_str(), u"al", u"QUJD", 0,
       u"job", u"doc", false, HeldLines(Sjis(20), "QUJD", "job")},
      {"a key outside the coded alphabet is not altered but emptied", 1, u"bob", u"al", u"QU\"JD\n",
       0, u"job", u"doc", false, HeldLines("bob", "", "job")},
      {"values cannot inject commands", 1, u"b\"\n@PJL", u"al", u"QUJD", 0, u"j\x1b\"\r", u"doc",
       false, HeldLines("b@PJL", "QUJD", "j")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = MakeEmptyPdev();
    ASSERT_EQ(t->set(334, c.held), 0);
    ASSERT_EQ(t->setText(461, c.user461), 0);
    ASSERT_EQ(t->setText(435, c.user435), 0);
    // The passcode as typed is stored in every case, so that the search at the end of the loop has
    // something to find if it ever leaked into the output.
    ASSERT_EQ(t->setText(476, u"typed-secret"), 0);
    ASSERT_EQ(t->setText(483, c.key), 0);
    ASSERT_EQ(t->set(335, c.fromDocument), 0);
    ASSERT_EQ(t->setText(347, c.storedName), 0);
    t->setDocumentName(c.documentName);
    pjl_test::Clear();
    const int wrote = c.alt ? PjlWriteHoldAltUser(&t->pdev) : PjlWriteHold(&t->pdev);
    EXPECT_EQ(wrote, c.lines.empty() ? 0 : 1);
    const std::string out = pjl_test::Main(&t->pdev);
    EXPECT_EQ(out, c.lines);
    EXPECT_EQ(out.find("typed-secret"), std::string::npos);
  }
}

// The user text over 32 bytes is replaced as a whole, while the fourth text is cut to fit its
// line; the rows hold both rules apart.
TEST_F(PjlHoldTest, JobAttributeLinesFollowTheUserDetails) {
  struct Case {
    const char* name;
    int on;    // device item 4644
    int kind;  // device item 4647: 0 job user, 7 stored text
    const char16_t* stored;
    const char16_t* third;
    const char16_t* fourth;
    std::string lines;
  };
  // Exactly 32 single bytes, the longest user text that is kept.
  const char16_t* k32 = u"abcdefghijabcdefghijabcdefghijXY";
  // 33 bytes in page 932: one single-byte and sixteen double-byte characters.
  const std::u16string k33 = u"a" + kWide12 + u"\u6587\u6587\u6587\u6587";
  // 32 characters take 64 bytes. The @DAID line has 28 bytes of its own out of 63, which leaves
  // 35: room for 17 pairs, with one byte unused.
  const std::u16string fourth32 =
      kWide12 + kWide12 + u"\u6587\u6587\u6587\u6587\u6587\u6587\u6587\u6587";
  auto lines = [](const std::string& user, const std::string& third, const std::string& fourth) {
    return S "JOBATTR = \"@JOAU=" + user + "\"\n" S "JOBATTR = \"@JOEP=" + third +
           "\"\n" S "JOBATTR = \"@DAID=" + fourth + "\"\n";
  };
  const std::vector<Case> cases = {
      {"off", 0, 7, u"x", u"y", u"z", ""},
      {"job user", 1, 0, u"x", u"ep", u"da", lines("carol", "ep", "da")},
      {"stored text of 32 bytes", 1, 7, k32, u"ep", u"da",
       lines(std::string(k32, k32 + 32), "ep", "da")},
      {"stored text of 33 bytes", 1, 7, k33.c_str(), u"ep", u"da",
       lines("UnknownUser", "ep", "da")},
      {"empty user text", 1, 3, u"x", u"", u"", lines("", "", "")},
      {"32 double-byte characters of the fourth text cut to fit", 1, 3, u"", u"", fourth32.c_str(),
       lines("", "", Sjis(17))},
      {"texts cannot inject commands", 1, 7, u"u\"\n@PJL", u"e\x1b", u"d\r\"",
       lines("u@PJL", "e", "d")},
  };
  // Kind 0 takes the user text from the job's user, so the name is fixed here instead of depending
  // on the account that runs the test.
  platform::set_user_name(u"carol");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = MakeEmptyPdev();
    ASSERT_EQ(t->set(4644, c.on), 0);
    ASSERT_EQ(t->set(4647, c.kind), 0);
    ASSERT_EQ(t->setText(4649, c.stored), 0);
    ASSERT_EQ(t->setText(4651, u"SECOND"), 0);
    ASSERT_EQ(t->setText(4652, c.third), 0);
    ASSERT_EQ(t->setText(4654, c.fourth), 0);
    pjl_test::Clear();
    EXPECT_EQ(PjlWriteJobAttributes(&t->pdev), c.lines.empty() ? 0 : 1);
    EXPECT_EQ(pjl_test::Main(&t->pdev), c.lines);  // the second text is never written
  }
  // Takes the fixed name back so that it does not reach later tests.
  platform::set_user_name(std::nullopt);
}

TEST_F(PjlHoldTest, UnreadablePrinterDetailsGiveEmptyAttributes) {
  // The refresh flag asks for the printer's stored details; the PDEV has no
  // printer, so they cannot be read.
  auto t = MakeEmptyPdev();
  ASSERT_EQ(t->set(4644, 1), 0);
  ASSERT_EQ(t->set(4656, 1), 0);
  pjl_test::Clear();
  EXPECT_EQ(PjlWriteJobAttributes(&t->pdev), 1);
  // The user value is empty rather than UnknownUser, which stands in only for a text that is too
  // long or does not convert.
  EXPECT_EQ(pjl_test::Main(&t->pdev),
            S "JOBATTR = \"@JOAU=\"\n" S "JOBATTR = \"@JOEP=\"\n" S "JOBATTR = \"@DAID=\"\n");
}

}  // namespace

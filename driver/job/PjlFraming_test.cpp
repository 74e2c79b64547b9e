/*
 * Checks the framing calls by playing a whole job against captured output: a Job holds a PDEV and
 * its job record, Print stands in for the band output, and the captured text of both outputs is
 * compared with strings built by PageRef and PagePlain. The main table test varies the settings.
 * The smaller tests cover the page-start result, name cleaning and cutting, separate jobs, null
 * arguments and the label-area inputs.
 */
#include "driver/job/PjlFraming.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/PjlLine.h"
#include "driver/job/RmJobData.h"
#include "driver/job/testing/PjlTestOutput.h"

namespace {

using pdev_test::MakeEmptyPdev;
using pdev_test::TestPdev;

// The language lines are spelled out again instead of taken from PjlFraming.h, so a changed
// constant there makes these tests fail.
constexpr const char* kTiff = "@PJL ENTER LANGUAGE = TIFF6\n";
constexpr const char* kZnmmr = "@PJL ENTER LANGUAGE = ZNMMR\n";
constexpr const char* kEpilogue = "\n\x1b%-12345X\n";
// Unlike the epilogue this has no leading line feed: a repeat carries no page data, and the
// language line before it has already ended its line.
constexpr const char* kRepeatUel = "\x1b%-12345X\n";

std::string FileName(int n) { return "@PJL SET FILENAME = \"data" + std::to_string(n) + "\"\n"; }
std::string ReferName(int n) { return "@PJL SET REFERNAME = \"data" + std::to_string(n) + "\"\n"; }
// The page data the band output copies between prologue and epilogue.
std::string Data(int n) { return "<page " + std::to_string(n) + ">"; }

// One device item and the value the Job constructor gives it before anything is printed.
struct Setting {
  WORD id;
  ULONGLONG value;
};

// A PDEV with a job record whose page-output block counts the pages.
struct Job {
  std::unique_ptr<TestPdev> t = MakeEmptyPdev();
  // The PDEV only points at this record, so the Job must outlive every call made with its pdev().
  std::unique_ptr<RmJobData> data = std::make_unique<RmJobData>();

  // A setting that the test PDEV refuses fails the test with its item id, so a case can't pass on
  // settings that never took effect.
  explicit Job(const std::vector<Setting>& settings, bool labelArea = false) {
    for (const Setting& s : settings) EXPECT_EQ(t->set(s.id, s.value), 0) << s.id;
    t->pdev.jobData = data.get();
    data->page.labelMargin = labelArea ? 1 : 0;
  }
  RmPdev* pdev() { return &t->pdev; }

  // Prints `pages` physical pages as the band output does: the counter
  // grows at each page's band set-up, then the prologue, the data and the
  // epilogue with the prologue's result.
  void Print(int pages) {
    for (int i = 0; i < pages; ++i) {
      // The counter is raised before use, so a new job's first page is number 1 and the file names
      // start at data1.
      const int n = ++data->page.pageNumber;
      // The start result is kept for the epilogue of the same page, because PjlWritePageEnd
      // decides on the repeats from it alone.
      const int started = PjlWritePageStart(pdev(), n);
      // The data must go to the output that holds the page lines, or the expected text would come
      // apart over two outputs.
      pjl_test::WriteData(pdev(), secondOutput, Data(n));
      EXPECT_EQ(PjlWritePageEnd(pdev(), n, started), 1);
    }
  }
  bool secondOutput = false;  // the page data follows the page lines
};

// One row of the framing table; main and second are the complete expected texts, so an extra,
// missing or misplaced line fails the row.
struct FramingCase {
  const char* name;
  std::vector<Setting> settings;
  bool labelArea;
  const char16_t* jobName;  // null: the registration gave none
  int pages;
  std::string main;
  std::string second;
};

// Expected text of a page by reference. PageRef(2, 3, kTiff) is the FILENAME line for data2, the
// language line, the data and the epilogue, then twice the REFERNAME line for data2, the language
// line and the bare UEL. With 1 copy or 0 the loop adds nothing.
std::string PageRef(int n, int copies, const char* language) {
  std::string s = FileName(n) + language + Data(n) + kEpilogue;
  for (int c = 1; c < copies; ++c) s += ReferName(n) + language + kRepeatUel;
  return s;
}
// Expected text of a page that isn't named: whatever the copy count, the data appears once and no
// reference follows.
std::string PagePlain(int n, const char* language) { return language + Data(n) + kEpilogue; }

using PjlFramingTest = pjl_test::PjlTest;

// The framing cases as one table: settings, the job name and the pages in,
// the main and the second output out. Items: 12 dmCopies, 18 dmCollate, 295
// pages per side, 1283 copies by page reference, 1326 page-file mode, 477
// second output.
TEST_F(PjlFramingTest, FramesPagesByTheCopyLanguageAndOutputSettings) {
  const std::string name = "@PJL JOB NAME = \"job-7\"\n";
  const std::string eoj = "@PJL EOJ NAME = \"job-7\"\n";
  const FramingCase cases[] = {
      {"by reference, 3 copies",
       {{12, 3}, {1283, 1}},
       false,
       u"job-7",
       2,
       name + PageRef(1, 3, kTiff) + PageRef(2, 3, kTiff) + eoj,
       ""},
      {"by reference, one copy: the UEL alone",
       {{12, 1}, {1283, 1}},
       false,
       u"job-7",
       1,
       name + PageRef(1, 1, kTiff) + eoj,
       ""},
      {"by reference, no copies",
       {{12, 0}, {1283, 1}},
       false,
       u"job-7",
       1,
       name + PageRef(1, 1, kTiff) + eoj,
       ""},
      {"collate set: no file name, no repeats",
       {{12, 3}, {1283, 1}, {18, 1}},
       false,
       u"job-7",
       2,
       name + PagePlain(1, kTiff) + PagePlain(2, kTiff) + eoj,
       ""},
      {"2-up: no file name, no repeats",
       {{12, 3}, {1283, 1}, {295, 2}},
       false,
       u"job-7",
       1,
       name + PagePlain(1, kTiff) + eoj,
       ""},
      {"4-up: no file name, no repeats",
       {{12, 4}, {1283, 1}, {295, 4}},
       false,
       u"job-7",
       1,
       name + PagePlain(1, kTiff) + eoj,
       ""},
      {"flag 1283 clear: driver copies elsewhere",
       {{12, 3}},
       false,
       u"job-7",
       1,
       name + PagePlain(1, kTiff) + eoj,
       ""},
      {"page-file mode names ZNMMR in every language line",
       {{12, 2}, {1283, 1}, {1326, 1}},
       false,
       u"job-7",
       2,
       name + PageRef(1, 2, kZnmmr) + PageRef(2, 2, kZnmmr) + eoj,
       ""},
      {"page-file mode without copies",
       {{1326, 1}},
       false,
       u"job-7",
       1,
       name + PagePlain(1, kZnmmr) + eoj,
       ""},
      {"second output: page lines only there",
       {{12, 2}, {1283, 1}, {477, 1}},
       false,
       u"job-7",
       2,
       name + eoj,
       PageRef(1, 2, kTiff) + PageRef(2, 2, kTiff)},
      {"label area: empty name, no end of job",
       {{12, 1}},
       true,
       u"job-7",
       1,
       "@PJL JOB NAME = \"\"\n" + PagePlain(1, kTiff),
       ""},
      {"label area empties a missing name too",
       {},
       true,
       nullptr,
       1,
       "@PJL JOB NAME = \"\"\n" + PagePlain(1, kTiff),
       ""},
      {"no name: no name line, no end of job",
       {{12, 2}, {1283, 1}},
       false,
       nullptr,
       1,
       PageRef(1, 2, kTiff),
       ""},
      {"the page number is the running physical page count",
       {{12, 2}, {1283, 1}},
       false,
       u"job-7",
       11,
       [] {
         std::string s = "@PJL JOB NAME = \"job-7\"\n";
         // Eleven pages take the number to two digits, which shows that the %d in the file and
         // reference names isn't held to one digit.
         for (int n = 1; n <= 11; ++n) s += PageRef(n, 2, kTiff);
         return s + "@PJL EOJ NAME = \"job-7\"\n";
       }(),
       ""},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what the previous row captured, so that each row is compared with its own output only.
    pjl_test::Clear();
    Job job(c.settings, c.labelArea);
    // Derives where the page data goes from the row's own settings: only item 477 with a value
    // other than zero sends it to the second output.
    for (const Setting& s : c.settings) job.secondOutput |= s.id == 477 && s.value != 0;
    EXPECT_EQ(PjlWriteJobName(job.pdev(), c.jobName), 1);
    job.Print(c.pages);
    // Runs in every row, including those without a stored name, where the expected text shows that
    // nothing was added.
    EXPECT_EQ(PjlWriteEoj(job.pdev()), 1);
    EXPECT_EQ(pjl_test::Main(job.pdev()), c.main);
    EXPECT_EQ(pjl_test::Second(job.pdev()), c.second);
  }
}

// Both jobs ask for 2 copies with item 1283 set, so collation alone turns the result from 1 to 0.
TEST_F(PjlFramingTest, PageStartTellsWhetherItNamedThePage) {
  Job byReference({{12, 2}, {1283, 1}});
  EXPECT_EQ(PjlWritePageStart(byReference.pdev(), 1), 1);
  Job collated({{12, 2}, {1283, 1}, {18, 1}});
  EXPECT_EQ(PjlWritePageStart(collated.pdev(), 1), 0);
  // An epilogue told the page was not named writes no repeats.
  pjl_test::Clear();
  // The settings of this job still call for copies by reference, yet the 0 passed in wins: the
  // epilogue doesn't work the mode out again.
  EXPECT_EQ(PjlWritePageEnd(byReference.pdev(), 1, 0), 1);
  EXPECT_EQ(pjl_test::Main(byReference.pdev()), kEpilogue);
}

// A job name sits between quotes on a line of its own, so a quote, line feed or escape left in it
// could end the text early or start a new command. Cleaning drops those characters and keeps the
// printable rest: the UEL loses its escape and stays as the plain text %-12345X.
TEST_F(PjlFramingTest, HostileJobNamesGiveOneCleanNameLine) {
  const struct {
    const char* name;
    const char16_t* jobName;
    const char* kept;
  } cases[] = {
      {"a quote, a line feed and a PJL command", u"A\"\n@PJL SET JOBNAME = \"X\"",
       "A@PJL SET JOBNAME = X"},
      {"the UEL", u"before\x1b%-12345X@PJL after", "before%-12345X@PJL after"},
      {"carriage return and tab", u"a\rb\tc", "abc"},
      {"only control characters", u"\r\n\x1b\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pjl_test::Clear();
    Job job({});
    PjlWriteJobName(job.pdev(), c.jobName);
    PjlWriteEoj(job.pdev());
    const std::string kept = c.kept;
    std::string expected = "@PJL JOB NAME = \"" + kept + "\"\n";
    // The last row cleans to an empty name, which still gets a name line but no end-of-job line.
    if (!kept.empty()) expected += "@PJL EOJ NAME = \"" + kept + "\"\n";
    EXPECT_EQ(pjl_test::Main(job.pdev()), expected);
    ASSERT_FALSE(pjl_test::Writes().empty());
    // The first captured write must be the complete name line, so the name can't have split it
    // into several writes.
    EXPECT_EQ(pjl_test::Writes()[0].text, "@PJL JOB NAME = \"" + kept + "\"\n");
  }
}

// A name too long for its line is cut at a character boundary, and the
// end-of-job line carries exactly what the name line carried.
TEST_F(PjlFramingTest, EndOfJobRepeatsTheCutName) {
  // 300 single-byte characters are cut to the 108 bytes that fit, giving a line of 127 bytes and
  // 128 with its terminator.
  const std::u16string longAscii(300, u'n');
  // The single x puts the two-byte characters at odd offsets: 1 + 53 * 2 = 107 bytes fit, and a
  // 54th character would need 109. The cut must therefore stop one byte short of the limit.
  const std::u16string longDouble = u"x" + std::u16string(127, u'\u3042');  // 2 bytes each
  for (const std::u16string& name : {longAscii, longDouble}) {
    pjl_test::Clear();
    Job job({});
    PjlWriteJobName(job.pdev(), name.c_str());
    PjlWriteEoj(job.pdev());
    const auto& writes = pjl_test::Writes();
    ASSERT_EQ(writes.size(), 2u);
    const std::string& nameLine = writes[0].text;
    const std::string& eojLine = writes[1].text;
    EXPECT_LE(nameLine.size() + 1, 128u);
    EXPECT_LE(eojLine.size() + 1, 128u);
    EXPECT_EQ(nameLine.substr(0, 17), "@PJL JOB NAME = \"");
    EXPECT_EQ(eojLine.substr(0, 17), "@PJL EOJ NAME = \"");
    // Both frames open with 17 bytes, so from there on the two lines must match to the end,
    // closing quote included.
    EXPECT_EQ(nameLine.substr(17), eojLine.substr(17));
    EXPECT_EQ(nameLine.substr(nameLine.size() - 2), "\"\n");
    // The double-byte name gives the shortest line, 107 + 19 = 126 bytes; anything shorter would
    // mean that more was cut than needed.
    EXPECT_GE(nameLine.size(), 126u);  // cut no shorter than a character needs
  }
}

// Two jobs printing at once keep their own names.
TEST_F(PjlFramingTest, EachJobKeepsItsOwnName) {
  // The calls of the two jobs are interleaved, so a name stored anywhere but in each job's own
  // PDEV would show up in the wrong end-of-job line.
  Job first({});
  Job second({});
  PjlWriteJobName(first.pdev(), u"first");
  PjlWriteJobName(second.pdev(), u"second");
  PjlWriteEoj(first.pdev());
  PjlWriteJobName(first.pdev(), nullptr);  // a later header without a name
  PjlWriteEoj(second.pdev());
  // The null name just before emptied the stored one, so this call adds nothing and the first
  // job's text keeps a single end-of-job line.
  PjlWriteEoj(first.pdev());
  EXPECT_EQ(pjl_test::Main(first.pdev()), "@PJL JOB NAME = \"first\"\n@PJL EOJ NAME = \"first\"\n");
  EXPECT_EQ(pjl_test::Main(second.pdev()),
            "@PJL JOB NAME = \"second\"\n@PJL EOJ NAME = \"second\"\n");
}

// Without a job record there is no page-output block to ask, so label-area mode counts as off and
// the name is written as passed. The null PDEV calls write nothing and return 1, apart from the
// page start, whose 0 means that no page was named.
TEST_F(PjlFramingTest, WithoutAJobRecordTheNameIsKept) {
  auto t = MakeEmptyPdev();
  PjlWriteJobName(&t->pdev, u"plain");
  EXPECT_FALSE(PjlIsLabelAreaMode(&t->pdev));
  EXPECT_EQ(pjl_test::Main(&t->pdev), "@PJL JOB NAME = \"plain\"\n");
  EXPECT_EQ(PjlWriteJobName(nullptr, u"x"), 1);
  EXPECT_EQ(PjlWritePageStart(nullptr, 1), 0);
  EXPECT_EQ(PjlWritePageEnd(nullptr, 1, 1), 1);
  EXPECT_EQ(PjlWriteEoj(nullptr), 1);
}

TEST_F(PjlFramingTest, LabelAreaInputsComeFromThePageBlock) {
  Job job({}, true);
  job.data->page.labelMarginMode = 2;
  job.data->page.paperKind = 4;
  job.data->page.paperOrientation = 1;
  // Starts at zero while the block holds 2, 4 and 1, so a field that wasn't filled in or was
  // swapped with another shows up.
  PjlLabelArea area{};
  ASSERT_TRUE(PjlIsLabelAreaMode(job.pdev(), &area));
  EXPECT_EQ(area.marginMode, 2);
  EXPECT_EQ(area.paperKind, 4);
  EXPECT_EQ(area.orientation, 1);
}

}  // namespace

/*
 * Checks the paper-size lines against expected text for whole paper situations, for the label-area
 * forms and for the output-mode rules called directly. Small helpers build the expected lines,
 * with the fifteen slots or images in the order the writers use. The main test sets the PDEV
 * items, the job paper word and the label-area fields for a case, checks what is derived from
 * them, then captures five writers one after another. The settings feed those writers, so they
 * must be in place before the first capture.
 */
#include "driver/job/PjlPaperSize.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/common/RmPdev.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/RmJobData.h"
#include "driver/job/testing/PjlTestOutput.h"

namespace {

using pdev_test::MakeEmptyPdev;

// ------------------------------------------------------ expected lines

std::string In(const char* keyword) {
  // The line feed is part of the expected text, so a missing or second one fails the comparison.
  return std::string("@PJL DEFAULT INPUTMODE = ") + keyword + "\n";
}
std::string Out(const char* keyword) {
  return std::string("@PJL DEFAULT OUTPUTMODE = ") + keyword + "\n";
}
// The fifteen slots filled with five values three times.
std::string List(const std::array<const char*, 5>& five) {
  // The index follows the writer: slots 1, 6 and 11 share the first value, slots 5, 10 and 15 the
  // last.
  std::string s;
  for (int n = 1; n <= 15; ++n)
    s += "@PJL DEFAULT PAPER" + std::to_string(n) + "SIZE = " + five[(n - 1) % 5] + "\n";
  return s;
}
std::string Same(const char* value) { return List({value, value, value, value, value}); }
std::string Layout(const char* value) {
  std::string s;
  // X and Y alternate for each image, thirty lines in all; writing the X lines first would fail
  // the comparison.
  for (int n = 1; n <= 15; ++n) {
    const std::string image = "@PJL DEFAULT IMAGE" + std::to_string(n);
    s += image + "LAYOUTX = " + value + "\n" + image + "LAYOUTY = " + value + "\n";
  }
  return s;
}
std::string Rotate(const char* value) {
  std::string s;
  for (int n = 1; n <= 15; ++n)
    s += "@PJL DEFAULT IMAGE" + std::to_string(n) + "ROTATE = " + value + "\n";
  return s;
}
const std::array<const char*, 5> kJisA{"JIS_A0", "JIS_A1", "JIS_A2", "JIS_A3", "JIS_A4"};
// List mode 2: the row above with its first size doubled and its last one dropped.
const std::array<const char*, 5> kJisAShifted{"JIS_A0", "JIS_A0", "JIS_A1", "JIS_A2", "JIS_A3"};
// The JIS B list itself starts with B1 twice, so this is the plain list of mode 1, not a shifted
// one like the row above.
const std::array<const char*, 5> kJisB{"JIS_B1", "JIS_B1", "JIS_B2", "JIS_B3", "JIS_B4"};
const std::array<const char*, 5> kEspa{"ESPA_A0", "ESPA_A1", "ESPA_A2", "ESPA_A3", "ESPA_A4"};

// ------------------------------------------------------------- inputs

// Job paper words of the rendering side and the job paper mode they give.
constexpr DWORD kWordMode0 = 1;  // only JIS A sheets
// The word is stored in the PDEV state as it stands and the mode M is worked out from it, so 4
// here means mode 1, 5 means mode 2 and 6 means mode 3.
constexpr DWORD kWordMode1 = 4;  // only paper 256
constexpr DWORD kWordMode2 = 5;  // JIS A sheets and paper 256
constexpr DWORD kWordMode3 = 6;  // JIS B sheets and paper 256

// Values for the page-output block: m is the label margin mode, k the paper kind and o the
// orientation. They are stored even when `on` is false, but the job is then no label-area job.
struct Label {
  bool on;
  LONG m;
  LONG k;
  LONG o;
};
constexpr Label kNoLabel{false, 0, 0, 0};

struct Derived {  // what the rules see of the inputs; -1: not checked
  // Family of the output paper in the keyword set the case uses; 0 for 267 and 305, which have no
  // family of their own.
  int fp;
  int fj;
  // Roll pairing: in these cases 3 with a roll or custom job paper, 2 with A4 under a roll or
  // custom output paper, and 0 otherwise.
  int r;
  int cp;
  int listMode;
};
// The loop looks at fp alone to decide whether to check, so a -1 there skips all five.
constexpr Derived kUnchecked{-1, -1, -1, -1, -1};

struct Inputs {
  int p;        // output paper, item 262
  int j;        // job paper, items 478, 479 and dmPaperSize
  DWORD word;   // job paper word: the job paper mode M
  int fa;       // flag item 1302
  int fb;       // flag item 1281
  int l;        // item 332
  int item437;  // 0 LAST, 4 none, else FIRST
  int fine;     // the fine keyword set
};

struct PaperCase {
  const char* name;
  Inputs in;
  Label label;
  Derived derived;
  // An empty text, here and in the four below, means that the writer must write nothing and return
  // 0.
  std::string input;
  std::string output;
  std::string list;
  std::string layout;
  std::string rotate;
};

using PjlPaperSizeTest = pjl_test::PjlTest;

// Clears the capture first, so the text belongs to this writer alone. The return value must agree
// with it: 1 exactly when something was written, whether that was one line or thirty.
std::string Capture(RmPdev* pdev, int (*writer)(RmPdev*)) {
  pjl_test::Clear();
  const int wrote = writer(pdev);
  const std::string text = pjl_test::Main(pdev);
  EXPECT_EQ(wrote, text.empty() ? 0 : 1);
  return text;
}

// Many rows differ from a neighbour in one setting, which shows what that setting does. P 267 with
// J 12 gives AUTO_JISB; with item 1281 set the output mode becomes JIS_B4 and the layout lines
// appear with 0. Custom paper 262 reads list modes 0 and 2 as 1 and leaves 3 alone. Without a
// label area the rotation lines depend on item 437, so they appear even for a paper in no family.
TEST_F(PjlPaperSizeTest, WritesTheLinesOfEachPaperSituation) {
  const std::string none;
  // clang-format off
  const PaperCase cases[] = {
      //                          P    J    M           FA FB L  437 fine
      {"A4, list mode 0",        {9,   9,   kWordMode0, 0, 0, 0, 1, 0}, kNoLabel, {1, 1, 0, 0, 0},
       In("AUTO_JISA"), Out("JIS_A4"), Same("AUTO_JISA"), none, Rotate("FIRST")},
      {"A4, list mode 1",        {9,   9,   kWordMode0, 0, 0, 1, 1, 0}, kNoLabel, {1, 1, 0, 0, 1},
       In("AUTO_JISA"), Out("JIS_A4"), List(kJisA), none, Rotate("FIRST")},
      {"A4, list mode 2",        {9,   9,   kWordMode0, 0, 0, 2, 0, 0}, kNoLabel, {1, 1, 0, 0, 2},
       In("AUTO_JISA"), Out("JIS_A4"), List(kJisAShifted), none, Rotate("LAST")},
      {"A4, list mode 3, no rotation",
                                 {9,   9,   kWordMode0, 0, 0, 3, 4, 0}, kNoLabel, {1, 1, 0, 0, 3},
       In("AUTO_JISA"), Out("JIS_A4"), none, none, none},
      {"A4, list mode out of range",
                                 {9,   9,   kWordMode0, 0, 0, 7, 1, 0}, kNoLabel, {1, 1, 0, 0, 7},
       In("AUTO_JISA"), Out("JIS_A4"), none, none, Rotate("FIRST")},
      {"automatic JIS A",        {345, 9,   kWordMode0, 0, 0, 0, 1, 0}, kNoLabel, {1, 1, 0, 0, 0},
       In("STD_SIZE_JISA"), Out("AUTO_JISA"), Same("AUTO_JISA"), none, Rotate("FIRST")},
      {"automatic JIS A, flag A",
                                 {345, 9,   kWordMode0, 1, 0, 0, 1, 0}, kNoLabel, {1, 1, 0, 0, 0},
       In("STD_SIZE_JISA"), Out("AUTO_JISA"), Same("AUTO_JISA"), Layout("AUTO"), Rotate("FIRST")},
      {"305, JIS A mixed with 256",
                                 {305, 9,   kWordMode2, 0, 0, 0, 1, 0}, kNoLabel, {0, 1, 0, 0, 0},
       In("AUTO_JISA"), Out("MIX2_JISA"), Same("AUTO_JISA"), none, Rotate("FIRST")},
      {"305, JIS A mixed, flag A, list mode 1",
                                 {305, 9,   kWordMode2, 1, 0, 1, 1, 0}, kNoLabel, {0, 1, 0, 0, 1},
       In("AUTO_JISA"), Out("MIX2_JISA"), List(kJisA), none, Rotate("FIRST")},
      {"305, JIS B mixed with 256",
                                 {305, 12,  kWordMode3, 0, 0, 1, 1, 0}, kNoLabel, {0, 2, 0, 0, 1},
       In("AUTO_JISB"), Out("MIX2_JISB"), List(kJisB), none, Rotate("FIRST")},
      {"305, JIS B mixed, list mode 0",
                                 {305, 12,  kWordMode3, 0, 0, 0, 1, 0}, kNoLabel, {0, 2, 0, 0, 0},
       In("AUTO_JISB"), Out("MIX2_JISB"), Same("AUTO_JISB"), none, Rotate("FIRST")},
      {"roll 274, roll job paper",
                                 {274, 274, kWordMode0, 0, 0, 0, 1, 0}, kNoLabel, {11, 11, 3, 0, 0},
       In("AUTO_JISA"), Out("OTHER_JISA"), Same("AUTO_JISA"), Layout("0"), Rotate("FIRST")},
      {"roll 274, roll job paper, flag A",
                                 {274, 274, kWordMode0, 1, 0, 0, 1, 0}, kNoLabel, {11, 11, 3, 0, 0},
       In("AUTO_JISA"), Out("MIX2_JISA"), Same("AUTO_JISA"), Layout("AUTO"), Rotate("FIRST")},
      {"roll 274, roll job paper, flag B",
                                 {274, 274, kWordMode0, 0, 1, 0, 1, 0}, kNoLabel, {11, 11, 3, 0, 0},
       In("AUTO_JISA"), Out("OTHER_JISA"), Same("JIS_A0"), Layout("0"), Rotate("FIRST")},
      {"roll 274, A4 job paper: no output mode",
                                 {274, 9,   kWordMode0, 0, 0, 0, 1, 0}, kNoLabel, {11, 1, 2, 0, 0},
       In("AUTO_JISA"), none, Same("AUTO_JISA"), Layout("0"), Rotate("FIRST")},
      {"custom output paper, list mode 0 read as 1",
                                 {262, 9,   kWordMode0, 0, 0, 0, 1, 0}, kNoLabel, {11, 1, 2, 1, 1},
       In("AUTO_JISA"), Out("OTHER_JISA"), Same("JIS_A3"), Layout("0"), Rotate("FIRST")},
      {"custom output paper, list mode 2 read as 1",
                                 {262, 9,   kWordMode0, 0, 0, 2, 1, 0}, kNoLabel, {11, 1, 2, 1, 1},
       In("AUTO_JISA"), Out("OTHER_JISA"), Same("JIS_A3"), Layout("0"), Rotate("FIRST")},
      {"custom output paper, list mode 3, flag A ignored",
                                 {262, 9,   kWordMode0, 1, 0, 3, 1, 0}, kNoLabel, {11, 1, 2, 1, 3},
       In("AUTO_JISA"), Out("OTHER_JISA"), none, Layout("0"), Rotate("FIRST")},
      {"custom job paper behind 267",
                                 {267, 263, kWordMode0, 0, 0, 0, 1, 0}, kNoLabel, {0, 11, 3, 1, 1},
       In("AUTO_JISA"), Out("OTHER_JISA"), Same("JIS_A3"), Layout("0"), Rotate("FIRST")},
      {"339, coarse set",        {339, 339, kWordMode0, 0, 0, 0, 1, 0}, kNoLabel, {4, 4, 0, 0, 0},
       In("AUTO_SPECIAL"), Out("SPECIAL_A0"), Same("AUTO_SPECIAL"), none, Rotate("FIRST")},
      {"339, fine set",          {339, 339, kWordMode0, 0, 0, 0, 1, 1}, kNoLabel, {5, 5, 0, 0, 0},
       In("AUTO_ESPA"), Out("ESPA_A0"), Same("AUTO_ESPA"), none, Rotate("FIRST")},
      {"339, fine set, list mode 1",
                                 {339, 339, kWordMode0, 0, 0, 1, 1, 1}, kNoLabel, {5, 5, 0, 0, 1},
       In("AUTO_ESPA"), Out("ESPA_A0"), List(kEspa), none, Rotate("FIRST")},
      {"267 follows a B4 document",
                                 {267, 12,  kWordMode0, 0, 0, 0, 1, 0}, kNoLabel, {0, 2, 0, 0, 0},
       In("AUTO_JISB"), Out("AUTO_JISB"), Same("AUTO_JISB"), none, Rotate("FIRST")},
      {"267 follows a B4 document, flag B",
                                 {267, 12,  kWordMode0, 0, 1, 0, 1, 0}, kNoLabel, {0, 2, 0, 0, 0},
       In("AUTO_JISB"), Out("JIS_B4"), Same("AUTO_JISB"), Layout("0"), Rotate("FIRST")},
      {"267, only paper 256 pages, flag B",
                                 {267, 8,   kWordMode1, 0, 1, 0, 1, 0}, kNoLabel, {0, 1, 0, 0, 0},
       In("AUTO_JISA"), Out("MIX2_JISA"), Same("AUTO_JISA"), none, Rotate("FIRST")},
      {"an output paper in no family",
                                 {0,   0,   kWordMode0, 0, 0, 0, 1, 0}, kNoLabel, {0, 0, 0, 0, 0},
       none, none, none, none, Rotate("FIRST")},
      {"label area, m 1 before the first page",
                                 {9,   9,   kWordMode0, 0, 0, 0, 1, 0}, {true, 1, 0, 0}, kUnchecked,
       In("AUTO_JISA"), Out("OTHER_JISA"), Same("JIS_A3"), none, Rotate("FIRST")},
      {"label area, m 2 before the first page",
                                 {9,   9,   kWordMode0, 0, 0, 0, 4, 0}, {true, 2, 0, 0}, kUnchecked,
       In("AUTO_JISA"), Out("OTHER_JISA"), Same("JIS_A2"), none, Rotate("FIRST")},
      {"label area, fine set",   {339, 339, kWordMode0, 1, 1, 1, 0, 1}, {true, 1, 1, 0}, kUnchecked,
       In("AUTO_JISA"), Out("OTHER_JISA"), Same("JIS_A0"), none, Rotate("FIRST")},
  };
  // clang-format on

  for (const PaperCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = MakeEmptyPdev();
    auto job = std::make_unique<RmJobData>();
    // The PDEV holds a plain pointer, so `job` must live until the last writer call of the case.
    t->pdev.jobData = job.get();
    job->page.labelMargin = c.label.on ? 1 : 0;
    job->page.labelMarginMode = c.label.m;
    job->page.paperKind = c.label.k;
    job->page.paperOrientation = c.label.o;
    // The job paper goes into all three items that can hold it, so they cannot disagree and the
    // case does not depend on which one is read.
    for (const WORD item : {WORD{478}, WORD{479}, WORD{9}}) EXPECT_EQ(t->set(item, c.in.j), 0);
    // 262 is the item number of the output paper here; in the custom-paper cases the value is 262
    // as well, as a paper number.
    EXPECT_EQ(t->set(262, c.in.p), 0);
    EXPECT_EQ(t->set(1302, c.in.fa), 0);
    EXPECT_EQ(t->set(1281, c.in.fb), 0);
    EXPECT_EQ(t->set(332, c.in.l), 0);
    EXPECT_EQ(t->set(437, c.in.item437), 0);
    t->pdev.job.state.jobPaperWord = c.in.word;
    RmPdev* pdev = &t->pdev;
    // Checking the derived inputs first tells a wrong family or mode apart from a wrong rule when
    // a line does not match.
    if (c.derived.fp >= 0) {
      EXPECT_EQ(c.in.fine ? ComGetOutputPaperFamilyFine(pdev) : ComGetOutputPaperFamily(pdev),
                c.derived.fp);
      EXPECT_EQ(c.in.fine ? ComGetJobPaperFamilyFine(pdev) : ComGetJobPaperFamily(pdev),
                c.derived.fj);
      EXPECT_EQ(ComGetJobRollPairKind(pdev), c.derived.r);
      EXPECT_EQ(PjlIsCustomPaperJob(pdev) ? 1 : 0, c.derived.cp);
      EXPECT_EQ(PjlGetPaperListMode(pdev), c.derived.listMode);
    }
    // The first three writers have a fine form; layout and rotation use the same keywords in both
    // sets.
    EXPECT_EQ(Capture(pdev, c.in.fine ? PjlWriteInputModeFine : PjlWriteInputMode), c.input);
    EXPECT_EQ(Capture(pdev, c.in.fine ? PjlWriteOutputModeFine : PjlWriteOutputMode), c.output);
    EXPECT_EQ(Capture(pdev, c.in.fine ? PjlWritePaperListFine : PjlWritePaperList), c.list);
    EXPECT_EQ(Capture(pdev, PjlWriteImageLayout), c.layout);
    EXPECT_EQ(Capture(pdev, PjlWriteImageRotate), c.rotate);
  }
}

// The label-area forms by margin mode m, paper kind k and orientation o.
TEST_F(PjlPaperSizeTest, LabelAreaFormsFollowTheFinishedPage) {
  // The rows cover kinds 0 to 5 in both margin modes. Orientation 1 is added where orientation 0
  // gives LAST, to show the value turn back to FIRST, and for mode 2 with kind 5, whose layout
  // lines must stay.
  const struct {
    LONG m, k, o;
    const char* size;
    bool layout;
    const char* rotate;
  } cases[] = {
      {1, 0, 0, "JIS_A3", false, "FIRST"}, {1, 1, 0, "JIS_A0", false, "FIRST"},
      {1, 2, 0, "JIS_A1", false, "FIRST"}, {1, 3, 0, "JIS_A2", false, "FIRST"},
      {1, 4, 0, "JIS_A3", false, "FIRST"}, {1, 5, 0, "JIS_A3", false, "LAST"},
      {1, 5, 1, "JIS_A3", false, "FIRST"}, {2, 0, 0, "JIS_A2", false, "FIRST"},
      {2, 1, 0, "JIS_A0", false, "FIRST"}, {2, 2, 0, "JIS_A0", false, "LAST"},
      {2, 2, 1, "JIS_A0", false, "FIRST"}, {2, 3, 0, "JIS_A2", false, "FIRST"},
      {2, 4, 0, "JIS_A2", false, "LAST"},  {2, 4, 1, "JIS_A2", false, "FIRST"},
      {2, 5, 0, "JIS_A2", true, "FIRST"},  {2, 5, 1, "JIS_A2", true, "FIRST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "m " << c.m << " k " << c.k << " o " << c.o);
    // The forms take m, k and o as arguments, so no job data is set up.
    auto t = MakeEmptyPdev();
    RmPdev* pdev = &t->pdev;
    pjl_test::Clear();
    EXPECT_EQ(PjlWritePaperListLabelArea(pdev, c.m, c.k), 1);
    EXPECT_EQ(pjl_test::Main(pdev), Same(c.size));
    pjl_test::Clear();
    EXPECT_EQ(PjlWriteImageLayoutLabelArea(pdev, c.m, c.k, c.o), c.layout ? 1 : 0);
    EXPECT_EQ(pjl_test::Main(pdev), c.layout ? Layout("0") : "");
    pjl_test::Clear();
    EXPECT_EQ(PjlWriteImageRotateLabelArea(pdev, c.m, c.k, c.o), 1);
    EXPECT_EQ(pjl_test::Main(pdev), Rotate(c.rotate));
  }
}

// The three output-mode rules on their own.
TEST_F(PjlPaperSizeTest, OutputModeRulesOnTheirOwn) {
  // With 267 or 305 as P the sized rule stays out, so the argument feeds the family or mixed rule;
  // the first row uses P 9 to show the sized rule winning. Family 5 gives nothing in the coarse
  // set and AUTO_ESPA in the fine one. In mode 1 paper 330 gives MIX2_JISA while 345 gives
  // nothing. In mode 3 paper 9 gives MIX2_JISB, since the paper plays no part there.
  const struct {
    const char* name;
    int p;
    DWORD word;
    int (*writer)(RmPdev*, int);
    // A family number for the family writers, a paper number for the mixed ones.
    int argument;
    std::string expected;
  } cases[] = {
      {"sized rule wins over the family", 9, kWordMode2, PjlWriteFamilyOutputMode, 2,
       Out("JIS_A4")},
      {"family, mode 0", 305, kWordMode0, PjlWriteFamilyOutputMode, 7, Out("AUTO_ARCH")},
      {"family, mode 1", 305, kWordMode1, PjlWriteFamilyOutputMode, 8, Out("MIX2_ANSI")},
      {"family, not a sheet family", 305, kWordMode0, PjlWriteFamilyOutputMode, 11, ""},
      {"family 5 in the coarse set", 305, kWordMode0, PjlWriteFamilyOutputMode, 5, ""},
      {"family 5 in the fine set", 305, kWordMode0, PjlWriteFamilyOutputModeFine, 5,
       Out("AUTO_ESPA")},
      {"mixed, mode 0", 267, kWordMode0, PjlWriteMixedOutputMode, 42, Out("ISO_B4")},
      {"mixed, mode 0, no size", 267, kWordMode0, PjlWriteMixedOutputMode, 274, ""},
      {"mixed, mode 1", 267, kWordMode1, PjlWriteMixedOutputMode, 294, Out("MIX2_ARCH")},
      {"mixed, mode 1, roll family named", 267, kWordMode1, PjlWriteMixedOutputMode, 330,
       Out("MIX2_JISA")},
      {"mixed, mode 1, 345", 267, kWordMode1, PjlWriteMixedOutputMode, 345, ""},
      {"mixed, mode 1, fine ESPA", 267, kWordMode1, PjlWriteMixedOutputModeFine, 268,
       Out("MIX2_ESPA")},
      {"mixed, mode 3", 267, kWordMode3, PjlWriteMixedOutputMode, 9, Out("MIX2_JISB")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = MakeEmptyPdev();
    // These rules do not use the job paper, so only P and the mode word are set.
    EXPECT_EQ(t->set(262, c.p), 0);
    t->pdev.job.state.jobPaperWord = c.word;
    pjl_test::Clear();
    EXPECT_EQ(c.writer(&t->pdev, c.argument), c.expected.empty() ? 0 : 1);
    EXPECT_EQ(pjl_test::Main(&t->pdev), c.expected);
  }
  auto t = MakeEmptyPdev();
  // Paper 339 has a different keyword in each set. The capture is not cleared between the two
  // writers, so the expected text is both lines in call order.
  EXPECT_EQ(t->set(262, 339), 0);
  pjl_test::Clear();
  EXPECT_EQ(PjlWriteOutputSize(&t->pdev), 1);
  EXPECT_EQ(PjlWriteOutputSizeFine(&t->pdev), 1);
  EXPECT_EQ(pjl_test::Main(&t->pdev), Out("SPECIAL_A0") + Out("ESPA_A0"));
}

}  // namespace

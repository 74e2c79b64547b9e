/*
 * Runs the finishing writers on an empty PDEV with a few device items set and compares the exact
 * PJL text that each group writes. A row's settings go into the PDEV, Capture runs the writers and
 * gathers their output, and the result is held against text built by FoldSet, FinishSet and
 * Program. A second test checks the folding rule on its own. The rows hold stored item values, so
 * they also pin down how the accessors turn these into classes.
 */
#include "driver/job/PjlFinishing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/common/RmPdev.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/testing/PjlTestOutput.h"

namespace {

using pdev_test::MakeEmptyPdev;

// A macro and not a constant, because the compiler then joins it to the literal that follows, as
// in D "BALER = ON\n". It is undefined at the end to keep the short name local.
#define D "@PJL DEFAULT "

using Writer = int (*)(RmPdev*);

// Runs writers in order; each must say whether it wrote.
std::string Capture(RmPdev* pdev, std::initializer_list<Writer> writers) {
  std::string all;
  for (Writer w : writers) {
    // Cleared before each writer, so that the text read back is the output of this one alone and
    // an earlier line cannot satisfy the check below.
    pjl_test::Clear();
    const int wrote = w(pdev);
    const std::string text = pjl_test::Main(pdev);
    // A writer that sends two lines, as for a stacker bin, must still return 1, and one that
    // writes nothing must return 0. A mismatch does not stop the run, so the remaining output is
    // still gathered and compared.
    EXPECT_EQ(wrote, text.empty() ? 0 : 1) << text;
    all += text;
  }
  return all;
}

// The lines of a folding setting in the two sets; -1 (or null) leaves a line
// out.
std::string FoldDetails(const char* set, int rotate, int corner) {
  std::string s;
  const std::string d = std::string(D) + set;
  // The set name joins ROTATE without a space: FOLD gives FOLDROTATE and FINISH gives
  // FINISHROTATE, so one helper serves both sets.
  if (rotate >= 0) s += d + "ROTATE = " + (rotate != 0 ? "ON\n" : "OFF\n");
  if (corner >= 0) s += d + "CORNER = " + (corner != 0 ? "ON\n" : "OFF\n");
  return s;
}
// The lines follow the order in which the test runs the writers. FoldSet("FAN2", -1, -1, 20,
// "SMALLER") gives the FOLDER, FOLDMARGIN and FOLDSIZE lines, as for finisher kind 2, which has no
// rotation or corner line.
std::string FoldSet(const char* folder, int rotate, int corner, int margin, const char* size) {
  std::string s = folder != nullptr ? std::string(D "FOLDER = ") + folder + "\n" : "";
  s += FoldDetails("FOLD", rotate, corner);
  // Zero is a real margin and is written as 0; it takes a negative number to leave the line out.
  if (margin >= 0) s += D "FOLDMARGIN = " + std::to_string(margin) + "\n";
  if (size != nullptr) s += std::string(D "FOLDSIZE = ") + size + "\n";
  return s;
}
// Takes no folder, because in the finish set the program lines carry the fold and are compared
// separately.
std::string FinishSet(int rotate, int corner, int margin, const char* size) {
  std::string s = FoldDetails("FINISH", rotate, corner);
  // Margin 0 has its own wording, and the numbered form has two spaces before the equals sign.
  // Both must match the writer's text to the character; a negative margin adds neither.
  if (margin == 0) s += D "FINISHMARGINS = MARGINSOFF\n";
  if (margin > 0) s += D "FINISHMARGINS  = " + std::to_string(margin) + "\n";
  if (size != nullptr) s += std::string(D "FINISHSIZE = ") + size + "\n";
  return s;
}
// Builds the two lines of a folding type, with no spaces around the equals sign. The bypass line
// does have spaces and comes without a cross-fold line, so the rows use a separate text for it.
std::string Program(const char* id, const char* crossFold) {
  std::string s = std::string(D "FINISHPROGID=") + id + "\n";
  return s + D "FINISHCROSSFOLD=" + crossFold + "\n";
}

// An item and the raw value stored in it, before an accessor converts it: item 411 holding 2 ends
// up as margin 20.
struct Setting {
  WORD id;
  ULONGLONG value;
};

// An empty expected text means that the writers of that group must write nothing. The rows are
// filled by position, so a new field must go in at the same place in each of them.
struct FinishCase {
  const char* name;
  // Stacker bins are stored with an offset of three: 4 is bin 1 and, for finisher kind 4, 13 is
  // bin 10 and 14 is the top tray. Some rows also set items of another finisher kind to show that
  // they are ignored, such as fold types 2 and 3 with kind 3.
  std::vector<Setting> settings;
  std::string fold;     // folder, fold rotate, corner, margin, size, stacker, baler
  std::string finish;   // finish rotate, corner, margins, size, stack mode, bale
  std::string program;  // form 1
  // Differs from form 1 for finisher kinds 2 and 7, where form 1 writes nothing.
  std::string program2;
  std::string form2817;  // the 2817 folder and stacker
  std::string tray;
};

using PjlFinishingTest = pjl_test::PjlTest;

// Items: 4646 finisher kind, 472 fold type 1, 473 fold type 2, 411 fold
// margin, 412 fold size, 1320 rotation, 1319 corner, 474 stacker type 1, 377
// stacker type 2, 376 stacker fold, 379 baler, 381 output tray, 475 unit
// output tray, 331 finishing program.
TEST_F(PjlFinishingTest, WritesTheLinesOfEachFinisherSetting) {
  // Stands for a group without output. In the rows below, margin settings 2, 3, 4 and 5 come out
  // as 20, 25, 30 and 50, while 1 and 6 come out as 0. Fold size settings 1 and 2 give SMALLER and
  // STANDARD; 0, 3 and 9 give BIGGER.
  const std::string none;
  // Expected for fold type 1, which leaves the sheet unfolded, and for program 0 of finisher kind
  // 7.
  const std::string bypass = D "FINISHPROGID = BYPASS\n";
  // Each row: name, settings; fold set, finish set, program form 1, program form 2, the
  // 2817 form, output tray.
  // clang-format off
  const FinishCase cases[] = {
      // Finisher kind 1: fold type 1.
      {"kind 1, fold type 0", {{4646, 1}, {472, 0}, {1320, 1}, {411, 2}},
       none, none, none, none, none, none},
      {"kind 1, fold type 1: no folding", {{4646, 1}, {472, 1}, {1320, 1}, {411, 2}, {412, 1}},
       FoldSet("UNFOLD", -1, -1, -1, nullptr), none, bypass, bypass, D "FOLDER = UNFOLD\n", none},
      {"kind 1, fold type 2", {{4646, 1}, {472, 2}, {1320, 1}, {1319, 0}, {411, 2}, {412, 1}},
       FoldSet("FAN1", 1, 0, 20, "SMALLER"), FinishSet(1, 0, 20, "SMALLER"),
       Program("FAN", "CROSSFOLDON"), Program("FAN", "CROSSFOLDON"), D "FOLDER = FAN\n", none},
      {"kind 1, fold type 3", {{4646, 1}, {472, 3}, {1320, 0}, {1319, 1}, {411, 3}, {412, 2}},
       FoldSet("FAN2", 0, 1, 25, "STANDARD"), FinishSet(0, 1, 25, "STANDARD"),
       Program("FAN", "CROSSFOLDOFF"), Program("FAN", "CROSSFOLDOFF"), D "FOLDER = FAN\n", none},
      {"kind 1, fold type 4", {{4646, 1}, {472, 4}, {1320, 1}, {1319, 1}, {411, 4}, {412, 3}},
       FoldSet("CROSS1", 1, 1, 30, "BIGGER"), FinishSet(1, 1, 30, "BIGGER"),
       Program("CROSS", "CROSSFOLDON"), Program("CROSS", "CROSSFOLDON"), D "FOLDER = CROSS\n",
       none},
      {"kind 1, fold type 5", {{4646, 1}, {472, 5}, {1320, 0}, {1319, 0}, {411, 5}, {412, 0}},
       FoldSet("CROSS2", 0, 0, 50, "BIGGER"), FinishSet(0, 0, 50, "BIGGER"),
       Program("CROSS", "CROSSFOLDOFF"), Program("CROSS", "CROSSFOLDOFF"), D "FOLDER = CROSS\n",
       none},
      {"kind 1, fold type 6, margin setting 1",
       {{4646, 1}, {472, 6}, {1320, 1}, {1319, 0}, {411, 1}, {412, 9}},
       FoldSet("OTHER1", 1, 0, 0, "BIGGER"), FinishSet(1, 0, 0, "BIGGER"),
       Program("SD1", "CROSSFOLDON"), Program("SD1", "CROSSFOLDON"), D "FOLDER = OTHER\n", none},
      {"kind 1, fold type 7, margin setting 6",
       {{4646, 1}, {472, 7}, {1320, 0}, {1319, 1}, {411, 6}, {412, 2}},
       FoldSet("OTHER2", 0, 1, 0, "STANDARD"), FinishSet(0, 1, 0, "STANDARD"),
       Program("SD1", "CROSSFOLDOFF"), Program("SD1", "CROSSFOLDOFF"), D "FOLDER = OTHER\n", none},
      {"kind 1, fold type 8 counts as 0", {{4646, 1}, {472, 8}, {473, 8}},
       none, none, none, none, none, none},
      {"kind 1 reads no stacker, baler or unit tray",
       {{4646, 1}, {474, 1}, {377, 1}, {379, 2}, {475, 1}},
       none, none, none, none, none, none},
      // Finisher kind 2: fold type 2.
      {"kind 2, fold type 0", {{4646, 2}, {473, 0}, {472, 2}},
       none, none, none, none, none, none},
      {"kind 2, fold type 1: no folding", {{4646, 2}, {473, 1}, {411, 2}, {412, 1}},
       FoldSet("UNFOLD", -1, -1, -1, nullptr), none, none, bypass, D "FOLDER = UNFOLD\n", none},
      {"kind 2, fold type 2 counts as 0", {{4646, 2}, {473, 2}},
       none, none, none, none, none, none},
      {"kind 2, fold type 3: no rotation or corner lines",
       {{4646, 2}, {473, 3}, {1320, 1}, {1319, 1}, {411, 2}, {412, 1}},
       FoldSet("FAN2", -1, -1, 20, "SMALLER"), FinishSet(-1, -1, 20, "SMALLER"), none,
       Program("FAN", "CROSSFOLDOFF"), D "FOLDER = FAN\n", none},
      {"kind 2, fold type 5", {{4646, 2}, {473, 5}, {411, 3}, {412, 2}},
       FoldSet("CROSS2", -1, -1, 25, "STANDARD"), FinishSet(-1, -1, 25, "STANDARD"), none,
       Program("CROSS", "CROSSFOLDOFF"), D "FOLDER = CROSS\n", none},
      {"kind 2, fold type 7", {{4646, 2}, {473, 7}, {411, 5}, {412, 3}},
       FoldSet("OTHER2", -1, -1, 50, "BIGGER"), FinishSet(-1, -1, 50, "BIGGER"), none,
       Program("SD1", "CROSSFOLDOFF"), D "FOLDER = OTHER\n", none},
      {"kind 2, fold type 8, margin setting 1", {{4646, 2}, {473, 8}, {411, 1}, {412, 2}},
       FoldSet("170mm2", -1, -1, 0, "STANDARD"), FinishSet(-1, -1, 0, "STANDARD"), none,
       Program("170mm", "CROSSFOLDOFF"), D "FOLDER = 170mm2\n", none},
      // Finisher kind 3: stacker type 1.
      {"kind 3, size", {{4646, 3}, {474, 1}},
       D "STACKER = SIZE\n", D "FINISHSTACKMODE = SIZE\n", none, none, D "STACKER = SIZE\n", none},
      {"kind 3, mix", {{4646, 3}, {474, 2}},
       D "STACKER = MIX\n", D "FINISHSTACKMODE = MIX\n", none, none, D "STACKER = MIX\n", none},
      {"kind 3, value 3 is none", {{4646, 3}, {474, 3}},
       none, none, none, none, none, none},
      {"kind 3, bin 1", {{4646, 3}, {474, 4}},
       D "STACKER = STACK\n" D "STACKBIN = BIN1\n",
       D "FINISHSTACKMODE = STACK\n" D "FINISHBIN = BIN_1\n", none, none, D "STACKER = BIN1\n",
       none},
      {"kind 3, bin 2", {{4646, 3}, {474, 5}},
       D "STACKER = STACK\n" D "STACKBIN = BIN2\n",
       D "FINISHSTACKMODE = STACK\n" D "FINISHBIN = BIN_2\n", none, none, D "STACKER = BIN2\n",
       none},
      {"kind 3, none", {{4646, 3}, {474, 0}, {377, 1}},
       none, none, none, none, none, none},
      {"kind 3 reads no fold type", {{4646, 3}, {472, 2}, {473, 3}},
       none, none, none, none, none, none},
      // Finisher kind 4: stacker type 2 with stacker fold.
      {"kind 4, size", {{4646, 4}, {377, 1}, {376, 9}},
       D "STACKER = SIZE\n", D "FINISHSTACKMODE = SIZE\n", none, none, D "STACKER = SIZE\n", none},
      {"kind 4, mix", {{4646, 4}, {377, 2}},
       D "STACKER = MIX\n", D "FINISHSTACKMODE = MIX\n", none, none, D "STACKER = MIX\n", none},
      {"kind 4, sort", {{4646, 4}, {377, 3}},
       D "STACKER = SORT\n", D "FINISHSTACKMODE = SORT\n", none, none, none, none},
      {"kind 4, bin 1, unfold", {{4646, 4}, {377, 4}, {376, 9}},
       D "FOLDER = UNFOLD\n" D "STACKER = STACK\n" D "STACKBIN = BIN1\n",
       D "FINISHSTACKMODE = STACK\n" D "FINISHBIN = BIN_1\n", none, none, D "STACKER = BIN1\n",
       none},
      {"kind 4, bin 2, fold", {{4646, 4}, {377, 5}, {376, 10}},
       D "FOLDER = FOLD\n" D "STACKER = STACK\n" D "STACKBIN = BIN2\n",
       D "FINISHSTACKMODE = STACK\n" D "FINISHBIN = BIN_2\n", none, none, D "STACKER = BIN2\n",
       none},
      {"kind 4, bin 3, no stacker fold", {{4646, 4}, {377, 6}, {376, 0}},
       D "STACKER = STACK\n" D "STACKBIN = BIN3\n",
       D "FINISHSTACKMODE = STACK\n" D "FINISHBIN = BIN_3\n", none, none, none, none},
      {"kind 4, bin 10", {{4646, 4}, {377, 13}, {376, 10}},
       D "FOLDER = FOLD\n" D "STACKER = STACK\n" D "STACKBIN = BIN10\n",
       D "FINISHSTACKMODE = STACK\n" D "FINISHBIN = BIN_10\n", none, none, none, none},
      {"kind 4, top tray", {{4646, 4}, {377, 14}, {376, 9}},
       D "STACKER = STACK\n" D "STACKBIN = TOPTRAY\n",
       D "FINISHSTACKMODE = STACK\n" D "FINISHBIN = BYPASS\n", none, none, none, none},
      {"kind 4, value 15 is none", {{4646, 4}, {377, 15}, {376, 9}},
       none, none, none, none, none, none},
      // Finisher kind 5: baler.
      {"kind 5, on", {{4646, 5}, {379, 2}},
       D "BALER = ON\n", D "FINISHBALE = ON\n", none, none, none, none},
      {"kind 5, off", {{4646, 5}, {379, 1}},
       D "BALER = OFF\n", D "FINISHBALE = OFF\n", none, none, none, none},
      {"kind 5, none", {{4646, 5}, {379, 0}},
       none, none, none, none, none, none},
      {"kind 5, value 3", {{4646, 5}, {379, 3}},
       none, none, none, none, none, none},
      {"kind 4 has no baler", {{4646, 4}, {379, 2}},
       none, none, none, none, none, none},
      // Output trays.
      {"kind 6, unit tray 2", {{4646, 6}, {381, 0}, {475, 2}},
       none, none, none, none, none, D "OUTPUTTRAY = TRAY2\n"},
      {"kind 6, unit tray 1", {{4646, 6}, {381, 0}, {475, 1}},
       none, none, none, none, none, D "OUTPUTTRAY = TRAY1\n"},
      {"kind 6, tray 1 wins", {{4646, 6}, {381, 1}, {475, 2}},
       none, none, none, none, none, D "OUTPUTTRAY = TRAY1\n"},
      {"kind 6, no tray", {{4646, 6}, {381, 3}, {475, 3}},
       none, none, none, none, none, none},
      {"kind 3, tray 2", {{4646, 3}, {381, 2}, {475, 1}},
       none, none, none, none, none, D "OUTPUTTRAY = TRAY2\n"},
      {"kind 1 reads no unit tray", {{4646, 1}, {381, 0}, {475, 2}},
       none, none, none, none, none, none},
      // Finisher kind 7: finishing program.
      {"kind 7, bypass", {{4646, 7}, {331, 0}},
       none, none, none, bypass, none, none},
      {"kind 7, program 12", {{4646, 7}, {331, 12}},
       none, none, none, D "FINISHPROGID = PROGRAM12\n", none, none},
      {"kind 7, program 255", {{4646, 7}, {331, 255}, {472, 2}},
       none, none, none, D "FINISHPROGID = PROGRAM255\n", none, none},
      {"kind 2 reads no program", {{4646, 2}, {331, 12}},
       none, none, none, none, none, none},
      // Kinds without a finisher.
      {"kind 0", {{4646, 0}, {472, 2}, {473, 3}, {474, 1}, {377, 1}, {379, 2}, {331, 5}},
       none, none, none, none, none, none},
      {"kind 8", {{4646, 8}, {472, 2}, {377, 4}, {376, 9}, {379, 2}, {475, 1}},
       none, none, none, none, none, none},
  };
  // clang-format on
  for (const FinishCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new PDEV for each row, so that items set by one row cannot carry over into the next.
    auto t = MakeEmptyPdev();
    // A setting that cannot be stored ends the whole test, since the comparisons after it would be
    // about some other setup.
    for (const Setting& s : c.settings) ASSERT_EQ(t->set(s.id, s.value), 0) << s.id;
    RmPdev* pdev = &t->pdev;
    // Capture appends the output, so the writers must run in the order of the expected text.
    // Finisher kind 4 with bin 1 and unfold gives FOLDER, then STACKER, then STACKBIN.
    EXPECT_EQ(Capture(pdev, {PjlWriteFolder, PjlWriteFoldRotate, PjlWriteFoldCorner,
                             PjlWriteFoldMargin, PjlWriteFoldSize, PjlWriteStacker, PjlWriteBaler}),
              c.fold);
    EXPECT_EQ(Capture(pdev, {PjlWriteFinishRotate, PjlWriteFinishCorner, PjlWriteFinishMargins,
                             PjlWriteFinishSize, PjlWriteFinishStackMode, PjlWriteFinishBale}),
              c.finish);
    // The two program forms are captured apart, because for finisher kind 1 they write the same
    // lines and one joined text would hold them twice.
    EXPECT_EQ(Capture(pdev, {PjlWriteFinishProgram}), c.program);
    EXPECT_EQ(Capture(pdev, {PjlWriteFinishProgram2}), c.program2);
    // This text can be empty where the fold set has lines, as for sort, the top tray and bins 3
    // and 10 of finisher kind 4.
    EXPECT_EQ(Capture(pdev, {PjlWriteFolder2817, PjlWriteStacker2817}), c.form2817);
    EXPECT_EQ(Capture(pdev, {PjlWriteOutputTray}), c.tray);
  }
}

// Sets both fold types in each row to show that a fold of the other kind does not count: fold
// types 0 and 3 give false with finisher kind 1 and true with kind 2. Type 1, unfold, is not
// folding under either kind, and kinds 3 and 7 give false even with both types set to a fold.
TEST_F(PjlFinishingTest, FoldingChosenNeedsAFoldOfTheFinishersKind) {
  const struct {
    LONG kind, fold1, fold2;
    bool chosen;
  } cases[] = {
      {1, 1, 0, false}, {1, 2, 0, true}, {1, 7, 0, true},  {1, 0, 3, false}, {2, 0, 1, false},
      {2, 0, 3, true},  {2, 0, 8, true}, {2, 4, 0, false}, {3, 2, 3, false}, {7, 2, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.fold1 << " " << c.fold2);
    auto t = MakeEmptyPdev();
    ASSERT_EQ(t->set(4646, c.kind), 0);
    ASSERT_EQ(t->set(472, c.fold1), 0);
    ASSERT_EQ(t->set(473, c.fold2), 0);
    EXPECT_EQ(PjlIsFoldingChosen(&t->pdev), c.chosen);
  }
}

#undef D

}  // namespace

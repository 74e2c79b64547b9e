/*
 * Turns the finisher settings of a PDEV into PJL DEFAULT lines on the main output. The public
 * writers read the finisher kind and the setting that goes with it through the Com accessors, then
 * pick a fixed line or fill in a number. The fold set and the finish set share the Rotate, Corner,
 * Size, Stacker and Baler helpers, which take their wording from a FinishingKeywords table, so a
 * change in a helper affects both sets. The writers keep no state and do not call one another, so
 * the caller alone sets the order of the lines.
 */
#include "driver/job/PjlFinishing.h"

#include <array>

#include "driver/common/ComSettings.h"
#include "driver/job/PjlLine.h"

namespace {

// Finisher kinds (device item 4646).
enum FinisherKind : LONG {
  kFold1 = 1,
  kFold2 = 2,
  kStacker1 = 3,
  kStacker2 = 4,
  kBaler = 5,
  kUnitTray = 6,
  kProgram = 7,
};

// Stacker classes as the accessors give them: bins 1 to 10 are 1 to 10.
constexpr LONG kStackTopTray = 11;
// Size, mix and sort start at 20, clear of the bin numbers, so one class value can hold either a
// mode or a bin.
constexpr LONG kStackSize = 20;
constexpr LONG kStackMix = 21;
constexpr LONG kStackSort = 22;
constexpr LONG kStackBins = 10;
// Fold sizes as ComGetFoldSize gives them.
constexpr LONG kFoldSmaller = 205;
constexpr LONG kFoldStandard = 210;
// Baler classes.
constexpr LONG kBalerOn = 1;
// The classes run the other way from item 379, where a stored 2 gives ON and a stored 1 gives OFF.
constexpr LONG kBalerOff = 2;
// Stacker fold classes.
constexpr LONG kStackerUnfold = 9;
constexpr LONG kStackerFold = 10;

// The folder line of each fold type of the two fold kinds; null: no line.
constexpr std::array<const char*, 8> kFolderKind1{
    nullptr,
    "@PJL DEFAULT FOLDER = UNFOLD\n",
    "@PJL DEFAULT FOLDER = FAN1\n",
    "@PJL DEFAULT FOLDER = FAN2\n",
    "@PJL DEFAULT FOLDER = CROSS1\n",
    "@PJL DEFAULT FOLDER = CROSS2\n",
    "@PJL DEFAULT FOLDER = OTHER1\n",
    "@PJL DEFAULT FOLDER = OTHER2\n",
};
// The index is the fold type, and types 2, 4 and 6 have no line for this finisher. The table has
// to stay in step with kProgramKind2 and with the types that PjlIsFoldingChosen accepts.
constexpr std::array<const char*, 9> kFolderKind2{
    nullptr,
    "@PJL DEFAULT FOLDER = UNFOLD\n",
    nullptr,
    "@PJL DEFAULT FOLDER = FAN2\n",
    nullptr,
    "@PJL DEFAULT FOLDER = CROSS2\n",
    nullptr,
    "@PJL DEFAULT FOLDER = OTHER2\n",
    "@PJL DEFAULT FOLDER = 170mm2\n",
};
// The 2817 form: one keyword for each pair of fold types.
constexpr std::array<const char*, 9> kFolder2817{
    nullptr,
    "@PJL DEFAULT FOLDER = UNFOLD\n",
    "@PJL DEFAULT FOLDER = FAN\n",
    "@PJL DEFAULT FOLDER = FAN\n",
    "@PJL DEFAULT FOLDER = CROSS\n",
    "@PJL DEFAULT FOLDER = CROSS\n",
    "@PJL DEFAULT FOLDER = OTHER\n",
    "@PJL DEFAULT FOLDER = OTHER\n",
    "@PJL DEFAULT FOLDER = 170mm2\n",
};

// The finishing program lines of a fold type: the program line and the
// cross-fold line (null when there is none).
struct ProgramLines {
  const char* program;
  const char* crossFold;
};
// This line has spaces around the equals sign where the FAN, CROSS and SD1 lines have none; the
// tests compare the exact text.
constexpr const char* kBypass = "@PJL DEFAULT FINISHPROGID = BYPASS\n";
constexpr const char* kCrossOn = "@PJL DEFAULT FINISHCROSSFOLD=CROSSFOLDON\n";
constexpr const char* kCrossOff = "@PJL DEFAULT FINISHCROSSFOLD=CROSSFOLDOFF\n";
constexpr const char* kFan = "@PJL DEFAULT FINISHPROGID=FAN\n";
constexpr const char* kCross = "@PJL DEFAULT FINISHPROGID=CROSS\n";
constexpr const char* kSd1 = "@PJL DEFAULT FINISHPROGID=SD1\n";
// The index is fold type 1. From 2 on, even types turn the cross fold on and odd types turn it
// off, so type 4 gives CROSS with CROSSFOLDON and type 5 gives CROSS with CROSSFOLDOFF.
constexpr std::array<ProgramLines, 8> kProgramKind1{{
    {nullptr, nullptr},
    {kBypass, nullptr},
    {kFan, kCrossOn},
    {kFan, kCrossOff},
    {kCross, kCrossOn},
    {kCross, kCrossOff},
    {kSd1, kCrossOn},
    {kSd1, kCrossOff},
}};
// Types 1, 3, 5 and 7 have the same lines as in kProgramKind1 and type 8 is added; the null rows
// keep the index equal to the type.
constexpr std::array<ProgramLines, 9> kProgramKind2{{
    {nullptr, nullptr},
    {kBypass, nullptr},
    {nullptr, nullptr},
    {kFan, kCrossOff},
    {nullptr, nullptr},
    {kCross, kCrossOff},
    {nullptr, nullptr},
    {kSd1, kCrossOff},
    {"@PJL DEFAULT FINISHPROGID=170mm\n", kCrossOff},
}};

// The keywords of one of the two sets for rotation, corner, size, stacking
// and baling.
struct FinishingKeywords {
  const char* rotateOn;
  const char* rotateOff;
  const char* cornerOn;
  const char* cornerOff;
  const char* smaller;
  const char* standard;
  const char* bigger;
  const char* size;
  const char* mix;
  const char* sort;
  const char* stack;
  // Wide, unlike its neighbours, because it is a format for PjlWriteLine and not a finished line
  // for PjlWriteText.
  const WCHAR* bin;  // with the bin number
  const char* topTray;
  const char* balerOn;
  const char* balerOff;
};
// Filled by position, so the order must follow the members of FinishingKeywords. Two swapped texts
// would still compile and would send the wrong line.
constexpr FinishingKeywords kFoldSet{
    "@PJL DEFAULT FOLDROTATE = ON\n",    "@PJL DEFAULT FOLDROTATE = OFF\n",
    "@PJL DEFAULT FOLDCORNER = ON\n",    "@PJL DEFAULT FOLDCORNER = OFF\n",
    "@PJL DEFAULT FOLDSIZE = SMALLER\n", "@PJL DEFAULT FOLDSIZE = STANDARD\n",
    "@PJL DEFAULT FOLDSIZE = BIGGER\n",  "@PJL DEFAULT STACKER = SIZE\n",
    "@PJL DEFAULT STACKER = MIX\n",      "@PJL DEFAULT STACKER = SORT\n",
    "@PJL DEFAULT STACKER = STACK\n",    u"@PJL DEFAULT STACKBIN = BIN%d\n",
    "@PJL DEFAULT STACKBIN = TOPTRAY\n", "@PJL DEFAULT BALER = ON\n",
    "@PJL DEFAULT BALER = OFF\n",
};
constexpr FinishingKeywords kFinishSet{
    "@PJL DEFAULT FINISHROTATE = ON\n",       "@PJL DEFAULT FINISHROTATE = OFF\n",
    "@PJL DEFAULT FINISHCORNER = ON\n",       "@PJL DEFAULT FINISHCORNER = OFF\n",
    "@PJL DEFAULT FINISHSIZE = SMALLER\n",    "@PJL DEFAULT FINISHSIZE = STANDARD\n",
    "@PJL DEFAULT FINISHSIZE = BIGGER\n",     "@PJL DEFAULT FINISHSTACKMODE = SIZE\n",
    "@PJL DEFAULT FINISHSTACKMODE = MIX\n",   "@PJL DEFAULT FINISHSTACKMODE = SORT\n",
    "@PJL DEFAULT FINISHSTACKMODE = STACK\n", u"@PJL DEFAULT FINISHBIN = BIN_%d\n",
    "@PJL DEFAULT FINISHBIN = BYPASS\n",      "@PJL DEFAULT FINISHBALE = ON\n",
    "@PJL DEFAULT FINISHBALE = OFF\n",
};

// Null stands for no line and gives 0, so callers can pass a table entry or a crossFold without
// testing it first.
int Write(RmPdev* pdev, const char* line) {
  return line != nullptr ? PjlWriteText(pdev, PjlOutput::kMain, line) : 0;
}

// An index outside the table gives null, just like an empty entry. With kFolderKind1, index 8 is
// out of range and index 0 is empty, and neither writes a line.
template <std::size_t N>
const char* Pick(const std::array<const char*, N>& table, LONG index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? table[static_cast<std::size_t>(index)]
                                                           : nullptr;
}

// The fold type of the finisher's fold kind, or 0.
LONG FoldType(const RmPdev* pdev) {
  switch (ComGetFinisherKind(pdev)) {
    case kFold1:
      return ComGetFoldKind(pdev);
    case kFold2:
      return ComGetFoldKind2(pdev);
    default:
      return 0;
  }
}

// Type 1 is UNFOLD, so it does not count as folding although it has a folder line. The fold type
// alone is not enough either: type 4 with finisher kind 3 gives false.
bool IsKind1Folding(const RmPdev* pdev) {
  const LONG type = ComGetFoldKind(pdev);
  return ComGetFinisherKind(pdev) == kFold1 && type >= 2 && type <= 7;
}

// The stacker class of the finisher's stacker type, or 0.
LONG StackerClass(const RmPdev* pdev) {
  switch (ComGetFinisherKind(pdev)) {
    case kStacker1:
      return ComGetStackerClass2(pdev);
    case kStacker2:
      return ComGetStackerClass(pdev);
    default:
      return 0;
  }
}

// Finisher kind 2 gets no rotation or corner line even when it folds, which is why this asks
// IsKind1Folding and not PjlIsFoldingChosen.
int Rotate(RmPdev* pdev, const FinishingKeywords& k) {
  if (!IsKind1Folding(pdev)) return 0;
  return Write(pdev, ComIsFinishRotate(pdev) != 0 ? k.rotateOn : k.rotateOff);
}

int Corner(RmPdev* pdev, const FinishingKeywords& k) {
  if (!IsKind1Folding(pdev)) return 0;
  return Write(pdev, ComIsFinishCorner(pdev) != 0 ? k.cornerOn : k.cornerOff);
}

int Size(RmPdev* pdev, const FinishingKeywords& k) {
  if (!PjlIsFoldingChosen(pdev)) return 0;
  const LONG size = ComGetFoldSize(pdev);
  // Sizes 205 and 210 have their own words; another value, 0 included, is written as BIGGER.
  return Write(pdev, size == kFoldSmaller    ? k.smaller
                     : size == kFoldStandard ? k.standard
                                             : k.bigger);
}

int Stacker(RmPdev* pdev, const FinishingKeywords& k) {
  const LONG stacker = StackerClass(pdev);
  if (stacker == kStackSize) return Write(pdev, k.size);
  if (stacker == kStackMix) return Write(pdev, k.mix);
  if (stacker == kStackSort) return Write(pdev, k.sort);
  if (stacker >= 1 && stacker <= kStackBins) {
    // A bin takes two lines, the mode and then the bin. Class 3 in the fold set gives STACKER =
    // STACK and then STACKBIN = BIN3.
    Write(pdev, k.stack);
    PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, k.bin, {stacker});
    return 1;
  }
  if (stacker == kStackTopTray) {
    Write(pdev, k.stack);
    return Write(pdev, k.topTray);
  }
  return 0;
}

int Baler(RmPdev* pdev, const FinishingKeywords& k) {
  if (ComGetFinisherKind(pdev) != kBaler) return 0;
  const LONG baler = ComGetBalerClass(pdev);
  if (baler == kBalerOn) return Write(pdev, k.balerOn);
  if (baler == kBalerOff) return Write(pdev, k.balerOff);
  return 0;
}

int Program(RmPdev* pdev, const ProgramLines& lines) {
  if (lines.program == nullptr) return 0;
  Write(pdev, lines.program);
  // A null crossFold, as with BYPASS, writes nothing; the result is 1 either way, for the program
  // line.
  Write(pdev, lines.crossFold);
  return 1;
}

int ProgramKind1(RmPdev* pdev) {
  const LONG type = ComGetFoldKind(pdev);
  if (type < 0 || static_cast<std::size_t>(type) >= kProgramKind1.size()) return 0;
  return Program(pdev, kProgramKind1[static_cast<std::size_t>(type)]);
}

}  // namespace

bool PjlIsFoldingChosen(const RmPdev* pdev) {
  if (IsKind1Folding(pdev)) return true;
  if (ComGetFinisherKind(pdev) != kFold2) return false;
  const LONG type = ComGetFoldKind2(pdev);
  // These are the folding types with a line in kFolderKind2. A new fold type has to be added here
  // too, or its margin and size lines are left out.
  return type == 3 || type == 5 || type == 7 || type == 8;
}

int PjlWriteFolder(RmPdev* pdev) {
  switch (ComGetFinisherKind(pdev)) {
    case kFold1:
      return Write(pdev, Pick(kFolderKind1, ComGetFoldKind(pdev)));
    case kFold2:
      return Write(pdev, Pick(kFolderKind2, ComGetFoldKind2(pdev)));
    case kStacker2: {
      const LONG stacker = ComGetStackerClass(pdev);
      // The stacker fold goes with the bins alone. With size, mix, sort or the top tray no folder
      // line is written, whatever item 376 holds.
      if (stacker < 1 || stacker > kStackBins) return 0;
      const LONG fold = ComGetItem376Class(pdev);
      if (fold == kStackerUnfold) return Write(pdev, "@PJL DEFAULT FOLDER = UNFOLD\n");
      if (fold == kStackerFold) return Write(pdev, "@PJL DEFAULT FOLDER = FOLD\n");
      return 0;
    }
    default:
      return 0;
  }
}

// FoldType gives 0 for a finisher of another kind, and entry 0 is empty, so the kind needs no test
// here.
int PjlWriteFolder2817(RmPdev* pdev) { return Write(pdev, Pick(kFolder2817, FoldType(pdev))); }

int PjlWriteFoldRotate(RmPdev* pdev) { return Rotate(pdev, kFoldSet); }
int PjlWriteFoldCorner(RmPdev* pdev) { return Corner(pdev, kFoldSet); }

int PjlWriteFoldMargin(RmPdev* pdev) {
  if (!PjlIsFoldingChosen(pdev)) return 0;
  return PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"@PJL DEFAULT FOLDMARGIN = %d\n",
                      {ComGetFoldMargin(pdev)});
}

int PjlWriteFoldSize(RmPdev* pdev) { return Size(pdev, kFoldSet); }
int PjlWriteStacker(RmPdev* pdev) { return Stacker(pdev, kFoldSet); }

// Names the bin in the STACKER line itself, so one line takes the place of the pair that Stacker
// writes. Bins 1 and 2 have a line; sort, the top tray and bins 3 to 10 return 0.
int PjlWriteStacker2817(RmPdev* pdev) {
  const LONG stacker = StackerClass(pdev);
  if (stacker == 1) return Write(pdev, "@PJL DEFAULT STACKER = BIN1\n");
  if (stacker == 2) return Write(pdev, "@PJL DEFAULT STACKER = BIN2\n");
  if (stacker == kStackSize) return Write(pdev, kFoldSet.size);
  if (stacker == kStackMix) return Write(pdev, kFoldSet.mix);
  return 0;
}

int PjlWriteBaler(RmPdev* pdev) { return Baler(pdev, kFoldSet); }

int PjlWriteOutputTray(RmPdev* pdev) {
  constexpr std::array<const char*, 3> kTrays{nullptr, "@PJL DEFAULT OUTPUTTRAY = TRAY1\n",
                                              "@PJL DEFAULT OUTPUTTRAY = TRAY2\n"};
  const LONG tray = ComGetOutputTrayClass(pdev);
  // This tray class wins over the second one: with 1 here and 2 there, TRAY1 is written. Other
  // values fall through to the second class, which counts for finisher kind 6 alone.
  if (tray == 1 || tray == 2) return Write(pdev, Pick(kTrays, tray));
  if (ComGetFinisherKind(pdev) != kUnitTray) return 0;
  return Write(pdev, Pick(kTrays, ComGetOutputTrayClass2(pdev)));
}

int PjlWriteFinishProgram(RmPdev* pdev) {
  return ComGetFinisherKind(pdev) == kFold1 ? ProgramKind1(pdev) : 0;
}

int PjlWriteFinishProgram2(RmPdev* pdev) {
  switch (ComGetFinisherKind(pdev)) {
    case kFold1:
      return ProgramKind1(pdev);
    case kFold2: {
      const LONG type = ComGetFoldKind2(pdev);
      if (type < 0 || static_cast<std::size_t>(type) >= kProgramKind2.size()) return 0;
      return Program(pdev, kProgramKind2[static_cast<std::size_t>(type)]);
    }
    case kProgram: {
      const LONG program = ComGetFinishProgram(pdev);
      // Program 0 has its own wording; other numbers go into the line as they are, so 12 gives
      // PROGRAM12.
      if (program == 0) return Write(pdev, kBypass);
      return PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes,
                          u"@PJL DEFAULT FINISHPROGID = PROGRAM%d\n", {program});
    }
    default:
      return 0;
  }
}

int PjlWriteFinishRotate(RmPdev* pdev) { return Rotate(pdev, kFinishSet); }
int PjlWriteFinishCorner(RmPdev* pdev) { return Corner(pdev, kFinishSet); }

int PjlWriteFinishMargins(RmPdev* pdev) {
  if (!PjlIsFoldingChosen(pdev)) return 0;
  const LONG margin = ComGetFoldMargin(pdev);
  // The finish set has a word for margin 0, whereas PjlWriteFoldMargin writes the number 0.
  if (margin == 0) return Write(pdev, "@PJL DEFAULT FINISHMARGINS = MARGINSOFF\n");
  return PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"@PJL DEFAULT FINISHMARGINS  = %d\n",
                      {margin});
}

int PjlWriteFinishSize(RmPdev* pdev) { return Size(pdev, kFinishSet); }
int PjlWriteFinishStackMode(RmPdev* pdev) { return Stacker(pdev, kFinishSet); }
int PjlWriteFinishBale(RmPdev* pdev) { return Baler(pdev, kFinishSet); }

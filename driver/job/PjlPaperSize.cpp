/*
 * Turns a job's paper settings into the PJL header lines for input mode, output mode, paper slots,
 * image layout and rotation. The writers that handle a label-area job test for it first and then
 * write its fixed forms. Otherwise the settings are read from the PDEV and run through ordered
 * rules; a rule that returns 0 can let the next one run, so their order matters. The mode and list
 * writers share one body for the coarse and fine sets, told apart by a flag that picks both the
 * family numbering and the keyword column.
 */
#include "driver/job/PjlPaperSize.h"

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/job/PjlFraming.h"
#include "driver/job/PjlLine.h"
#include "driver/job/PjlPaperTables.h"
#include "driver/settings/base/Lib.h"

namespace {

using pjl_tables::kFamilyNames;

constexpr int kSlots = 15;
constexpr int kJobPaper = 267;     // the output follows the document paper
constexpr int kJobPaperAlt = 305;  // the same, for mixed papers
constexpr int kAutoJisA = 345;     // the automatic JIS A size

constexpr const WCHAR* kInputModeLine = u"@PJL DEFAULT INPUTMODE = %s%s\n";
constexpr const WCHAR* kOutputModeLine = u"@PJL DEFAULT OUTPUTMODE = %s%s\n";
constexpr const WCHAR* kPaperSlotLine = u"@PJL DEFAULT PAPER%dSIZE = %s\n";
constexpr const WCHAR* kPaperSlotAutoLine = u"@PJL DEFAULT PAPER%dSIZE = AUTO_%s\n";
constexpr const WCHAR* kLayoutXLine = u"@PJL DEFAULT IMAGE%dLAYOUTX = %s\n";
constexpr const WCHAR* kLayoutYLine = u"@PJL DEFAULT IMAGE%dLAYOUTY = %s\n";
constexpr const WCHAR* kRotateLine = u"@PJL DEFAULT IMAGE%dROTATE = %s\n";

// What the paper-size rules read, taken once per writer.
struct PaperInputs {
  bool fine;
  int p;   // output paper
  int j;   // job paper
  int fp;  // family of P
  int fj;  // family of J
  int m;   // job paper mode
  int r;   // roll pairing of J and P
  bool cp;
  bool fa;
  bool fb;
  // Paper-list mode after the custom-paper correction, not the raw item.
  LONG l;
};

// The keyword set must be chosen here, because a paper can have a different family number in each:
// 339 is family 4 in the coarse set and 5 in the fine one. Later family tests need the same flag,
// or 5 would be refused.
PaperInputs ReadInputs(const RmPdev* pdev, bool fine) {
  PaperInputs in{};
  in.fine = fine;
  in.p = static_cast<int>(ComGetOutputPaper(pdev));
  in.j = ComGetJobPaperId(pdev);
  in.fp = fine ? ComGetOutputPaperFamilyFine(pdev) : ComGetOutputPaperFamily(pdev);
  in.fj = fine ? ComGetJobPaperFamilyFine(pdev) : ComGetJobPaperFamily(pdev);
  in.m = ComGetJobPaperMode(pdev);
  in.r = ComGetJobRollPairKind(pdev);
  in.cp = PjlIsCustomPaperJob(pdev);
  in.fa = ComIsItem1302(pdev) != 0;
  in.fb = ComIsItem1281(pdev) != 0;
  in.l = PjlGetPaperListMode(pdev);
  return in;
}

bool StandsForJobPaper(int p) { return p == kJobPaper || p == kJobPaperAlt; }

bool IsSheetFamily(int f, bool fine) {
  return f >= 1 && f <= 8 && (fine || f != pjl_tables::kEspaFamily);
}
bool IsRollFamily(int f, bool fine) {
  return IsSheetFamily(f - pjl_tables::kRollFamilyOffset, fine);
}
// The keyword name of a sheet or roll family.
const WCHAR* FamilyName(int f) {
  // A roll family shares the name of its sheet family, so the offset is taken off before the
  // lookup: 11 becomes 1 and reads JISA. There is no range check here; callers pass a family that
  // IsSheetFamily or IsRollFamily has accepted.
  if (f > pjl_tables::kRollFamilyOffset) f -= pjl_tables::kRollFamilyOffset;
  return kFamilyNames[static_cast<std::size_t>(f)].data();
}

const WCHAR* Find(const pjl_tables::PaperKeyword* begin, const pjl_tables::PaperKeyword* end,
                  int paperId, bool fine) {
  for (const auto* k = begin; k != end; ++k) {
    if (k->paperId == paperId) return fine ? k->fine : k->coarse;
  }
  return nullptr;
}
// S(x), or null when x has no sheet-size keyword.
const WCHAR* SheetSize(int x, bool fine) {
  return Find(std::begin(pjl_tables::kSheetSizes), std::end(pjl_tables::kSheetSizes), x, fine);
}
// T(x), or the empty text.
const WCHAR* RollSize(int x, bool fine) {
  // Unlike SheetSize, a miss gives an empty text, since the paper list still writes its fifteen
  // lines, with nothing after the equals sign.
  const WCHAR* k =
      Find(std::begin(pjl_tables::kRollSizes), std::end(pjl_tables::kRollSizes), x, fine);
  return k != nullptr ? k : u"";
}

int PaperFamily(const RmPdev* pdev, int paperId, bool fine) {
  return fine ? ComGetPaperFamilyFine(pdev, paperId) : ComGetPaperFamily(pdev, paperId);
}

int WriteOutputMode(RmPdev* pdev, const WCHAR* prefix, const WCHAR* keyword) {
  return PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, kOutputModeLine, {prefix, keyword});
}
int WriteInputMode(RmPdev* pdev, const WCHAR* prefix, const WCHAR* keyword) {
  return PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, kInputModeLine, {prefix, keyword});
}

// ------------------------------------------------------------ input mode

int InputModeByFamily(RmPdev* pdev, int f, bool fine, bool stdSizeJisA) {
  if (!IsSheetFamily(f, fine) && !IsRollFamily(f, fine)) return 0;
  if ((f == 1 || f == 1 + pjl_tables::kRollFamilyOffset) && stdSizeJisA)
    return WriteInputMode(pdev, u"STD_SIZE_", u"JISA");
  return WriteInputMode(pdev, u"AUTO_", FamilyName(f));
}

// The output paper's own family decides when it has one. Only family 0 with P 267 or 305 falls
// back to the job: modes 2 and 3 force JIS A and JIS B, and other modes use the job paper's
// family. P 267 with J 12 in mode 0 has family 2 and gives AUTO_JISB.
int InputMode(RmPdev* pdev, bool fine) {
  if (PjlIsLabelAreaMode(pdev)) return WriteInputMode(pdev, u"AUTO_", u"JISA");
  const PaperInputs in = ReadInputs(pdev, fine);
  if (in.fp != 0) return InputModeByFamily(pdev, in.fp, fine, in.p == kAutoJisA);
  if (!StandsForJobPaper(in.p)) return 0;
  if (in.m == 2) return WriteInputMode(pdev, u"AUTO_", u"JISA");
  if (in.m == 3) return WriteInputMode(pdev, u"AUTO_", u"JISB");
  return InputModeByFamily(pdev, in.fj, fine, false);
}

// ----------------------------------------------------------- output mode

int OutputSize(RmPdev* pdev, const PaperInputs& in) {
  if (StandsForJobPaper(in.p)) return 0;
  const WCHAR* size = SheetSize(in.p, in.fine);
  return size != nullptr ? WriteOutputMode(pdev, u"", size) : 0;
}

// The sized rule runs first, so a paper with its own sheet keyword ignores t: P 9 gives JIS_A4
// even with t 2. Modes 2 and 3 name a fixed series before t is checked, so they also work for a t
// that is no sheet family, such as 0.
int FamilyOutputMode(RmPdev* pdev, const PaperInputs& in, int t) {
  if (OutputSize(pdev, in) != 0) return 1;
  if (in.m == 2) return WriteOutputMode(pdev, u"MIX2_", u"JISA");
  if (in.m == 3) return WriteOutputMode(pdev, u"MIX2_", u"JISB");
  if (!IsSheetFamily(t, in.fine)) return 0;
  if (in.m == 1) return WriteOutputMode(pdev, u"MIX2_", FamilyName(t));
  if (in.m == 0) return WriteOutputMode(pdev, u"AUTO_", FamilyName(t));
  return 0;
}

int MixedOutputMode(RmPdev* pdev, const PaperInputs& in, int x) {
  if (OutputSize(pdev, in) != 0) return 1;
  const WCHAR* size = SheetSize(x, in.fine);
  switch (in.m) {
    case 0:
      return size != nullptr ? WriteOutputMode(pdev, u"", size) : 0;
    case 1: {
      // In mode 1 the paper needs a sheet keyword even though only its family is written. A roll
      // family passes as well: 330 gives MIX2_JISA.
      if (size == nullptr || x == kAutoJisA) return 0;
      const int f = PaperFamily(pdev, x, in.fine);
      if (!IsSheetFamily(f, in.fine) && !IsRollFamily(f, in.fine)) return 0;
      return WriteOutputMode(pdev, u"MIX2_", FamilyName(f));
    }
    case 2:
      return WriteOutputMode(pdev, u"MIX2_", u"JISA");
    case 3:
      return WriteOutputMode(pdev, u"MIX2_", u"JISB");
    default:
      return 0;
  }
}

// For a sheet job paper that is not custom, the flags pick the rule. With neither set the family
// rule runs: P 267, J 12, mode 0 gives AUTO_JISB. With item 1281 set the mixed rule takes the job
// paper itself and gives JIS_B4. Item 1302 keeps the family rule for 305 and 345 only. Other jobs
// try the mixed rule first and then a roll-family line.
int OutputMode(RmPdev* pdev, bool fine) {
  if (PjlIsLabelAreaMode(pdev)) return WriteOutputMode(pdev, u"OTHER_", u"JISA");
  const PaperInputs in = ReadInputs(pdev, fine);
  const bool fa = in.fa && !in.cp;
  if (IsSheetFamily(in.fj, fine) && !in.cp) {
    if (fa) {
      if (in.p == kJobPaperAlt) return FamilyOutputMode(pdev, in, in.fj);
      if (in.p == kAutoJisA) return FamilyOutputMode(pdev, in, 1);
    } else if (!in.fb) {
      return FamilyOutputMode(pdev, in, in.p == kJobPaper ? in.fj : in.fp);
    }
    return MixedOutputMode(pdev, in, in.p == kJobPaper ? in.j : in.p);
  }
  if (MixedOutputMode(pdev, in, in.p) != 0) return 1;
  const int f = StandsForJobPaper(in.p) ? in.fj : in.fp;
  if (!IsRollFamily(f, fine)) return 0;
  return WriteOutputMode(pdev, fa ? u"MIX2_" : u"OTHER_", FamilyName(f));
}

// ------------------------------------------------------------ paper list

int WriteSlots(RmPdev* pdev, const pjl_tables::FamilyList& five) {
  // The five values repeat three times: slot 6 starts again at the first and slot 15 takes the
  // fifth.
  for (int n = 1; n <= kSlots; ++n) {
    PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, kPaperSlotLine,
                 {n, five[static_cast<std::size_t>((n - 1) % 5)]});
  }
  return 1;
}
int WriteSlots(RmPdev* pdev, const WCHAR* value) {
  return WriteSlots(pdev, pjl_tables::FamilyList{value, value, value, value, value});
}

// Every slot "AUTO_" and the family's name.
int WriteAutoSlots(RmPdev* pdev, int f) {
  for (int n = 1; n <= kSlots; ++n) {
    PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, kPaperSlotAutoLine, {n, FamilyName(f)});
  }
  return 1;
}

int PaperList(RmPdev* pdev, bool fine) {
  PjlLabelArea area{};
  if (PjlIsLabelAreaMode(pdev, &area))
    return PjlWritePaperListLabelArea(pdev, area.marginMode, area.paperKind);
  const PaperInputs in = ReadInputs(pdev, fine);
  const bool job = StandsForJobPaper(in.p);
  const int f = job ? in.fj : in.fp;
  int x = job ? in.j : in.p;
  // The job paper mode counts only while the job paper stands for P; with a real output paper the
  // list follows that paper alone.
  const int m = job ? in.m : 0;
  if (f == 0) return 0;
  // Swaps a custom number for a series paper before the roll table is searched, which is how
  // custom paper 262 can fill the slots with JIS_A3.
  if (in.cp && LibIsCustomPaperId(x)) x = ComCustomToSeriesPaper(pdev, x);
  const bool sheet = IsSheetFamily(f, fine);
  if (in.l == 1 || in.l == 2) {
    const pjl_tables::FamilyList* list = nullptr;
    if (m == 2) {
      list = &pjl_tables::kFamilyLists[1];
    } else if (m == 3) {
      list = &pjl_tables::kFamilyLists[2];
    } else if (sheet) {
      list = &pjl_tables::kFamilyLists[static_cast<std::size_t>(f)];
    }
    if (list == nullptr) return WriteSlots(pdev, RollSize(x, fine));
    if (in.l == 1) return WriteSlots(pdev, *list);
    const pjl_tables::FamilyList& l = *list;
    // Mode 2 moves the list down one slot and drops its last value: A0 A1 A2 A3 A4 becomes A0 A0
    // A1 A2 A3.
    return WriteSlots(pdev, pjl_tables::FamilyList{l[0], l[0], l[1], l[2], l[3]});
  }
  if (in.l != 0) return 0;  // 3 and values no rule covers
  if (m == 2) return WriteSlots(pdev, u"AUTO_JISA");
  if (m == 3) return WriteSlots(pdev, u"AUTO_JISB");
  if (sheet) return WriteAutoSlots(pdev, f);
  // With item 1281 set, a roll paper names its size rather than its family: 274 gives JIS_A0 where
  // it would otherwise give AUTO_JISA. P 305 is kept out of this.
  if (in.cp || (in.fb && in.p != kJobPaperAlt)) return WriteSlots(pdev, RollSize(x, fine));
  if (IsRollFamily(f, fine)) return WriteAutoSlots(pdev, f);
  return WriteSlots(pdev, u"");
}

int WriteLayout(RmPdev* pdev, const WCHAR* value) {
  for (int n = 1; n <= kSlots; ++n) {
    PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, kLayoutXLine, {n, value});
    PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, kLayoutYLine, {n, value});
  }
  return 1;
}

int WriteRotate(RmPdev* pdev, const WCHAR* value) {
  for (int n = 1; n <= kSlots; ++n)
    PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, kRotateLine, {n, value});
  return 1;
}

}  // namespace

LONG PjlGetPaperListMode(const RmPdev* pdev) {
  const LONG mode = ComGetPaperListMode(pdev);
  if (PjlIsCustomPaperJob(pdev) && (mode == 0 || mode == 2)) return 1;
  return mode;
}

bool PjlIsCustomPaperJob(const RmPdev* pdev) {
  const int p = static_cast<int>(ComGetOutputPaper(pdev));
  if (LibIsCustomPaperId(p)) return true;
  // 305 is not treated this way: a custom job paper behind it does not make the job custom.
  return p == kJobPaper && LibIsCustomPaperId(ComGetJobPaperId(pdev));
}

int PjlWriteInputMode(RmPdev* pdev) { return InputMode(pdev, false); }
int PjlWriteInputModeFine(RmPdev* pdev) { return InputMode(pdev, true); }

int PjlWriteOutputMode(RmPdev* pdev) { return OutputMode(pdev, false); }
int PjlWriteOutputModeFine(RmPdev* pdev) { return OutputMode(pdev, true); }
int PjlWriteOutputSize(RmPdev* pdev) { return OutputSize(pdev, ReadInputs(pdev, false)); }
int PjlWriteOutputSizeFine(RmPdev* pdev) { return OutputSize(pdev, ReadInputs(pdev, true)); }
int PjlWriteFamilyOutputMode(RmPdev* pdev, int family) {
  return FamilyOutputMode(pdev, ReadInputs(pdev, false), family);
}
int PjlWriteFamilyOutputModeFine(RmPdev* pdev, int family) {
  return FamilyOutputMode(pdev, ReadInputs(pdev, true), family);
}
int PjlWriteMixedOutputMode(RmPdev* pdev, int paperId) {
  return MixedOutputMode(pdev, ReadInputs(pdev, false), paperId);
}
int PjlWriteMixedOutputModeFine(RmPdev* pdev, int paperId) {
  return MixedOutputMode(pdev, ReadInputs(pdev, true), paperId);
}

int PjlWritePaperList(RmPdev* pdev) { return PaperList(pdev, false); }
int PjlWritePaperListFine(RmPdev* pdev) { return PaperList(pdev, true); }

// Item 1302 is tested first, so AUTO wins over 0 when both conditions hold; a custom-paper job
// skips it and can still get 0. A job paper mode other than 0 writes nothing, so mixed jobs have
// no layout lines.
int PjlWriteImageLayout(RmPdev* pdev) {
  PjlLabelArea area{};
  if (PjlIsLabelAreaMode(pdev, &area)) {
    return PjlWriteImageLayoutLabelArea(pdev, area.marginMode, area.paperKind, area.orientation);
  }
  const bool cp = PjlIsCustomPaperJob(pdev);
  const WCHAR* value = nullptr;
  if (!cp && ComIsItem1302(pdev) != 0) {
    value = u"AUTO";
  } else if (ComGetJobRollPairKind(pdev) != 0 || ComIsItem1281(pdev) != 0) {
    value = u"0";
  }
  if (value == nullptr || ComGetJobPaperMode(pdev) != 0) return 0;
  return WriteLayout(pdev, value);
}

int PjlWriteImageRotate(RmPdev* pdev) {
  PjlLabelArea area{};
  if (PjlIsLabelAreaMode(pdev, &area)) {
    return PjlWriteImageRotateLabelArea(pdev, area.marginMode, area.paperKind, area.orientation);
  }
  switch (ComGetItem437Class(pdev)) {
    case 1:
      return WriteRotate(pdev, u"FIRST");
    case 0:
      return WriteRotate(pdev, u"LAST");
    default:
      return 0;
  }
}

// Kinds 0, 4 and 5 fall through to the last size: JIS_A3 in mode 1, JIS_A2 otherwise. Kind 3 gives
// JIS_A2 either way.
int PjlWritePaperListLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind) {
  const WCHAR* value = nullptr;
  if (marginMode == 1) {
    value = paperKind == 1   ? u"JIS_A0"
            : paperKind == 2 ? u"JIS_A1"
            : paperKind == 3 ? u"JIS_A2"
                             : u"JIS_A3";
  } else {
    value = paperKind == 1 || paperKind == 2 ? u"JIS_A0" : u"JIS_A2";
  }
  return WriteSlots(pdev, value);
}

int PjlWriteImageLayoutLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind,
                                 LONG /*orientation: the layout does not turn*/) {
  if (marginMode != 2 || paperKind != 5) return 0;
  return WriteLayout(pdev, u"0");
}

// Only orientation 0 can give LAST, for kind 5 in mode 1 and kinds 2 and 4 in mode 2. Unlike the
// layout form, it writes its lines in the remaining cases too, as FIRST.
int PjlWriteImageRotateLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind, LONG orientation) {
  const bool portrait = orientation == 0;
  const bool last = portrait && ((marginMode == 1 && paperKind == 5) ||
                                 (marginMode == 2 && (paperKind == 2 || paperKind == 4)));
  return WriteRotate(pdev, last ? u"LAST" : u"FIRST");
}

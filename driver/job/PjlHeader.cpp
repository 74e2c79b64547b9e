/*
 * Builds the header that opens a job by walking a table of line groups. PjlWriteHeader maps the
 * model code to a writer, the writer passes its table to WriteHeader, and WriteGroup turns each
 * entry into one or more calls that write to the main output. A change to one model's header is
 * therefore a change to its table, while a change to a group's writer reaches every model that
 * lists the group. The header has to come before PjlWriteEoj, because its name group stores the
 * name that the end-of-job line repeats.
 */
#include "driver/job/PjlHeader.h"

#include <array>
#include <initializer_list>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/common/JobRecords.h"
#include "driver/job/PjlFinishing.h"
#include "driver/job/PjlFraming.h"
#include "driver/job/PjlHold.h"
#include "driver/job/PjlLine.h"
#include "driver/job/PjlPaperSize.h"
#include "driver/job/PjlStampLabel.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"

namespace {

// Joins with the literal that follows it. Written as u"" D "...", the whole text takes the u
// prefix, so the same macro serves both the narrow lines and the wide formats.
#define D "@PJL DEFAULT "

constexpr LONG kNoSizeBlockPaper = 273;
constexpr int kOwnerChars = 257;
// One more than the spool name length, for the terminator.
constexpr int kJobTextChars = kJobSpoolNameChars + 1;
constexpr int kJobTextMaxBytes = 128;

// Passes on the result of PjlWriteText, so that a small group can return it as its own.
int Write(RmPdev* pdev, const char* line) { return PjlWriteText(pdev, PjlOutput::kMain, line); }

// The groups a header writer is made of, in the order it writes them.
enum class Group {
  kHeld,         // held-job lines, user name of item 461
  kHeldAltUser,  // held-job lines, user name of item 435
  kAttributes,
  kName,
  kOwner,
  kSize,
  kSizeFine,
  kRotate,
  kCollation,
  kCopies,
  kSource,
  kType,
  kFold,  // folder, fold rotate, corner, margin, size, stacker, baler
  kFold2817,
  kFinish,   // finish program (form 1), rotate, corner, margins, size, stack mode, bale
  kFinish2,  // the same with program form 2
  kFinishProgram2,
  kTray,
  kLabel,
  kStamp,
  kStamp2,
  kWicp,
  kColour,
  kSubstitution,
  kComment,
};

// Calls the writers in list order and drops their results: one that has nothing to write doesn't
// stop those after it.
void WriteGroups(RmPdev* pdev, std::initializer_list<int (*)(RmPdev*)> writers) {
  for (auto writer : writers) writer(pdev);
}

// Only the name group uses jobName; the other groups read what they need through the PDEV. There
// is no default label, so a compiler that checks enum switches can point out a new Group without a
// case.
void WriteGroup(RmPdev* pdev, const WCHAR* jobName, Group group) {
  switch (group) {
    case Group::kHeld:
      PjlWriteHold(pdev);
      return;
    case Group::kHeldAltUser:
      PjlWriteHoldAltUser(pdev);
      return;
    case Group::kAttributes:
      PjlWriteJobAttributes(pdev);
      return;
    case Group::kName:
      // Besides writing the line this stores the cleaned name in the PDEV, so a table without this
      // group would leave the end-of-job line without this job's name.
      PjlWriteJobName(pdev, jobName);
      return;
    case Group::kOwner:
      PjlWriteOwner(pdev);
      return;
    case Group::kSize:
      PjlWriteSizeBlock(pdev, false);
      return;
    case Group::kSizeFine:
      PjlWriteSizeBlock(pdev, true);
      return;
    case Group::kRotate:
      PjlWriteImageRotate(pdev);
      return;
    case Group::kCollation:
      PjlWriteCollation(pdev);
      return;
    case Group::kCopies:
      PjlWriteCopies(pdev);
      return;
    case Group::kSource:
      PjlWriteMediaSource(pdev);
      return;
    case Group::kType:
      PjlWriteMediaType(pdev);
      return;
    case Group::kFold:
      WriteGroups(pdev, {PjlWriteFolder, PjlWriteFoldRotate, PjlWriteFoldCorner, PjlWriteFoldMargin,
                         PjlWriteFoldSize, PjlWriteStacker, PjlWriteBaler});
      return;
    case Group::kFold2817:
      // Differs from the plain fold group only in the folder and stacker writers; the other five
      // are shared, so a change to one of those affects both groups.
      WriteGroups(pdev, {PjlWriteFolder2817, PjlWriteFoldRotate, PjlWriteFoldCorner,
                         PjlWriteFoldMargin, PjlWriteFoldSize, PjlWriteStacker2817, PjlWriteBaler});
      return;
    case Group::kFinish:
    case Group::kFinish2:
      // The two finish groups share everything but the first writer, which is chosen here.
      WriteGroups(pdev, {group == Group::kFinish ? PjlWriteFinishProgram : PjlWriteFinishProgram2,
                         PjlWriteFinishRotate, PjlWriteFinishCorner, PjlWriteFinishMargins,
                         PjlWriteFinishSize, PjlWriteFinishStackMode, PjlWriteFinishBale});
      return;
    case Group::kFinishProgram2:
      PjlWriteFinishProgram2(pdev);
      return;
    case Group::kTray:
      PjlWriteOutputTray(pdev);
      return;
    case Group::kLabel:
      PjlWriteLabel(pdev);
      return;
    case Group::kStamp:
      PjlWriteStamp(pdev);
      return;
    case Group::kStamp2:
      PjlWriteStamp2(pdev);
      return;
    case Group::kWicp:
      PjlWriteWicp(pdev);
      return;
    case Group::kColour:
      PjlWriteColorMode(pdev);
      return;
    case Group::kSubstitution:
      PjlWriteMediaSubstitution(pdev);
      return;
    case Group::kComment:
      PjlWriteJobNameComment(pdev);
      return;
  }
}

// The writers' sequences after the first line.
using G = Group;
// The order of the entries is the order of the lines in the job. In every table the name comes
// directly before the owner, and the job-name comment comes last.
constexpr Group k2817[] = {G::kName,      G::kOwner,  G::kSize,   G::kRotate,
                           G::kCollation, G::kCopies, G::kSource, G::kType,
                           G::kFold2817,  G::kTray,   G::kLabel,  G::kComment};
constexpr Group k2819[] = {G::kName,   G::kOwner, G::kSize, G::kRotate, G::kCollation, G::kCopies,
                           G::kSource, G::kType,  G::kFold, G::kTray,   G::kLabel,     G::kComment};
// Has neither a finishing nor a tray group, so this model's header carries no such lines.
constexpr Group k2822[] = {G::kHeld,   G::kName,   G::kOwner, G::kSize,  G::kRotate, G::kCollation,
                           G::kCopies, G::kSource, G::kType,  G::kLabel, G::kComment};
// The only table with the alternative held-job user; the others that write held-job lines use
// kHeld.
constexpr Group k2823[] = {G::kHeldAltUser, G::kName,   G::kOwner,  G::kSize,   G::kRotate,
                           G::kCollation,   G::kCopies, G::kSource, G::kType,   G::kFinish,
                           G::kTray,        G::kLabel,  G::kStamp,  G::kColour, G::kComment};
// The only table with the fine size block, and the only one that takes the complete finish group
// with program form 2.
constexpr Group k2824[] = {G::kHeld,    G::kAttributes, G::kName,   G::kOwner,  G::kSizeFine,
                           G::kRotate,  G::kCollation,  G::kCopies, G::kSource, G::kType,
                           G::kFinish2, G::kTray,       G::kLabel,  G::kWicp,   G::kStamp,
                           G::kStamp2,  G::kComment};
constexpr Group k2825[] = {G::kHeld,      G::kName,   G::kOwner,  G::kSize,   G::kRotate,
                           G::kCollation, G::kCopies, G::kSource, G::kType,   G::kTray,
                           G::kLabel,     G::kWicp,   G::kStamp,  G::kComment};
constexpr Group k2826[] = {G::kHeld,   G::kAttributes, G::kName,   G::kOwner,  G::kSize,
                           G::kRotate, G::kCollation,  G::kCopies, G::kSource, G::kType,
                           G::kFinish, G::kTray,       G::kLabel,  G::kStamp,  G::kStamp2,
                           G::kColour, G::kComment};
// Takes just the program line of form 2, without the rotate, corner, margin and size lines that go
// with it in kFinish2. It is also the only table with media substitution.
constexpr Group k2827[] = {G::kHeld,         G::kAttributes, G::kName,           G::kOwner,
                           G::kSize,         G::kRotate,     G::kCollation,      G::kCopies,
                           G::kSource,       G::kType,       G::kFinishProgram2, G::kLabel,
                           G::kSubstitution, G::kComment};
constexpr Group kDefault[] = {G::kName,   G::kOwner,  G::kSize,   G::kRotate, G::kCollation,
                              G::kCopies, G::kSource, G::kType,   G::kFold,   G::kTray,
                              G::kLabel,  G::kStamp,  G::kComment};

// N is deduced from the table, so the tables need neither an end marker nor a separate count, and
// a group added to one is picked up by itself.
template <std::size_t N>
int WriteHeader(RmPdev* pdev, const WCHAR* jobName, const Group (&groups)[N]) {
  if (pdev == nullptr) return 1;
  // The UEL and the @PJL prefix have to come first: they put the printer into PJL mode, in which
  // the lines of the groups are read.
  Write(pdev, "\x1b%-12345X@PJL\n");
  for (Group g : groups) WriteGroup(pdev, jobName, g);
  return 1;
}

}  // namespace

// Model 2828 has no table of its own and shares that of 2827, so a change to k2827 changes both.
// An unknown code isn't an error; it gets the default header.
int PjlWriteHeader(RmPdev* pdev, const WCHAR* jobName) {
  switch (ComGetModelCode(pdev)) {
    case 2817:
      return PjlWriteHeader2817(pdev, jobName);
    case 2819:
      return PjlWriteHeader2819(pdev, jobName);
    case 2822:
      return PjlWriteHeader2822(pdev, jobName);
    case 2823:
      return PjlWriteHeader2823(pdev, jobName);
    case 2824:
      return PjlWriteHeader2824(pdev, jobName);
    case 2825:
      return PjlWriteHeader2825(pdev, jobName);
    case 2826:
      return PjlWriteHeader2826(pdev, jobName);
    case 2827:
    case 2828:
      return PjlWriteHeader2827(pdev, jobName);
    default:
      return PjlWriteHeaderDefault(pdev, jobName);
  }
}

int PjlWriteHeader2817(RmPdev* pdev, const WCHAR* jobName) {
  return WriteHeader(pdev, jobName, k2817);
}
int PjlWriteHeader2819(RmPdev* pdev, const WCHAR* jobName) {
  return WriteHeader(pdev, jobName, k2819);
}
int PjlWriteHeader2822(RmPdev* pdev, const WCHAR* jobName) {
  return WriteHeader(pdev, jobName, k2822);
}
int PjlWriteHeader2823(RmPdev* pdev, const WCHAR* jobName) {
  return WriteHeader(pdev, jobName, k2823);
}
int PjlWriteHeader2824(RmPdev* pdev, const WCHAR* jobName) {
  return WriteHeader(pdev, jobName, k2824);
}
int PjlWriteHeader2825(RmPdev* pdev, const WCHAR* jobName) {
  return WriteHeader(pdev, jobName, k2825);
}
int PjlWriteHeader2826(RmPdev* pdev, const WCHAR* jobName) {
  return WriteHeader(pdev, jobName, k2826);
}
int PjlWriteHeader2827(RmPdev* pdev, const WCHAR* jobName) {
  return WriteHeader(pdev, jobName, k2827);
}
int PjlWriteHeaderDefault(RmPdev* pdev, const WCHAR* jobName) {
  return WriteHeader(pdev, jobName, kDefault);
}

int PjlWriteOwner(RmPdev* pdev) {
  // Zero-filled, so the buffer starts as an empty text; its size goes along with the call as the
  // limit for the name.
  std::array<WCHAR, kOwnerChars> owner{};
  PjlGetOwnerName(pdev, owner.data(), kOwnerChars);
  return PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"" D "OWNER = \"%s\"\n",
                      {owner.data()});
}

int PjlWriteCollation(RmPdev* pdev) {
  // Tested before the collate setting and so wins over it: without N-up and with item 1283 set the
  // line says REVERSE even when collate is on. With N-up the collate setting decides, and when
  // that is off no line is written.
  const bool reverse = ComGetNupKind(pdev) == 0 && ComIsItem1283(pdev) != 0;
  if (reverse) return Write(pdev, D "COLLATIONENABLE = REVERSE\n");
  if (ComIsCollate(pdev) != 0) return Write(pdev, D "COLLATIONENABLE = ON\n");
  return 0;
}

int PjlWriteCopies(RmPdev* pdev) {
  // Copies by reference are made page by page in PjlWritePageEnd, so the header must ask for one
  // only. With 3 copies it says COPIES = 1 and each page gets two repeats; a count of 3 here as
  // well would multiply them. In the other modes the header carries the real count.
  const LONG copies = PjlIsCopiesByReference(pdev) ? 1 : ComGetCopies(pdev);
  return PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"" D "COPIES = %d\n", {copies});
}

int PjlWriteMediaSource(RmPdev* pdev) {
  // By the source class: item 265 of 7, 1, 3, 2, 257, 268, anything else.
  static constexpr const char* kSources[] = {
      D "MEDIASOURCE = AUTO\n",     D "MEDIASOURCE = TRAY1\n", D "MEDIASOURCE = TRAY2\n",
      D "MEDIASOURCE = TRAY3\n",    D "MEDIASOURCE = TRAY4\n", D "MEDIASOURCE = TRAY5\n",
      D "MEDIASOURCE = MANUAL_FD\n"};
  const LONG source = ComGetSourceClass(pdev);
  // Classes 0 to 5 index the table directly. Anything else, negative values included, takes entry
  // 6, so a source line is always written and the index stays inside the table.
  return Write(pdev, kSources[source >= 0 && source <= 5 ? source : 6]);
}

int PjlWriteMediaType(RmPdev* pdev) {
  // By the media type class: item 388 of 31, 5, 6.
  static constexpr const char* kTypes[] = {nullptr, D "MEDIATYPE = ORDINARY\n",
                                           D "MEDIATYPE = TRACING\n", D "MEDIATYPE = FILM\n"};
  const LONG type = ComGetMediaTypeClass(pdev);
  // Keeps the null at index 0 from reaching Write and the index inside the table. Other classes
  // write no line.
  if (type < 1 || type > 3) return 0;
  return Write(pdev, kTypes[type]);
}

int PjlWriteWicp(RmPdev* pdev) {
  // Class 1 names K, and each class other than 0 and 1 writes the attribute with an empty value;
  // only class 0 leaves the line out.
  switch (ComGetWicpClass(pdev)) {
    case 0:
      return 0;
    case 1:
      return Write(pdev, D "JOBATTR = \"@WICP=K\"\n");
    default:
      return Write(pdev, D "JOBATTR = \"@WICP=\"\n");
  }
}

int PjlWriteColorMode(RmPdev* pdev) {
  if (ComIsPageFileMode(pdev) == 0) return 0;
  return Write(pdev, D "COLORMODE = P1CSOLID\n");
}

int PjlWriteMediaSubstitution(RmPdev* pdev) {
  // Written only for source class 0, which PjlWriteMediaSource names AUTO, and only while the
  // paper list mode is 0.
  if (ComGetSourceClass(pdev) != 0 || PjlGetPaperListMode(pdev) != 0) return 0;
  // Mismatch modes 9 to 14.
  static constexpr const char* kModes[] = {"BLOCK",      "LARGE",      "LARGE_SCALE",
                                           "LARGE_CLIP", "NEAR_SCALE", "NEAR_CLIP"};
  const LONG mode = ComGetMismatchMode(pdev);
  // Guards the index below: mode 9 becomes entry 0, BLOCK, mode 12 becomes entry 3, LARGE_CLIP,
  // and mode 14 becomes entry 5, NEAR_CLIP.
  if (mode < 9 || mode > 14) return 0;
  return PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes,
                      u"@PJL COMMENT MEDIASUBST NAME=\"ALL\" MISMATCHMODE=\"%s\"\n",
                      {PjlValue::Ansi(kModes[mode - 9])});
}

// The begin and end lines are written whatever happens to the text between them, so the block is
// always closed. A text that is refused or can't be converted becomes an empty name, and the
// result is 1 either way.
int PjlWriteJobNameComment(RmPdev* pdev) {
  Write(pdev, "@PJL COMMENT QVTbegin\n");
  std::array<WCHAR, kJobTextChars> text{};
  char* ansi = nullptr;
  int length = 0;
  // The order matters: the conversion runs only on a text that passed the check, and when the
  // check fails ansi stays null and there is nothing to free.
  if (ComCopyCheckedJobText(pdev, text.data()) == 1 &&
      LibWideToMultiByte(text.data(), &ansi, &length, 0) == 1 && ansi != nullptr) {
    // Cuts before writing, at a character boundary. The frame takes 34 bytes, so the longest line
    // is 128 + 34 + 1 for the terminator, 163 bytes, well within the 256-byte line buffer.
    ansi[ComDbcsSafeLength(ansi, kJobTextMaxBytes)] = 0;
    PjlWriteLine(pdev, PjlOutput::kMain, kPjlCommentLineBytes,
                 u"@PJL COMMENT OID_ATT_JOB_NAME \"%s\";\n", {PjlValue::Ansi(ansi)});
  } else {
    Write(pdev, "@PJL COMMENT OID_ATT_JOB_NAME \"\";\n");
  }
  // The conversion's buffer belongs to this function. It is freed after both branches, so a buffer
  // handed back along with a failure result is released too.
  if (ansi != nullptr) PSMEM_FREE(ansi);
  Write(pdev, "@PJL COMMENT QVTend\n");
  return 1;
}

int PjlWriteSizeBlock(RmPdev* pdev, bool fine) {
  // Leaves the whole block out, the SCALE line included.
  if (ComGetOutputPaper(pdev) == kNoSizeBlockPaper) return 0;
  Write(pdev, D "SCALE = OFF\n");
  // The two keyword sets are never mixed: input mode, output mode and paper list come from the
  // same set, and the image layout after them is common to both.
  if (fine) {
    PjlWriteInputModeFine(pdev);
    PjlWriteOutputModeFine(pdev);
    PjlWritePaperListFine(pdev);
  } else {
    PjlWriteInputMode(pdev);
    PjlWriteOutputMode(pdev);
    PjlWritePaperList(pdev);
  }
  PjlWriteImageLayout(pdev);
  return 1;
}

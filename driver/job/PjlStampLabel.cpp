/*
 * Turns a device's stamp and label settings into PJL DEFAULT lines. Both stamps run through one
 * writer, driven by a table of accessor functions and ready-made lines, so they differ in data
 * only. The label goes out as corner, string, position, rotation and font. Its corner comes from
 * item 303 with a fixed position, or both come from a placement table picked by margin mode, paper
 * kind and orientation. The code holds no state of its own between calls.
 */
#include "driver/job/PjlStampLabel.h"

#include <array>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/job/PjlFraming.h"
#include "driver/job/PjlLine.h"
#include "driver/settings/base/Lib.h"

namespace {

// The user name of the owner and label lines is kept below this many bytes.
constexpr int kOwnerMaxBytes = 32;
constexpr int kOwnerAnsiBytes = 256;
constexpr int kOwnerChars = 256;
constexpr const WCHAR* kUnknownUser = u"UnknownUser";

// Stamp label texts hold at most 12 characters; the label text 64.
constexpr int kStampLabelChars = 13;
constexpr int kLabelTextChars = 65;
// LibComposeAnnotationText writes at most 64 characters and the terminator.
constexpr int kComposedChars = 65;
// Room for a full composed text: 64 double-byte characters take 128 bytes, and with the 28 bytes
// before them and the closing quote and line feed the line comes to 158.
constexpr int kLabelStringLineBytes = 512;

// The items and keywords of one stamp.
struct StampItems {
  LONG (*mode)(const RmPdev*);
  LONG (*dateForm)(const RmPdev*);
  LONG (*delimiter)(const RmPdev*);
  LONG (*id)(const RmPdev*);
  LONG (*colour)(const RmPdev*);
  LONG (*labelOn)(const RmPdev*);
  int (*labelText)(const RmPdev*, WCHAR*, int);
  const char* idOff;
  const char* dateOff;
  const char* dateForms[3];  // date forms 2, 3 and 4
  const char* delimiters[4];
  // idLine and labelLine are wide because they are formats for PjlWriteLine; the narrow lines go
  // through PjlWriteText as they stand.
  const WCHAR* idLine;
  const char* colours[3];  // grey, red, black
  const WCHAR* labelLine;
  const char* labelOff;
};

// A macro rather than a constant, since the prefix is joined to its neighbours as adjacent
// literals. Behind u"" the whole joined literal becomes a wide string, as PjlWriteLine's formats
// are here.
#define D "@PJL DEFAULT "
// Get and Is are pasted onto the accessor names and KEY is joined into the lines: ComGetStamp2 and
// "STAMP2" give ComGetStamp2Mode and "@PJL DEFAULT STAMP2ID = OFF". The initialiser is positional,
// so its entries must keep the member order of StampItems.
#define STAMP_ITEMS(Get, Is, KEY)                                                              \
  {                                                                                            \
    Get##Mode, Get##DateForm, Get##Delimiter, Get##Id, Get##Colour, Is##Label, Get##LabelText, \
        D KEY "ID = OFF\n", D KEY "DATE = OFF\n",                                              \
        {D KEY "DATE = FORM1\n", D KEY "DATE = FORM2\n", D KEY "DATE = FORM3\n"},              \
        {D KEY "DATEDELIMITER = PERIOD\n", D KEY "DATEDELIMITER = HYPHEN\n",                   \
         D KEY "DATEDELIMITER = SLASH\n", D KEY "DATEDELIMITER = COMMA\n"},                    \
        u"" D KEY "ID = %d\n",                                                                 \
        {D KEY "COLOR = GRAY\n", D KEY "COLOR = RED\n", D KEY "COLOR = BLACK\n"},              \
        u"" D KEY "LABEL = \"%s\"\n", D KEY "LABEL = OFF\n"                                    \
  }

constexpr StampItems kStamp1 = STAMP_ITEMS(ComGetStamp, ComIsStamp, "STAMP");
constexpr StampItems kStamp2 = STAMP_ITEMS(ComGetStamp2, ComIsStamp2, "STAMP2");
#undef STAMP_ITEMS

// Mode 99 leaves the stamp out of the job header, while mode 0 still sends a line that turns it
// off.
constexpr LONG kNoStampLines = 99;

int WriteStamp(RmPdev* pdev, const StampItems& s) {
  const LONG mode = s.mode(pdev);
  if (mode == kNoStampLines) return 0;
  if (mode == 0) return PjlWriteText(pdev, PjlOutput::kMain, s.idOff);
  const LONG dateForm = s.dateForm(pdev);
  if (dateForm == 1) PjlWriteText(pdev, PjlOutput::kMain, s.dateOff);
  // Forms 2 to 4 map to entries 0 to 2, so form 3 gives FORM2. Form 0 writes no DATE line at all.
  if (dateForm >= 2 && dateForm <= 4)
    PjlWriteText(pdev, PjlOutput::kMain, s.dateForms[dateForm - 2]);
  const LONG delimiter = s.delimiter(pdev);
  // The delimiter is not tied to forms 2 to 4: form 5 writes no DATE line but still its delimiter.
  // The range check keeps delimiter - 1 within the four entries.
  if (dateForm != 0 && dateForm != 1 && delimiter >= 1 && delimiter <= 4)
    PjlWriteText(pdev, PjlOutput::kMain, s.delimiters[delimiter - 1]);
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, s.idLine, {s.id(pdev)});
  const LONG colour = s.colour(pdev);
  // Any value but 0 and 1, negative ones included, falls to black, which also keeps the index
  // inside the array.
  PjlWriteText(pdev, PjlOutput::kMain, s.colours[colour == 0 || colour == 1 ? colour : 2]);
  if (s.labelOn(pdev) != 0) {
    std::array<WCHAR, kStampLabelChars> label{};
    s.labelText(pdev, label.data(), kStampLabelChars);
    PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, s.labelLine, {label.data()});
  } else {
    PjlWriteText(pdev, PjlOutput::kMain, s.labelOff);
  }
  return 1;
}

// Packs the four flags into the parts mask of LibComposeAnnotationText. Any non-zero flag counts;
// label text and user name together give 1 + 8 = 9.
DWORD LabelParts(const RmPdev* pdev) {
  DWORD mask = 0;
  if (ComIsLabelPart1(pdev) != 0) mask |= 1;
  if (ComIsLabelPart2(pdev) != 0) mask |= 2;
  if (ComIsLabelPart3(pdev) != 0) mask |= 4;
  if (ComIsLabelPart4(pdev) != 0) mask |= 8;
  return mask;
}

// One row of the label-area placement.
struct AreaRow {
  const WCHAR* corner;
  LONG x;
  LONG y;
  LONG rotate;
};
// Rows that the placement table uses more than once; the number in each name is the rotation.
constexpr AreaRow kBottomRight0 = {u"BOTTOM_RIGHT", 5, 5, 0};
constexpr AreaRow kBottomLeft0 = {u"BOTTOM_LEFT", 5, 5, 0};
constexpr AreaRow kBottomRight270 = {u"BOTTOM_RIGHT", 5, 5, 270};

// Paper kind groups of the placement: A4 (5), A1 and A3 (2, 4), A0 and A2
// (1, 3), anything else.
enum KindGroup { kA4, kA1A3, kA0A2, kOther, kKindGroups };
KindGroup GroupOf(LONG paperKind) {
  if (paperKind == 5) return kA4;
  if (paperKind == 2 || paperKind == 4) return kA1A3;
  if (paperKind == 1 || paperKind == 3) return kA0A2;
  return kOther;
}

// [margin mode 1 or 2][kind group][portrait, landscape]; margin mode 1 sets
// A4 apart only.
constexpr AreaRow kArea[2][kKindGroups][2] = {
    {{kBottomRight0, kBottomLeft0},
     {kBottomLeft0, kBottomRight270},
     {kBottomLeft0, kBottomRight270},
     {kBottomLeft0, kBottomRight270}},
    {{{u"TOP_RIGHT", 5, 116, 0}, {u"BOTTOM_RIGHT", 116, 5, 90}},
     {kBottomRight270, kBottomLeft0},
     {kBottomLeft0, kBottomRight270},
     {kBottomLeft0, kBottomRight0}},
};

// Each argument is first reduced to a valid index, so any input finds a row. Margin mode 2, kind 5
// and orientation 1 give kArea[1][kA4][1]: BOTTOM_RIGHT, x 116, y 5, rotation 90.
const AreaRow& AreaOf(LONG marginMode, LONG paperKind, LONG orientation) {
  return kArea[marginMode == 1 ? 0 : 1][GroupOf(paperKind)][orientation == 1 ? 1 : 0];
}

// The corner of item 303.
const char* Corner(const RmPdev* pdev) {
  switch (ComGetItem303Class(pdev)) {
    case 0:  // 257
      return D "LABELCORNER = TOP_LEFT\n";
    case 1:  // 769
      return D "LABELCORNER = TOP_RIGHT\n";
    case 2:  // 259
      return D "LABELCORNER = BOTTOM_LEFT\n";
    default:
      return D "LABELCORNER = BOTTOM_RIGHT\n";
  }
}

// The label text is read even when bit 0 of the mask is clear; choosing the parts is left to
// LibComposeAnnotationText.
void WriteLabelString(RmPdev* pdev, DWORD mask) {
  std::array<WCHAR, kLabelTextChars> text{};
  ComGetLabelText(pdev, text.data(), kLabelTextChars);
  PjlWriteLabelString(pdev, text.data(), mask);
}

}  // namespace

// The limit counts ANSI bytes, not characters: 31 single-byte characters pass, while 16
// double-byte ones take 32 bytes and give UnknownUser. With a null buffer or a capacity below 1
// nothing is written.
void PjlGetOwnerName(const RmPdev* pdev, WCHAR* out, int capacity) {
  if (out == nullptr || capacity <= 0) return;
  std::array<WCHAR, kOwnerChars + 1> name{};
  switch (ComGetItem4615Class(pdev)) {
    case 0:
      LibGetJobUserName(kOwnerAnsiBytes, name.data(), kOwnerChars + 1);
      break;
    case 1:
      ComGetItem4609Text(pdev, name.data(), kOwnerChars + 1);
      break;
    default:
      ComGetItem4638Text(pdev, name.data(), kOwnerChars + 1);
      break;
  }
  std::array<char, kOwnerAnsiBytes> ansi{};
  // Starts at the limit, so a conversion that returns 0 leaves it there and the fallback name is
  // chosen below.
  int bytes = kOwnerMaxBytes;
  if (ComToAnsi(name.data(), ansi.data(), kOwnerAnsiBytes) != 0) {
    bytes = 0;
    while (ansi[static_cast<std::size_t>(bytes)] != 0) ++bytes;
  }
  const WCHAR* chosen = bytes >= kOwnerMaxBytes ? kUnknownUser : name.data();
  int n = 0;
  // One place is kept for the terminator: a capacity of 4 turns "alice" into "ali".
  while (n < capacity - 1 && chosen[n] != 0) {
    out[n] = chosen[n];
    ++n;
  }
  out[n] = 0;
}

int PjlWriteStamp(RmPdev* pdev) { return WriteStamp(pdev, kStamp1); }
int PjlWriteStamp2(RmPdev* pdev) { return WriteStamp(pdev, kStamp2); }

int PjlWriteLabel(RmPdev* pdev) {
  const DWORD mask = LabelParts(pdev);
  if (mask == 0) return 0;
  PjlLabelArea area{};
  if (PjlIsLabelAreaMode(pdev, &area))
    return PjlWriteLabelLabelArea(pdev, area.marginMode, area.paperKind, area.orientation);
  PjlWriteText(pdev, PjlOutput::kMain, Corner(pdev));
  WriteLabelString(pdev, mask);
  PjlWriteText(pdev, PjlOutput::kMain, D "LABELLOCX = 5\n");
  PjlWriteText(pdev, PjlOutput::kMain, D "LABELLOCY = 3\n");
  PjlWriteText(pdev, PjlOutput::kMain, D "LABELROTATE = 0\n");
  PjlWriteLabelFont(pdev);
  return 1;
}

// Tests the mask again because it can also be called directly, not just through PjlWriteLabel.
// Corner and position are separate calls so that the label string can go between them, as in the
// plain label.
int PjlWriteLabelLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind, LONG orientation) {
  const DWORD mask = LabelParts(pdev);
  if (mask == 0) return 0;
  PjlWriteLabelCornerLabelArea(pdev, marginMode, paperKind, orientation);
  WriteLabelString(pdev, mask);
  PjlWriteLabelPositionLabelArea(pdev, marginMode, paperKind, orientation);
  PjlWriteLabelFont(pdev);
  return 1;
}

int PjlWriteLabelCornerLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind, LONG orientation) {
  const AreaRow& row = AreaOf(marginMode, paperKind, orientation);
  return PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"" D "LABELCORNER = %s\n",
                      {row.corner});
}

int PjlWriteLabelPositionLabelArea(RmPdev* pdev, LONG marginMode, LONG paperKind,
                                   LONG orientation) {
  // The row is looked up a second time, so this call and the corner call need the same three
  // values, or corner and offsets would come from different rows.
  const AreaRow& row = AreaOf(marginMode, paperKind, orientation);
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"" D "LABELLOCX = %d\n", {row.x});
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"" D "LABELLOCY = %d\n", {row.y});
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"" D "LABELROTATE = %d\n", {row.rotate});
  return 1;
}

int PjlWriteLabelString(RmPdev* pdev, const WCHAR* labelText, DWORD partsMask) {
  std::array<WCHAR, kOwnerChars + 1> user{};
  // Fetched whether or not bit 3 of the mask asks for the user name.
  PjlGetOwnerName(pdev, user.data(), kOwnerChars + 1);
  std::array<WCHAR, kComposedChars> composed{};
  LibComposeAnnotationText(partsMask, labelText, user.data(), composed.data());
  PjlWriteLine(pdev, PjlOutput::kMain, kLabelStringLineBytes, u"" D "LABELSTRING = \"%s\"\n",
               {composed.data()});
  return 1;
}

int PjlWriteLabelFont(RmPdev* pdev) {
  const LONG size = ComGetLevelValue(pdev);
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"" D "LABELFONTWIDTH = %d\n", {size});
  PjlWriteLine(pdev, PjlOutput::kMain, kPjlLineBytes, u"" D "LABELFONTHEIGHT = %d\n", {size});
  return 1;
}

// The text lines of a fax cover page: the layout tables walked in order, each
// row's text (a label of the resource file, a setting or a text of the
// destination) cut into lines and placed.
#pragma once

#include "driver/job/FaxLayout.h"
#include "driver/job/FaxRecords.h"
#include "platform/win/win_types.h"

inline constexpr int kFaxLineChars = 128;
inline constexpr DWORD kFaxLineBufferLines = 40;
// The OEM bytes of a text that the line cutting reads; a longer text is cut
// at its last whole character within them.
inline constexpr int kFaxSplitBytes = 256;
// The longest label.
inline constexpr int kFaxLabelChars = 49;

// One placed line.
struct FaxTextLine {
  WORD x;  // tenths of a millimetre
  WORD y;
  WORD size;  // tenths of a point
  WORD font;  // font selector
  WCHAR text[kFaxLineChars + 1];
};

// One line cut from a text, with its length in the OEM code page.
struct FaxSplitLine {
  WCHAR text[kFaxLineChars + 1];
  WORD oemBytes;
};

// The length of a text in a code page (CP_ACP, CP_OEMCP or a page number).
int FaxCodePageLength(const WCHAR* text, UINT codePage);
// The text in a code page, whole characters only, at most `capacity` bytes
// (no terminator is added); the byte count.
int FaxToCodePage(const WCHAR* text, UINT codePage, char* out, int capacity);

// Builds the lines of a cover page into a new tracked buffer of
// kFaxLineBufferLines lines (free with PsMemFree); 1, or 0 for a null
// argument or short memory (nothing allocated then).
int FaxBuildTextLines(const FaxDestinationRecord* destination, const FaxJobRecord* job,
                      const FaxDialPrefixes* prefixes, FaxTextLine** lines, DWORD* count);

// Adds the lines of one row's text to `lines`, which hold `*count` of at most
// kFaxLineBufferLines lines. `table` is the row's table, 1 to 4. 1, or 0 for
// a null argument.
int FaxPlaceTextItem(const FaxLayoutRow* row, int table, const WCHAR* text, FaxTextLine* lines,
                     DWORD* count);

// Cuts a text, in the OEM code page, into at most `maxLines` lines (and at
// most `capacity`): at each CR LF pair (both dropped; an empty line is still
// a line) and before a character that would make a line longer than
// `bytesPerLine` (a double-byte character counts 2). The rest after the last
// line that fits is dropped. Each line goes back to wide text, cut to
// kFaxLineChars characters. The number of lines.
DWORD FaxSplitText(const WCHAR* text, WORD bytesPerLine, WORD maxLines, FaxSplitLine* out,
                   DWORD capacity);

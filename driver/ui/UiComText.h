// Texts of the user interface in the ANSI code page (the system's setting,
// 932 by default): conversions both ways, lengths, removal of characters,
// the character check of edit fields and the check of a folder path.
#pragma once

#include "platform/win/win_types.h"

// A new tracked ANSI text (free it with PsMemFree) and its byte length
// without the terminator. FALSE (nothing returned) when a character has no
// mapping in the code page or the conversion fails.
BOOL UiComToAnsi(const WCHAR* text, char** ansi, int* length);
// A new tracked wide text and its length with the terminator.
BOOL UiComFromAnsi(const char* ansi, WCHAR** text, int* length);
// The ANSI bytes of the first 33 characters of a text; 0 for none.
int UiComAnsiLength(const WCHAR* text);
// Removes from `text`, in place, every single-byte occurrence (in the ANSI
// code page) of each of `characters`; double-byte characters are stepped
// over whole. FALSE when a conversion fails (the text is then unchanged).
BOOL UiComRemoveChars(WCHAR* text, const WCHAR* characters);

// Flags of UiComCheckText.
inline constexpr DWORD kUiTextSigned = 0x1;       // a leading "+" or "-" is looked at
inline constexpr DWORD kUiTextSkipSign = 0x10;    // ... and passed over
inline constexpr DWORD kUiTextRefuseSign = 0x20;  // ... and refused
inline constexpr DWORD kUiTextDecimal = 0x40;    // one "." with at most maxDecimals digits after it
inline constexpr DWORD kUiTextNotBlank = 0x100;  // a text of blanks only is refused
inline constexpr DWORD kUiTextEmptyOk = 0x200;   // an empty text is accepted

// A range of single bytes, or of double-byte characters (lead byte << 8 |
// trail byte). Lists of ranges end with {0, 0}; lists of forbidden bytes or
// pairs end with 0; a null list gives no limit.
struct UiComByteRange {
  BYTE low, high;
};
struct UiComPairRange {
  WORD low, high;
};

// TRUE when the text, in the ANSI code page, is acceptable: every single
// byte in one of `singleRanges` (when given) and not in `forbiddenSingles`,
// every double-byte character in one of `pairRanges` (when given) and not in
// `forbiddenPairs`; with the sign and decimal rules of the flags.
BOOL UiComCheckText(const WCHAR* text, const UiComByteRange* singleRanges,
                    const BYTE* forbiddenSingles, const UiComPairRange* pairRanges,
                    const WORD* forbiddenPairs, DWORD flags, int maxDecimals);

// The characters a text field takes and the message that names its limits:
// single-byte ranges, double-byte ranges, forbidden single bytes and
// forbidden double-byte pairs (each list as UiComCheckText reads it), then
// the id of the limit message (-3 none).
struct UiCharClass {
  const UiComByteRange* singleRanges;
  const UiComPairRange* pairRanges;
  const BYTE* forbiddenSingles;
  const WORD* forbiddenPairs;
  LONG limitMessageId;
};

// TRUE when `path` names an existing folder.
BOOL UiComIsValidFolder(const WCHAR* path);

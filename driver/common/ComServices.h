// Small services of the render module shared by the job controller, the PJL
// writers and the rendering side: the port check at document start, the
// work folder "MARLET" and its temporary files, the tuning file, length
// conversions, a double-byte-safe cut, paper families and roll papers, fixed
// zoom ratios and the character-set check of job texts. None keeps state;
// each returns 0 or -1 (or the stated default) for a null argument or a
// failed system call and never reports a message itself.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

struct RmPdev;

// Resource strings of the services.
inline constexpr UINT kComStringFilePortHold = 4728;     // port check result 1
inline constexpr UINT kComStringFilePortDetails = 4729;  // result 2
inline constexpr UINT kComStringFilePortBoth = 4730;     // result 3
inline constexpr UINT kComStringJobTextSingle = 5444;    // single-byte ranges
inline constexpr UINT kComStringJobTextDouble = 5445;    // double-byte ranges
inline constexpr UINT kComStringJobTextExcluded = 5446;  // excluded single bytes

// 0 unless item 4616 is set and the printer's port is exactly "FILE:"; then
// 1 (item 334 is 1) or 0, plus 2 when item 4644 is set. -1 when the printer
// information cannot be read.
int ComCheckFilePort(const RmPdev* pdev);

// The sentinel that tells a missing INI key.
inline constexpr INT kComIniMissing = 19620909;
// Writes `value` as "%d" when the key is missing: 1; 0 when it exists; -1
// when the write fails.
int ComIniSetDefault(const WCHAR* section, const WCHAR* key, int value, const WCHAR* file);

// The tuning file: section "RM_SECTION", key "BAND_HI" (default 1000).
inline constexpr const WCHAR* kComTuningSection = u"RM_SECTION";
inline constexpr const WCHAR* kComTuningBandHeight = u"BAND_HI";
inline constexpr int kComTuningBandHeightDefault = 1000;
// "<temporary folder>\MARLET\Marlet.ini" into `out` (MAX_PATH characters);
// 1, or 0 when the temporary folder is unknown or the path does not fit.
int ComGetTuningIniPath(WCHAR* out);

// The ANSI path of the work folder "<temporary folder>MARLET" into `out`
// (MAX_PATH bytes), created when missing; 1, or 0 on failure.
int ComGetTempDir(char* out);
// Creates a new empty file in the work folder, named from `prefix` (one to
// three letters or digits) and a number no existing file has, and writes its
// ANSI path into `out` (MAX_PATH bytes); 1, or 0 when the folder cannot be
// made, the prefix is not plain, the file cannot be created or the name does
// not convert.
int ComMakeTempFile(const WCHAR* prefix, char* out);

// The byte length of `text` when it is at most `n`; otherwise the largest
// length not over n that does not end between a lead and a trail byte of the
// ANSI code page (n or n - 1). 0 for a null text or negative n.
int ComDbcsSafeLength(const char* text, int n);

// length * dpi / 254, computed in 64 bits.
LONG ComTenthMmToPixels(LONG length, LONG dpi);
// Items 351, 352, 353 and 354 times dmYResolution / 254.
LONG ComGetTopMarginPixels(const RmPdev* pdev);
LONG ComGetUnderMarginPixels(const RmPdev* pdev);
LONG ComGetOffsetXPixels(const RmPdev* pdev);
LONG ComGetOffsetYPixels(const RmPdev* pdev);

// 2 when flag item 1302 is set; else 1 when flag item 1285 is set or item
// 373 is 0; else 0.
LONG ComGetClipMode(const RmPdev* pdev);
// Flag items 1311 and 1345 both set: the driver strokes and fills paths.
LONG ComIsVectorPaths(const RmPdev* pdev);
// The level-table entry of item 404 for the model code; 0 for an index
// outside the table.
LONG ComGetLevelValue(const RmPdev* pdev);

// The standard roll paper a paper id stands for in the roll series of item
// 390: a custom paper by the short side of its form, any other by 2970.
int ComCustomToSeriesPaper(const RmPdev* pdev, int paperId);
// Paper families (0 for an id in no family); custom ids are mapped first.
int ComGetPaperFamily(const RmPdev* pdev, int paperId);
int ComGetPaperFamilyFine(const RmPdev* pdev, int paperId);
int ComGetOutputPaperFamily(const RmPdev* pdev);  // item 262; 345 is family 1
int ComGetOutputPaperFamilyFine(const RmPdev* pdev);
// True for the roll paper ids.
bool ComIsRollPaper(int paperId);
// 3 both roll (or the output follows the document: 267, 305), 1 the paper
// only, 2 the output only, 0 neither.
int ComGetRollPairKind(const RmPdev* pdev, int paperId, int outputPaperId);
int ComGetPaperSizeCode(const RmPdev* pdev);
// FormToPaperId for the PDEV's printer, answered from the page's earlier
// look-ups of the same form while a job runs.
int ComFormToPaperId(const RmPdev* pdev, DWORD form, WORD* paperId);
// Forgets the page's form look-ups; called at each page start.
void ComForgetPageForms(const RmPdev* pdev);
// 0 to 3 from the PDEV's job paper word.
int ComGetJobPaperMode(const RmPdev* pdev);
int ComGetJobPaperId(const RmPdev* pdev);
int ComGetJobPaperFamily(const RmPdev* pdev);
int ComGetJobPaperFamilyFine(const RmPdev* pdev);
int ComGetJobRollPairKind(const RmPdev* pdev);

// Items 263 and 480 (per mille), replaced by the fixed zoom of (document
// paper, output paper) unless flag item 1281 is set.
LONG ComGetZoomY(const RmPdev* pdev);
LONG ComGetZoomX(const RmPdev* pdev);

// Hexadecimal numbers separated by commas, blanks and tabs; stores each
// number's low byte into `out` (at most `capacity` bytes; `out` may be null
// to count) and returns how many numbers the text holds. Stops at the end of
// the text or at a comma that ends it.
int ComParseHexList(const WCHAR* text, BYTE* out, std::size_t capacity);
// The strings of a 0-terminated list of string ids joined with commas, with
// four 0 entries after them, parsed into a new byte array (freed with
// PsMemFree); `count` receives its length. Null when a string is missing or
// memory is short.
BYTE* ComLoadHexList(const UINT* stringIds, std::size_t* count);

// Whether `text` converted to the ANSI code page keeps to the lists (each a
// 0-terminated list of string ids, or null for a list not given): the
// single-byte ranges, the double-byte ranges, the excluded single bytes and
// the excluded double-byte characters. 1 accepted, 0 refused, -1 on failure.
int ComTextInCharset(const WCHAR* text, const UINT* singleRanges, const UINT* doubleRanges,
                     const UINT* excludedSingles, const UINT* excludedPairs);
// Copies the PDEV's job text into `out` (129 characters) and returns 1 when it
// is not empty and keeps to strings 5444, 5445 and 5446; else 0.
int ComCopyCheckedJobText(const RmPdev* pdev, WCHAR* out);

// The render module's setting accessors: each takes the PDEV and returns one
// setting, or a small value derived from it, read straight from where the
// item table places it (the PDEV's settings buffer, or the device block the
// PDEV points to). The job side defines them; the rendering side, the job
// controller, the error log and the PJL writers read their settings through
// them.
//
// Flag item 1281 + n is bit n of the devmode flag word of item 260, 1313 + n
// bit n of item 261's word, 1345 + n bit n of item 462's word; a flag
// accessor returns 0 or 1. A null PDEV (or a PDEV without device block, for
// the device items) reads as 0.
//
// Text accessors copy a NUL-terminated UTF-16 text into the caller's buffer
// of `capacity` characters, cut to fit and always terminated; they return 1,
// or 0 when they copy nothing.
#pragma once

#include "platform/win/win_types.h"

struct RmPdev;

// ---------------------------------------------------------- device block
LONG ComIsPjlMode(const RmPdev* pdev);           // item 4616, the whole flag word
LONG ComGetLabelMarginMode(const RmPdev* pdev);  // item 4620
LONG ComGetItem4615Class(const RmPdev* pdev);    // 0 for 0, 1 for 1, else 2
int ComGetItem4609Text(const RmPdev* pdev, WCHAR* out, int capacity);
int ComGetItem4638Text(const RmPdev* pdev, WCHAR* out, int capacity);
LONG ComGetFinisherKind(const RmPdev* pdev);  // item 4646
// Item 4635 with a backslash appended when it is longer than 3 characters;
// 0 (and an empty buffer) when the folder and its backslash do not fit.
int ComGetSaveFolder(const RmPdev* pdev, WCHAR* out, int capacity);
LONG ComIsOwnFileName(const RmPdev* pdev);  // item 4621
// Item 5396 when item 4621 is set, else the document name without the part
// from its last dot on.
int ComGetSaveBaseName(const RmPdev* pdev, WCHAR* out, int capacity);
LONG ComGetOverwriteMode(const RmPdev* pdev);  // item 4623: 0 ask, 1 overwrite, 2 numbered
LONG ComGetSaveFileType(const RmPdev* pdev);   // item 4624: 1 PJL file
LONG ComIsMarginSwap(const RmPdev* pdev);      // 4616 set and item 437 neither 0 nor 4
LONG ComGetModelCode(const RmPdev* pdev);      // item 4625

// The four user detail texts of the held-job lines, each into a buffer of
// `capacity` characters. Item 4645 picks set 0 or 1. When the set's refresh
// flag (4656, 4657) is set, texts 1, 3 and 4 are items 4664-4666 of the
// device block rebuilt from the printer's data and text 2 stays empty;
// otherwise text 1 is the job's user name (kind 0 in item 4647/4648), the
// stored text 4649/4650 (kind 7) or empty, and texts 2-4 are items 4651,
// 4652, 4654 (set 0) or 4636, 4653, 4655 (set 1). 1 done; 0 (all empty)
// for a missing buffer or item 4644 off; -1 when the refresh fails.
int ComGetUserDetailTexts(const RmPdev* pdev, WCHAR* text1, WCHAR* text2, WCHAR* text3,
                          WCHAR* text4, int capacity);

// ------------------------------------------------------- devmode values
LONG ComGetOutputPaper(const RmPdev* pdev);  // item 262
LONG ComGetNupKind(const RmPdev* pdev);      // items 295, 264
LONG ComGetItem437Class(const RmPdev* pdev);
LONG ComGetScalingMethod(const RmPdev* pdev);  // item 333
LONG ComGetPaperListMode(const RmPdev* pdev);  // item 332
LONG ComGetCopies(const RmPdev* pdev);         // dmCopies, signed
LONG ComGetPaperLengthSetting(const RmPdev* pdev);
LONG ComGetOffsetSideX(const RmPdev* pdev);
LONG ComGetOffsetSideY(const RmPdev* pdev);
LONG ComIsCollate(const RmPdev* pdev);
LONG ComGetSourceClass(const RmPdev* pdev);
LONG ComGetMediaTypeClass(const RmPdev* pdev);
LONG ComGetItem376Class(const RmPdev* pdev);
LONG ComGetFoldKind(const RmPdev* pdev);
LONG ComGetFinishProgram(const RmPdev* pdev);  // item 331
LONG ComGetFoldKind2(const RmPdev* pdev);
LONG ComGetFoldMargin(const RmPdev* pdev);
LONG ComGetFoldSize(const RmPdev* pdev);
LONG ComGetStackerClass2(const RmPdev* pdev);
LONG ComGetStackerClass(const RmPdev* pdev);
LONG ComGetBalerClass(const RmPdev* pdev);
LONG ComGetOutputTrayClass2(const RmPdev* pdev);
LONG ComGetOutputTrayClass(const RmPdev* pdev);
LONG ComGetItem285(const RmPdev* pdev);  // signed
LONG ComGetItem356(const RmPdev* pdev);
LONG ComGetItem355(const RmPdev* pdev);
LONG ComGetItem458(const RmPdev* pdev);
LONG ComGetItem442(const RmPdev* pdev);
LONG ComGetItem443(const RmPdev* pdev);
LONG ComGetItem444(const RmPdev* pdev);
LONG ComGetItem459(const RmPdev* pdev);
// Copies each item 445 + n whose flag item 1330 + n is set, in item order,
// into `values` (room for `capacity` values, 9 at most are used); returns the
// count copied.
int ComGetSelectedValues(const RmPdev* pdev, DWORD* values, int capacity);
// Items 441, 277, 389 and 281; 1, or 0 for a missing argument.
int ComGetItems441_277_389_281(const RmPdev* pdev, LONG* item441, LONG* item277, LONG* item389,
                               LONG* item281);
LONG ComGetItem303Class(const RmPdev* pdev);
LONG ComGetStampMode(const RmPdev* pdev);
LONG ComGetStampId(const RmPdev* pdev);
LONG ComGetStampColour(const RmPdev* pdev);
LONG ComGetStampDateForm(const RmPdev* pdev);
LONG ComGetStampDelimiter(const RmPdev* pdev);
LONG ComGetStamp2Mode(const RmPdev* pdev);
LONG ComGetStamp2Id(const RmPdev* pdev);
LONG ComGetStamp2Colour(const RmPdev* pdev);
LONG ComGetStamp2DateForm(const RmPdev* pdev);
LONG ComGetStamp2Delimiter(const RmPdev* pdev);
LONG ComGetItem463(const RmPdev* pdev);
LONG ComGetOutputResolution(const RmPdev* pdev);  // 0, 400 or 600
LONG ComGetWicpClass(const RmPdev* pdev);
LONG ComGetMismatchMode(const RmPdev* pdev);
LONG ComGetSecondOutput(const RmPdev* pdev);  // item 477, signed

// -------------------------------------------------------- devmode flags
LONG ComIsItem1281(const RmPdev* pdev);
LONG ComIsItem1283(const RmPdev* pdev);
LONG ComIsLabelPart1(const RmPdev* pdev);
LONG ComIsLabelPart2(const RmPdev* pdev);
LONG ComIsLabelPart3(const RmPdev* pdev);
LONG ComIsItem1302(const RmPdev* pdev);
LONG ComIsPrintToFile(const RmPdev* pdev);
LONG ComIsLabelPart4(const RmPdev* pdev);
LONG ComIsPreviewMode(const RmPdev* pdev);
LONG ComIsTopUnderMargin(const RmPdev* pdev);
LONG ComIsImageOffset(const RmPdev* pdev);
LONG ComIsItem1311(const RmPdev* pdev);
LONG ComIsFinishCorner(const RmPdev* pdev);
LONG ComIsFinishRotate(const RmPdev* pdev);
LONG ComIsItem1322(const RmPdev* pdev);
LONG ComIsPageFileMode(const RmPdev* pdev);
LONG ComIsItem1328(const RmPdev* pdev);
LONG ComIsStampLabel(const RmPdev* pdev);
LONG ComIsColorSubMode(const RmPdev* pdev);
LONG ComIsItem1341(const RmPdev* pdev);
LONG ComIsPreviewSizeLimit(const RmPdev* pdev);
LONG ComIsDebugTuning(const RmPdev* pdev);
LONG ComIsStamp2Label(const RmPdev* pdev);
LONG ComIsWord2764Bit1(const RmPdev* pdev);

// --------------------------------------------------------- devmode texts
// Item 435 (ComGetHoldUserNameAlt) or item 461 (ComGetHoldUserName) when
// item 334 is 1; otherwise nothing and 0.
int ComGetHoldUserNameAlt(const RmPdev* pdev, WCHAR* out, int capacity);
int ComGetHoldUserName(const RmPdev* pdev, WCHAR* out, int capacity);
// When item 334 is 1: the coded passcode of item 483, and at most 24
// characters of item 347 (item 335 is 0) or of the document name; otherwise
// two empty texts and 0. The passcode as typed (item 476) is never read: only
// its coded form leaves the settings.
int ComGetHoldTexts(const RmPdev* pdev, WCHAR* codedKey, WCHAR* jobName, int capacity);
int ComGetLabelText(const RmPdev* pdev, WCHAR* out, int capacity);  // item 299
// Items 456 and 470; these two return 0 after copying.
int ComGetStampLabelText(const RmPdev* pdev, WCHAR* out, int capacity);
int ComGetStamp2LabelText(const RmPdev* pdev, WCHAR* out, int capacity);

// ------------------------------------------------------------ converters
// The NUL-terminated text in the ANSI code page into `buffer` of `bytes`
// bytes; 1, or 0 when it does not convert or fit.
int ComToAnsi(const WCHAR* text, char* buffer, int bytes);
// The NUL-terminated ANSI text into `buffer` of `chars` characters; 1 or 0.
int ComToWide(WCHAR* buffer, const char* text, int chars);

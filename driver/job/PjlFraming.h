// PJL job framing: the job-name line of the header, the page prologue and
// epilogue with the repeats of a page by reference, and the end-of-job line.
// The page pieces go to the second output when one is written; the job-name
// and end-of-job lines always go to the main output. The rendering side
// calls the page and end-of-job steps through driver/common/JobServices.h.
#pragma once

#include "driver/common/JobServices.h"
#include "platform/win/win_types.h"

struct RmPdev;

// The two page language lines.
inline constexpr const char* kPjlLanguageTiff = "@PJL ENTER LANGUAGE = TIFF6\n";
inline constexpr const char* kPjlLanguagePageFile = "@PJL ENTER LANGUAGE = ZNMMR\n";

// Copies go by page reference: no N-up, flag item 1283 set and dmCollate 0.
bool PjlIsCopiesByReference(const RmPdev* pdev);

// The label-area inputs of the page-output block.
struct PjlLabelArea {
  LONG marginMode;   // m: device item 4620, 1 or 2
  LONG paperKind;    // k: 1 to 5 for A0 to A4; 0 before the first page
  LONG orientation;  // o: 0 portrait, 1 landscape
};
// True when the job record has a page-output block whose label-area flag is
// set; then `area` (when given) receives the block's label-area inputs.
bool PjlIsLabelAreaMode(const RmPdev* pdev, PjlLabelArea* area = nullptr);

// The job-name line "@PJL JOB NAME = "<name>"": the name is cleaned and cut
// to fit its 128-byte line and kept with the job for the end-of-job line. In
// label-area mode the name is the empty text whatever is passed; a null name
// empties the stored name and writes nothing. 1.
int PjlWriteJobName(RmPdev* pdev, const WCHAR* name);

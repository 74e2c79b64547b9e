// Page-file mode page output: a page has a black and a red image, drawn
// into the two band planes. The exports of the page-file library turn each
// band into both images (white rows of skipped blank bands above it), turn
// and gather N-up pages onto sheets, clip, shift and add margins, and write
// each finished page as one page record. With the saved-copy switch of the
// printer's "MODE" value, a job printed to a file keeps both images of
// every page beside the chosen file. The page records of a previewed or
// print-to-file job are gathered into one job file.
//
// The page-file library is loaded once per call of the flow and freed
// before it returns. A missing export of its nine counts as a missing
// library; its sheet-ink export is looked up only for a sheet with ink.
#pragma once

#include "platform/win/win_types.h"

struct PageOutputParams;
struct OutputModeState;
struct SheetInkStore;

inline constexpr WCHAR kPageFileLibrary[] = u"Tarnel.dll";

// The page flow of the block's callType: a band is written into both page
// images, a page end finishes the page into a page record named in
// `pageFile` (or gathers it onto its N-up sheet), a job end writes a pending
// N-up sheet. 1 done, 0 failure: the library or the work folder is missing,
// or writing the band, composing the sheet or writing the record failed
// (the band's own files are gone then; the page images are kept for the
// caller to drop). A composed sheet gets the ink kept for it (`sheetInk`,
// its job stamp and a header/footer line tiled over it; then forgotten); a
// sheet that cannot take it fails as one that cannot be composed, and a
// library without the sheet-ink export prints it without, with a warning.
int PageFileOutput(PageOutputParams* block, const OutputModeState* mode,
                   SheetInkStore* sheetInk = nullptr);

// Gathers the ready page record into the job file `jobFile` (made as a
// temporary file with prefix "TMP" on first use) and deletes the record;
// at the job end the job file becomes `pageFile`. 1 done, 0 when the job
// file cannot be made or the append fails: the record is kept then.
int OutAppendPageRecord(PageOutputParams* block, char* jobFile);

// Appends the file `source` to the existing file `destination` in pieces.
// 1, or 0 when either cannot be opened, the source cannot be read or a
// write is short.
int PfAppendFile(const char* source, const char* destination);

// Deletes the job file of a job that failed or was aborted and marks it
// gone.
void PfReleaseJobFile(PageOutputParams* block, char* jobFile);

// The names of the saved copies of page `pageNumber` beside the chosen file
// `chosen`: the name is cut at the "." of its last component (the chosen
// file "C:\out\job.prn" gives "C:\out\job_M0003.tif" and
// "C:\out\job_C0003.tif" for page 3); a name without one is used whole.
// False when nothing is left before the "." or the names do not fit
// MAX_PATH bytes. (A "." in a folder name is no extension: the copies stay
// beside the chosen file.)
bool PfSavedCopyNames(const char* chosen, unsigned pageNumber, char* black, char* red);

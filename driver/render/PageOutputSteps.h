// The steps both page-output modes take alike: a page library loaded for
// the length of one call, the file names that move through the page-output
// block, the sheet values saved on the first page and restored after the
// N-up exports rescaled them, the once-only rescaling of margins and
// offsets, the turn of a page onto its N-up sheet and the gathering of the
// pages of a sheet.
#pragma once

#include "platform/modules/module_loader.h"
#include "platform/win/win_types.h"
#include "tiffops/common/PageOutputParams.h"

// Loads `fileName` from the graphics library's own folder; null when the
// folder is unknown, the path does not fit or the load fails.
HMODULE LibLoadDriverLibrary(const WCHAR* fileName);

// A page library loaded from the driver's folder for the length of one call.
class DriverLibrary {
 public:
  explicit DriverLibrary(const WCHAR* name) : module_(LibLoadDriverLibrary(name)) {}
  ~DriverLibrary();
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;
  bool loaded() const { return module_ != nullptr; }
  // The export `name` as F; null when the library or the export is missing.
  template <typename F>
  F find(const char* name) const {
    return reinterpret_cast<F>(findAddress(name));
  }

 private:
  FARPROC findAddress(const char* name) const;
  HMODULE module_;
};

// The exports' shapes: (block, buffer) and (block, buffer, integer).
using PageExport = int (*)(PageOutputParams*, WorkDirBuffer*);
using PageExportWithInt = int (*)(PageOutputParams*, WorkDirBuffer*, int);

void PageClearName(char* name);
// Copies a name into a 260-byte name field, cut to fit.
void PageCopyName(char* to, const char* from);
// Deletes the file named (when a name is there) and clears the name.
void PageDropFile(char* name);
// Deletes the band and sheet files a failed library call left named in the
// work-folder buffer's slots after the work folder.
void PageDropWorkFiles(WorkDirBuffer* dirs);

// On page 1 (its first band, or before its image exists) the landscape
// flag and the sheet size are saved; on every other call they are restored
// from the saved values, since the N-up exports rescale them in the block.
void PageSaveOrRestoreSheet(PageOutputParams* block);

// Rescales a length measured at the rendering resolution to the block's
// resolution, once, during page 1, when a resolution conversion is set.
void PageRescaleOnFirstPage(const PageOutputParams* block, int32_t* value);

// The angle that turns the page onto its N-up sheet: 90 for an upright page
// on a wide sheet, 270 for a wide page on an upright sheet, else 0.
int PageNupAngle(const PageOutputParams* block);

// The pages one N-up sheet holds for an N-up kind (a block's nupKind): 2,
// 4, or 0 for no N-up.
int PageNupCellsOfKind(int nupKind);
int PageNupPerSheet(const PageOutputParams* block);

// The N-up sheet the current page goes onto, as it lies, in rendering
// pixels: the first page's sheet size (which the N-up exports compose every
// sheet of the job onto, whatever the later pages' papers), across for two
// pages a sheet. False without N-up or before the page has its sizes.
bool PageNupSheetSize(const PageOutputParams* block, uint32_t* width, uint32_t* height);

// Gathers the current page into its sheet: at a page end the page's black
// image (and, with `withRed`, its red image into entry 4 + i) is stored in
// the entry of its place. True when the sheet is now to be composed: it is
// full, or the job ends with pages gathered.
bool PageNupGather(PageOutputParams* block, bool withRed);

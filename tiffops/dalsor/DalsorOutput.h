// The job's multi-page TIFF in TIFF mode: an output storage on the job's
// file, a page manager over it that chains the pages, each finished page TIFF
// appended as the next page, and both closed at the end of the job. The
// graphics library keeps the two objects, opaque to it, in the page-output
// block.
#pragma once

#include "raster/core/FileOutputStorage.h"
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"
#include "tiffops/common/PageOutputParams.h"

// A new storage opened on `path` (created, emptied); returned also when the
// file could not be opened (its fail() then says so). Null only when memory
// runs out.
FileOutputStorage* create_file_output_storage(const char* path);

// The page manager over `*storage` (no page limit, little-endian); null after
// a report when the storage is missing or not open.
RstWriteTIFFMultiPageManager* create_multi_page_manager(OutputStorage** storage);

// Appends page 1 of the page TIFF named in pageFile to the job's file, at
// the page's own resolution, coded MMR in one strip. A page that is already
// so coded (1 bit, WhiteIsZero, T.6 without uncompressed mode, FillOrder 1,
// upright, one complete strip) has its strip copied byte for byte; any other
// is decoded and coded again. The page's IFD is the same either way. 1, or 0
// when the page cannot be opened, its header cannot be read (the job file is
// then unchanged) or it cannot be completed (it is dropped from the chain,
// so the file ends at the pages before it).
int create_multi_tiff_file(PageOutputParams* params);

// True when page 1 of the page TIFF at `path` would be appended by copying
// its strip.
bool page_appends_by_copy(const char* path);

// Ends the manager (which takes back a link left pending by a failed page)
// and then closes and deletes the storage; clears both fields. 0.
int delete_multi_tiff_object(PageOutputParams* params);

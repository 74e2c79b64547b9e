// The pages a driver wrote as raw PBM images (P4, one after another) packed
// into one multi-page TIFF file, each page MMR (CCITT T.6) compressed at the
// job's resolution, through the raster library's multi-page manager.
#pragma once

#include <string>

// False with a message when the PBM file is not a run of whole P4 pages, a
// page is too large, or the TIFF cannot be written; no TIFF file is left then.
bool pack_pbm_pages_as_tiff(const std::string& pbm_path, const std::string& tiff_path, unsigned dpi,
                            int* pages, std::string* error);

// The pages of a PBM file of whole P4 pages; 0 when it is none or cannot be
// read.
int pbm_page_count(const std::string& pbm_path);

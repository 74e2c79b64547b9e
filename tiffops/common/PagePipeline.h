// Running a raster pipeline from page image files to a page image file, the
// way every page operation does: each source file is opened as a file
// storage and read through a page reader, process nodes follow, and the last
// node is written as a single-page TIFF: 1 bit, CCITT T.6 (MMR), one strip,
// the same resolution in both directions.
//
// Declare the PageImageFile objects before anything that holds a chain over
// their readers, so that the chain ends before the files close.
#pragma once

#include <memory>

#include "raster/core/FileInputStorage.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstRead.h"

// A chain of nodes held by its head, ended when it goes.
using PageChain = std::unique_ptr<RstRead, RstEnd>;

// Puts `made` (a node over the chain's head, or null) at the head of the
// chain; false, the chain kept, when the create made nothing.
inline bool extend_chain(PageChain& chain, RstRead* made) {
  if (made == nullptr) return false;
  if (made != chain.get()) {
    chain.release();
    chain.reset(made);
  }
  return true;
}

class PageImageFile {
 public:
  enum class Reader {
    kRaster,  // the reader factory: any image format it knows
    kTIFF,    // the TIFF page reader only
  };

  PageImageFile() = default;
  PageImageFile(const PageImageFile&) = delete;
  PageImageFile& operator=(const PageImageFile&) = delete;

  // The reader of page 1 of the file at `path`, owned by the caller. Null
  // without a report when the file cannot be opened (opened() then says
  // false); data that is no readable image is reported by the reader.
  RstRead* open(const char* path, Reader reader = Reader::kRaster);
  bool opened() { return !storage_.fail(); }

 private:
  FileInputStorage storage_;
};

// Writes the image of `head` to `path` as a TIFF of one strip at `xres` x
// `yres` dots per inch, coded MMR unless another encode type the TIFF writer
// takes is given. The chain is handed over: it is ended before the call
// returns, whatever the result. False when `path` cannot be opened for
// writing or the page could not be completed; a file that was begun is then
// deleted, so no half-written image is left under the name. Reports of the
// raster library pass through (as exceptions with the default observer); the
// file is deleted on that way out as well.
bool write_page_tiff(RstRead* head, unsigned xres, unsigned yres, const char* path,
                     int encode_type = RstEncodeType::kMMR);

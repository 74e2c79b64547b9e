// The IFD walk of a TIFF file: the image file header, the chain of page IFDs
// and the SubIFD tree under each page, each IFD read into a header of its
// own. Every IFD of one walk is read at most once, and a walk never reads
// more IFDs than the file could hold (one IFD takes at least 18 bytes) nor
// nests SubIFDs deeper than kMaxSubIFDDepth: a chain that loops, a SubIFD
// that points back at a parent and a tree too deep end with an error.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/InputStorage.h"
#include "raster/tiff/RstReadTIFFTagsBase.h"
#include "raster/tiff/RstTIFF6Header.h"
#include "raster/tiff/RstTIFFFXHeader.h"
#include "raster/tiff/RstTIFFImageFileHeader.h"

// Reads the 8-byte image file header at the stream's position. False when
// fewer than 8 bytes come or the byte-order word is neither "II" nor "MM";
// the magic word is not compared with 42.
bool rst_read_tiff_image_file_header(InputStream& stream, RstTIFFImageFileHeader& out);

class RstReadTIFFHeaderBase : public RstReadTIFFTagsBase {
 public:
  // Smallest IFD in a file: the count, one entry, the next-IFD offset.
  static constexpr uint32_t kMinIFDBytes = 2 + 12 + 4;
  // IFDs one walk reads at most, whatever the file's size.
  static constexpr uint32_t kMaxIFDs = 65535;
  // SubIFD levels under a page.
  static constexpr uint32_t kMaxSubIFDDepth = 16;

  RstReadTIFFHeaderBase() = default;
  // Deletes the SubIFD headers, then the chain of following pages one by
  // one, so a long chain is not destroyed by recursion.
  ~RstReadTIFFHeaderBase() override;

  // A new empty header of the same family for a SubIFD or a following page;
  // null when it cannot be made.
  virtual RstReadTIFFHeaderBase* new_sub_header() = 0;
  // The header model of this object: a TIFF 6 field set (TIFF-FX pages
  // narrow it to their own model).
  virtual RstTIFF6Header& tiff_header() = 0;

  // Reads the IFD at `offset` in `byte_order` at `check_level` and, with
  // `with_sub_ifds`, the SubIFDs it names. 0 when the IFD's tag read failed,
  // otherwise the bytes between the storage's positions after and before.
  unsigned read(InputStorage& storage, int byte_order, uint32_t offset, bool with_sub_ifds,
                int8_t check_level);
  // Reads page `page` (0 counts as 1) from the image file header at the
  // storage's position. Status -12 for no TIFF file, -206 for no such page.
  unsigned read_page(InputStorage& storage, uint32_t page, bool with_sub_ifds, int8_t check_level);
  // Reads every page, the following ones chained through `next`.
  unsigned read_all_pages(InputStorage& storage, int8_t check_level);

  // The SubIFD headers, one per SubIFDs offset (null where none was made).
  const std::vector<std::unique_ptr<RstReadTIFFHeaderBase>>& sub_headers() const {
    return sub_headers_;
  }
  // The header of the following page (read_all_pages), or null.
  RstReadTIFFHeaderBase* next() const { return next_.get(); }

 private:
  class Walk;

  unsigned read_tree(InputStorage& storage, int byte_order, uint32_t offset, bool with_sub_ifds,
                     int8_t check_level, Walk& walk, uint32_t depth);
  unsigned read_page(InputStorage& storage, uint32_t page, bool with_sub_ifds, int8_t check_level,
                     Walk& walk);

  std::vector<std::unique_ptr<RstReadTIFFHeaderBase>> sub_headers_;
  std::unique_ptr<RstReadTIFFHeaderBase> next_;
};

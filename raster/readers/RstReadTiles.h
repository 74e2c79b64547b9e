// Base of the readers of images stored in tiles or strips: a cursor over the
// shared table of tile records, the whole image's header, and the node that
// delivers the current lines (made by the subclass). The storage is not
// owned; it must stay open, and be used by no one else, while the reader
// lives.
#pragma once

#include <cstdint>

#include "raster/core/CountedPointer.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStripTable.h"

class RstReadTiles : public RstRead {
 public:
  // The whole image.
  void header(RstHeader& header) override { header = image_header_; }
  // A line of the node that delivers the current lines; 0 when there is none.
  unsigned read(void* line) override;

  // The image header with the width and height of the record handed out last.
  RstHeader tile_header() const;
  // The next record in table order, which becomes the current one; null after
  // the last.
  const RstTileSpec* next_tile();

  // The reader of the next tile, or null (no tile left, or it cannot be read).
  virtual RstRead* next_link() = 0;
  // The node that delivers the current lines, or null.
  virtual RstRead* row_reader() = 0;

 protected:
  RstReadTiles(InputStorage* storage, const RstHeader& image_header,
               CountedPointer<RstTileSpecArray> tiles)
      : tiles_(std::move(tiles)), storage_(storage), image_header_(image_header) {}
  ~RstReadTiles() override;

  uint32_t next_tile_index_ = 0;
  CountedPointer<RstTileSpecArray> tiles_;
  RstRead* row_reader_ = nullptr;  // owned; ended when replaced and at the end
  InputStorage* storage_;
  const RstTileSpec* current_tile_ = nullptr;
  RstHeader image_header_;

  // Ends the row reader, if any.
  void end_row_reader();
  // Of `bytes` bytes of a record's data at `offset`, the bytes the storage
  // holds. Data that runs past the end of the file is damage: it is reported
  // (-13, `text` with " - strip data past the end of the file."), and when
  // the observer returns the record is read as far as the file goes.
  uint64_t bytes_in_storage(uint32_t offset, uint64_t bytes, const char* text);
};

// Reads an image stored in tiles or strips row by row: the readers of the
// tiles of one row are joined side by side (and cut to the image width) into
// the row reader, whose lines are handed out until the row's lines are used
// up; then the next row is made. A tile whose reader cannot be made (its maker
// has reported) gives zero lines of its size instead, so the image keeps its
// height and every later row its place. Rows of tiles that reach below the
// image are cut at the image's height (when the header gives one). With bit
// reversal the storage is read through a bit-reversing decorator, owned by
// this reader.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/BitReverseInput.h"
#include "raster/readers/RstReadTiles.h"

class RstReadTilesAndAlignX : public RstReadTiles {
 public:
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  // Starts again at the first record.
  void reset() override;
  // The current row reader, made when there is none.
  RstRead* row_reader() override;

 protected:
  RstReadTilesAndAlignX(InputStorage* storage, const RstHeader& image_header,
                        CountedPointer<RstTileSpecArray> tiles, bool bit_reverse)
      : RstReadTiles(storage, image_header, std::move(tiles)), bit_reverse_(bit_reverse) {}
  ~RstReadTilesAndAlignX() override;
  bool initiate() override;

  // Takes tile readers until they cover the image width and joins them; null
  // when no row can be made from the next records.
  RstRead* next_aligned_link();
  // The stand-in for the current record when its reader cannot be made: a
  // source of zero samples in the link's format with the record's size.
  virtual RstRead* blank_link();

 private:
  // Makes a row with lines left when the current one is used up; false when
  // the records have run out.
  bool ensure_row();

  // Lines still to hand out before the image's height is reached.
  uint32_t image_lines_left() const;

  uint32_t rows_left_ = 0;
  uint32_t lines_done_ = 0;
  bool bit_reverse_;
  std::unique_ptr<BitReverseInput> reverser_;
};

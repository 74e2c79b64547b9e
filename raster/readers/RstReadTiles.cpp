#include "raster/readers/RstReadTiles.h"

#include <utility>

#include "raster/core/RstStatus.h"

RstReadTiles::~RstReadTiles() { end_row_reader(); }

void RstReadTiles::end_row_reader() {
  RstRead* row = std::exchange(row_reader_, nullptr);
  if (!row) return;
  try {
    row->end();
  } catch (const RstStatus&) {
    // Already reported to the status centre.
  }
}

unsigned RstReadTiles::read(void* line) {
  RstRead* row = row_reader();
  return row ? row->read(line) : 0;
}

RstHeader RstReadTiles::tile_header() const {
  RstHeader h = image_header_;
  if (current_tile_) {
    h.width = current_tile_->width;
    h.height = current_tile_->rows;
  }
  return h;
}

const RstTileSpec* RstReadTiles::next_tile() {
  if (!tiles_ || next_tile_index_ >= tiles_->size()) return nullptr;
  current_tile_ = &(*tiles_)[next_tile_index_++];
  return current_tile_;
}

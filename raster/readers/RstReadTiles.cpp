/*
 * Steps through a shared table of tile records for a subclass that supplies the row reader:
 * next_tile() picks the record whose size tile_header() then reports, and bytes_in_storage() trims
 * a record's data to the file.
 */
#include "raster/readers/RstReadTiles.h"

#include <string>
#include <utility>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {
// The code of data that are damaged beyond what a decoder can mend.
constexpr int kDamaged = -13;
}  // namespace

RstReadTiles::~RstReadTiles() { end_row_reader(); }

void RstReadTiles::end_row_reader() {
  // The member is cleared before end() runs, so a throw from it leaves no pointer to a node
  // already ended.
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

uint64_t RstReadTiles::bytes_in_storage(uint32_t offset, uint64_t bytes, const char* text) {
  const int64_t size = storage_->size();
  if (size < 0 || uint64_t{offset} + bytes <= uint64_t(size)) return bytes;
  rst_report(this, kDamaged, std::string(text) + " - strip data past the end of the file.");
  // With 1000 bytes stored, 200 bytes at offset 900 become 100; at offset 1200 the test gives 0
  // where the subtraction would wrap.
  return uint64_t(size) > offset ? uint64_t(size) - offset : 0;
}

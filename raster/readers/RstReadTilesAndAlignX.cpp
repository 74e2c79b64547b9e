#include "raster/readers/RstReadTilesAndAlignX.h"

#include <algorithm>
#include <new>
#include <vector>

#include "raster/color/RstGenerateConstantColorRaster.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstAlignX.h"
#include "raster/geometry/RstClipWidth.h"

namespace {
constexpr const char* kRowText = "RstReadTilesAndAlignX::next_aligned_link()";

void end_all(std::vector<RstRead*>& nodes) {
  for (RstRead* node : nodes) node->end();
  nodes.clear();
}
}  // namespace

RstReadTilesAndAlignX::~RstReadTilesAndAlignX() {
  // The row reader may read through the decorator: it goes first.
  end_row_reader();
}

bool RstReadTilesAndAlignX::initiate() {
  if (!bit_reverse_) return true;
  reverser_.reset(new (std::nothrow) BitReverseInput(storage_));
  if (!reverser_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadTilesAndAlignX::initiate()");
    return false;
  }
  storage_ = reverser_.get();
  return true;
}

RstRead* RstReadTilesAndAlignX::next_aligned_link() {
  const uint32_t width = image_header_.width;
  if (width == 0) return nullptr;
  std::vector<RstRead*> parts;
  // Tiles made for this row are ended on every way out but success.
  struct Cleanup {
    std::vector<RstRead*>& nodes;
    ~Cleanup() {
      try {
        end_all(nodes);
      } catch (const RstStatus&) {
      }
    }
  } cleanup{parts};
  uint64_t sum = 0;
  while (sum < width) {
    const uint32_t before = next_tile_index_;
    RstRead* tile = next_link();
    // A record whose reader cannot be made (its maker has reported) gives
    // zero lines of its size, so the rows below keep their place.
    if (!tile && next_tile_index_ != before) tile = blank_link();
    if (!tile) return nullptr;
    try {
      parts.push_back(tile);
    } catch (const std::bad_alloc&) {
      tile->end();
      rst_report(RST_STATUS_NO_MEMORY, kRowText);
      return nullptr;
    }
    sum += tile_header().width;
  }
  rows_left_ = tile_header().height;
  RstNodeHolder<RstRead> row(parts.size() == 1 ? parts[0] : RstAlignX::create(parts));
  if (!row) return nullptr;  // the join has reported; the tiles are ended
  parts.clear();
  if (sum > width) {
    // Tiles reach past the right edge (also a single one): cut the row to
    // the image, so a line never exceeds the image's line size.
    RstRead* clipped = RstClipWidth::create(row.get(), 0, width);
    if (!clipped) return nullptr;
    row.release();
    row.reset(clipped);
  }
  if (row->line_bytes() > line_bytes()) {
    rst_report(RST_STATUS_BAD_LINK, kRowText);
    return nullptr;
  }
  return row.release();
}

RstRead* RstReadTilesAndAlignX::blank_link() {
  if (!current_tile_) return nullptr;
  RstHeader h;
  header(h);
  h.width = current_tile_->width;
  h.height = current_tile_->rows;
  // One pixel of zero samples; wider pixels than this do not occur in links.
  static constexpr uint8_t kZeroPixel[64] = {};
  if (uint64_t{h.bits_per_sample} * h.samples_per_pixel > 8 * sizeof kZeroPixel) return nullptr;
  return RstGenerateConstantColorRaster::create(h, kZeroPixel);
}

bool RstReadTilesAndAlignX::ensure_row() {
  while (!row_reader_ || rows_left_ == 0) {
    end_row_reader();
    rows_left_ = 0;
    if (!tiles_ || next_tile_index_ >= tiles_->size() || image_header_.width == 0) return false;
    // A row that cannot be made is passed over; a try that took no record
    // would never end, so it ends the reading.
    const uint32_t before = next_tile_index_;
    row_reader_ = next_aligned_link();
    if (!row_reader_) {
      rows_left_ = 0;
      if (next_tile_index_ == before) return false;
    }
  }
  return true;
}

RstRead* RstReadTilesAndAlignX::row_reader() { return ensure_row() ? row_reader_ : nullptr; }

uint32_t RstReadTilesAndAlignX::image_lines_left() const {
  const uint32_t height = image_header_.height;
  if (height == 0) return UINT32_MAX;
  return lines_done_ < height ? height - lines_done_ : 0;
}

unsigned RstReadTilesAndAlignX::read(void* line) {
  if (image_lines_left() == 0) return 0;
  // Most lines come from the row in hand; only its end makes the next one.
  if ((!row_reader_ || rows_left_ == 0) && !ensure_row()) return 0;
  const unsigned n = row_reader_->read(line);
  if (n != 0) {
    --rows_left_;
    ++lines_done_;
  }
  return n;
}

unsigned RstReadTilesAndAlignX::skip(unsigned n) {
  n = std::min(n, image_lines_left());
  unsigned done = 0;
  while (done < n && ensure_row()) {
    const unsigned want = std::min(n - done, rows_left_);
    const unsigned passed = std::min(row_reader_->skip(want), want);
    done += passed;
    rows_left_ -= passed;
    lines_done_ += passed;
    if (passed < want) break;
  }
  return done;
}

void RstReadTilesAndAlignX::reset() {
  rows_left_ = 0;
  lines_done_ = 0;
  next_tile_index_ = 0;
  current_tile_ = nullptr;
}

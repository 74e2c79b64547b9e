/*
 * Replaces the masked parts of a page with flat background colour, block by block, holding one
 * block row ahead of the output. measure_block fills partly masked blocks from their own clear
 * pixels and records a count and a colour; fill_masked_blocks later colours wholly masked blocks
 * from the records of their neighbours. That needs the block row below, so read delivers output
 * row 0 while output row 1 waits, and statistics rows 0, 1 and 2 stand for the block rows above,
 * at and below the output. prepare loads the first block row, both at initiate and at reset.
 */
#include "raster/segment/RstGenerateBlockBackFromMask.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/segment/RstLayerColor.h"
#include "raster/segment/RstLayerStages.h"

namespace {

constexpr const char* kCreate = "RstGenerateBlockBackFromMask::create()";
constexpr const char* kInitiate = "RstGenerateBlockBackFromMask::initiate()";
// The largest squared distance of two colours of three 8-bit samples.
constexpr double kFarthest = 3.0 * 255 * 255;

// The L*a*b* case compares pointers, so only the itu_lab() object itself passes, while the other
// types are asked for their kind.
bool page_type_ok(const RstHeader& h) {
  const RstColorType* t = h.color_type;
  if (!t) return false;
  if (h.samples_per_pixel == 1) return t->is_gray() || t->is_gray_reverse();
  return h.samples_per_pixel == 3 && (t == RstColorType::itu_lab() || t->is_ycbcr());
}

}  // namespace

// Block counts are rounded up: a page 100 wide with blocks of 16 has 7 blocks and a padded width
// of 112. The sums are formed in 64 bits so that they cannot wrap.
RstGenerateBlockBackFromMask::RstGenerateBlockBackFromMask(const RstHeader& page, uint32_t bw,
                                                           uint32_t bh)
    : height_(page.height),
      samples_(page.samples_per_pixel),
      bw_(bw),
      bh_(bh),
      block_area_(uint64_t{bw} * bh),
      nbx_((uint64_t{page.width} + bw - 1) / bw),
      nby_((uint64_t{page.height} + bh - 1) / bh),
      padded_width_(nbx_ * bw),
      padded_height_(nby_ * bh),
      output_line_bytes_(static_cast<uint32_t>(uint64_t{page.width} * page.samples_per_pixel)),
      padded_line_bytes_(padded_width_ * page.samples_per_pixel) {
  rst_layer_white(page.color_type, samples_, default_);
}

RstGenerateBlockBackFromMask::~RstGenerateBlockBackFromMask() = default;

RstRead* RstGenerateBlockBackFromMask::create(RstRead* page, RstRead* mask, uint32_t bw,
                                              uint32_t bh) {
  RstCreateGuard guard(page, mask);
  if (!page || !mask || bw == 0 || bh == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader p(*page);
  const RstHeader m(*mask);
  // Lines must be packed without spare bytes, because the inputs are read straight into the block
  // buffers, whose row stride is computed from the width.
  if (!rst_plain_8bit(p, p.samples_per_pixel) || !page_type_ok(p) || !rst_plain_8bit(m, 1) ||
      m.width != p.width || m.height != p.height ||
      page->line_bytes() != uint64_t{p.width} * p.samples_per_pixel ||
      mask->line_bytes() != m.width) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  auto* node = new (std::nothrow) RstGenerateBlockBackFromMask(p, bw, bh);
  if (node) {
    node->add_link(page);
    node->add_link(mask);
  }
  return rst_create_end(node, guard);
}

bool RstGenerateBlockBackFromMask::initiate() {
  page_line_bytes_ = link(0)->line_bytes();
  mask_line_bytes_ = link(1)->line_bytes();
  // Sizes in 64 bits, each bounded before the next is formed from it: a
  // block row of page, one of mask, two of output, and three rows of
  // statistics.
  const uint64_t block_row =
      padded_line_bytes_ > kRstLayerMostBytes ? UINT64_MAX : padded_line_bytes_ * bh_;
  const uint64_t mask_row = padded_width_ * bh_;
  // Each of the three statistics rows has one spare entry at either end, so that edge blocks have
  // neighbours to look up. With 7 blocks that is 3 * 9 = 27 entries.
  const uint64_t entries = 3 * (nbx_ + 2);
  // The first test must come first: it stops the evaluation before an oversized block_row is
  // multiplied by 3.
  if (block_row > kRstLayerMostBytes ||
      3 * block_row + mask_row + entries * (8 + samples_) > kRstLayerMostBytes) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  page_block_.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(block_row, 1)]);
  mask_block_.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(mask_row, 1)]);
  output_.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(2 * block_row, 1)]);
  counts_.reset(new (std::nothrow) uint64_t[entries]);
  colours_.reset(new (std::nothrow) uint8_t[entries * samples_]);
  if (!page_block_ || !mask_block_ || !output_ || !counts_ || !colours_) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  return prepare();
}

void RstGenerateBlockBackFromMask::fill_line(uint8_t* line, uint64_t pixels,
                                             const uint8_t* colour) const {
  if (samples_ == 1) {
    std::memset(line, colour[0], pixels);
    return;
  }
  for (uint64_t i = 0; i < pixels; ++i, line += samples_) std::memcpy(line, colour, samples_);
}

// Also serves as the restart, so it puts back every piece of state that read changes.
bool RstGenerateBlockBackFromMask::prepare() {
  std::memcpy(current_, default_, sizeof current_);
  const uint64_t block_row = padded_line_bytes_ * bh_;
  const uint64_t entries = nbx_ + 2;
  std::memset(mask_block_.get(), 0, padded_width_ * bh_);
  std::fill(counts_.get(), counts_.get() + 3 * entries, 0);
  fill_line(page_block_.get(), padded_width_ * bh_, default_);
  fill_line(output_.get(), 2 * padded_width_ * bh_, default_);
  fill_line(colours_.get(), 3 * entries, default_);
  input_row_ = 0;
  block_rows_read_ = 0;
  y_ = 0;
  // Stays set if the first block row cannot be read, so that read returns 0 until a later reset
  // succeeds.
  broken_ = true;
  // A page of no lines has no block row to read.
  if (nby_ > 0 && !read_block_row()) return false;
  for (uint32_t i = 0; i < 3; ++i) {
    count_rows_[i] = counts_.get() + i * entries;
    colour_rows_[i] = colours_.get() + i * entries * samples_;
  }
  // Writes through the row pointers set just above and fills masked pixels in the page block, so
  // it has to stand between that loop and the copy into the output row.
  measure_block_row();
  output_rows_[0] = output_.get();
  output_rows_[1] = output_.get() + block_row;
  std::memcpy(output_rows_[1], page_block_.get(), block_row);
  broken_ = false;
  return true;
}

bool RstGenerateBlockBackFromMask::read_block_row() {
  for (uint32_t r = 0; r < bh_; ++r, ++input_row_) {
    uint8_t* page = page_block_.get() + r * padded_line_bytes_;
    uint8_t* mask = mask_block_.get() + r * padded_width_;
    if (input_row_ < height_) {
      // The reads cover only the page's own width. The columns to its right keep the default
      // colour and clear mask from prepare, and later fills leave them alone because their mask is
      // 0.
      if (link(0)->read(page) != page_line_bytes_ || link(1)->read(mask) != mask_line_bytes_) {
        return false;
      }
    } else if (input_row_ < padded_height_) {
      // Lines below the page are padded as unmasked default colour, so they count as background in
      // the statistics.
      std::memset(mask, 0, padded_width_);
      fill_line(page, padded_width_, default_);
    } else {
      return false;
    }
  }
  ++block_rows_read_;
  return true;
}

void RstGenerateBlockBackFromMask::measure_block(uint32_t j) {
  const uint32_t s = samples_;
  const uint64_t x0 = uint64_t{j} * bw_;
  uint64_t k = 0;
  uint64_t sums[3] = {0, 0, 0};
  for (uint32_t r = 0; r < bh_; ++r) {
    const uint8_t* m = mask_block_.get() + r * padded_width_ + x0;
    const uint8_t* p = page_block_.get() + r * padded_line_bytes_ + x0 * s;
    for (uint32_t i = 0; i < bw_; ++i, p += s) {
      if (m[i] != 0) continue;
      ++k;
      for (uint32_t c = 0; c < s; ++c) sums[c] += p[c];
    }
  }
  // Only a block with both clear and masked pixels has a colour of its own to choose and something
  // to paint.
  if (k > 0 && k < block_area_) {
    // The mean only guides the choice, and the colour used is one that occurs in the block. Clear
    // values 10, 20 and 60 have mean 30 and squared distances 400, 100 and 900, so 20 is taken.
    double mean[3];
    for (uint32_t c = 0; c < s; ++c) mean[c] = static_cast<double>(sums[c]) / k;
    // The background pixel nearest to the mean, the first among equals.
    double best = kFarthest;
    for (uint32_t r = 0; r < bh_; ++r) {
      const uint8_t* m = mask_block_.get() + r * padded_width_ + x0;
      const uint8_t* p = page_block_.get() + r * padded_line_bytes_ + x0 * s;
      for (uint32_t i = 0; i < bw_; ++i, p += s) {
        if (m[i] != 0) continue;
        double d = 0;
        for (uint32_t c = 0; c < s; ++c) d += (p[c] - mean[c]) * (p[c] - mean[c]);
        if (d < best) {
          best = d;
          std::memcpy(current_, p, s);
        }
      }
    }
    for (uint32_t r = 0; r < bh_; ++r) {
      const uint8_t* m = mask_block_.get() + r * padded_width_ + x0;
      uint8_t* p = page_block_.get() + r * padded_line_bytes_ + x0 * s;
      for (uint32_t i = 0; i < bw_; ++i, p += s) {
        if (m[i] == 255) std::memcpy(p, current_, s);
      }
    }
  }
  // A wholly masked or unmasked block records the colour last chosen.
  count_rows_[2][j + 1] = k;
  std::memcpy(colour_rows_[2] + (uint64_t{j} + 1) * s, current_, s);
}

void RstGenerateBlockBackFromMask::measure_block_row() {
  for (uint64_t j = 0; j < nbx_; ++j) measure_block(static_cast<uint32_t>(j));
}

void RstGenerateBlockBackFromMask::fill_block(uint8_t* rows, uint32_t j,
                                              const uint8_t* colour) const {
  for (uint32_t r = 0; r < bh_; ++r) {
    fill_line(rows + r * padded_line_bytes_ + uint64_t{j} * bw_ * samples_, bw_, colour);
  }
}

void RstGenerateBlockBackFromMask::fill_masked_blocks() {
  const uint64_t* prev = count_rows_[0];
  const uint64_t* cur = count_rows_[1];
  const uint64_t* next = count_rows_[2];
  for (uint64_t j = 0; j < nbx_; ++j) {
    // A count of 0 means that no pixel of the block was clear.
    if (cur[j + 1] != 0) continue;
    // Neighbours as (statistics row, entry): left, right, above, below,
    // upper left, upper right, lower left, lower right.
    const std::pair<uint32_t, uint64_t> around[] = {{1, j}, {1, j + 2}, {0, j + 1}, {2, j + 1},
                                                    {0, j}, {0, j + 2}, {2, j},     {2, j + 2}};
    const uint64_t* rows[3] = {prev, cur, next};
    // The fallback when no neighbour qualifies. For j = 0 this is the border entry, which holds
    // the default colour.
    const uint8_t* colour = colour_rows_[1] + j * samples_;  // the left neighbour's record
    for (const auto& [row, entry] : around) {
      const uint64_t k = rows[row][entry];
      // Only partly masked neighbours qualify, as the record of any other block is a colour
      // carried over from elsewhere. Border entries have count 0 and drop out here too.
      if (k > 0 && k < block_area_) {
        colour = colour_rows_[row] + entry * samples_;
        break;
      }
    }
    std::memcpy(current_, colour, samples_);
    // Paints the output row, since page_block_ already holds the block row below.
    fill_block(output_rows_[0], static_cast<uint32_t>(j), current_);
  }
}

unsigned RstGenerateBlockBackFromMask::read(void* line) {
  if (broken_ || y_ >= height_) return 0;
  const uint32_t a = y_ % bh_;
  if (a == 0) {
    // At the top of each block row everything moves up by one: the waiting output row becomes the
    // one delivered, and the records below become the current ones. Only pointers move. The first
    // call brings up the row loaded by prepare.
    std::swap(output_rows_[0], output_rows_[1]);
    std::rotate(count_rows_, count_rows_ + 1, count_rows_ + 3);
    std::rotate(colour_rows_, colour_rows_ + 1, colour_rows_ + 3);
    if (block_rows_read_ < nby_) {
      if (!read_block_row()) {
        broken_ = true;
        return 0;
      }
      measure_block_row();
      // Copied after measuring, so that the fills of partly masked blocks are included.
      std::memcpy(output_rows_[1], page_block_.get(), padded_line_bytes_ * bh_);
    } else {
      // Below the last block row there are no neighbours; without this the rotated row would offer
      // old records as if they lay below.
      std::fill(count_rows_[2], count_rows_[2] + nbx_ + 2, 0);
      fill_line(colour_rows_[2], nbx_ + 2, default_);
    }
    fill_masked_blocks();
  }
  ++y_;
  // Copies the page's own width only, which cuts off the padding on the right.
  std::memcpy(line, output_rows_[0] + a * padded_line_bytes_, output_line_bytes_);
  return output_line_bytes_;
}

void RstGenerateBlockBackFromMask::reset() {
  // Both inputs must be rewound first, because prepare reads a block row from them at once.
  link(0)->reset();
  link(1)->reset();
  prepare();
}

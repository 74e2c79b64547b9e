/*
 * Turns a page of 3 samples and two 8-bit masks, the shrunk mask and the marks, into a layer in
 * which all lines of a block row are the same. read() maps the output line to a block row and has
 * process_block_row() buffer it: the inputs are moved to its first line and read, measure_blocks()
 * averages the page under the shrunk mask, and fill_row() writes the result over the first
 * buffered page line. skip() moves only the output position, and the inputs catch up at the next
 * read. Inputs run forward only, so going back takes a reset().
 */
#include "raster/segment/RstGenerateForeFromMask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/segment/RstLayerColor.h"
#include "raster/segment/RstLayerStages.h"

namespace {

constexpr const char* kCreate = "RstGenerateForeFromMask::create()";
constexpr const char* kInitiate = "RstGenerateForeFromMask::initiate()";
// An input line whose read failed half way: the input is lost until reset.
constexpr uint64_t kLost = UINT64_MAX;

// kColoured has pixels of 255 in the shrunk mask, kMarked has them only in the marks, kEmpty in
// neither. measure_blocks() finally replaces kEmpty by the state on the left.
enum BlockState : uint8_t { kEmpty = 0, kMarked = 1, kColoured = 2 };

// Fills the pixels from "from" up to but not including "to"; an empty range writes nothing.
void fill_pixels(uint8_t* row, uint64_t from, uint64_t to, const uint8_t* colour) {
  for (uint8_t* p = row + from * 3; from < to; ++from, p += 3) {
    p[0] = colour[0];
    p[1] = colour[1];
    p[2] = colour[2];
  }
}

}  // namespace

// Both divisions round down, so only whole blocks count: a width of 100 with bw 16 gives 6 blocks,
// and pixels 96 to 99 are left to the end of fill_row(). create() has ruled out a bw or bh of 0.
RstGenerateForeFromMask::RstGenerateForeFromMask(const RstHeader& page, uint32_t line_bytes,
                                                 uint32_t bw, uint32_t bh)
    : color_type_(page.color_type),
      bw_(bw),
      bh_(bh),
      nb_(page.width / bw),
      rows_(page.height / bh),
      line_bytes_(line_bytes),
      width_(page.width),
      height_(page.height) {}

RstGenerateForeFromMask::~RstGenerateForeFromMask() = default;

RstRead* RstGenerateForeFromMask::create(const std::vector<RstRead*>& inputs, uint32_t bw,
                                         uint32_t bh) {
  RstCreateGuard guard(inputs);
  if (inputs.size() != 3 || std::find(inputs.begin(), inputs.end(), nullptr) != inputs.end() ||
      bw == 0 || bh == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader page(*inputs[0]);
  const RstHeader shrunk(*inputs[1]);
  const RstHeader marks(*inputs[2]);
  const bool colour = page.color_type && (page.color_type->is_lab() || page.color_type->is_ycbcr());
  // The buffers are laid out with exactly width * 3 and width bytes a line, so lines of another
  // length are refused. The product is taken in 64 bits and cannot wrap into a false match.
  if (!rst_plain_8bit(page, 3) || !colour || !rst_plain_8bit(shrunk, 1) ||
      !rst_plain_8bit(marks, 1) || shrunk.width != page.width || shrunk.height != page.height ||
      marks.width != page.width || marks.height != page.height ||
      inputs[0]->line_bytes() != uint64_t{page.width} * 3 ||
      inputs[1]->line_bytes() != page.width || inputs[2]->line_bytes() != page.width) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  auto* node = new (std::nothrow)
      RstGenerateForeFromMask(page, static_cast<uint32_t>(inputs[0]->line_bytes()), bw, bh);
  if (node) {
    for (RstRead* input : inputs) node->add_link(input);
  }
  return rst_create_end(node, guard);
}

bool RstGenerateForeFromMask::initiate() {
  // A block row holds bh lines of each input, never more than the image
  // has: with bh above the height no whole block row exists.
  held_rows_ = std::max<uint32_t>(std::min(bh_, height_), 1);
  const uint64_t page_bytes = uint64_t{held_rows_} * line_bytes_;
  const uint64_t mask_bytes = uint64_t{held_rows_} * width_;
  // Per block 24 bytes of sums, 8 of count, 3 of colour and one each for mark and state.
  const uint64_t table_bytes = uint64_t{nb_} * (3 * 8 + 8 + 3 + 2);
  // The two products are held to the limit first, so that the sum after them cannot wrap.
  if (page_bytes > kRstLayerMostBytes || mask_bytes > kRstLayerMostBytes ||
      page_bytes + 2 * mask_bytes + table_bytes > kRstLayerMostBytes) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  // With bw above the width there is no whole block; the arrays still get one entry.
  const uint64_t nb = std::max<uint32_t>(nb_, 1);
  sums_.reset(new (std::nothrow) uint64_t[nb * 3]);
  counts_.reset(new (std::nothrow) uint64_t[nb]);
  colours_.reset(new (std::nothrow) uint8_t[nb * 3]);
  marks_.reset(new (std::nothrow) uint8_t[nb]);
  states_.reset(new (std::nothrow) uint8_t[nb]);
  page_rows_.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(page_bytes, 1)]);
  shrunk_rows_.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(mask_bytes, 1)]);
  mark_rows_.reset(new (std::nothrow) uint8_t[std::max<uint64_t>(mask_bytes, 1)]);
  if (!sums_ || !counts_ || !colours_ || !marks_ || !states_ || !page_rows_ || !shrunk_rows_ ||
      !mark_rows_) {
    rst_report(RST_STATUS_NO_MEMORY, kInitiate);
    return false;
  }
  return true;
}

unsigned RstGenerateForeFromMask::read(void* line) {
  if (y_ >= height_) return 0;
  const uint32_t b = y_ / bh_;
  // The first line read of a block row does the work, and the others copy the same buffer. After a
  // failure buffered_ is kNone, so a further read tries again, and fails as long as it needs a
  // lost input.
  if (buffered_ != b && !process_block_row(b)) return 0;
  std::memcpy(line, page_rows_.get(), line_bytes_);
  ++y_;
  return line_bytes_;
}

unsigned RstGenerateForeFromMask::skip(unsigned n) {
  if (n == 0 || y_ >= height_) return 0;
  // Past the end every remaining line is skipped, the last one included.
  const unsigned step = std::min<unsigned>(n, height_ - y_);
  // The inputs stay where they are; block rows passed over entirely are never measured.
  y_ += step;
  return step;
}

void RstGenerateForeFromMask::reset() {
  y_ = 0;
  buffered_ = kNone;
  page_line_ = 0;
  mask_line_ = 0;
  for (size_t i = 0; i < link_count(); ++i) link(i)->reset();
}

bool RstGenerateForeFromMask::advance_input(RstRead* input, uint64_t& at, uint64_t to) {
  // An input cannot go back to an earlier line.
  if (at == kLost || at > to) return false;
  if (at < to && input->skip(static_cast<unsigned>(to - at)) != to - at) {
    at = kLost;
    return false;
  }
  at = to;
  return true;
}

bool RstGenerateForeFromMask::advance_inputs(uint64_t line) {
  if (!advance_input(link(0), page_line_, line)) return false;
  // The shrunk mask reads ahead of the marks through their shared tee, so
  // it moves first and the marks find its lines still buffered.
  uint64_t shrunk_line = mask_line_;
  // mask_line_ stands for both masks. The shrunk mask moves on a copy, because otherwise the marks
  // would be taken as already moved and never skipped.
  if (!advance_input(link(1), shrunk_line, line) || !advance_input(link(2), mask_line_, line)) {
    mask_line_ = kLost;
    return false;
  }
  return true;
}

bool RstGenerateForeFromMask::process_block_row(uint32_t b) {
  // Cleared first, because the buffers are overwritten below and a failure half way must not leave
  // them passing for a finished row.
  buffered_ = kNone;
  const uint64_t first = uint64_t{b} * bh_;
  if (b >= rows_) {
    // Below the last whole block row: the page line repeats unchanged.
    if (!advance_input(link(0), page_line_, first)) return false;
    if (link(0)->read(page_rows_.get()) != line_bytes_) {
      page_line_ = kLost;
      return false;
    }
    ++page_line_;
    buffered_ = b;
    return true;
  }
  if (!advance_inputs(first)) return false;
  // A whole block row exists only with bh_ at most height_, so held_rows_ equals bh_ here and the
  // buffers take every line.
  for (uint32_t r = 0; r < bh_; ++r) {
    if (link(0)->read(page_rows_.get() + uint64_t{r} * line_bytes_) != line_bytes_ ||
        link(1)->read(shrunk_rows_.get() + uint64_t{r} * width_) != width_ ||
        link(2)->read(mark_rows_.get() + uint64_t{r} * width_) != width_) {
      // Some inputs may have moved on and others not, so neither position can be used again before
      // a reset.
      page_line_ = mask_line_ = kLost;
      return false;
    }
  }
  page_line_ += bh_;
  mask_line_ += bh_;
  measure_blocks();
  fill_row();
  buffered_ = b;
  return true;
}

void RstGenerateForeFromMask::measure_blocks() {
  std::fill(sums_.get(), sums_.get() + uint64_t{nb_} * 3, 0);
  std::fill(counts_.get(), counts_.get() + nb_, 0);
  std::fill(marks_.get(), marks_.get() + nb_, 0);
  for (uint32_t r = 0; r < bh_; ++r) {
    const uint8_t* page = page_rows_.get() + uint64_t{r} * line_bytes_;
    const uint8_t* shrunk = shrunk_rows_.get() + uint64_t{r} * width_;
    const uint8_t* mark = mark_rows_.get() + uint64_t{r} * width_;
    uint64_t x = 0;
    for (uint32_t j = 0; j < nb_; ++j) {
      uint64_t k = 0, s0 = 0, s1 = 0, s2 = 0;
      uint8_t marked = 0;
      // x runs on from block to block and stops after the last whole one; the pixels to its right
      // are never measured.
      for (const uint64_t end = x + bw_; x < end; ++x) {
        marked |= mark[x] == 255;
        if (shrunk[x] != 255) continue;
        ++k;
        s0 += page[x * 3];
        s1 += page[x * 3 + 1];
        s2 += page[x * 3 + 2];
      }
      counts_[j] += k;
      sums_[j * 3] += s0;
      sums_[j * 3 + 1] += s1;
      sums_[j * 3 + 2] += s2;
      marks_[j] |= marked;
    }
  }
  for (uint32_t j = 0; j < nb_; ++j) {
    // An inherited state leaves the count at 0, which is how fill_row() tells a block's own colour
    // from one carried over.
    if (counts_[j] > 0) {
      for (uint32_t c = 0; c < 3; ++c) {
        colours_[j * 3 + c] = rst_layer_mean(sums_[j * 3 + c], counts_[j]);
      }
      states_[j] = kColoured;
    } else {
      states_[j] = marks_[j] ? kMarked : kEmpty;
    }
    // An empty block goes on as the block on its left.
    if (j > 0 && states_[j] == kEmpty) states_[j] = states_[j - 1];
  }
}

// Works from left to right. With four blocks marked, coloured, empty and marked, block 0 waits,
// block 1 fills both, block 2 has inherited kColoured and repeats the colour of block 1, and block
// 3 is left to the end, which extends the last filled pixel.
void RstGenerateForeFromMask::fill_row() {
  uint8_t* row = page_rows_.get();
  uint64_t s = 0;  // the first pixel no block has filled
  uint32_t c = kNone;
  for (uint32_t j = 0; j < nb_; ++j) {
    const uint64_t end = (uint64_t{j} + 1) * bw_;
    if (counts_[j] > 0) {
      fill_pixels(row, s, end, &colours_[j * 3]);
      c = j;
      s = end;
    } else if (states_[j] == kColoured && c != kNone) {
      fill_pixels(row, s, end, &colours_[uint64_t{c} * 3]);
      s = end;
    }
    // An empty or marked block is covered by the next block that fills.
  }
  // No block had a colour of its own, and the row still holds page pixels, so all of it is
  // overwritten.
  if (s == 0) {
    uint8_t white[3];
    rst_layer_white(color_type_, 3, white);
    fill_pixels(row, 0, width_, white);
  } else if (s < width_) {
    // At least one block is filled here, so pixel s - 1 exists. It colours marked blocks at the
    // right end and the pixels beyond the last whole block.
    uint8_t last[3];
    std::memcpy(last, row + (s - 1) * 3, 3);
    fill_pixels(row, s, width_, last);
  }
}

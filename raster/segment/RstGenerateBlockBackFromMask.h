// The block background of a mixed raster content page. The page is treated
// in blocks of bw x bh pixels (the last column and row of blocks padded
// beyond the page with background pixels of the default colour):
//   - in a block partly under the mask, every masked pixel takes the colour
//     of the block's unmasked pixel nearest to the mean of the unmasked
//     pixels (the first in row order among equals);
//   - a block wholly under the mask takes the colour chosen in the first of
//     its neighbours that is partly masked, in the order left, right, above,
//     below, upper left, upper right, lower left, lower right; with none,
//     the colour recorded for its left neighbour (the default left of the
//     first block);
//   - a block without mask pixels stays as it is.
// A block row is delivered once the block row below it has been read and
// measured. Inputs: the page (8 bits, 1 sample grey or grey-reverse, or 3
// samples ITU L*a*b* or YCbCr) and the widened mask (8 bits, 1 sample, 255
// masked, 0 background), raw integer lines without colour map, of one size.
// The default colour is the page's white.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstCompose.h"

class RstGenerateBlockBackFromMask : public RstCompose {
 public:
  // A null input, or bw or bh of 0: -2
  // "RstGenerateBlockBackFromMask::create()"; headers other than described
  // above or of differing sizes: -3. Buffers that cannot be had: -1
  // "RstGenerateBlockBackFromMask::initiate()". The first block row is read
  // by the create.
  static RstRead* create(RstRead* page, RstRead* mask, uint32_t bw, uint32_t bh);

  void header(RstHeader& header) override { link(0)->header(header); }
  unsigned read(void* line) override;
  // Starts a fresh pass: the inputs are reset and the first block row is
  // read and measured again, with the running colour back at the default.
  void reset() override;
  unsigned line_bytes() override { return output_line_bytes_; }

 protected:
  RstGenerateBlockBackFromMask(const RstHeader& page, uint32_t bw, uint32_t bh);
  ~RstGenerateBlockBackFromMask() override;
  bool initiate() override;

 private:
  // Defaults in every buffer, block row 0 read and measured; false when an
  // input cannot deliver.
  bool prepare();
  // The next bh lines into the block-row buffers, lines below the page as
  // background of the default colour.
  bool read_block_row();
  // Counts, colours and masked-pixel replacement of the block row in the
  // buffers, into the next statistics rows.
  void measure_block_row();
  void measure_block(uint32_t j);
  // The wholly masked blocks of the block row being delivered.
  void fill_masked_blocks();
  void fill_block(uint8_t* rows, uint32_t j, const uint8_t* colour) const;
  void fill_line(uint8_t* line, uint64_t pixels, const uint8_t* colour) const;

  uint64_t input_row_ = 0;
  uint64_t block_rows_read_ = 0;
  uint32_t y_ = 0;
  uint32_t height_;
  uint32_t samples_;
  uint32_t bw_, bh_;
  uint64_t block_area_;
  uint64_t nbx_, nby_;
  uint64_t padded_width_, padded_height_;
  uint32_t page_line_bytes_ = 0, mask_line_bytes_ = 0;
  uint32_t output_line_bytes_;
  uint64_t padded_line_bytes_;
  bool broken_ = false;
  uint8_t current_[3] = {0, 0, 0};
  uint8_t default_[3] = {0, 0, 0};
  uint8_t* output_rows_[2] = {nullptr, nullptr};           // being delivered, next
  uint64_t* count_rows_[3] = {nullptr, nullptr, nullptr};  // previous, current, next
  uint8_t* colour_rows_[3] = {nullptr, nullptr, nullptr};
  std::unique_ptr<uint8_t[]> page_block_;
  std::unique_ptr<uint8_t[]> mask_block_;
  std::unique_ptr<uint8_t[]> output_;
  std::unique_ptr<uint64_t[]> counts_;
  std::unique_ptr<uint8_t[]> colours_;
};

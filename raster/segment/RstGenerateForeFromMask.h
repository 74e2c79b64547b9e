// The foreground layer of a mixed raster content page from three inputs of
// one size: the page (8-bit L*a*b* or YCbCr, 3 samples), the shrunk widened
// mask (RstShrinkMask) and the gap-middle marks (RstMoveMid). The page is cut
// into blocks of bw x bh pixels; a block holding shrunk-mask pixels takes
// their mean page colour, and along a block row an empty block takes the
// colour of the nearest coloured block on its left, except that from a block
// holding a mark on it takes that of the next coloured block on its right.
// Leading empty blocks take the first colour, trailing ones (and the columns
// past the last whole block) the last; a block row without any colour is
// white. The rows below the last whole block row repeat the page line that
// starts them. One block row is held at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstCompose.h"

class RstGenerateForeFromMask : public RstCompose {
 public:
  // `inputs`: page, shrunk mask, marks. Not three entries, a null entry, or
  // bw or bh of 0: -2 "RstGenerateForeFromMask::create()"; headers other than
  // described above (all raw integer lines without colour map) or of
  // differing sizes: -3. The buffers of one block row that cannot be had:
  // -1 "RstGenerateForeFromMask::initiate()".
  static RstRead* create(const std::vector<RstRead*>& inputs, uint32_t bw, uint32_t bh);

  void header(RstHeader& header) override { link(0)->header(header); }
  unsigned read(void* line) override;
  // Moves down n lines (the rest of the image when fewer are left) and
  // returns how many it moved; the inputs follow when a later block row is
  // needed.
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstGenerateForeFromMask(const RstHeader& page, uint32_t line_bytes, uint32_t bw, uint32_t bh);
  ~RstGenerateForeFromMask() override;
  bool initiate() override;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  // Brings block row b into page row 0: the coloured row of a whole block
  // row, or the first page line of the rows below them. False on a short
  // read of an input.
  bool process_block_row(uint32_t b);
  // Moves `input` from line `at` on to line `to`; false (and `at` lost)
  // when it cannot get there.
  static bool advance_input(RstRead* input, uint64_t& at, uint64_t to);
  // Moves the three inputs to `line` from where they stand.
  bool advance_inputs(uint64_t line);
  void measure_blocks();
  void fill_row();

  const RstColorType* color_type_;
  uint32_t bw_, bh_;
  uint32_t nb_;    // whole blocks across
  uint32_t rows_;  // whole block rows
  uint32_t y_ = 0;
  uint32_t line_bytes_;
  uint32_t width_, height_;
  uint32_t buffered_ = kNone;           // the block row page row 0 holds
  uint64_t page_line_ = 0;              // the next line of the page input
  uint64_t mask_line_ = 0;              // the next line of both mask inputs
  uint32_t held_rows_ = 0;              // lines of each input a block row holds
  std::unique_ptr<uint64_t[]> sums_;    // nb x 3
  std::unique_ptr<uint64_t[]> counts_;  // nb
  std::unique_ptr<uint8_t[]> colours_;  // nb x 3
  std::unique_ptr<uint8_t[]> marks_;    // nb
  std::unique_ptr<uint8_t[]> states_;   // nb
  std::unique_ptr<uint8_t[]> page_rows_;
  std::unique_ptr<uint8_t[]> shrunk_rows_;
  std::unique_ptr<uint8_t[]> mark_rows_;
};

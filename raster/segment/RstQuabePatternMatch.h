// The stroke pattern matcher: a one-channel neighbourhood filter over an
// 8-bit image in which high values are strokes. For every pixel it compares
// the mean of the coded kernel's centre cells with the means of the four
// sides around it; a pixel on a ridge of high values (a stroke crossing the
// window) or on a stroke corner stamps a block of 255 into the output, which
// is otherwise 0. Margins outside the image hold the caller's background
// byte.
//
// Stamps reach t rows above and below their pixel, so the output rows wait
// in a ring of n = 2t + 1 stamp lines (each with t bytes of margin on both
// sides, which take the stamps beyond the left and right edges): output row
// y leaves the ring once input row y + t has been matched. Stamps above the
// first row are dropped.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/filters/RstFilter.h"
#include "raster/pixelops/RstKernel.h"
#include "raster/segment/RstQuabeKernels.h"

class RstQuabePatternMatch : public RstFilter<1> {
 public:
  // `kernel`: a coded kernel (RstQuabeKernels.h) of at least 3 x 3 cells
  // with a centre cell and an inner cell on each side; `background`: the
  // byte of the margins; `param.type` 1 or 2. A null input, a kernel without
  // cells or not of that form, a null background or another type: -2
  // "RstQuabePatternMatch::create()". Other than raw 8-bit one-sample
  // integer lines without a colour map: -3.
  static RstRead* create(RstRead* input, const RstKernel& kernel, const uint8_t* background,
                         const RstQuabeMatchParam& param);

  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;

 protected:
  RstQuabePatternMatch(RstRead* input, const RstKernel& kernel, const uint8_t* background,
                       const RstQuabeMatchParam& param);
  ~RstQuabePatternMatch() override = default;
  // The stamp ring, row map, rotations and cell table: -1
  // "RstQuabePatternMatch::initiate()" when one cannot be allocated.
  bool initiate() override;

 private:
  // One used cell of the kernel.
  struct Cell {
    uint32_t row;
    uint32_t column;
    int32_t code;
  };

  // The two coded kernels of RstQuabeKernels.h are matched from sums over
  // rows and columns of the window; any other kernel cell by cell.
  enum class Form { kCells, kCross5, kBand7 };

  // What the matching rules read of a pixel's window: the centre's sum,
  // count, maximum and cells at the window minimum, the window minimum, and
  // the sum and count of the inner and outer cells of each side (1 to 4).
  struct Gathered {
    int sc = 0, nc = 0, xc = 0, z = 0, wmin = 255;
    int in_sum[5] = {}, in_n[5] = {}, out_sum[5] = {}, out_n[5] = {};
  };

  // Matches the next input row into the stamp ring under the current row
  // map; true when there is none left. False when the input fails.
  bool match_next_row();
  // The row's pixels through the cell list, the 5 x 5 cross or the 7 x 7
  // band form; each stamps what it finds into row y of the ring.
  void match_cells(uint32_t y);
  void match_cross5(uint32_t y);
  void match_band7(uint32_t y);
  // The stamp code of pixel x of the current window from its cells; 0 for
  // none.
  int stamp_code(uint32_t x) const;
  // The stamp code of pixel x from what was gathered of its window.
  int decide(uint32_t x, const Gathered& g) const;
  // Sets stamp rows and columns of the block of `code` around pixel x.
  void stamp(uint32_t x, int code, uint32_t y);
  void use_rotation(uint32_t k);
  // The next output row into `line` (null: discarded); false at the end or
  // on a failed input read.
  bool deliver(uint8_t* line);
  void restart();

  RstQuabeMatchParam param_;
  const RstKernel* kernel_;  // the caller's, until initiate copies its cells
  uint32_t kernel_width_;
  uint32_t kernel_height_;
  uint32_t t_;
  uint32_t n_;
  uint32_t stamp_bytes_ = 0;  // W + n - 1
  std::unique_ptr<uint8_t[]> stamps_;
  std::unique_ptr<uint32_t[]> row_map_;
  std::unique_ptr<uint32_t[]> rotations_;  // n x n: rotation k maps i to (k + i) mod n
  std::unique_ptr<Cell[]> cells_;
  Form form_ = Form::kCells;
  // The 7 x 7 band form's column sums, minima and maxima of window rows 2
  // to 4, one per window column (the ring line's length).
  std::unique_ptr<uint16_t[]> column_sum_;
  std::unique_ptr<uint8_t[]> column_min_;
  std::unique_ptr<uint8_t[]> column_max_;
  uint32_t cell_count_ = 0;
  uint32_t delivered_ = 0;  // output rows delivered
  bool started_ = false;
};

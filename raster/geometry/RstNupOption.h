// Options of N-up composition: the grid (rows x columns), its margins and
// gaps, the scale command each source is scaled with, and the layout fields
// that choose cell order, rotation, common scaling and attribute conforming.
// An option lives for one RstNup::create; it owns a clone of the caller's
// scale command and its own error-diffusion binarize command.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/color/RstBinarize.h"
#include "raster/geometry/RstScale.h"

// Margins and gaps of an N-up grid in sheet pixels. The four leading words are
// reserved: callers fill them with 0 (init_spacing does) and nothing reads
// them.
struct RstNupSpacing {
  int32_t reserved[4];
  int32_t top;
  int32_t bottom;
  int32_t left;
  int32_t right;
  int32_t horizontal_gap;  // between columns
  int32_t vertical_gap;    // between rows
};
static_assert(sizeof(RstNupSpacing) == 40, "ten 32-bit words");

class RstNupOptionCore {
 public:
  // rows or columns below 1: -2 "RstNupOptionCore::RstNupOptionCore()" and
  // the option holds neither command; the clone of `command` or the binarize
  // command not allocated: -1 with the same text. A null spacing record means
  // zero margins and gaps. The caller keeps `command`.
  RstNupOptionCore(int rows, int columns, const RstNupSpacing* spacing,
                   const RstScale::ScaleCommand* command);
  virtual ~RstNupOptionCore() = default;
  RstNupOptionCore(const RstNupOptionCore&) = delete;
  RstNupOptionCore& operator=(const RstNupOptionCore&) = delete;

  // Records a summary of the layout fields; nothing in the core.
  virtual void set_mode() {}

  // Copies `spacing` (zeros for null) into the option.
  void copy_spacing(const RstNupSpacing* spacing);

  // True when the grid fits a sheet of width x height with at least one pixel
  // per cell, its margins and gaps counted. Negative margins or gaps, which
  // would put cells outside the sheet, never fit.
  bool grid_fits(uint32_t width, uint32_t height) const;

  // True when both commands are held: the construction succeeded.
  bool valid() const { return scale_command_ && binarize_command_; }
  RstScale::ScaleCommand* scale_command() const { return scale_command_.get(); }
  RstBinarize::BinarizeCommand* binarize_command() const { return binarize_command_.get(); }

  std::vector<double> scale_percentages;  // common factors allowed by snap, in %
  int32_t rows = 1;
  int32_t columns = 1;
  RstNupSpacing spacing{};
  bool uniform = false;  // one common factor for every source
  int32_t rotation_policy = 0;
  int32_t rotation_code = 0;
  int32_t layout_mode = 0;
  bool snap = false;  // the common factor lowered to a listed percentage
  // 0 promotes to the largest attributes found, 1 keeps the sheet's, any other
  // value leaves the attributes as they are.
  int32_t conform_mode = 0;
  int32_t order = 0;  // 0 fills the grid row by row, 1 column by column
  int32_t column_step = 1;
  int32_t row_step = 1;

 private:
  std::unique_ptr<RstScale::ScaleCommand> scale_command_;
  std::unique_ptr<RstBinarize::BinarizeCommand> binarize_command_;
};

class RstNupOption : public RstNupOptionCore {
 public:
  using RstNupOptionCore::RstNupOptionCore;

  // A spacing record with the reserved words 0 and the given margins and gaps.
  static void init_spacing(RstNupSpacing* spacing, int32_t top, int32_t bottom, int32_t left,
                           int32_t right, int32_t horizontal_gap, int32_t vertical_gap);

  // Summary of order and steps: 4 for row step -1; else 0 or 2 for order 0
  // and 1 or 3 for order 1 (the larger for a column step other than 1); any
  // other order keeps the summary. Kept for callers; the composition does not
  // read it.
  void set_mode() override;
  int32_t mode() const { return mode_; }

 private:
  int32_t mode_ = 0;
};

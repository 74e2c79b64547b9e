// Connected-component labelling of a one-channel image with 8-connectivity,
// as a pipeline stage whose output is the label image: one unsigned 32-bit
// label per pixel, 0 for the background and 1 to N for the N components,
// numbered in the order their first pixels are met in a top-to-bottom,
// left-to-right scan. The output header is the input's size with 32 bits per
// sample, raw lines, no colour map and colour type unknown; a line is
// 4 x width bytes.
//
// The stage consumes its whole input during its create: the labelling runs
// in initiate, the label image is held in memory, the count and the
// rectangle table are filled and the input links are ended before create
// returns. It then serves the label image row by row, translating each
// stored row to final labels once, on its first reading.
//
// The foreground of an 8-bit input is the pixels equal to the given value;
// that of a 1-bit input its set pixels, labelled from run-length lines (a
// raw 1-bit input is run-length coded on the way in). Both give the same
// labels for the same pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"
#include "raster/segment/RstLabelEquivalence.h"
#include "raster/segment/RstLabelRect.h"

class RstLabeling : public RstProcess {
 public:
  void header(RstHeader& header) override { header = header_; }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return rst_skip_stored_rows(row_, header_.height, n); }
  void reset() override { row_ = 0; }
  unsigned line_bytes() override { return 4 * header_.width; }

  // The number of components N (after the create).
  uint32_t label_count() const { return label_count_; }

 protected:
  // `input` is 8-bit raw or 1-bit run-length (encode type 15).
  RstLabeling(RstRead* input, const RstHeader& input_header, uint8_t value, int32_t* count);
  ~RstLabeling() override;

  // The labelling: label image, resolution, count. The input links stay.
  bool initiate() override;

  // Pass over the 8-bit input, the 1-bit run-length input.
  bool labeling8();
  bool labeling1();

  // Translates the stored rows up to and including `row` to final labels.
  void relabel_through(uint32_t row);

  uint32_t* row_labels(uint32_t row) const { return image_.get() + uint64_t{row} * header_.width; }

  uint32_t label_count_ = 0;
  std::unique_ptr<uint32_t[]> image_;
  uint32_t rows_relabelled_ = 0;
  RstLabelEquivalence equivalence_;
  uint8_t value_;
  uint32_t row_ = 0;
  uint32_t input_line_bytes_;
  uint32_t input_bits_;
  RstHeader header_;
  int32_t* count_;

 private:
  // Writes the label row `row` from its labelled runs.
  void write_row(uint32_t row, const RstRLELineN& runs);
};

// The creation of the labelling stage, with the rectangle table: entry i
// holds the bounding rectangle and pixel count of label i, entry 0 stays
// {width, 0, height, 0, 0}.
class RstGetLabelRectInfo : public RstLabeling {
 public:
  // `input`: 1 sample per pixel, and 8 bits raw, or 1 bit raw or run-length
  // (encode type 15); `value` the foreground value of 8-bit input. On success
  // `*count` holds N, `*rects` (contents replaced) N + 1 entries, and the
  // node has ended its input. Null input: -2 "RstGetLabelRectInfo::create()";
  // another input, an empty image or one of 2^32 pixels or more: -3 with the
  // same text. A failed create leaves the input with the caller. A null
  // `count` or `rects` is not filled.
  static RstLabeling* create(RstRead* input, uint8_t value, int32_t* count,
                             std::vector<RstLabelRect>* rects);
  // The same, the table as N + 1 separately allocated copies that the caller
  // owns and frees with delete. Pointers held in `*rects` before the call are
  // freed first; a failed create leaves `*rects` empty.
  static RstLabeling* create(RstRead* input, uint8_t value, int32_t* count,
                             std::vector<RstLabelRect*>* rects);

 protected:
  RstGetLabelRectInfo(RstRead* input, const RstHeader& input_header, uint8_t value, int32_t* count,
                      std::vector<RstLabelRect>* rects, std::vector<RstLabelRect*>* copies);
  ~RstGetLabelRectInfo() override;

  // The labelling, the rectangle pass (every row translated on the way),
  // the copies of the pointer form; then the input links are ended.
  bool initiate() override;

 private:
  static RstLabeling* make(RstRead* input, uint8_t value, int32_t* count,
                           std::vector<RstLabelRect>* rects, std::vector<RstLabelRect*>* copies);
  bool fill_rects(std::vector<RstLabelRect>& rects);
  bool make_copies(const std::vector<RstLabelRect>& rects);

  std::vector<RstLabelRect>* rects_;
  std::vector<RstLabelRect*>* copies_;
};

// Frees the rectangles of a pointer table and empties it.
void rst_free_label_rects(std::vector<RstLabelRect*>& rects);

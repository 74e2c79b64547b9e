// Connected-component labelling of a 1-bit image with 8-connectivity whose
// label image is kept as run-length label lines (encode type 16, 32-bit
// values): each row holds one labelled run {label, first, last} for each
// black run of the input, the gaps being background. Labels are numbered 1
// to N in the order of each component's first run in a top-to-bottom,
// left-to-right scan, as by RstLabeling, and the lines equal the run coding
// of RstLabeling's label image for the same input.
//
// The whole input is consumed during the create and the input links are
// ended; the lines are then served row by row (read returns (runs + 1) x 12
// bytes, line_bytes is 12 x width + 12), each stored line translated to
// final labels once, on its first reading. Memory follows the runs: a row
// costs one line of 128 runs and grows by 128 when it needs more.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/codec/RstRLELineN.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"
#include "raster/segment/RstLabelEquivalence.h"
#include "raster/segment/RstLabelRect.h"

class RstLabelingRLE : public RstProcess {
 public:
  // Runs a row line holds before it first grows.
  static constexpr uint32_t kRowRuns = 128;

  // `input`: 1 bit, 1 sample, raw or run-length (encode type 15); a raw
  // input is run-length coded on the way in. `*count` receives N. Null input
  // or another format: -2 "RstLabelingRLE::create()"; an empty image or one
  // of 2^32 pixels or more: -3 with the same text. A failed create leaves the
  // input with the caller. A null `count` is not filled.
  static RstLabelingRLE* create(RstRead* input, uint32_t* count);

  void header(RstHeader& header) override { header = header_; }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return rst_skip_stored_rows(row_, header_.height, n); }
  void reset() override { row_ = 0; }
  unsigned line_bytes() override { return line_bytes_; }

  uint32_t label_count() const { return label_count_; }

 protected:
  RstLabelingRLE(RstRead* input, const RstHeader& input_header, uint32_t* count,
                 std::vector<RstLabelRect>* rects);
  ~RstLabelingRLE() override;

  // Labelling, resolution, count and, for the rectangle form, the rectangle
  // pass; then the input links are ended.
  bool initiate() override;

 private:
  friend class RstGetLabelRectInfoRLE;

  static RstLabelingRLE* make(RstRead* input, uint32_t* count, std::vector<RstLabelRect>* rects,
                              const char* text);
  bool labeling();
  // Translates the stored lines up to and including `row` to final labels.
  void relabel_through(uint32_t row);

  uint32_t row_ = 0;
  RstHeader header_;
  uint32_t label_count_ = 0;
  uint32_t* count_;
  uint32_t rows_relabelled_ = 0;
  uint32_t line_bytes_;
  std::unique_ptr<RstRLELineN[]> rows_;
  RstLabelEquivalence equivalence_;
  std::vector<RstLabelRect>* rects_;
};

// The run-length labelling with the rectangle table of RstGetLabelRectInfo:
// entry i holds the rectangle and pixel count of label i (the area is the
// sum of its run lengths), entry 0 stays {width, 0, height, 0, 0}.
class RstGetLabelRectInfoRLE {
 public:
  // The input rules of RstLabelingRLE::create; refusals are reported with
  // "RstGetLabelRectInfoRLE::create()". On success the node stands at row 0,
  // `*count` holds N and `*rects` (contents replaced) N + 1 entries; a null
  // `count` or `rects` is not filled.
  static RstLabelingRLE* create(RstRead* input, uint32_t* count, std::vector<RstLabelRect>* rects);

  // Fills `rects` from the lines of `node`, which holds `count` labels,
  // translating every line on the way. False, after reporting -1
  // "RstGetLabelRectInfoRLE::initiate()", when the table cannot be sized.
  static bool initiate(RstLabelingRLE* node, uint32_t count, std::vector<RstLabelRect>& rects);
};

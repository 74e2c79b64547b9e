// Per-label histograms of an 8-bit image under a label image, gathered while
// the stage is created: over each label's own pixels (from raw or run-length
// label lines), or over the ring of pixels just outside each label (its outer
// contour: the pixels that are not the label's own but have one of its
// pixels among their eight neighbours, clipped to the image).
//
// Each stage passes its image input through unchanged: it reads the image
// during its create and rewinds it once, on its first read or skip, so that
// the lines come again from row 0. The label node is a second input that is
// held, not linked: the create reads it whole and ends it. Stages chain: the
// image input of one may be another, which passes the image on.
//
// Every histogram has 256 bins, one per byte value; label 0 (background) has
// none. A label above the count the caller gives is a bad link: the create
// reports -3 once and fails instead of indexing past the histograms. Runs of
// run-length label lines are read checked: a run that ends before it starts
// or starts past the width is ignored, one reaching past the width is cut at
// it, overlaps are counted once, and label 0 runs are background.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/codec/RstRLELineN.h"
#include "raster/core/RstProcess.h"
#include "raster/filters/RstHistogram.h"

// The histograms of one label, one per image sample (channel).
using RstLabelChannelHistograms = std::vector<std::unique_ptr<RstHistogramData>>;
// Entry v for label v; entry 0 (background) stays null.
using RstLabelHistogramList = std::vector<std::unique_ptr<RstLabelChannelHistograms>>;

class RstLabelHistogram : public RstProcess {
 public:
  void header(RstHeader& header) override { link()->header(header); }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return samples_ * width_; }

 protected:
  RstLabelHistogram(RstRead* image, RstRead* labels);
  ~RstLabelHistogram() override;

  bool initiate() override { return true; }

  // The create of every stage: refusals, then the node through
  // rst_create_end, whose initiate measures. `label_encode_type` is that of
  // the label lines; `one_sample` asks for a one-sample image. The guard
  // covers the image only; the label node goes back to the caller whenever
  // the create fails.
  template <class Node, class Container>
  static RstRead* make(RstRead* image, RstRead* labels, Container* container, int32_t count,
                       int32_t label_encode_type, bool one_sample, const char* text);

  // Resets the image input on the first read or skip.
  void rewind();
  // Ends the label node, which the measuring has used up.
  void end_labels();
  // Skips `rows` image rows before a read during the measuring. False when
  // the image ends first.
  bool skip_image(uint32_t rows);

  uint32_t width_;
  uint32_t height_;
  uint32_t samples_;
  RstRead* labels_;  // held, not linked; ended by the measuring
  bool input_rewound_ = false;
};

class RstLabelHistogramForAllLabel : public RstLabelHistogram {
 public:
  // `image`: 8 bits, raw, any samples; `labels`: raw 32-bit label lines of
  // one sample, colour type unknown, no colour map, the image's size;
  // `count`: the largest label, at most the pixels of the image. When the
  // create returns, `histograms` (contents replaced) holds count + 1 entries:
  // entry 0 null, entry v one histogram per sample of label v. Null image,
  // labels or histograms, or a count out of range: -2
  // "RstLabelHistogramForAllLabel::create()"; other headers: -3.
  static RstRead* create(RstRead* image, RstRead* labels, RstLabelHistogramList* histograms,
                         int32_t count);

 protected:
  RstLabelHistogramForAllLabel(RstRead* image, RstRead* labels, RstLabelHistogramList* histograms,
                               int32_t count);
  ~RstLabelHistogramForAllLabel() override;
  bool initiate() override;

 private:
  friend class RstLabelHistogram;
  bool create_histogram();

  int32_t count_;
  RstLabelHistogramList* histograms_;
};

class RstLabelHistogramForAllLabelRLE : public RstLabelHistogram {
 public:
  // As RstLabelHistogramForAllLabel, over run-length label lines (encode
  // type 16). When the create returns, `arrays` (contents replaced) holds
  // one RstHistogramDataArray of `count` labels per image sample. Image rows
  // whose label line holds no run are not read; a stretch of them is passed
  // with one skip. Reported with "RstLabelHistogramForAllLabelRLE::create()".
  static RstRead* create(RstRead* image, RstRead* labels,
                         std::vector<RstHistogramDataArray>* arrays, int32_t count);

 protected:
  RstLabelHistogramForAllLabelRLE(RstRead* image, RstRead* labels,
                                  std::vector<RstHistogramDataArray>* arrays, int32_t count);
  ~RstLabelHistogramForAllLabelRLE() override;
  bool initiate() override;

 private:
  friend class RstLabelHistogram;
  bool create_histogram();

  int32_t count_;
  int32_t bits_;
  std::vector<RstHistogramDataArray>* arrays_;
};

class RstLabelHistogramForAllLabelOuterContourRLE : public RstLabelHistogram {
 public:
  // The outer contour histograms of a one-sample 8-bit image under
  // run-length label lines, added to `array`, which the caller has made for
  // at least `count` labels of 8 bits. A pixel next to two labels counts for
  // both; a pixel of another label counts for its neighbour. Image rows with
  // no label in the row or its two neighbours are not read. A count of 0, an
  // array that does not hold `count` 256-bin histograms, or the refusals of
  // the other stages: -2 / -3 "RstLabelHistogramForAllLabelOuterContourRLE::create()".
  static RstRead* create(RstRead* image, RstRead* labels, RstHistogramDataArray* array,
                         int32_t count);

 protected:
  RstLabelHistogramForAllLabelOuterContourRLE(RstRead* image, RstRead* labels,
                                              RstHistogramDataArray* array, int32_t count);
  ~RstLabelHistogramForAllLabelOuterContourRLE() override;
  bool initiate() override;

 private:
  friend class RstLabelHistogram;

  // A column span of one label.
  struct Span {
    uint32_t label;
    uint32_t first;
    uint32_t last;
  };

  // Walks a window of three label rows down the image.
  bool create_histogram_rle();
  // Reads the next label line into `line`, checked; false after a report.
  bool read_label_line(RstRLELineN& line);
  // Adds the contour pixels of image row `row` for every label of the window.
  void measure(const uint8_t* row, const RstRLELineN& previous, const RstRLELineN& current,
               const RstRLELineN& next);

  int32_t count_;
  RstHistogramDataArray* array_;
  uint32_t label_line_bytes_ = 0;
  std::unique_ptr<RstRLERunN[]> label_line_;  // one label line as read
  std::unique_ptr<Span[]> spans_;             // widened runs of the window
  std::unique_ptr<Span[]> own_;               // runs of the current row
};

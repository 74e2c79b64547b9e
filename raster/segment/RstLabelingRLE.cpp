/*
 * Turns a 1-bit image into stored rows of label runs during creation, then serves those rows on
 * request. Creation checks the format, puts a run-length coder in front of a raw input, labels
 * each row against the one above it, resolves the equivalences to final numbers and, when a table
 * is wanted, walks the runs to build the rectangles. Stored rows keep provisional labels until
 * they are needed: reading and the rectangle pass share one counter of translated rows, so
 * whichever gets to a row first translates it. The input links are ended only after these steps
 * have succeeded.
 */
#include "raster/segment/RstLabelingRLE.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/codec/RstEncodeRLE.h"
#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"

RstLabelingRLE::RstLabelingRLE(RstRead* input, const RstHeader& input_header, uint32_t* count,
                               std::vector<RstLabelRect>* rects)
    : RstProcess(input),
      header_(input_header.width, input_header.height, 32, 1, RstEncodeType::kRunLengthN,
              RstColorType::unknown()),
      count_(count),
      line_bytes_(static_cast<uint32_t>(rle_line_n_bytes(input_header.width))),
      rects_(rects) {}

RstLabelingRLE::~RstLabelingRLE() = default;

RstLabelingRLE* RstLabelingRLE::create(RstRead* input, uint32_t* count) {
  return make(input, count, nullptr, "RstLabelingRLE::create()");
}

RstLabelingRLE* RstLabelingRLE::make(RstRead* input, uint32_t* count,
                                     std::vector<RstLabelRect>* rects, const char* text) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*input);
  const bool raw = h.encode_type == RstEncodeType::kRaw;
  if (h.bits_per_sample != 1 || h.samples_per_pixel != 1 ||
      h.sample_format != RstSampleFormat::kUnsigned ||
      !(raw || h.encode_type == RstEncodeType::kRunLength)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  if (!rst_label_image_fits(h.width, h.height)) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  // The coder is ended again when the labelling fails, so that the input
  // goes back to the caller bare.
  RstNodeHolder<RstRead> coder;
  RstRead* source = input;
  if (raw) {
    coder.reset(RstEncodeRLE::create(input));
    if (!coder) return nullptr;
    source = coder.get();
  }
  RstLabelingRLE* node =
      rst_create_end(new (std::nothrow) RstLabelingRLE(source, h, count, rects), guard);
  if (node) coder.release();  // ended by the labelling with the input
  return node;
}

// The order matters: labelling stores provisional labels, resolve fixes the final numbers and N,
// and the rectangle pass needs both. A false return comes before end_links, so a failure leaves
// the input links in place.
bool RstLabelingRLE::initiate() {
  rows_.reset(new (std::nothrow) RstRLELineN[header_.height]);
  if (!rows_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstLabeling::initiate()");
    return false;
  }
  if (!labeling()) return false;
  label_count_ = equivalence_.resolve();
  if (count_) *count_ = label_count_;
  if (rects_ && !RstGetLabelRectInfoRLE::initiate(this, label_count_, *rects_)) return false;
  row_ = 0;
  end_links();
  return true;
}

bool RstLabelingRLE::labeling() {
  constexpr const char* kText = "RstLabeling::labeling1()";
  const uint32_t width = header_.width;
  if (!equivalence_.start(uint64_t{width} / 2 + 2, kText)) return false;
  const uint64_t room = std::max<uint64_t>(link()->line_bytes(), rle_line_bytes(width));
  // Sized for the larger of the input's own line and a run-length line of this width, rounded up
  // to whole pairs of int32_t. With room = 20, (20 + 7) / 8 * 2 gives 6 values, or 24 bytes.
  std::unique_ptr<int32_t[]> runs(new (std::nothrow) int32_t[(room + 7) / 8 * 2]);
  if (!runs) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  const RstRLELineN none;  // above row 0
  for (uint32_t y = 0; y < header_.height; ++y) {
    const unsigned bytes = link()->read(runs.get());
    if (bytes == 0) return false;  // the input has reported, or its data ended early
    RstRLELineN& line = rows_[y];
    if (!line.new_buf(kRowRuns)) return false;
    if (!equivalence_.label_row(y == 0 ? none : rows_[y - 1], runs.get(),
                                std::min<uint64_t>(bytes, room), width, line, kText)) {
      return false;
    }
  }
  return true;
}

// The counter only moves forward, and neither reset nor skip touches it. A stored row translated
// twice would have its final labels looked up as provisional ones. After the rectangle pass the
// loop has nothing left to do.
void RstLabelingRLE::relabel_through(uint32_t row) {
  for (; rows_relabelled_ <= row; ++rows_relabelled_) {
    equivalence_.translate(rows_[rows_relabelled_]);
  }
}

unsigned RstLabelingRLE::read(void* line) {
  if (row_ >= header_.height) return 0;
  relabel_through(row_);
  const RstRLELineN& runs = rows_[row_];
  // The runs and the terminator after them; a row holds at most
  // (width + 1) / 2 runs, well within line_bytes.
  const unsigned bytes = (runs.count() + 1) * sizeof(RstRLERunN);
  std::memcpy(line, runs.runs(), bytes);
  ++row_;
  return bytes;
}

RstLabelingRLE* RstGetLabelRectInfoRLE::create(RstRead* input, uint32_t* count,
                                               std::vector<RstLabelRect>* rects) {
  return RstLabelingRLE::make(input, count, rects, "RstGetLabelRectInfoRLE::create()");
}

bool RstGetLabelRectInfoRLE::initiate(RstLabelingRLE* node, uint32_t count,
                                      std::vector<RstLabelRect>& rects) {
  const uint32_t height = node->header_.height;
  // The other allocations here use nothrow new, but the vector reports failure by throwing, so the
  // exception is turned into a status and a false return.
  try {
    rects.assign(uint64_t{count} + 1, RstLabelRect::initial(node->header_.width, height));
  } catch (const std::bad_alloc&) {
    rects.clear();
    rst_report(RST_STATUS_NO_MEMORY, "RstGetLabelRectInfoRLE::initiate()");
    return false;
  }
  RstLabelRect* rect = rects.data();
  for (uint32_t y = 0; y < height; ++y) {
    // Must come before the runs are used, since the label of a run indexes the table directly and
    // the table is sized for final labels 0 to count.
    node->relabel_through(y);
    const RstRLELineN& line = node->rows_[y];
    const RstRLERunN* run = line.runs();
    for (uint32_t i = 0; i < line.count(); ++i, ++run) {
      rect[run->get<uint32_t>()].add_run(static_cast<uint32_t>(run->first),
                                         static_cast<uint32_t>(run->last), y);
    }
  }
  return true;
}

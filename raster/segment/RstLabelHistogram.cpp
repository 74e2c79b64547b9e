/*
 * Measures per-label histograms of an 8-bit image against a 32-bit label image of the same size,
 * then hands the image through unchanged. Each create() goes through make(), which checks both
 * inputs and the container, so the measuring code can rely on matching sizes. initiate() then runs
 * through the label rows in one pass, adds pixels to the caller's container and ends the label
 * reader. That pass uses up the image rows, so the first read() or non-zero skip() resets the
 * image link to row 0 before passing lines on. The three nodes differ in label form and in which
 * pixels count: two take the pixels under a label, the third the pixels bordering it.
 */
#include "raster/segment/RstLabelHistogram.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/segment/RstLabelEquivalence.h"
#include "raster/segment/RstLabelRuns.h"

namespace {

constexpr const char* kAllCreate = "RstLabelHistogramForAllLabel::create()";
constexpr const char* kAllInitiate = "RstLabelHistogramForAllLabel::initiate()";
constexpr const char* kAllMeasure = "RstLabelHistogramForAllLabel::create_histogram()";
constexpr const char* kRunsCreate = "RstLabelHistogramForAllLabelRLE::create()";
constexpr const char* kRunsInitiate = "RstLabelHistogramForAllLabelRLE::initiate()";
constexpr const char* kRunsMeasure = "RstLabelHistogramForAllLabelRLE::create_histogram()";
constexpr const char* kContourCreate = "RstLabelHistogramForAllLabelOuterContourRLE::create()";
constexpr const char* kContourMeasure =
    "RstLabelHistogramForAllLabelOuterContour::create_histogram_rle()";

// Whether the caller's container can take the histograms; the contour array
// must already hold `count` histograms of 256 bins.
bool container_fits(const void* container, int32_t) { return container != nullptr; }
// Chosen for the contour array because an exact pointer match beats the conversion to const void*.
// The other two containers need only be non-null, as their initiate() clears and sizes them.
bool container_fits(RstHistogramDataArray* array, int32_t count) {
  if (!array || array->bits() != 8) return false;
  const std::vector<RstHistogramData>& histograms = array->histograms();
  if (histograms.size() < static_cast<size_t>(count)) return false;
  // Histograms beyond `count` are not looked at, so a larger array is accepted.
  return std::all_of(histograms.begin(), histograms.begin() + count,
                     [](const RstHistogramData& h) { return h.bin_count() == 256; });
}

}  // namespace

// Reads the image header unchecked: make() constructs a node only after both inputs have passed
// its tests.
RstLabelHistogram::RstLabelHistogram(RstRead* image, RstRead* labels)
    : RstProcess(image), labels_(labels) {
  const RstHeader h(*image);
  width_ = h.width;
  height_ = h.height;
  samples_ = h.samples_per_pixel;
}

RstLabelHistogram::~RstLabelHistogram() = default;

// Common body of the three create() functions. Node must be constructible from (image, labels,
// container, count), and the type of Container selects the container_fits() overload. `one_sample`
// restricts the image to a single sample per pixel and also demands at least one label.
template <class Node, class Container>
RstRead* RstLabelHistogram::make(RstRead* image, RstRead* labels, Container* container,
                                 int32_t count, int32_t label_encode_type, bool one_sample,
                                 const char* text) {
  RstCreateGuard guard(image);
  // Null pointers have to be turned away before the headers below are built from them. A count of
  // 0 is accepted unless `one_sample` is set.
  if (!image || !labels || !container || count < 0 || (one_sample && count == 0)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*image);
  const RstHeader l(*labels);
  // Raw label lines are one label per pixel; run-length lines hold at least
  // the terminator.
  const uint64_t label_line = labels->line_bytes();
  const bool raw_labels = label_encode_type == RstEncodeType::kRaw;
  // The fit test also rules out a width or height of 0, which measure() depends on when it
  // computes width_ - 1. The exact line size rules out padded rows, so pixels can be walked in
  // steps of samples_.
  const bool image_fits = h.bits_per_sample == 8 && h.encode_type == RstEncodeType::kRaw &&
                          h.sample_format == RstSampleFormat::kUnsigned &&
                          h.samples_per_pixel != 0 && (!one_sample || h.samples_per_pixel == 1) &&
                          rst_label_image_fits(h.width, h.height) &&
                          image->line_bytes() == uint64_t{h.width} * h.samples_per_pixel;
  // Equal width and height let both inputs be read row for row. A raw label line for 100 pixels
  // must be exactly 400 bytes; a run-length line has no size tied to the width.
  const bool labels_fit = l.bits_per_sample == 32 && l.samples_per_pixel == 1 &&
                          l.sample_format == RstSampleFormat::kUnsigned && !l.colormap &&
                          l.color_type == RstColorType::unknown() &&
                          l.encode_type == label_encode_type && l.width == h.width &&
                          l.height == h.height && label_line <= RstHeader::kMaxLineBytes &&
                          (raw_labels ? label_line == uint64_t{h.width} * 4 : label_line >= 12);
  if (!image_fits || !labels_fit) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  // The largest label of an image is at most its pixel count; a larger count
  // would only size histograms no label can fill.
  if (uint64_t{static_cast<uint32_t>(count)} > uint64_t{h.width} * h.height ||
      !container_fits(container, count)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) Node(image, labels, container, count), guard);
}

// Called once measuring has succeeded; read() and skip() then work from link() alone. The member
// is cleared before end() runs, so the ended reader cannot be reached through it.
void RstLabelHistogram::end_labels() {
  RstRead* labels = labels_;
  labels_ = nullptr;
  labels->end();
}

// True when exactly `rows` image rows were passed. With 0 the link is not called at all, which is
// the usual case between neighbouring rows that both need reading.
bool RstLabelHistogram::skip_image(uint32_t rows) {
  return rows == 0 || link()->skip(rows) == rows;
}

void RstLabelHistogram::rewind() {
  // The flag makes the reset happen once; repeating it would send the consumer back to row 0 on
  // every line.
  if (input_rewound_) return;
  // The measuring has read the image: it starts again from row 0.
  link()->reset();
  input_rewound_ = true;
}

unsigned RstLabelHistogram::read(void* line) {
  rewind();
  return link()->read(line);
}

unsigned RstLabelHistogram::skip(unsigned n) {
  // Skipping nothing returns before the rewind, so it leaves the link untouched.
  if (n == 0) return 0;
  rewind();
  return link()->skip(n);
}

// Over raw label lines.

RstLabelHistogramForAllLabel::RstLabelHistogramForAllLabel(RstRead* image, RstRead* labels,
                                                           RstLabelHistogramList* histograms,
                                                           int32_t count)
    : RstLabelHistogram(image, labels), count_(count), histograms_(histograms) {}

RstLabelHistogramForAllLabel::~RstLabelHistogramForAllLabel() = default;

RstRead* RstLabelHistogramForAllLabel::create(RstRead* image, RstRead* labels,
                                              RstLabelHistogramList* histograms, int32_t count) {
  return make<RstLabelHistogramForAllLabel>(image, labels, histograms, count, RstEncodeType::kRaw,
                                            false, kAllCreate);
}

// Sizes the list to count + 1 so that a label is its own index: with 3 labels there are 4 entries,
// 1 to 3 are filled and entry 0, the background, is left as resize() made it. The addition is done
// in size_t, so the largest int32_t count does not overflow.
bool RstLabelHistogramForAllLabel::initiate() {
  histograms_->clear();
  try {
    histograms_->resize(static_cast<size_t>(count_) + 1);
  } catch (const std::bad_alloc&) {
    histograms_->clear();
    rst_report(RST_STATUS_NO_MEMORY, kAllInitiate);
    return false;
  }
  if (!create_histogram()) return false;
  end_labels();
  return true;
}

// Builds the histograms of every label first, then reads image and label rows in step. Building
// them up front means the pixel loop can dereference an entry without testing it, even for labels
// that never occur.
bool RstLabelHistogramForAllLabel::create_histogram() {
  const uint32_t image_bytes = line_bytes();
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[image_bytes]);
  std::unique_ptr<uint32_t[]> labels(new (std::nothrow) uint32_t[width_]);
  if (!image || !labels) {
    rst_report(RST_STATUS_NO_MEMORY, kAllMeasure);
    return false;
  }
  // The histograms of each label, one per sample; a histogram whose bins
  // could not be made has reported itself.
  for (int32_t v = 1; v <= count_; ++v) {
    auto channels = std::make_unique<RstLabelChannelHistograms>();
    try {
      // With the room reserved here, the push_back calls below do not reallocate and so cannot
      // throw.
      channels->reserve(samples_);
    } catch (const std::bad_alloc&) {
      rst_report(RST_STATUS_NO_MEMORY, kAllMeasure);
      return false;
    }
    for (uint32_t c = 0; c < samples_; ++c) {
      std::unique_ptr<RstHistogramData> h(new (std::nothrow) RstHistogramData(8));
      if (!h) {
        rst_report(RST_STATUS_NO_MEMORY, kAllMeasure);
        return false;
      }
      if (h->bin_count() != 256) return false;
      channels->push_back(std::move(h));
    }
    (*histograms_)[static_cast<size_t>(v)] = std::move(channels);
  }
  const uint32_t label_bytes = width_ * 4;
  const auto count = static_cast<uint32_t>(count_);
  for (uint32_t y = 0; y < height_; ++y) {
    // Each pass takes one line from both readers, which keeps row y of the image paired with row y
    // of the labels. A short line from either ends the measuring.
    if (link()->read(image.get()) != image_bytes || labels_->read(labels.get()) != label_bytes) {
      rst_report(RST_STATUS_NO_MEMORY, kAllInitiate);
      return false;
    }
    const uint8_t* pixel = image.get();
    for (uint32_t x = 0; x < width_; ++x, pixel += samples_) {
      const uint32_t v = labels[x];
      if (v == 0) continue;
      // Must come before the list is indexed: the last entry is `count`, so a larger label would
      // reach past the end.
      if (v > count) {
        rst_report(RST_STATUS_BAD_LINK, kAllMeasure);
        return false;
      }
      RstLabelChannelHistograms& channels = *(*histograms_)[v];
      // A three-sample pixel 10, 20, 30 under label 2 adds one to bin 10 of that label's first
      // histogram, bin 20 of its second and bin 30 of its third.
      for (uint32_t c = 0; c < samples_; ++c) channels[c]->add(pixel[c], 1);
    }
  }
  return true;
}

// Over run-length label lines.

RstLabelHistogramForAllLabelRLE::RstLabelHistogramForAllLabelRLE(
    RstRead* image, RstRead* labels, std::vector<RstHistogramDataArray>* arrays, int32_t count)
    : RstLabelHistogram(image, labels), count_(count), bits_(8), arrays_(arrays) {}

RstLabelHistogramForAllLabelRLE::~RstLabelHistogramForAllLabelRLE() = default;

RstRead* RstLabelHistogramForAllLabelRLE::create(RstRead* image, RstRead* labels,
                                                 std::vector<RstHistogramDataArray>* arrays,
                                                 int32_t count) {
  return make<RstLabelHistogramForAllLabelRLE>(image, labels, arrays, count,
                                               RstEncodeType::kRunLengthN, false, kRunsCreate);
}

// Builds one array per sample, each with a histogram per label, the opposite nesting to the
// raw-label node, which keeps a set of samples per label.
bool RstLabelHistogramForAllLabelRLE::initiate() {
  // The container is replaced, not grown: arrays it held before would have
  // other label counts.
  arrays_->clear();
  try {
    arrays_->reserve(samples_);
    for (uint32_t c = 0; c < samples_; ++c) {
      arrays_->emplace_back(count_, bits_);
      // An array that could not make its histograms shows it by its size. Emptying the container
      // sends this case and the exception below to the same test.
      if (arrays_->back().histograms().size() != static_cast<size_t>(count_)) {
        arrays_->clear();
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    arrays_->clear();
  }
  // make() guarantees at least one sample, so an emptied container cannot pass as complete.
  if (arrays_->size() != samples_) {
    rst_report(RST_STATUS_NO_MEMORY, kRunsInitiate);
    return false;
  }
  if (!create_histogram()) return false;
  end_labels();
  return true;
}

// Reads an image row only when its label row has runs. Rows without runs are tallied in `pending`
// and skipped together: if rows 0 to 4 are empty and row 5 is not, skip_image(5) precedes the read
// of row 5. Empty rows at the bottom are never skipped, which does no harm because rewind() resets
// the link anyway.
bool RstLabelHistogramForAllLabelRLE::create_histogram() {
  const uint32_t image_bytes = line_bytes();
  const uint32_t label_bytes = labels_->line_bytes();
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[image_bytes]);
  std::unique_ptr<RstRLERunN[]> buffer = rst_label_line_buffer(label_bytes);
  if (!image || !buffer) {
    rst_report(RST_STATUS_NO_MEMORY, kRunsMeasure);
    return false;
  }
  RstRLELineN runs;
  if (!runs.new_buf(width_)) return false;
  RstHistogramDataArray* arrays = arrays_->data();
  uint32_t pending = 0;
  for (uint32_t y = 0; y < height_; ++y) {
    // The pixel loop below has no range checks of its own; the width and label count are passed
    // here for that purpose.
    const RstLabelRunsRead got = rst_read_label_runs(labels_, buffer.get(), label_bytes, width_,
                                                     static_cast<uint32_t>(count_), runs);
    if (got == RstLabelRunsRead::kBadLabel) {
      rst_report(RST_STATUS_BAD_LINK, kRunsMeasure);
      return false;
    }
    if (got == RstLabelRunsRead::kEnded) {
      rst_report(RST_STATUS_NO_MEMORY, kRunsInitiate);
      return false;
    }
    if (runs.count() == 0) {
      ++pending;
      continue;
    }
    if (!skip_image(pending) || link()->read(image.get()) != image_bytes) {
      rst_report(RST_STATUS_NO_MEMORY, kRunsInitiate);
      return false;
    }
    pending = 0;
    for (RstRLERunN run; runs.next(run);) {
      const uint32_t v = run.get<uint32_t>();
      // Samples are interleaved, so with 3 samples a run starting at column 4 begins at byte 12.
      // The product is formed in 64 bits.
      const uint8_t* pixel = image.get() + uint64_t{samples_} * static_cast<uint32_t>(run.first);
      for (int32_t x = run.first; x <= run.last; ++x, pixel += samples_) {
        for (uint32_t c = 0; c < samples_; ++c) arrays[c].add(v, pixel[c]);
      }
    }
  }
  return true;
}

// Over the outer contours, from run-length label lines.

RstLabelHistogramForAllLabelOuterContourRLE::RstLabelHistogramForAllLabelOuterContourRLE(
    RstRead* image, RstRead* labels, RstHistogramDataArray* array, int32_t count)
    : RstLabelHistogram(image, labels), count_(count), array_(array) {}

RstLabelHistogramForAllLabelOuterContourRLE::~RstLabelHistogramForAllLabelOuterContourRLE() =
    default;

RstRead* RstLabelHistogramForAllLabelOuterContourRLE::create(RstRead* image, RstRead* labels,
                                                             RstHistogramDataArray* array,
                                                             int32_t count) {
  return make<RstLabelHistogramForAllLabelOuterContourRLE>(
      image, labels, array, count, RstEncodeType::kRunLengthN, true, kContourCreate);
}

// Unlike the other two nodes, this one neither clears nor sizes the caller's array; make() has
// checked that it is large enough.
bool RstLabelHistogramForAllLabelOuterContourRLE::initiate() {
  if (!create_histogram_rle()) return false;
  end_labels();
  return true;
}

// Reads the next label row into `line`. The raw line buffer is reused for each row, so label_line_
// and label_line_bytes_ must be set before the first call.
bool RstLabelHistogramForAllLabelOuterContourRLE::read_label_line(RstRLELineN& line) {
  const RstLabelRunsRead got = rst_read_label_runs(labels_, label_line_.get(), label_line_bytes_,
                                                   width_, static_cast<uint32_t>(count_), line);
  if (got == RstLabelRunsRead::kBadLabel) {
    rst_report(RST_STATUS_BAD_LINK, kContourMeasure);
    return false;
  }
  if (got == RstLabelRunsRead::kEnded) {
    rst_report(RST_STATUS_NO_MEMORY, kRunsInitiate);
    return false;
  }
  return true;
}

// Slides a window of three label rows down the image. A row's contour pixels depend on the labels
// below it too, so the label reader runs one row ahead of the image.
bool RstLabelHistogramForAllLabelOuterContourRLE::create_histogram_rle() {
  const uint32_t image_bytes = width_;
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[image_bytes]);
  label_line_bytes_ = labels_->line_bytes();
  label_line_ = rst_label_line_buffer(label_line_bytes_);
  // A row holds at most `width` sound runs; the window three rows of them.
  spans_.reset(new (std::nothrow) Span[uint64_t{width_} * 3]);
  // Holds the runs of the middle row alone, hence room for one row rather than three.
  own_.reset(new (std::nothrow) Span[width_]);
  if (!image || !label_line_ || !spans_ || !own_) {
    rst_report(RST_STATUS_NO_MEMORY, kContourMeasure);
    return false;
  }
  RstRLELineN lines[3];
  for (RstRLELineN& line : lines) {
    if (!line.new_buf(width_)) return false;
  }
  RstRLELineN* previous = &lines[0];
  RstRLELineN* current = &lines[1];
  RstRLELineN* next = &lines[2];
  // Primes the window with row 0; `previous` stands for the row above the image.
  if (!read_label_line(*current)) return false;
  uint32_t pending = 0;
  for (uint32_t y = 0; y < height_; ++y) {
    if (y + 1 < height_) {
      if (!read_label_line(*next)) return false;
    } else {
      // No row lies below the last one, and the stale runs of an earlier row must not count as
      // one.
      next->clear();
    }
    // A row can hold contour pixels without runs of its own. If row 5 alone has runs, rows 4, 5
    // and 6 are read and rows 0 to 3 are skipped.
    if (previous->count() + current->count() + next->count() == 0) {
      ++pending;
    } else {
      if (!skip_image(pending) || link()->read(image.get()) != image_bytes) {
        rst_report(RST_STATUS_NO_MEMORY, kRunsInitiate);
        return false;
      }
      pending = 0;
      measure(image.get(), *previous, *current, *next);
    }
    // Rotates the pointers without copying runs: (A, B, C) becomes (B, A, C), then (B, C, A). The
    // oldest row ends up as `next`, to be overwritten.
    std::swap(previous, current);
    std::swap(current, next);
  }
  return true;
}

// Counts the pixels of one row that are 8-neighbours of a label but do not carry it. A lone pixel
// at column 5 yields columns 4 to 6 in the rows above and below and columns 4 and 6 in its own, 8
// in all. A pixel bordering two labels counts once for each, and one carrying another label still
// counts.
void RstLabelHistogramForAllLabelOuterContourRLE::measure(const uint8_t* row,
                                                          const RstRLELineN& previous,
                                                          const RstRLELineN& current,
                                                          const RstRLELineN& next) {
  // Every run of the window widened by one column each side and clipped: the
  // pixels with a neighbour of that label. Grouped by label and position,
  // each label's spans merge into disjoint stretches, from which its own
  // runs of this row are cut; what is left is counted once.
  const uint32_t right = width_ - 1;
  uint32_t spans = 0;
  for (const RstRLELineN* line : {&previous, &current, &next}) {
    const RstRLERunN* run = line->runs();
    for (uint32_t i = 0; i < line->count(); ++i, ++run) {
      const auto first = static_cast<uint32_t>(run->first);
      const auto last = static_cast<uint32_t>(run->last);
      // The edge tests keep the unsigned subtraction from wrapping at column 0 and the span from
      // passing the last pixel of `row`.
      spans_[spans++] = {run->get<uint32_t>(), first == 0 ? 0 : first - 1,
                         last == right ? right : last + 1};
    }
  }
  uint32_t own = 0;
  const RstRLERunN* run = current.runs();
  for (uint32_t i = 0; i < current.count(); ++i, ++run) {
    own_[own++] = {run->get<uint32_t>(), static_cast<uint32_t>(run->first),
                   static_cast<uint32_t>(run->last)};
  }
  const auto by_label = [](const Span& a, const Span& b) {
    return a.label != b.label ? a.label < b.label : a.first < b.first;
  };
  // The merge needs the spans of a label side by side and ascending, whereas they arrive row by
  // row with labels interleaved. The same order on both arrays lets `o` move forward through own_
  // without ever stepping back.
  std::sort(spans_.get(), spans_.get() + spans, by_label);
  std::sort(own_.get(), own_.get() + own, by_label);

  const auto add = [&](uint32_t label, uint32_t first, uint32_t last) {
    for (uint32_t x = first; x <= last; ++x) array_->add(label, row[x]);
  };
  uint32_t o = 0;
  for (uint32_t s = 0; s < spans;) {
    const uint32_t label = spans_[s].label;
    while (o < own && own_[o].label < label) ++o;
    while (s < spans && spans_[s].label == label) {
      // One stretch: the spans that overlap or touch it.
      const uint32_t first = spans_[s].first;
      uint32_t last = spans_[s].last;
      // Spans that merely touch are joined as well: 2..4 and 5..7 become 2..7.
      for (++s; s < spans && spans_[s].label == label && spans_[s].first <= last + 1; ++s) {
        // The sort looks at the start alone, so a later span may end sooner: 2..9 followed by 3..5
        // must keep 9.
        last = std::max(last, spans_[s].last);
      }
      // Own runs are disjoint and ascending; each lies inside one stretch.
      uint32_t x = first;
      for (; o < own && own_[o].label == label && own_[o].first <= last; ++o) {
        // Counts the gap before an own run, then moves `x` past the run. In stretch 3..10 with own
        // runs 4..6 and 9..9, this adds column 3 and then 7..8, leaving x at 10.
        if (own_[o].first > x) add(label, x, own_[o].first - 1);
        x = std::max(x, own_[o].last + 1);
      }
      // Adds what follows the last own run, column 10 in that example. When a run reaches the
      // right edge, x is already past `last` and nothing is added.
      if (x <= last) add(label, x, last);
    }
  }
}

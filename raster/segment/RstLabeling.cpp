/*
 * Turns an 8-bit or 1-bit image into a label image held in memory, in two passes. The first takes
 * the input row by row as runs, labels them against the runs of the row above through the shared
 * equivalence table, and paints these provisional labels into the stored image. Once the table is
 * resolved, the second rewrites the stored rows to final labels and gathers the rectangles and
 * pixel counts on the way. Reading then copies stored rows, so the input links can be ended before
 * the first read.
 */
#include "raster/segment/RstLabeling.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/codec/RstEncodeRLE.h"
#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"

namespace {

constexpr const char* kCreate = "RstGetLabelRectInfo::create()";

// Two run lines for the rows of a labelling, each over part of one buffer: a
// row of `width` pixels holds at most (width + 1) / 2 separated runs.
struct RowPair {
  // Owns the records of both lines, which only point into it, so it has to live as long as they
  // do.
  std::unique_ptr<RstRLERunN[]> buffer;
  std::unique_ptr<RstRLELineN> above;
  std::unique_ptr<RstRLELineN> current;

  // Each half has one record more than the runs, for the terminator: a width of 5 gives 3 runs, so
  // 4 records a line and 8 in all. The line above starts terminated and empty, so that row 0 finds
  // nothing to join.
  bool make(uint32_t width) {
    const uint64_t runs = (uint64_t{width} + 1) / 2;
    buffer.reset(new (std::nothrow) RstRLERunN[2 * (runs + 1)]);
    if (!buffer) return false;
    above.reset(new (std::nothrow) RstRLELineN(buffer.get(), static_cast<uint32_t>(runs), 0));
    current.reset(new (std::nothrow)
                      RstRLELineN(buffer.get() + runs + 1, static_cast<uint32_t>(runs), 0));
    if (!above || !current) return false;
    above->terminate<uint32_t>();
    return true;
  }
  // Swaps the pointers, not the records: the row just labelled becomes the one above, and the
  // older line is overwritten by the next row.
  void advance() { std::swap(above, current); }
};

// The runs of pixels equal to `value` in an 8-bit line, as a 1-bit run list
// in `runs`; the bytes written.
uint64_t scan_runs8(const uint8_t* line, uint32_t width, uint8_t value, int32_t* runs) {
  int32_t* out = runs;
  const uint8_t* const end = line + width;
  const uint8_t* p = line;
  while (p < end) {
    p = static_cast<const uint8_t*>(std::memchr(p, value, static_cast<size_t>(end - p)));
    if (!p) break;
    const uint8_t* q = p + 1;
    while (q < end && *q == value) ++q;
    *out++ = static_cast<int32_t>(p - line);
    *out++ = static_cast<int32_t>(q - line - 1);
    p = q;
  }
  *out++ = kRLEEnd;
  *out++ = kRLEEnd;
  return static_cast<uint64_t>(out - runs) * sizeof(int32_t);
}

}  // namespace

RstLabeling::RstLabeling(RstRead* input, const RstHeader& input_header, uint8_t value,
                         int32_t* count)
    : RstProcess(input),
      value_(value),
      input_line_bytes_(static_cast<uint32_t>(input_header.raw_line_bytes())),
      input_bits_(input_header.bits_per_sample),
      header_(input_header.width, input_header.height, 32, 1, RstEncodeType::kRaw,
              RstColorType::unknown()),
      count_(count) {}

RstLabeling::~RstLabeling() = default;

bool RstLabeling::initiate() {
  const uint32_t width = header_.width;
  const uint64_t pixels = uint64_t{width} * header_.height;
  // Left uninitialised: write_row sets each pixel of a row, background included.
  image_.reset(new (std::nothrow) uint32_t[pixels]);
  if (!image_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstLabeling::initiate()");
    return false;
  }
  const bool eight = input_bits_ == 8;
  // The size passed exceeds the runs one row can hold: for width 5 it is 4 against 3 runs.
  if (!equivalence_.start(uint64_t{width} / 2 + 2,
                          eight ? "RstLabeling::labeling()" : "RstLabeling::labeling1()")) {
    return false;
  }
  if (!(eight ? labeling8() : labeling1())) return false;
  // From here the table maps provisional labels to final ones, while the image still holds
  // provisional ones until its rows are translated.
  label_count_ = equivalence_.resolve();
  // Written before the rectangle pass, so a create that fails there has already changed the
  // caller's count.
  if (count_) *count_ = static_cast<int32_t>(label_count_);
  return true;
}

bool RstLabeling::labeling8() {
  constexpr const char* kText = "RstLabeling::labeling()";
  const uint32_t width = header_.width;
  const uint64_t line_room = std::max<uint64_t>(link()->line_bytes(), input_line_bytes_);
  std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[line_room]);
  std::unique_ptr<int32_t[]> runs(new (std::nothrow) int32_t[rle_line_bytes(width) / 4]);
  RowPair rows;
  if (!line || !runs || !rows.make(width)) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  for (uint32_t y = 0; y < header_.height; ++y) {
    // A line of any other length, the 0 of an input that ended early included, fails the whole
    // labelling.
    if (link()->read(line.get()) != input_line_bytes_) {
      rst_report(RST_STATUS_BAD_LINK, kText);
      return false;
    }
    const uint64_t bytes = scan_runs8(line.get(), width, value_, runs.get());
    if (!equivalence_.label_row(*rows.above, runs.get(), bytes, width, *rows.current, kText)) {
      return false;
    }
    write_row(y, *rows.current);
    rows.advance();
  }
  return true;
}

bool RstLabeling::labeling1() {
  constexpr const char* kText = "RstLabeling::labeling1()";
  const uint32_t width = header_.width;
  const uint64_t room = std::max<uint64_t>(link()->line_bytes(), rle_line_bytes(width));
  // Rounds the room up to whole pairs of numbers: 20 bytes become 6 numbers, 24 bytes.
  std::unique_ptr<int32_t[]> runs(new (std::nothrow) int32_t[(room + 7) / 8 * 2]);
  RowPair rows;
  if (!runs || !rows.make(width)) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  for (uint32_t y = 0; y < header_.height; ++y) {
    const unsigned bytes = link()->read(runs.get());
    if (bytes == 0) return false;  // the input has reported, or its data ended early
    if (!equivalence_.label_row(*rows.above, runs.get(), std::min<uint64_t>(bytes, room), width,
                                *rows.current, kText)) {
      return false;
    }
    write_row(y, *rows.current);
    rows.advance();
  }
  return true;
}

// Needs the runs in ascending order, apart and inside the width, since the gaps are filled from
// the end of one run to the start of the next. In a row of 6 with one run 2 .. 3, columns 0 .. 1
// and 4 .. 5 become 0.
void RstLabeling::write_row(uint32_t row, const RstRLELineN& runs) {
  uint32_t* labels = row_labels(row);
  uint32_t x = 0;
  const RstRLERunN* run = runs.runs();
  for (uint32_t i = 0; i < runs.count(); ++i, ++run) {
    const uint32_t first = static_cast<uint32_t>(run->first);
    const uint32_t last = static_cast<uint32_t>(run->last);
    std::fill(labels + x, labels + first, 0u);
    std::fill(labels + first, labels + last + 1, run->get<uint32_t>());
    x = last + 1;
  }
  std::fill(labels + x, labels + header_.width, 0u);
}

// `rows_relabelled_` is the first row still holding provisional labels. It only moves forward, and
// reset leaves it alone, because translating a row twice would look up final labels as if they
// were provisional.
void RstLabeling::relabel_through(uint32_t row) {
  for (; rows_relabelled_ <= row; ++rows_relabelled_) {
    equivalence_.translate(row_labels(rows_relabelled_), header_.width);
  }
}

unsigned RstLabeling::read(void* line) {
  if (row_ >= header_.height) return 0;
  relabel_through(row_);
  const unsigned bytes = line_bytes();
  std::memcpy(line, row_labels(row_), bytes);
  ++row_;
  return bytes;
}

RstGetLabelRectInfo::RstGetLabelRectInfo(RstRead* input, const RstHeader& input_header,
                                         uint8_t value, int32_t* count,
                                         std::vector<RstLabelRect>* rects,
                                         std::vector<RstLabelRect*>* copies)
    : RstLabeling(input, input_header, value, count), rects_(rects), copies_(copies) {}

RstGetLabelRectInfo::~RstGetLabelRectInfo() = default;

RstLabeling* RstGetLabelRectInfo::create(RstRead* input, uint8_t value, int32_t* count,
                                         std::vector<RstLabelRect>* rects) {
  return make(input, value, count, rects, nullptr);
}

RstLabeling* RstGetLabelRectInfo::create(RstRead* input, uint8_t value, int32_t* count,
                                         std::vector<RstLabelRect*>* rects) {
  // Done before any check, so the old rectangles are gone and the table is empty even when the
  // create then fails on a bad input.
  if (rects) rst_free_label_rects(*rects);
  return make(input, value, count, nullptr, rects);
}

// Shared by both public forms, which pass null for the table they do not use.
RstLabeling* RstGetLabelRectInfo::make(RstRead* input, uint8_t value, int32_t* count,
                                       std::vector<RstLabelRect>* rects,
                                       std::vector<RstLabelRect*>* copies) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreate);
    return nullptr;
  }
  const RstHeader h(*input);
  const bool eight = h.bits_per_sample == 8 && h.encode_type == RstEncodeType::kRaw;
  const bool one = h.bits_per_sample == 1 && (h.encode_type == RstEncodeType::kRaw ||
                                              h.encode_type == RstEncodeType::kRunLength);
  if (h.samples_per_pixel != 1 || h.sample_format != RstSampleFormat::kUnsigned ||
      !(eight || one) || !rst_label_image_fits(h.width, h.height)) {
    rst_report(RST_STATUS_BAD_LINK, kCreate);
    return nullptr;
  }
  // The 1-bit pass reads run-length lines. The coder is ended again when the
  // labelling fails, so that the input goes back to the caller bare.
  RstNodeHolder<RstRead> coder;
  RstRead* source = input;
  if (one && h.encode_type == RstEncodeType::kRaw) {
    coder.reset(RstEncodeRLE::create(input));
    if (!coder) return nullptr;
    source = coder.get();
  }
  // `h` describes the caller's input even when the coder stands in between. That suits the 1-bit
  // pass, which takes only the size and bit depth from it; the raw line size is used by the 8-bit
  // pass alone.
  RstLabeling* node = rst_create_end(
      new (std::nothrow) RstGetLabelRectInfo(source, h, value, count, rects, copies), guard);
  if (node) coder.release();  // ended by the labelling with the input
  return node;
}

bool RstGetLabelRectInfo::initiate() {
  if (!RstLabeling::initiate()) return false;
  // Stands in when the caller gave no vector: the pass still has to run, to translate the image
  // and to feed the pointer copies.
  std::vector<RstLabelRect> own;
  std::vector<RstLabelRect>& rects = rects_ ? *rects_ : own;
  if (!fill_rects(rects)) return false;
  if (copies_ && !make_copies(rects)) return false;
  // Comes last, so that a failure in any earlier step still finds the input linked and can leave
  // it with the caller.
  end_links();
  return true;
}

bool RstGetLabelRectInfo::fill_rects(std::vector<RstLabelRect>& rects) {
  const uint32_t width = header_.width;
  const uint32_t height = header_.height;
  try {
    // One entry more than the labels, so that a label is its own index. Entry 0 keeps its initial
    // value because background pixels are skipped below.
    rects.assign(uint64_t{label_count_} + 1, RstLabelRect::initial(width, height));
  } catch (const std::bad_alloc&) {
    rects.clear();
    rst_report(RST_STATUS_NO_MEMORY, "RstGetLabelRectInfo::initiate()");
    return false;
  }
  // Each stored row is a sequence of stretches of one provisional label
  // between zeros: translated and counted a stretch at a time.
  const uint32_t* table = equivalence_.table();
  RstLabelRect* rect = rects.data();
  // Rows translated earlier would be left uncounted, so this has to run before the first read,
  // while `rows_relabelled_` is still 0.
  for (uint32_t y = rows_relabelled_; y < height; ++y) {
    uint32_t* labels = row_labels(y);
    uint32_t x = 0;
    while (x < width) {
      const uint32_t v = labels[x];
      if (v == 0) {
        ++x;
        continue;
      }
      const uint32_t first = x;
      // Looked up once per stretch. The loop compares with the provisional `v`, as the pixels
      // ahead are not yet translated. If row 4 holds 0 3 3 0 and table[3] is 1, it becomes 0 1 1 0
      // and label 1 takes the run 1 .. 2, adding 2 to its area.
      const uint32_t label = table[v];
      do labels[x++] = label;
      while (x < width && labels[x] == v);
      rect[label].add_run(first, x - 1, y);
    }
  }
  // Tells relabel_through that no row is left to translate, so later reads only copy.
  rows_relabelled_ = height;
  return true;
}

bool RstGetLabelRectInfo::make_copies(const std::vector<RstLabelRect>& rects) {
  std::vector<RstLabelRect*>& copies = *copies_;
  try {
    // Null entries first, so that after a failure part way the whole table can be passed to
    // rst_free_label_rects: deleting null does nothing.
    copies.assign(rects.size(), nullptr);
  } catch (const std::bad_alloc&) {
    copies.clear();
    rst_report(RST_STATUS_NO_MEMORY, kCreate);
    return false;
  }
  for (size_t i = 0; i < rects.size(); ++i) {
    copies[i] = new (std::nothrow) RstLabelRect(rects[i]);
    if (!copies[i]) {
      rst_free_label_rects(copies);
      rst_report(RST_STATUS_NO_MEMORY, kCreate);
      return false;
    }
  }
  return true;
}

void rst_free_label_rects(std::vector<RstLabelRect*>& rects) {
  // The entries must come from new and be owned by this table alone; null ones are allowed.
  for (RstLabelRect* rect : rects) delete rect;
  rects.clear();
}

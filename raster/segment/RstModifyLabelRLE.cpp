/*
 * Rewrites the label of each run on run-length label lines through a lookup table, leaving out
 * runs whose new label is 0. Both create functions check their own arguments and hand over to
 * make, which checks the image format and builds the node. initiate then sizes the buffers and has
 * the subclass fill the table, which must be done before the first read. From then on read works
 * from the table alone and no longer consults the rectangle list or the list of kept labels.
 */
#include "raster/segment/RstModifyLabelRLE.h"

#include <algorithm>
#include <new>
#include <utility>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/segment/RstLabelEquivalence.h"
#include "raster/segment/RstLabelRuns.h"

namespace {

constexpr const char* kRemoveCreate = "RstRemoveLabelRLE::create()";
constexpr const char* kExtractCreate = "RstExtractLabelRLE::create()";

}  // namespace

RstModifyLabelRLE::RstModifyLabelRLE(RstRead* input, uint32_t count, bool renumber)
    : RstProcess(input), count_(count), renumber_(renumber) {}

RstModifyLabelRLE::~RstModifyLabelRLE() = default;

template <class Node, class... Args>
RstRead* RstModifyLabelRLE::make(RstRead* input, bool arguments_fit, const char* text,
                                 Args&&... args) {
  RstCreateGuard guard(input);
  if (!input || !arguments_fit) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*input);
  const unsigned line = input->line_bytes();
  if (h.bits_per_sample != 32 || h.samples_per_pixel != 1 ||
      h.sample_format != RstSampleFormat::kUnsigned ||
      h.encode_type != RstEncodeType::kRunLengthN || h.color_type != RstColorType::unknown() ||
      h.colormap || !rst_label_image_fits(h.width, h.height) || line < 12 ||
      line > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  // The node is built only after both checks, so its constructor may use arguments that
  // `arguments_fit` covers, such as the size of a rectangle list that might have been null.
  return rst_create_end(new (std::nothrow) Node(input, std::forward<Args>(args)...), guard);
}

bool RstModifyLabelRLE::initiate() {
  line_bytes_ = link()->line_bytes();
  width_ = RstHeader(*link()).width;
  line_ = rst_label_line_buffer(line_bytes_);
  // The trailing () zeroes the table, so a label that no subclass sets is removed, and background
  // entry 0 stays 0. The sum is in 64 bits because a count of 2^32 - 1 would wrap to 0 entries.
  table_.reset(new (std::nothrow) uint32_t[uint64_t{count_} + 1]());
  if (!line_ || !table_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstModifyLabelRLE::initiate()");
    return false;
  }
  if (!runs_.new_buf(width_)) return false;
  return renumber_ ? make_table_renumber() : make_table();
}

unsigned RstModifyLabelRLE::read(void* line) {
  if (failed_) return 0;
  // Passing count_ bounds the labels, which keeps the table lookup below within its count + 1
  // entries.
  const RstLabelRunsRead got =
      rst_read_label_runs(link(), line_.get(), line_bytes_, width_, count_, runs_);
  if (got == RstLabelRunsRead::kEnded) return 0;
  if (got == RstLabelRunsRead::kBadLabel) {
    failed_ = true;
    rst_report(RST_STATUS_BAD_LINK, "RstModifyLabelRLE::read()");
    return 0;
  }
  // The checked runs are at most line_bytes / 12 - 1, so the runs kept and
  // the terminator fit the caller's line.
  RstRLELineN out(static_cast<RstRLERunN*>(line), runs_.count(), 0);
  for (RstRLERunN run; runs_.next(run);) {
    const uint32_t label = table_[run.get<uint32_t>()];
    if (label == 0) continue;
    run.set<uint32_t>(label);
    out.append(run);
  }
  return out.terminate<uint32_t>();
}

// Removal of the labels whose entries are zeroed.

RstRemoveLabelRLE::RstRemoveLabelRLE(RstRead* input, std::vector<RstLabelRect>* rects,
                                     bool renumber)
    : RstModifyLabelRLE(input, static_cast<uint32_t>(rects->size() - 1), renumber), rects_(rects) {}

RstRemoveLabelRLE::~RstRemoveLabelRLE() = default;

RstRead* RstRemoveLabelRLE::create(RstRead* labels, std::vector<RstLabelRect>* rects,
                                   bool renumber) {
  // The upper limit lets the entry count less one fit the 32-bit label count.
  return make<RstRemoveLabelRLE>(labels, rects && rects->size() >= 2 && rects->size() <= UINT32_MAX,
                                 kRemoveCreate, rects, renumber);
}

bool RstRemoveLabelRLE::make_table() {
  const RstLabelRect* rects = rects_->data();
  for (uint32_t i = 1; i <= count_; ++i) table_[i] = rects[i].area != 0 ? i : 0;
  return true;
}

bool RstRemoveLabelRLE::make_table_renumber() {
  std::vector<RstLabelRect>& rects = *rects_;
  // Entry 0 is the background whatever it holds: label 0 stays 0.
  uint32_t m = 0;
  // With areas 5, 0, 7 in entries 1 to 3, label 1 stays 1, label 2 keeps table value 0 and label 3
  // becomes 2, its record moving to entry 2. As m never passes i, a move overwrites no record
  // still to be visited.
  for (uint32_t i = 1; i <= count_; ++i) {
    if (rects[i].area == 0) continue;
    table_[i] = ++m;
    if (m != i) rects[m] = rects[i];
  }
  // If every area is zero, m is 0 and just the background entry remains.
  rects.resize(uint64_t{m} + 1);
  return true;
}

// Extraction of listed labels.

RstExtractLabelRLE::RstExtractLabelRLE(RstRead* input, std::vector<uint32_t> keep, uint32_t count,
                                       bool renumber)
    : RstModifyLabelRLE(input, count, renumber), keep_(std::move(keep)) {}

RstExtractLabelRLE::~RstExtractLabelRLE() = default;

RstRead* RstExtractLabelRLE::create(RstRead* labels, const std::vector<uint32_t>& keep,
                                    uint32_t count, bool renumber) {
  // Bounding each label by count also keeps the table writes in make_table and make_table_renumber
  // inside the table.
  bool fit = !keep.empty() && count != 0 && std::all_of(keep.begin(), keep.end(), [&](uint32_t l) {
    return l != 0 && l <= count;
  });
  // A label above the image's pixel count cannot occur: the table is not
  // sized beyond them.
  if (fit && labels) {
    // A null input skips this test and is left for make to report.
    const RstHeader h(*labels);
    fit = count <= uint64_t{h.width} * h.height;
  }
  std::vector<uint32_t> copy;
  try {
    copy = keep;
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, kExtractCreate);
    return nullptr;
  }
  return make<RstExtractLabelRLE>(labels, fit, kExtractCreate, std::move(copy), count, renumber);
}

bool RstExtractLabelRLE::make_table() {
  for (uint32_t label : keep_) table_[label] = label;
  return true;
}

bool RstExtractLabelRLE::make_table_renumber() {
  // A list of 7, 3 maps 7 to 1 and 3 to 2. For a label listed twice the later position wins: 5, 5,
  // 8 gives 5 the number 2 and 8 the number 3, leaving 1 unused.
  for (size_t i = 0; i < keep_.size(); ++i) table_[keep_[i]] = static_cast<uint32_t>(i + 1);
  return true;
}

/*
 * Removes components from a raw 32-bit label image by mapping each label through a table to
 * itself, to a new number or to 0. The caller's rectangle list decides: an entry of area 0 is a
 * removed component, and the nodes edit that list in place. The shared base checks the inputs and
 * builds the table, while each derived initiate() first clears the entries that must go and only
 * then calls make_table(). RstRemoveArea maps lines as they stream through, within an optional
 * range. RstRemoveThinLine has to search whole blocks, so it loads and maps the full image in
 * initiate() and read() merely copies rows out.
 */
#include "raster/segment/RstRemoveLabel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"

namespace {

constexpr const char* kAreaCreate = "RstRemoveArea::create()";
constexpr const char* kAreaRead = "RstRemoveArea::read()";
constexpr const char* kThinCreate = "RstRemoveThinLine::create()";
constexpr const char* kMakeCheck = "RstRemoveThinLine::make_check()";

}  // namespace

// n_ keeps the list's length at entry, background entry 0 included. Renumbering may shorten the
// list later, but incoming labels still run up to n_ - 1, so the table keeps this size.
RstRemoveLabel::RstRemoveLabel(RstRead* input, std::vector<RstLabelRect*>* rects, uint32_t mode,
                               bool renumber)
    : RstProcess(input),
      n_(static_cast<uint32_t>(rects->size())),
      mode_(mode),
      renumber_(renumber),
      rects_(rects) {}

RstRemoveLabel::~RstRemoveLabel() = default;

// Common entry of the create functions. The list needs the background entry and at least one
// component, and no null entries, since they are dereferenced later without a test. Lines must be
// exactly width * 4 bytes, because the thin-line store places rows back to back.
template <class Node, class... Args>
RstRead* RstRemoveLabel::make(RstRead* input, std::vector<RstLabelRect*>* rects, bool arguments_fit,
                              const char* text, Args... args) {
  RstCreateGuard guard(input);
  if (!input || !rects || rects->size() < 2 || rects->size() > UINT32_MAX || !arguments_fit ||
      std::find(rects->begin(), rects->end(), nullptr) != rects->end()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample != 32 || h.samples_per_pixel != 1 ||
      h.sample_format != RstSampleFormat::kUnsigned || h.encode_type != RstEncodeType::kRaw ||
      h.color_type != RstColorType::unknown() || h.colormap ||
      !rst_label_image_fits(h.width, h.height) || input->line_bytes() != uint64_t{h.width} * 4) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) Node(input, rects, args...), guard);
}

bool RstRemoveLabel::initiate() {
  link()->header(header_);
  width_ = header_.width;
  height_ = header_.height;
  line_bytes_ = link()->line_bytes();
  // The entries stay unset until make_table() runs, which must happen before any label is looked
  // up.
  table_.reset(new (std::nothrow) uint32_t[n_]);
  if (!table_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstRemoveLabel::initiate()");
    return false;
  }
  return true;
}

void RstRemoveLabel::make_table() {
  if (renumber_) {
    make_table_renumber();
    return;
  }
  table_[0] = 0;
  // Survivors keep their numbers and the list its length: areas 5, 0, 7 for labels 1 .. 3 give 1,
  // 0, 3.
  for (uint32_t i = 1; i < n_; ++i) table_[i] = (*rects_)[i]->area != 0 ? i : 0;
}

// Closes the gaps in the numbering and shortens the list to match. Areas 0, 7, 0, 9 for labels 1
// .. 4 give the table 0, 1, 0, 2, and the list ends with three entries.
void RstRemoveLabel::make_table_renumber() {
  std::vector<RstLabelRect*>& rects = *rects_;
  // Entry 0 is the background whatever it holds: label 0 stays 0.
  table_[0] = 0;
  uint32_t m = 0;
  for (uint32_t i = 1; i < n_; ++i) {
    if (rects[i]->area == 0) {
      table_[i] = 0;
      continue;
    }
    table_[i] = ++m;
    // m never exceeds i, so the copy lands on an entry that was already examined. Contents move,
    // not pointers.
    if (m != i) *rects[m] = *rects[i];
  }
  // The tail entries are deleted, so they must come from new, and pointers a caller kept to them
  // are dead afterwards.
  for (size_t i = uint64_t{m} + 1; i < rects.size(); ++i) delete rects[i];
  rects.resize(uint64_t{m} + 1);
}

void RstRemoveLabel::bad_label(const char* text) {
  failed_ = true;
  rst_report(RST_STATUS_BAD_LINK, text);
}

// Removal by area limits or by entries the caller zeroed.

RstRemoveArea::RstRemoveArea(RstRead* input, std::vector<RstLabelRect*>* rects, uint32_t mode,
                             bool renumber, const Limits& limits, const RstRectangleRange* range)
    : RstRemoveLabel(input, rects, mode, renumber), limits_(limits), caller_range_(range) {}

RstRemoveArea::~RstRemoveArea() = default;

RstRead* RstRemoveArea::create(RstRead* labels, std::vector<RstLabelRect*>* rects,
                               const Limits& limits, bool renumber,
                               const RstRectangleRange* range) {
  return make<RstRemoveArea>(labels, rects, !range || range->valid(), kAreaCreate, kAreaLimits,
                             renumber, limits, range);
}

// For a caller that has already set the area of unwanted entries to 0. The limits are
// placeholders, as initiate() applies them only in the other mode.
RstRead* RstRemoveArea::create(RstRead* labels, std::vector<RstLabelRect*>* rects, bool renumber,
                               const RstRectangleRange* range) {
  return make<RstRemoveArea>(labels, rects, !range || range->valid(), kAreaCreate, kZeroedEntries,
                             renumber, Limits{0, 0, 0}, range);
}

bool RstRemoveArea::initiate() {
  if (!RstRemoveLabel::initiate()) return false;
  if (mode_ == kAreaLimits) {
    // Falling below any one limit is enough, and equality stays: with a width limit of 5, columns
    // 10 .. 13 go and 10 .. 14 stay. Entry 0 may be cleared as well, which make_table()
    // disregards.
    for (RstLabelRect* r : *rects_) {
      if (r->area < limits_.area || r->x1 - r->x0 + 1 < limits_.width ||
          r->y1 - r->y0 + 1 < limits_.height) {
        *r = RstLabelRect{0, 0, 0, 0, 0};
      }
    }
  }
  make_table();
  try {
    // The node works on its own copy of the caller's range; without one the range is the whole
    // image.
    range_ = caller_range_ ? std::make_unique<RstRectangleRange>(*caller_range_)
                           : std::make_unique<RstRectangleRange>(width_, height_);
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstRemoveArea::initiate");
    return false;
  }
  return range_->valid();  // an own range that could not be made has reported
}

unsigned RstRemoveArea::read(void* line) {
  if (failed_ || delivered_ >= height_) return 0;
  if (link()->read(line) != line_bytes_) return 0;
  uint32_t first = 0;
  uint32_t end = 0;
  // Labels outside columns first .. end - 1 pass as they came, even when the others are
  // renumbered.
  range_->columns(delivered_, width_, first, end);
  uint32_t* labels = static_cast<uint32_t*>(line);
  for (uint32_t x = first; x < end; ++x) {
    if (!lookup(labels[x], labels[x], kAreaRead)) return 0;
  }
  ++delivered_;
  return line_bytes_;
}

unsigned RstRemoveArea::skip(unsigned n) {
  if (failed_) return 0;
  // Cut at the image's end: with 8 of 10 rows delivered, skip(5) passes 2. delivered_ has to
  // follow the rows really passed, because the range is asked by row number.
  const unsigned rows = std::min<unsigned>(n, height_ - std::min(delivered_, height_));
  if (rows == 0) return 0;
  const unsigned passed = link()->skip(rows);
  delivered_ += passed;
  return passed;
}

// The table stays valid, since it depends on the rectangles and not on the position. failed_ is
// not cleared either.
void RstRemoveArea::reset() {
  delivered_ = 0;
  link()->reset();
}

// Removal of thin lines.

RstRemoveThinLine::RstRemoveThinLine(RstRead* input, std::vector<RstLabelRect*>* rects,
                                     uint32_t mode, bool renumber, uint32_t half_width)
    : RstRemoveLabel(input, rects, mode, renumber), e_(half_width) {}

RstRemoveThinLine::~RstRemoveThinLine() = default;

RstRead* RstRemoveThinLine::create(RstRead* labels, std::vector<RstLabelRect*>* rects,
                                   uint32_t width, bool renumber) {
  return make<RstRemoveThinLine>(labels, rects, width != 0, kThinCreate, kThinLines, renumber,
                                 width / 2);
}

bool RstRemoveThinLine::initiate() {
  if (!RstRemoveLabel::initiate() || !make_check()) return false;
  std::vector<RstLabelRect*>& rects = *rects_;
  // check_[0] is never set, so the background's entry is cleared along with the thin components.
  for (uint32_t i = 0; i < n_; ++i) {
    if (!check_[i]) *rects[i] = RstLabelRect{0, 0, 0, 0, 0};
  }
  make_table();
  // Every label of the store is below the table's size (make_check).
  const uint64_t pixels = uint64_t{width_} * height_;
  uint32_t* p = store_.get();
  for (uint64_t i = 0; i < pixels; ++i) p[i] = table_[p[i]];
  return true;
}

// Loads the image and checks every label against n_ before anything uses it as an index, then
// marks the labels that own a solid block. check_ starts zeroed, so entries of area 0 stay marked
// for removal.
bool RstRemoveThinLine::make_check() {
  // The store is sized in 64 bits: fewer than 2^32 pixels (the create's
  // rule), but more than 2^32 bytes.
  const uint64_t pixels = uint64_t{width_} * height_;
  store_.reset(new (std::nothrow) uint32_t[pixels]);
  check_.reset(new (std::nothrow) uint8_t[n_]());
  if (!store_ || !check_) {
    rst_report(RST_STATUS_NO_MEMORY, kMakeCheck);
    return false;
  }
  for (uint32_t y = 0; y < height_; ++y) {
    uint32_t* row = store_.get() + uint64_t{y} * width_;
    if (link()->read(row) != line_bytes_) {
      rst_report(RST_STATUS_BAD_LINK, kMakeCheck);
      return false;
    }
    for (uint32_t x = 0; x < width_; ++x) {
      if (row[x] >= n_) {
        bad_label(kMakeCheck);
        return false;
      }
    }
  }
  const std::vector<RstLabelRect*>& rects = *rects_;
  for (uint32_t k = 1; k < n_; ++k) {
    if (rects[k]->area != 0) check_[k] = has_block(k, *rects[k]);
  }
  return true;
}

// Looks for a block of 2e columns and 2e + 1 rows filled with label k alone: columns cx - e .. cx
// + e - 1, rows cy - e .. cy + e. For e = 2 that is 4 x 5 pixels.
bool RstRemoveThinLine::has_block(uint32_t k, const RstLabelRect& rect) const {
  // The box as the image holds it; the bounds in signed 64 bits, so that a
  // box narrower than 2e never wraps round.
  const int64_t e = e_;
  const int64_t x0 = rect.x0;
  const int64_t y0 = rect.y0;
  const int64_t x1 = std::min<int64_t>(rect.x1, int64_t{width_} - 1);
  const int64_t y1 = std::min<int64_t>(rect.y1, int64_t{height_} - 1);
  // For e = 2 the box must span at least 6 columns and 6 rows, otherwise the component counts as
  // thin without a search.
  if (!(x0 + e < x1 - e && y0 + e < y1 - e)) return false;
  const uint32_t* store = store_.get();
  const int64_t w = width_;
  for (int64_t cy = y0 + e; cy <= y1 - e; ++cy) {
    const uint32_t* top = store + (cy - e) * w;
    for (int64_t cx = x0 + e; cx <= x1 - e;) {
      // The window's columns from the right: the first that fails is the
      // rightmost, and no centre whose window holds it can succeed.
      int64_t fails = -1;
      for (int64_t px = cx + e - 1; px >= cx - e && fails < 0; --px) {
        const uint32_t* p = top + px;
        for (int64_t r = 0; r <= 2 * e; ++r, p += w) {
          if (*p != k) {
            fails = px;
            break;
          }
        }
      }
      if (fails < 0) return true;
      // The next window starts just right of the failed column. With e = 2 and cx = 10 the columns
      // are 8 .. 11; a failure at 9 moves cx to 12, whose window is 10 .. 13.
      cx = fails + e + 1;
    }
  }
  return false;
}

unsigned RstRemoveThinLine::read(void* line) {
  if (!input_ended_) {
    // The whole image is in the store.
    input_ended_ = true;
    // Done once, at the first read; from here on rows come only from the store.
    end_links();
  }
  if (delivered_ >= height_) return 0;
  std::memcpy(line, store_.get() + uint64_t{delivered_} * width_, line_bytes_);
  ++delivered_;
  return line_bytes_;
}

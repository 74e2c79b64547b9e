// Removal of labels from a raw 32-bit label image (one unsigned label per
// pixel, encode type 0), with the caller's rectangle list in its pointer form
// (entry k for label k, entry 0 for the background, RstGetLabelRectInfo):
//
// - RstRemoveArea drops the labels whose area, box width or box height is
//   below a limit, or (second form) the labels whose entries the caller has
//   zeroed, rewriting labels only in the columns of a RstRectangleRange;
// - RstRemoveThinLine drops the labels that hold no solid block of about a
//   given width: thin lines.
//
// Both zero the entries of the removed labels and work through one label
// table, table[old] = new with 0 for removed: without renumbering each
// surviving label keeps its number; with it the survivors become 1, 2, 3 ...
// in the order of their old numbers, their entries move down to match and
// the list is cut after the last (the records cut off are freed). Table and
// list are made while the create finishes, so when it returns the list
// already shows the removals. Entry 0 is the background: label 0 stays 0.
//
// A label at or beyond the list's size at creation cannot come from it: it
// is a bad link, reported once with -3, and ends the image (RstRemoveArea's
// read returns 0, RstRemoveThinLine's create fails) instead of reading past
// the table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"
#include "raster/segment/RstLabelEquivalence.h"
#include "raster/segment/RstLabelRect.h"
#include "raster/segment/RstRectangleRange.h"

class RstRemoveLabel : public RstProcess {
 public:
  void header(RstHeader& header) override { header = header_; }
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  // The modes.
  static constexpr uint32_t kThinLines = 2;
  static constexpr uint32_t kAreaLimits = 3;
  static constexpr uint32_t kZeroedEntries = 4;

  RstRemoveLabel(RstRead* input, std::vector<RstLabelRect*>* rects, uint32_t mode, bool renumber);
  ~RstRemoveLabel() override;

  // The create of both classes: the input rules (32 bits, 1 sample, integer
  // samples, raw lines, colour type unknown, no colour map, a size that can
  // be labelled) refused with -3 and `text`; a null input, a list of fewer
  // than 2 entries or holding a null record, or `arguments_fit` false: -2.
  template <class Node, class... Args>
  static RstRead* make(RstRead* input, std::vector<RstLabelRect*>* rects, bool arguments_fit,
                       const char* text, Args... args);

  // Input header, sizes and the table; -1 "RstRemoveLabel::initiate()".
  bool initiate() override;
  // Fills the table from the list, renumbering when asked.
  void make_table();
  void make_table_renumber();
  // table[label], or false after reporting a label beyond the table (-3
  // with `text`) once.
  bool lookup(uint32_t label, uint32_t& result, const char* text) {
    if (label < n_) {
      result = table_[label];
      return true;
    }
    bad_label(text);
    return false;
  }
  void bad_label(const char* text);

  uint32_t width_ = 0;
  uint32_t line_bytes_ = 0;
  std::unique_ptr<uint32_t[]> table_;
  RstHeader header_;
  uint32_t n_;
  uint32_t mode_;
  bool renumber_;
  uint32_t height_ = 0;
  uint32_t delivered_ = 0;
  std::vector<RstLabelRect*>* rects_;
  bool failed_ = false;  // a bad label was met: the image ends
};

class RstRemoveArea : public RstRemoveLabel {
 public:
  // The smallest area, box width and box height a label keeps.
  struct Limits {
    uint32_t area;
    uint32_t width;
    uint32_t height;
  };

  // Zeroes every entry (entry 0 included) whose area, width x1 - x0 + 1 or
  // height y1 - y0 + 1 is below its limit, then removes the labels of zeroed
  // entries. `range`: where labels are rewritten (copied at initiate), or
  // null for the whole image. Reported with "RstRemoveArea::create()".
  static RstRead* create(RstRead* labels, std::vector<RstLabelRect*>* rects, const Limits& limits,
                         bool renumber, const RstRectangleRange* range);
  // Removes the labels whose entries the caller has zeroed.
  static RstRead* create(RstRead* labels, std::vector<RstLabelRect*>* rects, bool renumber,
                         const RstRectangleRange* range);

  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;

 protected:
  RstRemoveArea(RstRead* input, std::vector<RstLabelRect*>* rects, uint32_t mode, bool renumber,
                const Limits& limits, const RstRectangleRange* range);
  ~RstRemoveArea() override;
  bool initiate() override;

 private:
  friend class RstRemoveLabel;

  Limits limits_;
  const RstRectangleRange* caller_range_;
  std::unique_ptr<RstRectangleRange> range_;
};

class RstRemoveThinLine : public RstRemoveLabel {
 public:
  // Keeps a label (area not 0) when some centre (cx, cy) inside its box,
  // e = width / 2 from each side, has every pixel of rows cy - e .. cy + e
  // and columns cx - e .. cx + e - 1 holding the label; the entries of all
  // other labels (entry 0 included) are zeroed and those labels removed.
  // A box leaves room for a centre only when x0 + e < x1 - e and
  // y0 + e < y1 - e. The whole label image is read while the create
  // finishes; the input is ended at the first read. Null input, fewer than 2
  // entries or a width of 0: -2 "RstRemoveThinLine::create()"; another
  // input: -3.
  static RstRead* create(RstRead* labels, std::vector<RstLabelRect*>* rects, uint32_t width,
                         bool renumber);

  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return rst_skip_stored_rows(delivered_, height_, n); }
  void reset() override { delivered_ = 0; }

 protected:
  RstRemoveThinLine(RstRead* input, std::vector<RstLabelRect*>* rects, uint32_t mode, bool renumber,
                    uint32_t half_width);
  ~RstRemoveThinLine() override;
  bool initiate() override;

 private:
  friend class RstRemoveLabel;

  // Reads the image into the store and marks the labels that are not thin
  // lines in the check list.
  bool make_check();
  // Whether label k has a solid block inside `rect`.
  bool has_block(uint32_t k, const RstLabelRect& rect) const;

  uint32_t e_;
  std::unique_ptr<uint32_t[]> store_;  // width x height labels
  std::unique_ptr<uint8_t[]> check_;   // one per entry: 1 keeps the label
  bool input_ended_ = false;
};

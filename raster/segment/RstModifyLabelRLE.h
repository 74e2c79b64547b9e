// Label removal and extraction on run-length label lines (encode type 16,
// 32-bit labels): each run's label goes through one table, table[old] = new,
// and the runs of removed labels (new label 0) are left out. Runs that end up
// next to each other with one label are not merged.
//
// - RstRemoveLabelRLE drops the labels whose entries of the caller's
//   rectangle list (records by value, entry k for label k) are zeroed;
// - RstExtractLabelRLE keeps only the listed labels.
//
// Without renumbering surviving labels keep their numbers; with it they
// become 1, 2, 3 ... (RstRemoveLabelRLE: in the order of their old numbers,
// the list's entries moving down to match and the list cut after the last;
// RstExtractLabelRLE: in the order of the list). The table is made while the
// create finishes.
//
// Input runs are read checked (RstRLELineN::next_checked): runs that end
// before they start or start past the width are left out, a run reaching
// past the width is cut at it, overlaps are cut. A label above the highest
// label handled is a bad link: the read reports -3 once and returns 0, and
// every later read returns 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/codec/RstRLELineN.h"
#include "raster/core/RstProcess.h"
#include "raster/segment/RstLabelRect.h"

class RstModifyLabelRLE : public RstProcess {
 public:
  void header(RstHeader& header) override { link()->header(header); }
  // Returns (runs written + 1) x 12 bytes; a line of only the terminator
  // gives 12.
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstModifyLabelRLE(RstRead* input, uint32_t count, bool renumber);
  ~RstModifyLabelRLE() override;

  // The input rules of both classes (32 bits, 1 sample, integer samples,
  // encode type 16, colour type unknown, no colour map, a size that can be
  // labelled, a line size of 12 bytes or more): -3 with `text` otherwise. A
  // null input or `arguments_fit` false: -2.
  template <class Node, class... Args>
  static RstRead* make(RstRead* input, bool arguments_fit, const char* text, Args&&... args);

  // The line buffers and the table of count + 1 entries (-1
  // "RstModifyLabelRLE::initiate()"), then the table itself.
  bool initiate() override;
  virtual bool make_table() = 0;
  virtual bool make_table_renumber() = 0;

  uint32_t line_bytes_ = 0;
  std::unique_ptr<uint32_t[]> table_;
  uint32_t count_;
  bool renumber_;

 private:
  uint32_t width_ = 0;
  std::unique_ptr<RstRLERunN[]> line_;  // the input line as read
  RstRLELineN runs_;                    // its runs, checked
  bool failed_ = false;
};

class RstRemoveLabelRLE : public RstModifyLabelRLE {
 public:
  // count = entries - 1. Null input or list, fewer than 2 entries: -2
  // "RstRemoveLabelRLE::create()"; another input: -3.
  static RstRead* create(RstRead* labels, std::vector<RstLabelRect>* rects, bool renumber);

 protected:
  RstRemoveLabelRLE(RstRead* input, std::vector<RstLabelRect>* rects, bool renumber);
  ~RstRemoveLabelRLE() override;
  bool make_table() override;
  bool make_table_renumber() override;

 private:
  friend class RstModifyLabelRLE;
  std::vector<RstLabelRect>* rects_;
};

class RstExtractLabelRLE : public RstModifyLabelRLE {
 public:
  // `keep`: the labels to keep, each from 1 to `count` (copied). Null input,
  // an empty list, a count of 0 or beyond the image's pixels, or a listed
  // label of 0 or above the count: -2 "RstExtractLabelRLE::create()";
  // another input: -3.
  static RstRead* create(RstRead* labels, const std::vector<uint32_t>& keep, uint32_t count,
                         bool renumber);

 protected:
  RstExtractLabelRLE(RstRead* input, std::vector<uint32_t> keep, uint32_t count, bool renumber);
  ~RstExtractLabelRLE() override;
  bool make_table() override;
  bool make_table_renumber() override;

 private:
  friend class RstModifyLabelRLE;
  std::vector<uint32_t> keep_;
};

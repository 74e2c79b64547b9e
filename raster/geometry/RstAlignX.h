// Sets images side by side, left to right: each output line is the lines of
// the inputs one after the other, pulled from each input line by line. Three
// kinds by line form: packed 1-bit lines at any bit offset (RstAlignX1bits),
// 8-bit samples (RstAlignX8bits) and 1-bit run-length lines (RstAlignXRLE:
// runs moved right by the width joined so far, runs that touch across a seam
// merged).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstCompose.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstHeader.h"

class RstAlignX : public RstCompose {
 public:
  // Guard form over every listed node. An empty list or a null entry: -2. A
  // single node is returned as it is. The inputs must share height and format
  // (colour maps as in rst_join_matches): raw lines, or 1-bit 1-sample
  // run-length lines, with a total width whose line fits a link, else -3.
  // Then by bits per sample: 1 RstAlignX1bits::create, 8
  // RstAlignX8bits::create, any other -50.
  static RstRead* create(const std::vector<RstRead*>& list);

  // The first input's header, of the total width.
  void header(RstHeader& header) override;
  // Every input skips what the one before it passed.
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  struct Part {
    uint32_t width;       // pixels
    uint32_t line_bytes;  // the input's line size
    uint32_t bytes;       // bytes its pixels take in a packed line
  };

  // Links the inputs; the line size is that of a raw line of the total width.
  RstAlignX(const std::vector<RstRead*>& list, uint32_t total_width, unsigned line_bytes);
  ~RstAlignX() override = default;
  // Takes the inputs' widths and line sizes and allocates a scratch line of
  // the largest of them; -1 with `text` when it cannot.
  bool take_parts(const char* text);

  // The common checks of every create over a list of two or more: no null
  // entry (-2), equal heights and formats and a joined line that fits (-3).
  // The total width in `width`.
  static bool list_ok(const std::vector<RstRead*>& list, const char* text, uint64_t& width);
  // A kind's node over a checked list, through the guard's end step.
  template <class Node>
  static RstRead* make_join(const std::vector<RstRead*>& list, uint64_t width,
                            RstCreateGuard& guard);

  uint32_t total_width_;
  unsigned line_bytes_;
  std::vector<Part> parts_;
  std::unique_ptr<int32_t[]> scratch_;  // int32 for run lists; bytes otherwise
};

// Raw 1-bit lines: an input starting inside a byte goes through the scratch
// line and is shifted into place; the bits past each input's width never
// reach the output.
class RstAlignX1bits : public RstAlignX {
 public:
  // The list checks with "RstAlignX1bits::create()"; not 1 bit and 1 sample:
  // -3; run-length lines go to RstAlignXRLE::create; other coded lines: -2.
  static RstRead* create(const std::vector<RstRead*>& list);
  // Returns 0 when an input gives no line or one of another size; the output
  // line is then incomplete.
  unsigned read(void* line) override;

 protected:
  using RstAlignX::RstAlignX;
  bool initiate() override { return take_parts("RstAlignX1bits::initiate()"); }
};

// Raw 8-bit samples, any number per pixel: each input reads straight into
// the output line.
class RstAlignX8bits : public RstAlignX {
 public:
  // The list checks with "RstAlignX8bits::create()"; not 8 bits: -3.
  static RstRead* create(const std::vector<RstRead*>& list);
  unsigned read(void* line) override;

 protected:
  using RstAlignX::RstAlignX;
  bool initiate() override { return take_parts("RstAlignX8bits::initiate()"); }
};

// 1-bit run-length lines: each input's runs, read through the checked
// reader, are appended with RstRLELineEx::append.
class RstAlignXRLE : public RstAlignX {
 public:
  // The list checks with "RstAlignXRLE::create()"; not 1 bit, 1 sample,
  // run-length lines: -3.
  static RstRead* create(const std::vector<RstRead*>& list);
  unsigned read(void* line) override;

 protected:
  using RstAlignX::RstAlignX;
  bool initiate() override { return take_parts("RstAlignXRLE::initiate()"); }
};

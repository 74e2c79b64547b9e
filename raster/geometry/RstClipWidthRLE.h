// Column clips of run-length lines: `RstClipWidthRLE` for 1-bit run-length
// lines (encode type 15) and `RstClipWidthRLEN<T>` for N-bit run-length lines
// (encode type 16) with values of type T (uint8_t, uint16_t or uint32_t). They
// keep pixels x to x + w - 1 of every line by cutting runs and moving them
// left by x, in one pass that stops at the first run beyond the window, and
// hold one input line. Input lists are read through the checked readers, so a
// malformed list is mended (warning 4, once per node) and never makes the
// clip write outside its line.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

class RstClipWidthRLECommon : public RstProcess {
 public:
  void header(RstHeader& header) override;
  unsigned skip(unsigned n) override { return n == 0 ? 0 : link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return out_bytes_; }

 protected:
  RstClipWidthRLECommon(RstRead* input, uint32_t x, uint32_t w);
  ~RstClipWidthRLECommon() override = default;
  // Limits the window to the line, allocates the input line buffer (-1
  // "RstClipWidthRLECommon::initiate()") and stores the output line bytes.
  bool initiate() override;
  // The output line size for the current window.
  virtual uint64_t compute_line_bytes() const = 0;
  enum class Warning { kMended, kDropped };
  // Reports `what` as warning 4, the first time of its kind only.
  void warn_once(Warning kind, const char* what);

  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t in_bytes_ = 0;
  uint32_t in_width_ = 0;
  uint32_t x0_;
  uint32_t x1_;
  uint32_t out_bytes_ = 0;

 private:
  unsigned warned_ = 0;  // a bit per kind of warning given
};

class RstClipWidthRLE : public RstClipWidthRLECommon {
 public:
  // A null node or w of 0: -2 "RstClipWidthRLE::create()". x of 0 with w of
  // at least the width returns the node itself. Under a guard: x at or beyond
  // the width: -2; an input other than 1 bit x 1 sample run-length lines: -3.
  static RstRead* create(RstRead* node, uint32_t x, uint32_t w);
  unsigned read(void* line) override;

 protected:
  RstClipWidthRLE(RstRead* input, uint32_t x, uint32_t w) : RstClipWidthRLECommon(input, x, w) {}
  ~RstClipWidthRLE() override = default;
  uint64_t compute_line_bytes() const override;
};

template <class T>
class RstClipWidthRLEN : public RstClipWidthRLECommon {
 public:
  // As RstClipWidthRLE::create with the text "RstClipWidthRLEN::create()";
  // -3 unless the input is N-bit run-length lines of one sample.
  static RstRead* create(RstRead* node, uint32_t x, uint32_t w);
  unsigned read(void* line) override;

 protected:
  RstClipWidthRLEN(RstRead* input, uint32_t x, uint32_t w) : RstClipWidthRLECommon(input, x, w) {}
  ~RstClipWidthRLEN() override = default;
  uint64_t compute_line_bytes() const override;
};

extern template class RstClipWidthRLEN<uint8_t>;
extern template class RstClipWidthRLEN<uint16_t>;
extern template class RstClipWidthRLEN<uint32_t>;

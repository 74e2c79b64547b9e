// Projection width scalers of 8-bit raw lines of 1, 3 or 4 samples: target
// pixel j covers the source span from j x step to (j + 1) x step, step =
// W x 4096 / |w| truncated, and each sample is the area-weighted mean of the
// source pixels under that span, rounded half up. A negative width mirrors:
// the spans then run from the right edge leftwards. The enlarging classes
// (PPE) copy or blend two neighbours by a table built once; the reducing
// classes (PPR) sum a first partial, whole and a last partial pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/geometry/RstScaleMean.h"
#include "raster/geometry/RstScaleWidth.h"

class RstScaleWidthPP : public RstScaleWidth {
 public:
  // Null input or width 0: -2 "RstScaleWidthPP::create()". A source width
  // below |width|: RstScaleWidthPPE::create; else a negative width or one
  // that does not divide the source width: RstScaleWidthPPR::create; else
  // RstScaleWidthIAR::create with the factor W / width (the input itself for
  // the source width).
  static RstRead* create(RstRead* input, int width);

 protected:
  RstScaleWidthPP(RstRead* input, int32_t width);
  ~RstScaleWidthPP() override = default;
  // Allocates the line buffer; -1 `text` when it cannot be had.
  bool allocate_line(const char* text);
  // Reads the next input line into the line buffer; false unless whole.
  bool read_input() { return link()->read(line_.get()) == input_line_bytes_; }

  int32_t width_;      // as requested, negative for a mirrored line
  int32_t step_;       // W x 4096 / width_, truncated toward zero
  RstScaleMean mean_;  // divides by |step_|
  std::unique_ptr<uint8_t[]> line_;
};

class RstScaleWidthPPE : public RstScaleWidthPP {
 public:
  // Null input or width 0: -2 "RstScaleWidthPPE::create()"; |width| below
  // the source width: -2; raw 8-bit lines without a colour map of 1, 3 or 4
  // samples go to RstScaleWidthPPE8, PPE24 or PPE32; any other form: -3.
  static RstRead* create(RstRead* input, int width);

 protected:
  RstScaleWidthPPE(RstRead* input, int32_t width, uint32_t pixel_bytes);
  ~RstScaleWidthPPE() override = default;
  // Allocates the line buffer and the tap table and fills the table; -1
  // "RstScaleWidthPPE::initiate()" when they cannot be had.
  bool initiate() override;
  // One line of pixels of N bytes.
  template <uint32_t N>
  unsigned enlarge(void* line);

 private:
  // Per target pixel: the byte offset of the first source pixel under its
  // span, and that pixel's share of the span in 1/4096 source pixel (|step|
  // when the span lies in one source pixel, which is then copied).
  struct Tap {
    uint32_t offset;
    uint32_t share;
  };
  std::unique_ptr<Tap[]> taps_;
  uint32_t pixel_bytes_;
};

// The per-depth creates, PPE and PPR alike, in this order: null input or
// width 0: -2 with the class's own text ("RstScaleWidthPPE8::create()" ...);
// the source width: the input; |width| below the source width (PPE) or
// above it (PPR): -2; bits other than 8, another number of samples, a colour
// map (PPE8 and PPR8 only) or coded lines: -3; a source or target width of
// 524,288 or more, an enlargement beyond 4096:1 or a reduction beyond about
// 2056:1: -2; then the new node.
class RstScaleWidthPPE8 : public RstScaleWidthPPE {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return enlarge<1>(line); }

 protected:
  RstScaleWidthPPE8(RstRead* input, int32_t width) : RstScaleWidthPPE(input, width, 1) {}
};

class RstScaleWidthPPE24 : public RstScaleWidthPPE {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return enlarge<3>(line); }

 protected:
  RstScaleWidthPPE24(RstRead* input, int32_t width) : RstScaleWidthPPE(input, width, 3) {}
};

class RstScaleWidthPPE32 : public RstScaleWidthPPE {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return enlarge<4>(line); }

 protected:
  RstScaleWidthPPE32(RstRead* input, int32_t width) : RstScaleWidthPPE(input, width, 4) {}
};

class RstScaleWidthPPR : public RstScaleWidthPP {
 public:
  // As RstScaleWidthPPE::create with "RstScaleWidthPPR::create()", a source
  // width below |width| being the -2 case, and PPR8, PPR24 or PPR32.
  static RstRead* create(RstRead* input, int width);

  // Two entries per target pixel of a reduction from `source_width` to
  // `width` (negative: mirrored): the share of the first source pixel under
  // the pixel's span (4096 when the span starts on a boundary) and the share
  // of the last one (0 when it ends on a boundary), in 1/4096 source pixel.
  // False after -1 "RstScaleWidthPPR::make_table()" when the table cannot be
  // sized, or -2 with the same text for sizes the scaler does not take.
  static bool make_table(int source_width, int width, std::vector<int32_t>& table);

 protected:
  using RstScaleWidthPP::RstScaleWidthPP;
  ~RstScaleWidthPPR() override = default;
  // Allocates the line buffer (-1 "RstScaleWidthPPR::initiate()") and builds
  // the table.
  bool initiate() override;
  // One line of pixels of N bytes.
  template <uint32_t N>
  unsigned reduce(void* line);

 private:
  std::vector<int32_t> shares_;
};

class RstScaleWidthPPR8 : public RstScaleWidthPPR {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return reduce<1>(line); }

 protected:
  using RstScaleWidthPPR::RstScaleWidthPPR;
};

class RstScaleWidthPPR24 : public RstScaleWidthPPR {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return reduce<3>(line); }

 protected:
  using RstScaleWidthPPR::RstScaleWidthPPR;
};

class RstScaleWidthPPR32 : public RstScaleWidthPPR {
 public:
  static RstRead* create(RstRead* input, int width);
  unsigned read(void* line) override { return reduce<4>(line); }

 protected:
  using RstScaleWidthPPR::RstScaleWidthPPR;
};

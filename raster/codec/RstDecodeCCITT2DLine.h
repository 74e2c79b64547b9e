// Two-dimensional line decoding of ITU-T T.4 section 4.2 and T.6: each line
// is coded against the line above it (the reference line) with pass,
// horizontal and vertical mode codes.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstBitsGettableCodeBuffer.h"
#include "raster/codec/RstCCITTDecodeTypes.h"
#include "raster/codec/RstHuffmanCodeReader.h"

// A small history predictor of the choices a two-dimensional line makes
// (whether a step passes a run of the reference line), as the processor's
// branch predictor makes them: the last eight choices select a two-bit
// counter that foretells the next. The line decoder feeds it now and then
// and takes the loop with branches only where it foresees most choices.
struct RstCCITTBranchProbe {
  // Choices to see before the decoder decides, and lines to probe at most
  // for them.
  static constexpr uint32_t kEnough = 256;
  static constexpr uint32_t kMostLines = 4;

  void record(bool passed) {
    uint8_t& counter = counters[history];
    misses += (counter >= 2) != passed;
    if (passed) {
      counter += counter < 3;
    } else {
      counter -= counter > 0;
    }
    history = static_cast<uint8_t>(history << 1 | (passed ? 1 : 0));
    ++steps;
  }

  uint32_t steps = 0;
  uint32_t misses = 0;
  uint32_t lines = 0;
  uint8_t history = 0;
  uint8_t counters[256] = {};
};

class RstDecodeCCITT2DLine {
 public:
  // Widths up to kMaxWidth; larger ones are refused by the decoders' create.
  static constexpr uint32_t kMaxWidth = 1u << 29;

  explicit RstDecodeCCITT2DLine(uint32_t width);

  // Allocates the reference line (all white); false when it cannot be had.
  bool init();

  // An all-white reference line, as at the top of the image.
  void clear_reference();

  // The line just decoded becomes the reference: a terminated run list as
  // decode_line wrote it.
  void set_reference(const int32_t* runs, uint32_t bytes);

  // Decodes one line against the reference line into `out`. On a fault the
  // runs before it stay; pixel is the position reached (-1 at the first code).
  RstCCITTLineResult decode_line(RstBitsGettableCodeBuffer& in, RstRunListWriter& out);

  // The failing code of the last fault, for the EOL search.
  int32_t last_code() const { return last_code_; }
  int32_t last_length() const { return last_length_; }
  bool last_eol() const { return last_eol_; }

 private:
  // A mode code read one by one, with both runs when it is horizontal; for
  // what the step tables do not hold. `failed` is the reader that failed on
  // a run (its value in r2), else null.
  struct SlowStep {
    int32_t mode;
    int32_t r1;
    int32_t r2;
    const RstHuffmanCodeReader* failed;
  };
  template <bool kBlack>
  SlowStep read_step(RstBitsGettableCodeBuffer& in);

  RstCCITTLineResult fail(const RstHuffmanCodeReader& reader, int32_t value, int64_t a0);
  // A run or position beyond the line.
  RstCCITTLineResult bad_position(int64_t a0);

  uint32_t width_;
  int32_t last_code_ = 0;
  int32_t last_length_ = 0;
  bool last_eol_ = false;
  RstHuffmanCodeReader mode_;
  RstHuffmanCodeReader black_;
  RstHuffmanCodeReader white_;
  // The reference line as the run list gives it, {first, last} per run (a
  // change to black at first, to white at last + 1), then kSentinelPairs
  // pairs {width, width - 1}, the changing elements at the line end: enough
  // for a stretch of pass codes to be resolved by index. Kept as the list
  // comes, so that taking a decoded line as the reference is one copy.
  static constexpr size_t kSentinelPairs = 18;
  std::unique_ptr<int32_t[]> reference_;
  void set_sentinels(int32_t* p) const;
  // Lines between probes, the lines left until the next, and the choice
  // the last probe made.
  static constexpr uint32_t kProbeEvery = 64;
  uint32_t probe_lines_ = 0;
  bool branches_ = false;
  RstCCITTBranchProbe probe_;
};

// Chroma up-sampling of TIFF YCbCr data units into full pixels of three
// samples (Y, Cb, Cr); chroma is repeated, not interpolated. The input's lines
// are read one after another through a code buffer as one byte stream of data
// units (TIFF 6.0 order, one byte per sample):
//   4:2:2  Y0 Y1 Cb Cr            two pixels side by side
//   4:1:1  Y0 Y1 Y2 Y3 Cb Cr      four pixels side by side
//   4:2:0  Y00 Y01 Y10 Y11 Cb Cr  a 2 x 2 block, upper row first
// Samples of a unit beyond the width are dropped. Data missing at the end of
// the input reads as 0xFF bytes, as callers expect, and is reported once as
// warning 3. The header is the input's (8 bits, 3 samples). After the
// header's height (when it is known) a read answers 0, so that a consumer that
// reads to the end stops there.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstCodeBuffer.h"
#include "raster/codec/RstLinkCodeSource.h"
#include "raster/core/RstProcess.h"

class RstUpsampleChroma : public RstProcess {
 public:
  // Sampling codes, those of the JPEG coding option.
  static constexpr std::uint32_t kNone = 0x11101110;  // chroma not subsampled
  static constexpr std::uint32_t k422 = 0x12201110;   // halved horizontally (2, 1)
  static constexpr std::uint32_t k420 = 0x12201220;   // halved both ways (2, 2)
  static constexpr std::uint32_t k411 = 0x14401110;   // quartered horizontally (4, 1)

  // Null input: -2 "RstUpsampleChroma::create()"; an input that is not 8-bit,
  // 3-sample raw lines without a colour map: -3; a code not above: -2. kNone
  // gives the input itself.
  static RstRead* create(RstRead* input, std::uint32_t code);

  void header(RstHeader& header) override { link()->header(header); }
  // Starts again from the input's first line.
  void reset() override;
  unsigned line_bytes() override { return out_line_bytes_; }

 protected:
  // `unit_pixels` pixels side by side per data unit; `unit_rows` rows.
  RstUpsampleChroma(RstRead* input, unsigned unit_pixels, unsigned unit_rows,
                    const char* read_text);
  ~RstUpsampleChroma() override;
  bool initiate() override;

  // The create of a variant: checks the input and reports with `text`.
  template <class Variant>
  static RstRead* create_variant(RstRead* input, const char* text);

  // True (and counts the line) while lines of the image remain.
  bool next_line();
  // Takes the next row of data units from the input into units(), the bytes
  // the input no longer has as 0xFF (reported once as warning 3).
  void next_unit_row();
  const std::uint8_t* units() const { return units_.get(); }
  std::uint32_t width() const { return width_; }

  unsigned out_line_bytes_ = 0;
  int pair_ = 0;  // 4:2:0: 1 while the lower line of a row is pending

 private:
  const unsigned unit_pixels_;
  const unsigned unit_rows_;
  const char* const read_text_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t lines_read_ = 0;
  unsigned unit_row_bytes_ = 0;
  bool warned_ = false;
  RstLinkCodeSource source_;
  RstCodeBuffer code_;
  std::unique_ptr<std::uint8_t[]> units_;
};

class RstUpsampleChroma422 : public RstUpsampleChroma {
 public:
  static RstRead* create(RstRead* input);
  unsigned read(void* line) override;

 protected:
  friend class RstUpsampleChroma;
  explicit RstUpsampleChroma422(RstRead* input);
  ~RstUpsampleChroma422() override = default;
};

class RstUpsampleChroma411 : public RstUpsampleChroma {
 public:
  static RstRead* create(RstRead* input);
  unsigned read(void* line) override;

 protected:
  friend class RstUpsampleChroma;
  explicit RstUpsampleChroma411(RstRead* input);
  ~RstUpsampleChroma411() override = default;
};

// Lines come in pairs: one row of data units makes an upper and a lower line;
// the lower one waits in a buffer for the next read.
class RstUpsampleChroma420 : public RstUpsampleChroma {
 public:
  static RstRead* create(RstRead* input);
  unsigned read(void* line) override;

 protected:
  friend class RstUpsampleChroma;
  explicit RstUpsampleChroma420(RstRead* input);
  ~RstUpsampleChroma420() override = default;
  bool initiate() override;

 private:
  std::unique_ptr<std::uint8_t[]> lower_;
};

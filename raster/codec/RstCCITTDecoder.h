// The CCITT bilevel decoder without its node: MH (T.4 one-dimensional), MR
// (T.4 two-dimensional) or MMR (T.6) code in, one run list per line out.
//
// Decoding is lenient: a damaged line is delivered with the runs decoded
// before the damage and a warning, the T.4 schemes find their footing again
// at the next EOL, an end marker met early makes the remaining lines white,
// and coded data that ends early gives white lines, each with its warning.
// The image always keeps its height. Warnings are collected per line for the
// node to report; the engine itself reports nothing.
#pragma once

#include <cstdint>

#include "raster/codec/RstBitsGettableCodeBuffer.h"
#include "raster/codec/RstDecodeCCITT1DLine.h"
#include "raster/codec/RstDecodeCCITT2DLine.h"

struct RstCCITTDecodeReport {
  int code;
  char text[256];
};

class RstCCITTDecoder {
 public:
  enum class Scheme { kMH, kMR, kMMR };

  // The option flags a decoder reads. MH: all three; MR: end marker and EOL
  // (MR lines always start with an EOL; the flag governs the search after a
  // damaged line); MMR: end marker and byte alignment.
  struct Flags {
    bool end_marker = true;
    bool eol = true;
    bool byte_align = false;
  };

  static constexpr uint32_t kMaxWidth = RstDecodeCCITT2DLine::kMaxWidth;

  // `width` at most kMaxWidth.
  RstCCITTDecoder(Scheme scheme, Flags flags, uint32_t width, uint32_t height);

  // Allocates the code block and the reference line; false when memory runs out.
  bool init(RstCodeSource* source, unsigned block_bytes);

  // Bytes of the run-list buffer decode() needs: ((width + 1) / 2 + 1) x 8.
  uint32_t line_capacity() const { return line_capacity_; }

  // Decodes the next line into `runs` and returns the bytes of its run list,
  // or 0 after the last line. The warnings of the line are in report().
  uint32_t decode(int32_t* runs);

  int report_count() const { return report_count_; }
  const RstCCITTDecodeReport& report(int i) const { return reports_[i]; }

  // Back to the first line with a white reference line; the caller resets
  // the source in the same step.
  void reset();

  uint32_t lines_read() const { return lines_read_; }
  int status() const { return status_; }

 private:
  uint32_t decode_mh(RstRunListWriter& out, const int32_t* runs);
  uint32_t decode_mr(RstRunListWriter& out, const int32_t* runs);
  uint32_t decode_mmr(RstRunListWriter& out, const int32_t* runs);

  // Reads the EOL before a T.4 line. False when the data has ended: the
  // line is then reported and comes out empty.
  bool expect_eol(RstDecodeCCITT1DLine& line, const char* prefix);

  // After a fault of a T.4 line: search the next EOL. False when none was
  // found (reported here).
  bool resynchronise(RstDecodeCCITT1DLine& line, const char* prefix);

  // The warning of the current status and pixel, as the line's report.
  void report_decode_error(const char* prefix);
  void add_report(int code, const char* text);

  Scheme scheme_;
  Flags flags_;
  uint32_t height_;
  uint32_t line_capacity_;
  uint32_t lines_read_ = 0;
  int status_ = 1;
  int32_t pixel_ = 0;
  RstBitsGettableCodeBuffer in_;
  RstDecodeCCITT1DLineMH mh_line_;
  RstDecodeCCITT1DLineMR mr_line_;
  RstDecodeCCITT2DLine two_d_line_;
  int report_count_ = 0;
  RstCCITTDecodeReport reports_[3];
};

// Vertical mirrors: the lines of an image in reverse order (top becomes
// bottom). `RstMirrorY` holds raw lines, `RstMirrorYRLE` 1-bit run-length
// lines; both read the whole input in initiate, into buffers sized in checked
// 64-bit arithmetic, and then serve lines from memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

class RstMirrorY : public RstProcess {
 public:
  // -2 "RstMirrorY::create()" for a null node; raw lines give a RstMirrorY,
  // 1 bit x 1 sample run-length lines RstMirrorYRLE::create; anything else
  // -3 with the same text.
  static RstRead* create(RstRead* node);

  void header(RstHeader& header) override { header = header_; }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override { counter_ = 0; }
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  explicit RstMirrorY(RstRead* input);
  ~RstMirrorY() override;
  // Reads every line, the first into the last row. -1 "RstMirrorY::initiate()"
  // when the buffer cannot be had, -3 when a line comes back short.
  bool initiate() override;

 private:
  RstHeader header_;
  uint32_t line_bytes_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t counter_ = 0;
};

class RstMirrorYRLE : public RstProcess {
 public:
  // -2 "RstMirrorYRLE::create()" for a null node; -3 with the same text
  // unless 1 bit x 1 sample run-length lines.
  static RstRead* create(RstRead* node);

  void header(RstHeader& header) override { header = header_; }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override { counter_ = 0; }
  // Sized from the width: ((w + 1) / 2) x 8 + 8 bytes.
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  explicit RstMirrorYRLE(RstRead* input);
  ~RstMirrorYRLE() override;
  // Reads every line through the checked run-list reader and keeps its runs,
  // packed one line after the other. -1 "RstMirrorYRLE::initiate()" when the
  // storage cannot be had, -3 when the input ends early.
  bool initiate() override;

 private:
  RstHeader header_;
  uint32_t line_bytes_ = 0;
  std::vector<int32_t> runs_;     // every line's runs, without terminators
  std::vector<uint64_t> starts_;  // line i's runs are runs_[starts_[i] .. starts_[i + 1])
  uint32_t counter_ = 0;
};

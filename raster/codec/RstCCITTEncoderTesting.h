// Test helpers for the CCITT line coders: line coders fed from run lists in
// memory, and packed 1-bit images turned into run lists.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/codec/RstBitRunScanner.h"
#include "raster/codec/RstEncodeMHLine.h"
#include "raster/codec/RstEncodeMMRLine.h"
#include "raster/codec/RstEncodeMRLine.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestSource.h"

namespace rst_testing {

using RunLists = std::vector<std::vector<int32_t>>;

// The header of a 1-bit image, reversed grey (1 = black) unless told.
inline RstHeader bilevel(uint32_t width, uint32_t height, int32_t encode = RstEncodeType::kRaw,
                         const RstColorType* type = RstColorType::gray_reverse()) {
  return RstHeader(width, height, 1, 1, encode, type);
}

// A test source delivering `lines` under `header`.
inline RstTestSource* source(const RstHeader& header, std::vector<std::vector<uint8_t>> lines,
                             RstTestLog* log = nullptr) {
  RstTestSource::Config c;
  c.header = header;
  c.lines = std::move(lines);
  c.log = log;
  return RstTestSource::create(std::move(c));
}

// Run lists of a packed image of `width` x rows.
inline RunLists scan_image(const std::vector<std::vector<uint8_t>>& rows, uint32_t width) {
  RstBitRunScanner scanner(width);
  RunLists out;
  for (const auto& row : rows) {
    std::vector<int32_t> runs(scanner.max_bytes() / 4);
    runs.resize(scanner.scan(row.data(), runs.data()) / 4);
    out.push_back(runs);
  }
  return out;
}

template <class Coder>
class Fed : public Coder {
 public:
  template <class Option>
  Fed(uint32_t width, const RunLists& lines, const Option& option, uint64_t fetch_bytes = 0)
      : Coder(width, static_cast<uint32_t>(lines.size()), option, fetch_bytes), lines_(lines) {}
  // Delivers only the first `n` lines, then ends.
  void deliver_only(size_t n) { limit_ = n; }
  unsigned fetch_line(void* runs) override {
    if (next_ >= lines_.size() || next_ >= limit_) return 0;
    const std::vector<int32_t>& l = lines_[next_++];
    std::memcpy(runs, l.data(), l.size() * 4);
    return static_cast<unsigned>(l.size() * 4);
  }
  void reset() override {
    Coder::reset();
    next_ = 0;
  }

 private:
  RunLists lines_;
  size_t next_ = 0;
  size_t limit_ = SIZE_MAX;
};

// Codes every line and returns the whole code; `chunks` gets each line's
// byte count.
template <class Coder>
std::vector<uint8_t> code_all(Coder& c, std::vector<unsigned>* chunks = nullptr) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buf(c.capacity());
  while (c.lines_coded() < c.height()) {
    const unsigned n = c.encode_line(buf.data());
    if (c.fault() != RstEncodeRLEToCCITTBW::Fault::kNone) break;
    if (chunks) chunks->push_back(n);
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  return out;
}

}  // namespace rst_testing

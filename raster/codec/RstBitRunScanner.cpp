#include "raster/codec/RstBitRunScanner.h"

#include <cstring>

#include "raster/codec/RstRLELine.h"

namespace {

inline uint64_t load_be64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

}  // namespace

RstBitRunScanner::RstBitRunScanner(uint32_t width)
    : width_(width),
      bytes_(static_cast<uint32_t>((uint64_t{width} + 7) / 8)),
      full_words_(width / 64) {}

uint64_t RstBitRunScanner::max_bytes() const { return rle_line_bytes(width_); }

unsigned RstBitRunScanner::scan(const unsigned char* line, void* runs) const {
  int32_t* out = static_cast<int32_t*>(runs);
  int32_t* const begin = out;
  bool open = false;  // a run is open: the colour at the scan position is set
  int32_t start = 0;

  // Emits every change of colour inside one 64-bit word whose first pixel
  // is `base`. `flip` holds the bits that differ from the colour at the
  // word's start; its leading zeros give the distance to the next change.
  auto word = [&](uint64_t w, int32_t base) {
    uint64_t flip = open ? ~w : w;
    while (flip != 0) {
      const int z = __builtin_clzll(flip);
      const int32_t pos = base + z;
      if (open) {
        out[0] = start;
        out[1] = pos - 1;
        out += 2;
      } else {
        start = pos;
      }
      open = !open;
      // Beyond the change the differing bits are the complement; keep those
      // from the change onwards.
      flip = ~flip & (~uint64_t{0} >> z);
    }
  };

  for (uint32_t i = 0; i < full_words_; ++i)
    word(load_be64(line + 8 * i), static_cast<int32_t>(64 * i));

  const uint32_t tail_pixels = width_ - 64 * full_words_;
  if (tail_pixels > 0) {
    unsigned char scratch[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(scratch, line + 8 * full_words_, bytes_ - 8 * full_words_);
    // Pixels beyond the width read as clear, which also ends a run that
    // reaches the last pixel.
    const uint64_t mask = ~uint64_t{0} << (64 - tail_pixels);
    word(load_be64(scratch) & mask, static_cast<int32_t>(64 * full_words_));
  }
  if (open) {
    out[0] = start;
    out[1] = static_cast<int32_t>(width_) - 1;
    out += 2;
  }
  out[0] = kRLEEnd;
  out[1] = kRLEEnd;
  out += 2;
  return static_cast<unsigned>((out - begin) * 4);
}

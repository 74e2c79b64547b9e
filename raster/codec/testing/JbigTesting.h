// Test helpers for the JBIG core: a page of packed 1-bit rows, encoding it
// into a byte vector and decoding a byte vector back, with every parameter
// the BIH carries.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "raster/codec/JbigContext.h"

namespace jbig_testing {

using Rows = std::vector<std::vector<uint8_t>>;

struct Params {
  uint32_t l0 = 128;
  uint8_t options = 0;
  uint8_t order = 0;
  uint32_t mx = 0;
  int32_t profile = 0;
  uint32_t planes = 1;
  bool header = true;
};

struct ByteVector {
  std::vector<uint8_t> bytes;
  size_t at = 0;
  size_t reads = 0;  // calls of the source, failed ones included
};

inline void put_byte(JbigContext*, uint8_t b, void* user) {
  static_cast<ByteVector*>(user)->bytes.push_back(b);
}

inline uint8_t get_byte(JbigContext* c, void* user) {
  auto* in = static_cast<ByteVector*>(user);
  ++in->reads;
  if (in->at >= in->bytes.size()) {
    rstJbigSetStatus(c, kJbigIoFailed);
    return 0;
  }
  return in->bytes[in->at++];
}

inline std::unique_ptr<JbigContext> new_context() {
  return std::make_unique<JbigContext>();  // value-initialised: zero-filled
}

// Random rows with about `percent` black pixels; every third row repeats the
// one above so typical prediction has lines to skip.
inline Rows random_rows(uint32_t width, uint32_t height, int percent, uint32_t seed) {
  std::mt19937 rng(seed);
  Rows rows(height, std::vector<uint8_t>((width + 7) / 8));
  for (uint32_t y = 0; y < height; ++y) {
    if (y % 3 == 2) {
      rows[y] = rows[y - 1];
      continue;
    }
    for (uint32_t x = 0; x < width; ++x) {
      if (static_cast<int>(rng() % 100) < percent) rows[y][x / 8] |= 0x80 >> (x % 8);
    }
  }
  return rows;
}

// Columns of period `period` with a little noise: jbigkit's encoders move
// the AT pixel to the period.
inline Rows periodic_rows(uint32_t width, uint32_t height, uint32_t period) {
  std::mt19937 rng(period);
  Rows rows(height, std::vector<uint8_t>((width + 7) / 8));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const bool black = ((x + y / 3) % period) < period / 2 ? rng() % 97 != 0 : rng() % 97 == 0;
      if (black) rows[y][x / 8] |= 0x80 >> (x % 8);
    }
  }
  return rows;
}

// Encodes `planes` (each YD rows of XD pixels) in the order the core asks
// for; returns the status, the stream in `out`.
inline uint32_t encode(const std::vector<Rows>& planes, uint32_t width, const Params& p,
                       std::vector<uint8_t>& out) {
  auto c = new_context();
  ByteVector sink;
  rstJbigInitEncoder(c.get(), p.profile, 1, 4, sizeof(JbigContext));
  rstJbigSetSize(c.get(), width, static_cast<uint32_t>(planes[0].size()));
  rstJbigSetStripeLines(c.get(), p.l0);
  rstJbigSetPlanes(c.get(), static_cast<uint32_t>(planes.size()));
  rstJbigSetMaxATShift(c.get(), p.mx);
  rstJbigSetOrder(c.get(), p.order);
  rstJbigSetOptions(c.get(), p.options);
  rstJbigSetByteSink(c.get(), put_byte, &sink);
  if (p.header) rstJbigWriteHeader(c.get());
  rstJbigStartEncoder(c.get());
  while (rstJbigGetStatus(c.get()) == 0 && rstJbigGetPlane(c.get()) < planes.size()) {
    rstJbigEncodeLine(c.get(), planes[rstJbigGetPlane(c.get())][rstJbigGetLine(c.get())].data());
  }
  rstJbigFinishEncoder(c.get());
  out = std::move(sink.bytes);
  return rstJbigGetStatus(c.get());
}

inline std::vector<uint8_t> encode(const Rows& rows, uint32_t width, const Params& p) {
  std::vector<uint8_t> out;
  encode(std::vector<Rows>{rows}, width, p, out);
  return out;
}

struct Decoded {
  uint32_t status = 0;
  uint32_t width = 0;
  std::vector<Rows> planes;
};

// Decodes a stream with a BIH; stops at the first non-zero status.
inline Decoded decode(const std::vector<uint8_t>& bytes, int32_t profile = 0) {
  Decoded d;
  auto c = new_context();
  ByteVector source;
  source.bytes = bytes;
  rstJbigInitDecoder(c.get(), profile, 1, 4, sizeof(JbigContext));
  rstJbigSetByteSource(c.get(), get_byte, &source);
  if (rstJbigReadHeader(c.get()) != 0 || rstJbigStartDecoder(c.get()) != 0) {
    d.status = rstJbigGetStatus(c.get());
    return d;
  }
  d.width = rstJbigGetWidth(c.get());
  d.planes.resize(rstJbigGetPlanes(c.get()));
  std::vector<uint8_t> line((d.width + 7) / 8);
  while (rstJbigGetStatus(c.get()) == 0 && rstJbigGetPlane(c.get()) < d.planes.size()) {
    const uint32_t plane = rstJbigGetPlane(c.get());
    if (rstJbigDecodeLine(c.get(), line.data()) != 0) break;
    d.planes[plane].push_back(line);
  }
  rstJbigFinishDecoder(c.get());
  d.status = rstJbigGetStatus(c.get());
  return d;
}

}  // namespace jbig_testing

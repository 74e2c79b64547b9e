// Pieces of bilevel archive files for the reader tests: PBM pages, their
// T.6 (MMR) code as libtiff writes it (`tiffcp -c g4`, one strip), the pixels
// netpbm's tifftopnm reads from that TIFF, EDMICS run-length code, and the
// headers of the EDMICS MMR and RLC files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/tiff/RstReadTIFFHeader.h"

namespace rst_bilevel_test {

using Bytes = std::vector<uint8_t>;

// A PBM page of random rectangles and scattered dots (so that its G4 code
// stays small), pad bits clear; `seed` makes it repeatable.
inline RstTestPnm page(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  auto next = [&] { return static_cast<uint32_t>(rng()); };
  std::vector<RstTestPnm::Row> rows(height, RstTestPnm::Row((width + 7) / 8, 0));
  auto set = [&](uint32_t x, uint32_t y) { rows[y][x / 8] |= uint8_t(0x80 >> (x % 8)); };
  for (int r = 0; r < 12; ++r) {
    const uint32_t x0 = next() % width, y0 = next() % height;
    const uint32_t x1 = std::min(width, x0 + 1 + next() % (width / 3 + 1));
    const uint32_t y1 = std::min(height, y0 + 1 + next() % (height / 3 + 1));
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) set(x, y);
  }
  for (uint32_t i = 0; i < width * height / 50 + 1; ++i) set(next() % width, next() % height);
  return RstTestPnm::pbm(width, rows);
}

// Every byte with its bit order reversed.
inline Bytes bit_reversed(Bytes b) {
  for (uint8_t& v : b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((v >> i) & 1) << (7 - i));
    v = r;
  }
  return b;
}

// The G4 code of `image` in one strip written by libtiff, and the page
// tifftopnm reads back from the same file; nothing when a tool fails.
struct G4Strip {
  Bytes code;
  RstTestPnm decoded;
};
inline std::optional<G4Strip> g4_by_tiffcp(const RstTestPnm& image, const RstTestTempDir& dir) {
  const std::string pbm = dir.path("page.pbm"), raw = dir.path("raw.tif"), g4 = dir.path("g4.tif"),
                    back = dir.path("back.pbm");
  if (!image.save(pbm)) return std::nullopt;
  const std::string cmd =
      "pnmtotiff -none -miniswhite '" + pbm + "' > '" + raw + "' 2>/dev/null && tiffcp -c g4 -r " +
      std::to_string(image.height) + " '" + raw + "' '" + g4 + "' && tiffinfo -D '" + g4 +
      "' >/dev/null 2>&1 && tifftopnm '" + g4 + "' > '" + back + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  const Bytes tiff = RstTestTempDir::read_file(g4);
  ByteArrayInputStorage storage(tiff.data(), int64_t(tiff.size()));
  RstReadTIFFHeader header(storage, 1, false, 2);
  // White-is-zero, so that the code's white runs are the PBM's 0 bits.
  if (header.status != 1 || header.fill_order != 1 || header.photometric_interpretation != 0)
    return std::nullopt;
  CountedPointer<RstTileSpecArray> strips = header.tile_specs();
  if (!strips || strips->size() != 1) return std::nullopt;
  const RstTileSpec& s = (*strips)[0];
  if (uint64_t{s.offset} + s.byte_count > tiff.size()) return std::nullopt;
  std::optional<RstTestPnm> decoded = RstTestPnm::load(back);
  if (!decoded) return std::nullopt;
  return G4Strip{Bytes(tiff.begin() + s.offset, tiff.begin() + s.offset + s.byte_count), *decoded};
}

// EDMICS run-length code of a PBM page: per line a big-endian count, then
// each black run as big-endian first pixel and end (one past its last).
inline Bytes rlc_code(const RstTestPnm& image) {
  Bytes out;
  auto put16 = [&](uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
  };
  for (uint32_t y = 0; y < image.height; ++y) {
    std::vector<uint32_t> runs;
    for (uint32_t x = 0; x < image.width;) {
      if (!image.sample(x, y)) {
        ++x;
        continue;
      }
      const uint32_t start = x;
      while (x < image.width && image.sample(x, y)) ++x;
      runs.push_back(start);
      runs.push_back(x);
    }
    put16(uint32_t(runs.size() / 2));
    for (uint32_t v : runs) put16(v);
  }
  return out;
}

inline void put_be(Bytes& b, size_t at, uint64_t v, int n) {
  if (b.size() < at + n) b.resize(at + n);
  for (int i = 0; i < n; ++i) b[at + i] = uint8_t(v >> (8 * (n - 1 - i)));
}

// The 740-byte EDMICS MMR header with its three record kinds and lengths
// and the image size in the third record.
inline Bytes mmr_header(uint32_t width, uint32_t height) {
  Bytes h(740, 0);
  put_be(h, 0, 0xFFFF, 2);
  put_be(h, 48, 132, 4);
  put_be(h, 132, 0xFFFE, 2);
  put_be(h, 132 + 468, 476, 4);
  put_be(h, 608, 0xFFFD, 2);
  put_be(h, 608 + 112, 132, 4);
  put_be(h, 608 + 124, height, 4);
  put_be(h, 608 + 128, width, 4);
  return h;
}

inline Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The first RLC form: "Sane", the code at 524.
inline Bytes rlc_sane(uint32_t width, uint32_t height, const Bytes& code) {
  Bytes h(524, 0);
  put_be(h, 0, 0x53616E65, 4);
  put_be(h, 4, height, 2);
  put_be(h, 6, width, 2);
  return concat(h, code);
}

// The second RLC form: "RLC\0" with n records of 8 bytes, the code at 24 + 8n.
inline Bytes rlc_tagged(uint32_t width, uint32_t height, uint32_t n, const Bytes& code) {
  Bytes h(24 + 8 * n, 0xA5);
  put_be(h, 0, 0x524C4300, 4);
  put_be(h, 8, height, 2);
  put_be(h, 10, width, 2);
  put_be(h, 16, n, 4);
  return concat(h, code);
}

}  // namespace rst_bilevel_test

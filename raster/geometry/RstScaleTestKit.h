// Test kit of the scalers: small images made from strings and numbers, the
// pixel models the scalers are checked against (centre sampling, OR and AND
// of source blocks, means of source blocks, replication), and the contract
// every height scaler keeps for skip, reset and identity requests.
#pragma once

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstGeometryTestImages.h"

namespace scale_test {

using namespace geometry_test;

// A 1-bit line from a string of '0' and '1'.
inline Bytes bits(const std::string& s) {
  Bytes b((s.size() + 7) / 8);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '1') set_pixel(b, static_cast<uint32_t>(i), 1, 1);
  }
  return b;
}

// The first `w` pixels of a 1-bit line as a string.
inline std::string bits_of(const Bytes& line, uint32_t w) {
  std::string s;
  for (uint32_t i = 0; i < w; ++i) s += pixel(line, i, 1) ? '1' : '0';
  return s;
}

// A source of 1-bit lines given as strings.
inline RstTestSource* bit_source(const std::vector<std::string>& rows) {
  const auto w = static_cast<uint32_t>(rows.empty() ? 1 : rows[0].size());
  Lines lines;
  for (const std::string& r : rows) lines.push_back(bits(r));
  return source(RstHeader(w, static_cast<uint32_t>(rows.size()), 1, 1, 0, kInk), lines);
}

// A source of 8-bit grey lines.
inline RstTestSource* grey_source(const Lines& lines) {
  const auto w = static_cast<uint32_t>(lines.empty() ? 1 : lines[0].size());
  return source(RstHeader(w, static_cast<uint32_t>(lines.size()), 8, 1), lines);
}

// A one-pixel-wide grey image whose line k holds the value k.
inline RstTestSource* index_column(uint32_t h) {
  Lines lines;
  for (uint32_t k = 0; k < h; ++k) lines.push_back({static_cast<uint8_t>(k)});
  return grey_source(lines);
}

// Every line of a node flattened into one list of bytes; the node is ended.
inline Bytes flat(RstRead* node) {
  Bytes all;
  for (const Bytes& l : drain(node)) all.insert(all.end(), l.begin(), l.end());
  return all;
}

// Source pixel under the centre of target pixel i of n: floor((i + 1/2) x
// W / n). (The scalers' 12-bit fixed point agrees with it whenever that is
// not a whole number, as for any odd W, and n is small.)
inline uint32_t centre(uint32_t i, uint32_t source, uint32_t n) {
  return static_cast<uint32_t>((2 * uint64_t{i} + 1) * source / (2 * uint64_t{n}));
}

// Centre sampling of a raw image of `bpp` bits per pixel to |w| x h
// pixels (mirrored for a negative w).
inline Lines sampled(const Lines& in, uint32_t width, uint32_t bpp, int64_t w, uint32_t h) {
  const auto n = static_cast<uint32_t>(w < 0 ? -w : w);
  const auto height = static_cast<uint32_t>(in.size());
  Lines out(h, Bytes((uint64_t{n} * bpp + 7) / 8));
  for (uint32_t y = 0; y < h; ++y) {
    const Bytes& src = in[centre(y, height, h)];
    for (uint32_t x = 0; x < n; ++x) {
      const uint32_t sx = centre(w < 0 ? n - 1 - x : x, width, n);
      set_pixel(out[y], x, bpp, pixel(src, sx, bpp));
    }
  }
  return out;
}

// Boundary i of a reduction from `source` to n parts: i x source / n
// rounded half up.
inline uint32_t boundary(uint32_t i, uint32_t source, uint32_t n) {
  return static_cast<uint32_t>((2 * uint64_t{i} * source + n) / (2 * uint64_t{n}));
}

// A 1-bit image reduced to w x h: every target pixel the OR (or AND) of the
// block of source pixels between the boundaries.
inline Lines block_reduced(const Lines& in, uint32_t width, uint32_t w, uint32_t h, bool use_or) {
  const auto height = static_cast<uint32_t>(in.size());
  Lines out(h, Bytes((w + 7) / 8));
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      bool any = false;
      bool all = true;
      for (uint32_t sy = boundary(y, height, h); sy < boundary(y + 1, height, h); ++sy) {
        for (uint32_t sx = boundary(x, width, w); sx < boundary(x + 1, width, w); ++sx) {
          const bool v = pixel(in[sy], sx, 1) != 0;
          any = any || v;
          all = all && v;
        }
      }
      set_pixel(out[y], x, 1, use_or ? any : all);
    }
  }
  return out;
}

// A raw image of `bpp` bits per pixel with every pixel repeated fx times
// across and every line fy times down.
inline Lines replicated(const Lines& in, uint32_t width, uint32_t bpp, uint32_t fx, uint32_t fy) {
  Lines out;
  for (const Bytes& line : in) {
    Bytes o((uint64_t{width} * fx * bpp + 7) / 8);
    for (uint32_t x = 0; x < width * fx; ++x) set_pixel(o, x, bpp, pixel(line, x / fx, bpp));
    for (uint32_t k = 0; k < fy; ++k) out.push_back(o);
  }
  return out;
}

// The class of a polymorphic object (a node, a command) as the code names
// it.
template <class T>
std::string class_name(const T& object) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
  std::string s = status == 0 && name ? name : typeid(object).name();
  std::free(name);
  return s;
}

// The nodes of a chain from `node` down to `input` (not included), top
// first, each with its output size: "RstScaleWidthPPE8 411x10 < ...".
inline std::string chain(RstRoot* node, const RstRoot* input) {
  std::string s;
  for (RstRoot* n = node; n && n != input; n = n->link()) {
    RstHeader h;
    n->header(h);
    if (!s.empty()) s += " < ";
    s += class_name(*n) + " " + std::to_string(h.width) + "x" + std::to_string(h.height);
  }
  return s;
}

// The contract of a height scaler made by `make` over `in`: skip(k) and one
// read give what k + 1 reads give, for every k; reset replays the image
// from its first line. `expected` is the whole output.
inline void expect_height_contract(const std::function<RstRead*()>& make, const Lines& expected) {
  for (uint32_t k = 0; k <= expected.size(); ++k) {
    SCOPED_TRACE("skip " + std::to_string(k));
    RstRead* node = make();
    ASSERT_NE(node, nullptr);
    Bytes line(node->line_bytes() + 8);
    const unsigned skipped = node->skip(k);
    EXPECT_EQ(skipped, k);
    const unsigned n = node->read(line.data());
    if (k < expected.size()) {
      ASSERT_NE(n, 0u);
      EXPECT_EQ(Bytes(line.begin(), line.begin() + n), expected[k]);
    } else {
      EXPECT_EQ(n, 0u);
    }
    node->reset();
    EXPECT_EQ(rst_test_read_all(node), expected);
    node->reset();
    EXPECT_EQ(rst_test_read_all(node), expected);
    node->end();
  }
}

}  // namespace scale_test

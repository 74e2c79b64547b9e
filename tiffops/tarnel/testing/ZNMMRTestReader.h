// Reads page records of the page file in tests, independently of the
// writer: segment by segment as the page file's reader does, and each
// plane's MMR stream wrapped in a minimal TIFF for libtiff's tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace znmmr_test {

using Bytes = std::vector<uint8_t>;

inline void be16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
inline void be32(Bytes& out, uint32_t v) {
  be16(out, v >> 16);
  be16(out, v & 0xFFFF);
}
inline void le16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void le32(Bytes& out, uint32_t v) {
  le16(out, v & 0xFFFF);
  le16(out, v >> 16);
}

// One plane of a parsed record.
struct Plane {
  uint32_t index = 0, width = 0, height = 0;
  Bytes stream;
};

// Parses the page record at `at` and moves `at` past it. Nothing when the
// bytes do not follow the layout.
inline std::optional<std::vector<Plane>> parse_record(const Bytes& f, size_t& at) {
  auto u16 = [&](size_t p) -> uint32_t { return p + 2 <= f.size() ? f[p] << 8 | f[p + 1] : ~0u; };
  auto u32 = [&](size_t p) -> uint32_t { return u16(p) << 16 | u16(p + 2); };
  auto word = [&](uint32_t marker, uint32_t& value) {
    if (u16(at) != marker || u16(at + 2) != 2 || at + 6 > f.size()) return false;
    value = u16(at + 4);
    at += 6;
    return true;
  };
  uint32_t two = 0, v = 0;
  if (!word(0x9B5E, two) || two > 1) return std::nullopt;
  std::vector<Plane> planes;
  for (uint32_t i = 0; i <= two; ++i) {
    if (i == 1 && (!word(0x9B5E, v) || v != 1)) return std::nullopt;
    Plane plane;
    if (!word(0x9B60, plane.index) || u16(at) != 0x9B5F || u16(at + 2) != 8) return std::nullopt;
    plane.width = u32(at + 4);
    plane.height = u32(at + 8);
    at += 12;
    if (!word(0x9B5D, v) || v != 0x0207) return std::nullopt;
    while (u16(at) == 0x9B5C) {
      const uint32_t n = u32(at + 2);
      if (at + 6 + n > f.size()) return std::nullopt;
      plane.stream.insert(plane.stream.end(), f.begin() + at + 6, f.begin() + at + 6 + n);
      at += 6 + n;
    }
    if (!word(0x9B5D, v) || v != 0x0200) return std::nullopt;
    planes.push_back(plane);
  }
  if (!word(0x9B5E, v) || v != 0) return std::nullopt;
  return planes;
}

// Every record of a page file, in order; nothing when one does not parse.
inline std::optional<std::vector<std::vector<Plane>>> parse_records(const Bytes& f) {
  std::vector<std::vector<Plane>> records;
  for (size_t at = 0; at < f.size();) {
    auto record = parse_record(f, at);
    if (!record) return std::nullopt;
    records.push_back(*record);
  }
  return records;
}

// A minimal TIFF around an MMR stream: one strip, Compression 4,
// WhiteIsZero.
inline Bytes mmr_tiff(const Plane& plane) {
  constexpr uint32_t kEntries = 8, kStrip = 8 + 2 + kEntries * 12 + 4;
  Bytes t = {'I', 'I', 42, 0};
  le32(t, 8);
  le16(t, kEntries);
  const uint32_t entries[kEntries][3] = {{256, 4, plane.width},
                                         {257, 4, plane.height},
                                         {258, 3, 1},
                                         {259, 3, 4},
                                         {262, 3, 0},
                                         {273, 4, kStrip},
                                         {278, 4, plane.height},
                                         {279, 4, static_cast<uint32_t>(plane.stream.size())}};
  for (const auto& e : entries) {
    le16(t, e[0]);
    le16(t, e[1]);
    le32(t, 1);
    if (e[1] == 3) {
      le16(t, e[2]);
      le16(t, 0);
    } else {
      le32(t, e[2]);
    }
  }
  le32(t, 0);
  t.insert(t.end(), plane.stream.begin(), plane.stream.end());
  return t;
}

}  // namespace znmmr_test

// Test helper: small version 2 RGB ICC profiles built in code, a monitor
// profile with primaries, white and tone curves, and a scanner profile with
// an "A2B0" lookup table (lut16) in the XYZ or Lab connection space.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace icc_test {

using Bytes = std::vector<std::uint8_t>;

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void PutText(Bytes& b, std::size_t at, const char* four) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(four[i]);
}
inline std::uint32_t Fixed(double v) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536)));
}

inline Bytes XyzTag(double x, double y, double z) {
  Bytes t(20, 0);
  PutText(t, 0, "XYZ ");
  Put32(t, 8, Fixed(x));
  Put32(t, 12, Fixed(y));
  Put32(t, 16, Fixed(z));
  return t;
}
// A curve of one gamma entry (unsigned 8.8), or of the given entries.
inline Bytes CurveTag(const std::vector<std::uint16_t>& entries) {
  Bytes t(12 + 2 * entries.size(), 0);
  PutText(t, 0, "curv");
  Put32(t, 8, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) Put16(t, 12 + 2 * i, entries[i]);
  return t;
}

// Lays out a profile: header, tag table and the tags (each 4-byte aligned).
inline Bytes Profile(const char* deviceClass, const char* connection,
                     const std::vector<std::pair<std::string, Bytes>>& tags) {
  Bytes b(132 + 12 * tags.size(), 0);
  Put32(b, 8, 0x02100000);
  PutText(b, 12, deviceClass);
  PutText(b, 16, "RGB ");
  PutText(b, 20, connection);
  PutText(b, 36, "acsp");
  Put32(b, 68, Fixed(0.9642));
  Put32(b, 72, Fixed(1.0));
  Put32(b, 76, Fixed(0.8249));
  Put32(b, 128, static_cast<std::uint32_t>(tags.size()));
  for (std::size_t i = 0; i < tags.size(); ++i) {
    while (b.size() % 4 != 0) b.push_back(0);
    const std::size_t entry = 132 + 12 * i;
    PutText(b, entry, tags[i].first.c_str());
    Put32(b, entry + 4, static_cast<std::uint32_t>(b.size()));
    Put32(b, entry + 8, static_cast<std::uint32_t>(tags[i].second.size()));
    b.insert(b.end(), tags[i].second.begin(), tags[i].second.end());
  }
  Put32(b, 0, static_cast<std::uint32_t>(b.size()));
  return b;
}

// Primaries of sRGB adapted to D50, as monitor profiles carry them.
struct Primaries {
  double r[3] = {0.4361, 0.2225, 0.0139};
  double g[3] = {0.3851, 0.7169, 0.0971};
  double b[3] = {0.1431, 0.0606, 0.7141};
};
inline constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

inline std::vector<std::pair<std::string, Bytes>> MatrixTags(const Primaries& p,
                                                             std::uint16_t gamma = 0x0233) {
  return {{"rXYZ", XyzTag(p.r[0], p.r[1], p.r[2])},
          {"gXYZ", XyzTag(p.g[0], p.g[1], p.g[2])},
          {"bXYZ", XyzTag(p.b[0], p.b[1], p.b[2])},
          {"wtpt", XyzTag(kD50[0], kD50[1], kD50[2])},
          {"rTRC", CurveTag({gamma})},
          {"gTRC", CurveTag({gamma})},
          {"bTRC", CurveTag({gamma})}};
}

inline Bytes MonitorProfile(const Primaries& p = {}) {
  return Profile("mntr", "XYZ ", MatrixTags(p));
}

// An "A2B0" lut16 of `points` per axis: identity input and output tables of
// two entries, and a table holding the connection-space value of each node
// under the primaries with gamma 2.2 (XYZ: 1.0 = 0x8000; Lab: L * 652.8,
// a and b + 128 times 256).
inline Bytes Lut16Tag(int points, bool lab, const Primaries& p = {}) {
  const std::size_t nodes = static_cast<std::size_t>(points) * points * points;
  Bytes t(52 + 3 * 2 * 2 + nodes * 6 + 3 * 2 * 2, 0);
  PutText(t, 0, "mft2");
  t[8] = 3, t[9] = 3, t[10] = static_cast<std::uint8_t>(points);
  for (int i = 0; i < 3; ++i) Put32(t, 12 + 16 * i, Fixed(1.0));  // identity matrix diagonal
  Put16(t, 48, 2);
  Put16(t, 50, 2);
  for (int j = 0; j < 3; ++j) Put16(t, 52 + 4 * j + 2, 0xFFFF);
  std::size_t at = 52 + 12;
  for (int r = 0; r < points; ++r)
    for (int g = 0; g < points; ++g)
      for (int b = 0; b < points; ++b) {
        const double lr = std::pow(r / double(points - 1), 2.2);
        const double lg = std::pow(g / double(points - 1), 2.2);
        const double lb = std::pow(b / double(points - 1), 2.2);
        double xyz[3];
        for (int k = 0; k < 3; ++k) xyz[k] = p.r[k] * lr + p.g[k] * lg + p.b[k] * lb;
        double v[3];
        if (lab) {
          const auto f = [](double t) {
            return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
          };
          const double fx = f(xyz[0] / kD50[0]), fy = f(xyz[1]), fz = f(xyz[2] / kD50[2]);
          v[0] = (116 * fy - 16) * 652.8;
          v[1] = (500 * (fx - fy) + 128) * 256;
          v[2] = (200 * (fy - fz) + 128) * 256;
        } else {
          for (int k = 0; k < 3; ++k) v[k] = xyz[k] * 32768;
        }
        for (int k = 0; k < 3; ++k, at += 2)
          Put16(t, at,
                static_cast<std::uint32_t>(std::lround(std::fmin(std::fmax(v[k], 0), 65535))));
      }
  for (int j = 0; j < 3; ++j) Put16(t, at + 4 * j + 2, 0xFFFF);
  return t;
}

inline Bytes ScannerLutProfile(int points, bool lab, bool withWhite = true) {
  std::vector<std::pair<std::string, Bytes>> tags = {{"A2B0", Lut16Tag(points, lab)}};
  if (withWhite) tags.push_back({"wtpt", XyzTag(kD50[0], kD50[1], kD50[2])});
  return Profile("scnr", lab ? "Lab " : "XYZ ", tags);
}

}  // namespace icc_test

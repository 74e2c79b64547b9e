// Comparing 1-bit pages with an independent renderer's: a single-page raw
// PBM read into one byte a pixel (1 = ink), and the count of pixels that
// differ beyond one pixel.
#pragma once

#include <cctype>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// One byte a pixel, 1 = ink, from a single-page raw PBM of the given size;
// empty when the file is not one.
inline std::vector<unsigned char> ReadPbm(const std::string& path, int width, int height) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Header: magic, width, height, each after white space or comment lines.
  std::size_t pos = 0;
  auto field = [&]() {
    for (;;) {
      while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
      if (pos >= bytes.size() || bytes[pos] != '#') break;
      while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
    }
    const std::size_t from = pos;
    while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
    return bytes.substr(from, pos - from);
  };
  if (field() != "P4" || field() != std::to_string(width) || field() != std::to_string(height)) {
    return {};
  }
  const std::size_t start = pos + 1;
  const std::size_t row = (static_cast<std::size_t>(width) + 7) / 8;
  if (start + row * static_cast<std::size_t>(height) > bytes.size()) return {};
  std::vector<unsigned char> page(static_cast<std::size_t>(width) * height);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      page[y * width + x] =
          (static_cast<unsigned char>(bytes[start + y * row + x / 8]) >> (7 - x % 8)) & 1;
    }
  }
  return page;
}

// Pixels that differ beyond one pixel: the other page has no pixel of its
// value in the 3 x 3 neighbourhood.
inline long long Differences(const std::vector<unsigned char>& a,
                             const std::vector<unsigned char>& b, int width, int height) {
  auto near = [&](const std::vector<unsigned char>& p, int x, int y, unsigned char v) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
            p[std::size_t(ny) * width + nx] == v) {
          return true;
        }
      }
    }
    return false;
  };
  long long n = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(y) * width + x;
      if (a[i] != b[i] && (!near(b, x, y, a[i]) || !near(a, x, y, b[i]))) ++n;
    }
  }
  return n;
}

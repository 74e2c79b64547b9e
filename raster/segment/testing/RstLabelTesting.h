// Test kit of the labelling stages: bitmaps as rows of 0/1 pixels, a plain
// breadth-first 8-connected flood fill that labels them the slow and obvious
// way (components numbered by their first pixel in raster order), sources
// of a bitmap as 8-bit, 1-bit raw and 1-bit run-length lines, and readers of
// raw and run-length label images.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/RstRLELine.h"
#include "raster/codec/RstRLELineN.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/segment/RstLabelRect.h"

namespace rst_label_testing {

// pixels[y][x], 1 for foreground.
struct Bitmap {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<std::vector<uint8_t>> pixels;

  static Bitmap blank(uint32_t width, uint32_t height) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.pixels.assign(height, std::vector<uint8_t>(width, 0));
    return b;
  }
  // Rows drawn as text, '#' for foreground.
  static Bitmap from_text(const std::vector<const char*>& rows) {
    Bitmap b =
        blank(static_cast<uint32_t>(std::strlen(rows[0])), static_cast<uint32_t>(rows.size()));
    for (uint32_t y = 0; y < b.height; ++y) {
      for (uint32_t x = 0; x < b.width; ++x) b.pixels[y][x] = rows[y][x] == '#';
    }
    return b;
  }
  static Bitmap random(uint32_t width, uint32_t height, int percent, uint32_t seed) {
    Bitmap b = blank(width, height);
    std::mt19937 rng(seed);
    for (auto& row : b.pixels) {
      for (auto& p : row) p = static_cast<int>(rng() % 100) < percent;
    }
    return b;
  }
  void fill(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    for (uint32_t y = y0; y <= y1 && y < height; ++y) {
      for (uint32_t x = x0; x <= x1 && x < width; ++x) pixels[y][x] = 1;
    }
  }
};

struct Labels {
  uint32_t count = 0;
  std::vector<uint32_t> image;  // width x height, row order
  std::vector<RstLabelRect> rects;
};

// The reference labelling: a breadth-first flood fill from each unlabelled
// foreground pixel in raster order.
inline Labels flood_fill(const Bitmap& b) {
  Labels out;
  out.image.assign(uint64_t{b.width} * b.height, 0);
  out.rects.push_back(RstLabelRect::initial(b.width, b.height));
  std::deque<std::pair<uint32_t, uint32_t>> queue;
  for (uint32_t y = 0; y < b.height; ++y) {
    for (uint32_t x = 0; x < b.width; ++x) {
      if (!b.pixels[y][x] || out.image[uint64_t{y} * b.width + x]) continue;
      const uint32_t label = ++out.count;
      out.rects.push_back(RstLabelRect::initial(b.width, b.height));
      out.image[uint64_t{y} * b.width + x] = label;
      queue.emplace_back(x, y);
      while (!queue.empty()) {
        const auto [px, py] = queue.front();
        queue.pop_front();
        out.rects[label].add_run(px, px, py);
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int64_t nx = int64_t{px} + dx;
            const int64_t ny = int64_t{py} + dy;
            if (nx < 0 || ny < 0 || nx >= b.width || ny >= b.height) continue;
            uint32_t& l =
                out.image[static_cast<uint64_t>(ny) * b.width + static_cast<uint64_t>(nx)];
            if (b.pixels[ny][nx] && l == 0) {
              l = label;
              queue.emplace_back(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
            }
          }
        }
      }
    }
  }
  return out;
}

// 8-bit lines, `value` for foreground; the background holds other values,
// `value` - 1 among them.
inline RstTestSource* source8(const Bitmap& b, uint8_t value, RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header = RstHeader(b.width, b.height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  const uint8_t background[] = {static_cast<uint8_t>(value - 1), 0, static_cast<uint8_t>(value + 1),
                                128};
  for (uint32_t y = 0; y < b.height; ++y) {
    std::vector<uint8_t> line(b.width);
    for (uint32_t x = 0; x < b.width; ++x) {
      line[x] = b.pixels[y][x] ? value : background[(x * 7 + y * 3) % 4];
    }
    config.lines.push_back(line);
  }
  config.log = log;
  return RstTestSource::create(std::move(config));
}

// 8-bit gray lines: `ink` where the bitmap is set, `ground` elsewhere.
inline RstTestSource* gray_of(const Bitmap& b, uint8_t ink, uint8_t ground) {
  RstTestSource::Config config;
  config.header = RstHeader(b.width, b.height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  for (uint32_t y = 0; y < b.height; ++y) {
    std::vector<uint8_t> line(b.width);
    for (uint32_t x = 0; x < b.width; ++x) line[x] = b.pixels[y][x] ? ink : ground;
    config.lines.push_back(line);
  }
  return RstTestSource::create(std::move(config));
}

inline std::vector<uint8_t> packed_row(const Bitmap& b, uint32_t y) {
  std::vector<uint8_t> line((b.width + 7) / 8);
  for (uint32_t x = 0; x < b.width; ++x) {
    if (b.pixels[y][x]) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  return line;
}

// 1-bit raw lines (set bit = foreground).
inline RstTestSource* source1(const Bitmap& b, RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header =
      RstHeader(b.width, b.height, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
  for (uint32_t y = 0; y < b.height; ++y) config.lines.push_back(packed_row(b, y));
  config.log = log;
  return RstTestSource::create(std::move(config));
}

inline std::vector<uint8_t> run_row(const Bitmap& b, uint32_t y) {
  std::vector<int32_t> runs;
  for (uint32_t x = 0; x < b.width;) {
    if (!b.pixels[y][x]) {
      ++x;
      continue;
    }
    const uint32_t first = x;
    while (x < b.width && b.pixels[y][x]) ++x;
    runs.push_back(static_cast<int32_t>(first));
    runs.push_back(static_cast<int32_t>(x - 1));
  }
  runs.push_back(kRLEEnd);
  runs.push_back(kRLEEnd);
  std::vector<uint8_t> bytes(runs.size() * 4);
  std::memcpy(bytes.data(), runs.data(), bytes.size());
  return bytes;
}

// 1-bit run-length lines (encode type 15).
inline RstTestSource* source_runs(const Bitmap& b, RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header =
      RstHeader(b.width, b.height, 1, 1, RstEncodeType::kRunLength, RstColorType::gray_reverse());
  config.line_bytes = static_cast<unsigned>(rle_line_bytes(b.width));
  for (uint32_t y = 0; y < b.height; ++y) config.lines.push_back(run_row(b, y));
  config.log = log;
  return RstTestSource::create(std::move(config));
}

// Every raw label line of `node`, as one image; rows of the wrong size end it.
inline std::vector<uint32_t> read_label_image(RstRead* node, uint32_t width) {
  std::vector<uint32_t> image;
  std::vector<uint32_t> line(width);
  for (unsigned n; (n = node->read(line.data())) == width * 4;) {
    image.insert(image.end(), line.begin(), line.end());
  }
  return image;
}

using RunLine = std::vector<RstRLERunN>;

// Every run-length label line of `node`, without terminators; a line whose
// size is no whole number of records, or that is not terminated, ends it.
inline std::vector<RunLine> read_run_lines(RstRead* node) {
  std::vector<RunLine> lines;
  std::vector<RstRLERunN> buffer(node->line_bytes() / 12 + 1);
  for (unsigned n; (n = node->read(buffer.data())) != 0;) {
    if (n % 12 != 0 || buffer[n / 12 - 1].first != -1) break;
    lines.emplace_back(buffer.begin(), buffer.begin() + n / 12 - 1);
  }
  return lines;
}

// The run coding of a label image: per row, the stretches of one non-zero label.
inline std::vector<RunLine> run_coding(const std::vector<uint32_t>& image, uint32_t width) {
  std::vector<RunLine> lines;
  for (uint64_t at = 0; at < image.size(); at += width) {
    RunLine line;
    for (uint32_t x = 0; x < width;) {
      const uint32_t v = image[at + x];
      if (v == 0) {
        ++x;
        continue;
      }
      const uint32_t first = x;
      while (x < width && image[at + x] == v) ++x;
      line.push_back(
          RstRLERunN::make<uint32_t>(v, static_cast<int32_t>(first), static_cast<int32_t>(x - 1)));
    }
    lines.push_back(line);
  }
  return lines;
}

template <class T>
std::vector<uint8_t> bytes_of(const std::vector<T>& v) {
  std::vector<uint8_t> out(v.size() * sizeof(T));
  std::memcpy(out.data(), v.data(), out.size());
  return out;
}

inline RstRLERunN run(uint32_t v, int32_t f, int32_t l) {
  return RstRLERunN::make<uint32_t>(v, f, l);
}

// A source of `header` without lines, for refusals.
inline RstTestSource* bare_source(const RstHeader& header, RstTestLog* log = nullptr,
                                  const std::string& name = "labels") {
  RstTestSource::Config config;
  config.header = header;
  config.log = log;
  config.name = name;
  return RstTestSource::create(std::move(config));
}

// Raw label lines of `width`, one row per entry.
inline RstTestSource* labels_source(uint32_t width, const std::vector<std::vector<uint32_t>>& rows,
                                    RstTestLog* log = nullptr, const std::string& name = "labels") {
  RstTestSource::Config config;
  config.header = RstHeader(width, static_cast<uint32_t>(rows.size()), 32, 1, RstEncodeType::kRaw,
                            RstColorType::unknown());
  for (const auto& row : rows) config.lines.push_back(bytes_of(row));
  config.log = log;
  config.name = name;
  return RstTestSource::create(std::move(config));
}

// The same from one image of width x height labels in row order.
inline RstTestSource* label_image_source(uint32_t width, const std::vector<uint32_t>& image,
                                         RstTestLog* log = nullptr,
                                         const std::string& name = "labels") {
  std::vector<std::vector<uint32_t>> rows;
  for (uint64_t at = 0; at < image.size(); at += width) {
    rows.emplace_back(image.begin() + static_cast<int64_t>(at),
                      image.begin() + static_cast<int64_t>(at + width));
  }
  return labels_source(width, rows, log, name);
}

// Run-length label lines of `width` (terminators added).
inline RstTestSource* runs_source(uint32_t width, const std::vector<RunLine>& rows,
                                  RstTestLog* log = nullptr, const std::string& name = "labels") {
  RstTestSource::Config config;
  config.header = RstHeader(width, static_cast<uint32_t>(rows.size()), 32, 1,
                            RstEncodeType::kRunLengthN, RstColorType::unknown());
  config.line_bytes = width * 12 + 12;
  for (RunLine row : rows) {
    row.push_back(RstRLERunN::make<uint32_t>(0, -1, -1));
    config.lines.push_back(bytes_of(row));
  }
  config.log = log;
  config.name = name;
  return RstTestSource::create(std::move(config));
}

inline bool same_runs(const std::vector<RunLine>& a, const std::vector<RunLine>& b) {
  if (a.size() != b.size()) return false;
  for (size_t y = 0; y < a.size(); ++y) {
    if (a[y].size() != b[y].size()) return false;
    for (size_t i = 0; i < a[y].size(); ++i) {
      if (a[y][i].get<uint32_t>() != b[y][i].get<uint32_t>() || a[y][i].first != b[y][i].first ||
          a[y][i].last != b[y][i].last) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace rst_label_testing

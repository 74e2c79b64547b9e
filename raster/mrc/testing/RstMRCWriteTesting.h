// Test kit of the TIFF-FX MRC page writer: colour pages as sources, a page
// written into memory, and the directories of a file as tiffdump prints them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstWrite.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/segment/testing/RstLayerTesting.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFMRCOption.h"
#include "tests/interop/ToolRun.h"

namespace rst_mrc_write_testing {

using rst_layer_testing::Image;

inline RstTestSource* page_source(const Image& image, const RstColorType* type) {
  return rst_layer_testing::source(image, type);
}

// An RGB page: white, with dark text-like bars, light colour boxes with bars
// on them and blocks of smooth colour gradients, all from one seed.
inline Image rgb_page(uint32_t width, uint32_t height, uint32_t seed) {
  Image page = Image::blank(width, height, 3, 255);
  uint32_t state = seed * 2654435761u + 1;
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  auto fill = [&page](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint8_t r, uint8_t g,
                      uint8_t b) {
    for (uint32_t y = y0; y < y1 && y < page.height; ++y) {
      for (uint32_t x = x0; x < x1 && x < page.width; ++x) {
        uint8_t* p = page.at(x, y);
        p[0] = r;
        p[1] = g;
        p[2] = b;
      }
    }
  };
  const uint32_t box = std::max<uint32_t>(8, width / 6);
  for (uint32_t y = 10; y + 40 < height; y += 60) {
    const uint32_t kind = (y / 60) % 4;
    if (kind == 1) fill(10, y - 5, width - 10, y + 35, 200, 225, 250);
    if (kind == 3) {
      for (uint32_t yy = y; yy < y + 40 && yy < height; ++yy) {
        for (uint32_t x = 10; x < 10 + box && x < width; ++x) {
          uint8_t* p = page.at(x, yy);
          p[0] = static_cast<uint8_t>(60 + (x - 10) * 120 / box);
          p[1] = static_cast<uint8_t>(90 + (yy - y) * 100 / 40);
          p[2] = static_cast<uint8_t>(140 + ((x - 10) + (yy - y)) * 90 / (box + 40));
        }
      }
    }
    for (uint32_t x = kind == 3 ? 20 + box : 14; x + 12 < width; x += 6 + next(10)) {
      const uint32_t w = 1 + next(4), h = 8 + next(20);
      fill(x, y + 2, x + w, y + 2 + h, 20, 20, 30);
    }
  }
  return page;
}

struct Written {
  int status = -1000;  // -1000: the writer was not made
  std::vector<uint8_t> file;
};

inline std::vector<uint8_t> bytes_of(OutputStorage& out) {
  std::vector<uint8_t> b(static_cast<size_t>(out.size()));
  auto in = out.to_input();
  if (in && !b.empty()) in->read(b.data(), static_cast<int64_t>(b.size()));
  return b;
}

// Runs a writer to its end; its final status, or -1000 when it was not made.
inline int run_writer(RstWrite* writer) {
  std::unique_ptr<RstWrite, RstEnd> w(writer);
  if (!w) return -1000;
  while (w->write() != 0) {
  }
  return w->status();
}

// Writes `page` (taken over; ended here when the writer is not made) through
// RstWriteTIFF::create into memory.
inline Written write_page(RstRead* page, const RstWriteTIFFOption* option) {
  MemoryOutputStorage out;
  Written w;
  RstWrite* writer = RstWriteTIFF::create(page, &out, option);
  if (writer == nullptr) RstEnd()(page);
  w.status = run_writer(writer);
  w.file = bytes_of(out);
  return w;
}

// One directory as tiffdump prints it: tag number to the values' text.
struct DumpDirectory {
  uint32_t offset = 0;
  uint32_t next = 0;
  std::map<uint32_t, std::string> values;
  std::map<uint32_t, uint32_t> counts;

  std::string value(uint32_t tag) const {
    auto it = values.find(tag);
    return it == values.end() ? "" : it->second;
  }
};

// tiffdump's directories of `file` from the image file header, or from the
// IFD at `offset` when it is not 0, following the next-IFD chain.
inline std::vector<DumpDirectory> tiffdump(const std::string& file, uint32_t offset,
                                           const std::filesystem::path& dir, int* exit_code) {
  const std::string command =
      "tiffdump " + (offset != 0 ? "-o " + std::to_string(offset) + " " : std::string()) + file;
  const ToolRun r = run(command, dir);
  if (exit_code != nullptr) *exit_code = r.exit_code;
  std::vector<DumpDirectory> dirs;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Directory ", 0) == 0) {
      DumpDirectory d;
      const size_t at = line.find("offset ");
      const size_t nx = line.find("next ");
      if (at != std::string::npos)
        d.offset = static_cast<uint32_t>(std::stoul(line.substr(at + 7)));
      if (nx != std::string::npos) d.next = static_cast<uint32_t>(std::stoul(line.substr(nx + 5)));
      dirs.push_back(d);
      continue;
    }
    // "<name> (<tag>) <TYPE> (<type>) <count><<values>>"
    const size_t open = line.find(" (");
    const size_t lt = line.find('<');
    if (dirs.empty() || open == std::string::npos || lt == std::string::npos) continue;
    const size_t close = line.find(')', open);
    if (close == std::string::npos) continue;
    std::string tag_text = line.substr(open + 2, close - open - 2);
    // Unknown tags print as "<number> (0x<hex>)".
    if (tag_text.rfind("0x", 0) == 0) tag_text = line.substr(0, open);
    uint32_t tag = 0;
    try {
      tag = static_cast<uint32_t>(std::stoul(tag_text));
    } catch (...) {
      continue;
    }
    size_t count_at = lt;
    while (count_at > 0 && std::isdigit(static_cast<unsigned char>(line[count_at - 1]))) --count_at;
    const size_t gt = line.rfind('>');
    dirs.back().values[tag] = line.substr(lt + 1, gt > lt ? gt - lt - 1 : 0);
    dirs.back().counts[tag] =
        count_at < lt ? static_cast<uint32_t>(std::stoul(line.substr(count_at, lt - count_at))) : 0;
  }
  return dirs;
}

// The numbers of a tiffdump value text.
inline std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (double d; in >> d;) v.push_back(d);
  return v;
}

}  // namespace rst_mrc_write_testing

// The TIFF-FX MRC page reader: pages of the project's MRC writer read back,
// and hand-built pages for the placement rules and damaged layer chains.
#include "raster/mrc/RstReadTIFFMRC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/MoveInMoveOutInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/jpeg/RstEncodeJPEGOption.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/mrc/testing/RstMRCHandPage.h"
#include "raster/mrc/testing/RstMRCWriteTesting.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/tiff/testing/TiffTestFile.h"

namespace {

using namespace rst_mrc_write_testing;
using namespace rst_mrc_hand_page;

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Rows = std::vector<std::vector<uint8_t>>;

// Reads the composed page of `file` through the TIFF page reader, or with
// `scale_by_mask` through the MRC reader scaling against the mask.
Rows read_page(const std::vector<uint8_t>& file, RstHeader* header = nullptr,
               bool scale_by_mask = false) {
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  RstPrivateHeaderHolder<RstReadTIFFHeader> primary;
  std::unique_ptr<RstRead, RstEnd> reader;
  if (scale_by_mask) {
    primary.reset(RstReadTIFF::private_header(&storage, 1u, 3));
    if (!primary) return {};
    reader.reset(RstReadTIFFMRC::create(&storage, primary.get(), true));
  } else {
    reader.reset(RstReadTIFF::create(&storage, 1u));
  }
  if (!reader) return {};
  if (header) *header = RstHeader(*reader);
  return rst_test_read_all(reader.get());
}

const uint8_t* pixel(const Rows& rows, uint32_t x, uint32_t y) { return &rows[y][size_t{x} * 3]; }

const uint8_t kWhiteLab[3] = {255, 128, 96}, kBlackLab[3] = {0, 128, 96};

// The mask of the page file at `file` as libtiff and netpbm read it: the
// first IFD copied uncompressed, then converted to a PBM; one byte per pixel.
std::vector<std::vector<uint8_t>> mask_by_tools(const std::vector<uint8_t>& file) {
  RstTestTempDir dir;
  const std::string tif = dir.write_file("page.tif", file);
  const std::string copy = dir.path() + "/mask.tif";
  const ToolRun r = run("tiffcp -c none " + tif + " " + copy + " && tifftopnm " + copy, dir.path());
  std::vector<std::vector<uint8_t>> mask;
  if (r.exit_code != 0 || r.out.rfind("P4\n", 0) != 0) return mask;
  std::istringstream in(r.out.substr(3));
  uint32_t w = 0, h = 0;
  in >> w >> h;
  const size_t start = r.out.find('\n', 3) + 1;
  const size_t line = (w + 7) / 8;
  if (r.out.size() < start + line * h) return mask;
  for (uint32_t y = 0; y < h; ++y) {
    std::vector<uint8_t> row(w);
    for (uint32_t x = 0; x < w; ++x) {
      row[x] = (static_cast<uint8_t>(r.out[start + y * line + x / 8]) >> (7 - x % 8)) & 1;
    }
    mask.push_back(row);
  }
  return mask;
}

// The composed page computed here from the stored layers of `file`, each
// read at its own resolution and brought to the mask's by brute force: the
// area average over the layer pixels each mask pixel covers for a
// background, the layer pixel under its centre for a foreground. Each
// layer's rows take its default colour first, as the reader paints them.
// The mask comes from `mask` (1 selects the foreground).
Rows composed_by_area(const std::vector<uint8_t>& file,
                      const std::vector<std::vector<uint8_t>>& mask) {
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  RstPrivateHeaderHolder<RstReadTIFFHeader> primary(RstReadTIFF::private_header(&storage, 1u, 3));
  if (!primary) return {};
  const uint32_t width = primary->image_width, height = primary->image_length;
  const double rx = primary->x_resolution.to_double(), ry = primary->y_resolution.to_double();
  std::vector<std::unique_ptr<RstReadTIFFMRC::RstReadTIFFMRCChildHeader>> layers;
  for (uint32_t offset : primary->sub_ifds) {
    layers.push_back(std::make_unique<RstReadTIFFMRC::RstReadTIFFMRCChildHeader>(
        storage, primary->byte_order, offset));
  }
  for (size_t i = 0; i < layers.size() && i < 64; ++i) {
    if (layers[i]->next_ifd_offset != 0) {
      layers.push_back(std::make_unique<RstReadTIFFMRC::RstReadTIFFMRCChildHeader>(
          storage, primary->byte_order, layers[i]->next_ifd_offset));
    }
  }
  Rows kinds[2] = {Rows(height, std::vector<uint8_t>(size_t{width} * 3)),
                   Rows(height, std::vector<uint8_t>(size_t{width} * 3))};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      std::copy(kWhiteLab, kWhiteLab + 3, &kinds[0][y][x * 3]);
      std::copy(kBlackLab, kBlackLab + 3, &kinds[1][y][x * 3]);
    }
  }
  for (const auto& layer : layers) {
    const bool fore = layer->image_layer.at(0) == 3;
    Rows& out = kinds[fore ? 1 : 0];
    const double lx = layer->x_resolution.to_double(), ly = layer->y_resolution.to_double();
    const int64_t top = static_cast<int64_t>(std::floor(layer->y_position.to_double() * ry + 0.5));
    const int64_t x0 = std::llround(layer->x_position.to_double() * rx);
    const uint32_t iw = layer->image_width, ih = layer->image_length;
    const auto w = static_cast<int64_t>(std::floor(iw * rx / lx + 0.5));
    const auto h = static_cast<int64_t>(std::floor(ih * ry / ly + 0.5));
    uint8_t base[3] = {fore ? kBlackLab[0] : kWhiteLab[0], 128, 96};
    if (layer->default_image_color.size() == 3) {
      for (int c = 0; c < 3; ++c) base[c] = static_cast<uint8_t>(layer->default_image_color[c]);
    }
    for (int64_t y = std::max<int64_t>(top, 0); y < top + h && y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) std::copy(base, base + 3, &out[y][x * 3]);
    }
    if (layer->strip_byte_counts.empty() || layer->strip_byte_counts[0] == 0) continue;
    MoveInMoveOutInputStorage view(&storage, 0);
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&view, layer.get(), false));
    if (!reader) return {};
    const Rows src = rst_test_read_all(reader.get());
    if (src.size() != ih) return {};
    for (int64_t ty = 0; ty < h; ++ty) {
      if (top + ty < 0 || top + ty >= height) continue;
      for (int64_t tx = 0; tx < w; ++tx) {
        if (x0 + tx < 0 || x0 + tx >= width) continue;
        uint8_t* p = &out[top + ty][(x0 + tx) * 3];
        if (fore) {
          const auto sx = std::min<int64_t>(iw - 1, static_cast<int64_t>((tx + 0.5) * iw / w));
          const auto sy = std::min<int64_t>(ih - 1, static_cast<int64_t>((ty + 0.5) * ih / h));
          std::copy(&src[sy][sx * 3], &src[sy][sx * 3] + 3, p);
          continue;
        }
        // The mask pixel's area in layer pixels, and its overlap with each.
        const double ax0 = double(tx) * iw / w, ax1 = double(tx + 1) * iw / w;
        const double ay0 = double(ty) * ih / h, ay1 = double(ty + 1) * ih / h;
        double sum[3] = {}, area = 0;
        for (auto sy = static_cast<int64_t>(ay0); sy < ay1 && sy < ih; ++sy) {
          const double oy = std::min<double>(ay1, sy + 1) - std::max<double>(ay0, sy);
          for (auto sx = static_cast<int64_t>(ax0); sx < ax1 && sx < iw; ++sx) {
            const double a = oy * (std::min<double>(ax1, sx + 1) - std::max<double>(ax0, sx));
            for (int c = 0; c < 3; ++c) sum[c] += a * src[sy][sx * 3 + c];
            area += a;
          }
        }
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(sum[c] / area));
      }
    }
  }
  Rows page(height, std::vector<uint8_t>(size_t{width} * 3));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const Rows& from = kinds[mask[y][x] != 0 ? 1 : 0];
      std::copy(&from[y][x * 3], &from[y][x * 3] + 3, &page[y][x * 3]);
    }
  }
  return page;
}

TEST(RstReadTIFFMRCTest, PagesOfTheWriterReadBackComposed) {
  const RstMMROption mmr(true, false, false);
  const RstEncodeJBIGT85Option t85;
  const RstEncodeJPEGOption jpeg(75, RstEncodeJPEGOption::kSampling11);
  struct Case {
    int mode;
    uint32_t background_reduction, foreground_reduction, rows_per_strip;
    const RstCodingOption* mask;
    const RstCodingOption* layers;
  };
  const std::vector<Case> cases = {{0, 1, 1, 0, nullptr, nullptr}, {1, 1, 1, 64, &mmr, nullptr},
                                   {1, 2, 2, 0, &t85, &jpeg},      {1, 4, 8, 50, &mmr, &jpeg},
                                   {2, 1, 1, 0, &t85, nullptr},    {2, 2, 4, 100, nullptr, &jpeg},
                                   {0, 8, 2, 40, &mmr, &jpeg},     {0, 2, 1, 64, &t85, nullptr}};
  const uint32_t width = 200, height = 260;
  const Image page = rgb_page(width, height, 3);
  const std::vector<uint8_t> white = {255, 128, 96}, black = {0, 128, 96};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " reductions " << c.background_reduction << "/"
                 << c.foreground_reduction << " rows " << c.rows_per_strip << " mask coded "
                 << (c.mask != nullptr) << " JPEG " << (c.layers != nullptr));
    const RstWriteTIFFMRCOption option(c.mode, 300, 300, c.rows_per_strip, c.mask, c.layers,
                                       c.layers, c.background_reduction, c.foreground_reduction);
    const Written w = write_page(page_source(page, RstColorType::rgb()), &option);
    ASSERT_EQ(w.status, 1);
    // libtiff reads no JBIG: the mask of a T.85 page is taken from the same
    // page written with an MMR mask.
    const RstWriteTIFFMRCOption mmr_option(c.mode, 300, 300, c.rows_per_strip, &mmr, c.layers,
                                           c.layers, c.background_reduction,
                                           c.foreground_reduction);
    const auto mask = mask_by_tools(
        c.mask == &t85 ? write_page(page_source(page, RstColorType::rgb()), &mmr_option).file
                       : w.file);
    ASSERT_EQ(mask.size(), height);
    RstTestReportScope reports;
    // The scaled layers against a brute-force computation from the stored
    // layers: within 2 per sample everywhere.
    const Rows want = composed_by_area(w.file, mask);
    ASSERT_EQ(want.size(), height);
    RstHeader h;
    const Rows rows = read_page(w.file, &h);
    ASSERT_EQ(rows.size(), height);
    int worst = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (size_t i = 0; i < rows[y].size(); ++i) {
        worst = std::max(worst, std::abs(int{rows[y][i]} - int{want[y][i]}));
      }
    }
    EXPECT_LE(worst, 2);
    // Scaled against the mask, the page keeps its form and every mask-only
    // area; where the layers are enlarged the guided filters differ from
    // the area average only near the mask's edges.
    const Rows guided = read_page(w.file, nullptr, true);
    ASSERT_EQ(guided.size(), height);
    uint32_t near = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (size_t i = 0; i < guided[y].size(); ++i) {
        near += std::abs(int{guided[y][i]} - int{want[y][i]}) <= 2;
      }
    }
    EXPECT_GT(near, width * height * 3 * 9 / 10);
    EXPECT_EQ(h.width, width);
    EXPECT_EQ(h.samples_per_pixel, 3u);
    EXPECT_EQ(h.bits_per_sample, 8u);
    EXPECT_EQ(h.color_type, RstColorType::itu_lab());
    EXPECT_TRUE(reports.messages().empty());
    uint32_t exact = 0, checked = 0, wrong = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const bool fore = mask[y][x] != 0;
        const std::vector<uint8_t> got = {pixel(rows, x, y)[0], pixel(rows, x, y)[1],
                                          pixel(rows, x, y)[2]};
        // Where the page has no layer of the selected kind, the default
        // colour comes through exactly.
        if ((c.mode == 1 && !fore) || (c.mode == 2 && fore)) {
          ASSERT_EQ(got, fore ? black : white) << "at " << x << ", " << y;
          ++exact;
          continue;
        }
        // Elsewhere the lightness follows the page: paper under the mask's
        // 0 stays light, dark bars under its 1 stay dark (scaled and
        // JPEG-free layers, so within a margin near edges).
        const uint8_t* p = page.at(x, y);
        const int grey = (p[0] + p[1] + p[2]) / 3;
        if (!fore && grey == 255) {
          ++checked;
          if (got[0] < 200) ++wrong;
        } else if (fore && grey < 40) {
          ++checked;
          if (got[0] > 110) ++wrong;
        }
      }
    }
    if (c.mode != 0) {
      EXPECT_GT(exact, 0u);
    }
    EXPECT_GT(exact + checked, width * height / 4);
    EXPECT_LT(wrong, checked / 50);
  }
}

std::vector<uint8_t> at(const Rows& rows, uint32_t x, uint32_t y) {
  const uint8_t* p = pixel(rows, x, y);
  return {p[0], p[1], p[2]};
}

const std::vector<uint8_t> kWhite = {255, 128, 96}, kBlack = {0, 128, 96};

TEST(RstReadTIFFMRCTest, HandBuiltPagesPlaceTheirLayers) {
  const uint32_t w = 16, h = 24, strip_rows = 8;
  const std::vector<uint8_t> red = {120, 200, 150}, blue = {60, 140, 20}, green = {90, 40, 160};
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> build;
    std::function<std::vector<uint8_t>(uint32_t, uint32_t)> expect;
    std::string error;  // the report -13 expected, or none
  };
  const std::vector<Case> cases = {
      {"an empty SubIFDs list: the mask black on white",
       [&] { return HandPage(w, h, strip_rows, square_mask(w, h)).file.bytes(); },
       [&](uint32_t x, uint32_t y) { return in_square(x, y) ? kBlack : kWhite; }, ""},
      {"a background layer spanning two mask strips is pasted in both bands",
       [&] {
         HandPage p(w, h, strip_rows, square_mask(w, h));
         p.set_sub_ifds({p.add_solid_layer(1, 2, 5, 8, 6, 100, red)});
         return p.file.bytes();
       },
       [&](uint32_t x, uint32_t y) {
         if (in_square(x, y)) return kBlack;
         return x >= 2 && x < 10 && y >= 5 && y < 11 ? red : kWhite;
       },
       ""},
      {"a later background covers an earlier one over its rows; a half-resolution "
       "foreground",
       [&] {
         HandPage p(w, h, strip_rows, square_mask(w, h));
         const size_t l1 = p.add_solid_layer(1, 0, 0, 8, 8, 100, red);
         const size_t l2 = p.add_solid_layer(1, 4, 2, 8, 4, 100, blue);
         const size_t l3 = p.add_solid_layer(3, 4, 4, 4, 4, 50, green);
         p.set_sub_ifds({l1, l2, l3});
         return p.file.bytes();
       },
       [&](uint32_t x, uint32_t y) {
         if (in_square(x, y)) return green;
         // The later layer's rows take its default colour beside it.
         if (y >= 2 && y < 6) return x >= 4 && x < 12 ? blue : kWhite;
         return x < 8 && y < 8 ? red : kWhite;
       },
       ""},
      {"DefaultImageColor without strips fills the layer's area",
       [&] {
         HandPage p(w, h, strip_rows, std::vector<uint8_t>(size_t{2} * h, 0));
         const size_t l = p.add_layer(1, 0, 10, 16, 4, 100, {}, 0);
         p.file.entry(l, 434) = TiffTestEntry{434, kShort, {255, 128, 128}};
         p.set_sub_ifds({l});
         return p.file.bytes();
       },
       [&](uint32_t, uint32_t y) {
         return y >= 10 && y < 14 ? std::vector<uint8_t>{255, 128, 128} : kWhite;
       },
       ""},
      {"a layer chain that loops: -13, the layers read once and the page kept",
       [&] {
         HandPage p(w, h, strip_rows, square_mask(w, h));
         const size_t l = p.add_solid_layer(1, 0, 0, 4, 4, 100, red);
         p.file.link(l, l);
         p.set_sub_ifds({l});
         return p.file.bytes();
       },
       [&](uint32_t x, uint32_t y) {
         if (in_square(x, y)) return kBlack;
         return x < 4 && y < 4 ? red : kWhite;
       },
       "RstReadTIFFMRC::next_layer_headers() - a layer IFD chain is damaged."},
      {"layers placed far outside the page change nothing",
       [&] {
         HandPage p(w, h, strip_rows, square_mask(w, h));
         const size_t below = p.add_solid_layer(1, 0, 0, 4, 4, 100, red);
         p.file.entry(below, 287).values = {0xFFFFFFFFu, 1};
         const size_t beside = p.add_solid_layer(1, 0, 0, 4, 4, 100, red);
         p.file.entry(beside, 286).values = {0xFFFFFFFFu, 1};
         p.set_sub_ifds({below, beside});
         return p.file.bytes();
       },
       [&](uint32_t x, uint32_t y) {
         if (in_square(x, y)) return kBlack;
         // The second layer's pixels lie far to the right of its rows.
         return kWhite;
       },
       ""},
      {"a layer of YResolution 0 is refused and the page kept",
       [&] {
         HandPage p(w, h, strip_rows, square_mask(w, h));
         const size_t l = p.add_solid_layer(1, 0, 0, 4, 4, 100, red);
         p.file.entry(l, 283).values = {0, 1};
         p.set_sub_ifds({l});
         return p.file.bytes();
       },
       [&](uint32_t x, uint32_t y) { return in_square(x, y) ? kBlack : kWhite; },
       "RstReadTIFFMRC::next_layer_headers() - a layer has no resolution."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = c.build();
    RstTestReportScope reports;
    const Rows rows = read_page(file);
    ASSERT_EQ(rows.size(), h);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        ASSERT_EQ(at(rows, x, y), c.expect(x, y)) << "at " << x << ", " << y;
      }
    }
    if (c.error.empty()) {
      for (const auto& e : reports.errors()) ADD_FAILURE() << e.code << " " << e.text;
    } else {
      EXPECT_TRUE(reports.has_error(-13, c.error));
    }
  }
}

// Layers of every stored form the reader takes, each a 4 x 4 background at
// (2, 2) on a page without foreground: the colours come out as ITU Lab.
TEST(RstReadTIFFMRCTest, LayersOfOtherFormsComeOutAsITULab) {
  const uint32_t w = 8, h = 8;
  // A colour map of ITU Lab entries, 16 bits each, L then a then b planes:
  // 2^bits entries, all white but entry 5 (1 of two): {40, 150, 60}.
  auto lab_map = [](uint32_t bits) {
    const uint32_t n = 1u << bits;
    std::vector<uint32_t> map(3 * n);
    for (uint32_t i = 0; i < n; ++i) {
      const bool marked = i == (n > 5 ? 5u : 1u);
      map[i] = (marked ? 40 : 255) * 257;
      map[n + i] = (marked ? 150 : 128) * 257;
      map[2 * n + i] = (marked ? 60 : 96) * 257;
    }
    return map;
  };
  // An RGB palette of 2^bits entries, all white but entry 5 (1 of two):
  // black.
  auto rgb_map = [](uint32_t bits) {
    const uint32_t n = 1u << bits;
    std::vector<uint32_t> map(3 * n, 65535);
    for (uint32_t c = 0; c < 3; ++c) map[c * n + (n > 5 ? 5 : 1)] = 0;
    return map;
  };
  struct Case {
    const char* name;
    uint32_t photometric;
    std::vector<uint32_t> bits;
    std::vector<uint8_t> data;  // 4 x 4 pixels as stored
    std::vector<TiffTestEntry> more;
    std::vector<uint8_t> want;  // the colour of every layer pixel
    std::string error;          // an expected report instead
  };
  const std::vector<Case> cases = {
      {"8-bit L*", 10, {8}, std::vector<uint8_t>(16, 77), {}, {77, 128, 96}, ""},
      {"8-bit CIE L*", 8, {8}, std::vector<uint8_t>(16, 200), {}, {200, 128, 96}, ""},
      {"8-bit indexes into an RGB colour map",
       3,
       {8},
       std::vector<uint8_t>(16, 5),
       {{320, kShort, rgb_map(8)}},
       {0, 128, 96},
       ""},
      {"4-bit indexes into an RGB colour map",
       3,
       {4},
       std::vector<uint8_t>(8, 0x55),
       {{320, kShort, rgb_map(4)}},
       {0, 128, 96},
       ""},
      {"1-bit indexes into an RGB colour map",
       3,
       {1},
       std::vector<uint8_t>(4, 0xF0),
       {{320, kShort, rgb_map(1)}},
       {0, 128, 96},
       ""},
      {"8-bit indexes into an ITU Lab colour map",
       10,
       {8},
       std::vector<uint8_t>(16, 5),
       {{320, kShort, lab_map(8)}, {346, kShort, {1}}},
       {40, 150, 60},
       ""},
      {"4-bit indexes into an ITU Lab colour map",
       10,
       {4},
       std::vector<uint8_t>(8, 0x55),
       {{320, kShort, lab_map(4)}, {346, kShort, {1}}},
       {40, 150, 60},
       ""},
      {"1-bit indexes into an ITU Lab colour map",
       10,
       {1},
       std::vector<uint8_t>(4, 0xF0),
       {{320, kShort, lab_map(1)}, {346, kShort, {1}}},
       {40, 150, 60},
       ""},
      {"1-bit black-is-zero", 1, {1}, std::vector<uint8_t>(4, 0x00), {}, {0, 128, 96}, ""},
      {"1-bit white-is-zero", 0, {1}, std::vector<uint8_t>(4, 0x00), {}, {255, 128, 96}, ""},
      {"8-bit grey", 1, {8}, std::vector<uint8_t>(16, 255), {}, {255, 128, 96}, ""},
      {"8-bit RGB", 2, {8, 8, 8}, std::vector<uint8_t>(48, 0), {}, {0, 128, 96}, ""},
      {"16-bit L*: refused, the layer's area keeps its default",
       10,
       {16},
       std::vector<uint8_t>(32, 0x40),
       {},
       {255, 128, 96},
       "RstReadTIFFMRCChild::create() - layers of 16-bit samples are not supported."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandPage p(w, h, 4, std::vector<uint8_t>(h, 0));
    p.set_sub_ifds({p.add_stored_layer(1, 2, 2, 4, 4, 100, c.photometric, c.bits, c.data, c.more)});
    RstTestReportScope reports;
    const Rows rows = read_page(p.file.bytes());
    ASSERT_EQ(rows.size(), h);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
        ASSERT_EQ(at(rows, x, y), inside ? c.want : kWhite) << "at " << x << ", " << y;
      }
    }
    if (c.error.empty()) {
      for (const auto& e : reports.errors()) ADD_FAILURE() << e.code << " " << e.text;
    } else {
      EXPECT_TRUE(reports.has_error(RST_STATUS_NOT_SUPPORTED, c.error));
    }
  }
}

// A DefaultImageColor of one value is the L* of a one-sample layer; on a
// three-sample layer it is refused (-3) and the page keeps its rows.
TEST(RstReadTIFFMRCTest, OneValueDefaultImageColorIsLightness) {
  struct Case {
    const char* name;
    std::vector<uint32_t> bits;
    std::vector<uint8_t> want;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"L*", {8}, {60, 128, 96}, false},
      {"ITU Lab", {8, 8, 8}, {255, 128, 96}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandPage p(8, 8, 8, std::vector<uint8_t>(8, 0));
    const size_t l = p.add_stored_layer(1, 0, 2, 8, 3, 100, 10, c.bits, {}, {{434, kShort, {60}}});
    p.file.entry(l, 273).values = {0};
    p.file.entry(l, 279).values = {0};
    p.set_sub_ifds({l});
    RstTestReportScope reports;
    const Rows rows = read_page(p.file.bytes());
    ASSERT_EQ(rows.size(), 8u);
    for (uint32_t y = 0; y < 8; ++y) {
      EXPECT_EQ(at(rows, 3, y), y >= 2 && y < 5 ? c.want : kWhite) << "row " << y;
    }
    if (c.refused) {
      EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstReadTIFFMRCChild::create()"));
    } else {
      for (const auto& e : reports.errors()) ADD_FAILURE() << e.code << " " << e.text;
    }
  }
}

// Layers scaled against the mask: enlarged layers come out placed as in
// the plain mode, without colour of the other kind bleeding across the
// mask's edges; reduced layers are scaled as in the plain mode.
TEST(RstReadTIFFMRCTest, LayersScaledAgainstTheMask) {
  const uint32_t w = 24, h = 16;
  const std::vector<uint8_t> light = {230, 120, 110}, dark = {20, 140, 70}, green = {90, 40, 160};
  // The mask: the foreground is every column from 12 on.
  std::vector<uint8_t> right_half(size_t{3} * h);
  for (uint32_t y = 0; y < h; ++y) {
    right_half[y * 3 + 1] = 0x0F;
    right_half[y * 3 + 2] = 0xFF;
  }
  // A background of 16 x 11 pixels at 200/3 dpi (24 x 16.5 mask pixels):
  // light over the mask's 0 bits, dark over its 1 bits.
  std::vector<uint8_t> split;
  for (uint32_t y = 0; y < 11; ++y) {
    for (uint32_t x = 0; x < 16; ++x)
      split.insert(split.end(), (x < 8 ? light : dark).begin(), (x < 8 ? light : dark).end());
  }
  // A background gradient at twice the mask's resolution.
  std::vector<uint8_t> fine;
  for (uint32_t y = 0; y < 2 * h; ++y) {
    for (uint32_t x = 0; x < 2 * w; ++x) {
      fine.insert(fine.end(), {uint8_t(x * 5), uint8_t(100 + y * 3), uint8_t(x * y % 251)});
    }
  }
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> build;
    // The expected pixel, or empty: as the plain mode gives it.
    std::function<std::vector<uint8_t>(uint32_t, uint32_t)> expect;
  };
  const std::vector<Case> cases = {
      {"an enlarged split background across both mask strips, an enlarged foreground",
       [&] {
         HandPage p(w, h, 8, right_half);
         const size_t bg = p.add_stored_layer(1, 0, 0, 16, 11, 100, 10, {8, 8, 8}, split, {});
         p.file.entry(bg, 282).values = {200, 3};
         p.file.entry(bg, 283).values = {200, 3};
         const size_t fg = p.add_solid_layer(3, 8, 2, 8, 6, 50, green);
         p.set_sub_ifds({bg, fg});
         return p.file.bytes();
       },
       [&](uint32_t x, uint32_t y) {
         if (x < 12) return light;
         return y >= 2 && y < 14 ? green : kBlack;
       }},
      {"an enlarged layer reaching past the right edge",
       [&] {
         HandPage p(w, h, 8, right_half);
         p.set_sub_ifds({p.add_solid_layer(1, 8, 3, 10, 5, 50, light)});
         return p.file.bytes();
       },
       [&](uint32_t x, uint32_t y) {
         if (x >= 12) return kBlack;
         return x >= 8 && y >= 3 && y < 13 ? light : kWhite;
       }},
      {"a reduced layer",
       [&] {
         HandPage p(w, h, 8, right_half);
         p.set_sub_ifds({p.add_stored_layer(1, 0, 0, 2 * w, 2 * h, 200, 10, {8, 8, 8}, fine, {})});
         return p.file.bytes();
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = c.build();
    RstTestReportScope reports;
    const Rows plain = read_page(file);
    const Rows guided = read_page(file, nullptr, true);
    ASSERT_EQ(plain.size(), h);
    ASSERT_EQ(guided.size(), h);
    if (!c.expect) {
      EXPECT_EQ(guided, plain);
    } else {
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
          ASSERT_EQ(at(guided, x, y), c.expect(x, y)) << "at " << x << ", " << y;
        }
      }
    }
    for (const auto& e : reports.errors()) ADD_FAILURE() << e.code << " " << e.text;
  }
}

// Layers that would make every band read far more than the page holds are
// refused (-13) and leave their area its default colour: one wider than
// twice the page and 64 pixels, one of more than 16 pixels per mask pixel.
TEST(RstReadTIFFMRCTest, LayersFarBeyondThePageAreRefused) {
  const std::vector<uint8_t> red = {120, 200, 150};
  struct Case {
    const char* name;
    uint32_t lw, lh, dpi;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"97 pixels wide on a page of 16", 97, 4, 100, true},
      {"96 pixels wide on a page of 16", 96, 4, 100, false},
      {"17 pixels per mask pixel", 136, 68, 1700, true},
      {"16 pixels per mask pixel", 128, 64, 1600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandPage p(16, 8, 4, std::vector<uint8_t>(size_t{2} * 8, 0));
    p.set_sub_ifds({p.add_solid_layer(1, 0, 2, c.lw, c.lh, c.dpi, red)});
    RstTestReportScope reports;
    const Rows rows = read_page(p.file.bytes());
    ASSERT_EQ(rows.size(), 8u);
    for (uint32_t y = 0; y < 8; ++y) {
      const bool inside = !c.refused && y >= 2 && y < 6;
      EXPECT_EQ(at(rows, 5, y), inside ? red : kWhite) << "row " << y;
    }
    EXPECT_EQ(
        reports.has_error(-13, "RstReadTIFFMRCChild::create() - the layer does not fit the page."),
        c.refused);
  }
}

// The default band and the one-layer reader refuse what they cannot make
// (-2), and the default band is the kind's neutral colour.
TEST(RstReadTIFFMRCTest, ChildReadersCheckTheirArguments) {
  const std::vector<uint8_t> red = {120, 200, 150};
  HandPage p(16, 8, 8, std::vector<uint8_t>(size_t{2} * 8, 0));
  const size_t l = p.add_solid_layer(1, 0, 0, 4, 4, 100, red);
  p.set_sub_ifds({l});
  const std::vector<uint8_t> file = p.file.bytes();
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  RstReadTIFFMRC::RstReadTIFFMRCChildHeader layer(storage, RstTIFFTypes::kLittleEndian,
                                                  p.file.ifd_offset(l));
  RstReadTIFFMRC::RstReadTIFFMRCChildHeader mask(storage, RstTIFFTypes::kLittleEndian,
                                                 p.file.ifd_offset(p.mask_ifd));
  MoveInMoveOutInputStorage view(&storage, 0);
  const char* text = "RstReadTIFFMRCChild::create()";
  struct Case {
    const char* name;
    std::function<RstRead*()> make;
  };
  const std::vector<Case> refused = {
      {"an empty band",
       [] {
         return RstReadTIFFMRCChild::create(RstBandRect{true, 0, 0, 3, 3}, 1);
       }},
      {"a band of no rows",
       [] {
         return RstReadTIFFMRCChild::create(RstBandRect{false, 0, 4, 3, 3}, 1);
       }},
      {"no view", [&] { return RstReadTIFFMRCChild::create(nullptr, &layer, 16, 0, 8, 1, 1); }},
      {"no layer", [&] { return RstReadTIFFMRCChild::create(&view, nullptr, 16, 0, 8, 1, 1); }},
      {"no rows", [&] { return RstReadTIFFMRCChild::create(&view, &layer, 16, 0, 0, 1, 1); }},
      {"the mask IFD", [&] { return RstReadTIFFMRCChild::create(&view, &mask, 16, 0, 8, 1, 1); }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> node(c.make());
    EXPECT_EQ(node, nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, text));
  }
  for (uint32_t kind : {RstReadTIFFMRC::kBackground, RstReadTIFFMRC::kForeground}) {
    std::unique_ptr<RstRead, RstEnd> band(
        RstReadTIFFMRCChild::create(RstBandRect{false, 0, 0, 2, 1}, kind));
    ASSERT_NE(band, nullptr);
    const std::vector<uint8_t>& colour = kind == RstReadTIFFMRC::kBackground ? kWhite : kBlack;
    std::vector<uint8_t> line;
    for (int i = 0; i < 3; ++i) line.insert(line.end(), colour.begin(), colour.end());
    EXPECT_EQ(rst_test_read_all(band.get()), Rows(2, line));
  }
  // The layer in rows 2 to 5 of a 16-pixel page: its pixels in rows 2 and
  // 3, the background's white beside and below them.
  std::unique_ptr<RstRead, RstEnd> placed(
      RstReadTIFFMRCChild::create(&view, &layer, 16, 2, 4, 100, 100));
  ASSERT_NE(placed, nullptr);
  const Rows rows = rst_test_read_all(placed.get());
  ASSERT_EQ(rows.size(), 4u);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      EXPECT_EQ(at(rows, x, y), x < 4 && y < 2 ? red : kWhite) << "at " << x << ", " << y;
    }
  }
}

TEST(RstReadTIFFMRCTest, ResetHalfwayStartsAgainAndReusesTheLayersRead) {
  const uint32_t w = 16, h = 24;
  const std::vector<uint8_t> red = {120, 200, 150};
  HandPage p(w, h, 8, square_mask(w, h));
  const size_t l = p.add_solid_layer(1, 0, 6, 4, 12, 100, red);
  p.file.link(l, l);  // a looping chain: reported once, when it is first read
  p.set_sub_ifds({l});
  const std::vector<uint8_t> file = p.file.bytes();
  Rows fresh;
  {
    RstTestReportScope fresh_reports;
    fresh = read_page(file);
  }
  ASSERT_EQ(fresh.size(), h);

  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  RstTestReportScope reports;
  std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
  ASSERT_NE(reader, nullptr);
  std::vector<uint8_t> line(reader->line_bytes());
  for (int i = 0; i < 12; ++i) ASSERT_EQ(reader->read(line.data()), w * 3);
  reader->reset();
  EXPECT_EQ(rst_test_read_all(reader.get()), fresh);
  size_t chain_reports = 0;
  for (const auto& e : reports.errors()) chain_reports += e.code == -13;
  EXPECT_EQ(chain_reports, 1u);
}

}  // namespace

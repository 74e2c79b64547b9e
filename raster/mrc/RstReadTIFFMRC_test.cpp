// The TIFF-FX MRC page reader: pages of the project's MRC writer read back,
// and hand-built pages for the placement rules and damaged layer chains.
#include "raster/mrc/RstReadTIFFMRC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/jpeg/RstEncodeJPEGOption.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/mrc/testing/RstMRCWriteTesting.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/tiff/testing/TiffTestFile.h"

namespace {

using namespace rst_mrc_write_testing;

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Rows = std::vector<std::vector<uint8_t>>;

// Reads the composed page of `file` through the TIFF page reader.
Rows read_page(const std::vector<uint8_t>& file, RstHeader* header = nullptr) {
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
  if (!reader) return {};
  if (header) *header = RstHeader(*reader);
  return rst_test_read_all(reader.get());
}

const uint8_t* pixel(const Rows& rows, uint32_t x, uint32_t y) { return &rows[y][size_t{x} * 3]; }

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
  const std::vector<Case> cases = {
      {0, 1, 1, 0, nullptr, nullptr},  {1, 1, 1, 64, &mmr, nullptr}, {1, 2, 2, 0, &t85, &jpeg},
      {1, 4, 8, 50, &mmr, &jpeg},      {2, 1, 1, 0, &t85, nullptr},  {2, 2, 4, 100, nullptr, &jpeg},
      {0, 8, 2, 40, &mmr, &jpeg},      {0, 2, 1, 64, &t85, nullptr}};
  const uint32_t width = 200, height = 260;
  const Image page = rgb_page(width, height, 3);
  const std::vector<uint8_t> white = {255, 128, 96}, black = {0, 128, 96};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " reductions "
                                    << c.background_reduction << "/" << c.foreground_reduction
                                    << " rows " << c.rows_per_strip << " mask coded "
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
    RstHeader h;
    const Rows rows = read_page(w.file, &h);
    ASSERT_EQ(rows.size(), height);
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

// A hand-built MRC page, little-endian: a mask of `width` x `height` at 100
// dpi, uncompressed, WhiteIsZero, in strips of `rows` rows; the layer IFDs
// follow the mask's IFD.
constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;

struct HandPage {
  TiffTestFile file;
  uint32_t width, height, rows;
  size_t mask_ifd = 0;

  HandPage(uint32_t w, uint32_t h, uint32_t r, const std::vector<uint8_t>& mask_bits)
      : width(w), height(h), rows(r) {
    const uint32_t line = (w + 7) / 8;
    std::vector<uint32_t> offsets, counts;
    for (uint32_t y = 0; y < h; y += r) {
      const uint32_t n = std::min(r, h - y);
      offsets.push_back(file.add_data(std::vector<uint8_t>(
          mask_bits.begin() + size_t{y} * line, mask_bits.begin() + size_t{y + n} * line)));
      counts.push_back(n * line);
    }
    mask_ifd = file.add_ifd({{254, kLong, {0x10}},
                             {256, kLong, {w}},
                             {257, kLong, {h}},
                             {258, kShort, {1}},
                             {259, kShort, {1}},
                             {262, kShort, {0}},
                             {273, kLong, offsets},
                             {277, kShort, {1}},
                             {278, kLong, {r}},
                             {279, kLong, counts},
                             {282, kRational, {100, 1}},
                             {283, kRational, {100, 1}},
                             {296, kShort, {2}},
                             {330, kLong, {}},
                             {34732, kLong, {2, 1}}});
  }

  // A layer IFD of `kind` at (x, y) mask pixels, `lw` x `lh` at `dpi`, of
  // one Lab colour stored uncompressed (`colour` empty: no strips).
  size_t add_layer(uint32_t kind, uint32_t x, uint32_t y, uint32_t lw, uint32_t lh, uint32_t dpi,
                   const std::vector<uint8_t>& colour, uint32_t strip_offset) {
    std::vector<TiffTestEntry> e = {{254, kLong, {0x10}},
                                    {256, kLong, {lw}},
                                    {257, kLong, {lh}},
                                    {258, kShort, {8, 8, 8}},
                                    {259, kShort, {1}},
                                    {262, kShort, {10}},
                                    {277, kShort, {3}},
                                    {278, kLong, {lh}},
                                    {282, kRational, {dpi, 1}},
                                    {283, kRational, {dpi, 1}},
                                    {286, kRational, {x, 100}},
                                    {287, kRational, {y, 100}},
                                    {296, kShort, {2}},
                                    {34732, kLong, {kind, 1}}};
    if (!colour.empty()) {
      e.push_back({273, kLong, {strip_offset}});
      e.push_back({279, kLong, {lw * lh * 3}});
    } else {
      e.push_back({273, kLong, {0}});
      e.push_back({279, kLong, {0}});
    }
    std::sort(e.begin(), e.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    return file.add_ifd(e);
  }
  // A layer of one colour stored uncompressed.
  size_t add_solid_layer(uint32_t kind, uint32_t x, uint32_t y, uint32_t lw, uint32_t lh,
                         uint32_t dpi, const std::vector<uint8_t>& colour);
  void set_sub_ifds(const std::vector<size_t>& layers) {
    // The list's size moves the IFDs behind the mask's: set it first.
    file.entry(mask_ifd, 330).values.assign(layers.size(), 0);
    std::vector<uint32_t> offsets;
    for (size_t l : layers) offsets.push_back(file.ifd_offset(l));
    file.entry(mask_ifd, 330).values = offsets;
  }
};

std::vector<uint8_t> solid(uint32_t w, uint32_t h, std::vector<uint8_t> lab) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < w * h; ++i) out.insert(out.end(), lab.begin(), lab.end());
  return out;
}

size_t HandPage::add_solid_layer(uint32_t kind, uint32_t x, uint32_t y, uint32_t lw, uint32_t lh,
                                 uint32_t dpi, const std::vector<uint8_t>& colour) {
  return add_layer(kind, x, y, lw, lh, dpi, colour, file.add_data(solid(lw, lh, colour)));
}

// The mask of a hand page: a black (1) square from (4, 4) to (11, 11).
std::vector<uint8_t> square_mask(uint32_t w, uint32_t h) {
  const uint32_t line = (w + 7) / 8;
  std::vector<uint8_t> bits(size_t{line} * h);
  for (uint32_t y = 4; y < 12 && y < h; ++y) {
    for (uint32_t x = 4; x < 12 && x < w; ++x) bits[y * line + x / 8] |= 0x80 >> (x % 8);
  }
  return bits;
}

bool in_square(uint32_t x, uint32_t y) { return x >= 4 && x < 12 && y >= 4 && y < 12; }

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

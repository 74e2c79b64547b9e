/*
 * Checks the index table and the reducers built on it, plus the cloning of a binarize command. The
 * table is compared with a slow search that shares no code with it, and its limits are probed from
 * both sides. The reducer tests then use small maps whose nearest entries can be worked out by
 * hand, compare the ways of making the stage with one another, and pin the status and text of each
 * refusal they provoke. Random data comes from fixed seeds, so a failure repeats on the next run.
 */
#include "raster/color/RstReduceColor8xNTo8C.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstBinarize.h"
#include "raster/color/RstColormapIndexTable.h"
#include "raster/color/RstConvertBits8To1ED.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
const char* const kCreate3 = "RstReduceColor8x3To8CCmap::create()";

// The entry count follows from the data: 12 bytes with 3 channels make 4 entries. The bytes must
// therefore be whole entries for 8-bit maps.
CountedPointer<RstColormap> map_of(std::uint32_t channels, const Bytes& entries,
                                   std::uint32_t bits = 8) {
  return CountedPointer<RstColormap>(new RstColormap(
      bits, channels, static_cast<std::uint32_t>(entries.size() / channels), entries.data()));
}

// The index of the entry nearest to the centre of a pixel's cell, searched
// over the whole map for every pixel.
std::uint8_t nearest_to_cell_centre(const RstColormap& map, int b, int c0, int c1, int c2) {
  // With b = 5 the shift is 3, so a sample of 205 gives (205 >> 3) << 3 = 200, plus half a cell of
  // 8, which is a centre of 204.
  const int s = 8 - b;
  const int centre[3] = {((c0 >> s) << s) + (1 << s) / 2, ((c1 >> s) << s) + (1 << s) / 2,
                         ((c2 >> s) << s) + (1 << s) / 2};
  std::uint32_t best = 0;
  // A negative distance marks that no entry has been tried yet, so entry 0 is taken whatever its
  // distance.
  long best_distance = -1;
  const std::uint8_t* entry = map.data();
  for (std::uint32_t e = 0; e < map.entries(); ++e, entry += 3) {
    long d = 0;
    for (std::uint32_t c = 0; c < 3; ++c) {
      const long diff = long{entry[c]} - centre[c];
      d += diff * diff;
    }
    // The strict comparison keeps the earlier of two equally near entries, which is the tie rule
    // the table is held to.
    if (best_distance < 0 || d < best_distance) {
      best_distance = d;
      best = e;
    }
  }
  return static_cast<std::uint8_t>(best);
}

TEST(RstColormapIndexTable, EqualsABruteForceNearestCentreSearch) {
  std::mt19937 rng(205);
  // The pairs cover the smallest and largest accepted bit counts, 2 and 7, and a full map of 256
  // entries. Seven bits mean 128 x 128 x 128 = 2097152 cells to search, so that case has just 5
  // entries.
  for (const auto& [b, entries] : {std::pair{5, 37u}, std::pair{5, 256u}, std::pair{3, 200u},
                                   std::pair{2, 9u}, std::pair{7, 5u}}) {
    SCOPED_TRACE(testing::Message() << "b " << b << ", " << entries << " entries");
    Bytes data(std::size_t{entries} * 3);
    for (auto& v : data) v = static_cast<std::uint8_t>(rng());
    CountedPointer<RstColormap> map = map_of(3, data);
    const RstColormapIndexTable table(map, b);
    ASSERT_TRUE(table.valid());
    const int n = 1 << b;
    // One probe per cell is enough, as the samples of a cell share an index. The step leads to the
    // lowest sample of the cell: with b = 3 it is 32, giving 0, 32, 64 and on to 224.
    const int step = 256 / n;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        for (int k = 0; k < n; ++k) {
          ASSERT_EQ(nearest_to_cell_centre(*map, b, i * step, j * step, k * step),
                    table.index(i * step, j * step, k * step))
              << i << ", " << j << ", " << k;
        }
      }
    }
  }
}

TEST(RstColormapIndexTable, RefusesWhatHasNoTable) {
  struct Case {
    const char* name;
    CountedPointer<RstColormap> map;
    int b;
  };
  // Apart from the property named, the cases aim at a plain three-channel map with 5 bits. The 257
  // entries are one more than an 8-bit index can number.
  const Case cases[] = {
      {"b 8: no cell centre", map_of(3, {0, 0, 0}), 8},
      {"b 1", map_of(3, {0, 0, 0}), 1},
      {"b 0", map_of(3, {0, 0, 0}), 0},
      {"no map", CountedPointer<RstColormap>(), 5},
      {"4 channels", map_of(4, {0, 0, 0, 0}), 5},
      {"2-bit entries", map_of(3, {0}, 2), 5},
      {"257 entries", map_of(3, Bytes(257 * 3, 0)), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scope has to exist before the table, because the constructor is what reports.
    RstTestReportScope reports;
    const RstColormapIndexTable table(c.map, c.b);
    EXPECT_FALSE(table.valid());
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT,
                                  "RstColormapIndexTable::RstColormapIndexTable()"));
  }
}

// The indices of `pixels` (8-bit RGB) reduced to `map`.
Bytes reduce(const Bytes& pixels, const CountedPointer<RstColormap>& map) {
  const auto width = static_cast<std::uint32_t>(pixels.size() / 3);
  RstRead* src =
      color_test_source(color_test_header(width, 1, 8, 3, RstColorType::rgb()), {pixels});
  RstRead* node = RstReduceColor8x3To8CCmap::create(src, map);
  // A refused create leaves the source with the caller, so it is ended here; after success the
  // node stands for the whole chain.
  if (!node) {
    src->end();
    ADD_FAILURE() << "no stage";
    return {};
  }
  const RstHeader h(*node);
  EXPECT_EQ(1u, h.samples_per_pixel);
  EXPECT_EQ(8u, h.bits_per_sample);
  EXPECT_EQ(RstColorType::rgb(), h.color_type);
  // The handles themselves are compared: this form passes the caller's map on and makes no copy of
  // it.
  EXPECT_TRUE(h.colormap == map);
  const Lines lines = color_test_drain(node);
  return lines.empty() ? Bytes() : lines[0];
}

TEST(RstReduceColor8x3To8CCmap, BlackAndWhiteSplitsTheGreysAtTheMiddle) {
  const CountedPointer<RstColormap> map = map_of(3, {0, 0, 0, 255, 255, 255});
  Bytes greys;
  Bytes expected;
  for (int v = 0; v < 256; ++v) {
    greys.insert(greys.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
    // The split falls on a cell border. Greys 120 to 127 have the centre 124, which is 124 from
    // black and 131 from white; greys 128 to 135 have the centre 132, at 132 and 123.
    expected.push_back(v >= 128);
  }
  EXPECT_EQ(expected, reduce(greys, map));
}

TEST(RstReduceColor8x3To8CCmap, PixelsOfOneCellShareAnIndex) {
  const CountedPointer<RstColormap> map = map_of(3, {10, 10, 10, 4, 4, 4, 4, 4, 4, 200, 30, 30});
  // Equal entries 1 and 2: the lower index wins. (0, 0, 0) and (7, 7, 7)
  // lie in the cell whose centre (4, 4, 4) is entry 1 itself.
  EXPECT_EQ((Bytes{1, 1, 3, 0}), reduce({0, 0, 0, 7, 7, 7, 205, 25, 35, 12, 12, 12}, map));
}

TEST(RstReduceColor8x3To8CCmap, TheThreeFormsAgree) {
  const Bytes entries = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  const CountedPointer<RstColormap> shared = map_of(3, entries);
  Bytes pixels;
  std::mt19937 rng(3);
  // The 300 bytes are one line of 100 three-byte pixels. Each form gets a new source over the same
  // bytes, since draining uses a source up.
  for (int i = 0; i < 300; ++i) pixels.push_back(static_cast<std::uint8_t>(rng()));
  const RstHeader h = color_test_header(100, 1, 8, 3, RstColorType::rgb());
  const Lines by_map =
      color_test_drain(RstReduceColor8x3To8CCmap::create(color_test_source(h, {pixels}), shared));
  const Lines by_copy =
      color_test_drain(RstReduceColor8x3To8CCmap::create(color_test_source(h, {pixels}), *shared));
  // Five bits match what the map forms choose for themselves; another count would move the cell
  // centres and could change indices.
  const RstColormapIndexTable table(shared, 5);
  const Lines by_table =
      color_test_drain(RstReduceColor8x3To8CCmap::create(color_test_source(h, {pixels}), table));
  EXPECT_EQ(by_map, by_copy);
  EXPECT_EQ(by_map, by_table);
}

TEST(RstReduceColor8x3To8CCmap, RefusedInputs) {
  const RstHeader rgb = color_test_header(2, 1, 8, 3, RstColorType::rgb());
  const RstHeader cmyk = color_test_header(2, 1, 8, 4, RstColorType::cmyk());
  const RstColormap two_bit(2, 3, 2);
  const RstColormap four_channel(8, 4, 2);
  const RstColormap good(8, 3, 2);
  // Just the encoding differs from the accepted header, so the -3 below can come from nothing
  // else.
  RstHeader coded = rgb;
  coded.encode_type = RstEncodeType::kPackBits;
  color_test_expect_refused(
      rgb, [&](RstRead* src) { return RstReduceColor8x3To8CCmap::create(src, two_bit); },
      RST_STATUS_BAD_ARGUMENT, kCreate3);
  color_test_expect_refused(
      rgb, [&](RstRead* src) { return RstReduceColor8x3To8CCmap::create(src, four_channel); },
      RST_STATUS_BAD_ARGUMENT, kCreate3);
  color_test_expect_refused(
      cmyk, [&](RstRead* src) { return RstReduceColor8x3To8CCmap::create(src, good); },
      RST_STATUS_BAD_LINK, kCreate3);
  color_test_expect_refused(
      coded, [&](RstRead* src) { return RstReduceColor8x3To8CCmap::create(src, good); },
      RST_STATUS_BAD_LINK, kCreate3);
}

TEST(RstReduceColor8x4To8CCmap, ReducesInRgbAndKeepsTheCallersEntries) {
  // CMYK entries: white, cyan, magenta, black (by K), and a dark red.
  const Bytes entries = {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 230, 230, 60};
  const RstColormap map(8, 4, 5, entries.data());
  // Each entry as a pixel, and a few near ones.
  Bytes pixels = entries;
  // Three near pixels follow the five entries, making the 8 pixels of the line: almost white,
  // almost cyan and almost black, expected at 0, 1 and 3.
  pixels.insert(pixels.end(), {3, 2, 1, 0, 250, 5, 0, 0, 0, 0, 0, 250});
  RstRead* src = color_test_source(color_test_header(8, 1, 8, 4, RstColorType::cmyk()), {pixels});
  // The call goes through the general form, so the choice of the four-channel path is tested as
  // well.
  RstRead* node = RstReduceColor8xNTo8CCmap::create(src, map);
  ASSERT_NE(nullptr, node);
  const RstHeader h(*node);
  EXPECT_EQ(RstColorType::cmyk(), h.color_type);
  EXPECT_EQ(1u, h.samples_per_pixel);
  ASSERT_TRUE(h.colormap);
  EXPECT_EQ(4u, h.colormap->channels());
  EXPECT_EQ(entries, Bytes(h.colormap->data(), h.colormap->data() + h.colormap->size()))
      << "the caller's exact entries, not a round trip through RGB";
  EXPECT_EQ((Lines{{0, 1, 2, 3, 4, 0, 1, 3}}), color_test_drain(node));
}

TEST(RstReduceColor8xNTo8CCmap, RefusedRequests) {
  const char* const kText = "RstReduceColor8xNTo8CCmap::create()";
  const RstColormap cmyk_map(8, 4, 2);
  const RstColormap rgb_map(8, 3, 2);
  const RstColormap gray_map(8, 1, 2);
  // The four-channel map is acceptable in itself and so is the input; the refusal comes from
  // comparing their channel counts.
  color_test_expect_refused(
      color_test_header(2, 1, 8, 3, RstColorType::rgb()),
      [&](RstRead* src) { return RstReduceColor8xNTo8CCmap::create(src, cmyk_map); },
      RST_STATUS_BAD_ARGUMENT, kText);
  // One channel fails the first check on the map, before the input's header is looked at.
  color_test_expect_refused(
      color_test_header(2, 1, 8, 3, RstColorType::rgb()),
      [&](RstRead* src) { return RstReduceColor8xNTo8CCmap::create(src, gray_map); },
      RST_STATUS_BAD_ARGUMENT, kText);
  color_test_expect_refused(
      color_test_header(2, 1, 16, 3, RstColorType::rgb()),
      [&](RstRead* src) { return RstReduceColor8xNTo8CCmap::create(src, rgb_map); },
      RST_STATUS_BAD_LINK, kText);
  color_test_expect_refused(
      color_test_header(2, 1, 8, 3, RstColorType::rgb()),
      [&](RstRead* src) {
        return RstReduceColor8xNTo8CCmap::create(src, CountedPointer<RstColormap>());
      },
      RST_STATUS_BAD_ARGUMENT, kText);
  // The colour type says CMYK but there are three samples per pixel; the sample count decides, and
  // the text is that of the four-channel reducer called directly.
  color_test_expect_refused(
      color_test_header(2, 1, 8, 3, RstColorType::cmyk()),
      [&](RstRead* src) { return RstReduceColor8x4To8CCmap::create(src, cmyk_map); },
      RST_STATUS_BAD_LINK, "RstReduceColor8x4To8CCmap::create()");
}

TEST(RstBinarize, EDFloydCloneMakesTheSameStage) {
  const RstHeader gray = color_test_header(9, 3, 8, 1, RstColorType::gray());
  const Lines lines = RstTestSource::pattern_lines(gray, 7);
  std::unique_ptr<RstBinarize::BinarizeCommand> command(new RstBinarize::EDFloyd);
  std::unique_ptr<RstBinarize::BinarizeCommand> copy = command->clone();
  ASSERT_NE(nullptr, copy);
  command.reset();  // the copy stands on its own
  RstRead* node = copy->make(color_test_source(gray, lines));
  // The cast proves the type of the stage, and the comparison below proves its output against a
  // stage made directly from the same lines.
  ASSERT_NE(nullptr, dynamic_cast<RstConvertBits8To1EDType1*>(node));
  EXPECT_EQ(color_test_drain(RstConvertBits8To1EDType1::create(color_test_source(gray, lines))),
            color_test_drain(node));
}

}  // namespace

/*
 * Checks how a header shares its colour map on copy and assignment, how it is filled from a node,
 * and the edges of its line size and format comparison. Sharing is observed through the map's use
 * count and address, while equality is tested with separately built maps.
 */
#include "raster/core/RstHeader.h"

#include <gtest/gtest.h>

#include "raster/core/testing/RstTestCountingNode.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

// Each call makes a new map. Two maps with the same first byte are equal in content but distinct
// objects, which lets a test tell sharing from equality.
CountedPointer<RstColormap> map_of(uint8_t first) {
  const uint8_t data[6] = {first, 2, 3, 4, 5, 6};
  return make_counted<RstColormap>(8u, 3u, 2u, data);
}

TEST(RstHeader, DefaultIsZeroedAndEmpty) {
  RstHeader h;
  EXPECT_EQ(h.width, 0u);
  EXPECT_EQ(h.height, 0u);
  EXPECT_EQ(h.bits_per_sample, 0u);
  EXPECT_EQ(h.samples_per_pixel, 0u);
  EXPECT_EQ(h.sample_format, RstSampleFormat::kUnsigned);
  EXPECT_EQ(h.encode_type, RstEncodeType::kRaw);
  EXPECT_FALSE(h.colormap);
  EXPECT_EQ(h.color_type, nullptr);
}

TEST(RstHeader, CopySharesColormap) {
  RstHeader a(4, 2, 8, 1, RstEncodeType::kRaw, RstColorType::gray(), map_of(1));
  RstHeader b = a;
  EXPECT_EQ(b.colormap.get(), a.colormap.get());
  // One count for each header; the temporary passed to the constructor was moved along and holds
  // none.
  EXPECT_EQ(a.colormap.use_count(), 2);
  EXPECT_TRUE(b.same_format(a));
}

TEST(RstHeader, AssignmentReleasesOldMapAndSharesNew) {
  RstHeader held(1, 1, 8, 1, RstEncodeType::kRaw, nullptr, map_of(1));
  // Keeps the old map alive after the assignment, so that its count can still be read.
  CountedPointer<RstColormap> watch_old = held.colormap;
  RstHeader other(1, 1, 8, 1, RstEncodeType::kRaw, nullptr, map_of(9));
  held = other;
  EXPECT_EQ(watch_old.use_count(), 1);  // only the watcher is left
  EXPECT_EQ(held.colormap.get(), other.colormap.get());
  EXPECT_EQ(other.colormap.use_count(), 2);
  // Self-assignment must neither drop the map nor count it twice.
  held = held;
  EXPECT_EQ(other.colormap.use_count(), 2);
}

TEST(RstHeader, FromNodeAsksNodeHeader) {
  RstHeader with_map(5, 3, 8, 1, RstEncodeType::kRaw, RstColorType::gray(), map_of(3));
  RstRead* source = RstTestSource::create(with_map);
  RstHeader copy(*source);
  EXPECT_TRUE(copy.same_format(with_map));
  EXPECT_EQ(copy.colormap.get(), with_map.colormap.get());
  source->end();

  RstTestCountingNode::Options options;
  // Has no colour map, so the header filled from this node must come out with an empty one.
  options.header = RstHeader(7, 1, 1, 1);
  RstRead* no_map = RstTestCountingNode::create({}, options);
  RstHeader empty(*no_map);
  EXPECT_EQ(empty.width, 7u);
  EXPECT_FALSE(empty.colormap);
  no_map->end();
}

TEST(RstHeader, RawLineBytesIn64Bits) {
  struct Case {
    uint32_t width, samples, bits;
    uint64_t bytes;
    bool fits;
  } cases[] = {
      {1, 1, 1, 1, true},
      {8, 1, 1, 1, true},
      {9, 1, 1, 2, true},
      {4961, 1, 1, 621, true},
      {3, 3, 8, 9, true},
      {0, 3, 8, 0, true},
      {0xFFFFFFFF, 4, 16, uint64_t{0xFFFFFFFF} * 8, false},
      {0x7FFFFFFF, 1, 8, 0x7FFFFFFF, true},
      {0x80000000, 1, 8, 0x80000000, false},
  };
  // The rows cover rounding up (4961 bits are 620 bytes and 1 bit, so 621), an empty line, a size
  // beyond 32 bits, and both sides of the limit: 0x7FFFFFFF bytes fit, one more does not.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.samples << "x" << c.bits);
    RstHeader h(c.width, 1, c.bits, c.samples);
    EXPECT_EQ(h.raw_line_bytes(), c.bytes);
    EXPECT_EQ(h.line_fits(), c.fits);
  }
}

TEST(RstHeader, SameFormatComparesEveryField) {
  const RstHeader base(4, 2, 8, 3, RstEncodeType::kRaw, RstColorType::rgb(), map_of(1));
  // Applies one change to a fresh copy of base, so each expectation depends on a single field.
  auto changed = [&](auto change) {
    RstHeader h = base;
    change(h);
    return h.same_format(base);
  };
  EXPECT_TRUE(changed([](RstHeader&) {}));
  EXPECT_TRUE(changed([](RstHeader& h) { h.colormap = map_of(1); }));  // equal map
  EXPECT_FALSE(changed([](RstHeader& h) { h.colormap = map_of(2); }));
  EXPECT_FALSE(changed([](RstHeader& h) { h.colormap.reset(); }));
  EXPECT_FALSE(changed([](RstHeader& h) { h.width = 5; }));
  EXPECT_FALSE(changed([](RstHeader& h) { h.height = 1; }));
  EXPECT_FALSE(changed([](RstHeader& h) { h.bits_per_sample = 16; }));
  EXPECT_FALSE(changed([](RstHeader& h) { h.samples_per_pixel = 1; }));
  EXPECT_FALSE(changed([](RstHeader& h) { h.sample_format = RstSampleFormat::kFloat; }));
  EXPECT_FALSE(changed([](RstHeader& h) { h.encode_type = RstEncodeType::kRunLength; }));
  // Colour types compare by address, so another singleton is enough to differ.
  EXPECT_FALSE(changed([](RstHeader& h) { h.color_type = RstColorType::cmy(); }));
}

}  // namespace

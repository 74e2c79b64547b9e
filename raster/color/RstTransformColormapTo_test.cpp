/*
 * Tests three stages around colour maps: the reader that shows a map as a one-line image, the
 * writer that stores such a line into a map, and the stage that uses both to convert the map of an
 * indexed image. The conversion tests look at the new map through the header, and one also drains
 * the indices to show that they are unchanged. The refusal tests record the reports and, where a
 * source was linked, check that it has no outputs left before ending it.
 */
#include "raster/color/RstTransformColormapTo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstReadColormap.h"
#include "raster/color/RstWriteColormap.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstWrite.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Entry i holds the value i, so the expected colour of a converted entry follows directly from its
// index.
RstColormap* gray_ramp() {
  auto* map = new RstColormap(8, 1, 256);
  for (int i = 0; i < 256; ++i) map->data()[i] = static_cast<std::uint8_t>(i);
  return map;
}

Bytes bytes_of(const RstColormap& map) { return Bytes(map.data(), map.data() + map.size()); }

TEST(RstTransformColormapTo, GrayMapToRgbKeepsTheIndices) {
  // The indices include both ends of the map, 0 and 255, and differ within each line, so a changed
  // or moved index would show.
  const Lines lines = {{0, 7, 255, 128}, {1, 2, 3, 4}};
  RstRead* src =
      color_test_source(color_test_header(4, 2, 8, 1, RstColorType::gray(), gray_ramp()), lines);
  RstRead* node = RstTransformColormapTo::create(src, RstColorType::rgb(), nullptr);
  ASSERT_NE(nullptr, node);
  const RstHeader h(*node);
  EXPECT_EQ(RstColorType::rgb(), h.color_type);
  // These two fields describe the index pixels, not the colours: they stay at 8 bits and 1 sample
  // although the map now has 3 channels.
  EXPECT_EQ(8u, h.bits_per_sample);
  EXPECT_EQ(1u, h.samples_per_pixel);
  ASSERT_TRUE(h.colormap);
  EXPECT_EQ(256u, h.colormap->entries());
  EXPECT_EQ(3u, h.colormap->channels());
  EXPECT_EQ(8u, h.colormap->bits());
  for (std::uint32_t e = 0; e < 256; ++e) {
    // Gray becomes three equal channels, so entry 128 must read 128, 128, 128. ASSERT stops at the
    // first wrong entry instead of printing up to 768 failures.
    for (std::uint32_t c = 0; c < 3; ++c) ASSERT_EQ(e, h.colormap->value(e, c)) << e;
  }
  EXPECT_EQ(lines, color_test_drain(node));
}

TEST(RstTransformColormapTo, RefusesAnInputWithoutMap) {
  color_test_expect_refused(
      color_test_header(2, 1, 8, 1, RstColorType::gray()),
      [](RstRead* src) {
        return RstTransformColormapTo::create(src, RstColorType::rgb(), nullptr);
      },
      RST_STATUS_BAD_ARGUMENT, "RstTransformColormapTo::create()");
  RstTestReportScope reports;
  // A null input has no source to build or end, so it is tried apart from the helper above.
  EXPECT_EQ(nullptr, RstTransformColormapTo::create(nullptr, RstColorType::rgb(), nullptr));
}

TEST(RstTransformColormapTo, AMapThatCannotBeConvertedFailsTheStage) {
  // A 16-bit gray map asked for L*: the conversion refuses, and no map of
  // unconverted entries is passed off as L*.
  auto* map = new RstColormap(16, 1, 2);
  RstTestReportScope reports;
  RstRead* src =
      color_test_source(color_test_header(2, 1, 8, 1, RstColorType::gray(), map), {{0, 1}});
  EXPECT_EQ(nullptr, RstTransformColormapTo::create(src, RstColorType::lstar(), nullptr));
  // Two reports are expected: the conversion gives the actual reason, then initiate() adds that
  // the stage as a whole failed.
  EXPECT_TRUE(reports.has_error(RST_STATUS_NOT_SUPPORTED, "RstTransformColorTo::create()"));
  EXPECT_TRUE(reports.has_error(RST_STATUS_NO_MEMORY, "RstTransformColormapTo::initiate()"));
  EXPECT_TRUE(src->outputs().empty());
  src->end();
}

TEST(RstReadColormap, PresentsTheEntriesAsOneLine) {
  struct Case {
    const char* name;
    std::uint32_t bits, channels, entries;
    Bytes data;
  };
  // 0x1B is 00 01 10 11 in binary, so the four 2-bit entries 0, 1, 2 and 3 share one byte.
  const Case cases[] = {
      {"2 bits, 4 entries", 2, 1, 4, {0x1B}},
      {"8 bits x 3, 2 entries", 8, 3, 2, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 9 x 9 size matches neither map, so the width, height and sample layout checked below can
    // only come from the map. The colour type alone is taken from this header.
    RstHeader h = color_test_header(9, 9, 8, 1, RstColorType::cmyk(),
                                    new RstColormap(c.bits, c.channels, c.entries, c.data.data()));
    RstRead* reader = RstReadColormap::create(h);
    ASSERT_NE(nullptr, reader);
    // Assigning an empty header drops this test's reference to the map before the entries are
    // read.
    h = RstHeader();  // the reader keeps the map alive by itself
    const RstHeader image(*reader);
    EXPECT_EQ(c.entries, image.width);
    EXPECT_EQ(1u, image.height);
    EXPECT_EQ(c.bits, image.bits_per_sample);
    EXPECT_EQ(c.channels, image.samples_per_pixel);
    EXPECT_EQ(RstEncodeType::kRaw, image.encode_type);
    EXPECT_EQ(RstColorType::cmyk(), image.color_type);
    // The entries are now plain pixels; a map left in the header would make them look like
    // indices.
    EXPECT_FALSE(image.colormap);
    EXPECT_EQ(Lines{c.data}, color_test_drain(reader));
  }
}

TEST(RstReadColormap, SixteenBitValuesComeInTheLinesByteOrder) {
  const std::uint8_t packed[4] = {0x12, 0x34, 0xAB, 0xCD};  // most significant byte first
  RstRead* reader = RstReadColormap::create(
      color_test_header(2, 1, 8, 1, RstColorType::gray(), new RstColormap(16, 1, 2, packed)));
  ASSERT_NE(nullptr, reader);
  const Lines lines = color_test_drain(reader);
  ASSERT_EQ(1u, lines.size());
  ASSERT_EQ(4u, lines[0].size());
  std::uint16_t values[2];
  // Copying into 16-bit integers compares values in the machine's own byte order, so the test
  // holds on either kind. On a little-endian machine the line itself holds 34 12 CD AB.
  std::memcpy(values, lines[0].data(), 4);
  EXPECT_EQ(0x1234, values[0]);
  EXPECT_EQ(0xABCD, values[1]);
}

TEST(RstTransformColormapTo, SixteenBitMapKeepsItsValues) {
  // The two bytes of each value differ, so a swap would show, as 0x3412 for 0x1234, and so would a
  // conversion that went through 8 bits.
  const std::uint8_t packed[4] = {0x12, 0x34, 0xFF, 0xFE};
  RstRead* src = color_test_source(
      color_test_header(2, 1, 8, 1, RstColorType::gray(), new RstColormap(16, 1, 2, packed)),
      {{1, 0}});
  RstRead* node = RstTransformColormapTo::create(src, RstColorType::rgb(), nullptr);
  ASSERT_NE(nullptr, node);
  const RstHeader h(*node);
  ASSERT_TRUE(h.colormap);
  EXPECT_EQ(16u, h.colormap->bits());
  for (std::uint32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(0x1234u, h.colormap->value(0, c));
    EXPECT_EQ(0xFFFEu, h.colormap->value(1, c));
  }
  // Only the map matters here, so the node is ended without reading its lines.
  node->end();
}

TEST(RstReadColormap, RefusesAHeaderWithoutMap) {
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstReadColormap::create(color_test_header(2, 1, 8, 1, RstColorType::gray())));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstReadColormap::create()"));
}

// Runs the writer over a source of `header` and `lines` into `target`.
RstWrite* write_colormap(const RstHeader& header, const Lines& lines,
                         CountedPointer<RstColormap>& target) {
  // The source belongs to the chain once the writer exists, so the caller ends only the returned
  // writer. If no writer was made, the source is ended here and null is returned.
  RstRead* src = color_test_source(header, lines);
  RstWrite* writer = RstWriteColormap::create(src, target);
  if (!writer) {
    src->end();
    return nullptr;
  }
  while (writer->write() > 0) {
  }
  // Returned without being ended so that the caller can still ask for its status.
  return writer;
}

TEST(RstWriteColormap, StoresTheLineIntoTheMap) {
  Bytes line(48);
  // The largest value is 3 x 47 + 1 = 142, so nothing wraps and all 48 bytes, 16 entries of 3
  // channels, are different.
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>(3 * i + 1);
  const RstHeader h = color_test_header(16, 1, 8, 3, RstColorType::rgb());
  {
    SCOPED_TRACE("empty target: a new 16-entry map");
    CountedPointer<RstColormap> target;
    RstWrite* writer = write_colormap(h, {line}, target);
    ASSERT_NE(nullptr, writer);
    EXPECT_EQ(1, writer->status());
    writer->end();
    ASSERT_TRUE(target);
    EXPECT_EQ(16u, target->entries());
    EXPECT_EQ(3u, target->channels());
    EXPECT_EQ(8u, target->bits());
    EXPECT_EQ(line, bytes_of(*target));
  }
  {
    SCOPED_TRACE("matching target: filled in place");
    // Bits, channels and entry count all match the line, so the writer must reuse this object; the
    // pointer comparison below proves it.
    CountedPointer<RstColormap> target(new RstColormap(8, 3, 16));
    const RstColormap* before = target.get();
    RstWrite* writer = write_colormap(h, {line}, target);
    ASSERT_NE(nullptr, writer);
    writer->end();
    EXPECT_EQ(before, target.get());
    EXPECT_EQ(line, bytes_of(*target));
  }
  {
    SCOPED_TRACE("target of another size: replaced");
    CountedPointer<RstColormap> target(new RstColormap(8, 3, 4));
    // The second reference keeps the old map alive. Without it the map could be freed, its address
    // used again for the new one, and the comparison of the two pointers would mean nothing.
    CountedPointer<RstColormap> old = target;
    RstWrite* writer = write_colormap(h, {line}, target);
    ASSERT_NE(nullptr, writer);
    writer->end();
    EXPECT_NE(old.get(), target.get());
    EXPECT_EQ(16u, target->entries());
    EXPECT_EQ(4u, old->entries()) << "the old map is left as it was";
  }
}

TEST(RstWriteColormap, RefusedInputs) {
  struct Case {
    const char* name;
    RstHeader header;
    unsigned line_bytes;
    int code;
  };
  // In the last case 4 pixels of 3 bytes need 12 bytes, while the source announces lines of 13.
  const Case cases[] = {
      {"two lines", color_test_header(16, 2, 8, 3, RstColorType::rgb()), 0, RST_STATUS_BAD_LINK},
      {"an input with a map", color_test_header(4, 1, 8, 1, RstColorType::gray(), gray_ramp()), 0,
       RST_STATUS_BAD_LINK},
      {"a line size other than the map's", color_test_header(4, 1, 8, 3, RstColorType::rgb()), 13,
       RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstTestSource::Config config;
    config.header = c.header;
    config.line_bytes = c.line_bytes;
    RstRead* src = RstTestSource::create(std::move(config));
    CountedPointer<RstColormap> target;
    EXPECT_EQ(nullptr, RstWriteColormap::create(src, target));
    EXPECT_TRUE(reports.has_error(c.code, "RstWriteColormap::create()"));
    // A refused writer must leave no link behind, since the test goes on to end the source.
    EXPECT_TRUE(src->outputs().empty());
    src->end();
  }
  RstTestReportScope reports;
  CountedPointer<RstColormap> target;
  EXPECT_EQ(nullptr, RstWriteColormap::create(nullptr, target));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstWriteColormap::create()"));
}

}  // namespace

/*
 * Exercises the header in both directions: node headers filled into records, and codec records
 * converted to node headers. Accepted and refused layouts run through tables, with a trace that
 * names the failing row. The remaining tests cover a change of colour type and the ownership of
 * the planes after copying.
 */
#include "raster/codec/RstHeaderTamsel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstEncodeType.h"

namespace {

// Entry i, channel c holds i * 3 + c + 1 cut to `bits` bits, so neighbouring entries and channels
// differ and a swapped plane shows up. With 8 bits the values wrap: entry 85, channel 0 is 256 and
// is stored as 0.
CountedPointer<RstColormap> rgb_map(uint32_t entries, uint32_t bits = 8, uint32_t channels = 3) {
  CountedPointer<RstColormap> map = make_counted<RstColormap>(bits, channels, entries);
  for (uint32_t i = 0; i < entries; ++i) {
    for (uint32_t c = 0; c < channels; ++c)
      map->set_value(i, c, (i * 3 + c + 1) & ((1u << bits) - 1));
  }
  return map;
}

TEST(RstHeaderTamsel, FillDescribesTheNodeHeader) {
  const RstHeaderTamsel h(RstHeader(640, 480, 8, 3, RstEncodeType::kRaw, RstColorType::rgb()));
  EXPECT_EQ(h.status(), 1);
  EXPECT_EQ(h.tamsel().width, 640u);
  EXPECT_EQ(h.tamsel().height, 480u);
  // The upper half is the depth, 3 * 8 = 24 = 0x18, and the lower half is the colour code.
  EXPECT_EQ(h.tamsel().format, 0x00180008u);
  EXPECT_EQ(h.tamsel().channel_order, 0x00010200u);
  EXPECT_EQ(h.tamsel().colormap, nullptr);
  EXPECT_EQ(h.color_code(), 0x0008u);
}

TEST(RstHeaderTamsel, FillSpreadsTheColourMapIntoPlanes) {
  // Both ends of the accepted range with their neighbours: 1 entry leaves 255 zero bytes in each
  // plane, 256 entries leave none.
  for (uint32_t entries : {1u, 2u, 255u, 256u}) {
    SCOPED_TRACE(entries);
    const RstHeaderTamsel h(
        RstHeader(4, 4, 8, 1, RstEncodeType::kRaw, RstColorType::rgb(), rgb_map(entries)));
    ASSERT_EQ(h.status(), 1);
    const uint8_t* planes = h.tamsel().colormap;
    ASSERT_NE(planes, nullptr);
    for (uint32_t i = 0; i < 256; ++i) {
      for (uint32_t c = 0; c < 3; ++c) {
        const uint8_t want = i < entries ? static_cast<uint8_t>(i * 3 + c + 1) : 0;
        ASSERT_EQ(planes[c * 256 + i], want) << "entry " << i << " channel " << c;
      }
    }
  }
}

// Each row breaks a single condition of fill(): one entry too many, the wrong map depth, the wrong
// channel count, or 16384 * 4 = 65536 bits, one more than the 16-bit depth field can hold.
TEST(RstHeaderTamsel, RefusesWhatTheRecordCannotHold) {
  struct Case {
    const char* name;
    RstHeader header;
  };
  const Case cases[] = {
      {"257 entries", RstHeader(4, 4, 8, 1, 0, RstColorType::rgb(), rgb_map(257))},
      {"4-bit map", RstHeader(4, 4, 4, 1, 0, RstColorType::rgb(), rgb_map(16, 4))},
      {"one-channel map", RstHeader(4, 4, 8, 1, 0, RstColorType::gray(), rgb_map(16, 8, 1))},
      {"65536 bits per pixel", RstHeader(4, 4, 16384, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RstHeaderTamsel h(c.header);
    EXPECT_EQ(h.status(), -3);
    EXPECT_EQ(h.tamsel().colormap, nullptr);
  }
}

// A codec record, reduced to the parts that vary, and the node header fields it must turn into.
// `mapped` decides whether the shared planes are attached.
struct ConvertCase {
  const char* name;
  uint32_t format;
  uint32_t channel_order;
  bool mapped;
  uint32_t samples;
  uint32_t bits;
  const RstColorType* type;
};

TEST(RstHeaderTamsel, ConvertsACodecHeader) {
  // The expected depth is the upper half of the format divided by the samples: 0x18 / 3 = 8, but
  // 0x20 / 4 = 8 for RGB with a pad byte, which counts as a sample. The rows without a colour
  // space show that a map or a four-byte order settles the sample count even when the colour type
  // is unknown.
  const ConvertCase cases[] = {
      {"rgb 24", 0x00180008, 0, false, 3, 8, RstColorType::rgb()},
      {"rgb 32 pad last", 0x00200008, 0x010200FF, false, 4, 8, RstColorType::rgb()},
      {"rgb 32 pad first", 0x00200008, 0xFF020100, false, 4, 8, RstColorType::rgb()},
      {"cmyk 32", 0x00200060, kTamselChannelOrderNode, false, 4, 8, RstColorType::cmyk()},
      {"gray 1", 0x00010048, 0, false, 1, 1, RstColorType::gray()},
      {"reversed gray 1", 0x00010049, 0, false, 1, 1, RstColorType::gray_reverse()},
      {"ycbcr 24", 0x00180028, 0, false, 3, 8, RstColorType::ycbcr()},
      {"mapped rgb", 0x00080008, 0, true, 1, 8, RstColorType::rgb()},
      {"mapped, no colour space", 0x0004FFFF, 0, true, 1, 4, RstColorType::unknown()},
      {"no colour space, 4 bytes", 0x0020FFFF, 0x020100FF, false, 4, 8, RstColorType::unknown()},
  };
  uint8_t planes[kTamselColormapBytes];
  for (uint32_t i = 0; i < kTamselColormapBytes; ++i) planes[i] = static_cast<uint8_t>(i * 7);
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TamselImageHeader t{100, 20, c.format, c.channel_order, c.mapped ? planes : nullptr};
    const RstHeaderTamsel h(t);
    ASSERT_EQ(h.status(), 1);
    EXPECT_EQ(h.width, 100u);
    EXPECT_EQ(h.height, 20u);
    EXPECT_EQ(h.samples_per_pixel, c.samples);
    EXPECT_EQ(h.bits_per_sample, c.bits);
    EXPECT_EQ(h.color_type, c.type);
    EXPECT_EQ(h.encode_type, RstEncodeType::kRaw);
    EXPECT_EQ(h.sample_format, RstSampleFormat::kUnsigned);
    // The stored record is the normalised one.
    EXPECT_EQ(h.tamsel().channel_order, kTamselChannelOrderNode);
    // Samples times bits must give back the depth that came in, as fill() computes it anew from
    // the converted fields.
    EXPECT_EQ(h.tamsel().format >> 16, c.samples * c.bits);
    if (c.mapped) {
      ASSERT_TRUE(h.colormap);
      EXPECT_EQ(h.colormap->entries(), 256u);
      EXPECT_EQ(h.colormap->channels(), 3u);
      EXPECT_EQ(h.colormap->bits(), 8u);
      for (uint32_t i : {0u, 1u, 128u, 255u}) {
        for (uint32_t ch = 0; ch < 3; ++ch) {
          EXPECT_EQ(h.colormap->value(i, ch), planes[ch * 256 + i]);
        }
      }
      ASSERT_NE(h.tamsel().colormap, nullptr);
      // The 768 bytes are three planes of 256. They went from planes to interleaved entries in
      // convert() and back to planes in fill(), and must come out unchanged.
      EXPECT_EQ(std::vector<uint8_t>(h.tamsel().colormap, h.tamsel().colormap + 768),
                std::vector<uint8_t>(planes, planes + 768));
    } else {
      EXPECT_FALSE(h.colormap);
      EXPECT_EQ(h.tamsel().colormap, nullptr);
    }
  }
}

// In order: an unknown colour type that yields no samples, 16 bits that 3 samples do not divide, a
// depth of 0, and a line of 0xFFFFFFFF pixels at 32 bits, whose layout divides evenly and fails
// only in line_fits().
TEST(RstHeaderTamsel, RefusesCodecHeadersWithoutASampleLayout) {
  const struct {
    const char* name;
    TamselImageHeader t;
  } cases[] = {
      {"no colour space, no map", {8, 8, 0x0008FFFF, 0, nullptr}},
      {"bits not divisible", {8, 8, 0x00100008, 0, nullptr}},
      {"0 bits", {8, 8, 0x00000048, 0, nullptr}},
      {"line beyond a link", {0xFFFFFFFF, 8, 0x00200008, 0x010200FF, nullptr}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RstHeaderTamsel h(c.t);
    EXPECT_EQ(h.status(), -3);
  }
}

TEST(RstHeaderTamsel, SetColorTypeKeepsTheBitsPerPixel) {
  RstHeaderTamsel h(RstHeader(4, 4, 8, 3, 0, RstColorType::rgb()));
  h.set_color_type(RstColorType::ycbcr());
  EXPECT_EQ(h.color_type, RstColorType::ycbcr());
  EXPECT_EQ(h.tamsel().format, 0x00180028u);
  h.set_color_type(RstColorType::hsl());
  // HSL gets the same code that the conversion table above reads back as the unknown colour type.
  EXPECT_EQ(h.color_code(), 0xFFFFu);
}

TEST(RstHeaderTamsel, CopiesPointAtTheirOwnPlanes) {
  auto original =
      std::make_unique<RstHeaderTamsel>(RstHeader(4, 4, 8, 1, 0, RstColorType::rgb(), rgb_map(3)));
  RstHeaderTamsel copy(*original);
  RstHeaderTamsel assigned;
  assigned = *original;
  // Destroying the source before the checks means that a pointer left on its planes would read
  // freed memory.
  original.reset();
  for (const RstHeaderTamsel* h : {&copy, &assigned}) {
    ASSERT_NE(h->tamsel().colormap, nullptr);
    EXPECT_EQ(h->tamsel().colormap[0], 1);
    EXPECT_EQ(h->tamsel().colormap[256], 2);
    // Entry 2 in the third plane: 2 * 3 + 2 + 1 = 9.
    EXPECT_EQ(h->tamsel().colormap[512 + 2], 9);
  }
}

}  // namespace

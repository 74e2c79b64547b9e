/*
 * Checks that a table built from a formula transformer gives exactly what the formula gives, and
 * that clones, inverses and lists of such tables hold together. The helpers feed every input code
 * to both the source and its table and compare the outputs. An inverse is made by asking the kept
 * source for its own inverse and tabulating that, so the tests cast the result to its concrete
 * type and look at the source inside it. The last tests cover the plain table, which has no
 * source.
 */
#include "raster/color/CtTablizedLUT.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/color/ColorTransformerList.h"
#include "raster/color/CtBrightnessToLightness.h"
#include "raster/color/CtGamma.h"
#include "raster/color/CtGammaToLstar.h"
#include "raster/color/CtLUT.h"
#include "raster/color/CtLightnessToBrightness.h"
#include "raster/color/CtSelectChannel.h"

namespace {

using U8 = UIntNBit<8>;
using U16 = UIntNBit<16>;

// Every code of In, for `channels` channels, pixel by pixel.
template <typename In>
std::vector<typename SampleTraits<In>::value_type> every_code(std::uint32_t channels) {
  const std::uint32_t e = std::uint32_t{1} << SampleTraits<In>::kBits;
  std::vector<typename SampleTraits<In>::value_type> v(std::size_t{e} * channels);
  // Each channel runs through all the codes once, but 37 codes ahead of the channel before it,
  // wrapping at e. With 8 bits, pixel 250 has 250 in channel 0 and 31 in channel 1, so a sample
  // taken from the wrong channel is a different code.
  for (std::uint32_t code = 0; code < e; ++code)
    for (std::uint32_t c = 0; c < channels; ++c)
      v[std::size_t{code} * channels + c] =
          static_cast<typename SampleTraits<In>::value_type>((code + 37 * c) % e);
  return v;
}

// The table gives what its source gives, for every code of every channel.
template <typename In, typename Out>
void expect_same_as_source(const ColorTransformer& source) {
  // This overload tabulates a clone, so `source` stays usable for the direct run below.
  std::unique_ptr<CtTablizedLUT<In, Out>> table = CtTablizedLUT<In, Out>::make(source);
  ASSERT_NE(nullptr, table);
  EXPECT_TRUE(table->valid());
  const auto m = static_cast<std::uint32_t>(source.in_channels());
  EXPECT_EQ(std::size_t{m} * (std::size_t{1} << SampleTraits<In>::kBits), table->table_size());
  const auto in = every_code<In>(m);
  const unsigned pixels = static_cast<unsigned>(in.size() / m);
  std::vector<typename SampleTraits<Out>::value_type> want(in.size()), got(in.size());
  source.transform(in.data(), want.data(), pixels);
  table->transform(in.data(), got.data(), pixels);
  // The table was filled from codes laid out block by block, while this input is interleaved by
  // channel. Exact equality therefore also needs a source that treats its channels alike, since
  // the two layouts put a code at different channel positions.
  EXPECT_EQ(want, got);
}

TEST(CtTablizedLUT, TableGivesTheSourceAtEveryCodeForEachDepthPair) {
  {
    SCOPED_TRACE("8 to 8");
    // A failed ASSERT inside the helper returns from the helper alone, so the remaining depth
    // pairs still run; the trace tells which pair failed.
    expect_same_as_source<U8, U8>(CtBrightnessToLightness<U8, U8>(3));
  }
  {
    SCOPED_TRACE("8 to 16");
    expect_same_as_source<U8, U16>(CtGamma<U8, U16>(2, 2.2));
  }
  {
    SCOPED_TRACE("16 to 8");
    expect_same_as_source<U16, U8>(CtGamma<U16, U8>(1, 1 / 2.2));
  }
  {
    SCOPED_TRACE("16 to 16");
    expect_same_as_source<U16, U16>(CtLightnessToBrightness<U16, U16>(2));
  }
}

TEST(CtTablizedLUT, RefusesASourceOfOtherSamples) {
  EXPECT_EQ(nullptr, (CtTablizedLUT<U8, U8>::make(CtGamma<U8, U16>(1, 2.2))));
  EXPECT_EQ(nullptr, (CtTablizedLUT<U16, U16>::make(CtGamma<U8, U16>(1, 2.2))));
  // Channels in and out differ: not a per-channel function.
  EXPECT_EQ(nullptr, (CtTablizedLUT<U8, U8>::make(CtSelectChannel<U8>(3, 1, 0))));
  EXPECT_EQ(nullptr, (CtTablizedLUT<U8, U8>::make(CtBrightnessToLightness<U8, U8>(0))));
  // An empty pointer is turned down before fits() would dereference it.
  EXPECT_EQ(nullptr, (CtTablizedLUT<U8, U8>::make(std::unique_ptr<ColorTransformer>())));
  // A table larger than any pixel needs.
  EXPECT_EQ(nullptr, (CtTablizedLUT<U16, U16>::make(CtGamma<U16, U16>(1u << 20, 2.2))));
}

TEST(CtTablizedLUT, GammaTableAndItsInverseGiveBackTheCodes) {
  std::unique_ptr<CtTablizedLUT<U8, U16>> forward =
      CtTablizedLUT<U8, U16>::make(CtGamma<U8, U16>(1, 2.2));
  ASSERT_NE(nullptr, forward);
  // The table is not searched backwards: the gamma source is inverted and run over all 65536 codes
  // of the 16-bit side.
  ColorTransformerInverse back = forward->inverse();
  ASSERT_EQ(0, back.status);
  ASSERT_NE(nullptr, back.transformer);
  auto* table = dynamic_cast<CtTablizedLUT<U16, U8>*>(back.transformer.get());
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(65536u, table->table_size());
  const auto* gamma = dynamic_cast<const CtGamma<U16, U8>*>(&table->source());
  ASSERT_NE(nullptr, gamma);
  EXPECT_DOUBLE_EQ(1 / 2.2, gamma->exponent());
  const auto codes = every_code<U8>(1);
  std::vector<std::uint16_t> wide(256);
  std::vector<std::uint8_t> again(256);
  forward->transform(codes.data(), wide.data(), 256);
  table->transform(wide.data(), again.data(), 256);
  // Code 1 is 0.3 on the 16-bit scale and so lands on 0 with code 0; every
  // other code comes back.
  std::vector<std::uint8_t> want = codes;
  want[1] = 0;
  EXPECT_EQ(want, again);
}

TEST(CtTablizedLUT, InverseOfLightnessIsABrightnessTableOfTheSameWidth) {
  std::unique_ptr<CtTablizedLUT<U16, U16>> t =
      CtTablizedLUT<U16, U16>::make(CtBrightnessToLightness<U16, U16>(3));
  ASSERT_NE(nullptr, t);
  ColorTransformerInverse back = t->inverse();
  ASSERT_EQ(0, back.status);
  auto* table = dynamic_cast<CtTablizedLUT<U16, U16>*>(back.transformer.get());
  ASSERT_NE(nullptr, table);
  EXPECT_EQ(3, table->channels());
  EXPECT_NE(nullptr, (dynamic_cast<const CtLightnessToBrightness<U16, U16>*>(&table->source())));
}

TEST(CtTablizedLUT, CloneCopiesTableAndSource) {
  std::unique_ptr<CtTablizedLUT<U8, U8>> t =
      CtTablizedLUT<U8, U8>::make(CtGammaToLstar<U8, U8>(2, 2.2));
  ASSERT_NE(nullptr, t);
  std::unique_ptr<ColorTransformer> copy = t->clone();
  auto* table = dynamic_cast<CtTablizedLUT<U8, U8>*>(copy.get());
  ASSERT_NE(nullptr, table);
  ASSERT_NE(t->table(), table->table());
  // table_size() counts entries, which serves as a byte count here because 8-bit entries take one
  // byte each: 2 x 256 = 512.
  EXPECT_EQ(0, std::memcmp(t->table(), table->table(), t->table_size()));
  EXPECT_NE(&t->source(), &table->source());
  EXPECT_EQ(0, table->inverse().status);
  t.reset();  // the copy stands alone
  const std::uint8_t in[] = {128, 255};
  std::uint8_t out[2];
  table->transform(in, out, 1);
  // By the L* formula, 128 / 255 is 0.502, its power 2.2 is about 0.2195, and 116 times the cube
  // root of that less 16 is 53.97 out of 100. On the 8-bit scale this is 137.6, rounded to 138.
  EXPECT_EQ(138, out[0]);
  EXPECT_EQ(255, out[1]);
}

TEST(CtTablizedLUT, PlainTablesHaveNoInverse) {
  // Even the identity, which could be undone, is refused with status 3: a plain table keeps no
  // formula to invert.
  const std::vector<std::uint8_t> identity = every_code<U8>(1);
  CtLUT<U8, U8> lut(1, identity.data());
  ColorTransformerInverse inv = lut.inverse();
  EXPECT_EQ(3, inv.status);
  EXPECT_EQ(nullptr, inv.transformer);
  // A list with a plain table in the middle cannot be inverted.
  ColorTransformerList list;
  list.push_back(CtTablizedLUT<U8, U16>::make(CtGamma<U8, U16>(1, 2.2)).release());
  list.push_back(new CtLUT<U16, U16>(1, nullptr));
  list.push_back(CtTablizedLUT<U16, U16>::make(CtBrightnessToLightness<U16, U16>(1)).release());
  int status = 0;
  // One member without an inverse empties the whole result, and its status is the one reported.
  EXPECT_TRUE(list.inverse(&status).empty());
  EXPECT_EQ(3, status);
}

TEST(CtTablizedLUT, ListOfTablesInvertsInReverseOrder) {
  ColorTransformerList list;
  list.push_back(CtTablizedLUT<U8, U16>::make(CtGamma<U8, U16>(3, 2.2)).release());
  list.push_back(CtTablizedLUT<U16, U16>::make(CtBrightnessToLightness<U16, U16>(3)).release());
  // Starts at a value that is not a success, so the 0 below must have been written by inverse().
  int status = -9;
  ColorTransformerList inv = list.inverse(&status);
  ASSERT_EQ(0, status);
  ASSERT_EQ(2u, inv.size());
  // Forward is gamma 8 to 16, then lightness 16 to 16; backward the lightness is undone first, and
  // the gamma last returns to 8 bits.
  auto* first = dynamic_cast<CtTablizedLUT<U16, U16>*>(inv[0]);
  auto* second = dynamic_cast<CtTablizedLUT<U16, U8>*>(inv[1]);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(nullptr, (dynamic_cast<const CtLightnessToBrightness<U16, U16>*>(&first->source())));
  EXPECT_EQ(8, second->bits_per_sample());
  EXPECT_EQ(3, second->channels());
}

TEST(CtLUT, MapsEachChannelThroughItsOwnBlock) {
  // Channel 0 inverts, channel 1 is all zeros, channel 2 is the identity.
  std::vector<std::uint8_t> table(3 * 256);
  // Channel c owns entries c x 256 to c x 256 + 255. Entries 256 to 511 are not set here and keep
  // the zeros the vector was built with.
  for (int v = 0; v < 256; ++v) {
    table[v] = static_cast<std::uint8_t>(255 - v);
    table[512 + v] = static_cast<std::uint8_t>(v);
  }
  CtLUT<U8, U8> lut(3, table.data());
  table.assign(table.size(), 7);  // the transformer keeps its own copy
  const std::uint8_t in[] = {10, 20, 30, 0, 255, 128};
  std::uint8_t out[6];
  lut.transform(in, out, 2);
  const std::uint8_t want[] = {245, 0, 30, 255, 0, 128};
  EXPECT_EQ(0, std::memcmp(want, out, sizeof want));
}

TEST(CtLUT, SixteenBitCodesReachTheLastEntry) {
  std::vector<std::uint16_t> table(65536);
  // The counter is wider than the codes, as a 16-bit one would wrap to 0 and never reach 65536.
  for (std::uint32_t v = 0; v < 65536; ++v) table[v] = static_cast<std::uint16_t>(65535 - v);
  // Exactly one channel's entries: a read past them would be caught.
  CtLUT<U16, U8> narrow(1, nullptr);
  CtLUT<U16, U16> lut(1, table.data());
  const std::uint16_t in[] = {0, 1, 65534, 65535};
  std::uint16_t out[4];
  lut.transform(in, out, 4);
  const std::uint16_t want[] = {65535, 65534, 1, 0};
  EXPECT_EQ(0, std::memcmp(want, out, sizeof want));
  // Filled with ones so that the zeros expected below must come from the transform.
  std::uint8_t zeros[4] = {1, 1, 1, 1};
  narrow.transform(in, zeros, 4);
  EXPECT_EQ(0, zeros[0] | zeros[1] | zeros[2] | zeros[3]) << "no table: every entry 0";
}

}  // namespace

/*
 * Checks the computed glyph sets against glibc iconv as an independent decoder, then the argument
 * limits and the freeing of the block. The parameterised test makes its page the ANSI page, asks
 * for page 0 and reads the runs back into a map to compare with iconv's.
 */
#include "platform/gdi/glyph_set.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>

#include "platform/gdi/eng_memory.h"
#include "platform/text/code_page.h"

namespace {

// What glibc iconv makes of each byte alone: byte -> UTF-16 unit.
std::map<int, char16_t> iconv_bytes(const char* page) {
  std::map<int, char16_t> out;
  iconv_t cd = iconv_open("UTF-16LE", page);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << page;
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char buf[8];
    char* src = &in;
    char* dst = buf;
    std::size_t left = 1, room = sizeof buf;
    // Resets the converter, so that a lead byte refused in one round cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A lead byte on its own is an incomplete sequence and fails here, which leaves it out of the
    // map.
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) || left != 0) continue;
    // Flushes output that a converter may hold back while it waits for a following character.
    if (iconv(cd, nullptr, nullptr, &dst, &room) == static_cast<std::size_t>(-1)) continue;
    if (sizeof buf - room != 2) continue;
    // Low byte first: AC 20 becomes 0x20AC. The unsigned casts stop bytes from 0x80 up being
    // sign-extended.
    out[b] = static_cast<char16_t>(static_cast<unsigned char>(buf[0]) |
                                   (static_cast<unsigned char>(buf[1]) << 8));
  }
  iconv_close(cd);
  return out;
}

// The ANSI page outlives a single test, so it is saved before and restored after each one.
class GlyphSet : public testing::TestWithParam<std::pair<UINT, const char*>> {
 protected:
  void SetUp() override { previous_ = GetACP(); }
  void TearDown() override { platform::set_ansi_code_page(previous_); }
  UINT previous_ = 0;
};

TEST_P(GlyphSet, AnsiPageMapsEachByteAsIconvDoes) {
  auto [page, iconv_name] = GetParam();
  platform::set_ansi_code_page(page);
  std::map<int, char16_t> want = iconv_bytes(iconv_name);
  // Guards against a nearly empty reference map, which would make the comparison below worth
  // little.
  ASSERT_GT(want.size(), 100u);
  FD_GLYPHSET* gs = EngComputeGlyphSet(0, 0, 256);
  ASSERT_NE(gs, nullptr);
  // Read the set back: character -> glyph handle.
  std::map<char16_t, HGLYPH> got;
  const WCRUN* run = gs->awcrun;
  ULONG total = 0;
  for (ULONG r = 0; r < gs->cRuns; ++r, ++run) {
    if (r > 0) {
      EXPECT_GT(run->wcLow, (run - 1)->wcLow);
    }
    for (USHORT k = 0; k < run->cGlyphs; ++k) {
      auto* end = reinterpret_cast<const BYTE*>(gs) + gs->cjThis;
      // Asserted before the handle is read, so a bad run pointer stops the test rather than
      // reading past the block.
      ASSERT_LE(reinterpret_cast<const BYTE*>(run->phg + k + 1), end);
      got[static_cast<char16_t>(run->wcLow + k)] = run->phg[k];
      ++total;
    }
  }
  // Counted separately from the map, where a character listed twice would show only once.
  EXPECT_EQ(total, gs->cGlyphsSupported);
  // Every byte iconv decodes reaches its character; where two bytes share a
  // character the lower byte keeps it; nothing else is in the set.
  std::map<char16_t, HGLYPH> expected;
  // The bytes come in rising order and emplace does not replace an existing key, so the lower byte
  // wins.
  for (auto [b, u] : want) expected.emplace(u, HGLYPH(b));
  EXPECT_EQ(got, expected);
  EngFreeMem(gs);
}

INSTANTIATE_TEST_SUITE_P(Pages, GlyphSet,
                         testing::Values(std::make_pair(1252u, "CP1252"),
                                         std::make_pair(932u, "CP932")));

TEST(GlyphSetLimits, RunsOfCodesAndBadArgumentsAreRefused) {
  FD_GLYPHSET* gs = EngComputeGlyphSet(1252, 0x41, 26);
  ASSERT_NE(gs, nullptr);
  ASSERT_EQ(gs->cRuns, 1u);
  EXPECT_EQ(gs->awcrun[0].wcLow, u'A');
  EXPECT_EQ(gs->awcrun[0].cGlyphs, 26);
  // The last of 26 handles is 0x41 + 25 = 0x5A, the code of Z.
  EXPECT_EQ(gs->awcrun[0].phg[25], HGLYPH('Z'));
  long long blocks = platform::gdi::engine_block_count();
  EngFreeMem(gs);
  // The count falls by exactly one because the header, runs and handles share one block.
  EXPECT_EQ(platform::gdi::engine_block_count(), blocks - 1);
  EngFreeMem(gs);  // a second free is refused, not done
  EXPECT_EQ(platform::gdi::engine_block_count(), blocks - 1);
  EXPECT_EQ(EngComputeGlyphSet(1252, 0, 257), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(1252, 200, 100), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(1252, -1, 10), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(1252, 0, 0), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(12345, 0, 10), nullptr);
}

}  // namespace

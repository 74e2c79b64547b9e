/*
 * The round-trip tests encode known bytes with the test encoder, decode them through the decoder
 * object and compare both the bytes and the result of each line call. sample_data() and
 * far_repeats() draw from fixed seeds, so a failure repeats exactly. decode() builds the storage,
 * stream and decoder, collects the output and checks that no call writes past its line. GIF codes
 * are wrapped in sub-blocks first, while TIFF codes go in as they are. Handwritten codes cover bad
 * data, and the refusal test creates its decoders directly because it needs their status.
 */
#include "raster/codec/RstLZWDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/testing/LZWTestEncoder.h"
#include "raster/core/ByteArrayInputStorage.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct StreamClose {
  void operator()(LiranoStream* s) const { s->close(s); }
};
struct ObjectDestroy {
  void operator()(TamselObject* o) const { rst_tamsel_destroy(o); }
};

// Bytes of a few repeated patterns and noise: long strings, the
// string-plus-first-byte case, and enough codes to fill the table.
Bytes sample_data(size_t n, uint32_t seed, int alphabet = 16) {
  // Draws are reduced with % rather than a library distribution, so a seed gives the same bytes
  // with every standard library.
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    // About one draw in four adds a run of 1 to 40 equal bytes. An alphabet of 1 makes the whole
    // output zeros.
    if (rng() % 4 == 0) {
      const size_t run = 1 + rng() % 40;
      b.insert(b.end(), run, uint8_t(rng() % alphabet));
    } else {
      b.push_back(uint8_t(rng() % alphabet));
    }
  }
  // The last run can overshoot n by up to 39 bytes.
  b.resize(n);
  return b;
}

// Failed lines add their bytes too, so byte k belongs to results[k / line_bytes]. Both vectors
// stay empty when creation is refused.
struct Decoded {
  int32_t create_status = 0;
  std::vector<int32_t> results;
  Bytes bytes;
};

// Decodes `lines` lines of `line_bytes` through the decoder object.
Decoded decode(const Bytes& coded, const LZWTestOptions& o, int32_t line_bytes, int32_t lines,
               int32_t first = 0) {
  // Locals are destroyed in reverse order: the decoder goes before the stream it reads, and the
  // stream before its storage.
  ByteArrayInputStorage storage(coded.data(), int64_t(coded.size()));
  std::unique_ptr<LiranoStream, StreamClose> s(rstCreateStreamByLiranoInputStorage(&storage));
  const TamselImageHeader header{uint32_t(line_bytes), uint32_t(lines), 0x00080048, 0, nullptr};
  std::unique_ptr<TamselObject, ObjectDestroy> d(
      rstCreateLZWDecoder(s.get(), first, 0x7FFFFFFF, header, line_bytes, o.min_code_size,
                          o.tiff ? kLZWVariantTIFF : kLZWVariantGIF, o.lsb_first ? 1 : 0));
  Decoded out;
  out.create_status = d->status;
  if (d->status <= 0) return out;
  TamselImageHeader got{};
  EXPECT_EQ(d->header(d.get(), &got), 1);
  EXPECT_EQ(got.height, uint32_t(lines - first));
  // The buffer is not cleared between calls. A line that fails must be zero-filled by the decoder,
  // or bytes of the line before would show up in the zero checks.
  Bytes line(size_t(line_bytes) + 16, 0xEE);
  for (int32_t i = first; i < lines; ++i) {
    out.results.push_back(d->line(d.get(), line.data()));
    // Never a byte past the line.
    for (size_t k = size_t(line_bytes); k < line.size(); ++k) EXPECT_EQ(line[k], 0xEE);
    out.bytes.insert(out.bytes.end(), line.begin(), line.begin() + line_bytes);
  }
  return out;
}

// data_bytes must be a multiple of line_bytes, since the expected bytes run to the end of the data
// but decode() reads whole lines only.
struct EdgeCase {
  const char* name;
  LZWTestOptions options;
  size_t data_bytes;
  int alphabet;
  int32_t line_bytes;
  int32_t first_line;
  bool decodes_whole;      // else the data ends early with -3
  uint32_t widened_after;  // 0: not checked
};

TEST(RstLZWDecoder, EdgeCasesOfBothFlavours) {
  LZWTestOptions gif;
  LZWTestOptions tiff;
  tiff.tiff = true;
  tiff.lsb_first = false;
  LZWTestOptions tiff_lsb = tiff;
  tiff_lsb.lsb_first = true;
  LZWTestOptions gif_double = gif;
  gif_double.double_clear = true;
  LZWTestOptions tiff_double = tiff;
  tiff_double.double_clear = true;
  LZWTestOptions gif_full = gif;
  gif_full.clear_when_full = false;
  LZWTestOptions tiff_full = tiff;
  tiff_full.clear_when_full = false;
  LZWTestOptions gif2 = gif;
  // The alphabet of a case may not exceed 2^min_code_size: here the literals are 0 to 3 and the
  // clear code is 4.
  gif2.min_code_size = 2;
  LZWTestOptions gif1 = gif;
  gif1.min_code_size = 1;
  // With an alphabet of 1 each code after the first can name the very entry it completes, giving
  // strings of 1, 2, 3... bytes; that is the string-plus-first-byte case.
  const EdgeCase cases[] = {
      {"GIF widens after entry 511", gif, 3000, 16, 100, 0, true, 511},
      {"TIFF widens after entry 510", tiff, 3000, 16, 100, 0, true, 510},
      {"TIFF least significant bit first", tiff_lsb, 3000, 16, 100, 0, true, 510},
      {"runs give the string-plus-first-byte code", gif, 200, 1, 10, 0, true, 0},
      {"TIFF runs", tiff, 200, 1, 10, 0, true, 0},
      {"a clear right after a clear (GIF)", gif_double, 500, 8, 10, 0, true, 0},
      {"a clear right after a clear (TIFF)", tiff_double, 500, 8, 10, 0, true, 0},
      {"GIF tables cleared when full", gif, 60000, 256, 1000, 0, true, 0},
      {"TIFF tables cleared when full", tiff, 60000, 256, 1000, 0, true, 0},
      {"GIF goes on with a full table", gif_full, 60000, 256, 1000, 0, true, 0},
      {"TIFF ends at a full table", tiff_full, 60000, 256, 1000, 0, false, 0},
      {"window at line 3 drops 30 bytes", gif, 200, 2, 10, 3, true, 0},
      {"TIFF window at line 3 drops 30 bytes", tiff, 200, 1, 10, 3, true, 0},
      {"four colours", gif2, 5000, 4, 50, 0, true, 0},
      {"two colours, minimum code size 1", gif1, 5000, 2, 50, 0, true, 0},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = sample_data(c.data_bytes, 7, c.alphabet);
    const LZWTestCode code = lzw_test_encode(data, c.options);
    // Checks that the encoded data really crosses the width change. Codes of 9 bits grow when 512
    // is the next free code in GIF, after entry 511, and when 511 is in TIFF, after entry 510.
    if (c.widened_after) {
      EXPECT_EQ(code.widened_after_entry, c.widened_after);
    }
    const Bytes coded = c.options.tiff ? code.bytes : lzw_test_sub_blocks(code.bytes, 100);
    const int32_t lines = int32_t(c.data_bytes / size_t(c.line_bytes));
    const Decoded d = decode(coded, c.options, c.line_bytes, lines, c.first_line);
    ASSERT_EQ(d.create_status, 1);
    const Bytes expected(data.begin() + c.first_line * c.line_bytes, data.end());
    if (c.decodes_whole) {
      EXPECT_EQ(d.bytes, expected);
      for (int32_t r : d.results) EXPECT_EQ(r, 1);
      continue;
    }
    // Exact bytes up to where decoding stopped, zeros after, -3 from there.
    size_t good = 0;
    while (good < d.bytes.size() && d.bytes[good] == expected[good]) ++good;
    ASSERT_LT(good, d.bytes.size());
    // A table with 256 literals, a clear and an end code has 3838 entries left. Each takes a code
    // of at least one byte, so the table cannot fill within 3000 bytes.
    ASSERT_GT(good, size_t(3000));
    const size_t bad_line = good / size_t(c.line_bytes);
    for (size_t k = bad_line * size_t(c.line_bytes); k < d.bytes.size(); ++k) {
      if (k >= good) {
        ASSERT_EQ(d.bytes[k], 0) << k;
      }
    }
    for (size_t i = 0; i < d.results.size(); ++i) EXPECT_EQ(d.results[i], i < bad_line ? 1 : -3);
  }
}

// A block of noise, a long run, the same block again, and so on: the block's
// strings come back after more decoded bytes than the decoder keeps behind
// it, so they are rebuilt from the table rather than copied.
Bytes far_repeats(size_t n) {
  std::mt19937 rng(3);
  Bytes block(300);
  for (uint8_t& b : block) b = uint8_t(rng());
  Bytes out;
  while (out.size() < n) {
    out.insert(out.end(), block.begin(), block.end());
    // A run of 50000 bytes takes only about 316 codes, as each string is one byte longer than the
    // last (316 x 317 / 2 = 50086). The table therefore does not fill during a run, and the
    // block's strings are still in it when the block returns.
    out.insert(out.end(), 50000, uint8_t(rng()));
  }
  out.resize(n);
  return out;
}

TEST(RstLZWDecoder, LongDataInAnyLineSize) {
  LZWTestOptions gif;
  LZWTestOptions tiff;
  tiff.tiff = true;
  tiff.lsb_first = false;
  struct Case {
    const char* name;
    Bytes data;
    int32_t line_bytes;
  } cases[] = {
      {"strings older than the kept bytes", far_repeats(160000), 1000},
      {"lines longer than the bytes decoded ahead", sample_data(210000, 5, 4), 70000},
      {"one-byte lines", sample_data(40000, 9, 3), 1},
      {"lines of an odd size over long runs", sample_data(120000, 11, 2), 4099},
  };
  for (const Case& c : cases) {
    for (const LZWTestOptions& o : {gif, tiff}) {
      SCOPED_TRACE(std::string(c.name) + (o.tiff ? " (TIFF)" : " (GIF)"));
      const LZWTestCode code = lzw_test_encode(c.data, o);
      // 255 is the most a sub-block's size byte can state; the edge cases use 100.
      const Bytes coded = o.tiff ? code.bytes : lzw_test_sub_blocks(code.bytes, 255);
      // The division drops a partial last line: 120000 bytes in lines of 4099 make 29 lines, or
      // 118871 bytes. That is why the data is compared only up to the decoded size.
      const int32_t lines = int32_t(c.data.size() / size_t(c.line_bytes));
      const Decoded d = decode(coded, o, c.line_bytes, lines);
      ASSERT_EQ(d.create_status, 1);
      EXPECT_EQ(d.bytes, Bytes(c.data.begin(), c.data.begin() + d.bytes.size()));
      EXPECT_EQ(d.bytes.size(), size_t(lines) * size_t(c.line_bytes));
      for (int32_t r : d.results) ASSERT_EQ(r, 1);
    }
  }
}

TEST(RstLZWDecoder, CutDataGivesExactBytesThenZerosAndMinusThree) {
  const Bytes data = sample_data(2000, 3, 8);
  LZWTestOptions tiff;
  tiff.tiff = true;
  tiff.lsb_first = false;
  const Bytes coded = lzw_test_encode(data, tiff).bytes;
  // Cuts fall inside codes as well as between them: 37 bytes are 296 bits, which hold 32 codes of
  // 9 bits and 8 bits of the next. The first cut leaves no data at all.
  for (size_t cut = 0; cut < coded.size(); cut += 37) {
    SCOPED_TRACE(cut);
    const Decoded d = decode(Bytes(coded.begin(), coded.begin() + long(cut)), tiff, 40, 50);
    ASSERT_EQ(d.create_status, 1);
    size_t good = 0;
    while (good < d.bytes.size() && d.bytes[good] == data[good]) ++good;
    const size_t first_bad = good / 40;
    for (size_t i = 0; i < d.results.size(); ++i) EXPECT_EQ(d.results[i], i < first_bad ? 1 : -3);
    for (size_t k = good; k < d.bytes.size(); ++k) ASSERT_EQ(d.bytes[k], 0);
  }
}

TEST(RstLZWDecoder, BadCodesEndTheDataWithoutOverrun) {
  // Codes above the next free code, a literal-less start and stray end
  // codes: each ends decoding with -3, never reads or writes out of bounds.
  const Bytes streams[] = {
      {0x80, 0x3F, 0xFF, 0xFF, 0xFF},  // clear, then 0xFF.. codes beyond the table
      {0xFF, 0xFF, 0xFF, 0xFF},        // no clear, a first code beyond the literals
      {0x80, 0x40, 0x20, 0x10, 0x08},  // clear then end
      {},
  };
  LZWTestOptions tiff;
  tiff.tiff = true;
  tiff.lsb_first = false;
  for (const Bytes& s : streams) {
    // In the first stream the 9-bit codes are 256 (clear), 255 (a literal) and then 511, far above
    // the next free code. The second starts with 511. Five bytes hold at most 4 codes, too few for
    // one line of 16 bytes, and the last line shows that the failure persists.
    const Decoded d = decode(s, tiff, 16, 4);
    ASSERT_EQ(d.create_status, 1);
    EXPECT_EQ(d.results.back(), -3);
  }
}

TEST(RstLZWDecoder, CreationRefusals) {
  const Bytes none;
  ByteArrayInputStorage storage(none.data(), int64_t{0});
  std::unique_ptr<LiranoStream, StreamClose> s(rstCreateStreamByLiranoInputStorage(&storage));
  const TamselImageHeader h{10, 5, 0x00080048, 0, nullptr};
  const TamselImageHeader empty{10, 0, 0x00080048, 0, nullptr};
  // A refusal row puts one condition out of range and keeps the rest valid, so its status has one
  // cause. The skip cap row starts 4 x 0x7FFFFFFF bytes in, about twice the 2^32 allowed.
  struct Case {
    const char* name;
    int32_t first, count;
    const TamselImageHeader* header;
    int32_t bytes_per_line, min, variant;
    int32_t status;
  } cases[] = {
      {"first line below 0", -1, 5, &h, 10, 8, 1, -2},
      {"no lines", 0, 0, &h, 10, 8, 1, -2},
      {"height 0", 0, 5, &empty, 10, 8, 1, -2},
      {"no bytes per line", 0, 5, &h, 0, 8, 1, -2},
      {"minimum code size 9", 0, 5, &h, 10, 9, 1, -2},
      {"minimum code size 0", 0, 5, &h, 10, 0, 7, -2},
      {"unknown variant", 0, 5, &h, 10, 8, 3, -2},
      {"window past the skip cap", 4, 5, &h, 0x7FFFFFFF, 8, 1, -1},
      {"first beyond the height becomes the last line", 9, 5, &h, 10, 8, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TamselObject, ObjectDestroy> d(rstCreateLZWDecoder(
        s.get(), c.first, c.count, *c.header, c.bytes_per_line, c.min, c.variant, 0));
    // A refusal still returns an object that carries the status and has to be destroyed.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->status, c.status);
    if (c.status == 1 && c.first == 9) {
      TamselImageHeader got{};
      d->header(d.get(), &got);
      EXPECT_EQ(got.height, 1u);
    }
  }
}

}  // namespace

#include "raster/codec/RstDecodeHuffmanTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "raster/codec/RstCCITTBWTables.h"
#include "raster/codec/RstCCITTCodes.h"
#include "raster/codec/RstDecodeCCITTBWTables.h"
#include "raster/codec/RstHuffmanCodeReader.h"
#include "raster/codec/RstMemoryCodeSource.h"

namespace {

constexpr int kFill = RstDecodeCCITTBWTables::kFill;

// Packs codes given as (bits, length) MSB first, padding the last byte with 0.
std::vector<unsigned char> pack(const std::vector<std::pair<uint32_t, unsigned>>& codes) {
  std::vector<unsigned char> out;
  uint64_t acc = 0;
  unsigned n = 0;
  for (auto [code, length] : codes) {
    acc = (acc << length) | code;
    n += length;
    while (n >= 8) {
      out.push_back(static_cast<unsigned char>(acc >> (n - 8)));
      n -= 8;
    }
  }
  if (n > 0) out.push_back(static_cast<unsigned char>(acc << (8 - n)));
  return out;
}

struct Bits {
  explicit Bits(std::vector<unsigned char> bytes)
      : data(std::move(bytes)), source(data.data(), data.size()) {
    EXPECT_TRUE(in.init(&source, 64));
  }
  std::vector<unsigned char> data;
  RstMemoryCodeSource source;
  RstBitsGettableCodeBuffer in;
};

TEST(RstDecodeHuffmanTable, EveryCCITTCodeDecodesToItsValue) {
  struct Table {
    const char* name;
    const RstHuffmanTable& source;
    const RstDecodeHuffmanTable& decode;
  };
  const Table tables[] = {
      {"white", RstCCITTBWTables::mh_white_table(), RstDecodeCCITTBWTables::white_huffman_table()},
      {"black", RstCCITTBWTables::mh_black_table(), RstDecodeCCITTBWTables::black_huffman_table()},
      {"mode", RstCCITTBWTables::mr_mode_table(), RstDecodeCCITTBWTables::mode_huffman_table()},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    std::vector<std::pair<uint32_t, unsigned>> codes;
    for (const RstHuffmanCode& c : t.source.codes()) codes.push_back({c.code, c.length});
    Bits bits(pack(codes));
    RstHuffmanCodeReader reader(t.decode, -9998, -9999);
    // Every code in turn: a wrong length would throw every later value off.
    for (const RstHuffmanCode& c : t.source.codes())
      EXPECT_EQ(reader.read_symbol(bits.in), c.value);
    EXPECT_LT(bits.in.ensure(8), 8u);  // only the padding of the last byte is left
  }
}

TEST(RstDecodeHuffmanTable, LookUpSlotsOfTheRunAndModeTables) {
  const auto& white = RstDecodeCCITTBWTables::white_huffman_table().lut();
  EXPECT_EQ(white.lut_bits(), 12u);
  EXPECT_EQ(white.entries()[1].value, -1000);
  EXPECT_EQ(white.entries()[1].length, 12u);
  EXPECT_EQ(white.entries()[0].value, kFill);
  EXPECT_EQ(white.entries()[0].length, 0u);
  const auto& black = RstDecodeCCITTBWTables::black_huffman_table().lut();
  EXPECT_EQ(black.lut_bits(), 13u);
  for (int i : {2, 3}) {
    EXPECT_EQ(black.entries()[i].value, -1000);
    EXPECT_EQ(black.entries()[i].length, 12u);
  }
  EXPECT_EQ(black.entries()[1].value, kFill);
  const auto& mode = RstDecodeCCITTBWTables::mode_huffman_table().lut();
  EXPECT_EQ(mode.entries()[0].value, kFill);
  EXPECT_EQ(mode.entries()[0x40].value, 0);  // 1xxxxxx: V0
}

TEST(RstDecodeHuffmanTable, CreateLutRefusesWidthsOutsideOneToSixteen) {
  RstDecodeHuffmanTable table(RstCCITTBWTables::mr_mode_table(), 7, kFill);
  for (unsigned n : {0u, 17u}) {
    EXPECT_FALSE(table.create_lut(n, kFill));
    EXPECT_EQ(table.lut().lut_bits(), 7u);
  }
  EXPECT_FALSE(table.create_lut(9, 40000));  // a fill that does not fit a slot
  EXPECT_EQ(table.lut().lut_bits(), 7u);
  EXPECT_TRUE(table.create_lut(9, kFill));
  EXPECT_EQ(table.lut().lut_bits(), 9u);
}

TEST(RstHuffmanCodeReader, EmptySlotConsumesNothingAndGivesTheFill) {
  Bits bits({0x00, 0x00, 0x10});  // twelve zeros, then EOL-less bits
  RstHuffmanCodeReader white(RstDecodeCCITTBWTables::white_huffman_table(), -1, -1);
  EXPECT_EQ(white.read_symbol(bits.in), kFill);
  EXPECT_EQ(white.length(), 0);
  EXPECT_EQ(bits.in.bit_count() % 8, 0u);
  unsigned got = 0;
  EXPECT_EQ(bits.in.peek_bits(12, &got), 0u);
}

TEST(RstHuffmanCodeReader, AMakeUpCodeFollowedByABadCodeGivesTheBadValue) {
  // White make-up 64 (11011), then twelve zeros (no code).
  Bits bits(pack({{0x1B, 5}, {0, 12}, {1, 1}}));
  RstHuffmanCodeReader white(RstDecodeCCITTBWTables::white_huffman_table(), -1, -1);
  EXPECT_EQ(white.read_run(bits.in), kFill);
}

TEST(RstHuffmanCodeReader, RunsSumMakeUpAndTerminatingCodes) {
  // White 2560 (000000011111), 1728 (010011011), 5 (1100): 4293.
  Bits bits(pack({{0x1F, 12}, {0x9B, 9}, {0xC, 4}}));
  RstHuffmanCodeReader white(RstDecodeCCITTBWTables::white_huffman_table(), -1, -1);
  EXPECT_EQ(white.read_run(bits.in), 4293);
}

TEST(RstHuffmanCodeReader, EndOfDataAndIncompleteCodes) {
  RstHuffmanCodeReader mode(RstDecodeCCITTBWTables::mode_huffman_table(), -9998, -9999);
  {
    Bits bits({});
    EXPECT_EQ(mode.read_symbol(bits.in), -9998);
  }
  {
    // Three bits left: 1 (V0) then 0 1.
    Bits bits({0xFD});  // 11111 101
    for (int i = 0; i < 5; ++i) bits.in.get_bit();
    EXPECT_EQ(mode.read_symbol(bits.in), 0);
    EXPECT_EQ(bits.in.bit_count(), 2u);
    // Two bits 0 1 cannot complete a mode code (01x is VL1/VR1, 3 bits).
    EXPECT_EQ(mode.read_symbol(bits.in), -9999);
    EXPECT_EQ(bits.in.bit_count(), 2u);
  }
}

TEST(RstHuffmanCodeReader, LongCodesFallBackToTheMinMaxTable) {
  // A canonical table: one code of length 1 (value 7), two of length 3
  // (values 8, 9), one of length 4 (value 10): 0, 100, 101, 1100.
  const RstHuffmanTable source({1, 0, 2, 1}, {{7}, {}, {8, 9}, {10}});
  const RstDecodeHuffmanTable table(source, 2, kFill);
  Bits bits(pack({{0, 1}, {5, 3}, {12, 4}, {4, 3}}));
  RstHuffmanCodeReader reader(table, -1, -2);
  EXPECT_EQ(reader.read_symbol(bits.in), 7);
  EXPECT_EQ(reader.read_symbol(bits.in), 9);
  EXPECT_EQ(reader.read_symbol(bits.in), 10);
  EXPECT_EQ(reader.read_symbol(bits.in), 8);
}

TEST(RstDecodeCCITTBWTables, ConcurrentFirstUseBuildsOneTable) {
  std::vector<const RstDecodeHuffmanTable*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &RstDecodeCCITTBWTables::black_huffman_table(); });
  }
  for (auto& t : threads) t.join();
  for (const auto* t : seen) EXPECT_EQ(t, seen[0]);
}

}  // namespace

namespace {

// Every short code of the three CCITT tables is answered by the first level
// exactly as by the full table; every other first-level slot sends the
// reader on to the full table.
TEST(RstDecodeHuffmanLUT, FirstLevelAgreesWithTheFullTable) {
  for (const RstDecodeHuffmanTable* t : {&RstDecodeCCITTBWTables::mode_huffman_table(),
                                         &RstDecodeCCITTBWTables::white_huffman_table(),
                                         &RstDecodeCCITTBWTables::black_huffman_table()}) {
    const RstDecodeHuffmanLUT& lut = t->lut();
    SCOPED_TRACE(lut.lut_bits());
    const unsigned f = lut.first_bits();
    ASSERT_EQ(f, std::min(lut.lut_bits(), RstDecodeHuffmanLUT::kFirstBits));
    int answered = 0;
    for (uint32_t i = 0; i < (1u << lut.lut_bits()); ++i) {
      const RstDecodeHuffmanEntry& full = lut.entries()[i];
      const RstDecodeHuffmanEntry& first = lut.first()[i >> (lut.lut_bits() - f)];
      if (first.length != 0) {
        ASSERT_EQ(first.length, full.length) << i;
        ASSERT_EQ(first.value, full.value) << i;
        ++answered;
      } else {
        ASSERT_TRUE(full.length == 0 || full.length > f) << i;
      }
    }
    EXPECT_GT(answered, 0);
  }
}

// A pair slot holds exactly the two terminating runs that reading the two
// codes one after the other gives, with their total length; slots without
// two such codes inside the twelve bits are 0.
TEST(RstCCITTRunPairTable, SlotsAgreeWithReadingTheTwoCodes) {
  const RstDecodeHuffmanLUT& white = RstDecodeCCITTBWTables::white_huffman_table().lut();
  const RstDecodeHuffmanLUT& black = RstDecodeCCITTBWTables::black_huffman_table().lut();
  const struct {
    const RstCCITTRunPairTable& pairs;
    const RstDecodeHuffmanLUT& first;
    const RstDecodeHuffmanLUT& second;
  } cases[] = {{RstDecodeCCITTBWTables::white_black_pairs(), white, black},
               {RstDecodeCCITTBWTables::black_white_pairs(), black, white}};
  for (const auto& c : cases) {
    ASSERT_EQ(c.pairs.slots.size(), 4096u);
    int pairs = 0;
    for (uint32_t i = 0; i < 4096; ++i) {
      SCOPED_TRACE(i);
      // The twelve bits followed by zeros, through the full tables.
      const uint64_t window = uint64_t{i} << 52;
      const RstDecodeHuffmanEntry a = c.first.entries()[window >> (64 - c.first.lut_bits())];
      const uint64_t rest = window << a.length;
      const RstDecodeHuffmanEntry b = c.second.entries()[rest >> (64 - c.second.lut_bits())];
      const bool two = a.length != 0 && b.length != 0 && a.length + b.length <= 12 &&
                       a.value >= 0 && a.value <= 63 && b.value >= 0 && b.value <= 63;
      const uint32_t slot = c.pairs.slots[i];
      if (!two) {
        ASSERT_EQ(slot, 0u);
        continue;
      }
      ++pairs;
      // No black run of 0 after a white run fits: MH decoding relies on it.
      if (&c.pairs == &RstDecodeCCITTBWTables::white_black_pairs()) {
        ASSERT_GT(b.value, 0);
      }
      ASSERT_EQ(RstCCITTRunPairTable::first(slot), static_cast<uint32_t>(a.value));
      ASSERT_EQ(RstCCITTRunPairTable::second(slot), static_cast<uint32_t>(b.value));
      ASSERT_EQ(RstCCITTRunPairTable::length(slot), a.length + b.length);
    }
    EXPECT_GT(pairs, 1000);
  }
}

// A run slot holds what reading the codes one by one from the look-up's
// bits (followed by zeros) through the full table gives: a terminating code,
// or a make-up code with the terminating code after it when that ends
// within the bits, else the make-up code alone, marked; 0 for the rest.
TEST(RstCCITTRunTable, SlotsAgreeWithReadingTheCodes) {
  using Runs = RstCCITTRunTable;
  const struct {
    const Runs& runs;
    const RstDecodeHuffmanLUT& lut;
  } cases[] = {
      {RstDecodeCCITTBWTables::white_runs(), RstDecodeCCITTBWTables::white_huffman_table().lut()},
      {RstDecodeCCITTBWTables::black_runs(), RstDecodeCCITTBWTables::black_huffman_table().lut()}};
  for (const auto& c : cases) {
    const unsigned n = c.lut.lut_bits();
    ASSERT_EQ(c.runs.bits, n);
    ASSERT_EQ(c.runs.slots.size(), size_t{1} << n);
    int combined = 0;
    int alone = 0;
    for (uint32_t i = 0; i < c.runs.slots.size(); ++i) {
      SCOPED_TRACE(i);
      const uint64_t window = uint64_t{i} << (64 - n);
      const RstDecodeHuffmanEntry a = c.lut.entries()[window >> (64 - n)];
      const uint32_t slot = c.runs.slots[i];
      if (a.length == 0 || a.value < 0) {
        ASSERT_EQ(slot, 0u);
        continue;
      }
      if (a.value <= 63) {
        ASSERT_EQ(slot, static_cast<uint32_t>(a.value) << 8 | a.length);
        continue;
      }
      const RstDecodeHuffmanEntry b = c.lut.entries()[(window << a.length) >> (64 - n)];
      if (b.length != 0 && a.length + b.length <= n && b.value >= 0 && b.value <= 63) {
        ++combined;
        ASSERT_EQ(Runs::run(slot), static_cast<uint32_t>(a.value + b.value));
        ASSERT_EQ(Runs::length(slot), a.length + b.length);
        ASSERT_EQ(slot & Runs::kMakeUpOnly, 0u);
      } else {
        ++alone;
        ASSERT_EQ(Runs::run(slot), static_cast<uint32_t>(a.value));
        ASSERT_EQ(Runs::length(slot), a.length);
        ASSERT_NE(slot & Runs::kMakeUpOnly, 0u);
      }
    }
    EXPECT_GT(combined, 0);
    EXPECT_GT(alone, 0);
  }
}

// A step slot holds what reading the codes one by one from the twelve bits
// gives: a horizontal code with its two terminating runs of the two colours,
// a pass code, two vertical codes, or one vertical code; 0 for anything else.
TEST(RstCCITTModeStepTable, SlotsAgreeWithReadingTheCodes) {
  const RstDecodeHuffmanLUT& modes = RstDecodeCCITTBWTables::mode_huffman_table().lut();
  const RstDecodeHuffmanLUT& white = RstDecodeCCITTBWTables::white_huffman_table().lut();
  const RstDecodeHuffmanLUT& black = RstDecodeCCITTBWTables::black_huffman_table().lut();
  using Steps = RstCCITTModeStepTable;
  const struct {
    const Steps& steps;
    const RstDecodeHuffmanLUT& first;
    const RstDecodeHuffmanLUT& second;
  } cases[] = {{RstDecodeCCITTBWTables::white_steps(), white, black},
               {RstDecodeCCITTBWTables::black_steps(), black, white}};
  auto read = [](const RstDecodeHuffmanLUT& lut, uint64_t bits) {
    return lut.entries()[bits >> (64 - lut.lut_bits())];
  };
  auto vertical = [](const RstDecodeHuffmanEntry& e) {
    return e.length != 0 && e.value >= -3 && e.value <= 3;
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.steps.slots.size(), 4096u);
    int counts[4] = {};  // horizontal, two verticals, one vertical, pass
    for (uint32_t i = 0; i < 4096; ++i) {
      SCOPED_TRACE(i);
      const uint64_t window = uint64_t{i} << 52;
      const uint16_t slot = c.steps.slots[i];
      const RstDecodeHuffmanEntry a = read(modes, window);
      if (a.length != 0 && a.value == rst_ccitt::kModeHorizontal) {
        const RstDecodeHuffmanEntry r1 = read(c.first, window << a.length);
        const RstDecodeHuffmanEntry r2 = read(c.second, window << (a.length + r1.length));
        const bool fits = r1.length != 0 && r2.length != 0 &&
                          a.length + r1.length + r2.length <= 12 && r1.value >= 0 &&
                          r1.value <= 63 && r2.value >= 0 && r2.value <= 63;
        if (!fits) {
          ASSERT_EQ(slot, 0);
          continue;
        }
        ++counts[0];
        ASSERT_LT(slot & 63, Steps::kPasses);
        ASSERT_EQ(slot & 63, r1.value);
        ASSERT_EQ((slot >> 6) & 63, r2.value);
        ASSERT_EQ(slot >> 12, a.length + r1.length + r2.length);
        continue;
      }
      if (a.length != 0 && a.value == rst_ccitt::kModePass) {
        ++counts[3];
        ASSERT_EQ(slot & 63, Steps::kPasses);
        ASSERT_EQ(slot >> 12, a.length);
        continue;
      }
      if (!vertical(a)) {
        ASSERT_EQ(slot, 0);
        continue;
      }
      const RstDecodeHuffmanEntry b = read(modes, window << a.length);
      if (vertical(a) && vertical(b) && a.length + b.length <= 12) {
        ++counts[1];
        ASSERT_EQ(slot & 63, Steps::kTwoVerticals);
        ASSERT_EQ(static_cast<int>((slot >> 6) & 7) - 3, a.value);
        ASSERT_EQ(static_cast<int>((slot >> 9) & 7) - 3, b.value);
        ASSERT_EQ(Steps::vertical_length((slot >> 6) & 7), a.length);
        ASSERT_EQ(slot >> 12, a.length + b.length);
        continue;
      }
      ASSERT_EQ(slot >> 12, a.length);
      ++counts[2];
      ASSERT_EQ(slot & 63, Steps::kOneMode);
      ASSERT_EQ(static_cast<int>((slot >> 6) & 15) - 3, a.value);
    }
    EXPECT_GT(counts[0], 100);
    EXPECT_GT(counts[1], 1000);
    EXPECT_GT(counts[2], 100);
    EXPECT_EQ(counts[3], 256);  // every continuation of the four bits 0001
  }
}

}  // namespace

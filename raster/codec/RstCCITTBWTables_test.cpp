#include "raster/codec/RstCCITTBWTables.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "raster/codec/RstCCITTCodes.h"
#include "raster/codec/RstDecodeCCITTBWTables.h"

namespace {

std::string bits_of(const RstHuffmanCode& c) {
  std::string s;
  for (uint32_t i = c.length; i-- > 0;) s += ((c.code >> i) & 1) ? '1' : '0';
  return s;
}

TEST(RstCCITTBWTables, CodesOfTheStandard) {
  const RstHuffmanTable& white = RstCCITTBWTables::mh_white_table();
  const RstHuffmanTable& black = RstCCITTBWTables::mh_black_table();
  const RstHuffmanTable& modes = RstCCITTBWTables::mr_mode_table();
  const struct {
    const RstHuffmanTable* table;
    int value;
    const char* bits;
  } cases[] = {
      {&white, 0, "00110101"},
      {&black, 0, "0000110111"},
      {&white, 2560, "000000011111"},
      {&black, 2560, "000000011111"},
      {&white, -1000, "000000000001"},
      {&black, -1000, "000000000001"},
      {&white, 64, "11011"},
      {&white, 1728, "010011011"},
      {&black, 1728, "0000001100101"},
      {&black, 63, "000001100111"},
      {&white, 1792, "00000001000"},
      {&modes, 4, "001"},
      {&modes, 5, "0001"},
      {&modes, -3, "0000010"},
      {&modes, 3, "0000011"},
      {&modes, 0, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(bits_of(c.table->find(c.value)), c.bits);
  }
}

TEST(RstCCITTBWTables, EntryOrderAndIndexRange) {
  const RstHuffmanTable& white = RstCCITTBWTables::mh_white_table();
  const RstHuffmanTable& black = RstCCITTBWTables::mh_black_table();
  const RstHuffmanTable& modes = RstCCITTBWTables::mr_mode_table();
  for (const RstHuffmanTable* t : {&white, &black}) {
    ASSERT_EQ(t->codes().size(), 105u);
    EXPECT_EQ(t->index_size(), 2561u);
    EXPECT_EQ(t->codes()[104].value, -1000);
    EXPECT_EQ(t->codes()[64].value, 64);
    EXPECT_EQ(t->codes()[91].value, 1792);
  }
  ASSERT_EQ(modes.codes().size(), 9u);
  EXPECT_EQ(modes.index_size(), 6u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(modes.codes()[i].value, i - 3);
}

// A typo in a code string shows up as a code that is a prefix of another.
TEST(RstCCITTBWTables, EachTableIsAPrefixCode) {
  for (const RstHuffmanTable* t :
       {&RstCCITTBWTables::mh_white_table(), &RstCCITTBWTables::mh_black_table(),
        &RstCCITTBWTables::mr_mode_table()}) {
    const auto& codes = t->codes();
    for (size_t i = 0; i < codes.size(); ++i) {
      for (size_t j = 0; j < codes.size(); ++j) {
        if (i == j) continue;
        const std::string a = bits_of(codes[i]);
        const std::string b = bits_of(codes[j]);
        EXPECT_FALSE(b.compare(0, a.size(), a) == 0)
            << a << " (" << codes[i].value << ") prefixes " << b << " (" << codes[j].value << ")";
      }
    }
  }
}

TEST(RstCCITTBWTables, FlatRunTablesAgreeWithTheCodeTables) {
  const RstHuffmanTable& white = RstCCITTBWTables::mh_white_table();
  const RstHuffmanTable& black = RstCCITTBWTables::mh_black_table();
  for (int r = 0; r < 64; ++r) {
    EXPECT_EQ(rst_ccitt::kWhiteRuns.terminating[r].code, white.find(r).code);
    EXPECT_EQ(rst_ccitt::kWhiteRuns.terminating[r].length, white.find(r).length);
    EXPECT_EQ(rst_ccitt::kBlackRuns.terminating[r].code, black.find(r).code);
    EXPECT_EQ(rst_ccitt::kBlackRuns.terminating[r].length, black.find(r).length);
  }
  for (int m = 1; m <= 40; ++m) {
    EXPECT_EQ(rst_ccitt::kWhiteRuns.makeup[m].code, white.find(64 * m).code);
    EXPECT_EQ(rst_ccitt::kWhiteRuns.makeup[m].length, white.find(64 * m).length);
    EXPECT_EQ(rst_ccitt::kBlackRuns.makeup[m].code, black.find(64 * m).code);
    EXPECT_EQ(rst_ccitt::kBlackRuns.makeup[m].length, black.find(64 * m).length);
  }
}

// A chained pair slot holds the runs and the length of the pair slot at the
// same bits, with a white run of at least one pixel (else it is 0), and
// says where the next look-up starts: the twelve bits after the pair's codes
// are the same whether taken at start() of the accumulator before the pair
// is consumed or at its top after, and the bit-field extract's width byte
// holds twelve.
TEST(RstCCITTChainedPairTable, SlotsAgreeWithThePairTableAndFindTheNextLookUp) {
  using Pairs = RstCCITTRunPairTable;
  using Chained = RstCCITTChainedPairTable;
  const RstCCITTRunPairTable& pairs = RstDecodeCCITTBWTables::white_black_pairs();
  const RstCCITTChainedPairTable& chained = RstDecodeCCITTBWTables::white_black_chained();
  ASSERT_EQ(chained.slots.size(), pairs.slots.size());
  uint32_t s = 2463534242u;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  };
  int held = 0;
  for (uint32_t i = 0; i < Chained::kSize; ++i) {
    SCOPED_TRACE(i);
    const uint32_t p = pairs.slots[i];
    const uint32_t c = chained.slots[i];
    if (p == 0 || Pairs::first(p) == 0) {
      ASSERT_EQ(c, 0u);
      continue;
    }
    ++held;
    ASSERT_EQ(Chained::first(c), Pairs::first(p));
    ASSERT_EQ(Chained::second(c), Pairs::second(p));
    ASSERT_EQ(Chained::length(c), Pairs::length(p));
    // The shortest codes, a white run of 2 to 7 and a black run of 2 or 3,
    // take six bits: the decoder's copies are sized for 6 to 12.
    ASSERT_GE(Chained::length(c), 6u);
    ASSERT_EQ((c >> 8) & 0xff, Chained::kBits);
    for (int k = 0; k < 4; ++k) {
      // The slot's bits at the top, anything below them.
      const uint64_t acc = uint64_t{i} << 52 | (uint64_t{next()} << 20 ^ next());
      ASSERT_EQ((acc >> Chained::start(c)) & (Chained::kSize - 1),
                (acc << Chained::length(c)) >> 52);
    }
  }
  EXPECT_GT(held, 1000);
}

TEST(RstCCITTBWTables, ConcurrentFirstCallsShareOneTable) {
  std::vector<const RstHuffmanTable*> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &RstCCITTBWTables::mr_mode_table(); });
  }
  for (auto& t : threads) t.join();
  for (const RstHuffmanTable* p : seen) EXPECT_EQ(p, &RstCCITTBWTables::mr_mode_table());
}

}  // namespace

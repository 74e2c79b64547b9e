/*
 * Checks the error object, both directions of the colour code mapping, the input-coding words and
 * the four-byte channel orders against literal values. The expected numbers are written out and
 * not taken from the enum or the tables, so a changed word in the code makes a row fail. The
 * table-driven tests name the current row through a scoped trace.
 */
#include "raster/codec/TamselObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "raster/core/RstColorType.h"
#include "raster/core/RstEncodeType.h"

namespace {

TEST(rstNewErrorObject, CallbacksReturnTheCodeAndDoNothing) {
  // Zero is in the list because a status of 0 counts as a failure, just like the negative codes.
  for (int32_t code : {-1, -2, -3, -12, 0}) {
    SCOPED_TRACE(code);
    TamselObject* o = rstNewErrorObject(code);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->status, code);
    EXPECT_EQ(o->upstream, nullptr);
    // Filled with distinct nonzero values so that a write by the header callback to a checked
    // field would show.
    TamselImageHeader h{1, 2, 3, 4, nullptr};
    EXPECT_EQ(o->header(o, &h), code);
    EXPECT_EQ(h.width, 1u);
    EXPECT_EQ(h.channel_order, 4u);
    uint8_t line[4] = {9, 9, 9, 9};
    EXPECT_EQ(o->line(o, line), code);
    EXPECT_EQ(line[0], 9);
    EXPECT_EQ(o->destroy(o), 1);
  }
  TamselObject* o = rstNewErrorObject(-2);
  ASSERT_NE(o, nullptr);
  // The callback leaves on null before any delete, so o is still alive here and the next line has
  // to free it.
  EXPECT_EQ(o->destroy(nullptr), -2);
  EXPECT_EQ(rst_tamsel_destroy(o), 1);
  EXPECT_EQ(rst_tamsel_destroy(nullptr), 1);
}

// One row of the mapping; the name serves only to identify the row in a failure message.
struct ColorCase {
  const char* name;
  const RstColorType* type;
  uint32_t code;
};

TEST(TamselColorCode, EveryColourTypeHasItsCode) {
  const ColorCase cases[] = {
      {"rgb", RstColorType::rgb(), 0x0008},
      {"lab", RstColorType::lab(), 0x0025},
      {"itu lab", RstColorType::itu_lab(), 0x0027},
      {"ycbcr", RstColorType::ycbcr(), 0x0028},
      {"lstar", RstColorType::lstar(), 0x0047},
      {"gray", RstColorType::gray(), 0x0048},
      {"gray reverse", RstColorType::gray_reverse(), 0x0049},
      {"cmyk", RstColorType::cmyk(), 0x0060},
      {"cmy", RstColorType::cmy(), 0xFFFF},
      {"hsl", RstColorType::hsl(), 0xFFFF},
      {"unknown", RstColorType::unknown(), 0xFFFF},
      {"null", nullptr, 0xFFFF},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<uint32_t>(rst_tamsel_color_code(c.type)), c.code);
    // Four rows share 0xFFFF (cmy, hsl, unknown and null), so that code cannot lead back to the
    // type it came from.
    if (c.code != 0xFFFF) {
      EXPECT_EQ(rst_tamsel_color_type(c.code), c.type);
    }
  }
}

TEST(TamselColorCode, CodesOutsideTheTableHaveNoColourSpace) {
  // 0x1008 carries the RGB code 0x0008 in its low byte plus a higher bit, which shows that the
  // lookup does not mask its argument.
  for (uint32_t code :
       {0xFFFFu, 0x0000u, 0x0042u, 0x0043u, 0x0044u, 0x0046u, 0x00A0u, 0x00A1u, 0x1008u}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(rst_tamsel_color_type(code), RstColorType::unknown());
  }
}

struct CodingCase {
  int32_t encode_type;
  uint32_t bits;
  uint32_t word;
};

// The bare 5 and 8 lie inside the table's range but have no coding. Bits per sample matter only
// for kBMPRLE, where 4 gives 0x200 while 8 and 1 both give 0x400.
TEST(rst_tamsel_input_coding, EveryEncodeTypeHasItsWord) {
  const CodingCase cases[] = {
      {RstEncodeType::kRaw, 8, 0x0},
      {RstEncodeType::kMH, 1, 0x8000},
      {RstEncodeType::kMR, 1, 0x10000},
      {RstEncodeType::kMMR, 1, 0x100},
      {RstEncodeType::kJPEG, 8, 0x20},
      {5, 8, 0xFFFFFFFF},
      {RstEncodeType::kJBIGT85, 1, 0x20000},
      {RstEncodeType::kJBIGT43, 8, 0x40000},
      {8, 8, 0xFFFFFFFF},
      {RstEncodeType::kByteRunLength, 8, 0x1},
      {RstEncodeType::kPackBits, 8, 0x10},
      {RstEncodeType::kGIFLZW, 8, 0x800},
      {RstEncodeType::kTIFFLZW, 8, 0x800},
      {RstEncodeType::kPNG, 8, 0x2000},
      {RstEncodeType::kBMPRLE, 4, 0x200},
      {RstEncodeType::kBMPRLE, 8, 0x400},
      {RstEncodeType::kBMPRLE, 1, 0x400},
      {RstEncodeType::kRunLength, 1, 0xFFFFFFFF},
      {RstEncodeType::kRunLengthN, 32, 0xFFFFFFFF},
      {RstEncodeType::kEDMICS, 1, 0xFFFFFFFF},
      {RstEncodeType::kUnknown, 8, 0xFFFFFFFF},
  };
  for (const CodingCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.encode_type) + " bits " + std::to_string(c.bits));
    EXPECT_EQ(rst_tamsel_input_coding(c.encode_type, c.bits), c.word);
  }
}

TEST(TamselImageHeader, FourByteChannelOrders) {
  for (uint32_t order : {0xFF010200u, 0xFF020100u, 0x010200FFu, 0x020100FFu}) {
    EXPECT_TRUE(rst_tamsel_four_byte_order(order)) << std::hex << order;
  }
  // Near misses: the node order has 0x00 where a four-byte order has 0xFF, and 0xFF0102FF is
  // marked at both ends. The match is on whole values, not on finding an 0xFF byte.
  for (uint32_t order : {0u, kTamselChannelOrderNode, 0xFF0102FFu, 0x00020100u}) {
    EXPECT_FALSE(rst_tamsel_four_byte_order(order)) << std::hex << order;
  }
}

}  // namespace

/*
 * Checks the device-font reader on a 400-byte record built by hand. The tests take the sample
 * record, change or cut it where needed, open a cursor over its bytes with DevFontOpen, and then
 * compare header values or the widths that DevFontGetWidth returns. The sample gives its tables
 * overlapping codes, so a returned width shows which table answered.
 */
#include "driver/render/DevFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A device-font record built field by field.
struct FontRecord {
  std::vector<BYTE> bytes = std::vector<BYTE>(400, 0);
  // Stores the low byte first: u16(25, 0x1234) puts 0x34 at 25 and 0x12 at 26. Writing single
  // bytes lets fields sit at odd offsets.
  void u16(std::size_t at, WORD v) {
    bytes[at] = static_cast<BYTE>(v);
    bytes[at + 1] = static_cast<BYTE>(v >> 8);
  }
  void u32(std::size_t at, DWORD v) {
    u16(at, static_cast<WORD>(v));
    u16(at + 2, static_cast<WORD>(v >> 16));
  }
  void text(std::size_t at, const char* s) { std::memcpy(&bytes[at], s, std::strlen(s) + 1); }

  // Width table for codes 0x20..0x22 at 100; names at 120; hex text at 140;
  // extended tables at 160: range table at 200, range arrays at 240, pairs at 300.
  static FontRecord Sample() {
    FontRecord r;
    r.bytes[24] = 1;
    r.u16(25, 0x1234);
    r.bytes[29] = 0x20;
    r.bytes[30] = 0x22;
    r.u16(35, 200);
    r.u16(39, 120);
    r.text(120, "Mincho");
    r.text(127, "Gothic");
    r.u16(53, 0);
    r.u16(57, 100);
    r.u16(100, 500);
    r.u16(102, 0xFFFF);  // the width table lacks 0x21
    r.u16(104, 520);
    r.u16(73, 140);
    r.text(140, "1aF");
    r.u16(77, 160);
    // The open test expects extendedValue to be 7, the low half of this value.
    r.u32(160, 0x00050007);
    r.u32(166, 200);
    r.u32(170, 240);
    r.u32(174, 300);
    // Range table: {0x100..0x1FF: 700}, {0x300..0x30F: 0x8001}.
    r.u16(200, 2);
    r.u16(202, 0x100), r.u16(204, 0x1FF), r.u16(206, 700);
    // The top bit of 0x8001 marks an entry that gives no width itself, so 0x301 must be answered
    // by the range arrays.
    r.u16(208, 0x300), r.u16(210, 0x30F), r.u16(212, 0x8001);
    // Range arrays: one entry 0x300..0x302 with widths at 280.
    r.u32(240, 9);
    r.u16(244, 1);
    // The width of a code lies at 280 + 2 * (code - 0x300): 0x301 reads 282 and gives 620.
    r.u16(246, 0x300), r.u16(248, 0x302), r.u32(250, 280);
    r.u16(280, 610), r.u16(282, 620), r.u16(284, 630);
    // Pairs: 0x150 -> 650 (before the range), 0x400 -> 800.
    r.u16(300, 2);
    r.u16(302, 0x150), r.u16(304, 650);
    r.u16(306, 0x400), r.u16(308, 800);
    return r;
  }
};

TEST(DevFontOpen, ReadsTheHeaderValues) {
  FontRecord r = FontRecord::Sample();
  DevFontCursor c{};
  ASSERT_EQ(DevFontOpen(r.bytes.data(), &c, static_cast<DWORD>(r.bytes.size())), 0);
  EXPECT_EQ(c.flags, 1);
  EXPECT_EQ(c.value25, 0x1234);
  EXPECT_STREQ(c.name1, "Mincho");
  EXPECT_STREQ(c.name2, "Gothic");
  EXPECT_EQ(c.hexValue, 0x1AF);
  EXPECT_EQ(c.defaultWidth, 81);  // 0 in the record
  // The substituted 81 is subtracted, not the stored 0, which gives 119.
  EXPECT_EQ(c.heightLessDefault, 200 - 81);
  EXPECT_EQ(c.extendedValue, 7);
  EXPECT_EQ(c.rangeCount, 2);
  EXPECT_EQ(c.rangeArrayValue, 9);
  EXPECT_EQ(c.pairCount, 2);
  EXPECT_EQ(DevFontOpen(nullptr, &c, 10), -1);
  EXPECT_EQ(DevFontOpen(r.bytes.data(), nullptr, 10), -1);
  EXPECT_EQ(DevFontOpen(r.bytes.data(), &c, 0), -1);
}

TEST(DevFontOpen, ReadsADefaultWidthAndAHexTextAsGiven) {
  FontRecord r = FontRecord::Sample();
  r.u16(53, 90);
  // The 'g' is no hex digit, and the whole text then yields 0xFFFF instead of its leading 0x12.
  r.text(140, "12g");
  DevFontCursor c{};
  ASSERT_EQ(DevFontOpen(r.bytes.data(), &c, 400), 0);
  EXPECT_EQ(c.defaultWidth, 90);
  EXPECT_EQ(c.hexValue, 0xFFFF);
}

TEST(DevFontGetWidth, LooksUpEachTableInTurn) {
  FontRecord r = FontRecord::Sample();
  DevFontCursor c{};
  ASSERT_EQ(DevFontOpen(r.bytes.data(), &c, 400), 0);
  struct Case {
    const char* what;
    WORD code;
    WORD width;
  };
  // 0x150 is in both the pair table and the range 0x100..0x1FF, so 650 proves the pairs are asked
  // first; its neighbour 0x151 gets the range's 700.
  const Case cases[] = {
      {"width table", 0x20, 500},
      {"width table, last code", 0x22, 520},
      {"width table lacks the code: no extended lookup", 0x21, 0xFFFF},
      {"pair table before the range table", 0x150, 650},
      {"range table", 0x151, 700},
      {"range entry with the top bit set falls to the range arrays", 0x301, 620},
      {"pair table, last entry", 0x400, 800},
      {"no table has the code", 0x500, 0xFFFF},
      {"below the width table, in no table", 0x10, 0xFFFF},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    EXPECT_EQ(DevFontGetWidth(&c, t.code), t.width);
  }
}

TEST(DevFontGetWidth, FindsTheOnlyEntryOfAOneEntryPairTable) {
  FontRecord r = FontRecord::Sample();
  // One pair is left and the two range tables are emptied, so the codes on either side of 0x150
  // have nowhere else to match.
  r.u16(300, 1);
  r.u16(200, 0);
  r.u16(244, 0);
  DevFontCursor c{};
  ASSERT_EQ(DevFontOpen(r.bytes.data(), &c, 400), 0);
  EXPECT_EQ(DevFontGetWidth(&c, 0x150), 650);
  EXPECT_EQ(DevFontGetWidth(&c, 0x14F), 0xFFFF);
  EXPECT_EQ(DevFontGetWidth(&c, 0x151), 0xFFFF);
}

TEST(DevFontGetWidth, WithoutExtendedTablesOnlyTheWidthTableAnswers) {
  FontRecord r = FontRecord::Sample();
  r.u16(77, 0);
  r.u16(57, 0);
  DevFontCursor c{};
  ASSERT_EQ(DevFontOpen(r.bytes.data(), &c, 400), 0);
  EXPECT_EQ(DevFontGetWidth(&c, 0x20), 0xFFFF);  // in range, but no width table
  EXPECT_EQ(DevFontGetWidth(&c, 0x150), 0xFFFF);
}

TEST(DevFontGetWidth, NeverReadsPastTheGivenSize) {
  const FontRecord r = FontRecord::Sample();
  // Cut the record at every length: each read beyond the cut answers "no
  // width" or a width read wholly within it; ASan watches the exact size.
  for (std::size_t size = 1; size <= r.bytes.size(); ++size) {
    SCOPED_TRACE(size);
    std::vector<BYTE> cut(r.bytes.begin(), r.bytes.begin() + static_cast<std::ptrdiff_t>(size));
    DevFontCursor c{};
    ASSERT_EQ(DevFontOpen(cut.data(), &c, static_cast<DWORD>(size)), 0);
    for (WORD code : {0x20, 0x21, 0x150, 0x151, 0x301, 0x400}) DevFontGetWidth(&c, code);
    // The width of 0x20 fills bytes 100 and 101, so it needs a size of at least 102.
    if (size < 102) {
      EXPECT_EQ(DevFontGetWidth(&c, 0x20), 0xFFFF);
    }
    // The width of 0x302 is at 280 + 2 * 2 = 284, so it needs 286 bytes.
    if (size < 286) {
      EXPECT_EQ(DevFontGetWidth(&c, 0x302), 0xFFFF);
    }
  }
  DevFontCursor c{};
  ASSERT_EQ(DevFontOpen(r.bytes.data(), &c, 400), 0);
  // Bytes 398 and 399 are the last whole word. Offset 399 would need byte 400; it also returns 0,
  // so the valid flag alone tells the two apart.
  EXPECT_EQ(DevFontReadWord(&c, 398), 0);
  EXPECT_EQ(c.valid, 1);
  EXPECT_EQ(DevFontReadWord(&c, 399), 0);
  EXPECT_EQ(c.valid, 0);
}

}  // namespace

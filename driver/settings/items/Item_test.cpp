/*
 * Exercises reading, writing, lookup and availability of settings items, partly by walking the
 * whole catalogue and partly through tables of hand-picked ids, offsets and values. The small
 * helpers wrap the item calls around a Buffers object, so a typical test writes an item, reads it
 * back and then inspects the raw bytes behind it. Snapshots taken before a write show which bytes
 * it changed. Order matters for items 267, 320 and 341: their write also derives a follower from
 * orientation (item 7) and pages per sheet (item 295), so those two must be set first.
 */
#include "driver/settings/items/Item.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/items/testing/ItemTestSupport.h"

namespace {

using item_test::AllItems;
using item_test::Buffers;
using item_test::FieldSpans;
using item_test::InSpans;
using item_test::Item;
using item_test::Span;

// The outcome of one read. `code` starts at 0xEEEE, which is none of the result codes, and `value`
// is a full 8 bytes because the read fills that much whatever the item's size.
struct Read {
  WORD code = 0xEEEE;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG value = 0;
};

Read Get(Buffers& b, WORD id) {
  Read r;
  r.code = ItemGetValue(id, b.s(), b.d(), &r.type, &r.size, &r.value);
  return r;
}

// Hands over the address of the 8-byte value. On a little-endian machine its first `size` bytes
// are the low ones, so the same number serves for 1, 2 and 4 byte items.
WORD Set(Buffers& b, WORD id, WORD type, DWORD size, ULONGLONG value) {
  return ItemSetValue(id, b.s(), b.d(), type, size, &value);
}

// A text write takes the address of a pointer, not the characters themselves. `size` is the
// declared size in bytes and is passed separately from the text, so a test can declare more or
// less than the text needs.
WORD SetText(Buffers& b, WORD id, const std::u16string& text, DWORD size) {
  const WCHAR* p = text.c_str();
  return ItemSetValue(id, b.s(), b.d(), kItemTypeText, size, &p);
}

DWORD Word32(Buffers& b, WORD area, std::size_t offset) {
  DWORD v;
  // Copying the bytes keeps the access valid at offsets that are not aligned for a DWORD.
  std::memcpy(&v, b.area(area) + offset, sizeof v);
  return v;
}
WORD Word16(Buffers& b, WORD area, std::size_t offset) {
  WORD v;
  std::memcpy(&v, b.area(area) + offset, sizeof v);
  return v;
}
void PutWord32(Buffers& b, WORD area, std::size_t offset, DWORD v) {
  std::memcpy(b.area(area) + offset, &v, sizeof v);
}

// Reads the text a text item's pointer designates, unit by unit (the field
// may lie at an odd address).
std::u16string TextAt(ULONGLONG pointer, DWORD size) {
  // `size` is in bytes and counts the terminator, so 12 bytes give 6 units and 5 characters. It
  // must be at least 2; with 0 the unsigned subtraction would wrap to a huge length.
  std::u16string s(size / 2 - 1, u'\0');
  std::memcpy(s.data(), reinterpret_cast<const void*>(static_cast<std::uintptr_t>(pointer)),
              s.size() * 2);
  return s;
}

// A nonzero pattern of `size` bytes, distinct per id.
ULONGLONG Pattern(WORD id, DWORD size) {
  // The low bytes are what survive for small sizes: id 1 with size 2 gives 0x7C15 ^ 0x5A5A =
  // 0x264F.
  ULONGLONG v = (ULONGLONG{id} * 0x9E3779B97F4A7C15ull) ^ 0x5A5A5A5A5A5A5A5Aull;
  // Size 8 skips the mask because shifting a 64-bit value by 64 is undefined.
  if (size < 8) v &= (ULONGLONG{1} << (8 * size)) - 1;
  // Zero is replaced by 1 because a zero written into a cleared field would read back correctly
  // even if nothing had been stored.
  return v != 0 ? v : 1;
}

// Orientation portrait and one page per sheet, so that the position
// followers have an answer.
Buffers PreparedBuffers() {
  // Without these two values a write of 267, 320 or 341 finds no position code and answers
  // kItemFailed. The checks are EXPECT and not ASSERT because ASSERT returns without a value,
  // which a function returning Buffers cannot do.
  Buffers b;
  EXPECT_EQ(Set(b, 7, kItemTypeI16, 2, 1), kItemOk);
  EXPECT_EQ(Set(b, 295, kItemTypeU16, 2, 1), kItemOk);
  return b;
}

// The fields besides its own that writing an item may change.
std::vector<Span> AlsoWritten(WORD id) {
  // Offsets count from the start of the devmode, and the end of each span is exclusive: item 325
  // is the single byte 1206, item 326 the two bytes 1208 and 1209. An item that gains a side
  // effect needs an entry here, or the round trip reports its extra bytes as stray.
  switch (id) {
    case 267:
      return {{1206, 1207}};  // item 325
    case 320:
      return {{1208, 1210}};  // item 326
    case 341:
      return {{1570, 1572}};  // item 344
    case 311:
      return {{1120, 1124}};  // lfOrientation of item 304
    case 364:
      return {{1664, 1668}};  // lfOrientation of item 357
    default:
      return {};
  }
}

// Bytes of the three records that differ between two states and lie outside
// what the item may write.
std::string StrayWrites(const Item& item, Buffers& before, Buffers& after) {
  std::string stray;
  for (WORD area : {kItemAreaDevmode, kItemAreaNonDevice, kItemAreaDevice}) {
    std::vector<Span> allowed;
    // An item may own more than one stretch of bytes, as item 14 does with dmPrintQuality and
    // dmYResolution, so the allowed bytes are a list of spans.
    if (area == item.area) allowed = FieldSpans(item);
    // The followers lie in the devmode, so their offsets are allowed in that area alone; the same
    // numbers in another area still count as stray.
    if (area == kItemAreaDevmode) {
      for (const Span& s : AlsoWritten(item.row.id)) allowed.push_back(s);
    }
    for (std::size_t o = 0; o < item_test::AreaSize(area); ++o) {
      if (before.area(area)[o] != after.area(area)[o] && !InSpans(allowed, o)) {
        // Collects every offending byte instead of stopping at the first. A stray change of byte
        // 1206 in area 0 appears as " 0:1206", and an empty string means that nothing leaked.
        stray += " " + std::to_string(area) + ":" + std::to_string(o);
      }
    }
  }
  return stray;
}

TEST(ItemRoundTrip, EveryItemReadsBackWhatWasWrittenAndWritesOnlyItsField) {
  for (const Item& item : AllItems()) {
    const SettingItemDef& row = item.row;
    SCOPED_TRACE(testing::Message() << "item " << row.id);
    Buffers b = PreparedBuffers();
    const Buffers start = b;
    // A presented type of 0 means the item shows its stored type. Otherwise the presented type is
    // the one used here for the write and expected from the read.
    const WORD asked = row.presentedType != 0 ? row.presentedType : row.type;
    BYTE* field = b.area(item.area) + row.offset;

    if (row.type == kItemTypeText) {
      // The longest text the field takes, then the empty text.
      std::u16string text;
      // Fills the field except for one unit, which the terminator needs: 66 bytes give 32
      // characters, and the odd 49 bytes of item 329 give 23. Starting the alphabet at the id
      // makes neighbouring items hold different texts.
      for (std::size_t i = 0; i + 1 < row.size / 2; ++i) text += char16_t(u'A' + (row.id + i) % 26);
      ASSERT_EQ(SetText(b, row.id, text, row.size), kItemOk);
      Read r = Get(b, row.id);
      ASSERT_EQ(r.code, kItemOk);
      EXPECT_EQ(r.type, kItemTypeText);
      EXPECT_EQ(r.size, (text.size() + 1) * 2);
      EXPECT_EQ(r.value, reinterpret_cast<std::uintptr_t>(field)) << "a pointer into the buffer";
      EXPECT_EQ(TextAt(r.value, r.size), text);
      // StrayWrites takes both states by non-const reference, so the const snapshot is copied
      // first.
      Buffers copy = start;
      EXPECT_EQ(StrayWrites(item, copy, b), "");
      ASSERT_EQ(SetText(b, row.id, u"", 2), kItemOk);
      r = Get(b, row.id);
      ASSERT_EQ(r.code, kItemOk);
      EXPECT_EQ(r.size, 2u);
      continue;
    }
    if (row.type == kItemTypeStruct) {
      std::array<BYTE, 92> font{};
      // The cast wraps at 256, but a step of 3 still gives 92 different bytes, so a shifted or
      // shortened copy cannot compare equal.
      for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<BYTE>(row.id + 3 * i);
      const void* p = font.data();
      ASSERT_EQ(ItemSetValue(row.id, b.s(), b.d(), kItemTypeStruct, 92, &p), kItemOk);
      const Read r = Get(b, row.id);
      ASSERT_EQ(r.code, kItemOk);
      EXPECT_EQ(r.type, kItemTypeStruct);
      EXPECT_EQ(r.size, 92u);
      EXPECT_EQ(r.value, reinterpret_cast<std::uintptr_t>(field));
      EXPECT_EQ(std::memcmp(field, font.data(), font.size()), 0);
      Buffers copy = start;
      EXPECT_EQ(StrayWrites(item, copy, b), "");
      continue;
    }

    const DWORD size = ItemTypeValueSize(asked);
    ULONGLONG written = Pattern(row.id, size);
    ULONGLONG expected = written;
    // A flag keeps one bit and reads back as 0 or 1, so the pattern would not survive the trip.
    if (row.type == kItemTypeFlag) {
      written = expected = 1;
    } else if (row.id == 14) {
      written = expected = 0x012C0258;
    } else if (row.id >= 392 && row.id <= 403) {
      // Only the item's own byte of the value is taken and read back.
      expected = written & (ULONGLONG{0xFF} << (8 * ((row.id - 392) % 3)));
    } else if (row.id == 267 || row.id == 320 || row.id == 341) {
      // These writes succeed only if the position has a code. Under the prepared portrait
      // orientation and one page per sheet, a pattern value would answer kItemFailed.
      written = expected = row.id == 267 ? 8 : row.id == 320 ? 9 : 5;  // highest with an answer
    } else if (row.type == kItemTypeByte && asked == kItemTypeU16) {
      // The value is declared as 2 bytes but the high one is dropped: 0x1FF written to such an
      // item reads back as 0xFF.
      expected = written & 0xFF;  // stored in one byte
    }
    ASSERT_EQ(Set(b, row.id, asked, size, written), kItemOk);
    Read r = Get(b, row.id);
    ASSERT_EQ(r.code, kItemOk);
    EXPECT_EQ(r.type, asked);
    EXPECT_EQ(r.size, size);
    EXPECT_EQ(r.value, expected);
    Buffers copy = start;
    EXPECT_EQ(StrayWrites(item, copy, b), "");

    // The zero write proves that the old value is really replaced. It must succeed for 267, 320
    // and 341 too, so position 0 has a code. For the inverted flag 1284 it sets the stored bit.
    ASSERT_EQ(Set(b, row.id, asked, size, 0), kItemOk);
    r = Get(b, row.id);
    ASSERT_EQ(r.code, kItemOk);
    EXPECT_EQ(r.value, 0u);
  }
}

// A caller that holds only a devmode passes exactly 2884 bytes; the device
// block is 3504. Heap buffers of exactly those sizes let the address
// sanitizer catch any access past a record.
TEST(ItemRoundTrip, EveryItemStaysInsideExactlySizedRecords) {
  for (const Item& item : AllItems()) {
    const SettingItemDef& row = item.row;
    SCOPED_TRACE(row.id);
    // Only items of the non-device block get the full settings buffer. Devmode items get just the
    // devmode, so an operation that strays into the block behind it runs off the allocation.
    const std::size_t settingsSize =
        item.area == kItemAreaNonDevice ? kSettingsBufferSize : kDriverDevmodeSize;
    std::vector<BYTE> settings(settingsSize, 0);
    std::vector<BYTE> device(kDeviceSettingsBlockSize, 0);
    // The record the item does not live in is passed as null, so touching it faults instead of
    // passing unnoticed.
    void* s = item.area == kItemAreaDevice ? nullptr : settings.data();
    void* d = item.area == kItemAreaDevice ? device.data() : nullptr;
    // The records start zeroed, and orientation 0 with 0 pages gives no position code, so the
    // write further down would fail.
    if (row.id == 267 || row.id == 320 || row.id == 341) {
      ASSERT_EQ(ItemSetInt(s, d, 7, kItemTypeI16, 1), kItemOk);
      ASSERT_EQ(ItemSetInt(s, d, 295, kItemTypeU16, 1), kItemOk);
    }
    const WORD asked = row.presentedType != 0 ? row.presentedType : row.type;
    std::array<BYTE, 92> zeros{};
    const WCHAR* empty = u"";
    // Text and structure writes expect the address of a pointer, numbers the address of the number
    // itself. `value` therefore points at `pointer` or at `number` depending on the stored type.
    const void* pointer =
        row.type == kItemTypeText ? static_cast<const void*>(empty) : zeros.data();
    const ULONGLONG number = 0;
    const void* value = (row.type == kItemTypeText || row.type == kItemTypeStruct)
                            ? static_cast<const void*>(&pointer)
                            : &number;
    // The empty text is declared as 2 bytes, its terminator alone. A structure must be declared
    // with exactly the size of its field.
    const DWORD size = row.type == kItemTypeText     ? 2
                       : row.type == kItemTypeStruct ? row.size
                                                     : ItemTypeValueSize(asked);
    EXPECT_EQ(ItemSetValue(row.id, s, d, asked, size, value), kItemOk);
    WORD type = 0;
    DWORD got = 0;
    ULONGLONG slot = 0;
    EXPECT_EQ(ItemGetValue(row.id, s, d, &type, &got, &slot), kItemOk);
    // Device items are asked with null settings here and must still get an answer, so their
    // availability must not depend on a controlling item in the devmode.
    EXPECT_NE(ItemCheckAvailable(row.id, s, d), kItemUnreadable);
  }
}

TEST(ItemRoundTrip, FlagBitsChangeOnlyTheirOwnBit) {
  for (const Item& item : AllItems()) {
    DWORD mask = 0;
    // Flag items outside 1281-1376 and 4097-4128 have no mask and are skipped; 4667 is one of
    // them.
    if (!ItemGetFlagMask(item.row.id, &mask)) continue;
    SCOPED_TRACE(item.row.id);
    Buffers b;
    const bool inverted = item.row.id == 1284;
    const WORD asked = item.row.presentedType != 0 ? item.row.presentedType : kItemTypeFlag;
    const DWORD size = ItemTypeValueSize(asked);
    // Setting the bit in a cleared word must give exactly the mask, and clearing it in a word of
    // all ones must give exactly its complement. Together the two show that the neighbouring bits
    // survive whichever value they hold. Item 1284 stores the opposite of what is written, so its
    // two values are swapped.
    ASSERT_EQ(Set(b, item.row.id, asked, size, inverted ? 0 : 1), kItemOk);
    EXPECT_EQ(Word32(b, item.area, item.row.offset), mask);
    PutWord32(b, item.area, item.row.offset, 0xFFFFFFFF);
    ASSERT_EQ(Set(b, item.row.id, asked, size, inverted ? 1 : 0), kItemOk);
    EXPECT_EQ(Word32(b, item.area, item.row.offset), ~mask);
  }
}

// The cases the item engine documents as worth testing.
struct EdgeCase {
  const char* name;
  // Lambdas without captures convert to this plain function pointer. Each builds its own buffers,
  // so the cases do not depend on their order.
  void (*run)();
};

const EdgeCase kEdgeCases[] = {
    {"ids outside every range answer 1, ids without a row 16",
     [] {
       Buffers b;
       // Mostly ids on the edges of the ranges: 1280 and 1377 enclose the flags 1281-1376, 4096
       // and 4129 the flags 4097-4128.
       for (WORD id : {0, 26, 256, 484, 1280, 1377, 1792, 1829, 4096, 4129, 4608, 4677, 5000, 5376,
                       5574, 0xFFFF}) {
         SCOPED_TRACE(id);
         EXPECT_EQ(Get(b, id).code, kItemNoRange);
         EXPECT_EQ(Set(b, id, kItemTypeU16, 2, 1), kItemNoRange);
       }
       // These ids lie inside a range but have no catalogue row, which callers can tell apart by
       // the code: 16 here, 1 for an id in no range.
       for (WORD id : {4633, 5395, 5397, 5402}) {
         SCOPED_TRACE(id);
         EXPECT_EQ(Get(b, id).code, kItemFailed);
         EXPECT_EQ(Set(b, id, kItemTypeU16, 2, 1), kItemFailed);
       }
     }},
    {"a null buffer of the item's area answers 16",
     [] {
       Buffers b;
       WORD type;
       DWORD size;
       ULONGLONG v;
       EXPECT_EQ(ItemGetValue(5393, b.s(), nullptr, &type, &size, &v), kItemFailed);
       EXPECT_EQ(ItemGetValue(262, nullptr, b.d(), &type, &size, &v), kItemFailed);
       EXPECT_EQ(ItemGetValue(1793, nullptr, b.d(), &type, &size, &v), kItemFailed);
       // Only the buffer of the item's own area has to be present; the other may be null.
       EXPECT_EQ(ItemGetValue(262, b.s(), nullptr, &type, &size, &v), kItemOk);
       EXPECT_EQ(ItemGetValue(5393, nullptr, b.d(), &type, &size, &v), kItemOk);
       const ULONGLONG one = 1;
       EXPECT_EQ(ItemSetValue(4625, b.s(), nullptr, kItemTypeU16, 2, &one), kItemFailed);
       EXPECT_EQ(ItemSetValue(262, nullptr, b.d(), kItemTypeU16, 2, &one), kItemFailed);
       EXPECT_EQ(ItemGetValue(262, b.s(), b.d(), nullptr, &size, &v), kItemFailed);
       EXPECT_EQ(ItemGetValue(262, b.s(), b.d(), &type, nullptr, &v), kItemFailed);
       EXPECT_EQ(ItemGetValue(262, b.s(), b.d(), &type, &size, nullptr), kItemFailed);
       EXPECT_EQ(ItemSetValue(262, b.s(), b.d(), kItemTypeU16, 2, nullptr), kItemFailed);
     }},
    {"a text item reads as a pointer into the buffer; the empty text reports 2",
     [] {
       Buffers b;
       const Read r = Get(b, 1795);
       ASSERT_EQ(r.code, kItemOk);
       // In a fresh buffer the first unit of the field is already zero. The item therefore reads
       // as the empty text: a valid pointer and 2 bytes for the terminator.
       EXPECT_EQ(r.value, reinterpret_cast<std::uintptr_t>(b.settings.nonDevice.bytes + 4));
       EXPECT_EQ(r.type, kItemTypeText);
       EXPECT_EQ(r.size, 2u);
     }},
    {"a text of exactly the capacity fits; one character more answers 4 and changes nothing",
     [] {
       for (WORD id : {1, 329, 435, 1799, 4618, 5427}) {
         SCOPED_TRACE(id);
         const SettingItemDef* row = ItemFindRow(id);
         Buffers b;
         const std::u16string fits(row->size / 2 - 1, u'x');
         ASSERT_EQ(SetText(b, id, fits, row->size), kItemOk);
         const Buffers before = b;
         // The text is refused on two separate grounds. Here the declared size equals the field
         // but the text needs one unit more; on the next line the declared size itself exceeds the
         // field.
         EXPECT_EQ(SetText(b, id, fits + u"y", row->size), kItemTooLong);
         EXPECT_EQ(SetText(b, id, fits + u"y", row->size + 2), kItemTooLong);
         EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0);
         const Read r = Get(b, id);
         EXPECT_EQ(TextAt(r.value, r.size), fits);
       }
     }},
    {"item 329 at odd offset 1213 takes at most 23 characters",
     [] {
       Buffers b;
       // Of the 49 bytes only 24 whole units count. The 23 characters fill 1213 to 1258, the
       // terminator 1259 and 1260, and the read size is 48. A 24th character would need 50 bytes.
       EXPECT_EQ(SetText(b, 329, std::u16string(23, u'k'), 49), kItemOk);
       EXPECT_EQ(Get(b, 329).size, 48u);
       EXPECT_EQ(b.area(0)[1213], 'k');
       EXPECT_EQ(b.area(0)[1259], 0);
       EXPECT_EQ(SetText(b, 329, std::u16string(24, u'k'), 49), kItemTooLong);
     }},
    {"writing flag 1284 with 1 clears its bit; it then reads 1",
     [] {
       Buffers b;
       PutWord32(b, 0, 288, 0xFFFFFFFF);
       // The bit number is 1284 - 1281 = 3, hence the mask 0x8. The read inverts the cleared bit
       // back to 1 and reports the presented type u32 instead of the flag type.
       EXPECT_EQ(Set(b, 1284, kItemTypeFlag, 4, 1), kItemOk);
       EXPECT_EQ(Word32(b, 0, 288), 0xFFFFFFF7u);
       const Read r = Get(b, 1284);
       EXPECT_EQ(r.value, 1u);
       EXPECT_EQ(r.type, kItemTypeU32);
     }},
    {"writing 393 with 0x1234 replaces byte 1 of the word at 356 only",
     [] {
       Buffers b;
       PutWord32(b, 0, 356, 0xA1B2C3D4);
       // Items 392, 393 and 394 each own one byte of the same word and keep it in place: 393 takes
       // the 0x12 out of 0x1234, replaces 0xC3 with it and reads back 0x1200, not 0x12. The top
       // byte 0xA1 belongs to none of the three.
       EXPECT_EQ(Set(b, 393, kItemTypeU32, 4, 0x1234), kItemOk);
       EXPECT_EQ(Word32(b, 0, 356), 0xA1B212D4u);
       EXPECT_EQ(Get(b, 392).value, 0xD4u);
       EXPECT_EQ(Get(b, 393).value, 0x1200u);
       EXPECT_EQ(Get(b, 394).value, 0xB20000u);
     }},
    {"item 14 splits into dmPrintQuality and dmYResolution and reads back whole",
     [] {
       Buffers b;
       // The high word 0x012C is 300 and goes to dmPrintQuality, the low word 0x0258 is 600 and
       // goes to dmYResolution. Items 20 and 21 read the same two fields singly.
       EXPECT_EQ(Set(b, 14, kItemTypeU32, 4, 0x012C0258), kItemOk);
       EXPECT_EQ(b.settings.devmode.dmPublic.dmPrintQuality, 300);
       EXPECT_EQ(b.settings.devmode.dmPublic.dmYResolution, 600);
       EXPECT_EQ(Get(b, 14).value, 0x012C0258u);
       EXPECT_EQ(Get(b, 20).value, 300u);
       EXPECT_EQ(Get(b, 21).value, 600u);
     }},
    {"item 320 sets 326 by orientation; without pages per sheet 326 keeps its value",
     [] {
       Buffers b = PreparedBuffers();
       EXPECT_EQ(Set(b, 320, kItemTypeU16, 2, 1), kItemOk);
       EXPECT_EQ(Get(b, 326).value, 0x0303u);
       EXPECT_EQ(Set(b, 7, kItemTypeI16, 2, 2), kItemOk);
       // Item 320 is written again because 326 is derived during that write, from the orientation
       // stored at that moment.
       EXPECT_EQ(Set(b, 320, kItemTypeU16, 2, 1), kItemOk);
       EXPECT_EQ(Get(b, 326).value, 0x0202u);
       EXPECT_EQ(Set(b, 295, kItemTypeU16, 2, 0), kItemOk);
       EXPECT_EQ(Set(b, 320, kItemTypeU16, 2, 3), kItemFailed);
       EXPECT_EQ(Get(b, 320).value, 3u) << "the item itself stays written";
       EXPECT_EQ(Get(b, 326).value, 0x0202u);
     }},
    {"writing 267 = 9 answers 16 with 267 written and 325 unchanged",
     [] {
       Buffers b = PreparedBuffers();
       EXPECT_EQ(Set(b, 267, kItemTypeU16, 2, 2), kItemOk);
       EXPECT_EQ(Get(b, 325).value, 4u);
       // A failure to find the position code does not undo the write: 267 keeps the 9 while 325
       // keeps the code of position 2. After kItemFailed a caller cannot assume that an item with
       // a follower is unchanged.
       EXPECT_EQ(Set(b, 267, kItemTypeU16, 2, 9), kItemFailed);
       EXPECT_EQ(Get(b, 267).value, 9u);
       EXPECT_EQ(Get(b, 325).value, 4u);
     }},
    {"item 311 reads only while escapement equals orientation; writing it mends them",
     [] {
       Buffers b;
       PutWord32(b, 0, 1116, 900);
       PutWord32(b, 0, 1120, 0);
       EXPECT_EQ(Get(b, 311).code, kItemFailed);
       EXPECT_EQ(Get(b, 309).value, 900u);
       // The write stores 450 in both the escapement at 1116 and the orientation at 1120. That
       // makes them equal again, so the read that had just failed now succeeds.
       EXPECT_EQ(Set(b, 311, kItemTypeMember, 4, 450), kItemOk);
       EXPECT_EQ(Word32(b, 0, 1120), 450u);
       EXPECT_EQ(Get(b, 311).value, 450u);
       // The job stamp font's escapement item has no such test.
       PutWord32(b, 0, 1660, 900);
       EXPECT_EQ(Get(b, 364).value, 900u);
       EXPECT_EQ(Set(b, 364, kItemTypeMember, 4, 2700), kItemOk);
       EXPECT_EQ(Word32(b, 0, 1664), 2700u);
     }},
    {"ItemGetInt of a byte presented as u16 answers with type 3, not with type 8",
     [] {
       Buffers b;
       b.area(0)[316] = 0x7B;  // item 270
       // The size of the asked type is compared with the size the item reads with, which is 2 for
       // a byte presented as u16. A mismatch answers 0, the same as a stored zero.
       EXPECT_EQ(ItemGetInt(b.s(), b.d(), 270, kItemTypeU16), 0x7Bu);
       EXPECT_EQ(ItemGetInt(b.s(), b.d(), 270, kItemTypeByte), 0u);
     }},
    {"with 270 = 1, item 392 reads as 0 and flag 1308 as stored",
     [] {
       Buffers b;
       // A value of 1 in item 270 switches 392 off but leaves 1308 alone. Only the answer becomes
       // zero; the stored 0x55 is untouched and shows again once 270 is back to 0.
       b.area(0)[316] = 1;
       PutWord32(b, 0, 356, 0x00000055);
       PutWord32(b, 0, 288, 1u << 27);  // flag 1308
       EXPECT_EQ(ItemGetIntIfAvailable(b.s(), b.d(), 392, kItemTypeU32), 0u);
       EXPECT_EQ(ItemGetIntIfAvailable(b.s(), b.d(), 1308, kItemTypeFlag), 1u);
       b.area(0)[316] = 0;
       EXPECT_EQ(ItemGetIntIfAvailable(b.s(), b.d(), 392, kItemTypeU32), 0x55u);
     }},
    {"items 297 and 298 share one field",
     [] {
       Buffers b;
       EXPECT_EQ(SetText(b, 297, u"CONFIDENTIAL", 66), kItemOk);
       const Read r = Get(b, 298);
       EXPECT_EQ(TextAt(r.value, r.size), u"CONFIDENTIAL");
       EXPECT_EQ(r.value, Get(b, 297).value);
     }},
    {"writing flag 1326 changes only bit 13 of item 261",
     [] {
       Buffers b;
       EXPECT_EQ(Set(b, 261, kItemTypeU32, 4, 0x80000001), kItemOk);
       // Bits restart at 0 with id 1313, so 1326 is bit 13, or 0x2000, in the word that item 261
       // reads whole.
       EXPECT_EQ(Set(b, 1326, kItemTypeFlag, 4, 1), kItemOk);
       EXPECT_EQ(Get(b, 261).value, 0x80002001u);
     }},
    {"the first three-value entry holds 5437, 5452 and 5467",
     [] {
       Buffers b;
       // Ids 15 apart are neighbours in memory: 5437, 5452 and 5467 sit at 1608, 1610 and 1612.
       // Consecutive ids therefore do not mean consecutive fields here.
       EXPECT_EQ(Set(b, 5437, kItemTypeU16, 2, 0x1111), kItemOk);
       EXPECT_EQ(Set(b, 5452, kItemTypeU16, 2, 0x2222), kItemOk);
       EXPECT_EQ(Set(b, 5467, kItemTypeU16, 2, 0x3333), kItemOk);
       EXPECT_EQ(Word16(b, 2, 1608), 0x1111);
       EXPECT_EQ(Word16(b, 2, 1610), 0x2222);
       EXPECT_EQ(Word16(b, 2, 1612), 0x3333);
     }},
    {"a text field without a terminator is refused, not read past its end",
     [] {
       Buffers b;
       std::memset(b.area(0) + 1528, 'z', 18);  // item 338, 18 bytes
       EXPECT_EQ(Get(b, 338).code, kItemFailed);
       EXPECT_EQ(ItemGetInt(b.s(), b.d(), 338, kItemTypeText), 0u);
       // The 49 bytes hold 24 whole units, none of them zero. The search for a terminator must
       // stop there and must not pair the last byte with the one behind the field.
       std::memset(b.area(0) + 1213, 'z', 49);  // item 329: the odd last byte is no terminator
       EXPECT_EQ(Get(b, 329).code, kItemFailed);
     }},
};

TEST(ItemEdgeCases, AsDocumented) {
  for (const EdgeCase& c : kEdgeCases) {
    SCOPED_TRACE(c.name);
    // An ASSERT that fails inside a case returns from that lambda only, so the remaining cases
    // still run.
    c.run();
  }
}

TEST(ItemSetValue, RefusalsAnswerTheirCodeAndWriteNothing) {
  const std::array<BYTE, 92> font{};
  const void* fontPtr = font.data();
  const void* nullPtr = nullptr;
  const WCHAR* fiveChars = u"abcde";
  // Text is checked against its declared size as well as its field. "abcde" needs 12 bytes, so a
  // declared 10 is too long even for the 130-byte item 299, and a declared 20 is refused for the
  // 18-byte item 338 although the text itself would fit. Structures answer kItemTooLong when
  // declared too small as well as too large.
  const struct {
    const char* what;
    WORD id;
    WORD type;
    DWORD size;
    const void* value;  // null: a 64-bit 1
    WORD code;
  } cases[] = {
      {"u16 asked as u32", 262, kItemTypeU32, 4, nullptr, kItemWrongType},
      {"u16 declared 4 bytes", 262, kItemTypeU16, 4, nullptr, kItemWrongSize},
      {"byte as u16 declared 1 byte", 264, kItemTypeU16, 1, nullptr, kItemWrongSize},
      {"byte as byte declared 2 bytes", 264, kItemTypeByte, 2, nullptr, kItemWrongSize},
      {"byte asked as i16", 264, kItemTypeI16, 2, nullptr, kItemWrongType},
      {"inverted flag declared 2 bytes", 1284, kItemTypeFlag, 2, nullptr, kItemWrongSize},
      {"byte-presented flag declared 2 bytes", 1296, kItemTypeFlag, 2, nullptr, kItemWrongSize},
      {"whole-word item declared 2 bytes", 4610, kItemTypeFlag, 2, nullptr, kItemWrongSize},
      {"16-bit flag word bit declared 2 bytes", 4667, kItemTypeFlag, 2, nullptr, kItemWrongSize},
      {"flag asked as u16", 1300, kItemTypeU16, 2, nullptr, kItemWrongType},
      {"structure larger than its field", 304, kItemTypeStruct, 93, &fontPtr, kItemTooLong},
      {"structure smaller than its field", 357, kItemTypeStruct, 50, &fontPtr, kItemTooLong},
      {"structure pointer null", 304, kItemTypeStruct, 92, &nullPtr, kItemFailed},
      {"text pointer null", 299, kItemTypeText, 130, &nullPtr, kItemFailed},
      {"text declared larger than its field", 338, kItemTypeText, 20, &fiveChars, kItemTooLong},
      {"text longer than its declared size", 299, kItemTypeText, 10, &fiveChars, kItemTooLong},
      {"text into a number item", 262, kItemTypeText, 12, &fiveChars, kItemWrongType},
      {"number into a text item", 299, kItemTypeU16, 2, nullptr, kItemWrongType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Buffers b;
    const Buffers before = b;
    const ULONGLONG one = 1;
    // The null-pointer rows pass the address of a pointer that is null, so it is the inner pointer
    // that gets refused, not the `value` argument.
    EXPECT_EQ(ItemSetValue(c.id, b.s(), b.d(), c.type, c.size, c.value ? c.value : &one), c.code);
    EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0);
  }
}

TEST(ItemSetValue, FlagsIgnoreTheDeclaredSizeAndLookAtTheFirstByteOnly) {
  // The rows show different ways of judging a value. Flags 1300 and 4100 take any size and look at
  // the first byte: 0x100 counts as 0, 0x02 as 1. The inverted 1284 goes by the lowest bit, so
  // 0x02 reads 0 and 0x03 reads 1. Item 4667 weighs more than the first byte, so 0x100 reads 1.
  const struct {
    WORD id;
    WORD type;
    DWORD size;
    ULONGLONG value;
    ULONGLONG read;
  } cases[] = {
      {1300, kItemTypeFlag, 1, 0x01, 1},  {1300, kItemTypeFlag, 2, 0x100, 0},
      {1300, kItemTypeFlag, 4, 0xFF, 1},  {4100, kItemTypeFlag, 0, 0x02, 1},
      {1296, kItemTypeByte, 1, 0x80, 1},  {1296, kItemTypeFlag, 4, 0x00, 0},
      {1284, kItemTypeU32, 4, 0x02, 0},   {1284, kItemTypeU32, 4, 0x03, 1},
      {4667, kItemTypeFlag, 4, 0x100, 1}, {4676, kItemTypeFlag, 4, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.value);
    Buffers b;
    ASSERT_EQ(Set(b, c.id, c.type, c.size, c.value), kItemOk);
    EXPECT_EQ(Get(b, c.id).value, c.read);
  }
}

TEST(ItemSetValue, PositionFollowersTakeTheCodeOfTheNewValue) {
  // The same position gives different codes by orientation: 320 = 5 with 4 pages yields 0x0404 for
  // orientation 1 and 0x0101 for 2. Orientation 3 has no code, nor has a position beyond the
  // highest.
  const struct {
    WORD orientation;
    WORD pages;
    WORD id;
    WORD type;
    ULONGLONG value;
    WORD code;
    WORD follower;
    ULONGLONG followerValue;  // 0xEEEE (0xEE for the byte 325): unchanged
  } cases[] = {
      {1, 4, 320, kItemTypeU16, 5, kItemOk, 326, 0x0404},
      {2, 4, 320, kItemTypeU16, 5, kItemOk, 326, 0x0101},
      {2, 8, 320, kItemTypeByte, 2, kItemOk, 326, 0x0103},
      {1, 1, 320, kItemTypeU16, 10, kItemFailed, 326, 0xEEEE},
      {1, 1, 341, kItemTypeU16, 3, kItemOk, 344, 0x0404},
      {2, 1, 341, kItemTypeU16, 3, kItemOk, 344, 0x0101},
      {1, 2, 341, kItemTypeU16, 5, kItemOk, 344, 0x0606},
      {1, 2, 341, kItemTypeU16, 6, kItemFailed, 344, 0xEEEE},
      {3, 1, 341, kItemTypeU16, 1, kItemFailed, 344, 0xEEEE},
      {1, 1, 267, kItemTypeU16, 7, kItemOk, 325, 4},
      {2, 8, 267, kItemTypeByte, 5, kItemOk, 325, 1},
      {1, 1, 267, kItemTypeU16, 0x105, kItemFailed, 325, 0xEE},  // the stored byte would be 5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " = " << c.value << ", orientation " << c.orientation
                                    << ", pages " << c.pages);
    Buffers b;
    ASSERT_EQ(Set(b, 7, kItemTypeI16, 2, c.orientation), kItemOk);
    ASSERT_EQ(Set(b, 295, kItemTypeU16, 2, c.pages), kItemOk);
    // The follower is seeded before the controlling item is written, so an unchanged seed shows
    // that a failed derivation left it alone. Item 325 holds one byte and keeps 0xEE of it.
    ASSERT_EQ(Set(b, c.follower, kItemTypeU16, 2, 0xEEEE), kItemOk);
    // The position is looked up from the value as passed, not as stored. Item 267 = 0x105 fails
    // although its stored byte 5 would have a code.
    EXPECT_EQ(Set(b, c.id, c.type, ItemTypeValueSize(c.type), c.value), c.code);
    EXPECT_EQ(Get(b, c.follower).value, c.followerValue);
  }
}

TEST(ItemCheckAvailable, ControllingItemsSwitchTheirItemsOff) {
  // Each row sets the controlling items 270, 271 and 293 and asks for one item. Some items depend
  // on more than one of them: 278 is available with 293 = 2 while 270 is 0, but off once 270 is 1,
  // whereas 277 stays available with 270 = 1.
  const struct {
    WORD id;
    BYTE v270;
    WORD v271;
    BYTE v293;
    WORD expected;
  } cases[] = {
      {273, 0, 0, 2, kItemAvailable},    {273, 0, 0, 4, kItemAvailable},
      {273, 0, 0, 3, kItemSwitchedOff},  {277, 1, 0, 2, kItemAvailable},
      {282, 0, 0, 1, kItemSwitchedOff},  {290, 0, 0, 4, kItemAvailable},
      {1303, 0, 0, 0, kItemSwitchedOff}, {1304, 0, 0, 2, kItemAvailable},
      {278, 0, 0, 2, kItemAvailable},    {278, 1, 0, 2, kItemSwitchedOff},
      {291, 2, 0, 4, kItemAvailable},    {281, 2, 0, 1, kItemSwitchedOff},
      {392, 0, 0, 0, kItemAvailable},    {400, 1, 0, 0, kItemSwitchedOff},
      {401, 1, 0, 0, kItemAvailable},    {1306, 1, 0, 0, kItemSwitchedOff},
      {1309, 2, 0, 0, kItemAvailable},   {1317, 1, 0, 0, kItemSwitchedOff},
      {1308, 1, 0, 0, kItemAvailable},   {1311, 0, 0, 0, kItemSwitchedOff},
      {1318, 2, 0, 0, kItemSwitchedOff}, {1307, 0, 8, 0, kItemAvailable},
      {1307, 0, 7, 0, kItemSwitchedOff}, {1305, 1, 0, 0, kItemAvailable},
      {5393, 1, 1, 1, kItemAvailable},   {272, 1, 1, 1, kItemAvailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.id << " 270=" << int{c.v270} << " 271=" << c.v271 << " 293=" << int{c.v293});
    Buffers b;
    // The controlling values are put straight into their fields, so this test does not depend on
    // the write path.
    b.area(0)[316] = c.v270;
    std::memcpy(b.area(0) + 318, &c.v271, 2);
    b.area(0)[894] = c.v293;
    EXPECT_EQ(ItemCheckAvailable(c.id, b.s(), b.d()), c.expected);
  }
  Buffers b;
  // Item 273 needs its controlling item from the devmode, which a null buffer cannot supply. Item
  // 5393 has no controlling item and stays available.
  EXPECT_EQ(ItemCheckAvailable(273, nullptr, b.d()), kItemUnreadable);
  EXPECT_EQ(ItemCheckAvailable(5393, nullptr, b.d()), kItemAvailable);
}

TEST(ItemGetValueIfAvailable, SwitchedOffItemsReadAsZeroWithTheirTypeAndSize) {
  // A switched-off item keeps its type and size and loses only its value. For text item 289 this
  // means type text and size 2 with a value of 0, so callers must check for a null pointer before
  // following it.
  const struct {
    WORD id;
    WORD type;
    DWORD size;
  } cases[] = {{273, kItemTypeU32, 4},  {274, kItemTypeI16, 2}, {286, kItemTypeU16, 2},
               {289, kItemTypeText, 2}, {291, kItemTypeU16, 2}, {1303, kItemTypeFlag, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Buffers b;
    b.area(0)[894] = 1;  // 293: monochrome handling switches the colour items off
    const SettingItemDef* row = ItemFindRow(c.id);
    if (c.type == kItemTypeText) {
      ASSERT_EQ(SetText(b, c.id, u"", 2), kItemOk);
    } else {
      // Filling the field with ones shows that the zero comes from the switch and not from the
      // buffer. The fill follows the stored type, since that decides how many bytes the field
      // occupies.
      std::memset(b.area(0) + row->offset, 0xFF, ItemTypeValueSize(row->type));
    }
    WORD type = 0;
    DWORD size = 0;
    ULONGLONG value = 0x1234;
    ASSERT_EQ(ItemGetValueIfAvailable(c.id, b.s(), b.d(), &type, &size, &value), kItemOk);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(ItemGetIntIfAvailable(b.s(), b.d(), c.id, 0), 0u);
  }
  Buffers b;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG value = 0;
  // A failed read is reported as 3 here, whatever code the read itself gives; for id 26 that would
  // be 1.
  EXPECT_EQ(ItemGetValueIfAvailable(26, b.s(), b.d(), &type, &size, &value), kItemUnreadable);
  EXPECT_EQ(ItemGetValueIfAvailable(273, b.s(), b.d(), nullptr, &size, &value), kItemUnreadable);
  // The failure value is 0xFFFFFFFF even where ULONG_PTR has 64 bits, so comparing it with a
  // 64-bit -1 would not match.
  EXPECT_EQ(ItemGetIntIfAvailable(b.s(), b.d(), 26, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ItemGetIntIfAvailable(nullptr, b.d(), 262, 0), 0xFFFFFFFFu);
}

TEST(ItemGetInt, AnswersWhenTheSizeOfTheAskedTypeMatches) {
  Buffers b;
  // Reads are zero-extended, so -1 comes back as 0xFFFF. A caller that wants the sign must narrow
  // the result to 16 bits first.
  ASSERT_EQ(Set(b, 7, kItemTypeI16, 2, 0xFFFF), kItemOk);  // -1
  ASSERT_EQ(Set(b, 373, kItemTypeU32, 4, 0x89ABCDEF), kItemOk);
  ASSERT_EQ(Set(b, 1300, kItemTypeFlag, 4, 1), kItemOk);
  ASSERT_EQ(Set(b, 437, kItemTypeByte, 1, 0xC3), kItemOk);
  ASSERT_EQ(Set(b, 5404, kItemTypeU32, 4, 0x1010901), kItemOk);
  ASSERT_EQ(SetText(b, 299, u"footer", 130), kItemOk);
  // Only sizes are compared, not types: 7 answers as i16 and as u16, and 373 gives its full u32
  // even when asked as a flag. Type 7 has no size, and type 9 has 8 bytes against the 2 of item 7,
  // so both answer 0.
  const struct {
    WORD id;
    WORD type;
    ULONG_PTR expected;
  } cases[] = {
      {7, kItemTypeI16, 0xFFFF},
      {7, kItemTypeU16, 0xFFFF},
      {7, kItemTypeI32, 0},
      {373, kItemTypeU32, 0x89ABCDEF},
      {373, kItemTypeFlag, 0x89ABCDEF},
      {373, kItemTypeU16, 0},
      {1300, kItemTypeFlag, 1},
      {1300, kItemTypeByte, 0},
      {437, kItemTypeByte, 0xC3},
      {437, kItemTypeU16, 0},
      {5404, kItemTypeU32, 0x1010901},
      {7, 7, 0},
      {7, 9, 0},
      {26, kItemTypeU16, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " as " << c.type);
    EXPECT_EQ(ItemGetInt(b.s(), b.d(), c.id, c.type), c.expected);
  }
  EXPECT_EQ(ItemGetInt(b.s(), b.d(), 299, kItemTypeText),
            reinterpret_cast<std::uintptr_t>(b.area(0) + 966));
  EXPECT_EQ(ItemGetInt(b.s(), b.d(), 7, kItemTypeText), 0xFFFFu) << "type 6 takes any size";
  EXPECT_EQ(ItemGetInt(nullptr, b.d(), 5404, kItemTypeU32), 0u);
}

TEST(ItemSetInt, ReportsTheCodeOfTheWrite) {
  // ItemSetInt works out the declared size from the type, and for a flag that is 2 bytes. Ordinary
  // flag bits accept it, while 1284 and 4610 refuse it with kItemWrongSize.
  const struct {
    const char* what;
    WORD id;
    UINT type;
    unsigned value;
    int code;
    ULONGLONG read;
  } cases[] = {
      {"i16 item", 7, kItemTypeI16, 2, kItemOk, 2},
      {"u16 item", 295, kItemTypeU16, 4, kItemOk, 4},
      {"byte presented as u16", 264, kItemTypeU16, 0x1FF, kItemOk, 0xFF},
      {"byte item", 437, kItemTypeByte, 0xC3, kItemOk, 0xC3},
      {"u32 item", 373, kItemTypeU32, 0xDEADBEEF, kItemOk, 0xDEADBEEF},
      {"structure member: a type it does not declare", 306, kItemTypeMember, 5, kItemFailed, 0},
      {"i32 item", 1825, kItemTypeI32, 0xFFFFFFF6, kItemOk, 0xFFFFFFF6},
      {"flag bit", 1326, kItemTypeFlag, 1, kItemOk, 1},
      {"device flag bit", 4128, kItemTypeFlag, 7, kItemOk, 1},
      {"inverted flag refuses 2 bytes", 1284, kItemTypeFlag, 0, kItemWrongSize, 0},
      {"whole word refuses 2 bytes", 4610, kItemTypeFlag, 1, kItemWrongSize, 0},
      {"wrong type", 262, kItemTypeU32, 1, kItemWrongType, 0},
      {"no range", 26, kItemTypeU16, 1, kItemNoRange, 0},
      {"type it cannot declare", 304, kItemTypeStruct, 0, kItemFailed, 0},
      {"follower without an answer", 267, kItemTypeU16, 9, kItemFailed, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Buffers b = PreparedBuffers();
    EXPECT_EQ(ItemSetInt(b.s(), b.d(), c.id, c.type, c.value), c.code);
    // Refused writes have a read value of 0 and are not read back, since some of their ids hold no
    // number at all. Item 267 is the exception: its write fails but the 9 stays stored.
    if (c.code == kItemOk || c.read != 0) {
      EXPECT_EQ(Get(b, c.id).value, c.read);
    }
  }
  Buffers b;
  EXPECT_EQ(ItemSetInt(nullptr, b.d(), 7, kItemTypeI16, 1), -1);
}

TEST(ItemSetInt, WritesTextThatFitsTheField) {
  Buffers b;
  EXPECT_EQ(ItemSetInt(b.s(), b.d(), 298, kItemTypeText, u"DRAFT"), kItemOk);
  const Read r = Get(b, 298);
  EXPECT_EQ(TextAt(r.value, r.size), u"DRAFT");
  const std::u16string tooLong(33, u'n');  // 66 bytes with the terminator in a 66-byte field fit
  EXPECT_EQ(ItemSetInt(b.s(), b.d(), 298, kItemTypeText, tooLong.c_str()), kItemTooLong);
  // Skipping the first character leaves 32, which with the terminator take exactly the 66 bytes of
  // the field; all 33 would take 68.
  EXPECT_EQ(ItemSetInt(b.s(), b.d(), 298, kItemTypeText, tooLong.c_str() + 1), kItemOk);
  // The trailing argument has no declared type, so the null must travel as a real pointer. A bare
  // 0 would be passed as an int, which is narrower than a pointer on 64-bit Windows.
  const WCHAR* none = nullptr;
  EXPECT_EQ(ItemSetInt(b.s(), b.d(), 298, kItemTypeText, none), kItemFailed);
}

TEST(ItemLookup, AddressesTheRecordOfEachArea) {
  Buffers b;
  // The non-device block starts right behind the 2884 bytes of the devmode, so item 1793 lies at
  // that distance from the start of the settings. `typeSize` is the size of the value and not of
  // the field: 8 stands for the pointer that text and structure items hand out.
  const struct {
    WORD id;
    BYTE* address;
    WORD area;
    DWORD typeSize;
  } cases[] = {
      {1, b.area(0), 0, 8},
      {483, b.area(0) + 2846, 0, 8},
      {1793, reinterpret_cast<BYTE*>(&b.settings) + 2884, 1, 2},
      {1828, b.area(1) + 2064, 1, 4},
      {5393, b.area(2), 2, 2},
      {4666, b.area(2) + 3436, 2, 8},
      {1376, b.area(0) + 2760, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    WORD type, presented, area;
    DWORD typeSize, size;
    BYTE* address = nullptr;
    ULONGLONG offset;
    ASSERT_EQ(ItemLookup(c.id, &type, &presented, &typeSize, &size, b.s(), b.d(), &address, &offset,
                         &area),
              kItemOk);
    EXPECT_EQ(address, c.address);
    EXPECT_EQ(area, c.area);
    EXPECT_EQ(typeSize, c.typeSize);
  }
}

TEST(ItemTypes, ValueSizesAndFlagMasks) {
  // Indexed by type, with 0 for a number that is no type. The calls pass id 0, which lies in no
  // range, so the answer rests on the type alone.
  const DWORD sizes[] = {0, 4, 2, 2, 4, 4, 8, 0, 1, 8, 4, 0, 0};
  for (WORD type = 0; type < std::size(sizes); ++type) {
    SCOPED_TRACE(type);
    DWORD size = 0xEE;
    EXPECT_EQ(ItemGetTypeSize(0, type, &size), sizes[type] != 0 ? TRUE : FALSE);
    if (sizes[type] != 0) {
      EXPECT_EQ(size, sizes[type]);
    }
  }
  // The bit is the distance from the first id of the range, modulo 32: 1312 gives 31, 1313 starts
  // again at 0 and 1376 gives 95 mod 32 = 31. Item 4667 is written as a flag elsewhere but lies
  // outside both ranges, so it has no mask here.
  const struct {
    WORD id;
    BOOL found;
    DWORD mask;
  } masks[] = {{1281, TRUE, 1},          {1312, TRUE, 0x80000000}, {1313, TRUE, 1},
               {1326, TRUE, 1u << 13},   {1376, TRUE, 0x80000000}, {4097, TRUE, 1},
               {4128, TRUE, 0x80000000}, {1280, FALSE, 0},         {1377, FALSE, 0},
               {4667, FALSE, 0},         {260, FALSE, 0}};
  for (const auto& m : masks) {
    SCOPED_TRACE(m.id);
    DWORD mask = 0;
    EXPECT_EQ(ItemGetFlagMask(m.id, &mask), m.found);
    if (m.found) {
      EXPECT_EQ(mask, m.mask);
    }
  }
}

}  // namespace

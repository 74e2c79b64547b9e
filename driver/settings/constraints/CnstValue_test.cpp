/*
 * Checks the value helpers on hand-made values, without a printer model or settings. The first
 * test runs CnstCompareValues over a table of operators and types; the second feeds typed values
 * of the driver data through CnstValueAt, CnstNumber and CnstCopyToSlot.
 */
#include "driver/settings/constraints/CnstValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "driver/settings/ddd/DddRecord.h"

namespace {

// A value slot as ItemGetValue fills it.
struct Slot {
  // Zeroed first, so the bytes that a shorter value does not cover are defined.
  ULONGLONG raw = 0;
  template <typename T>
  explicit Slot(T v) {
    std::memcpy(&raw, &v, sizeof v);
  }
};

TEST(CnstValue, OperatorsCompareByTypeAndSign) {
  struct Case {
    const char* what;
    BYTE op;
    WORD type;
    Slot s, r;
    WORD answer;
  };
  const char16_t* abc = u"abc";
  const char16_t* abc2 = u"abc";
  const char16_t* abd = u"abd";
  // Each row gives the setting before the rule's value, the reverse of the argument order in the
  // call below. The same bits can order differently by type: 0xFFFE is -2 and below 1 in type 2,
  // but 65534 and above 1 in type 3.
  const Case cases[] = {
      {"i16 equal", 1, 2, Slot(std::int16_t{-2}), Slot(std::int16_t{-2}), 9},
      {"i16 less, signed", 3, 2, Slot(std::int16_t{-2}), Slot(std::int16_t{1}), 9},
      {"u16 less, unsigned", 3, 3, Slot(std::uint16_t{0xFFFE}), Slot(std::uint16_t{1}), 10},
      {"i32 at most", 4, 4, Slot(std::int32_t{-70000}), Slot(std::int32_t{-70000}), 9},
      {"i32 member greater", 5, 10, Slot(std::int32_t{5}), Slot(std::int32_t{-5}), 9},
      {"u32 greater, unsigned", 5, 5, Slot(std::uint32_t{0x80000000u}), Slot(std::uint32_t{1}), 9},
      {"byte at least", 6, 8, Slot(std::uint8_t{200}), Slot(std::uint8_t{200}), 9},
      {"not equal", 2, 2, Slot(std::int16_t{1}), Slot(std::int16_t{1}), 10},
      {"operator 0 means equal", 0, 3, Slot(std::uint16_t{7}), Slot(std::uint16_t{7}), 9},
      {"size operators mean equal", 12, 3, Slot(std::uint16_t{7}), Slot(std::uint16_t{8}), 10},
      {"operator 9 is invalid here", 9, 3, Slot(std::uint16_t{7}), Slot(std::uint16_t{7}), 11},
      {"operator 13 is invalid", 13, 2, Slot(std::int16_t{7}), Slot(std::int16_t{7}), 11},
      {"flag equal", 1, 1, Slot(std::uint32_t{1}), Slot(std::uint32_t{1}), 9},
      {"flag not equal", 2, 1, Slot(std::uint32_t{0}), Slot(std::uint32_t{1}), 9},
      {"flag less is invalid", 3, 1, Slot(std::uint32_t{0}), Slot(std::uint32_t{1}), 11},
      {"texts equal", 1, 6, Slot(abc), Slot(abc2), 9},
      {"texts differ", 2, 6, Slot(abc), Slot(abd), 9},
      {"text greater is invalid", 5, 6, Slot(abc), Slot(abd), 11},
      {"structures are not compared", 1, 9, Slot(0), Slot(0), 8},
      {"floats are not compared", 1, 7, Slot(0), Slot(0), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CnstCompareValues(c.op, c.type, &c.r.raw, c.type, &c.s.raw), c.answer);
  }
  const Slot one(std::int16_t{1});
  // The same bytes under two types are refused, not converted.
  EXPECT_EQ(CnstCompareValues(1, 2, &one.raw, 3, &one.raw), 7);
  EXPECT_EQ(CnstCompareValues(1, 2, nullptr, 2, &one.raw), 6);
  EXPECT_EQ(CnstCompareValues(1, 2, &one.raw, 2, nullptr), 6);
}

TEST(CnstValue, ValuesOfTheDriverDataAsItemValues) {
  std::int16_t numbers[] = {4, -9};
  // Type 2, 2 bytes a value, 2 values: index 1 is the last one and index 2 is already past the
  // end.
  DddValue list{2, 2, numbers, 2};
  EXPECT_EQ(CnstNumber(2, CnstValueAt(&list, 1)), -9);
  EXPECT_EQ(CnstValueAt(&list, 2), nullptr);
  WCHAR text[] = u"Draft";
  DddValue words{6, sizeof text, text, 1};
  const void* slot = CnstValueAt(&words, 0);
  const WCHAR* held = nullptr;
  std::memcpy(&held, slot, sizeof held);
  EXPECT_EQ(held, text);
  // All bits are set beforehand, so a result of 0xAB shows that the other seven bytes were
  // cleared.
  ULONGLONG copy = 0xFFFFFFFFFFFFFFFFull;
  const std::uint8_t byte = 0xAB;
  CnstCopyToSlot(8, &byte, &copy);
  EXPECT_EQ(copy, 0xABu);
}

}  // namespace

/*
 * Runs the chunked blob store, the font table and the record readers against a TestPrinter and
 * looks at the stored values directly. The tests write through the driver's functions, read the
 * length of single values with StoredLength, and in places overwrite or delete values to cause
 * damage that the writer does not produce. Several checks expect a value to be absent, so tests
 * and table cases make their own printer.
 */
#include "driver/settings/store/Regdat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/spooler/spooler.h"

namespace {

using settings_test::TestPrinter;

// i * 7 alone repeats every 256 bytes and would make all full 768-byte chunks alike. i / 251 tells
// them apart: byte 0 is 0, byte 768 is 5379 mod 256 = 3, so swapped or repeated chunks show in a
// comparison.
std::vector<BYTE> Pattern(DWORD size) {
  std::vector<BYTE> bytes(size);
  for (DWORD i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 7 + i / 251);
  return bytes;
}

// The stored length of a printer-data value, or -1 when it is missing.
long StoredLength(HANDLE printer, const std::u16string& name) {
  DWORD type = 0, needed = 0;
  // A query without a buffer gives the length in needed; ERROR_MORE_DATA is the normal answer for
  // a value that holds bytes.
  const DWORD rc = GetPrinterDataW(printer, name.c_str(), &type, nullptr, 0, &needed);
  return rc == ERROR_MORE_DATA || rc == ERROR_SUCCESS ? static_cast<long>(needed) : -1;
}

// Goes around RegdatWriteChunkedValue, which refuses sizes such as 0 and 76033.
void SetDword(HANDLE printer, const char16_t* name, DWORD value) {
  ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                            sizeof value),
            ERROR_SUCCESS);
}

TEST(RegdatChunked, ChunksAreCutAt768BytesAndReadBackWhole) {
  // The sizes lie on both sides of the chunk edge and of the limit: 3504 is 4 * 768 + 432, 76032
  // is 99 * 768, and 76033 would need a 100th chunk.
  struct Case {
    DWORD size;
    bool written;
    DWORD chunks;
    DWORD lastChunk;
  } cases[] = {
      {1, true, 1, 1},          {767, true, 1, 767},      {768, true, 1, 768},
      {769, true, 2, 1},        {3504, true, 5, 432},     {76031, true, 99, 767},
      {76032, true, 99, 768},   {76033, false, 0, 0},     {200000, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The refused sizes expect no values at all, so they cannot share a printer with the
    // 76032-byte case before them.
    TestPrinter printer;
    const std::vector<BYTE> data = Pattern(c.size);
    ASSERT_EQ(RegdatWriteChunked(printer.handle(), data.data(), c.size, kRegdatSysTTFontList),
              c.written ? 1 : 0);
    if (!c.written) {
      // The size is checked before the first write, so not even the size value appears.
      EXPECT_EQ(StoredLength(printer.handle(), u"SysTTFontListSize"), -1);
      EXPECT_EQ(StoredLength(printer.handle(), u"SysTTFontList1"), -1);
      continue;
    }
    EXPECT_EQ(StoredLength(printer.handle(), u"SysTTFontListSize"), 4);
    for (DWORD n = 1; n < c.chunks; ++n)
      EXPECT_EQ(StoredLength(printer.handle(), u"SysTTFontList" + platform::utf8_to_utf16(
                                                                      std::to_string(n))),
                768);
    EXPECT_EQ(StoredLength(printer.handle(),
                           u"SysTTFontList" + platform::utf8_to_utf16(std::to_string(c.chunks))),
              static_cast<long>(c.lastChunk));
    EXPECT_EQ(StoredLength(printer.handle(), u"SysTTFontList" + platform::utf8_to_utf16(
                                                                    std::to_string(c.chunks + 1))),
              -1);
    DWORD size = 0;
    void* buffer = nullptr;
    ASSERT_EQ(RegdatReadChunked(printer.handle(), &size, kRegdatSysTTFontList, &buffer, FALSE), 1);
    ASSERT_EQ(size, c.size);
    EXPECT_EQ(std::memcmp(buffer, data.data(), size), 0);
    PSMEM_FREE(buffer);
  }
}

TEST(RegdatChunked, DamagedStoresAreRefused) {
  struct Case {
    const char* what;
    void (*damage)(HANDLE printer);
    DWORD capacity;  // of the caller's buffer; 0 reads into a new buffer
  } cases[] = {
      {"size of 0", [](HANDLE p) { SetDword(p, u"PrinterDataSize", 0); }, 0},
      {"100 chunks", [](HANDLE p) { SetDword(p, u"PrinterDataSize", 76033); }, 0},
      {"size above the caller's buffer",
       [](HANDLE p) {
         // 3505 bytes still make 5 chunks, so it is the capacity check that refuses them, before a
         // chunk is read.
         const std::vector<BYTE> big = Pattern(3505);
         ASSERT_EQ(RegdatWriteChunked(p, big.data(), 3505, kRegdatPrinterData), 1);
       },
       3504},
      {"chunk longer than its share",
       [](HANDLE p) {
         // The share of chunk 5 is 3504 - 3072 = 432 bytes, which ends exactly at the end of the
         // caller's buffer.
         const std::vector<BYTE> big = Pattern(800);
         ASSERT_EQ(SetPrinterDataW(p, u"PrinterData5", REG_BINARY, big.data(), 800),
                   ERROR_SUCCESS);
       },
       3504},
      {"chunk shorter than its share",
       [](HANDLE p) {
         // Chunk 2 must hold 768 bytes. A read of 10 bytes fits the space, so it is the length
         // comparison that finds the gap.
         const std::vector<BYTE> small = Pattern(10);
         ASSERT_EQ(SetPrinterDataW(p, u"PrinterData2", REG_BINARY, small.data(), 10),
                   ERROR_SUCCESS);
       },
       0},
      {"missing chunk", [](HANDLE p) { ASSERT_EQ(DeletePrinterDataW(p, u"PrinterData3"), 0u); },
       0},
      {"size value of 2 bytes",
       [](HANDLE p) {
         // The number is right but the width is not: a size value has to be 4 bytes.
         const WORD two = 3504;
         ASSERT_EQ(SetPrinterDataW(p, u"PrinterDataSize", REG_BINARY,
                                   reinterpret_cast<const BYTE*>(&two), 2),
                   ERROR_SUCCESS);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPrinter printer;
    const std::vector<BYTE> block = Pattern(3504);
    ASSERT_EQ(RegdatWriteChunked(printer.handle(), block.data(), 3504, kRegdatPrinterData), 1);
    c.damage(printer.handle());
    // Counted after the damage is done, so the comparison below shows a buffer that the failed
    // read allocated and did not free.
    const LONG live = PsMemLiveCount();
    // A guard byte after the caller's buffer shows any write past it.
    std::vector<BYTE> mine(3505, 0xEE);
    void* buffer = c.capacity ? mine.data() : nullptr;
    DWORD size = c.capacity;
    EXPECT_EQ(RegdatReadChunked(printer.handle(), &size, kRegdatPrinterData, &buffer,
                                c.capacity ? TRUE : FALSE),
              0);
    EXPECT_EQ(buffer, nullptr);
    // Byte 3504 of Pattern is 0xDD, so copying the 3505-byte blob whole would change the guard.
    EXPECT_EQ(mine[3504], 0xEE);
    EXPECT_EQ(PsMemLiveCount(), live);
  }
}

TEST(RegdatChunked, AShorterBlobLeavesLaterChunksButReadsOnlyItsOwn) {
  TestPrinter printer;
  const std::vector<BYTE> longer = Pattern(2000), shorter(700, 0x42);
  // 2000 bytes make chunks of 768, 768 and 464. The 700-byte write replaces the size value and
  // chunk 1 and leaves chunks 2 and 3.
  ASSERT_EQ(RegdatWriteChunked(printer.handle(), longer.data(), 2000, kRegdatFontSubTable), 1);
  ASSERT_EQ(RegdatWriteChunked(printer.handle(), shorter.data(), 700, kRegdatFontSubTable), 1);
  EXPECT_EQ(StoredLength(printer.handle(), u"FontSubTable3"), 464);
  std::vector<BYTE> mine(3504);
  void* buffer = mine.data();
  DWORD size = 3504;
  ASSERT_EQ(RegdatReadChunked(printer.handle(), &size, kRegdatFontSubTable, &buffer, TRUE), 1);
  EXPECT_EQ(size, 700u);
  EXPECT_EQ(std::memcmp(mine.data(), shorter.data(), 700), 0);
}

TEST(RegdatChunked, ArgumentsAreChecked) {
  TestPrinter printer;
  const BYTE byte = 1;
  EXPECT_EQ(RegdatWriteChunked(nullptr, &byte, 1, kRegdatPrinterData), 0);
  EXPECT_EQ(RegdatWriteChunked(printer.handle(), &byte, 0, kRegdatPrinterData), 0);
  EXPECT_EQ(RegdatWriteChunked(printer.handle(), &byte, 1, 3), 0);
  EXPECT_EQ(RegdatWriteChunked(printer.handle(), &byte, 1, -1), 0);
  DWORD size = 0;
  void* buffer = nullptr;
  // No size value is stored here. The next call asks to use a given buffer but passes null, which
  // is refused before the printer is read.
  EXPECT_EQ(RegdatReadChunked(printer.handle(), &size, kRegdatPrinterData, &buffer, FALSE), 0);
  EXPECT_EQ(RegdatReadChunked(printer.handle(), &size, kRegdatPrinterData, &buffer, TRUE), 0);
}

// Needs a table that ends with an empty text, or the walk runs past it. Each step skips one text
// and its terminator.
std::vector<std::u16string> Texts(const WCHAR* table) {
  std::vector<std::u16string> texts;
  for (const WCHAR* p = table; *p != 0; p += texts.back().size() + 1) texts.emplace_back(p);
  return texts;
}

TEST(RegdatFontSubTable, BuiltFromTheFontRecordsInOrderAndStoredExactly) {
  TestPrinter printer;
  DddInstance* data = CdddOpen(printer.handle());
  ASSERT_NE(data, nullptr);
  WCHAR* table = RegdatBuildFontSubTable(data);
  ASSERT_NE(table, nullptr);
  const std::vector<std::u16string> expected = {
      u"Arial",       u"KRT Sans",  u"Helvetica",   u"KRT Sans",  u"Liberation Sans", u"KRT Sans",
      u"Times New Roman", u"KRT Serif", u"Times",   u"KRT Serif", u"Liberation Serif",
      u"KRT Serif",   u"Courier New", u"KRT Mono", u"Courier",    u"KRT Mono",
      u"Liberation Mono", u"KRT Mono", u"MS Gothic", u"KRT Gothic"};
  EXPECT_EQ(Texts(table), expected);
  // Starts at 2 for the final empty text. The texts with their terminators are 212 units, so the
  // table has 424 + 2 = 426 bytes.
  DWORD bytes = 2;
  for (const auto& t : expected) bytes += static_cast<DWORD>(t.size() + 1) * 2;
  EXPECT_EQ(RegdatMeasureFontSubTable(table), bytes);
  PSMEM_FREE(table);

  // Without a usable stored table the call builds one and stores it, so the read below must give
  // the same texts.
  ASSERT_EQ(RegdatEnsureFontSubTable(printer.handle(), data), 1);
  EXPECT_EQ(StoredLength(printer.handle(), u"FontSubTableSize"), 4);
  WCHAR* stored = RegdatReadFontSubTable(printer.handle());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(Texts(stored), expected);
  PSMEM_FREE(stored);
  CdddClose(data);
}

TEST(RegdatFontSubTable, AStoredTableWithoutItsEndIsRefused) {
  // The literals hold zeros, so each is given with its length. The first has 6 + 9 = 15 units and
  // no empty text; the last has its empty text at the fifth unit, so only 10 of its 12 bytes are
  // measured.
  struct Case {
    const char* what;
    std::u16string bytes;
  } cases[] = {
      {"no final empty text", std::u16string(u"Arial\0KRT Sans\0", 15)},
      {"text without terminator", std::u16string(u"Arial", 5)},
      {"trailing bytes after the end", std::u16string(u"A\0B\0\0C", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPrinter printer;
    ASSERT_EQ(RegdatWriteChunked(printer.handle(), c.bytes.data(),
                                 static_cast<DWORD>(c.bytes.size() * 2), kRegdatFontSubTable),
              1);
    EXPECT_EQ(RegdatReadFontSubTable(printer.handle()), nullptr);
  }
  // An odd byte count cannot be a table.
  TestPrinter printer;
  // The first two bytes would pass as an empty table, but the size is odd.
  const BYTE odd[3] = {0, 0, 0};
  ASSERT_EQ(RegdatWriteChunked(printer.handle(), odd, 3, kRegdatFontSubTable), 1);
  EXPECT_EQ(RegdatReadFontSubTable(printer.handle()), nullptr);
}

TEST(RegdatRecords, PrinterAndDriverRecords) {
  TestPrinter printer;
  auto* info = static_cast<PRINTER_INFO_1W*>(RegdatGetPrinterInfo(printer.handle(), 1));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->pName), printer.name());
  PSMEM_FREE(info);
  auto* driver = static_cast<DRIVER_INFO_2W*>(RegdatGetDriverInfo(printer.handle(), 2));
  ASSERT_NE(driver, nullptr);
  PSMEM_FREE(driver);
  // ReadRecord returns null unless the size query fails with ERROR_INSUFFICIENT_BUFFER and the
  // read after it succeeds.
  EXPECT_EQ(RegdatGetPrinterInfo(printer.handle(), 7), nullptr);
  EXPECT_EQ(RegdatGetDriverInfo(nullptr, 2), nullptr);
}

}  // namespace

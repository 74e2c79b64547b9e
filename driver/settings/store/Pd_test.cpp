/*
 * Checks how the device block is built, stored and handed to the spooler, using a test printer.
 * Expected blocks are made from the model's defaults plus single item changes and compared whole
 * with the result, so one stray byte fails a test. The helpers read and set items in a block,
 * plant a user record and run one build; the tests store printer data first and then build from it
 * or read it back.
 */
#include "driver/settings/store/Pd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/store/Regdat.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"

namespace {

using settings_test::SetDeviceItem;
using settings_test::TestPrinter;
using Block = std::vector<BYTE>;

// Checks with EXPECT because the ASSERT macros of gtest need a function that returns void.
Block ModelDefaults(HANDLE printer) {
  Block block(kDeviceSettingsBlockSize);
  DddInstance* data = CdddOpen(printer);
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(DdmBuildDefaults(data, nullptr, block.data(), u"DummyName"), 1);
  CdddClose(data);
  return block;
}

std::u16string Text(const Block& block, WORD item) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(item, nullptr, const_cast<BYTE*>(block.data()), &type, &size, &value) != 0)
    return u"<unreadable>";
  const WCHAR* text = nullptr;
  // The value of a text item is an address; the text behind it is copied into the returned string,
  // which then no longer depends on the block.
  std::memcpy(&text, &value, sizeof text);
  return text;
}

// A failed ASSERT leaves this helper but not the test that called it.
void SetName(Block& block, const char16_t* name) {
  ASSERT_EQ(SetDeviceItem(block, 4638, 6, name), 0);
}

void StoreUserName(HANDLE printer, const char16_t* name) {
  UserSettingInfo record;
  std::memset(&record, 0, sizeof record);
  ASSERT_EQ(UsrRegReadUserSettingInfo(printer, &record), 1);
  const WORD version = 2;
  std::memcpy(record.bytes, &version, 2);
  // Clears 66 bytes, room for 33 UTF-16 units. The name is copied without its terminator, so it
  // may have at most 32 units if a zero is to end it.
  std::memset(record.bytes + 396, 0, 66);
  std::memcpy(record.bytes + 396, name, std::char_traits<char16_t>::length(name) * 2);
  ASSERT_EQ(UsrRegSaveUserSettingInfo(printer, &record, 0), 1);
}

int Build(HANDLE printer, Block& out) {
  // The 0xCC filling makes a byte that the build leaves unwritten show up as a difference from the
  // expected block.
  out.assign(kDeviceSettingsBlockSize, 0xCC);
  DddInstance* data = CdddOpen(printer);
  const int built = PdBuildDeviceBlock(printer, out.data(), data);
  CdddClose(data);
  return built;
}

TEST(PdBuildDeviceBlock, SourcesOfTheBlock) {
  struct Case {
    const char* what;
    // Prepares the printer; answers the block expected.
    Block (*prepare)(HANDLE printer);
  } cases[] = {
      {"no printer data: the model's defaults", [](HANDLE p) { return ModelDefaults(p); }},
      {"a current block is taken with the user's details",
       [](HANDLE p) {
         Block stored = ModelDefaults(p);
         SetDeviceItem(stored, 4103, 1, 1);
         SetName(stored, u"Shared");
         EXPECT_EQ(RegdatWriteChunked(p, stored.data(), 3504, kRegdatPrinterData), 1);
         StoreUserName(p, u"Calling User");
         // The expected block is the stored one with the user's record applied over it, so the
         // name "Shared" has to give way to "Calling User".
         Block expected = stored;
         UserSettingInfo record;
         EXPECT_EQ(UsrRegReadUserSettingInfo(p, &record), 1);
         EXPECT_EQ(UsrRegApplyUserSettingInfo(expected.data(), &record), 1);
         EXPECT_EQ(Text(expected, 4638), u"Calling User");
         return expected;
       }},
      {"a stored size above the block is refused: defaults",
       [](HANDLE p) {
         // One byte above the 3504 that the build offers, the smallest size that has to be
         // refused.
         Block big(3505, 0x5A);
         EXPECT_EQ(RegdatWriteChunked(p, big.data(), 3505, kRegdatPrinterData), 1);
         return ModelDefaults(p);
       }},
      {"a block of another model: defaults",
       [](HANDLE p) {
         Block stored = ModelDefaults(p);
         // Item 5394 is the version the build compares, so 6000 is there to send the block to
         // DmVerUpDeviceBlock instead of the plain copy. With item 4625 changed too, nothing of
         // the stored block may reach the result.
         SetDeviceItem(stored, 5394, 3, 6000);
         SetDeviceItem(stored, 4625, 3, 0x7777);
         EXPECT_EQ(RegdatWriteChunked(p, stored.data(), 3504, kRegdatPrinterData), 1);
         return ModelDefaults(p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new printer for each case, since printer data and user records stored by one case would
    // change the next.
    TestPrinter printer;
    const Block expected = c.prepare(printer.handle());
    Block built;
    ASSERT_EQ(Build(printer.handle(), built), 1);
    EXPECT_EQ(built, expected);
  }
}

TEST(PdBuildDeviceBlock, OlderFormatHandsItsDetailsToTheUser) {
  TestPrinter printer;
  Block stored = ModelDefaults(printer.handle());
  // 0x4002 lies below 0x4005, the first format with per-user details, so the build looks for the
  // name in the block itself.
  ASSERT_EQ(SetDeviceItem(stored, 5403, 3, 0x4002), 0);
  SetName(stored, u"From The Block");
  ASSERT_EQ(RegdatWriteChunked(printer.handle(), stored.data(), 3504, kRegdatPrinterData), 1);
  // This must hold before the build: an existing record would be applied to the block instead of
  // being made from it.
  EXPECT_EQ(UsrRegHasUserSettingInfo(printer.handle()), 0);
  Block built;
  ASSERT_EQ(Build(printer.handle(), built), 1);
  ASSERT_EQ(UsrRegHasUserSettingInfo(printer.handle()), 1);
  UserSettingInfo record;
  ASSERT_EQ(UsrRegReadUserSettingInfo(printer.handle(), &record), 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record.bytes + 396)),
            u"From The Block");
  EXPECT_EQ(Text(built, 4638), u"From The Block");
}

TEST(PdWriteSharedDeviceBlock, StoresDefaultDetailsAndKeepsTheCallersBlock) {
  TestPrinter printer;
  Block mine = ModelDefaults(printer.handle());
  const std::u16string defaultName = Text(mine, 4638);
  SetName(mine, u"Private Person");
  SetDeviceItem(mine, 4103, 1, 1);
  const Block before = mine;
  EXPECT_EQ(PdWriteSharedDeviceBlock(printer.handle(), mine.data(), 0), 0);
  // The call with `write` 0 must have left no printer data to find.
  EXPECT_EQ(RegdatReadChunked(printer.handle(), nullptr, kRegdatPrinterData, nullptr, FALSE), 0);
  ASSERT_EQ(PdWriteSharedDeviceBlock(printer.handle(), mine.data(), 1), 1);
  EXPECT_EQ(mine, before);
  Block shared(kDeviceSettingsBlockSize);
  void* buffer = shared.data();
  DWORD size = kDeviceSettingsBlockSize;
  ASSERT_EQ(RegdatReadChunked(printer.handle(), &size, kRegdatPrinterData, &buffer, TRUE), 1);
  EXPECT_EQ(Text(shared, 4638), defaultName);
  // Everything but the user details is the caller's; the default details
  // have the three flags set.
  Block expected = before;
  ASSERT_EQ(SetDeviceItem(expected, 4638, 6, defaultName.c_str()), 0);
  for (WORD flag : {4659, 4661, 4663}) ASSERT_EQ(SetDeviceItem(expected, flag, 1, 1), 0);
  EXPECT_EQ(shared, expected);
}

TEST(GetUpgradedPrinterData, SizesAndBuffers) {
  TestPrinter printer;
  struct Case {
    bool buffer;
    DWORD size;
    BOOL answer;
    DWORD sizeAfter;
  } cases[] = {
      {false, 0, TRUE, 3504}, {false, 10, FALSE, 10}, {true, 3503, FALSE, 3503},
      {true, 3504, TRUE, 3504}, {true, 5000, TRUE, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The vector is one byte longer than the size announced, so at 3503 the refusal rests on
    // `size` and not on the real room.
    Block out(c.size + 1, 0xEE);
    DWORD size = c.size;
    EXPECT_EQ(GetUpgradedPrinterData(printer.handle(), c.buffer ? out.data() : nullptr, &size),
              c.answer);
    EXPECT_EQ(size, c.sizeAfter);
    if (c.buffer && c.answer) {
      // Compares the 3504 bytes of the block; at size 5000 the bytes behind them are not examined.
      EXPECT_EQ(Block(out.begin(), out.begin() + 3504), ModelDefaults(printer.handle()));
    }
  }
  EXPECT_EQ(GetUpgradedPrinterData(printer.handle(), nullptr, nullptr), FALSE);
  EXPECT_EQ(PdCheckPrinterStatus(printer.handle(), u"any"), 0);
}

}  // namespace

// The repair matrix: old devmodes and device blocks of each earlier version
// brought to the current one over a sample model's defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/DmVerUp.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/spooler/spooler_api.h"
#include "platform/system/system_root.h"

namespace {

using cddd_test::Opened;
using cddd_test::SamplePath;

// Used for the fixture's defaults and for the repair call alike, so the two sets of defaults can
// be compared byte for byte.
constexpr WCHAR kName[] = u"Office";

// Opens the sample model and builds its defaults once per test. The cases age a copy of these
// records, and the results are compared with them.
struct Repair : ::testing::Test {
  Opened inst{SamplePath("KRTM35.DDD")};
  std::unique_ptr<SettingsBuffer> defaults = std::make_unique<SettingsBuffer>();
  std::unique_ptr<DeviceSettingsBlock> block = std::make_unique<DeviceSettingsBlock>();
  void SetUp() override {
    // Fatal checks, because the cases have nothing to start from without the model and its
    // defaults.
    ASSERT_NE(inst.get(), nullptr);
    ASSERT_EQ(DdmBuildDefaults(inst.get(), defaults.get(), block.get(), kName), 1);
  }
  // The unnamed last parameter is ignored: the number that many calls pass as a third argument has
  // no effect, since the type comes from the item itself.
  DWORD Get(const void* dm, WORD id, WORD = 0) { return Read(const_cast<void*>(dm), nullptr, id); }
  DWORD GetBlock(const void* b, WORD id, WORD = 0) {
    return Read(nullptr, const_cast<void*>(b), id);
  }
  static DWORD Read(void* settings, void* device, WORD id) {
    ULONGLONG slot = 0;
    WORD type = 0;
    DWORD size = 0;
    // A failed read is reported with its item id and the test goes on.
    EXPECT_EQ(ItemGetValue(id, settings, device, &type, &size, &slot), kItemOk) << id;
    return DdmValueToUInt(type, &slot);
  }
};

// The text of a text item.
std::u16string Text(void* settings, void* device, WORD id) {
  ULONGLONG slot = 0;
  WORD type = 0;
  DWORD size = 0;
  EXPECT_EQ(ItemGetValue(id, settings, device, &type, &size, &slot), kItemOk) << id;
  const WCHAR* value = nullptr;
  // For a text item the slot holds an address inside the record, so the record must still exist
  // while the string is built.
  std::memcpy(&value, &slot, sizeof value);
  // A missing address gives a text of its own, so it cannot pass for an empty item.
  return value != nullptr ? std::u16string(value) : u"(none)";
}

// The coded form of a pass code.
std::u16string Coded(const WCHAR* plain) {
  WCHAR* coded = nullptr;
  // Uses the same library call as the repair, so the cases compare with what the library produces
  // and not with a fixed string.
  EXPECT_EQ(LibCodeStoredString(1, plain, &coded), 1);
  std::u16string text = coded != nullptr ? coded : u"";
  // The library hands the text over to the caller; left unfreed it would stay in the live count.
  PsMemFree(coded, __FILE__, __LINE__);
  return text;
}

// An old devmode: the current defaults with the changes of the case.
struct DevmodeCase {
  // Driver and format are written into the copy first, then `edit` runs, so it can override them
  // or change the length. `check` may be null when the result code says enough.
  const char* what;
  WORD driver;
  WORD format;
  std::function<void(std::vector<BYTE>&)> edit;  // further changes, may resize
  int result;
  std::function<void(Repair&, const DriverDevmode&, const std::vector<BYTE>&)> check;
};

// Writes an item in the type it is handed out as.
void Write(void* settings, void* device, WORD id, LONG_PTR v) {
  const SettingItemDef* row = ItemFindRow(id);
  ASSERT_NE(row, nullptr) << id;
  // Chooses the type as the repair itself does, so a test value takes the same conversion on its
  // way in.
  const WORD type = row->presentedType ? row->presentedType : row->type;
  ULONGLONG slot = 0;
  ASSERT_EQ(DdmIntToValue(type, &slot, v), 1) << id;
  ASSERT_EQ(DdmStoreValue(id, settings, device, -1, type, &slot), 1) << id;
}

// The unnamed third parameter is ignored; Write finds the type by the item id.
void Set(std::vector<BYTE>& dm, WORD id, UINT, LONG_PTR v) { Write(dm.data(), nullptr, id, v); }

// The current driver is 6152 at format 27024. The row numbers in the case names follow the order
// of the devmode steps: 1 and 2 for formats below 23040 and 26880, 4a to 4c for the three parts of
// Row4, 5 below 26976, 6 below 27024, 7 for the table zoom and 8 for drivers below 6149.
TEST_F(Repair, DevmodeMatrix) {
  const auto none = [](std::vector<BYTE>&) {};
  const std::vector<DevmodeCase> cases = {
      {"same version and format: copied byte for byte", 6152, 27024,
       [](std::vector<BYTE>& dm) { Set(dm, 7, 2, 2); }, kVerUpUnchanged,
       [](Repair&, const DriverDevmode& out, const std::vector<BYTE>& old) {
         EXPECT_EQ(std::memcmp(&out, old.data(), sizeof out), 0);
       }},
      {"same version, other format: defaults", 6152, 26976, none, kVerUpDefaults, nullptr},
      {"newer driver: defaults", 6153, 27024, none, kVerUpDefaults, nullptr},
      {"private part of 68 bytes: defaults", 6151, 26912,
       [](std::vector<BYTE>& dm) { Set(dm, 5, 3, 68); }, kVerUpDefaults, nullptr},
      {"other public size: defaults", 6151, 26912,
       [](std::vector<BYTE>& dm) { Set(dm, 4, 3, 200); }, kVerUpDefaults, nullptr},
      {"other model: defaults", 6151, 26912,
       [](std::vector<BYTE>& dm) { Set(dm, 259, 6, reinterpret_cast<LONG_PTR>(u"Other")); },
       kVerUpDefaults, nullptr},
      {"model name in other case: same model", 6152, 27024,
       [](std::vector<BYTE>& dm) {
         // Differs from the model's own name only in the case of its letters, which the name
         // comparison folds away.
         Set(dm, 259, 6, reinterpret_cast<LONG_PTR>(u"TESSIK CALVORO KRT-M35"));
       },
       kVerUpUnchanged, nullptr},
      {"shorter than it claims: defaults", 6151, 26912,
       [](std::vector<BYTE>& dm) { dm.resize(2000); }, kVerUpDefaults, nullptr},
      {"longer than it claims: defaults", 6151, 26912,
       [](std::vector<BYTE>& dm) { dm.resize(dm.size() + 100, 0xEE); }, kVerUpDefaults, nullptr},
      {"an older, smaller private part", 6151, 26912,
       [](std::vector<BYTE>& dm) {
         // Item 5 and the length have to agree: 220 public bytes and 1000 private ones make 1220.
         // Changing one alone would give the defaults.
         Set(dm, 5, 3, 1000);
         dm.resize(1220);
       },
       kVerUpStepped, nullptr},
      {"6151 at 26912: rows 4c, 5 and 6", 6151, 26912,
       [](std::vector<BYTE>& dm) {
         // No step touches item 7, so it shows whether the common copy took place.
         Set(dm, 7, 2, 2);
         Set(dm, 263, 3, 123);
         // Off in the old devmode, which clears the scale bit in item 6, while the repaired
         // devmode itself ends with the flag on.
         Set(dm, 1324, 1, 0);
         Set(dm, 1342, 1, 0);
         // Stays on because 26912 is not below the limit of the second part of Row4, which would
         // turn it off.
         Set(dm, 1340, 1, 1);
         Set(dm, 274, 3, 1);
         // Only the low byte survives in this item: 4321 comes back as 225.
         Set(dm, 390, 3, 4321);
         // Holds the scale bit 0x10 besides two others, so the result 0x03 shows that only this
         // bit was cleared.
         Set(dm, 6, 5, 0x13);
       },
       kVerUpStepped,
       [](Repair& r, const DriverDevmode& out, const std::vector<BYTE>&) {
         EXPECT_EQ(r.Get(&out, 7, 2), 2u);  // taken from the old devmode
         for (WORD id : {274, 275, 276, 277}) EXPECT_EQ(r.Get(&out, id, 3), 10u) << id;
         EXPECT_EQ(r.Get(&out, 1342, 1), 1u);
         EXPECT_EQ(r.Get(&out, 1324, 1), 1u);
         EXPECT_EQ(r.Get(&out, 1340, 1), 1u);  // row 4b is not for this version
         EXPECT_EQ(r.Get(&out, 263, 3), 1230u);
         EXPECT_EQ(r.Get(&out, 480, 3), 1230u);
         EXPECT_EQ(r.Get(&out, 390, 3), 4321u & 0xFF);  // row 8 is for drivers below 6149
         EXPECT_EQ(r.Get(&out, 6, 5), 0x3u);  // old dmFields, scale clear with old flag 1324
         EXPECT_EQ(r.Get(&out, 3, 3), 6152u);
         EXPECT_EQ(r.Get(&out, 257, 3), 27024u);
       }},
      {"6151 at 26896: row 4b too", 6151, 26896,
       [](std::vector<BYTE>& dm) {
         // Off here and on afterwards. The format is 26896, so the first part of Row4 is skipped
         // and the second sets the flag.
         Set(dm, 1311, 1, 0);
         Set(dm, 1340, 1, 1);
         // The plain item must come out empty even though the old devmode had a text in it.
         Set(dm, 476, 6, reinterpret_cast<LONG_PTR>(u"secret"));
         Set(dm, 335, 3, 0);
       },
       kVerUpStepped,
       [](Repair& r, const DriverDevmode& out, const std::vector<BYTE>&) {
         EXPECT_EQ(r.Get(&out, 1311, 1), 1u);
         EXPECT_EQ(r.Get(&out, 1340, 1), 0u);
         EXPECT_EQ(r.Get(&out, 335, 3), 1u);
         ULONGLONG slot = 0;
         WORD type = 0;
         DWORD size = 0;
         ASSERT_EQ(
             ItemGetValue(476, const_cast<DriverDevmode*>(&out), nullptr, &type, &size, &slot),
             kItemOk);
         const WCHAR* value = nullptr;
         std::memcpy(&value, &slot, sizeof value);
         // The first character alone decides: a terminator there means an empty text.
         EXPECT_EQ(value[0], 0);
       }},
      {"6144 at the current format: only row 8", 6144, 27024,
       [](std::vector<BYTE>& dm) {
         Set(dm, 7, 2, 2);
         Set(dm, 390, 3, 4321);
         // Must stay 77 and not become 770: the format is current, so the step from percent to per
         // mille does not run.
         Set(dm, 263, 3, 77);
       },
       kVerUpStepped,
       [](Repair& r, const DriverDevmode& out, const std::vector<BYTE>&) {
         EXPECT_EQ(r.Get(&out, 7, 2), 2u);
         EXPECT_EQ(r.Get(&out, 263, 3), 77u);  // row 6 is not for this format
         // The driver 6144 is below 6149, so the old 4321 gives way to the default.
         EXPECT_EQ(r.Get(&out, 390, 3), r.Get(r.defaults.get(), 390, 3));
       }},
      {"6000 at 20000: rows 1, 2 and 4a", 6000, 20000,
       [](std::vector<BYTE>& dm) {
         // The step for the oldest formats takes this item from the old devmode, so it has to come
         // through as 1.
         Set(dm, 1302, 1, 1);
         // This and the next value differ from what the second step writes, so unchanged items
         // would show.
         Set(dm, 1309, 1, 1);
         Set(dm, 354, 3, 5);
         // On in the old devmode, so the first part of Row4 writes the inverse, 0, before the
         // second part writes 1.
         Set(dm, 1311, 1, 1);
         Set(dm, 446, 5, 0);
       },
       kVerUpStepped,
       [](Repair& r, const DriverDevmode& out, const std::vector<BYTE>&) {
         EXPECT_EQ(r.Get(&out, 1302, 1), 1u);
         EXPECT_EQ(r.Get(&out, 1309, 1), 0u);
         EXPECT_EQ(r.Get(&out, 354, 3), 0u);
         EXPECT_EQ(r.Get(&out, 355, 3), 1u);
         EXPECT_EQ(r.Get(&out, 446, 5), 0xFFFFFFFFu);
         EXPECT_EQ(r.Get(&out, 454, 3), 99u);
         EXPECT_EQ(r.Get(&out, 1311, 1), 1u);  // 4a turns it off, 4b on again
       }},
      {"6151 at 26976: the plain pass code moves into its coded form", 6151, 26976,
       [](std::vector<BYTE>& dm) {
         Set(dm, 476, 6, reinterpret_cast<LONG_PTR>(u"secret12"));
         // An earlier coded text that the new one has to replace.
         Set(dm, 483, 6, reinterpret_cast<LONG_PTR>(u"stale"));
       },
       kVerUpStepped,
       [](Repair& r, const DriverDevmode& out, const std::vector<BYTE>&) {
         auto* dm = const_cast<DriverDevmode*>(&out);
         EXPECT_EQ(Text(dm, nullptr, 483), Coded(u"secret12"));
         // The plain item goes back to the default, so the pass code does not remain next to its
         // coded form.
         EXPECT_EQ(Text(dm, nullptr, 476), Text(r.defaults.get(), nullptr, 476));
       }},
      {"6151 at 26976: a pass code of 12 characters fills the coded field", 6151, 26976,
       [](std::vector<BYTE>& dm) { Set(dm, 476, 6, reinterpret_cast<LONG_PTR>(u"abcdefghijkl")); },
       kVerUpStepped,
       [](Repair&, const DriverDevmode& out, const std::vector<BYTE>&) {
         const std::u16string coded = Text(const_cast<DriverDevmode*>(&out), nullptr, 483);
         // 12 characters become 16 in coded form; the full length shows that nothing was cut at
         // the end of the field.
         EXPECT_EQ(coded.size(), 16u);
         EXPECT_EQ(coded, Coded(u"abcdefghijkl"));
       }},
      {"6151 at 26976: a pass code field without a terminator cannot be read: defaults", 6151,
       26976,
       [](std::vector<BYTE>& dm) {
         ULONGLONG slot = 0;
         WORD type = 0;
         DWORD size = 0;
         // The slot gives the address of the field inside the old devmode, and the test writes
         // through it directly to fill the field up to its last character, where the terminator
         // belongs.
         ASSERT_EQ(ItemGetValue(476, dm.data(), nullptr, &type, &size, &slot), kItemOk);
         WCHAR* field = nullptr;
         std::memcpy(&field, &slot, sizeof field);
         for (int i = 0; i < 13; ++i) field[i] = u'x';  // 26 bytes, no terminator
       },
       kVerUpDefaults, nullptr},
      {"6151 at 26976: no pass code leaves the coded one", 6151, 26976,
       [](std::vector<BYTE>& dm) {
         // There is nothing to code, so the coded item must keep the text it had in the old
         // devmode.
         Set(dm, 476, 6, reinterpret_cast<LONG_PTR>(u""));
         Set(dm, 483, 6, reinterpret_cast<LONG_PTR>(u"kept"));
       },
       kVerUpStepped,
       [](Repair&, const DriverDevmode& out, const std::vector<BYTE>&) {
         EXPECT_EQ(Text(const_cast<DriverDevmode*>(&out), nullptr, 483), u"kept");
       }},
      {"5888 with table zoom but no printer to read forms: defaults", 5888, 27024,
       [](std::vector<BYTE>& dm) { Set(dm, 1281, 1, 0); }, kVerUpDefaults, nullptr},
      {"5888 with stored zoom: row 7 is not for it", 5888, 27024,
       [](std::vector<BYTE>& dm) {
         // With this flag on the zoom is not looked up in the table, so no printer is needed and
         // 321 stays.
         Set(dm, 1281, 1, 1);
         Set(dm, 263, 3, 321);
       },
       kVerUpStepped,
       [](Repair& r, const DriverDevmode& out, const std::vector<BYTE>&) {
         EXPECT_EQ(r.Get(&out, 263, 3), 321u);
       }},
  };
  for (const DevmodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> old(kDriverDevmodeSize);
    std::memcpy(old.data(), defaults.get(), kDriverDevmodeSize);
    // Items 3 and 258 both get the driver version; the repair puts the current values of both
    // back.
    Set(old, 3, 3, c.driver);
    Set(old, 258, 3, c.driver);
    Set(old, 257, 3, c.format);
    // Runs last, since it may overwrite the header items or change the length of the record.
    c.edit(old);
    const LONG live = PsMemLiveCount();
    auto out = std::make_unique<DriverDevmode>();
    // Filled with a value other than zero, so output bytes that the repair leaves unwritten do not
    // pass for defaults.
    std::memset(out.get(), 0x77, sizeof *out);
    EXPECT_EQ(DmVerUpDevmode(nullptr, old.data(), old.size(), out.get(), kName, inst.get()),
              c.result);
    // Holds for every result: the defaults buffer and the coded texts must be released on each way
    // out.
    EXPECT_EQ(PsMemLiveCount(), live);
    // Checked for each such case, so a record left half repaired would be found.
    if (c.result == kVerUpDefaults) {
      EXPECT_EQ(std::memcmp(out.get(), defaults.get(), sizeof *out), 0);
    }
    if (c.check) c.check(*this, *out, old);
  }
}

// Row 7 maps the old paper through the spooler's forms: a printer of the
// sample model with a few added forms.
struct RepairWithPrinter : Repair {
  // The printer is installed below this root, which as a member lasts for the whole test.
  platform::ScopedTestRoot root;
  HANDLE printer = nullptr;
  void SetUp() override {
    // The base part comes first, because the cases need the model's defaults as well as the
    // printer.
    Repair::SetUp();
    const std::string folder = cddd_test::SampleDriverFolder(root.path());
    ASSERT_TRUE(cddd_test::InstallPrinter(u"Office", folder, u"KRTM35.DDD"));
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer, nullptr));
    ASSERT_TRUE(cddd_test::AddForms(printer, {u"Custom Size1", u"Poster"}));
  }
  void TearDown() override { ClosePrinter(printer); }
  // The number of the added form of that name (after the 118 built-in ones).
  DWORD FormNumber(const char16_t* name) {
    // Two forms were added, so their numbers are 119 and 120. The names are compared, so the test
    // does not depend on which form got which number.
    for (DWORD n = 119; n <= 120; ++n) {
      WCHAR* got = FormGetName(printer, n);
      const bool same = got != nullptr && std::u16string(got) == name;
      // Released before the answer is given, whether or not the name matched, so that the live
      // count stays even.
      PsMemFree(got, __FILE__, __LINE__);
      if (same) return n;
    }
    // 0 tells that neither of the two forms has the name.
    return 0;
  }
};

TEST_F(RepairWithPrinter, ZoomOfTheOldPaperPair) {
  // Format 27024 comes with the copied defaults, so the step that multiplies the zoom by ten stays
  // out and the table alone can change it.
  struct Case {
    const char* what;
    WORD driver;
    WORD flag1281;
    DWORD form;
    WORD output;
    int result;
    DWORD zoom;  // items 263 and 480 afterwards
  };
  // Form numbers are looked up while the table is built, after SetUp has opened the printer. A
  // named form that maps to a paper still keeps 777 when its pair has no row; a form without a
  // paper fails the repair.
  const Case cases[] = {
      {"A4 onto A3 wide: quadruple", 5888, 0, 9, 257, kVerUpStepped, 4000},
      {"a pair the table lacks keeps the zoom", 5888, 0, 8, 9, kVerUpStepped, 777},
      {"a stored zoom is kept", 5888, 1, 9, 257, kVerUpStepped, 777},
      {"another driver version keeps the zoom", 6151, 0, 9, 257, kVerUpStepped, 777},
      {"an added form found by name", 5888, 0, FormNumber(u"Custom Size1"), 257, kVerUpStepped,
       777},
      {"an added form no paper is named after: defaults", 5888, 0, FormNumber(u"Poster"), 257,
       kVerUpDefaults, 0},
      {"no such form: defaults", 5888, 0, 200, 257, kVerUpDefaults, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> old(kDriverDevmodeSize);
    std::memcpy(old.data(), defaults.get(), kDriverDevmodeSize);
    Set(old, 3, 3, c.driver);
    Set(old, 258, 3, c.driver);
    Set(old, 1281, 1, c.flag1281);
    Set(old, 8, 2, static_cast<LONG_PTR>(c.form));
    Set(old, 262, 3, c.output);
    // No row of the zoom table has 777, so this value tells a kept zoom from one that was looked
    // up.
    Set(old, 263, 3, 777);
    Set(old, 480, 3, 777);
    const LONG live = PsMemLiveCount();
    auto out = std::make_unique<DriverDevmode>();
    EXPECT_EQ(DmVerUpDevmode(printer, old.data(), old.size(), out.get(), kName, inst.get()),
              c.result);
    EXPECT_EQ(PsMemLiveCount(), live);
    if (c.result == kVerUpDefaults) {
      EXPECT_EQ(std::memcmp(out.get(), defaults.get(), sizeof *out), 0);
      // The zoom column says nothing for these cases; the comparison of the whole record covers
      // them.
      continue;
    }
    EXPECT_EQ(Get(out.get(), 263), c.zoom);
    EXPECT_EQ(Get(out.get(), 480), c.zoom);
    // The form number itself is carried over; the paper id found for it serves only the look-up.
    EXPECT_EQ(Get(out.get(), 8), c.form);
  }
}

// Like the devmode cases, with driver and format written before `edit`; the checks here do not get
// the old bytes.
struct BlockCase {
  const char* what;
  WORD driver;
  WORD format;
  std::function<void(std::vector<BYTE>&)> edit;
  int result;
  std::function<void(Repair&, const DeviceSettingsBlock&)> check;
};

void SetB(std::vector<BYTE>& b, WORD id, UINT, LONG_PTR v) { Write(nullptr, b.data(), id, v); }

TEST_F(Repair, DeviceBlockMatrix) {
  const auto none = [](std::vector<BYTE>&) {};
  const std::vector<BlockCase> cases = {
      {"same version and format: copied", 6152, 27024, [](std::vector<BYTE>& b) { b[3000] = 0x42; },
       kVerUpUnchanged,
       [](Repair&, const DeviceSettingsBlock& out) { EXPECT_EQ(out.bytes[3000], 0x42); }},
      {"same version, other format: defaults", 6152, 27008, none, kVerUpDefaults, nullptr},
      {"newer driver: defaults", 6153, 27024, none, kVerUpDefaults, nullptr},
      {"other model code: defaults", 6151, 27024,
       [](std::vector<BYTE>& b) { SetB(b, 4625, 3, 0x7777); }, kVerUpDefaults, nullptr},
      {"used length beyond the block: defaults", 6151, 27024,
       [](std::vector<BYTE>& b) { b.resize(1000); }, kVerUpDefaults, nullptr},
      {"6148 at 27008: model code of the block ignored, rows 7 applied", 6148, 27008,
       [](std::vector<BYTE>& b) {
         // A foreign model code, which an earlier case at 27024 answers with the defaults. At
         // 27008 the stored code is not compared, so the repair goes on.
         SetB(b, 4625, 3, 0x7777);
         // The exclusive or makes the byte differ from the default whatever that is, so the check
         // can tell that it was carried over.
         b[100] ^= 0x5A;
         // Together with the name below, a value that drivers under 6149 lose again: items 4667 to
         // 4676 and 5427 to 5436 return to the defaults.
         SetB(b, 4667, 3, 555);
         SetB(b, 5427, 6, reinterpret_cast<LONG_PTR>(u"Old name"));
       },
       kVerUpStepped,
       [](Repair& r, const DeviceSettingsBlock& out) {
         EXPECT_EQ(out.bytes[100], r.block->bytes[100] ^ 0x5A);  // carried over
         EXPECT_EQ(r.GetBlock(&out, 4667, 3), r.GetBlock(r.block.get(), 4667, 3));
         EXPECT_EQ(Text(nullptr, const_cast<DeviceSettingsBlock*>(&out), 5427), u"Custom Size1");
         // The copy brought 0x7777 along, and the stamping behind it put the current code back.
         EXPECT_EQ(r.GetBlock(&out, 4625, 3), r.GetBlock(r.block.get(), 4625, 3));
         EXPECT_EQ(r.GetBlock(&out, 5394, 3), 6152u);
         EXPECT_EQ(r.GetBlock(&out, 5403, 3), 27024u);
       }},
      {"6151 below 26944: the stamp words come from the defaults", 6151, 26900,
       [](std::vector<BYTE>& b) {
         // Inverts all 60 bytes, so each of them has to be replaced for the comparison to hold.
         for (int i = 2856; i < 2916; ++i) b[i] ^= 0xFF;
       },
       kVerUpStepped,
       [](Repair& r, const DeviceSettingsBlock& out) {
         EXPECT_EQ(std::memcmp(out.bytes + 2856, r.block->bytes + 2856, 60), 0);
         // 26900 is also below 26912, the limit for switching this flag off.
         EXPECT_EQ(r.GetBlock(&out, 4641, 1), 0u);
       }},
      {"6151 at 27008: the pass code is coded", 6151, 27008,
       [](std::vector<BYTE>& b) { SetB(b, 4652, 6, reinterpret_cast<LONG_PTR>(u"pass1234")); },
       kVerUpStepped,
       [](Repair&, const DeviceSettingsBlock& out) {
         // The coded text replaces the plain one in the same item; the block has no second item
         // for it.
         EXPECT_EQ(Text(nullptr, const_cast<DeviceSettingsBlock*>(&out), 4652), Coded(u"pass1234"));
       }},
      {"6151 at 27008: a pass code whose coded form would not fit is left", 6151, 27008,
       [](std::vector<BYTE>& b) {
         // 16 characters fit as plain text, but their coded form is longer than the field, so the
         // text must stay as it was. The repair still counts as stepped.
         SetB(b, 4652, 6, reinterpret_cast<LONG_PTR>(u"abcdefghijklmnop"));
       },
       kVerUpStepped,
       [](Repair&, const DeviceSettingsBlock& out) {
         EXPECT_EQ(Text(nullptr, const_cast<DeviceSettingsBlock*>(&out), 4652),
                   u"abcdefghijklmnop");
       }},
      {"6151 at 27008: a pass code of 12 characters is coded whole", 6151, 27008,
       [](std::vector<BYTE>& b) { SetB(b, 4652, 6, reinterpret_cast<LONG_PTR>(u"abcdefghijkl")); },
       kVerUpStepped,
       [](Repair&, const DeviceSettingsBlock& out) {
         EXPECT_EQ(Text(nullptr, const_cast<DeviceSettingsBlock*>(&out), 4652),
                   Coded(u"abcdefghijkl"));
       }},
      {"6151 at 27024: the pass code is coded already", 6151, 27024,
       [](std::vector<BYTE>& b) { SetB(b, 4652, 6, reinterpret_cast<LONG_PTR>(u"cGFzcw==")); },
       kVerUpStepped,
       [](Repair&, const DeviceSettingsBlock& out) {
         EXPECT_EQ(Text(nullptr, const_cast<DeviceSettingsBlock*>(&out), 4652), u"cGFzcw==");
       }},
      {"6151 at 27008 without a pass code: left empty", 6151, 27008,
       [](std::vector<BYTE>& b) { SetB(b, 4652, 6, reinterpret_cast<LONG_PTR>(u"")); },
       kVerUpStepped,
       [](Repair&, const DeviceSettingsBlock& out) {
         EXPECT_EQ(Text(nullptr, const_cast<DeviceSettingsBlock*>(&out), 4652), u"");
       }},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> old(block->bytes, block->bytes + kDeviceSettingsBlockSize);
    SetB(old, 5394, 3, c.driver);
    SetB(old, 5403, 3, c.format);
    // Applied after the version items, so a case can shorten the block below the used length it
    // still claims.
    c.edit(old);
    const LONG live = PsMemLiveCount();
    auto out = std::make_unique<DeviceSettingsBlock>();
    EXPECT_EQ(DmVerUpDeviceBlock(old.data(), old.size(), out.get(), inst.get()), c.result);
    EXPECT_EQ(PsMemLiveCount(), live);
    if (c.result == kVerUpDefaults) {
      // The repair builds its defaults with another device name than the fixture, so this also
      // expects the block not to depend on the name.
      EXPECT_EQ(std::memcmp(out.get(), block.get(), sizeof *out), 0);
    }
    if (c.check) c.check(*this, *out);
  }
}

}  // namespace

/*
 * Builds default settings from sample driver data files and checks the filled blocks, the
 * validation of single items, and their release and reset. Most tests open an instance, let
 * DdmBuildDefaults fill a settings record and a device block, then read items back with ItemGetInt
 * or judge them with DdmValidateItem. PsMemLiveCount serves as the leak check around calls that
 * allocate. Two tests change process-wide state, the system version and the library module, and
 * must put it back before the next test runs.
 */
#include "driver/settings/defaults/DdmDefaults.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/testing/ItemTestSupport.h"
#include "platform/system/system_info.h"

namespace {

using cddd_test::kSampleModels;
using cddd_test::Opened;
using cddd_test::SamplePath;

// Items whose check answers invalid by design: their value is made, never
// chosen. (5396 defaults to an empty name that its data-file check does not
// list.)
bool CheckedInvalidByDesign(WORD id) {
  static const WORD kIds[] = {1, 6, 9, 10, 19, 22, 298, 305, 357, 358, 5393, 5396};
  // This span is three groups of ten: the tests below read 5407 as a width, 5417 as a length, and
  // 5427 to 5436 as the names of custom paper slots 0 to 9.
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds) ||
         (id >= 5407 && id <= 5436);
}

TEST(DdmDefaultsTest, DefaultsOfEachSampleModelValidate) {
  for (const auto& m : kSampleModels) {
    SCOPED_TRACE(m.file);
    Opened inst(SamplePath(m.file));
    ASSERT_NE(inst.get(), nullptr);
    auto b = std::make_unique<item_test::Buffers>();
    // Taken before the build, so that equality afterwards shows that whatever PsMem blocks the
    // builder took were given back.
    const LONG live = PsMemLiveCount();
    // Starts at 1 because success is reported as 0; a builder that left the variable alone would
    // fail the test.
    WORD firstFailed = 1;
    ASSERT_EQ(DdmBuildDefaults(inst.get(), b->s(), b->d(), u"Office Printer", &firstFailed), 1);
    EXPECT_EQ(firstFailed, 0);
    EXPECT_EQ(PsMemLiveCount(), live);
    int checked = 0;
    for (DWORD range = 0; range < kDdmRangeEnd; ++range) {
      const SettingDescriptor* list = nullptr;
      WORD count = 0;
      ASSERT_TRUE(DdmGetRangeDescriptors(range, &list, &count, nullptr));
      for (WORD i = 0; i < count; ++i) {
        const WORD id = list[i].id;
        if (CheckedInvalidByDesign(id)) continue;
        ULONGLONG value = 0;
        WORD type = 0;
        DWORD size = 0;
        const int made = DdmGetItemDefault(inst.get(), id, &type, &size, &value);
        if (made != 1) continue;  // no default: the item is not the driver's to check
        // The answer is what counts here. The value may own an allocated text, so it is released
        // at once, and the check below reads the item from the buffers instead.
        DdmFreeItemDefault(id, &value, type);
        SCOPED_TRACE(id);
        EXPECT_EQ(DdmValidateItem(inst.get(), id, b->s(), b->d(), kDdmModeCheck), 1);
        ++checked;
      }
    }
    // Items without a default are skipped above, so without this floor a loop that skipped
    // everything would still pass.
    EXPECT_GT(checked, 15);
    EXPECT_EQ(std::u16string(b->settings.devmode.dmPublic.dmDeviceName), u"Office Printer");
    EXPECT_EQ(ItemGetInt(b->s(), b->d(), 3, 3), 6152u);
    EXPECT_EQ(ItemGetInt(b->s(), b->d(), 4, 3), 220u);
    EXPECT_EQ(ItemGetInt(b->s(), b->d(), 257, 3), 27024u);
    EXPECT_EQ(ItemGetInt(b->s(), b->d(), 5393, 3), 3504u);
    EXPECT_EQ(ItemGetInt(b->s(), b->d(), 8, 2), 9u);      // A4
    // Paper sizes are in tenths of a millimetre: A4 is 210 by 297 mm, hence 2100 and 2970.
    EXPECT_EQ(ItemGetInt(b->s(), b->d(), 10, 2), 2100u);  // its width
    EXPECT_EQ(ItemGetInt(b->s(), b->d(), 9, 2), 2970u);   // and length
    // The first custom paper slot starts with the size of the default paper, so 5407 repeats item
    // 10 and 5417 repeats item 9.
    EXPECT_EQ(ItemGetInt(b->s(), b->d(), 5407, 3), 2100u);
    EXPECT_EQ(ItemGetInt(b->s(), b->d(), 5417, 3), 2970u);
  }
}

// Passing null for a record leaves it out of the build, and the record that is passed must come
// out the same as in a full build. The byte comparison also demands that two builds give identical
// bytes, so nothing that varies between runs, such as a heap address, may end up in a block.
TEST(DdmDefaultsTest, OnlyTheGivenRecordsAreFilled) {
  Opened inst(SamplePath("KRTM35.DDD"));
  ASSERT_NE(inst.get(), nullptr);
  auto full = std::make_unique<item_test::Buffers>();
  ASSERT_EQ(DdmBuildDefaults(inst.get(), full->s(), full->d(), u"P"), 1);

  auto deviceOnly = std::make_unique<item_test::Buffers>();
  // A pattern other than zero makes stray writes visible, even writes of zero.
  std::memset(&deviceOnly->settings, 0xAB, sizeof deviceOnly->settings);
  ASSERT_EQ(DdmBuildDefaults(inst.get(), nullptr, deviceOnly->d(), u"P"), 1);
  EXPECT_EQ(std::memcmp(&deviceOnly->device, &full->device, sizeof full->device), 0);
  for (std::size_t i = 0; i < sizeof deviceOnly->settings; ++i)
    ASSERT_EQ(reinterpret_cast<BYTE*>(&deviceOnly->settings)[i], 0xAB) << i;

  auto settingsOnly = std::make_unique<item_test::Buffers>();
  std::memset(&settingsOnly->device, 0xCD, sizeof settingsOnly->device);
  ASSERT_EQ(DdmBuildDefaults(inst.get(), settingsOnly->s(), nullptr, u"P"), 1);
  EXPECT_EQ(std::memcmp(&settingsOnly->settings, &full->settings, sizeof full->settings), 0);
  for (std::size_t i = 0; i < sizeof settingsOnly->device; ++i)
    ASSERT_EQ(settingsOnly->device.bytes[i], 0xCD) << i;
}

TEST(DdmDefaultsTest, DeviceNameOfTheDefaults) {
  Opened inst(SamplePath("KRTM35.DDD"));
  ASSERT_NE(inst.get(), nullptr);
  // The case table keeps a bare pointer into this string, so it has to outlive the loop.
  const std::u16string forty(40, u'x');
  struct Case {
    const WCHAR* name;
    // The public name field holds 32 characters including the terminator, so a name of 40 is cut
    // to 31.
    std::u16string expected;
  } cases[] = {{u"DummyName", u"DummyName"}, {forty.c_str(), std::u16string(31, u'x')}};
  for (const Case& c : cases) {
    auto b = std::make_unique<item_test::Buffers>();
    ASSERT_EQ(DdmBuildDefaults(inst.get(), b->s(), nullptr, c.name), 1);
    EXPECT_EQ(std::u16string(b->settings.devmode.dmPublic.dmDeviceName), c.expected);
  }
  // Without a name the device name cannot be made: its range stops there.
  auto b = std::make_unique<item_test::Buffers>();
  WORD firstFailed = 0;
  EXPECT_EQ(DdmBuildDefaults(inst.get(), b->s(), nullptr, nullptr, &firstFailed), 0);
  // Item 1 comes first in its range's build order, so its failure leaves items 2 to 25 unfilled;
  // item 4 then reads 0 instead of its usual 220.
  EXPECT_EQ(firstFailed, 1);
  EXPECT_EQ(ItemGetInt(b->s(), nullptr, 4, 3), 0u);        // rest of the public range: zero
  EXPECT_EQ(ItemGetInt(b->s(), nullptr, 257, 3), 27024u);  // later ranges still filled
}

TEST(DdmDefaultsTest, ItemDefaultsAndTheirRelease) {
  Opened inst(SamplePath("KRTM35.DDD"));
  ASSERT_NE(inst.get(), nullptr);
  const LONG live = PsMemLiveCount();
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  // The call has no parameter for a name, and the routine of item 1 cannot answer without one. The
  // answers differ by cause: 1 for a value made, -1 for none possible, 2 for a record the data
  // file lacks.
  EXPECT_EQ(DdmGetItemDefault(inst.get(), 1, &type, &size, &value), -1);   // no name
  EXPECT_EQ(DdmGetItemDefault(inst.get(), 20, &type, &size, &value), -1);  // no descriptor
  ASSERT_EQ(DdmGetItemDefault(inst.get(), 5396, &type, &size, &value), 1);
  EXPECT_EQ(type, 6);
  // The constant of 5396 has a capacity of 32 characters; with the terminator that is 33 times 2
  // bytes, or 66.
  EXPECT_EQ(size, 66u);
  const BYTE* text = nullptr;
  // For text the 64-bit slot holds a pointer, which is copied out bytewise rather than cast.
  std::memcpy(&text, &value, sizeof text);
  for (int i = 0; i < 66; ++i) EXPECT_EQ(text[i], 0);
  EXPECT_EQ(DdmFreeItemDefault(5396, &value, type), 1);
  ASSERT_EQ(DdmGetItemDefault(inst.get(), 259, &type, &size, &value), 1);
  EXPECT_EQ(DdmFreeItemDefault(259, &value, type), 1);
  ASSERT_EQ(DdmGetItemDefault(inst.get(), 8, &type, &size, &value), 1);
  EXPECT_EQ(DdmValueToInt(type, &value), 9);
  EXPECT_EQ(DdmFreeItemDefault(8, &value, type), 1);
  EXPECT_EQ(DdmGetItemDefault(inst.get(), 4101, &type, &size, &value), 2);  // none in the file
  EXPECT_EQ(DdmFreeItemDefault(20, &value, 2), 0);
  // Balanced because every successful get above was followed by a free with the same id and the
  // type it returned.
  EXPECT_EQ(PsMemLiveCount(), live);
}

TEST(DdmDefaultsTest, ChecksOfCopiesAndSize) {
  Opened inst(SamplePath("KRTM35.DDD"));
  ASSERT_NE(inst.get(), nullptr);
  const WORD maxCopies = CdddGetMaxCopies(inst.get());
  // The table below is built around this limit, with 999 as the last accepted number of copies and
  // 1000 as the first refused.
  ASSERT_EQ(maxCopies, 999);
  auto b = std::make_unique<item_test::Buffers>();
  ASSERT_EQ(DdmBuildDefaults(inst.get(), b->s(), b->d(), u"P"), 1);
  // Mode 2 is the strict check and mode 16 the lenient one. For copies the lenient check drops the
  // upper limit, so 5000 passes, but still refuses 0.
  struct Case {
    WORD item;
    WORD mode;
    int value;
    int valid;
  } cases[] = {
      {12, 2, 1, 1},     {12, 2, 999, 1}, {12, 2, 0, 0},   {12, 2, 1000, 0},
      {12, 16, 5000, 1}, {12, 16, 0, 0},  {4, 2, 220, 1},  {4, 2, 2884, 1},
      {4, 2, 221, 0},    {8, 2, 9, 1},    {8, 2, 4242, 0}, {7, 16, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << " mode " << c.mode << " = " << c.value);
    // Item 4 is written as type 3, the type of its constant, and the other items as type 2.
    // Success is 0 here, while the Ddm calls answer 1.
    ASSERT_EQ(ItemSetInt(b->s(), b->d(), c.item, c.item == 4 ? 3 : 2, c.value), 0);
    EXPECT_EQ(DdmValidateItem(inst.get(), c.item, b->s(), b->d(), c.mode), c.valid);
  }
}

TEST(DdmDefaultsTest, ResetPutsOneItemBack) {
  Opened inst(SamplePath("KRTM35.DDD"));
  ASSERT_NE(inst.get(), nullptr);
  auto b = std::make_unique<item_test::Buffers>();
  ASSERT_EQ(DdmBuildDefaults(inst.get(), b->s(), b->d(), u"P"), 1);
  // A full copy, so that the comparison after the reset also catches changes to neighbouring
  // items.
  auto before = std::make_unique<item_test::Buffers>(*b);
  ItemSetInt(b->s(), b->d(), 7, 2, 2);
  EXPECT_EQ(DdmResetItemToDefault(inst.get(), b->s(), 7, b->d()), 1);
  EXPECT_EQ(std::memcmp(&b->settings, &before->settings, sizeof b->settings), 0);
  ItemSetInt(b->s(), b->d(), 20, 2, 77);  // no descriptor: left alone
  // Having nothing to reset still counts as success, and the stored 77 must survive.
  EXPECT_EQ(DdmResetItemToDefault(inst.get(), b->s(), 20, b->d()), 1);
  EXPECT_EQ(ItemGetInt(b->s(), b->d(), 20, 2), 77u);
}

TEST(DdmDefaultsTest, SupportedFieldsFollowFieldSeven) {
  for (const auto& m : kSampleModels) {
    SCOPED_TRACE(m.file);
    Opened inst(SamplePath(m.file));
    ASSERT_NE(inst.get(), nullptr);
    DWORD mask = 0;
    ASSERT_EQ(DdmGetSupportedFields(inst.get(), &mask, kDdmFieldDefault), 1);
    const int field7 = CdddGetField7(inst.get());
    // The masks differ by 0x7800000, the four fields from 0x800000 to 0x4000000 that depend on
    // field 7. Both masks are those of system class 0x202, so this test needs a run without a
    // system version set by another test.
    EXPECT_EQ(mask, field7 > 0 ? 0x781FF13u : 0x1FF13u);
  }
}

// The public fields and the colour-management check follow the system the
// driver runs on.
TEST(DdmDefaultsTest, PublicFieldsAndColourChecksFollowTheSystem) {
  Opened inst(SamplePath("KRTC55F.DDD"));
  ASSERT_NE(inst.get(), nullptr);
  const bool field7 = CdddGetField7(inst.get()) > 0;
  auto b = std::make_unique<item_test::Buffers>();
  ASSERT_EQ(DdmBuildDefaults(inst.get(), b->s(), b->d(), u"Office"), 1);
  ItemSetInt(b->s(), b->d(), 23, 5, 99);  // an intent no system knows
  struct Case {
    DWORD major, minor, platformId;
    WORD osClass;
    int icmAnswer;
  };
  // The high byte of the class tells the platform and the low byte the older or newer system on
  // it; a platform outside both families gives class 0.
  const Case cases[] = {
      {4, 0, VER_PLATFORM_WIN32_WINDOWS, 0x101, 1}, {4, 10, VER_PLATFORM_WIN32_WINDOWS, 0x102, 0},
      {4, 0, VER_PLATFORM_WIN32_NT, 0x201, 1},      {10, 0, VER_PLATFORM_WIN32_NT, 0x202, 0},
      {3, 10, VER_PLATFORM_WIN32s, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.osClass);
    platform::set_system_version(platform::SystemVersion{c.major, c.minor, 1, c.platformId});
    EXPECT_EQ(DdmPlatformClass(), c.osClass);
    for (WORD use : {kDdmFieldDefault, kDdmFieldAccepted}) {
      // The two start values differ, so the masks can agree only if at least one call wrote its
      // result. For class 0 both calls must answer 0 and clear the mask.
      DWORD mask = 1, expected = 2;
      const int answer = DdmSupportedFieldsFor(c.osClass, field7, use, &expected);
      EXPECT_EQ(DdmGetSupportedFields(inst.get(), &mask, use), answer);
      EXPECT_EQ(mask, expected);
    }
    // The out-of-range intent passes on classes 0x101 and 0x201 and is refused on the others.
    EXPECT_EQ(DdmValidateItem(inst.get(), 23, b->s(), b->d(), kDdmModeLenient), c.icmAnswer);
  }
  // Removes the override, which would otherwise carry over into later tests. The loop uses EXPECT,
  // so a failed comparison still reaches this line.
  platform::set_system_version(std::nullopt);
}

// A resource file holding only string 12.
std::vector<char> ResourceWithString12(const std::u16string& text) {
  std::vector<char> bytes;
  // Appends the low n bytes of a number, lowest byte first: put(12, 4) adds 0C 00 00 00.
  const auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  bytes.insert(bytes.end(), {'K', 'R', 'E', 'S'});
  put(1, 2);
  put(0, 2);
  put(1, 4);
  put(6, 2);  // a string
  put(0, 2);
  put(12, 4);
  // Offset of the text: 12 bytes of file header plus this 16-byte entry, so the text begins at
  // byte 28.
  put(12 + 16, 4);
  // The length is in bytes and without a terminator: "Papier " has 7 characters and is stored as
  // 14.
  put(static_cast<std::uint32_t>(text.size() * 2), 4);
  for (char16_t c : text) put(c, 2);
  return bytes;
}

// The default names of the custom paper slots: the resource file's name for
// custom sizes and the slot counted from 1, at most 14 characters.
TEST(DdmDefaultsTest, CustomPaperNamesFollowTheResourceFile) {
  Opened inst(SamplePath("KRTM35.DDD"));
  ASSERT_NE(inst.get(), nullptr);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ddm_names_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  struct Case {
    const char* what;
    const char16_t* resource;  // null: no resource file
    const char16_t* slot0;
    const char16_t* slot9;
  };
  // "Custom Paper " has 13 characters, so slot 0 just fits with its "1", while "10" would make 15
  // and loses its last digit. Both slots then carry the same name. The long name fills all 14
  // characters and leaves no room for a number.
  const Case cases[] = {
      {"no resource file", nullptr, u"Custom Size1", u"Custom Size10"},
      {"a short name", u"Papier ", u"Papier 1", u"Papier 10"},
      {"a name that fills the slot", u"Custom Paper ", u"Custom Paper 1", u"Custom Paper 1"},
      {"a long name", u"Benutzerdefiniertes Format", u"Benutzerdefini", u"Benutzerdefini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the file of the previous case; removing a file that does not exist is not an error.
    std::filesystem::remove(folder / "Ivrel.krs");
    if (c.resource != nullptr) {
      const std::vector<char> bytes = ResourceWithString12(c.resource);
      // The stream is a temporary, closed at the end of this statement, so the file is complete
      // before the build looks for it.
      std::ofstream(folder / "Ivrel.krs", std::ios::binary)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Sets the path whose folder holds the resource file. No library of that name is created
    // there.
    LibInitModule(nullptr, (folder / "libemberlu.so").u16string().c_str());
    auto b = std::make_unique<item_test::Buffers>();
    ASSERT_EQ(DdmBuildDefaults(inst.get(), b->s(), b->d(), u"Office"), 1);
    // The names are already in the buffers, so the module can be reset before they are read.
    LibResetModule();
    for (const auto& [item, expected] : {std::pair{5427, c.slot0}, std::pair{5436, c.slot9}}) {
      SCOPED_TRACE(item);
      ULONGLONG slot = 0;
      WORD type = 0;
      DWORD size = 0;
      ASSERT_EQ(ItemGetValue(static_cast<WORD>(item), b->s(), b->d(), &type, &size, &slot),
                kItemOk);
      const WCHAR* text = nullptr;
      std::memcpy(&text, &slot, sizeof text);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), expected);
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(DdmDefaultsTest, ErrorListStartsFree) {
  DefaultErrorList* list = DdmAllocDefaultErrorList();
  ASSERT_NE(list, nullptr);
  // Zero can stand for a free entry because no item with a descriptor has id 0.
  for (WORD id : list->items) EXPECT_EQ(id, 0);
  DdmFreeDefaultErrorList(list);
  DdmFreeDefaultErrorList(nullptr);
}

}  // namespace

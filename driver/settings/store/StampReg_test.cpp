/*
 * Runs the stamp store against a test printer, the registry and the built resource file. The
 * fixture gives the printer an id and opens its driver data, since the store's key path depends on
 * both; the last test leaves the id out to show the failures. Each test starts with no per-user
 * store, so its first call that opens the store also seeds it. Results are written as plain
 * numbers, such as 1 for kStampOk and 99 for kStampMissing.
 */
#include "driver/settings/store/StampReg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/registry/registry_api.h"

namespace {

using settings_test::TestPrinter;

// A printer with a printer id, its driver data open and the built resource
// file loaded as the module's.
class StampRegTest : public testing::Test {
 protected:
  void SetUp() override {
    const BYTE id[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    // Has to come before any stamp call, because no key path can be made without an id.
    ASSERT_EQ(UsrRegWritePrnId(printer_.handle(), id), 1);
    // Goes into the same folder as the module path given to LibInitModule below; the expected
    // names and texts come from it.
    std::filesystem::copy_file(KRT_IVREL, printer_.folder() + "/Ivrel.krs");
    LibResetModule();
    const std::u16string module = platform::utf8_to_utf16(printer_.folder() + "/libemberlu.so");
    LibInitModule(nullptr, module.c_str());
    data_ = CdddOpen(printer_.handle());
    ASSERT_NE(data_, nullptr);
  }
  void TearDown() override {
    CdddClose(data_);
    LibResetModule();
  }

  StampEntry Named(const std::u16string& name) {
    StampEntry e;
    StampRegLoadBuiltin(&e, &kStampDefault);
    // Wipes the whole field, as a shorter name copied over the default one would leave its tail in
    // the bytes that StampRegIsUnchanged compares.
    std::memset(e.name, 0, sizeof e.name);
    // Copies at most 32 characters, so the 33rd stays the terminator.
    name.copy(e.name, 32);
    return e;
  }

  TestPrinter printer_;
  DddInstance* data_ = nullptr;
};

TEST_F(StampRegTest, FirstUseCreatesTheSixBuiltins) {
  DWORD count = 0;
  // Counting opens the store and thereby creates it; the key opened below exists only after this
  // call.
  ASSERT_EQ(StampRegCount(printer_.handle(), &count, data_), 1);
  EXPECT_EQ(count, 6u);
  WCHAR others[260];
  ASSERT_TRUE(UsrRegMakeStampsKeyPath(printer_.handle(), others, 260, 1));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, others, 0, KEY_READ, &key), 0);
  BYTE version[16] = {};
  DWORD type = 0, size = sizeof version;
  ASSERT_EQ(RegQueryValueExW(key, u"Stamp Version", nullptr, &type, version, &size), 0);
  RegCloseKey(key);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::memcmp(version, u"0.01", 8), 0);

  StampEntry first;
  // With FALSE for builtinOnly this reads the value written by the seeding, so it checks the way
  // through the registry and not just the table.
  ASSERT_EQ(StampRegReadStamp(printer_.handle(), u"Received", &first, FALSE, data_), 1);
  EXPECT_EQ(std::u16string(first.text), u"RECEIVED");
  EXPECT_EQ(std::u16string(first.font.lfFaceName), u"Times New Roman");
  EXPECT_EQ(first.colour, 0x0033FFu);
  EXPECT_EQ(first.position, 0x0202);
  EXPECT_EQ(first.font.lfHeight, 200);
  EXPECT_EQ(first.font.lfCharSet, 128);
  EXPECT_EQ(first.font.lfQuality, 2);
  StampEntry fourth;
  ASSERT_EQ(StampRegReadStamp(printer_.handle(), u"Draft", &fourth, FALSE, data_), 1);
  EXPECT_EQ(fourth.font.lfEscapement, -450);
  EXPECT_EQ(fourth.font.lfOrientation, -450);
  EXPECT_EQ(fourth.font.lfWeight, 700);
  StampEntry fallback;
  // A null name gives the default stamp, which is not one of the six stored ones.
  ASSERT_EQ(StampRegReadStamp(printer_.handle(), nullptr, &fallback, FALSE, data_), 1);
  EXPECT_EQ(std::u16string(fallback.name), u"Stamp");
  EXPECT_EQ(std::u16string(fallback.font.lfFaceName), u"Arial");
  // The store is open, so an unknown name is a failed read and does not fall back to the default
  // stamp.
  EXPECT_EQ(StampRegReadStamp(printer_.handle(), u"Nobody", &fallback, FALSE, data_), 9);
  EXPECT_EQ(StampRegReadStamp(printer_.handle(), u"Urgent", nullptr, FALSE, data_), 99);
}

TEST_F(StampRegTest, NamesAndTheLimitOf32) {
  EXPECT_EQ(StampRegCheckName(printer_.handle(), u"Urgent", data_), 2);  // built-in stamp 3
  EXPECT_EQ(StampRegCheckName(printer_.handle(), u"Mine", data_), 1);
  EXPECT_EQ(StampRegCheckName(printer_.handle(), nullptr, data_), 1);
  EXPECT_EQ(StampRegExists(printer_.handle(), u"Urgent", data_), 3);
  EXPECT_EQ(StampRegExists(printer_.handle(), u"Mine", data_), 9);
  // These 26 and the six seeded stamps make 32, the limit.
  for (int i = 0; i < 26; ++i) {
    const StampEntry e = Named(u"User stamp " + platform::utf8_to_utf16(std::to_string(i)));
    ASSERT_EQ(StampRegAddStamp(printer_.handle(), &e, data_), 1) << i;
  }
  DWORD count = 0;
  ASSERT_EQ(StampRegCount(printer_.handle(), &count, data_), 1);
  EXPECT_EQ(count, 32u);
  EXPECT_EQ(StampRegExists(printer_.handle(), u"User stamp 3", data_), 1);
  // In a full store a new name gives 4, but a stored name still gives 2, because the name is
  // looked up before the count.
  EXPECT_EQ(StampRegCheckName(printer_.handle(), u"One more", data_), 4);
  EXPECT_EQ(StampRegCheckName(printer_.handle(), u"User stamp 3", data_), 2);
  StampEntry extra = Named(u"One more");
  EXPECT_EQ(StampRegAddStamp(printer_.handle(), &extra, data_), 4);
  // Writing under a stored name replaces the value, so it succeeds at the limit and the count
  // stays 32.
  StampEntry replaced = Named(u"User stamp 3");
  replaced.colour = 0x123456;
  EXPECT_EQ(StampRegAddStamp(printer_.handle(), &replaced, data_), 1);
  StampEntry read;
  ASSERT_EQ(StampRegReadStamp(printer_.handle(), u"User stamp 3", &read, FALSE, data_), 1);
  EXPECT_EQ(read.colour, 0x123456u);
  ASSERT_EQ(StampRegCount(printer_.handle(), &count, data_), 1);
  EXPECT_EQ(count, 32u);
  EXPECT_EQ(StampRegAddStamp(printer_.handle(), nullptr, data_), 99);
}

TEST_F(StampRegTest, UnchangedIgnoresTheFontQualityOnly) {
  const StampEntry stored = Named(u"Compare");
  ASSERT_EQ(StampRegAddStamp(printer_.handle(), &stored, data_), 1);
  // Each case changes one field of the stored entry. A changed name gives 6 and not 7, because the
  // lookup goes by name and nothing is stored as "Xompare".
  struct Case {
    const char* what;
    void (*change)(StampEntry& e);
    int answer;
  } cases[] = {
      {"same", [](StampEntry&) {}, 1},
      {"quality", [](StampEntry& e) { e.font.lfQuality = 5; }, 1},
      {"text", [](StampEntry& e) { e.text[0] = u'x'; }, 7},
      {"colour", [](StampEntry& e) { e.colour = 1; }, 7},
      {"pitch", [](StampEntry& e) { e.font.lfPitchAndFamily = 1; }, 7},
      {"face", [](StampEntry& e) { e.font.lfFaceName[0] = u'B'; }, 7},
      {"another name", [](StampEntry& e) { e.name[0] = u'X'; }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that changes do not add up.
    StampEntry e = stored;
    c.change(e);
    EXPECT_EQ(StampRegIsUnchanged(printer_.handle(), &e, data_), c.answer);
  }
}

TEST_F(StampRegTest, ListingsGiveTheSizeTheyNeed) {
  // Ten bytes are the five characters of `small`, well below the 92 needed, so the call only
  // reports the size.
  DWORD size = 10;
  WCHAR small[5];
  EXPECT_EQ(StampRegListNames(printer_.handle(), small, nullptr, &size, data_), 12);
  // The length is given because the text contains terminators: 39 letters, six terminators and the
  // empty text at the end.
  const std::u16string expected =
      std::u16string(u"Received\0Confidential\0Urgent\0Draft\0Copy\0Void\0\0", 46);
  EXPECT_EQ(size, expected.size() * 2);
  std::vector<WCHAR> buffer(size / 2);
  DWORD count = 0;
  ASSERT_EQ(StampRegListNames(printer_.handle(), buffer.data(), &count, &size, data_), 1);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(std::u16string(buffer.data(), buffer.size()), expected);
  EXPECT_EQ(StampRegListNames(printer_.handle(), buffer.data(), &count, nullptr, data_), 99);
  // The built-in list alone.
  DWORD builtinSize = 0;
  // Without buffer and count this is a plain size query and answers 1, while the too small buffer
  // below answers 12.
  ASSERT_EQ(StampRegListBuiltinNames(nullptr, nullptr, &builtinSize), 1);
  EXPECT_EQ(builtinSize, expected.size() * 2);
  DWORD tooSmall = 4;
  EXPECT_EQ(StampRegListBuiltinNames(buffer.data(), &count, &tooSmall), 12);
  EXPECT_EQ(tooSmall, builtinSize);
}

TEST_F(StampRegTest, TheMachineWideKeySeedsTheStore) {
  // The machine-wide key has to be complete before the first stamp call, since seeding happens
  // only while the user has no store.
  HKEY machine = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            u"SOFTWARE\\Tessik Calvoro\\ZN KRT Printer Driver\\KRT-M35\\Stamps", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine, nullptr),
            0);
  const StampEntry company = Named(u"Company");
  ASSERT_EQ(RegSetValueExW(machine, company.name, 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(&company), sizeof company),
            0);
  // A text value next to the stamp is copied along but must not be counted. The built-in stamps
  // are not added either, which leaves one.
  ASSERT_EQ(RegSetValueExW(machine, u"Note", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4),
            0);
  RegCloseKey(machine);
  DWORD count = 0;
  ASSERT_EQ(StampRegCount(printer_.handle(), &count, data_), 1);
  EXPECT_EQ(count, 1u);  // values of other types are not stamps
  EXPECT_EQ(StampRegExists(printer_.handle(), u"Company", data_), 1);
}

TEST(StampRegNoId, WithoutAPrinterIdThereIsNoStore) {
  TestPrinter printer;
  DddInstance* data = CdddOpen(printer.handle());
  DWORD count = 0;
  HKEY key = nullptr;
  // Opening and counting pass on 99 for the missing path, whereas StampRegExists turns a failed
  // opening into 8. StampRegReadStamp gives 8 too, as the name has no built-in definition to fall
  // back on.
  EXPECT_EQ(StampRegOpenKey(&key, printer.handle(), data), 99);
  EXPECT_EQ(StampRegCount(printer.handle(), &count, data), 99);
  EXPECT_EQ(StampRegExists(printer.handle(), u"Mine", data), 8);
  StampEntry e;
  EXPECT_EQ(StampRegReadStamp(printer.handle(), u"Mine", &e, FALSE, data), 8);
  CdddClose(data);
}

}  // namespace

/*
 * Runs the devmode conversion, the stored devmode lookup, the header check and the registry check
 * against a printer installed under a test root. SetUp builds the sample model's defaults once,
 * stores a landscape copy as the printer's devmode and then drops administrator rights. Tests
 * change single items of a copy with ItemSetInt and read the result back with ItemGetInt, so a
 * surviving landscape setting tells converted data from fresh defaults.
 */
#include "driver/settings/printer/DmLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler_api.h"
#include "platform/system/system.h"

namespace {

constexpr char16_t kPrinter[] = u"Office KRT-M35";
// The whole path has to match the key named in the sample driver data; otherwise the registry test
// would create and inspect a key that the code under test does not use.
constexpr char16_t kDriverKey[] = u"SOFTWARE\\Tessik Calvoro\\ZN KRT Printer Driver\\KRT-M35";

// A printer of the monochrome sample model under a test root.
class DmLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Rights are raised for the installation and dropped at the end, so test bodies start as an
    // ordinary user.
    platform::set_administrator(true);
    const std::string folder = cddd_test::SampleDriverFolder(root_.path());
    // The stored devmode: the model's defaults, in the version of the case.
    DddInstance* inst = CdddOpenPath(platform::utf8_to_utf16(folder + "/KRTM35.DDD").c_str());
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(DdmBuildDefaults(inst, defaults_.get(), nullptr, kPrinter), 1);
    CdddClose(inst);
    Install(folder, kDriverDevmodeVersion);
    platform::set_administrator(false);
  }
  // Runs even when SetUp stops at a failed assertion, so the chosen rights do not carry over to
  // the next test.
  void TearDown() override { platform::set_administrator(std::nullopt); }

  // Needs administrator rights. Calling it again replaces the stored devmode, which is how a test
  // picks another version.
  void Install(const std::string& folder, WORD version) {
    DriverDevmode dm;
    // Only the leading devmode part of the larger settings buffer is taken.
    std::memcpy(&dm, defaults_.get(), sizeof dm);
    ItemSetInt(&dm, nullptr, 3, 3, version);
    ItemSetInt(&dm, nullptr, 7, 2, 2);  // landscape, to tell it from the defaults
    ASSERT_TRUE(
        cddd_test::InstallPrinter(kPrinter, folder, u"KRTM35.DDD",
                                  std::string(reinterpret_cast<const char*>(&dm), sizeof dm)));
  }

  platform::ScopedTestRoot root_;
  std::unique_ptr<SettingsBuffer> defaults_ = std::make_unique<SettingsBuffer>();
};

TEST_F(DmLibTest, ConvertSizesAndModes) {
  // This input is the plain defaults, not the landscape devmode stored with the printer.
  auto in = std::make_unique<DriverDevmode>();
  std::memcpy(in.get(), defaults_.get(), sizeof *in);
  auto out = std::make_unique<DriverDevmode>();
  struct Case {
    const char* what;
    DWORD mode;
    LONG size;
    BOOL answer;
    LONG sizeAfter;
    DWORD error;
  } cases[] = {
      {"convert into 100 bytes", CDM_CONVERT, 100, FALSE, 2884, ERROR_INSUFFICIENT_BUFFER},
      {"defaults into 2883 bytes", CDM_DRIVER_DEFAULT, 2883, FALSE, 2884,
       ERROR_INSUFFICIENT_BUFFER},
      {"the older conversion is refused", CDM_CONVERT351, 4000, FALSE, 4000, 0},
      {"convert", CDM_CONVERT, 4000, TRUE, 2884, 0},
      {"defaults", CDM_DRIVER_DEFAULT, 2884, TRUE, 2884, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what an earlier case left, so that an expected error can only come from this call.
    SetLastError(0);
    LONG size = c.size;
    const LONG live = PsMemLiveCount();
    EXPECT_EQ(DrvConvertDevMode(kPrinter, &in->dmPublic, &out->dmPublic, &size, c.mode), c.answer);
    EXPECT_EQ(size, c.sizeAfter);
    // The last error is compared only where a case expects one; for the other cases its value is
    // left open.
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(PsMemLiveCount(), live);
  }
  EXPECT_EQ(DmLibConvertDevMode(kPrinter, &in->dmPublic, &out->dmPublic, nullptr, CDM_CONVERT),
            kDmConvertFailed);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Large enough on purpose: the next two failures must come from the unknown printer and the
  // missing input, not from the size.
  LONG size = 2884;
  EXPECT_EQ(
      DmLibConvertDevMode(u"No Such Printer", &in->dmPublic, &out->dmPublic, &size, CDM_CONVERT),
      kDmConvertFailed);
  EXPECT_EQ(DmLibConvertDevMode(kPrinter, nullptr, &out->dmPublic, &size, CDM_CONVERT),
            kDmConvertFailed);
}

TEST_F(DmLibTest, ConvertResultsByVersion) {
  struct Case {
    WORD version;
    // 6152 is the current version and is copied, the older 6151 is brought up step by step, and
    // the newer 6153 gives way to the defaults.
    int result;
  } cases[] = {{6152, kDmConvertCopied}, {6151, kDmConvertStepped}, {6153, kDmConvertDefaults}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    auto in = std::make_unique<DriverDevmode>();
    std::memcpy(in.get(), defaults_.get(), sizeof *in);
    ItemSetInt(in.get(), nullptr, 3, 3, c.version);
    ItemSetInt(in.get(), nullptr, 7, 2, 2);
    auto out = std::make_unique<DriverDevmode>();
    LONG size = 2884;
    EXPECT_EQ(DmLibConvertDevMode(kPrinter, &in->dmPublic, &out->dmPublic, &size, CDM_CONVERT),
              c.result);
    EXPECT_EQ(ItemGetInt(out.get(), nullptr, 3, 3),
              c.result == kDmConvertCopied ? c.version : 6152u);
    // The input was set to 2, so a 1 shows that its settings were dropped in favour of the
    // defaults.
    EXPECT_EQ(ItemGetInt(out.get(), nullptr, 7, 2), c.result == kDmConvertDefaults ? 1u : 2u);
  }
  auto out = std::make_unique<DriverDevmode>();
  LONG size = 2884;
  // This mode reads no input devmode, so null is accepted here, although CDM_CONVERT fails on it.
  EXPECT_EQ(DmLibConvertDevMode(kPrinter, nullptr, &out->dmPublic, &size, CDM_DRIVER_DEFAULT),
            kDmConvertDefaults);
  EXPECT_EQ(std::u16string(out->dmPublic.dmDeviceName), kPrinter);
}

TEST_F(DmLibTest, PrinterDevmodeIsCopiedOrConverted) {
  for (WORD version : {6152, 6151}) {
    SCOPED_TRACE(version);
    platform::set_administrator(true);
    // Stores the devmode again in the version of this round: 6152 takes the plain copy, 6151 the
    // conversion.
    Install(root_.path() + "/drivers/x64/3", version);
    platform::set_administrator(false);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
    DddInstance* inst = CdddOpen(printer);
    ASSERT_NE(inst, nullptr);
    auto dm = std::make_unique<DriverDevmode>();
    DWORD size = sizeof *dm;
    int converted = 0;
    // Counted with the driver data already open, so only the returned record can change the
    // number.
    const LONG live = PsMemLiveCount();
    PRINTER_INFO_2W* info = MakeEnvGetPrinterDevmode(printer, inst, dm.get(), &size, &converted);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(converted, 1);
    // The record must point at the caller's devmode, no longer at the one inside its own buffer.
    EXPECT_EQ(info->pDevMode, &dm->dmPublic);
    EXPECT_EQ(std::u16string(info->pPrinterName), kPrinter);
    EXPECT_EQ(ItemGetInt(dm.get(), nullptr, 3, 3), 6152u);
    EXPECT_EQ(ItemGetInt(dm.get(), nullptr, 7, 2), 2u);  // the stored setting survives
    // Frees the record only; the devmode belongs to dm.
    PSMEM_FREE(info);
    EXPECT_EQ(PsMemLiveCount(), live);
    // The flag left at 1 by a finished call must block another one.
    converted = 1;
    EXPECT_EQ(MakeEnvGetPrinterDevmode(printer, inst, dm.get(), &size, &converted), nullptr);
    converted = 0;
    // With the flag back at 0, the missing instance is the only reason for the null.
    EXPECT_EQ(MakeEnvGetPrinterDevmode(printer, nullptr, dm.get(), &size, &converted), nullptr);
    CdddClose(inst);
    ClosePrinter(printer);
  }
}

TEST_F(DmLibTest, DevmodeHeaderCheck) {
  struct Case {
    WORD item;
    LONG_PTR value;
    int answer;
  } cases[] = {{0, 0, 1},    {2, 0x400, 0},   {4, 2884, 1}, {4, 221, 0},
               {5, 2663, 0}, {257, 26976, 0}, {3, 6151, 1}};  // item 3 is not checked
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    auto dm = std::make_unique<DriverDevmode>();
    std::memcpy(dm.get(), defaults_.get(), sizeof *dm);
    if (c.item != 0) ItemSetInt(dm.get(), nullptr, c.item, 3, c.value);
    EXPECT_EQ(MakeEnvCheckDevmodeHeader(dm.get()), c.answer);
  }
  EXPECT_EQ(MakeEnvCheckDevmodeHeader(nullptr), 0);
}

// Opens for reading and never creates, so asking does not change what the test looks at.
bool KeyExists(const char16_t* key) {
  HKEY k = nullptr;
  const bool found = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) == ERROR_SUCCESS;
  if (k != nullptr) RegCloseKey(k);
  return found;
}

TEST_F(DmLibTest, RegistryWriteTestLeavesNothingBehind) {
  platform::set_administrator(false);
  EXPECT_EQ(DmLibCheckRegistryAccess(kPrinter), kDmNoRegistryAccess);
  // Looks at the vendor key, two levels above the driver's own, so a half-removed path would show
  // as well.
  EXPECT_FALSE(KeyExists(u"SOFTWARE\\Tessik Calvoro"));

  platform::set_administrator(true);
  EXPECT_EQ(DmLibCheckRegistryAccess(kPrinter), 1);
  EXPECT_FALSE(KeyExists(u"SOFTWARE\\Tessik Calvoro"));  // what it made is gone

  // A key that was there stays, without the test's value.
  HKEY made = nullptr;
  // Creates the full path beforehand, so the check finds no missing part and must delete no key.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                            &made, nullptr),
            ERROR_SUCCESS);
  // Closed before the check runs, so an open handle plays no part in whether the key is still
  // there.
  RegCloseKey(made);
  EXPECT_EQ(DmLibCheckRegistryAccess(kPrinter), 1);
  ASSERT_TRUE(KeyExists(kDriverKey));
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // The query has to fail: the key stays, but the WriteCheck value must be gone.
  EXPECT_NE(RegQueryValueExW(k, u"WriteCheck", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(k);
  // Administrator rights are still on, so the refusal comes from the unknown printer.
  EXPECT_EQ(DmLibCheckRegistryAccess(u"No Such Printer"), kDmNoRegistryAccess);
}

}  // namespace

// The UI library's entry points as the spooler and applications reach
// them: the library loaded from the printer's driver folder, its exports
// found by name.
#include "driver/emberlu/EmberluExports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/store/NonDev.h"
#include "driver/settings/store/UsrReg.h"
#include "platform/modules/module_loader.h"
#include "platform/ui/message_box.h"

namespace {

class EmberluTest : public printer_test::PrinterFixture {
 protected:
  void SetUp() override {
    InstallSample("KRTC55F.DDD", "KRTC55CM.DDD");
    for (const char* file : {KRT_EMBERLU, KRT_IVREL}) {
      const std::filesystem::path from(file);
      std::filesystem::copy_file(from, std::filesystem::path(folder_) / from.filename());
    }
    library_ = LoadLibraryA((folder_ + "/libemberlu.so").c_str());
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    if (library_ != nullptr) FreeLibrary(library_);
    PrinterFixture::TearDown();
  }
  template <typename Fn>
  Fn Find(const char* name) {
    auto fn = reinterpret_cast<Fn>(GetProcAddress(library_, name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }

  HMODULE library_ = nullptr;
};

TEST_F(EmberluTest, DocumentPropertiesWithoutASheet) {
  auto properties = Find<decltype(&DrvDocumentProperties)>("DrvDocumentProperties");
  ASSERT_NE(properties, nullptr);
  std::vector<unsigned char> out(kEmberluDevmodeSize, 0xEE);
  auto* devmode = reinterpret_cast<DEVMODEW*>(out.data());
  // A size query touches nothing.
  EXPECT_EQ(properties(nullptr, printer_, nullptr, devmode, nullptr, 0), kEmberluDevmodeSize);
  EXPECT_EQ(properties(nullptr, printer_, nullptr, nullptr, nullptr, DM_COPY), kEmberluDevmodeSize);
  EXPECT_EQ(out, std::vector<unsigned char>(kEmberluDevmodeSize, 0xEE));

  // The printer's own settings.
  ASSERT_EQ(properties(nullptr, printer_, nullptr, devmode, nullptr, DM_COPY), IDOK);
  const std::vector<unsigned char> own = out;
  EXPECT_NE(own, std::vector<unsigned char>(kEmberluDevmodeSize, 0xEE));

  // An input that fails the item-4 check gives the printer's own settings.
  std::vector<unsigned char> bad(kEmberluDevmodeSize, 0x5A);
  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_EQ(properties(nullptr, printer_, nullptr, devmode, reinterpret_cast<DEVMODEW*>(bad.data()),
                       DM_COPY),
            IDOK);
  EXPECT_EQ(out, own);
  // A mode asking for neither copy nor update fails.
  EXPECT_EQ(properties(nullptr, printer_, nullptr, devmode, nullptr, DM_MODIFY), -1);

  auto advanced = Find<decltype(&DrvAdvancedDocumentProperties)>("DrvAdvancedDocumentProperties");
  ASSERT_NE(advanced, nullptr);
  EXPECT_EQ(advanced(nullptr, printer_, nullptr, nullptr, nullptr), kEmberluDevmodeSize);
}

TEST_F(EmberluTest, ColourProfileNeedsRoomForTheWholeName) {
  auto query = Find<decltype(&DrvQueryColorProfile)>("DrvQueryColorProfile");
  ASSERT_NE(query, nullptr);
  std::vector<unsigned char> devmode(kEmberluDevmodeSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  const std::u16string name = u"KRT-C55F sRGB.icm";
  const ULONG needed = static_cast<ULONG>((name.size() + 1) * sizeof(char16_t));
  char16_t buffer[64] = {};
  ULONG size = needed - 1;
  ULONG flags = 0;
  SetLastError(0);
  EXPECT_FALSE(query(printer_, dm, QCP_DEVICEPROFILE, buffer, &size, &flags));
  EXPECT_EQ(size, needed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buffer[0], 0);
  EXPECT_TRUE(query(printer_, dm, QCP_DEVICEPROFILE, buffer, &size, &flags));
  EXPECT_EQ(std::u16string(buffer), name);
  EXPECT_EQ(flags, QCP_PROFILEDISK);
  // Missing arguments or another query mode.
  EXPECT_FALSE(query(printer_, dm, 1, buffer, &size, &flags));
  EXPECT_FALSE(query(printer_, nullptr, QCP_DEVICEPROFILE, buffer, &size, &flags));
  EXPECT_FALSE(query(nullptr, dm, QCP_DEVICEPROFILE, buffer, &size, &flags));
}

TEST_F(EmberluTest, APrintCheckOfABadDevmodeFillsTheErrorTextAsFarAsItFits) {
  auto check = Find<decltype(&DevQueryPrintEx)>("DevQueryPrintEx");
  ASSERT_NE(check, nullptr);
  const std::u16string text = u"Invalid DEVMODE structure.";
  std::vector<unsigned char> bad(kEmberluDevmodeSize, 0x5A);
  struct Case {
    DWORD capacity;
    std::u16string written;
  };
  for (const Case& c : {Case{10, text.substr(0, 9)}, Case{64, text}, Case{1, u""}}) {
    SCOPED_TRACE(c.capacity);
    std::vector<char16_t> error(c.capacity + 1, u'#');
    DEVQUERYPRINT_INFO info{};
    info.cbSize = sizeof info;
    info.hPrinter = printer_;
    info.pDevMode = reinterpret_cast<DEVMODEW*>(bad.data());
    info.pszErrorStr = error.data();
    info.cchErrorStr = c.capacity;
    EXPECT_FALSE(check(&info));
    EXPECT_EQ(std::u16string(error.data()), c.written);
    EXPECT_EQ(error[c.capacity], u'#');  // nothing past the buffer
    EXPECT_EQ(info.cchNeeded, text.size() + 1);
  }
  // No devmode: printable; no record: not.
  DEVQUERYPRINT_INFO none{};
  none.hPrinter = printer_;
  EXPECT_TRUE(check(&none));
  EXPECT_FALSE(check(nullptr));
}

TEST_F(EmberluTest, SheetExportsRefuseMissingHeaders) {
  auto document = Find<decltype(&DrvDocumentPropertySheets)>("DrvDocumentPropertySheets");
  auto device = Find<decltype(&DrvDevicePropertySheets)>("DrvDevicePropertySheets");
  ASSERT_NE(document, nullptr);
  ASSERT_NE(device, nullptr);
  PROPSHEETUI_INFO info{};
  EXPECT_EQ(document(&info, 0), -1);
  EXPECT_EQ(device(&info, 0), -1);
  EXPECT_EQ(device(nullptr, 0), -1);
  EXPECT_EQ(document(nullptr, 0), -1);
  // No sheet info: the devmode query without a sheet.
  DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer_, nullptr, nullptr, nullptr, 0, 0};
  EXPECT_EQ(document(nullptr, reinterpret_cast<LPARAM>(&header)), kEmberluDevmodeSize);
  EXPECT_EQ(header.cbOut, static_cast<DWORD>(kEmberluDevmodeSize));
}

TEST_F(EmberluTest, InstallationEventsStoreThePrinterData) {
  auto event = Find<decltype(&DrvPrinterEvent)>("DrvPrinterEvent");
  auto upgrade = Find<decltype(&DrvUpgradePrinter)>("DrvUpgradePrinter");
  ASSERT_NE(event, nullptr);
  ASSERT_NE(upgrade, nullptr);
  std::u16string name = printer_test::kPrinterName;
  std::vector<BYTE> block(sizeof(NonDeviceBlock));
  // Another event does nothing.
  EXPECT_TRUE(event(name.data(), 1, 0, 0));
  EXPECT_FALSE(NonDevReadBlock(printer_, nullptr, kNonDevModePrinterData, nullptr, block.data()));
  EXPECT_TRUE(event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_TRUE(NonDevReadBlock(printer_, nullptr, kNonDevModePrinterData, nullptr, block.data()));
  BYTE id[kUsrRegPrnIdSize] = {};
  EXPECT_EQ(UsrRegReadPrnId(printer_, id), 1);
  // A printer that cannot be opened still answers TRUE.
  std::u16string missing = u"No such printer";
  EXPECT_TRUE(event(missing.data(), PRINTER_EVENT_INITIALIZE, 0, 0));

  DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
  EXPECT_TRUE(upgrade(1, reinterpret_cast<BYTE*>(&info)));
  SetLastError(0);
  EXPECT_FALSE(upgrade(2, reinterpret_cast<BYTE*>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DRIVER_UPGRADE_INFO_1 other{missing.data(), nullptr};
  SetLastError(0);
  EXPECT_FALSE(upgrade(1, reinterpret_cast<BYTE*>(&other)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(upgrade(1, nullptr));
}

}  // namespace

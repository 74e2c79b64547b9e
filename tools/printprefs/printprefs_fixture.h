// The fixture of the printer settings command's tests: the command run on a
// test root of its own with scripted steps, and what it leaves read back
// through the spooler and the driver's own stores.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/printer/DmLib.h"
#include "driver/settings/store/NonDev.h"
#include "driver/settings/store/Regdat.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"

namespace printprefs_test {

inline constexpr WORD kItemFromPreferences = 439;

// The Print to File dialog's fields (the folder and the file name items of
// the device block) and the messages that tell a character they refuse.
inline constexpr WORD kItemPrintFolder = 4635;
inline constexpr WORD kItemPrintFileName = 5396;
inline constexpr char kToldFileName[] =
    "The file name takes at most 32 characters and must not hold any of \\ / : * ? \" < > |.";
inline constexpr char kToldFolder[] =
    "Save Folder takes 0 to 128 single-byte characters (128 single-byte or 64 double-byte "
    "characters at most).";

class PrintPrefs : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_administrator(true); }
  void TearDown() override { platform::set_administrator(std::nullopt); }

  // The argument that installs the sample printers from the test driver
  // folders, whose models have the items the sample models do not offer.
  static std::string InstallWithExtraItems() {
    return std::string("--drivers '") + KRT_PRINTPREFS_TEST_DRIVERS + "' --install";
  }
  // Runs the command on the test's root with the steps of `script` (none
  // when empty); its exit code, its output in `said`.
  int Run(const std::string& arguments, const std::string& script = {}) {
    const std::string root = Root();
    std::string command = std::string(KRT_PRINTPREFS) + " --root '" + root + "'";
    if (!script.empty()) {
      const std::string file = root + "/steps.txt";
      std::ofstream(file) << script;
      command += " --script '" + file + "'";
    }
    const std::string out = root + "/said.txt";
    command += " " + arguments + " > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    said_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs a display test script over the command and the test's root, the
  // screenshots kept in the folder KRT_KEEP_SCREENSHOTS names; true when it
  // ended with 0, what it said in `said_`. With `extraItems` the printers
  // are installed from the test driver folders, whose models have the items
  // the sample models do not offer.
  bool RunDisplayScript(const char* script, bool extraItems = false) {
    const char* keep = std::getenv("KRT_KEEP_SCREENSHOTS");
    const std::string out = root_.path() + "/display.txt";
    const std::string drivers =
        extraItems ? std::string("KRT_PRINTPREFS_DRIVERS='") + KRT_PRINTPREFS_TEST_DRIVERS + "' "
                   : std::string();
    const std::string command = drivers + "sh '" + script + "' '" + KRT_PRINTPREFS + "' '" +
                                root_.path() + "'" +
                                (keep != nullptr ? std::string(" '") + keep + "'" : std::string()) +
                                " > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    said_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Steps for the sheet of that caption: OK or Cancel.
  static std::string Accept(const std::string& caption) {
    return "dialog \"" + caption + "\"\n  enter\nend\n";
  }
  static std::string Cancel(const std::string& caption) {
    return "dialog \"" + caption + "\"\n  escape\nend\n";
  }

  // The printer's stored devmode (empty when it has none).
  static std::vector<BYTE> Devmode(const char16_t* name) {
    HANDLE printer = Open(name);
    std::vector<BYTE> devmode;
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed);
    if (needed != 0 && GetPrinterW(printer, 2, bytes.data(), needed, &needed)) {
      const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(bytes.data())->pDevMode;
      if (dm != nullptr) {
        const auto* first = reinterpret_cast<const BYTE*>(dm);
        devmode.assign(first, first + dm->dmSize + dm->dmDriverExtra);
      }
    }
    ClosePrinter(printer);
    return devmode;
  }
  static HANDLE Open(const char16_t* name) {
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name, &printer, &all));
    return printer;
  }
  // The driver's own check of a devmode.
  static bool Valid(std::vector<BYTE> devmode) {
    if (devmode.size() != kDriverDevmodeSize) return false;
    return MakeEnvCheckDevmodeHeader(devmode.data()) != 0;
  }
  static LONGLONG ItemOf(const std::vector<BYTE>& devmode, WORD item) {
    std::vector<BYTE> settings(kSettingsBufferSize);
    std::memcpy(settings.data(), devmode.data(), std::min(devmode.size(), settings.size()));
    ULONGLONG value = 0;
    WORD type = 0;
    DWORD size = 0;
    if (ItemGetValue(item, settings.data(), nullptr, &type, &size, &value) != kItemOk) return -999;
    if (type == kItemTypeI16) return static_cast<std::int16_t>(value);  // a signed level
    return static_cast<LONGLONG>(value);
  }
  // A device setting of the printer's stored device block (-999 when it
  // cannot be read).
  static LONGLONG DeviceItemOf(const char16_t* name, WORD item) {
    LONGLONG number = -999;
    ReadDeviceItem(name, item,
                   [&number](WORD, ULONGLONG value) { number = static_cast<LONGLONG>(value); });
    return number;
  }
  // A text device setting of that block ("?" when it cannot be read).
  static std::u16string DeviceTextOf(const char16_t* name, WORD item) {
    std::u16string text = u"?";
    ReadDeviceItem(name, item, [&text](WORD type, ULONGLONG value) {
      const WCHAR* held = nullptr;
      std::memcpy(&held, &value, sizeof held);
      if (type == kItemTypeText && held != nullptr) text = held;
    });
    return text;
  }
  // Reads the item from the printer's stored device block and hands its
  // type and value to `take` while the block is there; nothing when it
  // cannot be read.
  template <typename Take>
  static void ReadDeviceItem(const char16_t* name, WORD item, Take take) {
    HANDLE printer = Open(name);
    std::vector<BYTE> block(kDeviceSettingsBlockSize);
    void* buffer = block.data();
    DWORD size = static_cast<DWORD>(block.size());
    const bool read = RegdatReadChunked(printer, &size, kRegdatPrinterData, &buffer, TRUE) != 0;
    ClosePrinter(printer);
    std::vector<BYTE> settings(kSettingsBufferSize);
    ULONGLONG value = 0;
    WORD type = 0;
    DWORD valueSize = 0;
    if (read &&
        ItemGetValue(item, settings.data(), block.data(), &type, &valueSize, &value) == kItemOk)
      take(type, value);
  }
  static bool BlockStored(const char16_t* name, int mode) {
    HANDLE printer = Open(name);
    std::vector<BYTE> block(sizeof(NonDeviceBlock));
    const bool stored = NonDevReadBlock(printer, nullptr, mode, nullptr, block.data()) != 0;
    ClosePrinter(printer);
    return stored;
  }

  // How often the last run told `text`.
  std::size_t Told(const std::string& text) const {
    std::size_t count = 0;
    for (std::size_t at = said_.find(text); at != std::string::npos; at = said_.find(text, at + 1))
      ++count;
    return count;
  }

  // The root of the case running: a fresh one while `fresh_` holds one.
  std::string Root() const { return fresh_ != nullptr ? fresh_->path() : root_.path(); }

  platform::ScopedTestRoot root_;
  std::unique_ptr<platform::ScopedTestRoot> fresh_;
  std::string said_;
};

}  // namespace printprefs_test

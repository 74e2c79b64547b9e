// Test helper: a fresh system root with one installed printer of a sample
// model, its driver files copied into the driver folder, and a handle opened
// for administration (printer data can be written through it).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/items/Item.h"

#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"

namespace settings_test {

class TestPrinter {
 public:
  // Both sample models are copied into the driver folder; `model` names the
  // printer's data file.
  explicit TestPrinter(const char16_t* name = u"Office KRT-M35", const char* model = "KRTM35.DDD",
                       DWORD attributes = PRINTER_ATTRIBUTE_LOCAL)
      : name_(name) {
    platform::set_administrator(true);
    folder_ = root_.path() + "/drivers/x64/3";
    std::filesystem::create_directories(folder_);
    for (const char* file : {"KRTM35.DDD", "KRTM35CM.DDD", "KRTC55F.DDD", "KRTC55CM.DDD"})
      std::filesystem::copy_file(std::string(KRT_MODEL_DIR) + "/" + file, folder_ + "/" + file);
    Install(name, model, attributes);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(name_.c_str(), &handle_, &defaults));
  }
  ~TestPrinter() {
    if (handle_ != nullptr) ClosePrinter(handle_);
    platform::set_administrator(std::nullopt);
  }
  TestPrinter(const TestPrinter&) = delete;
  TestPrinter& operator=(const TestPrinter&) = delete;

  // Installs one more printer in the same root.
  void Install(const std::u16string& name, const char* model, DWORD attributes) const {
    platform::PrinterSetup s;
    s.name = name;
    s.driver_name = u"ZN KRT Driver";
    s.driver_folder = platform::utf8_to_utf16(folder_);
    s.driver_path = u"libfenmora.so";
    s.data_file = platform::utf8_to_utf16(model);
    s.config_file = u"libemberlu.so";
    s.port = u"KRT1:";
    s.attributes = attributes;
    ASSERT_EQ(platform::install_printer(s), ERROR_SUCCESS);
  }

  HANDLE handle() const { return handle_; }
  const std::u16string& name() const { return name_; }
  const std::string& folder() const { return folder_; }
  std::string root() const { return root_.path(); }

 private:
  platform::ScopedTestRoot root_;
  std::u16string name_;
  std::string folder_;
  HANDLE handle_ = nullptr;
};

// Writes a device-settings item of a block held in a vector; the code of the
// write (0 done).
inline WORD SetDeviceItem(std::vector<BYTE>& block, WORD id, WORD type, const char16_t* text) {
  const DWORD size = static_cast<DWORD>(std::char_traits<char16_t>::length(text) + 1) * 2;
  return ItemSetValue(id, nullptr, block.data(), type, size, &text);
}
inline WORD SetDeviceItem(std::vector<BYTE>& block, WORD id, WORD type, ULONGLONG value) {
  DWORD size = 0;
  if (!ItemGetTypeSize(id, type, &size)) return kItemFailed;
  return ItemSetValue(id, nullptr, block.data(), type, size, &value);
}

}  // namespace settings_test

// Test helpers: a printer of a sample model (or of a model compiled from
// source text) under a fresh system root, with its driver data open and
// default settings and device block built.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "driver/settings/base/Lib.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"

namespace printer_test {

inline constexpr char16_t kPrinterName[] = u"Office KRT";

class PrinterFixture : public ::testing::Test {
 protected:
  // Installs the printer over the given model file (copied with its common
  // file from `from`) and builds the defaults.
  void Install(const std::string& from, const char* modelFile, const char* commonFile) {
    platform::set_administrator(true);
    folder_ = root_.path() + "/drivers/x64/3";
    std::filesystem::create_directories(folder_);
    for (const char* file : {modelFile, commonFile})
      std::filesystem::copy_file(from + "/" + file, folder_ + "/" + file,
                                 std::filesystem::copy_options::overwrite_existing);
    instance_ = CdddOpenPath(platform::utf8_to_utf16(folder_ + "/" + modelFile).c_str());
    ASSERT_NE(instance_, nullptr);
    ASSERT_EQ(DdmBuildDefaults(instance_, &settings_->devmode, &device_->bytes, kPrinterName), 1);
    platform::PrinterSetup s;
    s.name = kPrinterName;
    s.driver_name = u"ZN KRT Driver";
    s.driver_folder = platform::utf8_to_utf16(folder_);
    s.driver_path = u"libfenmora.so";
    s.data_file = platform::utf8_to_utf16(modelFile);
    s.config_file = u"libemberlu.so";
    s.help_file = helpFile_;
    s.port = u"KRT1:";
    s.devmode.assign(reinterpret_cast<const char*>(&settings_->devmode), sizeof(DriverDevmode));
    ASSERT_EQ(platform::install_printer(s), ERROR_SUCCESS);
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(kPrinterName, &printer_, &access));
  }
  void InstallSample(const char* modelFile, const char* commonFile) {
    Install(KRT_MODEL_DIR, modelFile, commonFile);
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    if (instance_ != nullptr) CdddClose(instance_);
    platform::set_administrator(std::nullopt);
  }

  // Adds a spooler form of the size in thousandths of a millimetre.
  void AddForm(const char16_t* name, LONG cx, LONG cy) {
    FORM_INFO_1W add{FORM_USER, const_cast<LPWSTR>(name), {cx, cy}, {0, 0, cx, cy}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&add)));
  }

  void* s() { return settings_.get(); }
  void* d() { return device_.get(); }

  platform::ScopedTestRoot root_;
  std::string folder_;
  std::u16string helpFile_;  // the driver's help file, in the driver folder
  DddInstance* instance_ = nullptr;
  HANDLE printer_ = nullptr;
  std::unique_ptr<SettingsBuffer> settings_ = std::make_unique<SettingsBuffer>();
  std::unique_ptr<DeviceSettingsBlock> device_ = std::make_unique<DeviceSettingsBlock>();
};

#ifdef KRT_IVREL
// The resource file of the build, as the driver module's own, for the
// message texts.
class ResourceFile {
 public:
  ResourceFile() {
    LibResetModule();
    const std::string file(KRT_IVREL);
    const std::u16string path =
        platform::utf8_to_utf16(file.substr(0, file.rfind('/')) + "/libemberlu.so");
    LibInitModule(nullptr, path.c_str());
  }
  ~ResourceFile() { LibResetModule(); }
  ResourceFile(const ResourceFile&) = delete;
  ResourceFile& operator=(const ResourceFile&) = delete;
};
#endif

}  // namespace printer_test

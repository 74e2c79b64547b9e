// Test helper for the fax cover page: a test root with a printer of the fax
// model (its data files and stored cover form in the driver folder), or of
// driver data compiled from source text, and a PDEV on it. The resource file
// of the build can be loaded as the module's, for the labels.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/common/testing/PdevTestSupport.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/store/testing/SettingsTestPrinter.h"
#include "platform/spooler/spooler.h"
#include "platform/text/code_page.h"
#include "tools/dddc/DddCompiler.h"

namespace fax_test {

inline constexpr const char* kFaxModelFiles[] = {"KRTF30.DDD", "KRTF30CM.DDD", "KRTF30CV.FRM"};

// A fax printer in its own root and a PDEV on it at `dpi` in both
// directions.
class FaxPrinter {
 public:
  explicit FaxPrinter(int dpi = 300) : t_(pdev_test::MakeEmptyPdev()) {
    for (const char* file : kFaxModelFiles)
      std::filesystem::copy_file(std::string(KRT_MODEL_DIR) + "/" + file,
                                 base_.folder() + "/" + file);
    Open(u"Fax KRT-F30", "KRTF30.DDD");
    t_->set(20, static_cast<ULONGLONG>(dpi));
    t_->set(21, static_cast<ULONGLONG>(dpi));
  }
  ~FaxPrinter() { Close(); }
  FaxPrinter(const FaxPrinter&) = delete;
  FaxPrinter& operator=(const FaxPrinter&) = delete;

  // Compiles driver data (the model's header lines and records, the common
  // file's records) into the driver folder and points the PDEV at a printer
  // of it.
  ::testing::AssertionResult UseCompiled(const std::string& model, const std::string& common) {
    const std::string name = "T" + std::to_string(++compiled_);
    const std::string head =
        "identification \"test\"\nversion \"Version:1.2.0\"\ndata-level 6000\n"
        "model-name \"Fax Test\"\n";
    const DddCompileResult r = DddCompile(head + "common-file \"" + name + "CM.DDD\"\n" + model,
                                          "model", head + common, "common");
    if (!r.ok) return ::testing::AssertionFailure() << r.error;
    Write(name + ".DDD", r.model);
    Write(name + "CM.DDD", r.common);
    Open(platform::utf8_to_utf16("Fax " + name), (name + ".DDD").c_str());
    return ::testing::AssertionSuccess();
  }

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(base_.folder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  RmPdev* pdev() { return &t_->pdev; }
  pdev_test::TestPdev& test() { return *t_; }
  const std::string& folder() const { return base_.folder(); }
  std::string root() const { return base_.root(); }
  const settings_test::TestPrinter& base() const { return base_; }

 private:
  void Open(const std::u16string& name, const char* model) {
    Close();
    base_.Install(name, model, PRINTER_ATTRIBUTE_LOCAL);
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &printer_, nullptr));
    t_->pdev.printer = printer_;
  }
  void Close() {
    if (printer_ != nullptr) ClosePrinter(printer_);
    printer_ = nullptr;
  }

  settings_test::TestPrinter base_;
  std::unique_ptr<pdev_test::TestPdev> t_;
  HANDLE printer_ = nullptr;
  int compiled_ = 0;
};

// The build's resource file as the module's while it lives; without it the
// labels are empty.
class Labels {
 public:
  Labels() {
    folder_ = std::filesystem::temp_directory_path() / ("fax_labels_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(KRT_IVREL, folder_ / "Ivrel.krs",
                               std::filesystem::copy_options::overwrite_existing);
    LibResetModule();
    LibInitModule(nullptr, (folder_ / "libfenmora.so").u16string().c_str());
  }
  ~Labels() {
    LibResetModule();
    std::filesystem::remove_all(folder_);
  }
  Labels(const Labels&) = delete;
  Labels& operator=(const Labels&) = delete;

 private:
  std::filesystem::path folder_;
};

}  // namespace fax_test

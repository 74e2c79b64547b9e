// Test helpers: the sample printer models compiled at build time, driver data
// files compiled from source text into a temporary folder, and instances
// opened over them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/settings/defaults/Cddd.h"
#include "platform/spooler/spooler_api.h"
#include "platform/text/wide_string.h"
#include "tools/dddc/DddCompiler.h"

namespace cddd_test {

// The two sample models: model file, model name.
struct SampleModel {
  const char* file;
  const char16_t* name;
};
inline constexpr SampleModel kSampleModels[] = {
    {"KRTM35.DDD", u"Tessik Calvoro KRT-M35"},
    {"KRTC55F.DDD", u"Tessik Calvoro KRT-C55F"},
};

inline std::u16string Wide(const std::string& s) { return platform::utf8_to_utf16(s); }

inline std::u16string SamplePath(const char* file) {
  return Wide(std::string(KRT_MODEL_DIR) + "/" + file);
}

// An instance over a sample model, closed at the end of the scope.
class Opened {
 public:
  explicit Opened(const std::u16string& path) : instance_(CdddOpenPath(path.c_str())) {}
  ~Opened() { CdddClose(instance_); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  DddInstance* get() const { return instance_; }

 private:
  DddInstance* instance_;
};

// A temporary folder that holds compiled files.
class Folder {
 public:
  Folder() {
    path_ = std::filesystem::temp_directory_path() /
            ("cddd_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    std::filesystem::create_directories(path_);
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::filesystem::path path() const { return path_; }
  std::u16string wide(const std::string& name) const { return Wide((path_ / name).string()); }

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // Compiles a model and its common file and writes them under the names.
  ::testing::AssertionResult Compile(const std::string& model, const std::string& modelName,
                                     const std::string& common, const std::string& commonName) {
    const DddCompileResult r = DddCompile(model, "model", common, "common");
    if (!r.ok) return ::testing::AssertionFailure() << r.error;
    Write(modelName, r.model);
    if (!commonName.empty()) Write(commonName, r.common);
    return ::testing::AssertionSuccess();
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path path_;
};

// The driver folder of a test root ("<root>/drivers/x64/3") with the
// monochrome sample model copied into it.
inline std::string SampleDriverFolder(const std::string& root) {
  const std::string folder = root + "/drivers/x64/3";
  std::filesystem::create_directories(folder);
  for (const char* file : {"KRTM35.DDD", "KRTM35CM.DDD"}) {
    std::filesystem::copy_file(std::string(KRT_MODEL_DIR) + "/" + file, folder + "/" + file,
                               std::filesystem::copy_options::skip_existing);
  }
  return folder;
}

// Installs (or reinstalls) a printer of the driver in `folder` whose driver
// data file is `dataFile`, with the stored devmode given.
inline ::testing::AssertionResult InstallPrinter(const char16_t* name, const std::string& folder,
                                                 const char16_t* dataFile,
                                                 const std::string& devmode = {}) {
  platform::PrinterSetup s;
  s.name = name;
  s.driver_name = u"ZN KRT Driver";
  s.driver_folder = Wide(folder);
  s.driver_path = u"libfenmora.so";
  s.data_file = dataFile;
  s.config_file = u"libemberlu.so";
  s.port = u"KRT1:";
  s.devmode = devmode;
  const DWORD e = platform::install_printer(s);
  if (e != ERROR_SUCCESS) return ::testing::AssertionFailure() << "install_printer: " << e;
  return ::testing::AssertionSuccess();
}

// Adds forms of 105 x 148 mm under the names given.
inline ::testing::AssertionResult AddForms(HANDLE printer,
                                           std::initializer_list<const char16_t*> names) {
  for (const char16_t* name : names) {
    FORM_INFO_1W form{};
    form.pName = const_cast<LPWSTR>(name);
    form.Size = {105000, 148000};
    form.ImageableArea = {0, 0, 105000, 148000};
    if (!AddFormW(printer, 1, reinterpret_cast<const BYTE*>(&form)))
      return ::testing::AssertionFailure() << "AddFormW failed";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace cddd_test

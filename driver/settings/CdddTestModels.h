// Test helpers: the sample printer models compiled at build time, driver data
// files compiled from source text into a temporary folder, and instances
// opened over them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/settings/Cddd.h"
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

}  // namespace cddd_test

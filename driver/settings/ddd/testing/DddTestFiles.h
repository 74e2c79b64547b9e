// Test helpers: driver data files compiled from source text in memory and
// held as a model and common pair.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/ddd/DFile.h"
#include "tools/dddc/DddCompiler.h"

// A minimal model header; tests append their records.
inline const char kDddTestHeader[] =
    "identification \"test\"\n"
    "version \"Version:1.2.0\"\n"
    "data-level 6000\n"
    "model-name \"Test Model\"\n";

class DddTestPair {
 public:
  DddTestPair() = default;
  DddTestPair(const DddTestPair&) = delete;
  DddTestPair& operator=(const DddTestPair&) = delete;
  ~DddTestPair() { Release(); }

  // Compiles and loads; an empty common source makes a single-file pair.
  ::testing::AssertionResult Compile(const std::string& model, const std::string& common = "") {
    const DddCompileResult r = DddCompile(model, "model", common, "common");
    if (!r.ok) return ::testing::AssertionFailure() << r.error;
    return Load(r.model, r.common);
  }

  ::testing::AssertionResult Load(const std::vector<std::uint8_t>& model,
                                  const std::vector<std::uint8_t>& common) {
    Release();
    modelBytes = model;
    commonBytes = common;
    if (DFileLoadBytes(model.data(), model.size(), &this->model, nullptr) != kDddOk) {
      return ::testing::AssertionFailure() << "model does not load";
    }
    this->model.role = kDddModelFile;
    if (DFileLoadBytes(common.data(), common.size(), &this->common, &this->model) != kDddOk) {
      return ::testing::AssertionFailure() << "common does not load";
    }
    this->common.role = kDddCommonFile;
    return ::testing::AssertionSuccess();
  }

  void Release() {
    DFileRelease(&common);
    DFileRelease(&model);
  }

  // Reads a record and hands it to the caller (freed with Free).
  template <typename T>
  T* Read(unsigned kind, WORD key, BOOL full = TRUE, WORD entry = 0, int* code = nullptr) {
    DddRecord* record = nullptr;
    const int c = DFileReadRecord(full, &model, &common, kind, key, entry, &record);
    if (code != nullptr) *code = c;
    return reinterpret_cast<T*>(record);
  }

  static void Free(void* record) {
    if (record != nullptr) {
      auto* r = static_cast<DddRecord*>(record);
      EXPECT_EQ(DFreeRecord(r, r->head.kind), 1);
    }
  }

  DddFile model{};
  DddFile common{};
  std::vector<std::uint8_t> modelBytes, commonBytes;
};

inline std::u16string Wide(const DddWideText& t) {
  return t.text != nullptr ? std::u16string(t.text) : std::u16string(u"<none>");
}

// Test helper: a PDEV whose settings buffer and device block hold the
// defaults of a sample printer model, as enabling leaves them before a
// caller's devmode is merged. The device block lies beside the PDEV, as the
// enabling's private heap would hold it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "driver/common/RmPdev.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/items/Item.h"
#include "platform/text/wide_string.h"

namespace pdev_test {

// The sample models (data/models), compiled at build time.
inline constexpr const char* kSampleModelFiles[] = {"KRTM35.DDD", "KRTC55F.DDD"};

struct TestPdev {
  RmPdev pdev{};
  DeviceSettingsBlock device{};

  TestPdev() {
    pdev.signature = kRmPdevSignature;
    pdev.trailingSignature = kRmPdevSignature;
    pdev.deviceBlock = &device;
  }
  TestPdev(const TestPdev&) = delete;
  TestPdev& operator=(const TestPdev&) = delete;

  void* s() { return &pdev.settings; }
  void* d() { return &device; }

  // Writes a numeric item with the width it presents; the item code (0 done).
  WORD set(WORD id, ULONGLONG value) {
    const SettingItemDef* row = ItemFindRow(id);
    if (row == nullptr) return kItemNoRange;
    const WORD type = row->presentedType != 0 ? row->presentedType : row->type;
    return ItemSetValue(id, s(), d(), type, ItemTypeValueSize(type), &value);
  }
  WORD setText(WORD id, const char16_t* text) {
    const DWORD size = static_cast<DWORD>(std::char_traits<char16_t>::length(text) + 1) * 2;
    return ItemSetValue(id, s(), d(), kItemTypeText, size, &text);
  }
  // Reads an item through the item engine, at the width it presents.
  ULONG_PTR engine(WORD id) {
    const SettingItemDef* row = ItemFindRow(id);
    if (row == nullptr) return 0;
    const WORD type = row->presentedType != 0 ? row->presentedType : row->type;
    return ItemGetInt(s(), d(), id, type);
  }
  void setDocumentName(const char16_t* name) {
    std::char_traits<char16_t>::copy(pdev.job.names.documentName, name,
                                     std::char_traits<char16_t>::length(name) + 1);
  }
};

// A4 in 1/18432 inch.
inline constexpr LONG kA4Width = 152390;
inline constexpr LONG kA4Height = 215521;

// Gives the PDEV the driver data of an opened instance (when there is one)
// and makes both page geometries the whole A4 sheet.
inline void AttachModelOnA4(RmPdev* p, const DddInstance* instance) {
  if (instance != nullptr) {
    p->modelFile = instance->model;
    p->commonFile = instance->common;
  }
  for (PageGeometry* g : {&p->documentGeometry, &p->outputGeometry}) {
    g->paperWidth = kA4Width;
    g->paperLength = kA4Height;
    g->imageableRight = kA4Width;
    g->imageableBottom = kA4Height;
  }
  p->sheetPaperWidth = kA4Width;
  p->sheetPaperLength = kA4Height;
}

// A zeroed PDEV over its own device block.
inline std::unique_ptr<TestPdev> MakeEmptyPdev() { return std::make_unique<TestPdev>(); }

// A PDEV with the defaults of a sample model file; null (with a test
// failure) when the model cannot be opened or its defaults not built.
inline std::unique_ptr<TestPdev> MakeSamplePdev(const char* modelFile,
                                                const char16_t* printerName = u"Office KRT") {
  auto t = std::make_unique<TestPdev>();
  const std::u16string path = platform::utf8_to_utf16(std::string(KRT_MODEL_DIR) + "/" + modelFile);
  DddInstance* instance = CdddOpenPath(path.c_str());
  if (instance == nullptr) {
    ADD_FAILURE() << "cannot open " << modelFile;
    return nullptr;
  }
  const int built = DdmBuildDefaults(instance, t->s(), t->d(), printerName);
  CdddClose(instance);
  if (built != 1) {
    ADD_FAILURE() << "no defaults for " << modelFile;
    return nullptr;
  }
  return t;
}

}  // namespace pdev_test

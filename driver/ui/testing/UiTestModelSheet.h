// Test support: a sheet over a printer of the monochrome sample model. The
// printer is installed under a fresh system root with the driver's help
// folder as its help file; the sheet param holds the model's default
// settings, the document names the printer and its driver data, and its
// control tables come from the page list the test gives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/testing/PrinterTestSupport.h"
#include "driver/settings/items/Item.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDocument.h"
#include "platform/text/wide_string.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/window.h"

namespace ui_test {

class ModelSheet : public printer_test::PrinterFixture {
 protected:
  void SetUp() override {
    helpFile_ = platform::utf8_to_utf16(KRT_HELP_NAME);
    InstallSample("KRTM35.DDD", "KRTM35CM.DDD");
    std::filesystem::copy(KRT_HELP_FOLDER, folder_ + "/" + KRT_HELP_NAME,
                          std::filesystem::copy_options::recursive);
  }
  void TearDown() override {
    for (UiSheetParam* param : params_) FreeParam(param);
    params_.clear();
    PrinterFixture::TearDown();
  }

  // A new sheet param over the defaults, its tables built from the list;
  // freed at the end of the test.
  UiSheetParam* MakeParam(std::initializer_list<UiPageDef> defs, DWORD editable = 1) {
    return MakeParam(std::vector<UiPageDef>(defs), editable);
  }
  UiSheetParam* MakeParam(const std::vector<UiPageDef>& defs, DWORD editable = 1) {
    UiDocument document{};
    document.printer = printer_;
    document.instance = instance_;
    document.editable = editable;
    document.currentSlot = -1;
    UiSetDat pair{settings_.get(), device_.get()};
    UiSheetParam* param = UiLParamCreate(nullptr, &document, &pair, nullptr);
    EXPECT_NE(param, nullptr);
    if (param == nullptr) return nullptr;
    params_.push_back(param);
    EXPECT_EQ(UiDataCreateTables(&param->document, defs.data(), static_cast<int>(defs.size())), 1);
    EXPECT_EQ(UiDataReadHelpFile(&param->document), 1);
    return param;
  }
  // What the sheet's teardown frees, then the param.
  static void FreeParam(UiSheetParam* param) {
    UiDataFreeTables(&param->document);
    UiDataFreeCtrlNodes(&param->document);
    for (WCHAR*& text : param->document.pending.text) {
      if (text != nullptr) PSMEM_FREE(text);
      text = nullptr;
    }
    UiLParamFree(param);
  }

  // A value of the working settings as a number.
  static LONGLONG Get(const UiSetDat& pair, WORD item) {
    ULONGLONG value = 0;
    WORD type = 0;
    DWORD size = 0;
    if (ItemGetValue(item, pair.settings, pair.device, &type, &size, &value) != kItemOk)
      return -999;
    return type == 2 ? static_cast<SHORT>(value) : static_cast<LONGLONG>(value);
  }
  static void Set(const UiSetDat& pair, WORD item, LONGLONG number) {
    ULONGLONG value = 0;
    WORD type = 0;
    DWORD size = 0;
    ASSERT_EQ(ItemGetValue(item, pair.settings, pair.device, &type, &size, &value), kItemOk);
    value = static_cast<ULONGLONG>(number);
    ASSERT_EQ(ItemSetValue(item, pair.settings, pair.device, type, size, &value), kItemOk);
  }

  printer_test::ResourceFile resources_;
  std::vector<UiSheetParam*> params_;
};

// A page window of a sheet: a headless dialog with the controls given whose
// DWLP_USER slot holds the param.
class ModelPage {
 public:
  ModelPage(UiSheetParam* param, std::initializer_list<platform::DialogItem> controls,
            DLGPROC proc = QuietProc) {
    page_ = create_dialog(nullptr, platform::testing::dialog(u"Page", controls), nullptr, proc, 0,
                          0, false);
    EXPECT_NE(page_, nullptr);
    SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(param));
  }
  ~ModelPage() {
    if (page_ != nullptr) DestroyWindow(page_);
  }
  ModelPage(const ModelPage&) = delete;
  ModelPage& operator=(const ModelPage&) = delete;
  HWND get() const { return page_; }
  static INT_PTR QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

 private:
  HWND page_ = nullptr;
};

}  // namespace ui_test

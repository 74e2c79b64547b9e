// Test support: a page window of a sheet. A headless dialog whose DWLP_USER
// slot holds a zeroed sheet parameter, as every page of an open sheet keeps
// it, with its working pair and its control-table slots.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/window.h"

namespace ui_test {

inline INT_PTR QuietPageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class TestSheetPage {
 public:
  // A page with the controls given; the sheet has no slot array until
  // SetSlots.
  explicit TestSheetPage(std::initializer_list<platform::DialogItem> controls = {}) {
    page_ = create_dialog(nullptr, platform::testing::dialog(u"Page", controls), nullptr,
                          QuietPageProc, 0, 0, false);
    EXPECT_NE(page_, nullptr);
    SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(&param_));
  }
  ~TestSheetPage() {
    UiCtrTblFreeSlots(param_.document.tables.slots);
    if (page_ != nullptr) DestroyWindow(page_);
  }
  TestSheetPage(const TestSheetPage&) = delete;
  TestSheetPage& operator=(const TestSheetPage&) = delete;

  // Takes over a slot array of UiCtrTblBuildSlots.
  void SetSlots(UiCtrlTable** slots) {
    UiCtrTblFreeSlots(param_.document.tables.slots);
    param_.document.tables.slots = slots;
  }
  void SetWorking(void* settings, void* device) { param_.working = {settings, device}; }

  HWND page() const { return page_; }
  UiSheetParam& param() { return param_; }
  UiDocument& document() { return param_.document; }

 private:
  UiSheetParam param_{};
  HWND page_ = nullptr;
};

}  // namespace ui_test

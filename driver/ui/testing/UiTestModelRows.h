// Test support: one page of a sample-model sheet whose control table is its
// slot 0, over a headless dialog of the page's controls. Messages go to a
// row's type handler; a change the handler asks the page to show is shown
// as the message layer shows it, by a refresh round that names the row
// that made it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDocument.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

namespace ui_test {

class ModelRows : public ModelSheet {
 protected:
  // Makes the page of `table` with `controls`, its rows holding the
  // model's default values and their states checked.
  void OpenPage(const UiCtrlTable* table, std::initializer_list<platform::DialogItem> controls) {
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    table_ = table;
    param_ = MakeParam({{0, table, nullptr}});
    ASSERT_NE(param_, nullptr);
    param_->document.currentSlot = 0;
    page_ = std::make_unique<ModelPage>(param_, controls);
    UiCtxInit(&context_, page(), nullptr, 0, 0);
    ASSERT_EQ(UiDataAcquireRows(page(), &context_, param_, table->rows, table->rowCount), 1);
    Reload();
    ASSERT_EQ(UiDataCheckRows(&context_, table->rows, table->rowCount, kUiCheckEveryValue), 1);
  }
  void ClosePage() {
    if (table_ != nullptr && page_ != nullptr) {
      UiDataReleaseRows(page(), param_, table_->rows, table_->rowCount);
    }
    UiCtxClear(&context_);
    page_.reset();
    platform::UserAgent::instance().reset();
  }
  // Loads the rows' values afresh from the working settings.
  void Reload() {
    ASSERT_EQ(UiDataLoadRowValues(&context_, table_->rows, table_->rowCount), 1);
    ASSERT_EQ(UiDataSyncSelections(&context_, table_->rows, table_->rowCount), 1);
  }
  // A page notification to every row.
  void NotifyAll(UINT code) {
    for (WORD i = 0; i < table_->rowCount; ++i) {
      Send(table_->rows[i], WM_NOTIFY, 0, Notify(code));
    }
  }
  LPARAM Notify(UINT code) {
    header_ = NMHDR{};
    header_.code = code;
    return reinterpret_cast<LPARAM>(&header_);
  }
  LONG_PTR Send(const UiCtrlRow& row, UINT message, WPARAM wParam, LPARAM lParam) {
    const UiCtrlHandler handler = UiCtrlGetTypeHandler(row.type);
    EXPECT_NE(handler, nullptr);
    if (handler == nullptr) return 0;
    const LONG_PTR answer = handler(&context_, message, wParam, lParam, &row, row.extra);
    if (UiCtxGetRecheck(&context_) != 0) {
      EXPECT_EQ(UiDataRefreshPage(&context_, UiCtxGetChangedItems(&context_)), 1);
      UiMsgInfSetRecheck(&context_, 0, nullptr, nullptr);
    }
    return answer;
  }
  LONG_PTR Command(const UiCtrlRow& row, WORD code) {
    return Send(row, WM_COMMAND, (static_cast<WPARAM>(code) << 16) | row.controlId, 0);
  }
  HWND page() const { return page_->get(); }
  HWND Control(int id) const { return GetDlgItem(page(), id); }
  std::u16string Text(int id) const {
    WCHAR text[64] = {};
    GetWindowTextW(Control(id), text, 64);
    return text;
  }

  const UiCtrlTable* table_ = nullptr;
  UiSheetParam* param_ = nullptr;
  std::unique_ptr<ModelPage> page_;
  UiCtrlContext context_{};
  NMHDR header_{};
};

}  // namespace ui_test

// Test support: one page of a sheet over a printer of the monochrome sample
// model, made from its template in the resource file. Its rows are loaded,
// checked and activated as the message layer does it; notifications and
// control commands reach them through the message layer's own routing, and
// any re-check a row asks for is followed. A test fixture names the
// sub-dialog slots its sheet holds (subSlots_) before it opens a page.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

namespace ui_test {

using platform::UserAgent;

class PageSheet : public ModelSheet {
 protected:
  void TearDown() override {
    Close();
    ModelSheet::TearDown();
  }

  // Opens the page of `slot` from template `templateId` of the resource
  // file, its rows loaded, checked and activated.
  void Open(int slot, int templateId, DWORD editable = 1) {
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    slot_ = slot;
    table_ = UiCtrTblStaticTable(slot);
    ASSERT_NE(table_, nullptr);
    std::vector<UiPageDef> defs = {{static_cast<DWORD>(slot), table_, nullptr}};
    for (int sub : subSlots_)
      defs.push_back({static_cast<DWORD>(sub), UiCtrTblStaticTable(sub), nullptr});
    param_ = MakeParam(defs, editable);
    ASSERT_NE(param_, nullptr);
    param_->document.currentSlot = slot;
    param_->document.featureBits = featureBits_;
    param_->document.monitorFlag = monitor_;
    // A page is a child window: its sheet's frame holds it.
    host_ = create_dialog(nullptr, platform::testing::dialog(u"Sheet", {}), nullptr, Quiet, 0, 0,
                          false);
    ASSERT_NE(host_, nullptr);
    page_ = CreateDialogParamW(UiGetResourceModule(),
                               MAKEINTRESOURCEW(static_cast<WORD>(templateId)), host_, Quiet, 0);
    ASSERT_NE(page_, nullptr);
    ShowWindow(host_, SW_SHOW);
    ShowWindow(page_, SW_SHOW);
    SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(param_));
    UiCtxInit(&context_, page_, nullptr, slot, 0);
    ASSERT_EQ(UiDataAcquireRows(page_, &context_, param_, table_->rows, table_->rowCount), 1);
    Activate();
  }
  void Close() {
    if (page_ == nullptr) return;
    Notify(PSN_APPLY);
    UiDataReleaseRows(page_, param_, table_->rows, table_->rowCount);
    UiCtxClear(&context_);
    DestroyWindow(page_);
    DestroyWindow(host_);
    page_ = nullptr;
    host_ = nullptr;
    UserAgent::instance().reset();
  }
  // The page's procedure notes the commands that reach it.
  static INT_PTR Quiet(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) Commands().push_back(LOWORD(wParam));
    return FALSE;
  }
  static std::vector<WORD>& Commands() {
    static std::vector<WORD> commands;
    return commands;
  }

  // What the message layer does when the page becomes active.
  void Activate() {
    ASSERT_EQ(UiDataLoadRowValues(&context_, table_->rows, table_->rowCount), 1);
    ASSERT_EQ(UiDataSyncSelections(&context_, table_->rows, table_->rowCount), 1);
    ASSERT_EQ(UiDataCheckRows(&context_, table_->rows, table_->rowCount, kUiCheckEveryValue), 1);
    ASSERT_EQ(UiDataSyncSelections(&context_, table_->rows, table_->rowCount), 1);
    Notify(PSN_SETACTIVE);
  }
  // A page notification to every row; then any refresh a row asked for.
  LONG_PTR Notify(UINT code) {
    NMHDR header{};
    header.code = code;
    return Dispatch(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  }
  // Each message has a fresh context, as the message layer makes one.
  LONG_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    UiCtxSetChangedItems(&context_, nullptr);
    const LONG_PTR answer =
        UiMsgDispatchRows(&context_, message, wParam, lParam, table_->rows, table_->rowCount, 0);
    FollowRecheck();
    return answer;
  }
  // A control's notification goes to its row, as the message layer routes it.
  LONG_PTR Command(DWORD controlId, WORD code) {
    UiCtxSetChangedItems(&context_, nullptr);
    const UiMsgPage info{slot_, kUiPageProperty};
    UiMsgRows rows{&context_, table_->rows, table_->rowCount};
    const LONG_PTR answer =
        UiMsgOnControl(page_, WM_COMMAND, MAKEWPARAM(controlId, code),
                       reinterpret_cast<LPARAM>(Control(controlId)), &info, &rows);
    FollowRecheck();
    return answer;
  }
  void FollowRecheck() {
    while (UiCtxGetRecheck(&context_) != 0) {
      WORD* changed = nullptr;
      if (const WORD* list = UiCtxGetChangedItems(&context_)) changed = Copy(list);
      UiMsgInfSetRecheck(&context_, 0, nullptr, nullptr);
      UiCtxSetChangedItems(&context_, changed);
      EXPECT_EQ(UiDataRefreshPage(&context_, changed), 1);
    }
  }
  static WORD* Copy(const WORD* list) {
    int n = 0;
    while (list[n] != 0) ++n;
    auto* copy = static_cast<WORD*>(PSMEM_ALLOC((n + 1) * sizeof(WORD)));
    for (int i = 0; i <= n; ++i) copy[i] = list[i];
    return copy;
  }
  // Sets settings as another row would, and refreshes the page with them
  // as the changed items.
  void Change(std::initializer_list<std::pair<WORD, LONGLONG>> values) {
    std::vector<WORD> ids;
    for (const auto& [item, value] : values) {
      Set(param_->working, item, value);
      ids.push_back(item);
    }
    ids.push_back(0);
    UiCtxSetChangedItems(&context_, Copy(ids.data()));
    EXPECT_EQ(UiDataRefreshPage(&context_, ids.data()), 1);
    FollowRecheck();
  }
  // A person picks line `line` of combo box `id`, or sets check box `id`.
  void Choose(DWORD id, int line) {
    SendMessageW(Control(id), CB_SETCURSEL, static_cast<WPARAM>(line), 0);
    Command(id, CBN_SELENDOK);
  }
  void Tick(DWORD id, bool on) {
    SendMessageW(Control(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    Command(id, BN_CLICKED);
  }
  LONGLONG Value(WORD item) const { return Get(param_->working, item); }
  HWND Control(DWORD id) const { return GetDlgItem(page_, static_cast<int>(id)); }
  std::u16string Text(DWORD id) const {
    WCHAR text[256] = {};
    GetWindowTextW(Control(id), text, 256);
    return text;
  }
  const UiCtrlRow* RowOf(DWORD controlId) const {
    for (WORD i = 0; i < table_->rowCount; ++i)
      if (table_->rows[i].controlId == controlId) return &table_->rows[i];
    return nullptr;
  }
  WORD CurrentItem(DWORD controlId) const { return UiDocGetSelItemId(page_, RowOf(controlId)); }
  bool ReadOnly(DWORD id) const {
    return (GetWindowLongW(Control(id), GWL_STYLE) & ES_READONLY) != 0;
  }
  // The last command the page's procedure saw (a posted one is delivered
  // when the outermost handler returns); 0 for none.
  WORD PostedCommand() {
    MSG msg{};
    while (PeekMessageW(&msg, page_, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return Commands().empty() ? 0 : Commands().back();
  }
  std::vector<int> ShownTemplates() const {
    std::vector<int> ids;
    for (const auto& d : UserAgent::instance().shown_dialogs()) ids.push_back(d.template_id);
    return ids;
  }

  // The sub-dialog slots the sheet's tables hold besides the page's own.
  std::vector<int> subSlots_;
  DWORD featureBits_ = 0;
  DWORD monitor_ = 0;
  int slot_ = -1;
  const UiCtrlTable* table_ = nullptr;
  UiSheetParam* param_ = nullptr;
  HWND host_ = nullptr;
  HWND page_ = nullptr;
  UiCtrlContext context_{};
};

}  // namespace ui_test

// The print-to-file settings dialog (slot 26): its browse button chooses the
// folder of the printed files through the shell folder browser and keeps it
// in the device setting the folder edit shows (item 4635), the folder the job
// output saves into. The folder and file name edits tell a refused
// character by their messages.
#include <iterator>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/Item.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPagesConfig.h"
#include "platform/text/wide_string.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/message_box.h"

using namespace ui_pages;

namespace {

constexpr WORD kItemFolder = 4635;
constexpr DWORD kFolderEdit = 1767;
constexpr UINT kStringBrowseTitle = 5144;
constexpr int kStringFolderTooLong = 5149;
constexpr int kStringCaption = 265;
constexpr int kTitleChars = 128;

}  // namespace

int PrintToFileBrowseFolder(UiCtrlContext* context) {
  if (context == nullptr) return 0;
  HWND dialog = UiCtxGetWindow(context);
  WCHAR title[kTitleChars] = {};
  if (HINSTANCE module = UiGetResourceModule())
    LoadStringW(module, kStringBrowseTitle, title, kTitleChars);
  WCHAR display[MAX_PATH] = {};
  BROWSEINFOW browse{};
  browse.hwndOwner = dialog;
  browse.pszDisplayName = display;
  browse.lpszTitle = title;
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  if (chosen == nullptr) return 0;
  WCHAR path[MAX_PATH] = {};
  const BOOL got = SHGetPathFromIDListW(chosen, path);
  CoTaskMemFree(chosen);
  if (!got) return 0;
  // The item holds at most kPrintToFileFolderChars characters: a longer
  // folder is refused rather than cut into the name of another folder.
  if (lstrlenW(path) > kPrintToFileFolderChars) {
    WCHAR* text = nullptr;
    if (UiComLoadFormat(&text, 0, kStringFolderTooLong, {LONG{kPrintToFileFolderChars}})) {
      UiComMessageBox(dialog, kStringCaption, nullptr, MB_OK | MB_ICONWARNING, kUiGivenText, text);
      PSMEM_FREE(text);
    }
    return 0;
  }
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(kItemFolder, context->settings, context->device, &type, &size, &value) != 0)
    return 0;
  const WCHAR* text = path;
  if (ItemSetValue(kItemFolder, context->settings, context->device, type,
                   static_cast<DWORD>((lstrlenW(path) + 1) * sizeof(WCHAR)), &text) != 0)
    return 0;
  SetWindowTextW(ControlOf(context, kFolderEdit), path);
  // The folder row shows the item again, as after any change of it.
  if (auto* changed = static_cast<WORD*>(PSMEM_ALLOC(2 * sizeof(WORD)))) {
    changed[0] = kItemFolder;
    changed[1] = 0;
    UiMsgInfSetRecheck(context, 1, changed, nullptr);
  }
  return 1;
}

LONG_PTR PrintToFileTextHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra) {
  const auto* specs = static_cast<const UiEditSpec* const*>(extra);
  const UiEditSpec* spec = specs != nullptr ? *specs : nullptr;
  const WORD code = HIWORD(wParam);
  if (message == WM_COMMAND && row != nullptr && spec != nullptr &&
      LOWORD(wParam) == LOWORD(row->controlId) && (code == EN_CHANGE || code == EN_KILLFOCUS)) {
    // A refused text is neither taken as it is typed nor when the focus
    // leaves (the message box of the check takes the focus too): it waits
    // in the field for the check at OK.
    const UiEditFormat format = UiCtEditSpecFormat(spec);
    if (UiCtEditReadInput(context, row, nullptr, nullptr, spec, &format, TRUE) == -2) return 0;
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR PrintToFileBrowseHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    PrintToFileBrowseFolder(context);
    return 0;
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

namespace {

constexpr UiCtrlItemRef k4623[] = {{4623, kChecked}};
constexpr UiCtrlItemRef k4624[] = {{4624, kChecked}};
constexpr UiCtrlItemRef k4621[] = {{4621, kChecked}};
constexpr UiCtrlItemRef k4635[] = {{4635, kChecked}};
constexpr UiCtrlItemRef k5396[] = {{5396, kChecked}};
// Live texts, so that a refused one is told by its message.
constexpr WORD kTextFlags = kUiEditLiveText | kUiEditLenient;
constexpr UiEditSpec kFolderSpec = {kTextFlags, kPrintToFileFolderChars, &kUiConfigFolderClass,
                                    nullptr, kUiEditCheckKillActive | kUiEditCheckQuery};
constexpr const UiEditSpec* kFolderEditSpec = &kFolderSpec;
constexpr UiEditSpec kNameSpec = {kTextFlags, 32, &kUiConfigFileClass, nullptr,
                                  kUiEditCheckKillActive | kUiEditCheckQuery};
constexpr const UiEditSpec* kNameEdit = &kNameSpec;
constexpr UiButtonSpec kOkButton = {kUiButtonOk, nullptr};

}  // namespace

const UiCtrlRow kUiPrintToFileRows[] = {
    LabelRow(1555, 1, k4623, UICT_COMBO_BOX, nullptr, &kValueList, kUiNoControl, 408),
    LabelRow(1556, 1, k4624, UICT_COMBO_BOX, nullptr, &kValueList, kUiNoControl, 465),
    LabelRow(1553, 1, k4621, UICT_COMBO_BOX, nullptr, &kValueList, kUiNoControl, 403),
    LabelRow(kFolderEdit, 1, k4635, UICT_EDIT, PrintToFileTextHandler, &kFolderEditSpec,
             kUiNoControl, 402),
    Row(1342, 0, nullptr, UICT_BUTTON, PrintToFileBrowseHandler, nullptr),
    LabelRow(1554, 1, k5396, UICT_EDIT, PrintToFileTextHandler, &kNameEdit, kUiNoControl, 405),
    Row(1306, 0, nullptr, UICT_BUTTON, nullptr, &kOkButton),
};
static_assert(std::size(kUiPrintToFileRows) == kUiPrintToFileRowCount);

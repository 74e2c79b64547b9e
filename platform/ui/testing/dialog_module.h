// Test support: a resource file made in code (strings and dialog templates),
// written into a temporary folder and loaded as a data module, as the driver
// loads its resource file. Also a recorder of the messages a dialog
// procedure sees.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/user_agent.h"

namespace platform::testing {

struct Resource {
  std::uint16_t type;
  std::uint32_t id;
  std::vector<std::uint8_t> bytes;
};

// The bytes of a resource file holding the resources (any order).
std::vector<std::uint8_t> resource_file_bytes(std::vector<Resource> resources);
Resource dialog_resource(std::uint32_t id, const DialogTemplate& dialog);
Resource string_resource(std::uint32_t id, const std::u16string& text);

// A data module over a temporary resource file; freed and removed at the end.
class DialogModule {
 public:
  explicit DialogModule(const std::vector<Resource>& resources);
  DialogModule(const DialogModule&) = delete;
  DialogModule& operator=(const DialogModule&) = delete;
  ~DialogModule();
  HINSTANCE instance() const { return module_; }

 private:
  std::string folder_;
  HMODULE module_ = nullptr;
};

// A control line of a template: id, class, text, style (WS_CHILD | WS_VISIBLE
// added), rectangle in dialog units.
DialogItem item(int id, const std::u16string& class_name, const std::u16string& text, DWORD style,
                short x = 0, short y = 0, short cx = 40, short cy = 12);
DialogTemplate dialog(const std::u16string& caption, std::initializer_list<DialogItem> items,
                      DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE);

// One message a dialog procedure saw, in a form tests compare easily:
// "INIT param", "COMMAND id code", "POSTED n", "HSCROLL code pos id",
// "VSCROLL code pos id", "NOTIFY id code", "MEASURE id", "DRAW id item action".
using MessageLog = std::vector<std::string>;
// The procedure that records into the log given as the dialog's parameter
// (kept in DWLP_USER; before WM_INITDIALOG, the log of set_early_log); IDOK ends the dialog with
// 100 + the number of logged messages, IDCANCEL with IDCANCEL.
void set_early_log(MessageLog* log);
INT_PTR recording_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace platform::testing

/*
 * Builds a resource file in memory, writes it to a fresh temporary folder and loads it as a data
 * module, and supplies a dialog procedure that logs the messages it handles. Templates and strings
 * become resources, resource_file_bytes packs them behind a sorted table, and DialogModule owns
 * the folder and the loaded module until it is destroyed. A log belongs to the caller and must
 * outlive the dialog that writes to it. The early log is one pointer shared by all dialogs, so it
 * has to be set before a dialog whose first messages matter is created.
 */
#include "platform/ui/testing/dialog_module.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/modules/module_loader.h"
#include "platform/modules/resource_file.h"
#include "platform/text/wide_string.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/message_box.h"

namespace platform::testing {
namespace {

// Appends the low n bytes of v, lowest first: 0x1234 with n = 2 gives 34 12.
void put(std::vector<std::uint8_t>* b, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

MessageLog* g_early_log = nullptr;

void log_line(HWND dialog, std::string line) {
  auto* log = reinterpret_cast<MessageLog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (log == nullptr) log = g_early_log;
  if (log != nullptr) log->push_back(std::move(line));
}

}  // namespace

std::vector<std::uint8_t> resource_file_bytes(std::vector<Resource> resources) {
  // The table is ordered by type, then id. The table loop and the data loop below must walk the
  // same order, as the offsets are a running sum of the sizes.
  std::sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
    return a.type != b.type ? a.type < b.type : a.id < b.id;
  });
  std::vector<std::uint8_t> b(platform::kResMagic, platform::kResMagic + 4);
  put(&b, 1, 2);
  put(&b, 0, 2);
  put(&b, resources.size(), 4);
  // Offsets count from the start of the file: the first resource begins right after the table, and
  // the second 5 bytes later if the first holds 5 bytes.
  std::size_t offset = platform::kResHeaderSize + resources.size() * platform::kResEntrySize;
  for (const Resource& r : resources) {
    put(&b, r.type, 2);
    put(&b, 0, 2);
    put(&b, r.id, 4);
    put(&b, offset, 4);
    put(&b, r.bytes.size(), 4);
    offset += r.bytes.size();
  }
  for (const Resource& r : resources) b.insert(b.end(), r.bytes.begin(), r.bytes.end());
  return b;
}

Resource dialog_resource(std::uint32_t id, const DialogTemplate& dialog) {
  Resource r{kResTypeDialog, id, {}};
  write_dialog_template(dialog, &r.bytes);
  return r;
}

Resource string_resource(std::uint32_t id, const std::u16string& text) {
  Resource r{kResTypeString, id, {}};
  for (char16_t c : text) put(&r.bytes, c, 2);
  return r;
}

DialogModule::DialogModule(const std::vector<Resource>& resources) {
  char pattern[] = "/tmp/krt_dialog_XXXXXX";
  // On failure folder_ stays empty and module_ null, so instance() gives null and the destructor
  // has nothing to undo.
  if (::mkdtemp(pattern) == nullptr) return;
  folder_ = pattern;
  const std::string path = folder_ + "/Dialogs.krs";
  const std::vector<std::uint8_t> bytes = resource_file_bytes(resources);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the loader opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  module_ = LoadLibraryExW(utf8_to_utf16(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

DialogModule::~DialogModule() {
  if (module_ != nullptr) FreeLibrary(module_);
  if (!folder_.empty()) {
    ::unlink((folder_ + "/Dialogs.krs").c_str());
    ::rmdir(folder_.c_str());
  }
}

DialogItem item(int id, const std::u16string& class_name, const std::u16string& text, DWORD style,
                short x, short y, short cx, short cy) {
  DialogItem i;
  i.id = id;
  i.class_name = class_name;
  i.text = text;
  i.style = style | WS_CHILD | WS_VISIBLE;
  i.x = x;
  i.y = y;
  i.cx = cx;
  i.cy = cy;
  return i;
}

DialogTemplate dialog(const std::u16string& caption, std::initializer_list<DialogItem> items,
                      DWORD style) {
  DialogTemplate d;
  d.style = style;
  d.x = 10;
  d.y = 10;
  d.cx = 200;
  d.cy = 120;
  d.font_size = 9;
  d.font_face = u"MS Shell Dlg";
  d.caption = caption;
  d.items = items;
  return d;
}

void set_early_log(MessageLog* log) { g_early_log = log; }

INT_PTR recording_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto id_of = [](LPARAM control) {
    return std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(control)));
  };
  switch (message) {
    case WM_INITDIALOG:
      // Stored before the line is logged, so that INIT already goes to the dialog's own log.
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      log_line(dialog, "INIT " + std::to_string(lparam != 0));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      log_line(dialog, "COMMAND " + std::to_string(id) + " " + std::to_string(HIWORD(wparam)));
      if ((id == IDOK || id == IDCANCEL) && HIWORD(wparam) == BN_CLICKED) {
        auto* log = reinterpret_cast<MessageLog*>(GetWindowLongPtrW(dialog, DWLP_USER));
        // The size is read after this command was logged: a log with one INIT and one COMMAND line
        // gives 102. Without a log in DWLP_USER the result is 100, even if the early log took the
        // lines.
        EndDialog(dialog,
                  id == IDCANCEL ? IDCANCEL : 100 + static_cast<INT_PTR>(log ? log->size() : 0));
      }
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      log_line(dialog, std::string(message == WM_HSCROLL ? "HSCROLL " : "VSCROLL ") +
                           std::to_string(LOWORD(wparam)) + " " +
                           std::to_string(static_cast<short>(HIWORD(wparam))) + " " +
                           id_of(lparam));
      return TRUE;
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lparam);
      // The cast shows notification codes as the negative numbers they are defined from, such as
      // -551 for TCN_SELCHANGE.
      log_line(dialog, "NOTIFY " + std::to_string(h->idFrom) + " " +
                           std::to_string(static_cast<int>(h->code)));
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      m->itemHeight = 15;
      log_line(dialog, "MEASURE " + std::to_string(m->CtlID));
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      log_line(dialog, "DRAW " + std::to_string(d->CtlID) + " " +
                           std::to_string(static_cast<int>(d->itemID)) + " " +
                           std::to_string(d->itemAction) + " " + std::to_string(d->rcItem.top));
      return TRUE;
    }
    case WM_USER + 7:
      log_line(dialog, "POSTED " + std::to_string(wparam));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace platform::testing

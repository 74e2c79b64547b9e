/*
 * Runs a driver's property sheet by calling its callback through the phases of one sheet, with a
 * Host on the stack of run() holding the state. The Host's address is the handle the driver passes
 * back to host_function, which finds it in a per-thread list and collects pages, the start page
 * and the result. PropertySheetW then shows the pages, and the pushed result goes through the
 * callback once more before it becomes the answer. The same entry point is registered as an export
 * of a built-in module, so it can be reached by name.
 */
#include "platform/ui/compstui.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "platform/modules/module_loader.h"
#include "platform/ui/window.h"

namespace {

// Bounds the copy of the driver's title, which would otherwise run on if it had no terminator.
constexpr std::size_t kMaxTitle = 1024;

// One running CommonPropertySheetUIW; its address is the sheet handle the
// driver gets.
struct Host {
  std::vector<HPROPSHEETPAGE> pages;  // added, in order; owned until the sheet runs
  std::size_t start = 0;
  // Set once a page has sent a result; each later push replaces the earlier one.
  bool pushed = false;
  LRESULT result = CPSUI_CANCEL;
};

// The hosts running on this thread (a sheet may open another).
thread_local std::vector<Host*> running;

// Compares addresses and never reads through the handle, so a stale or made-up one just gives
// null. So does the handle of a sheet running on another thread.
Host* host_of(HANDLE handle) {
  for (Host* h : running)
    if (h == handle) return h;
  return nullptr;
}

// Answers the page handle, or 0 when it refuses; the Host owns the page only after success. A page
// added twice would also be destroyed twice, hence the search for duplicates.
LONG_PTR add_page(Host& host, HPROPSHEETPAGE page) {
  if (page == nullptr || !platform::is_property_sheet_page(page) ||
      host.pages.size() >= MAXPROPPAGES ||
      std::find(host.pages.begin(), host.pages.end(), page) != host.pages.end())
    return 0;
  host.pages.push_back(page);
  return reinterpret_cast<LONG_PTR>(page);
}

// The host's function given to the driver in PROPSHEETUI_INFO.
LONG_PTR host_function(HANDLE sheet, UINT function, LPARAM lparam1, LPARAM lparam2) {
  Host* host = host_of(sheet);
  if (host == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE:
      return add_page(*host, reinterpret_cast<HPROPSHEETPAGE>(lparam1));
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lparam1));
      const LONG_PTR added = page == nullptr ? 0 : add_page(*host, page);
      // This page was created here and the driver has no handle to it, so a refused one must be
      // destroyed here. A page refused in the case above stays with the driver.
      if (page != nullptr && added == 0) DestroyPropertySheetPage(page);
      return added;
    }
    case CPSFUNC_SET_HSTARTPAGE:
      // The page must have been added already; an unknown handle leaves the earlier start page in
      // force.
      for (std::size_t i = 0; i < host->pages.size(); ++i)
        if (reinterpret_cast<LPARAM>(host->pages[i]) == lparam1) {
          host->start = i;
          return 1;
        }
      return 0;
    case CPSFUNC_GET_PAGECOUNT:
      return static_cast<LONG_PTR>(host->pages.size());
    case CPSFUNC_SET_RESULT: {
      // The handle is the sheet's or one of its pages'.
      const bool known = lparam1 == reinterpret_cast<LPARAM>(sheet) ||
                         std::find(host->pages.begin(), host->pages.end(),
                                   reinterpret_cast<HPROPSHEETPAGE>(lparam1)) != host->pages.end();
      if (!known) return 0;
      host->pushed = true;
      host->result = static_cast<LRESULT>(lparam2);
      return 1;
    }
    default:
      // Nested callbacks and the rest of the host's functions are not offered.
      SetLastError(ERROR_NOT_SUPPORTED);
      return 0;
  }
}

// The function-local static is built on first use, so it is ready even for a call made while other
// static objects are being initialised.
std::atomic<platform::SheetHost>& host_kind() {
  static std::atomic<platform::SheetHost> kind{platform::SheetHost::kApplication};
  return kind;
}

// Lists the host for as long as run() lasts and, on each way out, destroys the pages still in it,
// for instance after a failed INIT.
struct Running {
  Host* host;
  explicit Running(Host* h) : host(h) { running.push_back(h); }
  ~Running() {
    std::erase(running, host);
    for (HPROPSHEETPAGE page : host->pages) DestroyPropertySheetPage(page);
  }
};

LONG run(HWND owner, PFNPROPSHEETUI callback, LPARAM lparam, DWORD* result) {
  Host host;
  Running guard(&host);
  // One record serves all the calls, so what the driver stores in UserData at INIT is still there
  // at DESTROY.
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof(PROPSHEETUI_INFO);
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.Reason = PROPSHEETUI_REASON_INIT;
  info.hComPropSheet = &host;
  info.pfnComPropSheet = host_function;
  info.lParamInit = lparam;
  if (callback(&info, lparam) <= 0) return ERR_CPSUI_GETLASTERROR;

  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof(PROPSHEETUI_INFO_HEADER);
  header.hWndParent = owner;
  info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  // A refused header is not fatal: the sheet is still shown, with no flags set.
  if (callback(&info, reinterpret_cast<LPARAM>(&header)) <= 0) header.Flags = 0;

  LONG answer = ERR_CPSUI_NO_PROPSHEETPAGE;
  if (!host.pages.empty()) {
    // The title as far as its terminator, within a bound.
    std::u16string caption;
    for (std::size_t i = 0; header.pTitle != nullptr && i < kMaxTitle && header.pTitle[i] != 0; ++i)
      caption += header.pTitle[i];
    if ((header.Flags & PSUIHDRF_PROPTITLE) != 0)
      caption += platform::sheet_host() == platform::SheetHost::kShellPreferences
                     ? u" Printing Preferences"
                     : u" Properties";
    PROPSHEETHEADERW sheet{};
    sheet.dwSize = sizeof(PROPSHEETHEADERW);
    sheet.dwFlags = (header.Flags & PSUIHDRF_NOAPPLYNOW) != 0 ? PSH_NOAPPLYNOW : 0;
    sheet.hwndParent = owner;
    sheet.hInstance = header.hInst;
    sheet.pszCaption = caption.c_str();
    sheet.nPages = static_cast<UINT>(host.pages.size());
    sheet.nStartPage = static_cast<UINT>(host.start);
    sheet.phpage = host.pages.data();
    // The sheet destroys the pages it is given, whatever its outcome.
    const INT_PTR shown = PropertySheetW(&sheet);
    // Cleared only now because pages may push results by their handle while the sheet runs, and at
    // once because the guard would destroy them a second time.
    host.pages.clear();
    // A value of 0 or more says only that the sheet ran; the answer comes from what the pages
    // pushed.
    if (shown >= 0) {
      SETRESULT_INFO set{};
      set.cbSize = sizeof(SETRESULT_INFO);
      set.hSetResult = &host;
      set.Result = host.pushed ? host.result : CPSUI_CANCEL;
      info.Reason = PROPSHEETUI_REASON_SET_RESULT;
      // Set before the call, so a callback that succeeds without touching Result keeps the pushed
      // value. One that succeeds may change it; one that fails has its change undone.
      info.Result = static_cast<ULONG_PTR>(set.Result);
      if (callback(&info, reinterpret_cast<LPARAM>(&set)) <= 0)
        info.Result = static_cast<ULONG_PTR>(set.Result);
      answer = static_cast<LONG>(info.Result);
      if (result != nullptr) *result = static_cast<DWORD>(info.Result);
    } else {
      answer = ERR_CPSUI_GETLASTERROR;
    }
  }
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  // Only a positive answer counts as success here: CPSUI_OK (1) gives TRUE, CPSUI_CANCEL (0) and
  // the negative codes give FALSE.
  callback(&info, answer > 0 ? TRUE : FALSE);
  return answer;
}

}  // namespace

LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI callback, LPARAM lparam, DWORD* result) {
  // Stored first, so the caller finds a defined value on each failing path below.
  if (result != nullptr) *result = CPSUI_CANCEL;
  if (callback == nullptr || (owner != nullptr && !IsWindow(owner))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  try {
    return run(owner, callback, lparam, result);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ERR_CPSUI_GETLASTERROR;
  }
}

namespace platform {

// One value for the whole process, not for each thread or sheet; it is read when a caption is
// built.
void set_sheet_host(SheetHost host) { host_kind().store(host); }

SheetHost sheet_host() { return host_kind().load(); }

}  // namespace platform

namespace {

// The library "compstui.dll" as the driver loads it by name.
const platform::BuiltinExport kExports[] = {
    {"CommonPropertySheetUIW", reinterpret_cast<FARPROC>(&CommonPropertySheetUIW)}};

// Runs as a static initialiser, so no other code has to call it. kExports must stay above it,
// since objects in one file are initialised in order of definition.
[[maybe_unused]] const bool kRegistered = [] {
  platform::register_builtin_module("compstui.dll", kExports, std::size(kExports));
  return true;
}();

}  // namespace

#include "platform/ui/shell_open.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/files/path_map.h"
#include "platform/text/wide_string.h"
#include "platform/ui/display.h"
#include "platform/ui/window.h"

extern char** environ;

namespace {

constexpr std::size_t kMaxText = 32 * 1024;

struct Desktop {
  std::mutex mutex;
  std::string opener = "xdg-open";
  platform::DesktopLaunch launch = platform::DesktopLaunch::kAuto;
  std::vector<platform::OpenerCall> calls;
  // Help windows by (help folder, window type).
  std::map<std::pair<std::string, std::u16string>, HWND> help_windows;
};

Desktop& desktop() {
  static Desktop d;
  return d;
}

// A display as the window toolkit has it: KRT_UI_HEADLESS keeps the opener
// from starting too.
bool has_display() {
  const char* headless = std::getenv("KRT_UI_HEADLESS");
  return platform::display_wanted(std::getenv("DISPLAY"), headless) ||
         platform::display_wanted(std::getenv("WAYLAND_DISPLAY"), headless);
}

std::u16string bounded(LPCWSTR text) {
  if (text == nullptr) return {};
  std::size_t n = 0;
  while (n < kMaxText && text[n] != 0) ++n;
  return std::u16string(text, n);
}

// Hands one path to the opener as its only argument: an argument vector
// given to posix_spawnp, no shell. An opener that gives up at once (no
// program to show the document, a status other than 0 within the first
// second) fails the call, so that the caller can say so; one still running
// then is reaped in the background, so that a slow opener never holds the
// caller.
constexpr int kOpenerGraceMs = 1000;
constexpr int kOpenerPollMs = 20;

bool start_opener(const std::string& path) {
  Desktop& d = desktop();
  platform::OpenerCall call;
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    call.program = d.opener;
    start = d.launch == platform::DesktopLaunch::kStart ||
            (d.launch == platform::DesktopLaunch::kAuto && has_display());
  }
  call.args = {path};
  if (start) {
    std::vector<char*> argv = {call.program.data(), call.args[0].data(), nullptr};
    pid_t pid = 0;
    const int rc =
        ::posix_spawnp(&pid, call.program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
      SetLastError(platform::error_from_errno(rc));
      return false;
    }
    call.started = true;
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < kOpenerGraceMs && ended == 0; waited += kOpenerPollMs) {
      ended = ::waitpid(pid, &status, WNOHANG);
      if (ended < 0 && errno == EINTR) ended = 0;
      if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(kOpenerPollMs));
    }
    if (ended == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      SetLastError(ERROR_NOT_SUPPORTED);  // nothing here shows such a document
      return false;
    }
    if (ended == 0) {
      std::thread([pid] {
        int left = 0;
        while (::waitpid(pid, &left, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    }
  }
  std::lock_guard<std::mutex> lock(d.mutex);
  d.calls.push_back(std::move(call));
  return true;
}

// The checked POSIX path of an existing regular file, or the error.
DWORD checked_file(LPCWSTR file, std::string* path, struct stat* st) {
  const std::u16string name = bounded(file);
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  const DWORD rc = platform::resolve_path(std::u16string_view(name), path);
  if (rc != ERROR_SUCCESS) return rc;
  if (::stat(path->c_str(), st) != 0) return platform::error_from_errno(errno);
  return S_ISREG(st->st_mode) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

HINSTANCE answer(INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); }

// ---------------------------------------------------------------- help

struct HelpName {
  std::u16string file;   // the help folder
  std::u16string topic;  // the page inside it ("" for none)
  std::u16string type;   // the window type ("" for the default window)
};

HelpName split_help_name(const std::u16string& text) {
  HelpName n;
  std::u16string rest = text;
  const std::size_t gt = rest.rfind(u'>');
  if (gt != std::u16string::npos) {
    n.type = rest.substr(gt + 1);
    rest.resize(gt);
  }
  const std::size_t sep = rest.find(u"::");
  n.file = rest.substr(0, sep);
  if (sep != std::u16string::npos) n.topic = rest.substr(sep + 2);
  return n;
}

// The path of a page inside the help folder: every part of the topic a plain
// name (no "..", ".", or empty part), and the page, links resolved, still in
// the folder.
DWORD help_page(const HelpName& name, std::string* folder, std::string* page) {
  if (name.file.empty()) return ERROR_FILE_NOT_FOUND;
  DWORD rc = platform::resolve_path(std::u16string_view(name.file), folder);
  if (rc != ERROR_SUCCESS) return rc;
  char real_folder[PATH_MAX];
  if (::realpath(folder->c_str(), real_folder) == nullptr) return ERROR_PATH_NOT_FOUND;
  std::string topic = platform::utf16_to_utf8(name.topic);
  for (char& c : topic)
    if (c == '\\') c = '/';
  while (!topic.empty() && topic.front() == '/') topic.erase(topic.begin());
  if (topic.empty()) topic = "index.htm";
  std::size_t at = 0;
  while (at <= topic.size()) {
    std::size_t end = topic.find('/', at);
    if (end == std::string::npos) end = topic.size();
    const std::string part = topic.substr(at, end - at);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos)
      return ERROR_ACCESS_DENIED;
    at = end + 1;
  }
  char real_page[PATH_MAX];
  if (::realpath((std::string(real_folder) + "/" + topic).c_str(), real_page) == nullptr)
    return ERROR_FILE_NOT_FOUND;
  const std::string inside = std::string(real_folder) + "/";
  if (std::string(real_page).compare(0, inside.size(), inside) != 0) return ERROR_ACCESS_DENIED;
  struct stat st;
  if (::stat(real_page, &st) != 0 || !S_ISREG(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  *folder = real_folder;
  *page = real_page;
  return ERROR_SUCCESS;
}

HWND help_window(const std::string& folder, const std::u16string& type) {
  Desktop& d = desktop();
  std::lock_guard<std::mutex> lock(d.mutex);
  for (const auto& key : {std::make_pair(folder, type), std::make_pair(folder, std::u16string())}) {
    auto it = d.help_windows.find(key);
    if (it != d.help_windows.end() && IsWindow(it->second)) return it->second;
  }
  return nullptr;
}

void close_help_windows() {
  std::map<std::pair<std::string, std::u16string>, HWND> windows;
  {
    std::lock_guard<std::mutex> lock(desktop().mutex);
    windows.swap(desktop().help_windows);
  }
  for (const auto& [key, window] : windows)
    if (IsWindow(window)) DestroyWindow(window);
}

HWND display_help(const HelpName& name) {
  std::string folder, page;
  const DWORD rc = help_page(name, &folder, &page);
  if (rc != ERROR_SUCCESS) {
    SetLastError(rc);
    return nullptr;
  }
  if (!start_opener(page)) return nullptr;
  Desktop& d = desktop();
  std::lock_guard<std::mutex> lock(d.mutex);
  HWND& window = d.help_windows[{folder, name.type}];
  if (window == nullptr || !IsWindow(window)) window = platform::make_window(nullptr, nullptr);
  if (window != nullptr) {
    const std::u16string title = platform::utf8_to_utf16(page);
    SetWindowTextW(window, title.c_str());
  }
  return window;
}

HWND html_help(LPCWSTR file, UINT command, DWORD_PTR data) {
  switch (command) {
    case HH_DISPLAY_TOPIC:
    case HH_DISPLAY_TOC:
      return display_help(split_help_name(bounded(file)));
    case HH_GET_WIN_HANDLE: {
      const HelpName name = split_help_name(bounded(file));
      std::string folder;
      char real_folder[PATH_MAX];
      if (name.file.empty() ||
          platform::resolve_path(std::u16string_view(name.file), &folder) != ERROR_SUCCESS ||
          ::realpath(folder.c_str(), real_folder) == nullptr)
        return nullptr;
      return help_window(real_folder, bounded(reinterpret_cast<LPCWSTR>(data)));
    }
    case HH_CLOSE_ALL:
      close_help_windows();
      return nullptr;
    default:
      SetLastError(ERROR_NOT_SUPPORTED);
      return nullptr;
  }
}

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR, INT) {
  try {
    if (verb == nullptr || !platform::equal_no_case(bounded(verb), u"open") ||
        !bounded(parameters).empty()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return answer(SE_ERR_REFUSED);
    }
    std::string path;
    struct stat st;
    const DWORD rc = checked_file(file, &path, &st);
    if (rc != ERROR_SUCCESS) {
      SetLastError(rc);
      return answer(rc == ERROR_ACCESS_DENIED ? SE_ERR_REFUSED : SE_ERR_FNF);
    }
    // A program is never run as a document.
    if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return answer(SE_ERR_REFUSED);
    }
    return answer(start_opener(path) ? SE_OPENED : SE_ERR_REFUSED);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return answer(SE_ERR_REFUSED);
  }
}

HWND HtmlHelpW(HWND, LPCWSTR file, UINT command, DWORD_PTR data) {
  try {
    return html_help(file, command, data);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

namespace platform {

void set_desktop_opener(const std::string& program) {
  std::lock_guard<std::mutex> lock(desktop().mutex);
  desktop().opener = program.empty() ? "xdg-open" : program;
}

void set_desktop_launch(DesktopLaunch launch) {
  std::lock_guard<std::mutex> lock(desktop().mutex);
  desktop().launch = launch;
}

std::vector<OpenerCall> opener_calls() {
  std::lock_guard<std::mutex> lock(desktop().mutex);
  return desktop().calls;
}

void reset_desktop() {
  close_help_windows();
  std::lock_guard<std::mutex> lock(desktop().mutex);
  desktop().calls.clear();
  desktop().opener = "xdg-open";
  desktop().launch = DesktopLaunch::kAuto;
}

}  // namespace platform

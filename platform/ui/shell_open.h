// Opening documents and help pages: ShellExecuteW and HtmlHelpW.
//
// ShellExecuteW opens only an existing regular, non-executable file with the
// verb "open" and no parameters: its checked path (the driver's Windows-style
// path mapped and confined as the file calls do) is handed as the one
// argument of the desktop's opener ("xdg-open"), started with posix_spawn and
// an argument vector, never through a shell. Other verbs, parameters,
// missing files and programs are refused with an answer of 2 or below.
// Headless (no display, or KRT_UI_HEADLESS set) the request is only
// recorded.
//
// The driver's help file is a folder of HTML pages: "help::/html/topic.htm"
// names the page html/topic.htm inside the folder "help", and a ">type"
// suffix names a window type. HtmlHelpW opens pages inside the help folder
// only (no "..", no link leading out), and keeps one help window per window
// type: HH_DISPLAY_TOPIC and HH_DISPLAY_TOC open a page (the folder's
// index.htm when none is named), HH_GET_WIN_HANDLE (data: the window type)
// finds the window, HH_CLOSE_ALL closes them all.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/window_messages.h"

inline constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
inline constexpr UINT HH_HELP_FINDER = 0x0000;
inline constexpr UINT HH_DISPLAY_TOC = 0x0001;
inline constexpr UINT HH_GET_WIN_HANDLE = 0x0006;
inline constexpr UINT HH_CLOSE_ALL = 0x0012;

// Answers of ShellExecuteW at or below 32 are failures.
inline constexpr INT_PTR SE_ERR_FNF = 2;
inline constexpr INT_PTR SE_ERR_REFUSED = 0;
inline constexpr INT_PTR SE_OPENED = 42;

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, INT show);
// The help window (a null window for HH_CLOSE_ALL), or null when the page
// cannot be opened.
HWND HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);

namespace platform {

// One start of the desktop's opener: the program and the arguments it was
// handed (argv[1] onwards), and whether it was started or only recorded.
struct OpenerCall {
  std::string program;
  std::vector<std::string> args;
  bool started = false;
};

enum class DesktopLaunch {
  kAuto,        // start the opener when a display is present, else record only
  kRecordOnly,  // never start it
  kStart,       // always start it
};

// The opener program ("" restores "xdg-open") and when it is started.
void set_desktop_opener(const std::string& program);
void set_desktop_launch(DesktopLaunch launch);
std::vector<OpenerCall> opener_calls();
// Forgets the calls, closes the help windows and restores the defaults.
void reset_desktop();

}  // namespace platform

// The common choosers the driver's pages open: GetOpenFileNameW with
// CommDlgExtendedError, ChooseColorW, and the shell folder browser
// SHBrowseForFolderW with SHGetPathFromIDListW. Headless, the user agent
// answers them (chooser_agent.h). A chosen name is never cut: one that does
// not fit the caller's buffer is reported (FNERR_BUFFERTOOSMALL, or FALSE
// from SHGetPathFromIDListW). Records follow the public 64-bit layouts with a
// static_assert on each size.
#pragma once

#include <cstddef>

#include "platform/ui/window_messages.h"

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of texts (description, pattern), ended by an empty text
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;  // in: the initial name; out: the chosen path
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 colours
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
using LPCHOOSECOLORW = CHOOSECOLORW*;

// An item list of the shell: here, always a file-system folder.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);

struct BROWSEINFOW {
  HWND hwndOwner;
  PCIDLIST_ABSOLUTE pidlRoot;
  LPWSTR pszDisplayName;  // MAX_PATH characters
  LPCWSTR lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
using LPBROWSEINFOW = BROWSEINFOW*;

static_assert(sizeof(OPENFILENAMEW) == 152 && offsetof(OPENFILENAMEW, lpstrFile) == 48 &&
              offsetof(OPENFILENAMEW, nMaxFile) == 56 && offsetof(OPENFILENAMEW, Flags) == 96 &&
              offsetof(OPENFILENAMEW, nFileOffset) == 100 &&
              offsetof(OPENFILENAMEW, nFileExtension) == 102 &&
              offsetof(OPENFILENAMEW, lpstrDefExt) == 104 &&
              offsetof(OPENFILENAMEW, FlagsEx) == 148);
static_assert(sizeof(CHOOSECOLORW) == 72 && offsetof(CHOOSECOLORW, rgbResult) == 24 &&
              offsetof(CHOOSECOLORW, lpCustColors) == 32 && offsetof(CHOOSECOLORW, Flags) == 40);
static_assert(sizeof(BROWSEINFOW) == 64 && offsetof(BROWSEINFOW, ulFlags) == 32 &&
              offsetof(BROWSEINFOW, iImage) == 56);

// The record size of the layout before the last three members.
inline constexpr DWORD OPENFILENAME_SIZE_VERSION_400W = offsetof(OPENFILENAMEW, pvReserved);

// File dialog flags.
inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_SHOWHELP = 0x00000010;
inline constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

// Colour dialog flags.
inline constexpr DWORD CC_RGBINIT = 0x00000001;
inline constexpr DWORD CC_FULLOPEN = 0x00000002;
inline constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
inline constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
inline constexpr DWORD CC_ANYCOLOR = 0x00000100;

// Folder browser flags.
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
inline constexpr UINT BIF_EDITBOX = 0x0010;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;

// CommDlgExtendedError codes.
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
inline constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE with the chosen path in lpstrFile, nFileOffset at its name and
// nFileExtension after the name's last point (the terminator for a name
// without one, 0 for a name ending in a point); lpstrDefExt is added to a
// name without an extension. With OFN_FILEMUSTEXIST (OFN_PATHMUSTEXIST) a
// choice whose file (folder) does not exist ends the dialog as Cancel. FALSE
// on Cancel (CommDlgExtendedError 0) or on
// a fault (its code). A path that does not fit nMaxFile (or a name that does
// not fit nMaxFileTitle) gives FNERR_BUFFERTOOSMALL with the needed count in
// lpstrFile[0].
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
// The fault of the calling thread's last common dialog; 0 after a success or
// a Cancel.
DWORD CommDlgExtendedError();
// TRUE with the chosen colour in rgbResult; the custom colours are shown to
// the user and left as they were. FALSE on Cancel.
BOOL ChooseColorW(LPCHOOSECOLORW cc);
// The chosen folder as an item list (free it with CoTaskMemFree), or null on
// Cancel. pszDisplayName receives the folder's own name when it fits.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW bi);
// The folder's path into a MAX_PATH buffer; FALSE for an item list not made
// by SHBrowseForFolderW or a path that does not fit (the buffer is emptied).
BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path);
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);

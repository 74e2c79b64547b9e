// Fixed-width Windows base types, handles and small geometry records, as the
// driver code lays them out. Sizes follow the 64-bit Windows data model
// (LLP64): LONG and DWORD stay 32 bits, pointers and handles are 64 bits.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using BYTE = std::uint8_t;
using CHAR = char;
using UCHAR = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using FLONG = ULONG;
using WCHAR = char16_t;
using COLORREF = DWORD;

using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = ULONG_PTR;
using SIZE_T = ULONG_PTR;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = LONG;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;

// BOOL is a 32-bit integer and any nonzero value counts as true, so compare with FALSE or test
// directly; a result of 2 is true but not equal to TRUE.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
// In characters including the terminating zero, so a path of at most 259 characters fits.
inline constexpr std::size_t MAX_PATH = 260;

// Handles are distinct opaque pointer types so that one kind cannot be passed
// where another is expected.
#define KRT_DECLARE_HANDLE(name) \
  struct name##__ {              \
    int unused;                  \
  };                             \
  using name = name##__*
// Each line makes a struct and a pointer to it, so passing an HWND as an HDC does not compile.
// Every one still converts silently to HANDLE, which is void*.
KRT_DECLARE_HANDLE(HWND);
KRT_DECLARE_HANDLE(HDC);
KRT_DECLARE_HANDLE(HINSTANCE);
KRT_DECLARE_HANDLE(HKEY);
KRT_DECLARE_HANDLE(HBITMAP);
KRT_DECLARE_HANDLE(HBRUSH);
KRT_DECLARE_HANDLE(HPEN);
KRT_DECLARE_HANDLE(HFONT);
KRT_DECLARE_HANDLE(HICON);
KRT_DECLARE_HANDLE(HMENU);
KRT_DECLARE_HANDLE(HPALETTE);
KRT_DECLARE_HANDLE(HRGN);
KRT_DECLARE_HANDLE(HPROPSHEETPAGE);
KRT_DECLARE_HANDLE(HSURF);
KRT_DECLARE_HANDLE(HDEV);
KRT_DECLARE_HANDLE(DHPDEV);
KRT_DECLARE_HANDLE(DHSURF);
KRT_DECLARE_HANDLE(HSEMAPHORE);
KRT_DECLARE_HANDLE(HRSRC);
#undef KRT_DECLARE_HANDLE
using HANDLE = void*;
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HCURSOR = HICON;

// All bits set, not null, so a null check does not catch it. It is const rather than constexpr
// because a reinterpret_cast is not allowed in a constant expression.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// right and bottom lie just outside the area: width is right - left, and {10, 10, 10, 20} is
// empty.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using RECTL = RECT;

struct POINT {
  LONG x;
  LONG y;
};
using POINTL = POINT;

struct SIZE {
  LONG cx;
  LONG cy;
};
using SIZEL = SIZE;

struct POINTS {
  SHORT x;
  SHORT y;
};

// 28.4 fixed-point device coordinates, used by path and glyph callbacks.
using FIX = LONG;
// The low four bits are the fraction, so one pixel is 16 units: 1.5 is stored as 24.
struct POINTFIX {
  FIX x;
  FIX y;
};

// A 64-bit count split into halves: join them as high << 32 | low. The struct is only 4-byte
// aligned, so do not read it through a 64-bit pointer.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// The day of the week sits between month and day, so positional initialisers must include it.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

// The result is unsigned: a packed coordinate of -1 comes out as 65535 until it is cast to SHORT.
inline constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
// Takes bits 16 to 31 even of a 64-bit value: 0x0001000200030004 gives 3.
inline constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
// Red goes in the lowest byte and blue in the third, so RGB(0x11, 0x22, 0x33) is 0x00332211, the
// reverse of the usual web notation. The top byte stays 0.
inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}

static_assert(sizeof(BOOL) == 4 && sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4);
static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(INT) == 4 && sizeof(UINT) == 4);
static_assert(sizeof(SHORT) == 2 && sizeof(USHORT) == 2 && sizeof(WCHAR) == 2);
static_assert(sizeof(LONGLONG) == 8 && sizeof(ULONGLONG) == 8);
// Pointer-sized integers let a handle or pointer pass through LPARAM or LRESULT and back without
// losing bits.
static_assert(sizeof(LONG_PTR) == sizeof(void*) && sizeof(HANDLE) == sizeof(void*));
static_assert(sizeof(RECT) == 16 && offsetof(RECT, top) == 4 && offsetof(RECT, bottom) == 12);
static_assert(sizeof(POINT) == 8 && offsetof(POINT, y) == 4);
static_assert(sizeof(SIZE) == 8 && offsetof(SIZE, cy) == 4);
static_assert(sizeof(POINTS) == 4 && sizeof(POINTFIX) == 8);
// Eight 16-bit fields make SYSTEMTIME's 16 bytes, with no padding between them.
static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16);

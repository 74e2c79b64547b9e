/*
 * Translates the old integer-handle calls into the CreateFileW family. OpenFile clears the
 * caller's record, resolves the name, then parses, deletes, probes or opens according to the style
 * bits; _lopen and _lcreat go through it with a scratch record. The other calls convert the HFILE
 * back to a HANDLE and turn a failure into HFILE_ERROR.
 */
#include "platform/files/legacy_file.h"

#include <cstring>
#include <string>

#include "platform/files/file_api.h"
#include "platform/files/path_map.h"
#include "platform/text/code_page.h"

namespace {

// Widening through INT_PTR keeps the sign, so HFILE_ERROR (-1) becomes a pointer with every bit
// set. The round trip with hfile_of needs handle values that fit in an int.
HANDLE handle_of(HFILE f) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(f)); }

HFILE hfile_of(HANDLE h) { return static_cast<HFILE>(reinterpret_cast<INT_PTR>(h)); }

// Turns what others are denied into what they are still allowed: style 0x0021 masks to 0x20, deny
// write, and gives FILE_SHARE_READ. Compatibility mode and unlisted values share both.
DWORD share_of(UINT style) {
  switch (style & 0x70) {
    case OF_SHARE_EXCLUSIVE:
      return 0;
    case OF_SHARE_DENY_WRITE:
      return FILE_SHARE_READ;
    case OF_SHARE_DENY_READ:
      return FILE_SHARE_WRITE;
    default:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
}

DWORD access_of(UINT style) {
  switch (style & 3) {
    case OF_WRITE:
      return GENERIC_WRITE;
    case OF_READWRITE:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

}  // namespace

HFILE OpenFile(LPCSTR name, OFSTRUCT* record, UINT style) {
  if (record != nullptr) {
    std::memset(record, 0, sizeof *record);
    record->cBytes = sizeof *record;
    record->fFixedDisk = 1;
  }
  auto fail = [record](DWORD e) {
    if (record != nullptr) record->nErrCode = static_cast<WORD>(e);
    SetLastError(e);
    return HFILE_ERROR;
  };
  std::string path;
  DWORD e = platform::resolve_path_ansi(name, &path);
  if (e != ERROR_SUCCESS) return fail(e);
  if (record != nullptr) {
    std::string narrow = platform::to_multibyte(platform::to_wide(path, CP_UTF8));
    // At most 127 bytes are copied, so the last byte cleared by the memset still ends the string.
    std::size_t n = narrow.size() < OFS_MAXPATHNAME - 1 ? narrow.size() : OFS_MAXPATHNAME - 1;
    std::memcpy(record->szPathName, narrow.data(), n);
  }
  // Parsing stops here with the record filled and no file opened. The tests run in order, so
  // OF_PARSE wins over OF_DELETE, and that over OF_EXIST.
  if (style & OF_PARSE) return 0;
  std::u16string wide = platform::to_wide(name);
  if (style & OF_DELETE) return DeleteFileW(wide.c_str()) ? 1 : fail(GetLastError());
  if (style & OF_EXIST) {
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail(GetLastError());
    CloseHandle(h);
    return 1;
  }
  DWORD access = access_of(style);
  // Creating needs write access even when the style asks only for reading.
  if (style & OF_CREATE) access |= GENERIC_WRITE;
  HANDLE h = CreateFileW(wide.c_str(), access, share_of(style), nullptr,
                         (style & OF_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(GetLastError());
  return hfile_of(h);
}

HFILE _lopen(LPCSTR name, int mode) {
  OFSTRUCT record;
  // Keeps just the access bits (0x03) and share bits (0x70), so a mode such as 0x1002 opens an
  // existing file for reading and writing and never creates one.
  return OpenFile(name, &record, static_cast<UINT>(mode) & 0x73);
}

HFILE _lcreat(LPCSTR name, int) {
  OFSTRUCT record;
  return OpenFile(name, &record, OF_CREATE | OF_READWRITE);
}

UINT _lread(HFILE file, LPVOID buffer, UINT size) {
  DWORD done = 0;
  return ReadFile(handle_of(file), buffer, size, &done, nullptr) ? done
                                                                 : static_cast<UINT>(HFILE_ERROR);
}

UINT _lwrite(HFILE file, LPCSTR buffer, UINT size) {
  HANDLE h = handle_of(file);
  if (size == 0) return SetEndOfFile(h) ? 0 : static_cast<UINT>(HFILE_ERROR);
  DWORD done = 0;
  return WriteFile(h, buffer, size, &done, nullptr) ? done : static_cast<UINT>(HFILE_ERROR);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  LARGE_INTEGER d, pos;
  d.QuadPart = offset;
  // Positions above 0x7FFFFFFF do not fit in a LONG and are answered as an error.
  if (!SetFilePointerEx(handle_of(file), d, &pos, static_cast<DWORD>(origin)) ||
      pos.QuadPart > 0x7FFFFFFF)
    return HFILE_ERROR;
  return static_cast<LONG>(pos.QuadPart);
}

HFILE _lclose(HFILE file) { return CloseHandle(handle_of(file)) ? 0 : HFILE_ERROR; }

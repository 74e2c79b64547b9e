#include "driver/job/DrvIo.h"

#include "driver/settings/base/PsMem.h"
#include "driver/settings/store/Regdat.h"
#include "platform/files/files.h"
#include "platform/spooler/spooler.h"
#include "platform/text/wide_string.h"

namespace {

constexpr int kPrinterNameChars = 256;  // 255 characters and the terminator
constexpr int kDocumentNameChars = 260;

bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// The three transfers: 0 for an invalid handle or a null buffer with n > 0,
// success with a count of 0 for n = 0, else the call's result with the count
// of bytes moved (0 on failure).
template <typename Call>
BOOL Transfer(HANDLE handle, const void* buffer, DWORD n, DWORD* count, Call call) {
  if (count != nullptr) *count = 0;
  if (!IsValid(handle) || (buffer == nullptr && n > 0)) return FALSE;
  if (n == 0) return TRUE;
  DWORD moved = 0;
  const BOOL result = call(&moved);
  if (count != nullptr) *count = result ? moved : 0;
  return result;
}

LONGLONG Seek(HANDLE file, LONGLONG distance, DWORD method) {
  if (!IsValid(file)) return -1;
  LARGE_INTEGER move, now;
  move.QuadPart = distance;
  return SetFilePointerEx(file, move, &now, method) ? now.QuadPart : -1;
}

// The folders a work file may be made in, in order of preference: each
// call answers the length of the folder's path (0 or MAX_PATH and above when
// it cannot give one that fits).
using FolderCall = DWORD (*)(WCHAR* folder);
constexpr FolderCall kWorkFolders[] = {
    [](WCHAR* folder) -> DWORD { return GetTempPathW(MAX_PATH, folder); },
    [](WCHAR* folder) -> DWORD { return GetWindowsDirectoryW(folder, MAX_PATH); },
    [](WCHAR* folder) -> DWORD { return GetSystemDirectoryW(folder, MAX_PATH); },
    [](WCHAR* folder) -> DWORD { return GetCurrentDirectoryW(MAX_PATH, folder); },
};

}  // namespace

HANDLE DrvIoOpenFile(const WCHAR* name, DWORD flags) {
  if (name == nullptr) return INVALID_HANDLE_VALUE;
  const DWORD access = (flags & kDrvIoReadOnly) ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = (flags & kDrvIoCreateNew) ? CREATE_ALWAYS : OPEN_ALWAYS;
  return CreateFileW(name, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL DrvIoCloseFile(HANDLE file) { return IsValid(file) && CloseHandle(file); }

BOOL DrvIoReadFile(HANDLE file, void* buffer, DWORD n, DWORD* count) {
  return Transfer(file, buffer, n, count,
                  [&](DWORD* moved) { return ReadFile(file, buffer, n, moved, nullptr); });
}

BOOL DrvIoWriteFile(HANDLE file, const void* buffer, DWORD n, DWORD* count) {
  return Transfer(file, buffer, n, count,
                  [&](DWORD* moved) { return WriteFile(file, buffer, n, moved, nullptr); });
}

BOOL DrvIoWritePrinter(HANDLE printer, const void* buffer, DWORD n, DWORD* count) {
  return Transfer(printer, buffer, n, count,
                  [&](DWORD* moved) { return WritePrinter(printer, buffer, n, moved); });
}

LONGLONG DrvIoSeekFile(HANDLE file, LONGLONG position) { return Seek(file, position, FILE_BEGIN); }

LONGLONG DrvIoSeekFileEnd(HANDLE file, LONGLONG distance) { return Seek(file, distance, FILE_END); }

BOOL DrvIoDeleteFile(const WCHAR* name) { return name != nullptr && DeleteFileW(name); }

int DrvIoMakeTempFile(WCHAR* name) {
  if (name == nullptr) return 0;
  name[0] = 0;
  // No fixed name stands in when every folder fails: a name that nothing
  // created would be shared by every job that fails the same way.
  for (FolderCall folderOf : kWorkFolders) {
    WCHAR folder[MAX_PATH] = {};
    const DWORD length = folderOf(folder);
    if (length > 0 && length < MAX_PATH && GetTempFileNameW(folder, u"ZNP", 0, name) != 0) return 1;
    name[0] = 0;
  }
  return 0;
}

HANDLE DrvIoPassThrough(HANDLE printer) { return printer; }

int DrvIoHasHandle(HANDLE handle) { return handle != nullptr ? 1 : 0; }

HANDLE DrvIoOpenSpoolJob(HANDLE printer, const void*, const WCHAR* documentName) {
  auto* info = static_cast<PRINTER_INFO_1W*>(RegdatGetPrinterInfo(printer, 1));
  if (info == nullptr) return nullptr;
  // A name that does not fit is not cut: it would name another printer.
  WCHAR name[kPrinterNameChars] = {};
  const bool fits = info->pName != nullptr && lstrlenW(info->pName) < kPrinterNameChars;
  if (fits) lstrcpynW(name, info->pName, kPrinterNameChars);
  PSMEM_FREE(info);
  HANDLE job = nullptr;
  if (!fits || !OpenPrinterW(name, &job, nullptr)) return nullptr;
  WCHAR document[kDocumentNameChars] = {};
  if (documentName != nullptr) lstrcpynW(document, documentName, kDocumentNameChars);
  WCHAR dataType[] = u"RAW";
  DOC_INFO_1W doc{document, nullptr, dataType};
  if (StartDocPrinterW(job, 1, reinterpret_cast<const BYTE*>(&doc)) == 0) {
    ClosePrinter(job);
    return nullptr;
  }
  if (!StartPagePrinter(job)) {
    EndDocPrinter(job);
    ClosePrinter(job);
    return nullptr;
  }
  return job;
}

int DrvIoCloseSpoolJob(HANDLE printer) {
  const BOOL page = EndPagePrinter(printer);
  const BOOL document = EndDocPrinter(printer);
  const BOOL closed = ClosePrinter(printer);
  return page && document && closed ? 1 : 0;
}

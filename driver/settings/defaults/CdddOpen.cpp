// Opening the driver data of a printer through the spooler.
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "platform/spooler/spooler_api.h"

WCHAR* CdddGetDataFileName(HANDLE printer) {
  if (printer == nullptr) return nullptr;
  DWORD needed = 0;
  // The first call passes no buffer, so it is meant to fail with ERROR_INSUFFICIENT_BUFFER and
  // leave the byte count in needed; any other outcome gives null.
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return nullptr;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return nullptr;
  // pDataFile points into buffer, so the text is copied out before the vector is released on
  // return.
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  if (info->pDataFile == nullptr) return nullptr;
  std::size_t n = 0;
  while (info->pDataFile[n] != 0) ++n;
  auto* path = static_cast<WCHAR*>(PSMEM_ALLOC((n + 1) * sizeof(WCHAR)));
  if (path == nullptr) return nullptr;
  for (std::size_t i = 0; i < n; ++i) path[i] = info->pDataFile[i];
  return path;
}

DddInstance* CdddOpen(HANDLE printer) {
  WCHAR* path = CdddGetDataFileName(printer);
  if (path == nullptr) return nullptr;
  DddInstance* instance = CdddOpenPath(path);
  // The path serves only the open call and is released whether or not that succeeded.
  PSMEM_FREE(path);
  return instance;
}

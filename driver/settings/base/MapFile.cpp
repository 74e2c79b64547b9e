/*
 * Turns a file name into a read-only view, closing the handles opened so far when a step fails and
 * writing the view pointers only once the mapping has succeeded.
 */
#include "driver/settings/base/MapFile.h"

#include "platform/files/file_api.h"
#include "platform/files/file_mapping.h"
#include "platform/system/kernel_object.h"

int MapFileReadOnly(const WCHAR* fileName, MapFileRecord* mapping, LPVOID* view, DWORD* size) {
  if (fileName == nullptr || mapping == nullptr || view == nullptr) return 0;
  HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  if (size != nullptr) {
    // The size is handed out in 32 bits; a larger file is refused rather
    // than reported short.
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE || high != 0) {
      CloseHandle(file);
      return 0;
    }
    *size = low;
  }
  // A maximum size of 0 means the file's current length, so this fails for an empty file, although
  // `size` has by then been set to 0.
  HANDLE section = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  // The section keeps its own hold on the file, and the view later keeps one on the section.
  CloseHandle(file);
  if (section == nullptr) return 0;
  LPVOID bytes = MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(section);
  if (bytes == nullptr) return 0;
  mapping->view = bytes;
  *view = bytes;
  return 1;
}

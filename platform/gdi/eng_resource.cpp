/*
 * Looks up a resource by number and type in a loaded module and returns its locked bytes; the size
 * is zeroed first, so a failed lookup leaves zero there.
 */
#include "platform/gdi/eng_resource.h"

#include "platform/modules/resource_file.h"

extern "C" PVOID EngFindResource(HANDLE module, int name, int type, ULONG* size) {
  if (size != nullptr) *size = 0;
  // The WORD casts below keep 16 bits, so 0x10001 would otherwise look up resource 1.
  if (module == nullptr || name <= 0 || name > 0xFFFF || type <= 0 || type > 0xFFFF) return nullptr;
  auto* handle = static_cast<HMODULE>(module);
  HRSRC resource = FindResourceW(handle, MAKEINTRESOURCEW(static_cast<WORD>(name)),
                                 MAKEINTRESOURCEW(static_cast<WORD>(type)));
  if (resource == nullptr) return nullptr;
  HGLOBAL data = LoadResource(handle, resource);
  if (data == nullptr) return nullptr;
  PVOID bytes = LockResource(data);
  if (bytes != nullptr && size != nullptr) *size = SizeofResource(handle, resource);
  return bytes;
}

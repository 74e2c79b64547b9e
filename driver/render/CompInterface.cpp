/*
 * Binds a compression library at run time and forwards calls to it through a heap record that
 * holds the module, its entry points and one compressor handle. A record exists only when
 * everything was obtained, so the forwarding calls test just the record and not its entries.
 * CompUnloadLibrary ends the record's life.
 */
#include "driver/render/CompInterface.h"

#include "driver/settings/base/PsMem.h"
#include "platform/modules/module_loader.h"

namespace {

template <typename Fn>
bool Resolve(HMODULE module, const char* name, Fn* entry) {
  *entry = reinterpret_cast<Fn>(GetProcAddress(module, name));
  return *entry != nullptr;
}

}  // namespace

CompInterface* CompLoadLibrary(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return nullptr;
  auto* record = static_cast<CompInterface*>(PSMEM_ALLOC(sizeof(CompInterface)));
  if (record == nullptr) return nullptr;
  record->module = LoadLibraryW(path);
  if (record->module != nullptr) {
    const HMODULE m = record->module;
    // The chain stops at the first export not found and leaves the later entries unset, so nothing
    // may be called unless all is true.
    const bool all = Resolve(m, "zncmp_LoadCompress", &record->loadCompress) &&
                     Resolve(m, "zncmp_InitBitmap", &record->initBitmap) &&
                     Resolve(m, "zncmp_CompressBitmap", &record->compressBitmap) &&
                     Resolve(m, "zncmp_GetBitmap", &record->getBitmap) &&
                     Resolve(m, "zncmp_FinishBitmap", &record->finishBitmap) &&
                     Resolve(m, "zncmp_FreeCompress", &record->freeCompress);
    if (all) record->handle = record->loadCompress();
    if (all && record->handle != nullptr) return record;
    // Reached when an export is missing or no compressor was made; the module and then the record
    // are given back.
    FreeLibrary(m);
  }
  PSMEM_FREE(record);
  return nullptr;
}

int CompUnloadLibrary(CompInterface* library) {
  if (library == nullptr) return 1;
  // The compressor is freed first, because its code lies in the module that the next line
  // releases.
  const int answer = library->freeCompress(library->handle);
  FreeLibrary(library->module);
  PSMEM_FREE(library);
  return answer;
}

int CompInitBitmap(CompInterface* library, int mode, DWORD width, DWORD height, DWORD rowBytes) {
  if (library == nullptr) return 1;
  return library->initBitmap(library->handle, mode, width, height, rowBytes);
}

int CompCompressBitmap(CompInterface* library, const BYTE* data, DWORD rows, DWORD* size) {
  if (library == nullptr) return 1;
  return library->compressBitmap(library->handle, data, rows, size);
}

int CompGetBitmap(CompInterface* library, BYTE* output) {
  if (library == nullptr) return 1;
  return library->getBitmap(library->handle, output);
}

int CompFinishBitmap(CompInterface* library) {
  if (library == nullptr) return 1;
  return library->finishBitmap(library->handle);
}

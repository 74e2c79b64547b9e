/*
 * Ties the library's lifetime in a process to the driver's lifetime inside GDI. Load records the
 * module for resource access; enabling hands GDI the hook table and starts the font module;
 * disabling ends that module and drops the resources again. Unload repeats the resource release,
 * so the reset in LibResetModule can run twice.
 */
#include "driver/render/DdiDriver.h"

#include <cstring>

#include "driver/render/Band.h"
#include "driver/render/DeviceFont.h"
#include "driver/render/PdevEnable.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "platform/win/win_errors.h"

namespace {

constexpr DWORD kUserModeAnswer = 1;

}  // namespace

BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    LibInitModule(module, nullptr);
  } else if (reason == DLL_PROCESS_DETACH) {
    DdiProcessDetach();
  }
  return TRUE;
}

void DdiProcessAttach(const WCHAR* modulePath) { LibInitModule(nullptr, modulePath); }

void DdiProcessDetach() {
  LibResetModule();
  // The leak report comes after the module reset, with the count of live PDEVs passed along.
  PsMemReportLeaks(PdevGetCount());
}

BOOL DrvEnableDriverImpl(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  if (engineVersion < kDdiDriverVersion || size < kDdiEnableDataBytes || data == nullptr) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  data->iDriverVersion = kDdiDriverVersion;
  data->c = kDdiHookCount;
  // GDI reads the table through the pointer; the rows are never written.
  data->pdrvfn = const_cast<DRVFN*>(DdiHookTable());
  // The driver lock (PdevEnable) is a process-wide mutex that exists from
  // the library's load on; there is nothing to make here.
  BandOutputFlagsReset();
  // The data block is already filled when the font module starts, so a caller must go by the
  // result and not by the block.
  return DeviceFontModuleStart();
}

void DrvDisableDriverImpl() {
  DeviceFontModuleEnd();
  LibResetModule();
}

BOOL DrvQueryDriverInfoImpl(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) {
  if (mode != DRVQUERY_USERMODE || needed == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *needed = sizeof(DWORD);
  // The needed size is stored before this test, so a call with a null buffer still learns it.
  if (buffer == nullptr || size < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, &kUserModeAnswer, sizeof kUserModeAnswer);
  return TRUE;
}

ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return kDdiGlyphMode; }

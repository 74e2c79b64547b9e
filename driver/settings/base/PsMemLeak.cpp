// The leak-report switch, read once per process from the printer data.
#include "driver/settings/base/PsMem.h"
#include "platform/registry/registry_api.h"
#include "platform/spooler/spooler_api.h"

namespace {

// Printer data "MODE" bit that switches the leak report on.
constexpr DWORD kModeLeakReport = 0x4;

}  // namespace

void PsMemInitLeakReport(HANDLE printer) {
  DWORD type = 0, mode = 0, needed = 0;
  const DWORD result = GetPrinterDataW(printer, u"MODE", &type, reinterpret_cast<LPBYTE>(&mode),
                                       sizeof mode, &needed);
  PsMemSetLeakReport(result == ERROR_SUCCESS && type == REG_DWORD && needed == sizeof mode &&
                     (mode & kModeLeakReport) != 0);
}

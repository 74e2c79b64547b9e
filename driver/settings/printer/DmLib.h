// Devmode conversion: turning any devmode that reaches the driver into a
// current devmode of this driver, the spooler's conversion requests, the
// printer's stored devmode, the header check of a devmode, and the test
// whether the user may write machine-wide settings.
#pragma once

#include "platform/win/win.h"

struct DddInstance;
struct PRINTER_INFO_2W;

// Conversion modes of the spooler.
inline constexpr DWORD CDM_CONVERT = 0x01;
inline constexpr DWORD CDM_CONVERT351 = 0x02;
inline constexpr DWORD CDM_DRIVER_DEFAULT = 0x04;

// Results of DmLibConvertDevMode.
inline constexpr int kDmConvertStepped = 1;
inline constexpr int kDmConvertCopied = 2;
inline constexpr int kDmConvertDefaults = 3;
inline constexpr int kDmConvertFailed = -2;
inline constexpr int kDmConvertTooSmall = -1;

// Mode 1 brings `devmodeIn` up to date into `devmodeOut`, mode 4 writes the
// driver's defaults; both need `*size` of at least 2884 (else -1 with the
// needed size and ERROR_INSUFFICIENT_BUFFER). The input is read only as far
// as its header claims (dmSize + dmDriverExtra).
int DmLibConvertDevMode(LPCWSTR printerName, const DEVMODEW* devmodeIn, DEVMODEW* devmodeOut,
                        LONG* size, DWORD mode);
// TRUE for results 1, 2 and 3. The spooler's entry point, exported by the
// user-interface library: default visibility even from a static archive.
extern "C" __attribute__((visibility("default"))) BOOL DrvConvertDevMode(LPCWSTR printerName,
                                                                         const DEVMODEW* devmodeIn,
                                                                         DEVMODEW* devmodeOut,
                                                                         LONG* size, DWORD mode);

// The printer's PRINTER_INFO_2 (free with PsMemFree) with pDevMode pointing
// at `devmode`, which receives the stored devmode, converted when it is not
// of this driver version; null on failure. `converted` must be 0 on entry
// and becomes 1.
PRINTER_INFO_2W* MakeEnvGetPrinterDevmode(HANDLE printer, DddInstance* instance, void* devmode,
                                          DWORD* size, int* converted);

// 1 when items 2, 4, 5 and 257 of the devmode pass their checks.
int MakeEnvCheckDevmodeHeader(void* devmode);

// Starts the document-monitor client with flag 0 and stops it at once;
// non-zero (the client's answer to the stop) when the client can be started.
int DmLibProbeMonitorClient();

// 1 when the user may write machine-wide settings: a value is written under
// the driver's own key of the local-machine hive (header field 31 of the
// printer's driver data) and removed again, with the key when the test made
// it. 0xFFFC otherwise.
inline constexpr int kDmNoRegistryAccess = 0xFFFC;
int DmLibCheckRegistryAccess(LPCWSTR printerName);

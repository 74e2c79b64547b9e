// Records and codes of the spooler calls: printer, driver, form, job and
// document records at the levels the driver uses, access rights, attributes
// and status bits.
#pragma once

#include "platform/win/win.h"

inline constexpr DWORD PRINTER_ACCESS_ADMINISTER = 0x00000004;
inline constexpr DWORD PRINTER_ACCESS_USE = 0x00000008;
// 0x000F000C is the two printer bits, 4 and 8, joined with the standard rights 0x000F0000.
// SERVER_ALL_ACCESS is built the same way from the server bits 1 and 2.
inline constexpr DWORD PRINTER_ALL_ACCESS = 0x000F000C;
inline constexpr DWORD SERVER_ACCESS_ADMINISTER = 0x00000001;
inline constexpr DWORD SERVER_ACCESS_ENUMERATE = 0x00000002;
inline constexpr DWORD SERVER_ALL_ACCESS = 0x000F0003;

inline constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
inline constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
inline constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
inline constexpr DWORD PRINTER_ENUM_NAME = 0x00000008;

inline constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
inline constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
inline constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
inline constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;

// Job status bits can be set together, so test them with a mask rather than for equality:
// 0x00000018 is a job still spooling while it prints.
inline constexpr DWORD JOB_STATUS_PAUSED = 0x00000001;
inline constexpr DWORD JOB_STATUS_ERROR = 0x00000002;
inline constexpr DWORD JOB_STATUS_DELETING = 0x00000004;
inline constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
inline constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;
inline constexpr DWORD JOB_STATUS_DELETED = 0x00000100;
inline constexpr DWORD JOB_STATUS_PRINTED = 0x00000080;
inline constexpr DWORD JOB_STATUS_COMPLETE = 0x00001000;

// Zero has no bit to mask, so a user form is recognised by comparing with zero, not with &.
inline constexpr DWORD FORM_USER = 0x00000000;
inline constexpr DWORD FORM_BUILTIN = 0x00000001;
inline constexpr DWORD FORM_PRINTER = 0x00000002;

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  DEVMODEW* pDevMode;
  DWORD DesiredAccess;
};

struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
};

// Strings, DEVMODEW and security descriptor are held by pointer: copying the record copies none of
// them, and the copy is valid only as long as what they point to.
struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  DEVMODEW* pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};

// The printer name comes before the server name here, the reverse of PRINTER_INFO_2W; positional
// initialisers can't be carried from one to the other.
struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};

struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};

struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};

struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  // Holds several names, each ended by a null, with one more null closing the list; reading it as
  // a plain string yields only the first.
  LPWSTR pDependentFiles;
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};

struct FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  // In thousandths of a millimetre, as is ImageableArea: an A4 sheet is 210000 by 297000.
  SIZEL Size;
  RECTL ImageableArea;
};

struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};

struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};

// The sizes hold only with 8-byte pointers. Level 2 is 13 pointers (104) and 8 DWORDs (32), 136 in
// all; level 4 is 16 + 4, padded to 24.
static_assert(sizeof(PRINTER_INFO_2W) == 136 && sizeof(PRINTER_INFO_4W) == 24);
static_assert(sizeof(DRIVER_INFO_3W) == 80 && sizeof(FORM_INFO_1W) == 40);
// The id is padded to 8, six pointers bring it to 56, five DWORDs to 76 and the 16-byte SYSTEMTIME
// to 92, rounded up to 96.
static_assert(sizeof(JOB_INFO_1W) == 96);

// DrvEscape: the three public escapes (QUERYESCSUPPORT, SETCOPYCOUNT,
// GETTECHNOLOGY), the four extended escapes 4209 to 4212 (EscExtended.h) and
// the private escapes 0x5001 to 0x5010 through which the user-interface
// library reads the settings, hands over the job information, the device
// block and the paper margins, and asks which annotations to draw. The
// buffers come from outside the library: every read and write stays within
// the sizes given, and input and output that overlap are refused.
#pragma once

#include "driver/common/EscapeRecords.h"
#include "driver/common/RmPdev.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

// Public escapes the driver answers.
inline constexpr ULONG kEscSetCopyCount = 17;
inline constexpr ULONG kEscGetTechnology = 20;
// The answers of QUERYESCSUPPORT for them.
inline constexpr ULONG kEscCopyCountLimit = 999;
inline constexpr ULONG kEscTechnologyAnswer = 4209;
// What a refused call answers.
inline constexpr ULONG kEscBadArguments = 0xFFFFFFFF;

// 1 done, 0 not supported or refused (with ERROR_INVALID_PARAMETER where
// the PDEV is not valid), 0xFFFFFFFF bad arguments, other values as each
// escape gives them (the extended escapes' negative codes as 32-bit values).
ULONG DrvEscapeImpl(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// The answer of DRVESC_QUERY_ANNOTATIONS for the page just ended (`endOfDocument`
// 0) or the document's end; 1, or -1 when the job settings give no pages per
// sheet.
int EscQueryAnnotations(RmPdev* pdev, DWORD endOfDocument, AnnotationQuery* out);
